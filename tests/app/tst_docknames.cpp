#include "activefileinfowidget.h"
#include "appfixtures.h"
#include "assetlibraryview.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackvalidation.h"
#include "conversationdocument.h"
#include "conversationeditor.h"
#include "dialogscript.h"
#include "documentchangebar.h"
#include "documentregistry.h"
#include "documentsave.h"
#include "mainwindow.h"
#include "mapview.h"
#include "questitemeditor.h"
#include "ruravor.pb.h"
#include "scenedatatree.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenetreeview.h"
#include "storydataview.h"
#include "testfiles.h"
#include "treeclicks.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUndoStack>
#include <QtTest>

namespace {

template<typename Message> Message readMessage(const QString &path)
{
    Message message;
    google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), &message);
    return message;
}

// Every file below the folder with its bytes: what a refused or cancelled command must leave.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readFile(path));
    }
    return files;
}

// Answers the rename field with the name it shows, then closes it: the typed name kept.
DialogScript::Step expectFieldAndCancel(QString *shown)
{
    return [shown](QWidget *dialog) {
        auto *input = dialog->findChild<QLineEdit *>(QStringLiteral("inputBox"));
        QVERIFY(input);
        *shown = input->text();
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
    };
}

// Whether a field or label below the widget shows the text.
bool shows(const QWidget *root, const QString &text)
{
    for (const QLineEdit *edit : root->findChildren<QLineEdit *>()) {
        if (edit->text() == text)
            return true;
    }
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text().contains(text))
            return true;
    }
    return false;
}

QStringList filesOf(const Document *document)
{
    QStringList paths;
    for (const Document::File &file : document->files())
        paths << file.path;
    return paths;
}

const QString StoryId = QStringLiteral("65f2a1c0643431a51c000102");
const QString BaseId = QStringLiteral("65f2a1c0643431a51c000101");

} // namespace

// Rename... and Delete... of the Story Data and Asset Library rows and of the Scene Data names,
// through the window on a copy of the example packs with the dockside scene open.
class TestDockNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void renameFile_data();
    void renameFile();
    void renameOntoUsedName_data() { renameFile_data(); }
    void renameOntoUsedName();
    void deleteListsUsesAndCancelKeepsAll_data() { renameFile_data(); }
    void deleteListsUsesAndCancelKeepsAll();
    void deleteUndoRedo_data() { renameFile_data(); }
    void deleteUndoRedo();
    void deleteClosesWhatHasTheFileOpen();
    void readOnlyRowsAndKeys();
    void renameSceneName_data();
    void renameSceneName();
    void deleteSceneNames();
    void undoAsksAboutFilesChangedSince_data();
    void undoAsksAboutFilesChangedSince();
    void openConversationFollows_data();
    void openConversationFollows();
    void openDocumentFollowsItsFile_data();
    void openDocumentFollowsItsFile();
    void propDefinitionsStayInTheirPack_data();
    void propDefinitionsStayInTheirPack();
    void filesAddedBetweenTwoRenames();

private:
    QString story() const { return m_work->path() + "/examples/story"; }
    QString base() const { return m_work->path() + "/examples/base"; }
    QString packFile(const QString &packId, const QString &relative) const
    {
        return (packId == BaseId ? base() : story()) + '/' + relative;
    }
    ContentBrowserView *dock(const QString &name) const;
    // The dock's row of the file (names are alike across kinds: the scene and the topic
    // "dockside").
    QModelIndex rowOf(ContentBrowserView *dock, const QString &path) const;
    QString currentPath(ContentBrowserView *dock) const;
    // Chooses the entry of the file's row's context menu, the script answering what it asks.
    void choose(ContentBrowserView *dock, const QString &path, const char *entry,
                QList<DialogScript::Step> answers);
    void chooseSceneEntry(QStandardItem *row, const char *entry, QList<DialogScript::Step> answers);
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    SceneDataView *sceneData() const { return m_window->findChild<SceneDataView *>(); }
    QStandardItem *childNamed(QStandardItem *group, const QString &name) const;
    void focus(QWidget *widget) const
    {
        QApplication::setActiveWindow(m_window.data());
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
    }

    // Opens the window on the packs as they are on disk.
    void openWindow();
    // The names of the props the open scene's map places, as it holds them.
    QStringList openMapProps() const;

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestDockNames::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestDockNames::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(useExamplePacks(DUSKWIREL_SOURCE_DIR, m_work->path() + "/examples"));

    // A second thing of each kind, whose name a rename may not take, and closed files that
    // name the example's: a map "pier" whose props place the crate, pick up the pass, talk
    // through the guard's conversation and lead to the dockside scene; a scene "cove" on that
    // map that hires the dock guard.
    const auto copy = [this](const QString &from, const QString &to) {
        QVERIFY(QFile::copy(story() + '/' + from, story() + '/' + to));
    };
    auto pass = readMessage<ruravor::ItemDef>(story() + "/data/items/harbor_pass.item.txt");
    pass.set_id("ferry_ticket");
    QVERIFY(writeMessage(story() + "/data/items/ferry_ticket.item.txt", pass));
    auto talk =
        readMessage<ruravor::Conversation>(story() + "/data/convos/dock_guard_greeting.convo.txt");
    talk.mutable_idref()->set_id("65f2a1c0643431a51c0001f0");
    QVERIFY(writeMessage(story() + "/data/convos/fisher_chat.convo.txt", talk));
    // A conversation whose object id is its file name, which the topic "harbour" relates.
    talk.mutable_idref()->set_id("ferry_talk");
    QVERIFY(writeMessage(story() + "/data/convos/ferry_talk.convo.txt", talk));
    auto topic = readMessage<ruravor::Topic>(story() + "/data/topics/dockside.topic.txt");
    topic.mutable_idref()->set_id("65f2a1c0643431a51c0001f1");
    topic.mutable_relatedconversations(0)->set_id("ferry_talk");
    QVERIFY(writeMessage(story() + "/data/topics/harbour.topic.txt", topic));
    copy("data/chars/dock_guard.ch_inst.txt", "data/chars/deckhand.ch_inst.txt");
    // A hiring template, which holds its own name as its id, as Save as Template writes it.
    auto merc =
        readMessage<ruravor::CharacterInstance>(story() + "/data/chars/dock_guard.ch_inst.txt");
    merc.set_id("merc");
    merc.set_hiring_type(ruravor::HiringType_Hireable);
    QVERIFY(QDir().mkpath(story() + "/data/chars/templates"));
    QVERIFY(writeMessage(story() + "/data/chars/templates/merc.ch_inst.txt", merc));
    // The guard's own conversation asks for the pass in a reply and starts fisher_chat after
    // its last line, both by file name; a subject of its first line is the topic "dockside",
    // by object id.
    const QString guardTalk = story() + "/data/convos/dock_guard_greeting.convo.txt";
    talk = readMessage<ruravor::Conversation>(guardTalk);
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        "ops { functionName: 'Actor Has Item'"
        " args { call_value { functionName: 'Get Map Item (Player)' args { int_value: 0 } } }"
        " args { call_value { functionName: 'Get Map Item (Item)'"
        " args { string_value: 'harbor_pass' } } } }",
        talk.mutable_nodes(0)->mutable_branches(0)->mutable_conditions()));
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        "ops { functionName: 'Start Conversation' args { call_value {"
        " functionName: 'Get Map Item (Conversation)' args { string_value: 'fisher_chat' } } } }",
        talk.mutable_nodes(1)->mutable_actions()));
    QVERIFY(writeMessage(guardTalk, talk));

    auto map = readMessage<ruravor::MapDef>(story() + "/data/maps/dockside.qvm.txt");
    map.set_name("pier");
    QVERIFY(map.props_size() >= 3);
    QCOMPARE(map.props(0).name(), std::string("crate"));
    ruravor::InteractionBehaviorRoot *pickup = map.mutable_props(0)->mutable_interactionroot();
    pickup->set_isenabled(true);
    pickup->mutable_pickupitem()->set_itemname("harbor_pass");
    pickup->mutable_pickupitem()->set_destroyonpickup(false);
    ruravor::InteractionBehaviorRoot *point = map.mutable_props(1)->mutable_interactionroot();
    point->set_isenabled(true);
    point->mutable_conversationpoint()->set_conversationid("dock_guard_greeting");
    ruravor::InteractionBehaviorRoot *gate = map.mutable_props(2)->mutable_interactionroot();
    gate->set_isenabled(true);
    gate->mutable_transitionpoint()->set_scene_name("dockside");
    QVERIFY(writeMessage(story() + "/data/maps/pier.qvm.txt", map));
    ruravor::SceneDef cove;
    cove.set_mapname("pier");
    ruravor::CharacterRosterEntry *hire = cove.mutable_character_roster()->add_roster_entries();
    hire->set_reference_id("dock_guard");
    hire->mutable_hiring_conditions();
    hire->set_hiring_cost(100);
    hire = cove.mutable_character_roster()->add_roster_entries();
    hire->set_reference_id("merc");
    hire->mutable_hiring_conditions();
    hire->set_hiring_cost(250);
    QVERIFY(writeMessage(story() + "/data/scenes/cove.qvt.txt", cove));

    // The open scene's other names: two events, two tags and two goals.
    auto dockside = readMessage<ruravor::SceneDef>(story() + "/data/scenes/dockside.qvt.txt");
    dockside.add_mapevents("ferry_due");
    dockside.add_mapevents("night_falls");
    dockside.add_sensetags("lookout");
    dockside.add_sensetags("patrol");
    for (const char *name : { "Reach the pier", "Stay hidden" }) {
        ruravor::SceneGoal *goal = dockside.add_goals();
        goal->set_name(name);
        goal->set_type(ruravor::GoalType_Primary);
        goal->set_status(ruravor::GoalStatus_Hidden);
    }
    QVERIFY(writeMessage(story() + "/data/scenes/dockside.qvt.txt", dockside));
    QVERIFY2(ValidateContentPack(story(), false), qPrintable(GetErrorLog()));
    openWindow();
}

