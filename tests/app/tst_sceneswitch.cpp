// Two scenes opened one after the other in the window: each is a document of its own, and
// nothing of the first reaches the second.
#include "appfixtures.h"
#include "characterinstancedocument.h"
#include "chareditor.h"
#include "commandcontext.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "conversationeditor.h"
#include "crewdialog.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "sceneactorlist.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "scratchpad.h"
#include "scratchpaddocument.h"
#include "triggermodel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QUndoView>
#include <QtTest>

class TestSceneSwitch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachOpenedSceneIsItsOwnDocument_data();
    void eachOpenedSceneIsItsOwnDocument();
    void sceneThatDoesNotOpenLeavesTheOneShown();
    void editorsLeftOpenFollowTheScene_data();
    void editorsLeftOpenFollowTheScene();
    void guardedEditorsLetTheSceneGo_data();
    void guardedEditorsLetTheSceneGo();

private:
    // Open Scene, picking the scene of that name; a question about unsaved work is answered
    // with answer.
    // One step on the scene: its title.
    void retitle(SceneDocument *scene, const QString &title);

    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

// The window on the example packs, with a second scene "harbour" on the same map.
void TestSceneSwitch::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(useExamplePacks(DUSKWIREL_SOURCE_DIR, m_work->path() + QStringLiteral("/examples")));
    const QString scenes = m_work->path() + QStringLiteral("/examples/story/data/scenes/");
    // The second scene's guard has a name of its own, so that what the editors list tells the
    // scenes apart.
    QFile dockside(scenes + "dockside.qvt.txt");
    QVERIFY(dockside.open(QIODevice::ReadOnly));
    QByteArray harbour = dockside.readAll();
    QVERIFY(harbour.contains("char_name: \"Dock Guard\""));
    harbour.replace("char_name: \"Dock Guard\"", "char_name: \"Harbour Master\"");
    harbour.replace("displayName: \"Dock Guard\"", "displayName: \"Harbour Master\"");
    QFile copy(scenes + "harbour.qvt.txt");
    QVERIFY(copy.open(QIODevice::WriteOnly));
    QCOMPARE(copy.write(harbour), harbour.size());
    copy.close();
    m_window.reset(new MainWindow(QString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    QVERIFY(m_window->getMapView());
}

void TestSceneSwitch::cleanup()
{
    m_window.reset();
    resetWindowTestState();
    // The scratchpad's values outlive its dialog.
    Scratchpad::resetStatics();
    m_work.reset();
}

void TestSceneSwitch::retitle(SceneDocument *scene, const QString &title)
{
    editSceneSettings(scene, [&](SceneSettings &settings) { settings.sceneTitle = title; });
}

void TestSceneSwitch::eachOpenedSceneIsItsOwnDocument_data()
{
    QTest::addColumn<QString>("second");
    // Another scene, and the same scene again: either is a new document.
    QTest::newRow("another scene") << QStringLiteral("harbour");
    QTest::newRow("the same scene") << QStringLiteral("dockside");
}

void TestSceneSwitch::eachOpenedSceneIsItsOwnDocument()
{
    QFETCH(QString, second);
    auto *history = m_window->findChild<QUndoView *>(QStringLiteral("undoHistoryView"));
    QVERIFY(history);
    m_window->findChild<QDockWidget *>(QStringLiteral("undoHistoryDockWidget"))->show();
    m_window->setFocus();

    QPointer<SceneDocument> first = m_window->sceneDocument();
    QPointer<QUndoStack> firstSteps = first->undoStack();
    const QString title = first->sceneModel()->settings().sceneTitle;
    retitle(first, QStringLiteral("First's edit"));
    QCOMPARE(history->model()->rowCount(), 2);
    first->recovery()->writeNow();
    RecoveryStore::instance()->flush();
    const QString firstCopy = first->recovery()->copyPath();
    QVERIFY(QFile::exists(firstCopy));
    QPointer<MapView> firstView = m_window->getMapView();

    openSceneThrough(*m_window, second);

    // The first document went with its steps, its copy and its map view.
    QTRY_VERIFY(!first);
    QVERIFY(!firstSteps);
    QVERIFY(!firstView);
    RecoveryStore::instance()->flush();
    QVERIFY(!QFile::exists(firstCopy));
    SceneDocument *now = m_window->sceneDocument();
    QVERIFY(now);
    QCOMPARE(now->sceneName(), second);
    QCOMPARE(now->sceneModel()->settings().sceneTitle, title);
    QCOMPARE(now->undoStack()->count(), 0);
    QVERIFY(!m_window->isWindowModified());

    // The map view, the docks and the history show the new scene alone.
    MapView *view = m_window->getMapView();
    QVERIFY(view);
    QCOMPARE(view->sceneMap(), now->sceneMap());
    QCOMPARE(CommandContext::sceneMapView(now), view);
    QCOMPARE(m_window->findChild<PropertyBrowser *>()->scene(), now);
    QCOMPARE(history->stack(), now->undoStack());
    QCOMPARE(history->model()->rowCount(), 1);

    // Undo takes back nothing of the first in the new scene; its own step is its own.
    QAction *undo = windowAction(*m_window, "actionUndo");
    QVERIFY(!undo->isEnabled());
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(now->sceneModel()->settings().sceneTitle, title);
    retitle(now, QStringLiteral("Second's edit"));
    QCOMPARE(history->model()->rowCount(), 2);
    QTRY_VERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(now->sceneModel()->settings().sceneTitle, title);
    QVERIFY(!undo->isEnabled());
}

void TestSceneSwitch::sceneThatDoesNotOpenLeavesTheOneShown()
{
    const QString scenes = m_work->path() + QStringLiteral("/examples/story/data/scenes/");
    QFile broken(scenes + "harbour.qvt.txt");
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("this is { not a scene");
    broken.close();
    SceneDocument *shown = m_window->sceneDocument();
    MapView *view = m_window->getMapView();

    openSceneThrough(*m_window, QStringLiteral("harbour"), QMessageBox::Ok);

    // The box said why; the scene and its map view are the ones shown before.
    QCOMPARE(m_window->sceneDocument(), shown);
    QCOMPARE(m_window->getMapView(), view);
    QCOMPARE(shown->sceneName(), QStringLiteral("dockside"));
}

// An editor left open beside the window while another scene opens follows that scene: it lists
// the new scene's objects and reads its library, and nothing of the scene that went.
void TestSceneSwitch::editorsLeftOpenFollowTheScene_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("how");
    for (const char *editor : { "conversation", "scratchpad" }) {
        QTest::newRow(QByteArray(editor) + ", Open Scene") << editor << "open";
        QTest::newRow(QByteArray(editor) + ", New Scene") << editor << "new";
    }
}

