#include "appfixtures.h"
#include "assetlibraryview.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackvalidation.h"
#include "conversationdocument.h"
#include "conversationeditor.h"
#include "dialogscript.h"
#include "documentregistry.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "propertyrows.h"
#include "qtvariantproperty.h"
#include "questitemeditor.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenescriptcheck.h"
#include "storydataview.h"
#include "testfiles.h"
#include "treeclicks.h"

#include <functional>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUndoStack>
#include <QtTest>

namespace {

void retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

template<typename Message> Message readMessage(const QString &path)
{
    Message message;
    google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), &message);
    return message;
}

const QString RelatedId = QStringLiteral("65f2a1c0643431a51c000150");

} // namespace

// Renames made in their editors or in the Story Data dock with the example scene and its map
// open: the open scene takes the new name as a step of its own (marked, undoable) and its files
// stay as they are until it is saved; Save writes the new name without asking about its own
// files. No way out (Undo, Save, a discard, a close) leaves a file naming one that is gone, and
// the dock's own step still puts every file back once the documents are closed; so does its
// Delete....
class TestRenamesThroughWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void renameReachesTheOpenScene_data();
    void renameReachesTheOpenScene();
    void renameThenLeave_data();
    void renameThenLeave();
    void deleteIsUndoneInTheDock_data();
    void deleteIsUndoneInTheDock();

private:
    QString story() const { return m_work->path() + "/examples/story"; }
    QString base() const { return m_work->path() + "/examples/base"; }
    // A file below the story pack, or below the base pack when it starts with "base/".
    QString packFile(const QString &file) const
    {
        return file.startsWith("base/") ? base() + file.mid(4) : story() + '/' + file;
    }
    // Both packs validate, their scenes' scripts checked; the failing pack's log goes to the
    // test's output.
    bool packsValidate() const;
    QString sceneFile() const { return story() + "/data/scenes/dockside.qvt.txt"; }
    QString mapFile() const { return story() + "/data/maps/dockside.qvm.txt"; }
    QString convoFile() const { return story() + "/data/convos/dock_guard_greeting.convo.txt"; }
    // The scene and its map as the open document holds them, as text.
    QString openSceneText() const;
    QTreeView *storyData() const;
    StoryDataView *storyDataView() const;
    // The entry of the context menu of the file's row in Story Data or the Asset Library, the
    // row made current.
    QAction *dockEntry(const QString &path, const char *entry) const;
    // Rename... of the file's dock row, answered Yes; no other box comes.
    void renameInDock(const QString &path, const QString &newName);
    // Every file below both packs with its bytes.
    QMap<QString, QByteArray> packFiles() const;
    // Renames in the editor of the kind, opened from the Story Data dock's row (a prop
    // definition's from the Asset Library: row then holds its file as packFile has it).
    void renameInEditor(const QString &kind, const QStringList &row, const QString &newName);

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestRenamesThroughWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestRenamesThroughWindow::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(useExamplePacks(DUSKWIREL_SOURCE_DIR, m_work->path() + "/examples"));
    // The map's props name the quest item (a pickup) and the conversation (a talk).
    auto map = readMessage<ruravor::MapDef>(mapFile());
    QVERIFY(map.props_size() >= 2);
    ruravor::InteractionBehaviorRoot *pickup = map.mutable_props(0)->mutable_interactionroot();
    pickup->set_isenabled(true);
    pickup->mutable_pickupitem()->set_itemname("harbor_pass");
    pickup->mutable_pickupitem()->set_destroyonpickup(false);
    ruravor::InteractionBehaviorRoot *talk = map.mutable_props(1)->mutable_interactionroot();
    talk->set_isenabled(true);
    talk->mutable_conversationpoint()->set_conversationid("dock_guard_greeting");
    QVERIFY(writeMessage(mapFile(), map));
    // A reply of the conversation asks for the quest item.
    auto convo = readMessage<ruravor::Conversation>(convoFile());
    const std::string hasPass =
        "ops { functionName: 'Actor Has Item'"
        " args { call_value { functionName: 'Get Map Item (Player)' args { int_value: 0 } } }"
        " args { call_value { functionName: 'Get Map Item (Item)'"
        " args { string_value: 'harbor_pass' } } } }";
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        hasPass, convo.mutable_nodes(0)->mutable_branches(0)->mutable_conditions()));
    QVERIFY(writeMessage(convoFile(), convo));
    // The scene hires the dock guard, whom the Asset Library lists.
    auto scene = readMessage<ruravor::SceneDef>(sceneFile());
    ruravor::CharacterRosterEntry *hired = scene.mutable_character_roster()->add_roster_entries();
    hired->set_reference_id("dock_guard");
    hired->mutable_hiring_conditions();
    hired->set_hiring_cost(0);
    QVERIFY(writeMessage(sceneFile(), scene));

    ModalWatcher answers;
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    QVERIFY(m_window->getMapView());
    QVERIFY2(answers.boxes.isEmpty(), qPrintable(answers.boxes.join('\n')));
}