void TestDockNames::openWindow()
{
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    QVERIFY(m_window->getMapView());
    QVERIFY(scene());
}

QStringList TestDockNames::openMapProps() const
{
    ruravor::MapDef map;
    m_window->sceneDocument()->writeMap(&map);
    QStringList names;
    for (const ruravor::PropInstance &prop : map.props())
        names << QString::fromStdString(prop.name());
    return names;
}

void TestDockNames::cleanup()
{
    m_window.reset();
    resetWindowTestState();
}

ContentBrowserView *TestDockNames::dock(const QString &name) const
{
    if (name == "assets")
        return m_window->findChild<AssetLibraryView *>(QStringLiteral("assetLibraryView"));
    return m_window->findChild<StoryDataView *>(QStringLiteral("storyDataView"));
}

QModelIndex TestDockNames::rowOf(ContentBrowserView *dock, const QString &path) const
{
    return dockRowOf(dock, path);
}

QString TestDockNames::currentPath(ContentBrowserView *dock) const
{
    auto *tree = dock->findChild<QTreeView *>("treeView");
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(tree->model());
    ContentPackItem *item =
        dock->getContentPackModel()->itemFromIndex(proxy->mapToSource(tree->currentIndex()));
    return item ? item->getFilePath() : QString();
}

void TestDockNames::choose(ContentBrowserView *dock, const QString &path, const char *entry,
                           QList<DialogScript::Step> answers)
{
    const QModelIndex index = rowOf(dock, path);
    QVERIFY2(index.isValid(), qPrintable(path));
    std::unique_ptr<QMenu> menu(dock->createContextMenu(index));
    QVERIFY(menu);
    QAction *action = nullptr;
    for (QAction *candidate : menu->actions()) {
        if (candidate->objectName() == QLatin1String(entry))
            action = candidate;
    }
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    DialogScript script(answers);
    action->trigger();
    QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
}

QStandardItem *TestDockNames::childNamed(QStandardItem *group, const QString &name) const
{
    for (int row = 0; group && row < group->rowCount(); ++row) {
        if (group->child(row)->text() == name)
            return group->child(row);
    }
    return nullptr;
}

void TestDockNames::chooseSceneEntry(QStandardItem *row, const char *entry,
                                     QList<DialogScript::Step> answers)
{
    QVERIFY(row);
    SceneDataView *view = sceneData();
    const QModelIndex index = view->sceneDataTree->viewIndexOf(row);
    QVERIFY(index.isValid());
    DialogScript script(answers);
    bool chosen = false;
    // The menu runs its own loop: the entry is chosen from it, as a click would.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || chosen)
            return;
        chosen = true;
        for (QAction *action : menu->actions()) {
            if (action->objectName() == QLatin1String(entry)) {
                menu->close();
                action->trigger();
            }
        }
        menu->close();
    });
    poll.start(10);
    view->displayPopupMenu(view->sceneDataTree->visualRect(index).center());
    QVERIFY(chosen);
    QTRY_VERIFY2(script.done(), qPrintable(script.texts().join('\n')));
}