void TestSceneSwitch::editorsLeftOpenFollowTheScene()
{
    QFETCH(QString, editor);
    QFETCH(QString, how);
    QPointer<SceneDocument> first = m_window->sceneDocument();
    QCOMPARE(first->sceneName(), QStringLiteral("dockside"));

    QPointer<ConversationEditor> conversation;
    QPointer<Scratchpad> pad;
    const auto speakers = [&conversation] {
        QStringList shown;
        const auto *box = conversation->findChild<QComboBox *>("speakerSceneComboBox");
        for (int row = 0; box && row < box->count(); ++row)
            shown.append(box->itemText(row));
        return shown;
    };
    if (editor == "conversation") {
        ContentPack *pack = m_window->getContentPack();
        ContentPackItem *item = pack->itemFromIndex(
            pack->getItem("dock_guard_greeting", ruravor::Conversation::descriptor()));
        QVERIFY(item);
        ConversationEditor::openConversation(item, first);
        conversation = m_window->findChild<ConversationEditor *>();
        QVERIFY(conversation);
        QCOMPARE(conversation->scene(), first.data());
        QVERIFY(speakers().contains("Dock Guard"));
    } else {
        pad = Scratchpad::openBeside(m_window.data(), first, {});
        QVERIFY(pad);
        QCOMPARE(pad->scene(), first.data());
        QCOMPARE(Scratchpad::activeScratchpad()->scene_name(), std::string("dockside"));
    }

    if (how == "open") {
        openSceneThrough(*m_window, QStringLiteral("harbour"));
    } else {
        DialogScript script({ DialogScript::press("Create New Map") });
        windowAction(*m_window, "actionNew_Scene")->trigger();
        QCOMPARE(script.shown(), 1);
    }
    QTRY_VERIFY(!first);
    SceneDocument *now = m_window->sceneDocument();
    QVERIFY(now);
    QCOMPARE(now->sceneName(), how == "open" ? QStringLiteral("harbour") : now->sceneName());
    const int steps = now->undoStack()->count();

    if (editor == "conversation") {
        QVERIFY(conversation);
        QCOMPARE(conversation->scene(), now);
        QApplication::processEvents();
        const QStringList shown = speakers();
        QVERIFY2(!shown.contains("Dock Guard"), qPrintable(shown.join(", ")));
        QVERIFY2(shown.contains("Harbour Master") == (how == "open"), qPrintable(shown.join(", ")));
        // The scripts shown are read in the new scene's library.
        auto *scripts = conversation->findChild<SceneDataTrigger *>();
        QVERIFY(scripts && scripts->trigger());
        QCOMPARE(scripts->trigger()->scene(), now);
        // An edit of the conversation is its own step, none of the scene's.
        const int before = conversation->undoStack()->count();
        auto *name = conversation->findChild<QLineEdit *>("nameLineEdit");
        QVERIFY(name);
        name->setFocus();
        QTest::keyClicks(name, "x");
        QCOMPARE(conversation->undoStack()->count(), before + 1);
        conversation->undoStack()->undo();
        conversation->close();
    } else {
        QVERIFY(pad);
        QCOMPARE(pad->scene(), now);
        QCOMPARE(Scratchpad::activeScratchpad()->scene_name(), now->sceneName().toStdString());
        // Brought in line with the new scene, the values hold nothing unsaved of the user's.
        QVERIFY(!Scratchpad::hasUnsavedEdits());
        pad->close();
    }
    QCOMPARE(now->undoStack()->count(), steps);
}