void TestRenamesThroughWindow::cleanup()
{
    m_window.reset();
    DocumentRegistry::instance()->fileSteps()->clear();
    resetWindowTestState();
}

QString TestRenamesThroughWindow::openSceneText() const
{
    SceneDocument *content = m_window->sceneDocument();
    ruravor::MapDef map;
    content->writeMap(&map);
    std::string text;
    google::protobuf::TextFormat::PrintToString(*content->sceneMessage(), &text);
    std::string mapText;
    google::protobuf::TextFormat::PrintToString(map, &mapText);
    return QString::fromStdString(text + mapText);
}

StoryDataView *TestRenamesThroughWindow::storyDataView() const
{
    storyData();
    return m_window->findChild<StoryDataView *>(QStringLiteral("storyDataView"));
}

QTreeView *TestRenamesThroughWindow::storyData() const
{
    auto *frame = m_window->findChild<QDockWidget *>(QStringLiteral("storyDataDockWidget"));
    if (!frame)
        return nullptr;
    frame->show();
    frame->raise();
    return frame->findChild<QTreeView *>();
}

void TestRenamesThroughWindow::renameInEditor(const QString &kind, const QStringList &row,
                                              const QString &newName)
{
    if (kind == "prop") {
        QAction *edit = dockEntry(packFile(row.value(0)), "actionEdit_Asset");
        QVERIFY(edit);
        DialogScript script({ [&newName](QWidget *dialog) {
            propertyRow(dialog, "propertyBrowser", "Internal Name")->setValue(newName);
            dialog->findChild<QDialogButtonBox *>("buttonBox")
                ->button(QDialogButtonBox::Ok)
                ->click();
        } });
        edit->trigger();
        QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
        QApplication::processEvents();
        return;
    }
    QTreeView *tree = storyData();
    QVERIFY(tree);
    QVERIFY(doubleClickRow(tree, row));
    if (kind == "item") {
        QuestItemEditor *editor = nullptr;
        QTRY_VERIFY((editor = m_window->findChild<QuestItemEditor *>()) && editor->isVisible());
        retype(editor->findChild<QLineEdit *>("idEdit"), newName);
        auto *buttons = editor->findChild<QDialogButtonBox *>("buttonBox");
        QAbstractButton *ok = buttons->button(QDialogButtonBox::Ok);
        QVERIFY(ok);
        ok->click();
    } else {
        ConversationEditor *editor = nullptr;
        QTRY_VERIFY((editor = m_window->findChild<ConversationEditor *>()) && editor->isVisible());
        retype(editor->findChild<QLineEdit *>("idLineEdit"), newName);
        QTest::mouseClick(editor->findChild<QAbstractButton *>("saveButton"), Qt::LeftButton);
        editor->close();
    }
    QApplication::processEvents();
}