void TestDockNames::renameFile_data()
{
    QTest::addColumn<QString>("dockName");
    QTest::addColumn<QString>("packId");
    QTest::addColumn<QString>("oldFile");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("usedName");
    // A closed file that names it, and the line that names it there (empty: nothing names it
    // by file name).
    QTest::addColumn<QString>("referrer");
    QTest::addColumn<QString>("reference");
    QTest::newRow("scene") << "story" << StoryId << "data/scenes/dockside.qvt.txt"
                           << "wharf"
                           << "cove"
                           << "data/stories/story.story.txt"
                           << "startScene: \"%1\"";
    QTest::newRow("quest item") << "story" << StoryId << "data/items/harbor_pass.item.txt"
                                << "pier_pass"
                                << "ferry_ticket"
                                << "data/maps/pier.qvm.txt"
                                << "itemName: \"%1\"";
    QTest::newRow("conversation") << "story" << StoryId
                                  << "data/convos/dock_guard_greeting.convo.txt"
                                  << "greeting"
                                  << "fisher_chat"
                                  << "data/maps/pier.qvm.txt"
                                  << "conversationID: \"%1\"";
    QTest::newRow("conversation named by its object id")
        << "story" << StoryId << "data/convos/ferry_talk.convo.txt"
        << "ferry_chat"
        << "fisher_chat"
        << "data/topics/harbour.topic.txt"
        << "id: \"%1\"";
    QTest::newRow("topic") << "story" << StoryId << "data/topics/dockside.topic.txt"
                           << "pier"
                           << "harbour" << QString() << QString();
    QTest::newRow("map") << "story" << StoryId << "data/maps/pier.qvm.txt"
                         << "jetty"
                         << "dockside"
                         << "data/scenes/cove.qvt.txt"
                         << "mapName: \"%1\"";
    QTest::newRow("open scene's map") << "story" << StoryId << "data/maps/dockside.qvm.txt"
                                      << "quay"
                                      << "pier"
                                      << "data/scenes/dockside.qvt.txt"
                                      << "mapName: \"%1\"";
    QTest::newRow("template") << "assets" << StoryId << "data/chars/templates/merc.ch_inst.txt"
                              << "sellsword"
                              << "deckhand"
                              << "data/scenes/cove.qvt.txt"
                              << "reference_id: \"%1\"";
    QTest::newRow("character") << "assets" << StoryId << "data/chars/dock_guard.ch_inst.txt"
                               << "night_guard"
                               << "deckhand"
                               << "data/scenes/cove.qvt.txt"
                               << "reference_id: \"%1\"";
    QTest::newRow("prop definition") << "assets" << BaseId << "data/props/crate.pb.txt"
                                     << "cargo_crate"
                                     << "barrel"
                                     << "data/maps/pier.qvm.txt"
                                     << "name: \"%1\"";
}

void TestDockNames::renameFile()
{
    QFETCH(QString, dockName);
    QFETCH(QString, packId);
    QFETCH(QString, oldFile);
    QFETCH(QString, newName);
    QFETCH(QString, referrer);
    QFETCH(QString, reference);
    const QString oldPath = packFile(packId, oldFile);
    const QString oldName = QFileInfo(oldFile).fileName().section('.', 0, 0);
    const QString newPath = QFileInfo(oldPath).path() + '/' + newName + '.'
        + QFileInfo(oldFile).fileName().section('.', 1);
    const QString referrerPath = story() + '/' + referrer;
    if (!referrer.isEmpty())
        QVERIFY(readFile(referrerPath).contains(reference.arg(oldName).toUtf8()));
    // The file's own name (an item's or a template's id, a map's name) follows it.
    const QByteArray oldText = '\n' + readFile(oldPath);
    const bool sceneHeldIt =
        DocumentRegistry::instance()->find(oldPath) == m_window->sceneDocument();
    const auto ownName = [](const char *field, const QString &name) {
        return QString("\n%1: \"%2\"\n").arg(QLatin1String(field), name).toUtf8();
    };

    SeenBox question;
    choose(dock(dockName), oldPath, "actionRename",
           { DialogScript::typeAndAccept(newName), answerBox(&question, "Yes") });
    QCOMPARE(question.title, QStringLiteral("Rename"));
    QVERIFY2(question.text.contains(QString("to \"%1\"?").arg(newName)), qPrintable(question.text));
    if (!referrer.isEmpty())
        QVERIFY2(question.text.contains(QDir::toNativeSeparators(referrer)),
                 qPrintable(question.text));
    // Nothing closes: an open document follows its file.
    QVERIFY2(!question.text.contains("closed first"), qPrintable(question.text));

    QVERIFY(!QFileInfo::exists(oldPath));
    QVERIFY(QFileInfo::exists(newPath));
    for (const char *field : { "id", "name" }) {
        if (oldText.contains(ownName(field, oldName)))
            QVERIFY2(('\n' + readFile(newPath)).contains(ownName(field, newName)), field);
    }
    if (!referrer.isEmpty()) {
        const QByteArray text = readFile(referrerPath);
        QVERIFY2(text.contains(reference.arg(newName).toUtf8()), text.constData());
        QVERIFY(!text.contains(reference.arg(oldName).toUtf8()));
    }
    QCOMPARE(currentPath(dock(dockName)), newPath);
    QVERIFY(!rowOf(dock(dockName), oldPath).isValid());
    // The open scene renamed, or standing on the renamed map, follows the new file.
    if (sceneHeldIt) {
        QCOMPARE(DocumentRegistry::instance()->find(newPath), m_window->sceneDocument());
        QVERIFY(!m_window->sceneDocument()->isModified());
    }
    // Undo of the part the open scene took takes the whole rename back, the files too; Redo
    // does it again.
    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    if (m_window->sceneDocument()->isModified() && !sceneHeldIt) {
        QVERIFY2(stack->text(stack->index() - 1).startsWith("Rename"),
                 qPrintable(stack->text(stack->index() - 1)));
        const QByteArray renamedReferrer =
            referrer.isEmpty() ? QByteArray() : readFile(referrerPath);
        stack->undo();
        QVERIFY(QFileInfo::exists(oldPath));
        QVERIFY(!QFileInfo::exists(newPath));
        if (!referrer.isEmpty())
            QVERIFY(readFile(referrerPath).contains(reference.arg(oldName).toUtf8()));
        stack->redo();
        QVERIFY(!QFileInfo::exists(oldPath));
        QVERIFY(QFileInfo::exists(newPath));
        if (!referrer.isEmpty())
            QCOMPARE(readFile(referrerPath), renamedReferrer);
    }
    // The open scene took its part as an edit; saved, the pack holds no old name.
    if (m_window->sceneDocument()->isModified()) {
        DialogScript none({});
        windowAction(*m_window, "actionSave")->trigger();
        QVERIFY2(none.done(), qPrintable(none.texts().join('\n')));
    }
    QVERIFY2(ValidateContentPack(story(), false), qPrintable(GetErrorLog()));
}

void TestDockNames::renameOntoUsedName()
{
    QFETCH(QString, dockName);
    QFETCH(QString, packId);
    QFETCH(QString, oldFile);
    QFETCH(QString, usedName);
    const QString oldPath = packFile(packId, oldFile);
    const QMap<QString, QByteArray> before = filesBelow(m_work->path());

    SeenBox refusal;
    QString kept;
    choose(dock(dockName), oldPath, "actionRename",
           { DialogScript::typeAndAccept(usedName), answerBox(&refusal, "OK"),
             expectFieldAndCancel(&kept) });
    QVERIFY2(refusal.text.contains(QString("\"%1\" is already used").arg(usedName)),
             qPrintable(refusal.text));
    QCOMPARE(kept, usedName);
    QVERIFY(filesBelow(m_work->path()) == before);
    QVERIFY(rowOf(dock(dockName), oldPath).isValid());
}

