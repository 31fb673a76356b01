#include "appfixtures.h"
#include "contentfile.h"
#include "contentpackdialoghooks.h"
#include "dialogscript.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "mainwindow.h"
#include "packdocuments.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenescriptcheck.h"
#include "scenesettings.h"
#include "scenetreeview.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

template<typename Message> Message readMessage(const QString &path)
{
    Message message;
    google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), &message);
    return message;
}

// A response link that reads the scene's variable and the story's.
const char *const ReadsNames = R"pb(
ops { functionName: "Flag Is Set"
  args { call_value { functionName: "Get Variable (bool)" args { string_value: "pierOpen" } } } }
ops { functionName: "Flag Is Set"
  args { call_value { functionName: "Get Story Variable (bool)"
    args { string_value: "story" } args { string_value: "harborOpen" } } } }
)pb";

} // namespace

// A scene's variable renamed in Scene Data and a story variable renamed in the pack's
// properties, with the scene open and the conversation its map's prop starts on disk: no way
// out (Undo, Save then Undo with another edit after it, Reload after another program's change,
// closing the window with Discard) leaves a file naming a name that is gone, and the pack
// validates with its scenes' scripts checked, in the window and on the command line.
class TestNameRenamesLeave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sceneVariable_data();
    void sceneVariable();
    void storyVariable_data();
    void storyVariable();

private:
    QString story() const { return m_work->path() + "/examples/story"; }
    QString base() const { return m_work->path() + "/examples/base"; }
    QString sceneFile() const { return story() + "/data/scenes/dockside.qvt.txt"; }
    QString convoFile() const { return story() + "/data/convos/dock_guard_greeting.convo.txt"; }
    // A conversation no scene starts.
    QString otherConvoFile() const { return story() + "/data/convos/harbor_chat.convo.txt"; }
    QString storyFile() const { return story() + "/data/stories/story.story.txt"; }
    SceneDocument *scene() const { return m_window->sceneDocument(); }
    // Both packs validate with the scenes' scripts checked, in the process and on the command
    // line; a failure's log goes to the test's output.
    bool packsValidate() const;
    // The files of the story pack that hold the quoted name.
    QStringList filesNaming(const QString &name) const;
    void renameSceneVariable(const QString &from, const QString &to);
    void renameStoryVariable(const QString &from, const QString &to);
    // Another program rewrites the scene file with another subtitle; the window's bar offers
    // Reload, which is clicked and confirmed.
    void reloadAfterOutsideChange();
    void editScene();
    void closeDiscarding();

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestNameRenamesLeave::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestNameRenamesLeave::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(useExamplePacks(DUSKWIREL_SOURCE_DIR, m_work->path() + "/examples"));
    const QString mapFile = story() + "/data/maps/dockside.qvm.txt";
    auto map = readMessage<ruravor::MapDef>(mapFile);
    QVERIFY(map.props_size() >= 2);
    ruravor::InteractionBehaviorRoot *talk = map.mutable_props(1)->mutable_interactionroot();
    talk->set_isenabled(true);
    talk->mutable_conversationpoint()->set_conversationid("dock_guard_greeting");
    QVERIFY(writeMessage(mapFile, map));
    auto convo = readMessage<ruravor::Conversation>(convoFile());
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        ReadsNames, convo.mutable_nodes(0)->mutable_branches(0)->mutable_conditions()));
    QVERIFY(writeMessage(convoFile(), convo));
    convo.mutable_idref()->set_id("65f2a1c0643431a51c000999");
    QVERIFY(writeMessage(otherConvoFile(), convo));
    auto storyDef = readMessage<ruravor::StoryDef>(storyFile());
    ruravor::TsParam *variable = storyDef.add_variables();
    variable->set_name("harborOpen");
    variable->set_typename_("bool");
    variable->mutable_defaultvalue()->set_bool_value(false);
    QVERIFY(writeMessage(storyFile(), storyDef));
    // The scene's trigger reads the story variable too.
    auto sceneDef = readMessage<ruravor::SceneDef>(sceneFile());
    QVERIFY(sceneDef.triggers_size() > 0);
    QVERIFY(google::protobuf::TextFormat::MergeFromString(
        "ops { functionName: 'Flag Is Set' args { call_value { functionName: 'Get Story Variable "
        "(bool)' args { string_value: 'story' } args { string_value: 'harborOpen' } } } }",
        sceneDef.mutable_triggers(0)->mutable_conditions()));
    QVERIFY(writeMessage(sceneFile(), sceneDef));

    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    QVERIFY(m_window->getMapView());
    QVERIFY(packsValidate());
}

void TestNameRenamesLeave::cleanup()
{
    m_window.reset();
    DocumentRegistry::instance()->fileSteps()->clear();
    resetWindowTestState();
}