void TestRenamesThroughWindow::renameReachesTheOpenScene_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("row"); // the Story Data row's texts
    QTest::addColumn<QString>("oldFile"); // below the story pack
    QTest::addColumn<QString>("newFile");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    // The object id the example topic's related conversation holds after the rename.
    QTest::addColumn<QString>("relatedId");
    // Whether the conversation stays open in its editor while another file is renamed.
    QTest::addColumn<bool>("conversationOpen");
    QTest::newRow("quest item") << "item" << QStringList({ "Harbor Pass", "harbor_pass" })
                                << "data/items/harbor_pass.item.txt"
                                << "data/items/pier_pass.item.txt"
                                << "harbor_pass"
                                << "pier_pass" << RelatedId << true;
    // The editor's ID is the file's name, which the map's talk follows; the topic names the
    // conversation by its object id, which a file named apart from it keeps.
    QTest::newRow("conversation") << "conversation"
                                  << QStringList({ "Dock Guard Greeting", "dock_guard_greeting" })
                                  << "data/convos/dock_guard_greeting.convo.txt"
                                  << "data/convos/greeting.convo.txt"
                                  << "dock_guard_greeting"
                                  << "greeting" << RelatedId << false;
    // The map places it twice: its props take the new name in place, drawn as before.
    QTest::newRow("prop definition") << "prop" << QStringList { "base/data/props/crate.pb.txt" }
                                     << "base/data/props/crate.pb.txt"
                                     << "base/data/props/cargo_crate.pb.txt"
                                     << "crate"
                                     << "cargo_crate" << RelatedId << false;
}

void TestRenamesThroughWindow::renameReachesTheOpenScene()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, row);
    QFETCH(QString, oldFile);
    QFETCH(QString, newFile);
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(QString, relatedId);
    QFETCH(bool, conversationOpen);
    SceneDocument *scene = m_window->sceneDocument();
    QVERIFY(!scene->isModified());
    const QString oldQuoted = '"' + oldName + '"';
    const QString newQuoted = '"' + newName + '"';
    QVERIFY(openSceneText().contains(oldQuoted));
    const QByteArray sceneBefore = readFile(sceneFile());
    const QByteArray mapBefore = readFile(mapFile());
    const qsizetype placed = scene->sceneMap()->propInstances().size();
    const QByteArray convoBefore = readFile(convoFile());
    const QString topicFile = story() + "/data/topics/dockside.topic.txt";
    const QByteArray topicBefore = readFile(topicFile);
    ConversationEditor *conversation = nullptr;
    if (conversationOpen) {
        QVERIFY(doubleClickRow(storyData(), { "Dock Guard Greeting", "dock_guard_greeting" }));
        QTRY_VERIFY((conversation = m_window->findChild<ConversationEditor *>())
                    && conversation->isVisible());
        QVERIFY(!conversation->document()->isModified());
    }

    {
        ModalWatcher answers;
        renameInEditor(kind, row, newName);
        for (const QString &box : std::as_const(answers.boxes))
            QVERIFY2(!box.startsWith("File Changed on Disk")
                         && !box.startsWith("Missing Prop Definitions"),
                     qPrintable(box));
    }
    QVERIFY(!QFileInfo::exists(packFile(oldFile)));
    QVERIFY(QFileInfo::exists(packFile(newFile)));
    const auto topic = readMessage<ruravor::Topic>(story() + "/data/topics/dockside.topic.txt");
    QCOMPARE(QString::fromStdString(topic.relatedconversations(0).id()), relatedId);

    // The open scene took it as one marked step of its own; its files wait for its save.
    QVERIFY(scene->isModified());
    QCOMPARE(scene->undoStack()->undoText(),
             QString("Rename \"%1\" to \"%2\"").arg(oldName, newName));
    QVERIFY(openSceneText().contains(newQuoted));
    QVERIFY(!openSceneText().contains(oldQuoted));
    QCOMPARE(readFile(sceneFile()), sceneBefore);
    QCOMPARE(readFile(mapFile()), mapBefore);
    QCOMPARE(scene->sceneMap()->propInstances().size(), placed);
    QVERIFY(!scene->sceneMap()->unplacedProps());
    // So did the open conversation, its file left as it was.
    if (conversation) {
        QVERIFY(conversation->document()->isModified());
        QCOMPARE(conversation->document()->undoStack()->undoText(),
                 QString("Rename \"%1\" to \"%2\"").arg(oldName, newName));
        QCOMPARE(readFile(convoFile()), convoBefore);
    }

    // Undo in the scene takes back the whole rename: the files and the other documents.
    {
        DialogScript none({});
        scene->undoStack()->undo();
        QVERIFY2(none.done(), qPrintable(none.texts().join('\n')));
    }
    QCOMPARE(scene->sceneMap()->propInstances().size(), placed);
    QVERIFY(openSceneText().contains(oldQuoted));
    QVERIFY(!openSceneText().contains(newQuoted));
    QVERIFY(!scene->isModified());
    QVERIFY(QFileInfo::exists(packFile(oldFile)));
    QVERIFY(!QFileInfo::exists(packFile(newFile)));
    QCOMPARE(readFile(topicFile), topicBefore);
    if (conversation)
        QVERIFY(!conversation->document()->isModified());
    scene->undoStack()->redo();
    QVERIFY(openSceneText().contains(newQuoted));
    QVERIFY(!QFileInfo::exists(packFile(oldFile)));
    QVERIFY(QFileInfo::exists(packFile(newFile)));
    QCOMPARE(
        QString::fromStdString(readMessage<ruravor::Topic>(topicFile).relatedconversations(0).id()),
        relatedId);
    if (conversation) {
        QVERIFY(conversation->document()->isModified());
        QTest::mouseClick(conversation->findChild<QAbstractButton *>("saveButton"), Qt::LeftButton);
        QVERIFY(!conversation->document()->isModified());
        QVERIFY(QString::fromUtf8(readFile(convoFile())).contains(newQuoted));
    }

    // Save writes the new name and asks nothing about the scene's own files.
    {
        ModalWatcher answers;
        windowAction(*m_window, "actionSave")->trigger();
        QVERIFY2(answers.boxes.isEmpty(), qPrintable(answers.boxes.join('\n')));
    }
    QVERIFY(!scene->isModified());
    const QString onDisk = QString::fromUtf8(readFile(sceneFile()) + readFile(mapFile()));
    QVERIFY(onDisk.contains(newQuoted));
    QVERIFY(!onDisk.contains(oldQuoted));
    QVERIFY(packsValidate());
}