void TestDockNames::deleteListsUsesAndCancelKeepsAll()
{
    QFETCH(QString, dockName);
    QFETCH(QString, packId);
    QFETCH(QString, oldFile);
    QFETCH(QString, referrer);
    const QString oldPath = packFile(packId, oldFile);
    const QMap<QString, QByteArray> before = filesBelow(m_work->path());

    SeenBox question;
    choose(dock(dockName), oldPath, "actionDelete", { answerBox(&question, "Cancel") });
    if (!referrer.isEmpty()) {
        QVERIFY2(question.text.contains("is still used by:"), qPrintable(question.text));
        QVERIFY2(question.text.contains(QDir::toNativeSeparators(story() + '/' + referrer))
                     || question.text.contains(QDir::toNativeSeparators(referrer)),
                 qPrintable(question.text));
    }
    QVERIFY(filesBelow(m_work->path()) == before);
    QVERIFY(rowOf(dock(dockName), oldPath).isValid());
    QVERIFY(!m_window->sceneDocument()->isModified());
}

// Delete... of every dock's kind of file: a titled question naming the file by its path in its
// pack, then one step that Undo and Redo walk, on the history the delete went to.
void TestDockNames::deleteUndoRedo()
{
    QFETCH(QString, dockName);
    QFETCH(QString, packId);
    QFETCH(QString, oldFile);
    const QString path = packFile(packId, oldFile);
    const QByteArray bytes = readFile(path);

    SeenBox question;
    choose(dock(dockName), path, "actionDelete", { answerBox(&question, "Yes") });
    QVERIFY(!question.title.isEmpty());
    QVERIFY2(question.text.contains(QDir::toNativeSeparators(oldFile)), qPrintable(question.text));
    QVERIFY2(!question.text.contains(m_work->path()), qPrintable(question.text));
    QVERIFY(!QFileInfo::exists(path));

    // The docks' own history, or the open scene's where the delete took props off its map.
    QUndoStack *history = DocumentRegistry::instance()->fileSteps();
    if (!history->canUndo() || !history->undoText().startsWith(QLatin1String("Delete")))
        history = m_window->sceneDocument()->undoStack();
    QVERIFY2(history->undoText().startsWith(QLatin1String("Delete")),
             qPrintable(history->undoText()));
    history->undo();
    QCOMPARE(readFile(path), bytes);
    history->redo();
    QVERIFY(!QFileInfo::exists(path));
    history->undo();
    QCOMPARE(readFile(path), bytes);
}

void TestDockNames::deleteClosesWhatHasTheFileOpen()
{
    const QString path = story() + "/data/scenes/dockside.qvt.txt";
    const QPointer<SceneDocument> open = m_window->sceneDocument();
    QCOMPARE(open->filePath(), path);

    SeenBox question;
    choose(dock("story"), path, "actionDelete", { answerBox(&question, "Yes") });
    QVERIFY2(question.text.contains("is open: it is closed first"), qPrintable(question.text));
    QVERIFY2(question.text.contains(QDir::toNativeSeparators("data/stories/story.story.txt")),
             qPrintable(question.text));
    QVERIFY(!QFileInfo::exists(path));
    // The scene closed: the window shows a new one, which has no file.
    QVERIFY(!open);
    QVERIFY(m_window->sceneDocument()->filePath() != path);
    QVERIFY(!rowOf(dock("story"), path).isValid());

    // A conversation open in its editor: the editor goes with the file.
    const QString talk = story() + "/data/convos/dock_guard_greeting.convo.txt";
    ContentBrowserView *storyDock = dock("story");
    storyDock->findChild<QTreeView *>("treeView")->setCurrentIndex(rowOf(storyDock, talk));
    storyDock->findChild<QAction *>("actionEdit_Asset")->trigger();
    // Closing may free the editor: it is watched, not held.
    QPointer<ConversationEditor> editor;
    QTRY_VERIFY((editor = m_window->findChild<ConversationEditor *>()) && editor->isVisible());
    choose(storyDock, talk, "actionDelete", { answerBox(&question, "Yes") });
    QVERIFY2(question.text.contains("is open: it is closed first"), qPrintable(question.text));
    QVERIFY(!QFileInfo::exists(talk));
    QVERIFY(!editor || !editor->isVisible());
}

void TestDockNames::readOnlyRowsAndKeys()
{
    // A row of a read-only pack: both entries disabled.
    auto project = readMessage<ruravor::ProjectDef>(base() + "/project.cpack.txt");
    project.set_read_only(true);
    QVERIFY(writeMessage(base() + "/project.cpack.txt", project));
    ContentBrowserView *assets = dock("assets");
    std::unique_ptr<QMenu> menu(
        assets->createContextMenu(rowOf(assets, base() + "/data/props/crate.pb.txt")));
    QVERIFY(menu);
    QStringList disabled;
    for (QAction *action : menu->actions()) {
        if (!action->objectName().isEmpty() && !action->isEnabled())
            disabled << action->objectName();
    }
    QCOMPARE(disabled, QStringList({ "actionRename", "actionDelete" }));

    // F2 and Delete act on the tree that has the focus.
    ContentBrowserView *storyDock = dock("story");
    auto *tree = storyDock->findChild<QTreeView *>("treeView");
    tree->setCurrentIndex(rowOf(storyDock, story() + "/data/items/harbor_pass.item.txt"));
    focus(tree);
    QString shown;
    {
        DialogScript script({ expectFieldAndCancel(&shown) });
        QTest::keyClick(m_window->windowHandle(), Qt::Key_F2);
        QVERIFY(script.done());
    }
    QCOMPARE(shown, QStringLiteral("harbor_pass"));
    // The closed dialog leaves no window active offscreen: the tree takes the focus again.
    focus(tree);
    SeenBox question;
    {
        DialogScript script({ answerBox(&question, "Cancel") });
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Delete);
        QVERIFY(script.done());
    }
    QCOMPARE(question.title, QStringLiteral("Confirm Delete"));
    QVERIFY(QFileInfo::exists(story() + "/data/items/harbor_pass.item.txt"));

    // The scene data tree takes F2 for the rename's question, not for an edit in place.
    SceneDataView *view = sceneData();
    view->selectItem(childNamed(sceneGroup(scene(), SceneDataKind::Variable), "pierOpen"));
    focus(view->sceneDataTree);
    shown.clear();
    {
        DialogScript script({ expectFieldAndCancel(&shown) });
        QTest::keyClick(m_window->windowHandle(), Qt::Key_F2);
        QVERIFY(script.done());
    }
    QCOMPARE(shown, QStringLiteral("pierOpen"));
    QVERIFY(view->sceneDataTree->viewport()->findChildren<QLineEdit *>().isEmpty());
}

void TestDockNames::renameSceneName_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("usedName");
    // A trigger's text that names it (empty: none does).
    QTest::addColumn<QString>("user");
    QTest::newRow("variable") << "variables"
                              << "pierOpen"
                              << "pierClosed"
                              << "guardWarnings"
                              << "Guard Warns";
    QTest::newRow("tag") << "tags"
                         << "lookout"
                         << "sentry"
                         << "patrol" << QString();
    QTest::newRow("event") << "events"
                           << "ferry_due"
                           << "ferry_late"
                           << "night_falls" << QString();
    QTest::newRow("goal") << "goals"
                          << "Reach the pier"
                          << "Cross the pier"
                          << "Stay hidden" << QString();
}

