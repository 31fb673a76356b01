#include "appfixtures.h"
#include "contentfile.h"
#include "contentpackvalidation.h"
#include "conversationdocument.h"
#include "conversationeditor.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "questitemeditor.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "testfiles.h"
#include "treeclicks.h"

#include <functional>
#include <google/protobuf/text_format.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLineEdit>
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

// Renames made in their editors with the example scene and its map open: the open scene takes
// the new name as a step of its own (marked, undoable) and its files stay as they are until it
// is saved; Save writes the new name without asking about its own files.
class TestRenamesThroughWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void renameReachesTheOpenScene_data();
    void renameReachesTheOpenScene();

private:
    QString story() const { return m_work->path() + "/examples/story"; }
    QString sceneFile() const { return story() + "/data/scenes/dockside.qvt.txt"; }
    QString mapFile() const { return story() + "/data/maps/dockside.qvm.txt"; }
    QString convoFile() const { return story() + "/data/convos/dock_guard_greeting.convo.txt"; }
    // The scene and its map as the open document holds them, as text.
    QString openSceneText() const;
    QTreeView *storyData() const;
    // Renames in the editor of the kind, opened from the Story Data dock's row.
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
            QVERIFY2(!box.startsWith("File Changed on Disk"), qPrintable(box));
    }
    QVERIFY(!QFileInfo::exists(story() + '/' + oldFile));
    QVERIFY(QFileInfo::exists(story() + '/' + newFile));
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
    // So did the open conversation, its file left as it was.
    if (conversation) {
        QVERIFY(conversation->document()->isModified());
        QCOMPARE(conversation->document()->undoStack()->undoText(),
                 QString("Rename \"%1\" to \"%2\"").arg(oldName, newName));
        QCOMPARE(readFile(convoFile()), convoBefore);
    }

    // Undo in the scene takes back the whole rename: the files and the other documents.
    scene->undoStack()->undo();
    QVERIFY(openSceneText().contains(oldQuoted));
    QVERIFY(!openSceneText().contains(newQuoted));
    QVERIFY(!scene->isModified());
    QVERIFY(QFileInfo::exists(story() + '/' + oldFile));
    QVERIFY(!QFileInfo::exists(story() + '/' + newFile));
    QCOMPARE(readFile(topicFile), topicBefore);
    if (conversation)
        QVERIFY(!conversation->document()->isModified());
    scene->undoStack()->redo();
    QVERIFY(openSceneText().contains(newQuoted));
    QVERIFY(!QFileInfo::exists(story() + '/' + oldFile));
    QVERIFY(QFileInfo::exists(story() + '/' + newFile));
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
    QVERIFY2(ValidateContentPack(story(), false), qPrintable(GetErrorLog()));
}

QTEST_MAIN(TestRenamesThroughWindow)
#include "tst_renamesthroughwindow.moc"