QAction *TestRenamesThroughWindow::dockEntry(const QString &path, const char *entry) const
{
    if (QAction *action = dockEntryOf(storyDataView(), path, entry))
        return action;
    return dockEntryOf(m_window->findChild<AssetLibraryView *>(QStringLiteral("assetLibraryView")),
                       path, entry);
}

bool TestRenamesThroughWindow::packsValidate() const
{
    for (const QString &pack : { base(), story() }) {
        if (!ValidateContentPackAndScripts(pack, false)) {
            qWarning().noquote() << pack << GetErrorLog();
            return false;
        }
    }
    return true;
}

void TestRenamesThroughWindow::renameInDock(const QString &path, const QString &newName)
{
    QAction *rename = dockEntry(path, "actionRename");
    QVERIFY2(rename, qPrintable(path));
    SeenBox question;
    DialogScript script({ DialogScript::typeAndAccept(newName), answerBox(&question, "Yes") });
    rename->trigger();
    QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
}

QMap<QString, QByteArray> TestRenamesThroughWindow::packFiles() const
{
    QMap<QString, QByteArray> files;
    QDirIterator it(m_work->path() + "/examples", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readFile(path));
    }
    return files;
}

void TestRenamesThroughWindow::renameThenLeave_data()
{
    QTest::addColumn<QString>("oldFile"); // as packFile has it
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("conversationOpen"); // its editor, beside the scene
    // undo: in the open document; save: the open documents, then close the window; discard:
    // close the window (or the conversation's editor) discarding; each close is followed by
    // the dock's own Undo and Redo.
    QTest::addColumn<QString>("then");
    const QString pass = "data/items/harbor_pass.item.txt";
    const QString guard = "data/convos/dock_guard_greeting.convo.txt";
    QTest::newRow("first hour: quest item, scene open, window closed discarding")
        << pass << "pier_pass" << false << "discard";
    QTest::newRow("quest item, scene open, undo") << pass << "pier_pass" << false << "undo";
    QTest::newRow("quest item, scene open, save") << pass << "pier_pass" << false << "save";
    QTest::newRow("quest item, scene open, opened again discarding")
        << pass << "pier_pass" << false << "reopen";
    QTest::newRow("quest item, conversation open, undo there")
        << pass << "pier_pass" << true << "undo";
    QTest::newRow("quest item, conversation open, its editor discarded")
        << pass << "pier_pass" << true << "discard editor";
    QTest::newRow("quest item, conversation open, window closed discarding")
        << pass << "pier_pass" << true << "discard";
    QTest::newRow("quest item, conversation open, save") << pass << "pier_pass" << true << "save";
    QTest::newRow("conversation, scene open, window closed discarding")
        << guard << "greeting" << false << "discard";
    QTest::newRow("conversation, scene open, undo") << guard << "greeting" << false << "undo";
    // The map places the definition twice: its props take the new name in place, each drawn
    // as before, with no box about definitions it cannot find.
    const QString crate = "base/data/props/crate.pb.txt";
    for (const char *then : { "undo", "save", "discard", "reopen" })
        QTest::addRow("prop definition, scene open, %s", then)
            << crate << "cargo_crate" << false << QString(then);
    // The scene's roster hires the character.
    const QString character = "data/chars/dock_guard.ch_inst.txt";
    for (const char *then : { "undo", "save", "discard" })
        QTest::addRow("character, scene open, %s", then)
            << character << "night_guard" << false << QString(then);
    // The open scene is the renamed file: it follows it, saved as it was.
    QTest::newRow("scene, scene open, undo") << "data/scenes/dockside.qvt.txt"
                                             << "quay" << false << "undo";
}