void TestDockNames::renameSceneName()
{
    QFETCH(QString, group);
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(QString, usedName);
    QFETCH(QString, user);
    SceneDocument *document = scene();
    QStandardItem *groupRow = group == "variables" ? sceneGroup(document, SceneDataKind::Variable)
        : group == "events"                        ? sceneGroup(document, SceneDataKind::Event)
        : group == "tags"                          ? sceneGroup(document, SceneDataKind::Tag)
                                                   : sceneGroup(document, SceneDataKind::Goal);
    const QString sceneFile = story() + "/data/scenes/dockside.qvt.txt";
    const QByteArray onDisk = readFile(sceneFile);

    // Onto a used name: refused, the typed name kept, nothing changed.
    SeenBox refusal;
    QString kept;
    chooseSceneEntry(childNamed(groupRow, oldName), "actionRename",
                     { DialogScript::typeAndAccept(usedName), answerBox(&refusal, "OK"),
                       expectFieldAndCancel(&kept) });
    QVERIFY2(refusal.text.contains(QString("named \"%1\" already").arg(usedName)),
             qPrintable(refusal.text));
    QCOMPARE(kept, usedName);
    QVERIFY(childNamed(groupRow, oldName));
    QVERIFY(!m_window->sceneDocument()->isModified());

    // The question lists its uses; the rename is one step of the scene, saved with it.
    SeenBox question;
    SeenBox report;
    QList<DialogScript::Step> answers = { DialogScript::typeAndAccept(newName),
                                          answerBox(&question, "Yes") };
    if (!user.isEmpty())
        answers << answerBox(&report, "OK");
    chooseSceneEntry(childNamed(groupRow, oldName), "actionRename", answers);
    if (!user.isEmpty())
        QVERIFY2(question.text.contains(user), qPrintable(question.text));
    QVERIFY(childNamed(groupRow, newName));
    QVERIFY(!childNamed(groupRow, oldName));
    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    // A tag's rename is taken from the event loop.
    QTRY_VERIFY(m_window->sceneDocument()->isModified());
    QVERIFY2(stack->undoText().startsWith("Rename"), qPrintable(stack->undoText()));
    QCOMPARE(readFile(sceneFile), onDisk);
    windowAction(*m_window, "actionSave")->trigger();
    const QByteArray saved = readFile(sceneFile);
    QVERIFY(saved.contains('"' + newName.toUtf8() + '"'));
    QVERIFY(!saved.contains('"' + oldName.toUtf8() + '"'));
    QVERIFY2(ValidateContentPack(story(), false), qPrintable(GetErrorLog()));
}

void TestDockNames::deleteSceneNames()
{
    SceneDocument *document = scene();
    // A name in use: refused with its uses listed, before any question.
    SeenBox refusal;
    chooseSceneEntry(childNamed(sceneGroup(document, SceneDataKind::Variable), "guardWarnings"),
                     "actionDelete", { answerBox(&refusal, "OK") });
    QCOMPARE(refusal.title, QStringLiteral("Cannot remove Variable"));
    QVERIFY2(refusal.text.contains("Guard Warns"), qPrintable(refusal.text));
    QVERIFY(childNamed(sceneGroup(document, SceneDataKind::Variable), "guardWarnings"));

    // A name in no use: the question, No keeps it, Yes removes it as a step.
    SeenBox question;
    chooseSceneEntry(childNamed(sceneGroup(document, SceneDataKind::Event), "ferry_due"),
                     "actionDelete", { answerBox(&question, "No") });
    QCOMPARE(question.title, QStringLiteral("Confirm Delete"));
    QVERIFY(childNamed(sceneGroup(document, SceneDataKind::Event), "ferry_due"));
    QVERIFY(!m_window->sceneDocument()->isModified());
    chooseSceneEntry(childNamed(sceneGroup(document, SceneDataKind::Event), "ferry_due"),
                     "actionDelete", { answerBox(&question, "Yes") });
    QVERIFY(!childNamed(sceneGroup(document, SceneDataKind::Event), "ferry_due"));
    QVERIFY(childNamed(sceneGroup(document, SceneDataKind::Event), "night_falls"));
    m_window->sceneDocument()->undoStack()->undo();
    QVERIFY(childNamed(sceneGroup(document, SceneDataKind::Event), "ferry_due"));
}

void TestDockNames::undoAsksAboutFilesChangedSince_data()
{
    QTest::addColumn<QString>("answer"); // a button's text, or empty for Escape
    QTest::addColumn<bool>("keepsLaterChange");
    QTest::newRow("follow names only") << "Follow Names Only" << true;
    QTest::newRow("put back recorded versions") << "Put Back Recorded Versions" << false;
    QTest::newRow("escape") << QString() << true;
}

// A quest item renamed from the dock with the scene open; another program then changes the
// closed map the rename rewrote; Undo in the scene asks what becomes of that map.
void TestDockNames::undoAsksAboutFilesChangedSince()
{
    QFETCH(QString, answer);
    QFETCH(bool, keepsLaterChange);
    const QString itemPath = story() + "/data/items/harbor_pass.item.txt";
    const QString renamedPath = story() + "/data/items/pier_pass.item.txt";
    const QString pierPath = story() + "/data/maps/pier.qvm.txt";
    const QByteArray pierBefore = readFile(pierPath);
    SceneDocument *open = m_window->sceneDocument();

    choose(dock("story"), itemPath, "actionRename",
           { DialogScript::typeAndAccept("pier_pass"), DialogScript::press("Yes") });
    QVERIFY(QFileInfo::exists(renamedPath));
    QVERIFY(readFile(pierPath).contains("itemName: \"pier_pass\""));
    QVERIFY(open->isModified());

    // Another program gives the map a new description, leaving its names as the rename did.
    auto pier = readMessage<ruravor::MapDef>(pierPath);
    pier.set_description("Changed by another program.");
    QVERIFY(writeMessage(pierPath, pier));

    SeenBox question;
    const auto record = answerBox(&question);
    DialogScript script({ [&](QWidget *box) {
        record(box);
        if (answer.isEmpty())
            QTest::keyClick(box, Qt::Key_Escape);
        else
            DialogScript::press(answer)(box);
    } });
    open->undoStack()->undo();
    QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
    QCOMPARE(question.title, QStringLiteral("Files Changed Since the Rename"));
    // The map by its path in its pack.
    QVERIFY2(question.text.contains(QDir::toNativeSeparators("data/maps/pier.qvm.txt")),
             qPrintable(question.text));
    QVERIFY2(!question.text.contains(story()), qPrintable(question.text));

    // Either way the rename is taken back: the item's file, the scene and the map's name.
    QVERIFY(QFileInfo::exists(itemPath));
    QVERIFY(!QFileInfo::exists(renamedPath));
    QVERIFY(!open->isModified());
    const QByteArray pierAfter = readFile(pierPath);
    QVERIFY(pierAfter.contains("itemName: \"harbor_pass\""));
    QVERIFY(!pierAfter.contains("pier_pass"));
    if (keepsLaterChange)
        QVERIFY(pierAfter.contains("Changed by another program."));
    else
        QCOMPARE(pierAfter, pierBefore);
    QVERIFY2(ValidateContentPack(story(), false), qPrintable(GetErrorLog()));
}