void TestSceneSwitch::guardedEditorsLetTheSceneGo_data()
{
    QTest::addColumn<QString>("editor");
    QTest::newRow("crew dialog") << "crew";
    QTest::newRow("character editor") << "character";
}

// An editor that holds the scene it was opened for, left open while another scene opens: it
// shows nothing of the scene that went and edits nothing of the new one.
void TestSceneSwitch::guardedEditorsLetTheSceneGo()
{
    QFETCH(QString, editor);
    QPointer<SceneDocument> first = m_window->sceneDocument();
    ruravor::StoryDef story;
    for (const char *id : { "A", "B" }) {
        ruravor::CrewEntry *crew = story.add_crew_list();
        crew->set_id(id);
        crew->set_name(id);
        crew->mutable_prerequisites()->add_ops()->set_functionname("Has Money");
    }
    std::unique_ptr<crewdialog> crews;
    QPointer<CharEditor> character;
    const auto pickCrew = [&crews](int row) -> SceneDataTrigger * {
        auto *list = crews->findChild<QListWidget *>("crewList");
        QListWidgetItem *item = list ? list->item(row) : nullptr;
        if (!item)
            return nullptr;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
        return crews->findChild<SceneDataTrigger *>();
    };
    PropInstance *guard = nullptr;
    for (int row = 0; row < first->actors().actorCount(); ++row) {
        PropInstance *actor = first->actors().getActorAt(row);
        if (actor && actor->instanceData && actor->instanceData->has_character_instance())
            guard = actor;
    }
    QVERIFY(guard);
    if (editor == "crew") {
        crews = std::make_unique<crewdialog>(m_window.data(), &story, first);
        crews->show();
        QVERIFY(QTest::qWaitForWindowExposed(crews.get()));
        SceneDataTrigger *shown = pickCrew(0);
        QVERIFY(shown && shown->trigger());
        QCOMPARE(shown->trigger()->scene(), first.data());
    } else {
        character = new CharEditor(guard->instanceData, guard->familyName, m_window.data(),
                                   QString(), first);
        character->setAttribute(Qt::WA_DeleteOnClose);
        character->show();
        QVERIFY(QTest::qWaitForWindowExposed(character.data()));
        QVERIFY(character->document());
    }

    openSceneThrough(*m_window, QStringLiteral("harbour"));
    QTRY_VERIFY(!first);
    SceneDocument *now = m_window->sceneDocument();
    QVERIFY(now && now->sceneName() == QStringLiteral("harbour"));
    const int steps = now->undoStack()->count();

    if (editor == "crew") {
        // The prerequisites shown before and after read no scene: not the one that went, not
        // the new one, which the dialog was not opened for.
        SceneDataTrigger *shown = crews->findChild<SceneDataTrigger *>();
        QVERIFY(shown && shown->trigger());
        QCOMPARE(shown->trigger()->scene(), nullptr);
        shown = pickCrew(1);
        QVERIFY(shown && shown->trigger());
        QCOMPARE(shown->trigger()->scene(), nullptr);
        crews->reject();
    } else {
        // The editor's character stays the first scene's guard: a prefab chosen is a step of
        // its own document, never of the new scene.
        QVERIFY(character->document()->sceneFile().endsWith(QStringLiteral("/dockside.qvt.txt")));
        const int own = character->document()->undoStack()->count();
        const QList<QAction *> actions = character->findChildren<QAction *>();
        for (QAction *action : actions) {
            if (!action->data().toString().isEmpty()) {
                action->trigger();
                break;
            }
        }
        QVERIFY(character->document()->undoStack()->count() >= own);
        delete character.data();
    }
    QCOMPARE(now->undoStack()->count(), steps);
    QVERIFY(!now->isModified());
}

QTEST_MAIN(TestSceneSwitch)
#include "tst_sceneswitch.moc"