void TestRenamesThroughWindow::renameThenLeave()
{
    QFETCH(QString, oldFile);
    QFETCH(QString, newName);
    QFETCH(bool, conversationOpen);
    QFETCH(QString, then);
    const QString oldPath = packFile(oldFile);
    const QString newPath = QFileInfo(oldPath).path() + '/' + newName + '.'
        + QFileInfo(oldFile).fileName().section('.', 1);
    const QString oldName = QFileInfo(oldFile).fileName().section('.', 0, 0);
    const QByteArray oldQuoted = '"' + oldName.toUtf8() + '"';
    const QByteArray newQuoted = '"' + newName.toUtf8() + '"';
    SceneDocument *scene = m_window->sceneDocument();
    QPointer<ConversationEditor> editor;
    if (conversationOpen) {
        QVERIFY(doubleClickRow(storyData(), { "Dock Guard Greeting", "dock_guard_greeting" }));
        QTRY_VERIFY((editor = m_window->findChild<ConversationEditor *>()) && editor->isVisible());
    }
    const QMap<QString, QByteArray> before = packFiles();
    // Every prop of the map stays placed and shown.
    const qsizetype placed = scene->sceneMap()->propInstances().size();
    const auto allPlaced = [&] {
        return m_window->sceneDocument()->sceneMap()->propInstances().size() == placed
            && !m_window->sceneDocument()->sceneMap()->unplacedProps();
    };

    renameInDock(oldPath, newName);
    QVERIFY(!QFileInfo::exists(oldPath));
    QVERIFY(QFileInfo::exists(newPath));
    if (oldPath == sceneFile()) {
        QCOMPARE(scene->sceneName(), newName);
        QVERIFY(!scene->isModified());
        QVERIFY(readFile(story() + "/data/stories/story.story.txt").contains(newQuoted));
        QVERIFY(packsValidate());
        scene->undoStack()->undo();
        QCOMPARE(scene->sceneName(), oldName);
        QVERIFY(!scene->isModified());
        QCOMPARE(packFiles(), before);
        QVERIFY(packsValidate());
        return;
    }
    // The open documents took it in memory, their files untouched.
    QVERIFY(scene->isModified());
    QVERIFY(openSceneText().contains(newQuoted));
    QVERIFY(!openSceneText().contains(oldQuoted));
    QVERIFY(allPlaced());
    QCOMPARE(readFile(sceneFile()), before.value(sceneFile()));
    QCOMPARE(readFile(mapFile()), before.value(mapFile()));
    if (editor) {
        QVERIFY(editor->document()->isModified());
        QCOMPARE(readFile(convoFile()), before.value(convoFile()));
    }

    if (then == "undo") {
        // Undo where the user is takes the whole rename back: files and documents.
        DialogScript none({});
        (editor ? editor->document()->undoStack() : scene->undoStack())->undo();
        QVERIFY2(none.done(), qPrintable(none.texts().join('\n')));
        QCOMPARE(packFiles(), before);
        QVERIFY(openSceneText().contains(oldQuoted));
        QVERIFY(!openSceneText().contains(newQuoted));
        QVERIFY(allPlaced());
        QVERIFY(!scene->isModified());
        if (editor)
            QVERIFY(!editor->document()->isModified());
        QVERIFY(packsValidate());
        return;
    }
    if (then == "reopen") {
        // Open Scene over the modified scene, discarding it, and the same scene again: its
        // files took the new name before the scene was read from them.
        SeenBox discarded;
        DialogScript script({
            answerBox(&discarded, "Discard"),
            [](QWidget *picker) {
                auto *files = picker->findChild<QComboBox *>("fileDropdown");
                QVERIFY(files);
                const int dockside = files->findText("dockside", Qt::MatchContains);
                QVERIFY(dockside >= 0);
                files->setCurrentIndex(dockside);
                qobject_cast<QDialog *>(picker)->accept();
            },
        });
        windowAction(*m_window, "actionOpen_Scene")->trigger();
        QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
        scene = m_window->sceneDocument();
        QVERIFY(!scene->isModified());
        QVERIFY(allPlaced());
        QVERIFY(openSceneText().contains(newQuoted));
        QVERIFY(!openSceneText().contains(oldQuoted));
        const QMap<QString, QByteArray> reopened = packFiles();
        for (auto it = reopened.cbegin(); it != reopened.cend(); ++it)
            QVERIFY2(!it.value().contains(oldQuoted), qPrintable(it.key()));
        QVERIFY(packsValidate());
        // The dock's Undo reaches the scene open now as an edit of its own.
        DocumentRegistry::instance()->fileSteps()->undo();
        QVERIFY(QFileInfo::exists(oldPath));
        QVERIFY(scene->isModified());
        QVERIFY(openSceneText().contains(oldQuoted));
        QVERIFY(!openSceneText().contains(newQuoted));
        return;
    }
    if (then == "save") {
        DialogScript none({});
        windowAction(*m_window, "actionSave")->trigger();
        if (editor)
            QTest::mouseClick(editor->findChild<QAbstractButton *>("saveButton"), Qt::LeftButton);
        QVERIFY2(none.done(), qPrintable(none.texts().join('\n')));
        QVERIFY(!scene->isModified());
        m_window->close();
        m_window.reset();
        QVERIFY((readFile(sceneFile()) + readFile(mapFile())).contains(newQuoted));
    } else if (then == "discard editor") {
        SeenBox question;
        DialogScript script({ answerBox(&question, "Discard") });
        editor->close();
        QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
        QCOMPARE(question.title, QString("Confirm Discard"));
        QTRY_VERIFY(!editor);
        // The conversation's file names the new file; the scene still holds its part.
        QVERIFY(readFile(convoFile()).contains(newQuoted));
        QVERIFY(!readFile(convoFile()).contains(oldQuoted));
        QVERIFY(scene->isModified());
        QCOMPARE(readFile(sceneFile()), before.value(sceneFile()));
        // Undo in the scene still takes the whole rename back, the conversation's file too.
        scene->undoStack()->undo();
        QCOMPARE(packFiles(), before);
        QVERIFY(packsValidate());
        scene->undoStack()->redo();
        QVERIFY(readFile(convoFile()).contains(newQuoted));
        QVERIFY(!QFileInfo::exists(oldPath));
        QVERIFY(scene->isModified());
        return;
    } else {
        QList<DialogScript::Step> steps;
        SeenBox sceneQuestion;
        SeenBox editorQuestion;
        steps << answerBox(&sceneQuestion, "Discard");
        if (editor)
            steps << answerBox(&editorQuestion, "Discard");
        DialogScript script(steps);
        QVERIFY(m_window->close());
        QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
        m_window.reset();
    }
    // Closed: the pack names the new file only, and validates.
    const QMap<QString, QByteArray> closed = packFiles();
    for (auto it = closed.cbegin(); it != closed.cend(); ++it)
        QVERIFY2(!it.value().contains(oldQuoted), qPrintable(it.key()));
    QVERIFY(packsValidate());

    // The dock's own step takes it back with every document closed, and does it again.
    QUndoStack *steps = DocumentRegistry::instance()->fileSteps();
    QVERIFY(steps->canUndo());
    steps->undo();
    QVERIFY(QFileInfo::exists(oldPath));
    QVERIFY(!QFileInfo::exists(newPath));
    if (then == "discard")
        QCOMPARE(packFiles(), before);
    const QMap<QString, QByteArray> undone = packFiles();
    for (auto it = undone.cbegin(); it != undone.cend(); ++it)
        QVERIFY2(!it.value().contains(newQuoted), qPrintable(it.key()));
    QVERIFY(packsValidate());
    steps->redo();
    QCOMPARE(packFiles(), closed);
    QVERIFY(packsValidate());
}