bool TestNameRenamesLeave::packsValidate() const
{
    for (const QString &pack : { base(), story() }) {
        if (!ValidateContentPackAndScripts(pack, false)) {
            qWarning().noquote() << pack << GetErrorLog();
            return false;
        }
    }
#ifdef DUSKWIREL_EDITOR_BINARY
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_home.path());
    env.insert("XDG_DATA_HOME", m_home.path() + "/.local/share");
    env.insert("XDG_CACHE_HOME", m_home.path() + "/.cache");
    process.setProcessEnvironment(env);
    process.start(DUSKWIREL_EDITOR_BINARY, { "--cp-validate", "--srcdir=" + story() });
    if (!process.waitForFinished(120 * 1000) || process.exitCode() != 0) {
        qWarning().noquote() << process.readAllStandardOutput() << process.readAllStandardError();
        return false;
    }
#endif
    return true;
}

QStringList TestNameRenamesLeave::filesNaming(const QString &name) const
{
    QStringList files;
    QDirIterator it(story() + "/data", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (readFile(path).contains('"' + name.toUtf8() + '"'))
            files << QFileInfo(path).fileName();
    }
    files.sort();
    return files;
}

void TestNameRenamesLeave::renameSceneVariable(const QString &from, const QString &to)
{
    QStandardItem *group = sceneGroup(scene(), SceneDataKind::Variable);
    QVERIFY(group);
    QStandardItem *row = nullptr;
    for (int i = 0; i < group->rowCount() && !row; ++i) {
        if (group->child(i)->text() == from)
            row = group->child(i);
    }
    QVERIFY(row);
    // Typed in place, as the user edits the row; a box then tells where it changed.
    SeenBox renamed;
    DialogScript script({ answerBox(&renamed, "OK") });
    row->model()->setData(row->index(), to);
    QTRY_VERIFY2(script.done(), qPrintable(script.texts().join('\n')));
    QCOMPARE(renamed.title, QStringLiteral("Renamed"));
}

void TestNameRenamesLeave::renameStoryVariable(const QString &from, const QString &to)
{
    // What the pack's properties do on OK: the story's step with the variable's new name, then
    // the rename of its uses.
    StoryDocument *storyDocument = PackDocuments::instance()->story();
    QVERIFY(storyDocument);
    ruravor::StoryDef def = storyDocument->content();
    QCOMPARE(StoryDocument::renameVariable(&def, from, to), 1);
    QVERIFY(PackDocuments::instance()->saveStory(def, "Change Story"));
    ContentPackDialogHooks::renameReferences(31, from, to);
}

void TestNameRenamesLeave::reloadAfterOutsideChange()
{
    QByteArray text = readFile(sceneFile());
    QVERIFY(text.contains("After dark"));
    text.replace("After dark", "Before dawn");
    QTest::qWait(20);
    QVERIFY(writeFile(sceneFile(), text));
    QTest::qWait(50);
    DocumentController::instance()->checkFiles();
    auto *bar = m_window->centralWidget()->findChild<DocumentChangeBar *>("documentChangeBar");
    QVERIFY(bar);
    QTRY_VERIFY(bar->isVisible());
    DialogScript question({ DialogScript::press("Reload") });
    QTest::mouseClick(bar->findChild<QPushButton *>("reloadButton"), Qt::LeftButton);
    QVERIFY2(question.shown() == 1, qPrintable(question.texts().join('\n')));
}

void TestNameRenamesLeave::editScene()
{
    editSceneSettings(
        scene(), [](SceneSettings &settings) { settings.sceneSubtitle = QStringLiteral("Mine"); });
}

void TestNameRenamesLeave::closeDiscarding()
{
    SeenBox question;
    DialogScript script({ answerBox(&question, "Discard") });
    QVERIFY(m_window->close());
    QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
    m_window.reset();
}

void TestNameRenamesLeave::sceneVariable_data()
{
    // undo, save: then close the window; discard: close it discarding; saved, undone, edited:
    // Save, Undo, another edit, close discarding; reload: another program changes the scene
    // file, Reload, its Undo, then close discarding.
    QTest::addColumn<QString>("then");
    for (const char *then : { "undo", "save", "discard", "saved, undone, edited", "reload" })
        QTest::newRow(then) << QString(then);
}