void TestDockNames::openConversationFollows_data()
{
    QTest::addColumn<QString>("oldFile");
    QTest::addColumn<QString>("newName");
    // Whether the open conversation names it by file name (else by an object id, which a
    // rename keeps).
    QTest::addColumn<bool>("follows");
    QTest::newRow("quest item") << "data/items/harbor_pass.item.txt"
                                << "pier_pass" << true;
    QTest::newRow("conversation") << "data/convos/fisher_chat.convo.txt"
                                  << "fisher_talk" << true;
    QTest::newRow("topic") << "data/topics/dockside.topic.txt"
                           << "pier" << false;
}

// Renames from the Story Data dock while the guard's conversation, which names the file, is
// open: the conversation takes the new name in memory as a step of its own, and its Undo takes
// the whole rename back.
void TestDockNames::openConversationFollows()
{
    QFETCH(QString, oldFile);
    QFETCH(QString, newName);
    QFETCH(bool, follows);
    const QString guardTalk = story() + "/data/convos/dock_guard_greeting.convo.txt";
    const QString oldPath = story() + '/' + oldFile;
    const QString oldName = QFileInfo(oldFile).fileName().section('.', 0, 0);
    const QString newPath = QFileInfo(oldPath).path() + '/' + newName + '.'
        + QFileInfo(oldFile).fileName().section('.', 1);
    const QString pierPath = story() + "/data/maps/pier.qvm.txt";
    const QByteArray talkBefore = readFile(guardTalk);
    const QByteArray pierBefore = readFile(pierPath);
    // Three conversations share the guard's name here: its file picks it.
    QVERIFY(doubleClickRow(dock("story")->findChild<QTreeView *>("treeView"),
                           { "dock_guard_greeting" }));
    ConversationEditor *editor = nullptr;
    QTRY_VERIFY((editor = m_window->findChild<ConversationEditor *>()) && editor->isVisible());
    QUndoStack *history = editor->undoStack();
    QVERIFY(!editor->document()->isModified());
    const auto inMemory = [editor] {
        std::string text;
        google::protobuf::TextFormat::PrintToString(editor->document()->conversation(), &text);
        return QString::fromStdString(text);
    };
    const QString oldQuoted = '"' + oldName + '"';
    const QString newQuoted = '"' + newName + '"';
    QCOMPARE(inMemory().contains(oldQuoted), follows);

    choose(dock("story"), oldPath, "actionRename",
           { DialogScript::typeAndAccept(newName), DialogScript::press("Yes") });
    QVERIFY(!QFileInfo::exists(oldPath));
    QVERIFY(QFileInfo::exists(newPath));
    // The open conversation's file waits for its save.
    QCOMPARE(readFile(guardTalk), talkBefore);
    if (!follows) {
        // Its subject is the same topic under the new file name: nothing to take.
        QVERIFY(!editor->document()->isModified());
        QCOMPARE(history->count(), 0);
        const QString topicId =
            QString::fromStdString(readMessage<ruravor::Topic>(newPath).idref().id());
        QVERIFY(inMemory().contains('"' + topicId + '"'));
        return;
    }
    QVERIFY(editor->document()->isModified());
    QCOMPARE(history->undoText(), QString("Rename \"%1\" to \"%2\"").arg(oldName, newName));
    QVERIFY(inMemory().contains(newQuoted));
    QVERIFY(!inMemory().contains(oldQuoted));

    // The conversation's own Undo takes back the rename everywhere: files, map, scene.
    {
        DialogScript none({});
        QTest::mouseClick(editor->findChild<QAbstractButton *>("undoButton"), Qt::LeftButton);
        QVERIFY2(none.done(), qPrintable(none.texts().join('\n')));
    }
    QVERIFY(QFileInfo::exists(oldPath));
    QVERIFY(!QFileInfo::exists(newPath));
    QVERIFY(inMemory().contains(oldQuoted));
    QVERIFY(!inMemory().contains(newQuoted));
    QVERIFY(!editor->document()->isModified());
    QVERIFY(!m_window->sceneDocument()->isModified());
    QCOMPARE(readFile(pierPath), pierBefore);
    QCOMPARE(readFile(guardTalk), talkBefore);
    QVERIFY2(ValidateContentPack(story(), false), qPrintable(GetErrorLog()));
}

void TestDockNames::openDocumentFollowsItsFile_data()
{
    QTest::addColumn<QString>("oldFile");
    QTest::addColumn<QString>("newName");
    // What has it open: "conversation", "quest item" (their editors) or "scene" (the file is
    // the open scene's or its map's).
    QTest::addColumn<QString>("openIn");
    // A line of the file that names it after its file, as the renamed file holds it.
    QTest::addColumn<QString>("ownName");
    // A file that names it, and the line that does.
    QTest::addColumn<QString>("referrer");
    QTest::addColumn<QString>("reference");
    // Whether the document holds an unsaved edit when the rename comes.
    QTest::addColumn<bool>("edited");
    QTest::newRow("open conversation") << "data/convos/ferry_talk.convo.txt"
                                       << "ferry_chat"
                                       << "conversation"
                                       << "id: \"%1\""
                                       << "data/topics/harbour.topic.txt"
                                       << "id: \"%1\"" << false;
    QTest::newRow("open quest item, edited") << "data/items/harbor_pass.item.txt"
                                             << "pier_pass"
                                             << "quest item"
                                             << "id: \"%1\""
                                             << "data/maps/pier.qvm.txt"
                                             << "itemName: \"%1\"" << true;
    QTest::newRow("open scene") << "data/scenes/dockside.qvt.txt"
                                << "wharf"
                                << "scene" << QString() << "data/stories/story.story.txt"
                                << "startScene: \"%1\"" << false;
    QTest::newRow("the open scene's map") << "data/maps/dockside.qvm.txt"
                                          << "quay"
                                          << "scene"
                                          << "name: \"%1\""
                                          << "data/scenes/dockside.qvt.txt"
                                          << "mapName: \"%1\"" << false;
}