void TestRenamesThroughWindow::deleteIsUndoneInTheDock_data()
{
    QTest::addColumn<QString>("file"); // below the story pack
    // Another program writes the file again before the Undo: the Undo asks, and Cancel keeps
    // that file.
    QTest::addColumn<bool>("madeAgain");
    QTest::newRow("quest item") << "data/items/harbor_pass.item.txt" << false;
    QTest::newRow("topic") << "data/topics/dockside.topic.txt" << false;
    QTest::newRow("quest item made again since") << "data/items/harbor_pass.item.txt" << true;
}

void TestRenamesThroughWindow::deleteIsUndoneInTheDock()
{
    QFETCH(QString, file);
    QFETCH(bool, madeAgain);
    const QString path = story() + '/' + file;
    const QByteArray bytes = readFile(path);
    QAction *remove = dockEntry(path, "actionDelete");
    QVERIFY(remove);
    {
        SeenBox question;
        DialogScript script({ answerBox(&question, "Yes") });
        remove->trigger();
        QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
    }
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!dockRowOf(storyDataView(), path).isValid());
    if (madeAgain)
        QVERIFY(writeFile(path, "id: \"other\"\n"));

    // Edit > Undo with the dock in focus puts the file back, and the dock lists it again.
    QTreeView *tree = storyData();
    QApplication::setActiveWindow(m_window.data());
    tree->setFocus();
    QTRY_VERIFY(tree->hasFocus());
    QAction *undo = windowAction(*m_window, "actionUndo");
    QTRY_VERIFY(undo->isEnabled());
    if (madeAgain) {
        SeenBox question;
        DialogScript script({ answerBox(&question, "Cancel") });
        undo->trigger();
        QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
        QCOMPARE(question.title, QStringLiteral("File Changed on Disk"));
        // Named by its path in its pack.
        QVERIFY2(question.text.contains(QDir::toNativeSeparators(
                     path.mid(path.lastIndexOf(QLatin1String("/data/")) + 1)))
                     && !question.text.contains(QDir::toNativeSeparators(path)),
                 qPrintable(question.text));
        QCOMPARE(readFile(path), QByteArray("id: \"other\"\n"));
        return;
    }
    undo->trigger();
    QCOMPARE(readFile(path), bytes);
    QTRY_VERIFY(dockRowOf(storyDataView(), path).isValid());
    QVERIFY2(ValidateContentPackAndScripts(story(), false), qPrintable(GetErrorLog()));
    tree = storyData();
    QApplication::setActiveWindow(m_window.data());
    tree->setFocus();
    QTRY_VERIFY(tree->hasFocus());
    windowAction(*m_window, "actionRedo")->trigger();
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(TestRenamesThroughWindow)
#include "tst_renamesthroughwindow.moc"