void TestNameRenamesLeave::sceneVariable()
{
    QFETCH(QString, then);
    const QStringList users = { "dock_guard_greeting.convo.txt", "dockside.qvt.txt",
                                "harbor_chat.convo.txt" };
    QCOMPARE(filesNaming("pierOpen"), users);
    renameSceneVariable("pierOpen", "pierShut");
    QVERIFY(scene()->isModified());
    QCOMPARE(scene()->undoStack()->undoText(), QStringLiteral("Rename Variable"));
    // The closed conversation the scene starts follows at once; the scene waits for its save.
    QCOMPARE(filesNaming("pierShut"), QStringList { "dock_guard_greeting.convo.txt" });

    if (then == "undo") {
        scene()->undoStack()->undo();
        QCOMPARE(filesNaming("pierShut"), QStringList());
        QVERIFY(!scene()->isModified());
        scene()->undoStack()->redo();
        QCOMPARE(filesNaming("pierShut"), QStringList { "dock_guard_greeting.convo.txt" });
        scene()->undoStack()->undo();
        m_window.reset();
        QCOMPARE(filesNaming("pierOpen"), users);
    } else if (then == "save") {
        QVERIFY(m_window->saveScene());
        m_window.reset();
        QCOMPARE(filesNaming("pierShut"),
                 QStringList({ "dock_guard_greeting.convo.txt", "dockside.qvt.txt" }));
    } else if (then == "discard") {
        closeDiscarding();
        QCOMPARE(filesNaming("pierOpen"), users);
        QCOMPARE(filesNaming("pierShut"), QStringList());
    } else if (then == "saved, undone, edited") {
        QVERIFY(m_window->saveScene());
        scene()->undoStack()->undo();
        QCOMPARE(filesNaming("pierShut"), QStringList { "dockside.qvt.txt" });
        // The saved step leaves the history: the scene's file keeps the new name all the same.
        editScene();
        QVERIFY(!scene()->undoStack()->canRedo());
        closeDiscarding();
        QCOMPARE(filesNaming("pierShut"),
                 QStringList({ "dock_guard_greeting.convo.txt", "dockside.qvt.txt" }));
    } else if (then == "reload") {
        reloadAfterOutsideChange();
        // Read again from its file, which names the old name: so does the conversation.
        QCOMPARE(scene()->sceneModel()->settings().sceneSubtitle, QStringLiteral("Before dawn"));
        QCOMPARE(filesNaming("pierShut"), QStringList());
        QVERIFY(packsValidate());
        // Undo brings the edits back, the conversation's new name with them.
        QCOMPARE(scene()->undoStack()->undoText(), QStringLiteral("Reload from Disk"));
        scene()->undoStack()->undo();
        QVERIFY(scene()->isModified());
        QCOMPARE(filesNaming("pierShut"), QStringList { "dock_guard_greeting.convo.txt" });
        scene()->undoStack()->redo();
        QCOMPARE(filesNaming("pierShut"), QStringList());
        scene()->undoStack()->undo();
        QCOMPARE(filesNaming("pierShut"), QStringList { "dock_guard_greeting.convo.txt" });
        closeDiscarding();
        QCOMPARE(filesNaming("pierShut"), QStringList());
    }
    QVERIFY(packsValidate());
}

void TestNameRenamesLeave::storyVariable_data()
{
    sceneVariable_data();
}

void TestNameRenamesLeave::storyVariable()
{
    QFETCH(QString, then);
    const QStringList users = { "dock_guard_greeting.convo.txt", "dockside.qvt.txt",
                                "harbor_chat.convo.txt", "story.story.txt" };
    QCOMPARE(filesNaming("harborOpen"), users);
    renameStoryVariable("harborOpen", "harborReady");
    // Every conversation of the pack and the story file at once; the open scene in memory, as
    // an unsaved change.
    const QStringList closed = { "dock_guard_greeting.convo.txt", "harbor_chat.convo.txt",
                                 "story.story.txt" };
    QCOMPARE(filesNaming("harborReady"), closed);
    QVERIFY(scene()->isModified());
    StoryDocument *storyDocument = PackDocuments::instance()->story();
    QUndoStack *history = storyDocument->undoStack();
    QCOMPARE(history->undoText(),
             QStringLiteral("Rename Story Variable \"harborOpen\" to \"harborReady\""));
    QVERIFY(!storyDocument->isModified());

    if (then == "undo") {
        // The uses go back, then the story's own step (written once the stack settles).
        history->undo();
        QVERIFY(!scene()->isModified());
        QCOMPARE(filesNaming("harborReady"), QStringList { "story.story.txt" });
        history->undo();
        QTRY_COMPARE(filesNaming("harborOpen"), users);
        QCOMPARE(filesNaming("harborReady"), QStringList());
        history->redo();
        history->redo();
        QTRY_COMPARE(filesNaming("harborReady"), closed);
        QVERIFY(!storyDocument->isModified());
        closeDiscarding();
        QCOMPARE(filesNaming("harborReady"), users);
    } else if (then == "save") {
        QVERIFY(m_window->saveScene());
        m_window.reset();
        QCOMPARE(filesNaming("harborReady"), users);
    } else if (then == "discard") {
        // The scene's file follows the story once its edits go.
        closeDiscarding();
        QCOMPARE(filesNaming("harborReady"), users);
        QCOMPARE(filesNaming("harborOpen"), QStringList());
    } else if (then == "saved, undone, edited") {
        QVERIFY(m_window->saveScene());
        history->undo();
        history->undo();
        QTRY_COMPARE(filesNaming("harborReady"), QStringList { "dockside.qvt.txt" });
        editScene();
        closeDiscarding();
        QCOMPARE(filesNaming("harborOpen"), users);
        QCOMPARE(filesNaming("harborReady"), QStringList());
    } else if (then == "reload") {
        reloadAfterOutsideChange();
        // Their file, with the story's new name carried into it.
        QCOMPARE(scene()->sceneModel()->settings().sceneSubtitle, QStringLiteral("Before dawn"));
        QCOMPARE(filesNaming("harborReady"), users);
        QVERIFY(!scene()->isModified());
        m_window.reset();
        QCOMPARE(filesNaming("harborReady"), users);
    }
    QVERIFY(packsValidate());
}

QTEST_MAIN(TestNameRenamesLeave)
#include "tst_namerenamesleave.moc"