// Renames from the Story Data dock a file that is itself open: its document stays open in the
// same editor, follows the new file as one step of its history, and Undo there puts the files
// back as they were.
void TestDockNames::openDocumentFollowsItsFile()
{
    QFETCH(QString, oldFile);
    QFETCH(QString, newName);
    QFETCH(QString, openIn);
    QFETCH(QString, ownName);
    QFETCH(QString, referrer);
    QFETCH(QString, reference);
    QFETCH(bool, edited);
    const QString oldPath = story() + '/' + oldFile;
    const QString oldName = QFileInfo(oldFile).fileName().section('.', 0, 0);
    const QString newPath = QFileInfo(oldPath).path() + '/' + newName + '.'
        + QFileInfo(oldFile).fileName().section('.', 1);
    const QString referrerPath = story() + '/' + referrer;
    ContentBrowserView *storyDock = dock("story");

    QPointer<QWidget> editor;
    Document *document = nullptr;
    SceneDocument *openScene = scene();
    // Where the editor shows the name: the strip over the map, which the map's view remakes
    // as a state of the scene goes in.
    const auto view = [&]() -> QWidget * {
        if (openIn == "scene")
            return m_window->getMapView()->fileInfoWidget();
        return editor;
    };
    if (openIn == "scene") {
        editor = m_window.data();
        document = m_window->sceneDocument();
    } else {
        storyDock->findChild<QTreeView *>("treeView")->setCurrentIndex(rowOf(storyDock, oldPath));
        storyDock->findChild<QAction *>("actionEdit_Asset")->trigger();
        if (openIn == "conversation")
            QTRY_VERIFY((editor = m_window->findChild<ConversationEditor *>()) != nullptr);
        else
            QTRY_VERIFY((editor = m_window->findChild<QuestItemEditor *>()) != nullptr);
        QTRY_VERIFY(editor->isVisible());
        document = ViewDocument(editor);
    }
    QVERIFY(document);
    QCOMPARE(DocumentRegistry::instance()->find(oldPath), document);
    QVERIFY(shows(view(), oldName));
    if (edited) {
        QTest::keyClicks(editor->findChild<QLineEdit *>("nameEdit"), " (stamped)");
        QTRY_VERIFY(document->isModified());
    }
    QVERIFY(document->isModified() == edited);
    const QMap<QString, QByteArray> before = filesBelow(m_work->path());

    SeenBox question;
    choose(storyDock, oldPath, "actionRename",
           { DialogScript::typeAndAccept(newName), answerBox(&question, "Yes") });
    QVERIFY2(!question.text.contains("closed first"), qPrintable(question.text));

    // The same editor shows the document under the new name, as a step of its history.
    const auto follows = [&](const QString &path, const QString &gone, const QString &name) {
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(DocumentRegistry::instance()->find(path), document);
        QVERIFY(!DocumentRegistry::instance()->find(gone));
        QVERIFY(filesOf(document).contains(path));
        QVERIFY(!filesOf(document).contains(gone));
        if (!oldFile.contains("/maps/"))
            QCOMPARE(document->filePath(), path);
        QVERIFY2(shows(view(), name), qPrintable(name));
        QCOMPARE(scene(), openScene);
        QCOMPARE(document->isModified(), edited);
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(readFile(referrerPath).contains(reference.arg(name).toUtf8()));
        if (!ownName.isEmpty())
            QVERIFY(readFile(path).contains(ownName.arg(name).toUtf8()));
    };
    // The editor's own rewrite of its files is no change on disk: once the watch has spoken, no
    // bar shows and the history is as it was.
    const auto noBar = [&] {
        QTest::qWait(300);
        for (const DocumentChangeBar *bar : m_window->findChildren<DocumentChangeBar *>())
            QVERIFY2(!bar->isVisible(), qPrintable(bar->text()));
    };
    follows(newPath, oldPath, newName);
    noBar();
    if (QTest::currentTestFailed())
        return;
    if (openIn == "scene")
        QCOMPARE(oldFile.contains("/maps/") ? scene()->mapName() : scene()->sceneName(), newName);
    QUndoStack *stack = document->undoStack();
    QCOMPARE(stack->undoText(), QString("Rename \"%1\" to \"%2\"").arg(oldName, newName));
    const QByteArray renamed = readFile(newPath);

    // Undo there puts every file back byte for byte, and the document on the old file.
    {
        DialogScript none({});
        stack->undo();
        QVERIFY2(none.done(), qPrintable(none.texts().join('\n')));
    }
    follows(oldPath, newPath, oldName);
    noBar();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(stack->canRedo());
    QVERIFY(filesBelow(m_work->path()) == before);
    {
        DialogScript none({});
        stack->redo();
        QVERIFY2(none.done(), qPrintable(none.texts().join('\n')));
    }
    follows(newPath, oldPath, newName);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(readFile(newPath), renamed);

    // A save writes the new file; the old one does not come back.
    {
        DialogScript none({});
        if (openIn == "conversation") {
            QTest::mouseClick(editor->findChild<QAbstractButton *>("saveButton"), Qt::LeftButton);
        } else if (openIn == "quest item") {
            auto *buttons = editor->findChild<QDialogButtonBox *>("buttonBox");
            for (QAbstractButton *button : buttons->buttons()) {
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        } else {
            windowAction(*m_window, "actionSave")->trigger();
        }
        QVERIFY2(none.done(), qPrintable(none.texts().join('\n')));
    }
    QVERIFY(!QFileInfo::exists(oldPath));
    QVERIFY(QFileInfo::exists(newPath));
    if (edited)
        QVERIFY(readFile(newPath).contains("(stamped)"));
    else if (openIn != "scene")
        QCOMPARE(readFile(newPath), renamed);
    // The scene took the new name as an edit of its own when it names the file.
    if (m_window->sceneDocument()->isModified()) {
        DialogScript none({});
        windowAction(*m_window, "actionSave")->trigger();
        QVERIFY2(none.done(), qPrintable(none.texts().join('\n')));
    }
    QVERIFY2(ValidateContentPack(story(), false), qPrintable(GetErrorLog()));
}

void TestDockNames::propDefinitionsStayInTheirPack_data()
{
    QTest::addColumn<QString>("packId"); // whose definition
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newName"); // empty: deleted
    // Whether base's own map, and the story's maps (the open one with them), mean it.
    QTest::addColumn<bool>("baseMeansIt");
    QTest::addColumn<bool>("storyMeansIt");
    QTest::newRow("the story's crate renamed") << StoryId << "crate"
                                               << "cargo" << false << true;
    QTest::newRow("the story's crate deleted") << StoryId << "crate" << QString() << false << true;
    // Base's crate is no row: the Asset Library shows the definition the story sees.
    QTest::newRow("base's barrel, which both packs see, renamed") << BaseId << "barrel"
                                                                  << "keg" << true << true;
    QTest::newRow("base's barrel, which both packs see, deleted")
        << BaseId << "barrel" << QString() << true << true;
}

// A pack pair: the story overrides base's crate; base places its crate and barrel on a map of
// its own, the story on a map in a sub-folder. A definition renamed or deleted from the
// Asset Library with the scene open reaches the maps whose pack sees that definition and no
// other; Undo in the scene takes the whole step back, files included.
void TestDockNames::propDefinitionsStayInTheirPack()
{
    QFETCH(QString, packId);
    QFETCH(QString, name);
    QFETCH(QString, newName);
    QFETCH(bool, baseMeansIt);
    QFETCH(bool, storyMeansIt);
    m_window.reset();
    const auto docks = readMessage<ruravor::MapDef>(story() + "/data/maps/dockside.qvm.txt");
    ruravor::MapDef placing;
    *placing.add_props() = docks.props(0);
    *placing.add_props() = docks.props(2);
    QCOMPARE(placing.props(1).name(), std::string("barrel"));
    placing.set_name("yard");
    const QString yard = base() + "/data/maps/yard.qvm.txt";
    QVERIFY(writeMessage(yard, placing));
    placing.set_name("quay");
    const QString quay = story() + "/data/maps/act2/quay.qvm.txt";
    QVERIFY(writeMessage(quay, placing));
    QVERIFY(QDir().mkpath(story() + "/data/props"));
    QVERIFY(QFile::copy(base() + "/data/props/crate.pb.txt", story() + "/data/props/crate.pb.txt"));
    QVERIFY2(ValidateContentPack(base(), false), qPrintable(GetErrorLog()));
    QVERIFY2(ValidateContentPack(story(), false), qPrintable(GetErrorLog()));
    openWindow();
    if (QTest::currentTestFailed())
        return;

    const auto placed = [](const QString &path) {
        ContentPackLocation form;
        form.binary = path.endsWith(".bytes");
        std::unique_ptr<ruravor::MapDef> map(LoadMapDef(path, form));
        QStringList names;
        for (int i = 0; map && i < map->props_size(); ++i)
            names << QString::fromStdString(map->props(i).name());
        return names;
    };
    // What a map's names become when it means the definition, in order (a delete moves the
    // last props into the places it empties).
    const auto after = [&](QStringList names, bool meansIt) {
        if (meansIt && newName.isEmpty())
            names.removeAll(name);
        else if (meansIt)
            names.replaceInStrings(QRegularExpression('^' + name + '$'), newName);
        names.sort();
        return names;
    };
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    // The files that are not as they were.
    const auto changedSince = [this](const QMap<QString, QByteArray> &then) {
        const QMap<QString, QByteArray> now = filesBelow(m_work->path());
        QStringList changed;
        for (const QString &path : now.keys() + then.keys()) {
            if (now.value(path) != then.value(path) || now.contains(path) != then.contains(path))
                changed << path;
        }
        changed.removeDuplicates();
        return changed.join('\n');
    };
    const QString definition = packFile(packId, "data/props/" + name + ".pb.txt");
    const QString pier = story() + "/data/maps/pier.qvm.txt";
    const QMap<QString, QByteArray> before = filesBelow(m_work->path());
    const QStringList yardBefore = placed(yard);
    const QStringList quayBefore = placed(quay);
    const QStringList pierBefore = placed(pier);
    const QStringList openBefore = openMapProps();
    QVERIFY(openBefore.contains(name));

    SeenBox question;
    if (newName.isEmpty())
        choose(dock("assets"), definition, "actionDelete", { answerBox(&question, "Yes") });
    else
        choose(dock("assets"), definition, "actionRename",
               { DialogScript::typeAndAccept(newName), answerBox(&question, "Yes") });
    // The question names the maps that mean it, and no other.
    QCOMPARE(question.text.contains(QDir::toNativeSeparators("data/maps/yard.qvm.txt")),
             baseMeansIt);
    QCOMPARE(question.text.contains(QDir::toNativeSeparators("data/maps/act2/quay.qvm.txt")),
             storyMeansIt);
    QCOMPARE(QFileInfo::exists(definition), false);
    QCOMPARE(sorted(placed(yard)), after(yardBefore, baseMeansIt));
    QCOMPARE(sorted(placed(quay)), after(quayBefore, storyMeansIt));
    QCOMPARE(sorted(placed(pier)), after(pierBefore, storyMeansIt));
    QCOMPARE(sorted(openMapProps()), after(openBefore, storyMeansIt));
    SceneDocument *open = m_window->sceneDocument();
    QCOMPARE(open->isModified(), storyMeansIt);
    if (storyMeansIt) {
        // Undo in the scene puts back the definition and every map, the open one in memory.
        {
            DialogScript none({});
            open->undoStack()->undo();
            QVERIFY2(none.done(), qPrintable(none.texts().join('\n')));
        }
        QCOMPARE(openMapProps(), openBefore);
        QVERIFY(!open->isModified());
        QVERIFY2(changedSince(before).isEmpty(), qPrintable(changedSince(before)));
        // The Asset Library shows the definition again, under its old name only.
        QTRY_VERIFY(rowOf(dock("assets"), definition).isValid());
        if (!newName.isEmpty())
            QVERIFY(!rowOf(dock("assets"), packFile(packId, "data/props/" + newName + ".pb.txt"))
                         .isValid());
    }
    QVERIFY2(ValidateContentPack(base(), false), qPrintable(GetErrorLog()));
    QVERIFY2(ValidateContentPack(story(), false), qPrintable(GetErrorLog()));
}

// Another program adds files while the window is open, between two renames from the dock: a
// map in a new sub-folder that names the renamed item, and an item of another folder that
// has the name the second rename first asks for.
void TestDockNames::filesAddedBetweenTwoRenames()
{
    const QString pass = story() + "/data/items/harbor_pass.item.txt";
    choose(dock("story"), pass, "actionRename",
           { DialogScript::typeAndAccept("pier_pass"), DialogScript::press("Yes") });
    const QString renamed = story() + "/data/items/pier_pass.item.txt";
    QVERIFY(QFileInfo::exists(renamed));

    auto jetty = readMessage<ruravor::MapDef>(story() + "/data/maps/pier.qvm.txt");
    QCOMPARE(jetty.props(0).interactionroot().pickupitem().itemname(), std::string("pier_pass"));
    jetty.set_name("jetty");
    const QString added = story() + "/data/maps/act3/jetty.qvm.txt";
    QVERIFY(writeMessage(added, jetty));
    auto ticket = readMessage<ruravor::ItemDef>(renamed);
    ticket.set_id("Gate_Pass");
    QVERIFY(writeMessage(story() + "/data/items/old/Gate_Pass.item.txt", ticket));

    // The name the other program's item holds is refused, in any letter case.
    SeenBox refusal;
    QString kept;
    choose(dock("story"), renamed, "actionRename",
           { DialogScript::typeAndAccept("gate_pass"), answerBox(&refusal, "OK"),
             expectFieldAndCancel(&kept) });
    QVERIFY2(refusal.text.contains("\"gate_pass\" is already used"), qPrintable(refusal.text));
    QCOMPARE(kept, QStringLiteral("gate_pass"));

    // Another name reaches the added map, which the question lists.
    SeenBox question;
    choose(dock("story"), renamed, "actionRename",
           { DialogScript::typeAndAccept("quay_pass"), answerBox(&question, "Yes") });
    QVERIFY2(question.text.contains(QDir::toNativeSeparators("data/maps/act3/jetty.qvm.txt")),
             qPrintable(question.text));
    QVERIFY(QFileInfo::exists(story() + "/data/items/quay_pass.item.txt"));
    QVERIFY(readFile(added).contains("itemName: \"quay_pass\""));
    QVERIFY(!readFile(added).contains("pier_pass"));
    if (m_window->sceneDocument()->isModified())
        windowAction(*m_window, "actionSave")->trigger();
    QVERIFY2(ValidateContentPack(story(), false), qPrintable(GetErrorLog()));
}

QTEST_MAIN(TestDockNames)
#include "tst_docknames.moc"
