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
#include "recoverydialog.h"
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
#include "testfiles.h"
#include "triggermodel.h"

#include <algorithm>
#include <google/protobuf/text_format.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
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
    void recoveredSceneThenAnother();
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
    // The first's actor stands far off its map: a save of the second that counted it would
    // widen the second's map to it.
    PropInstance *far = first->actors().getActorAt(0);
    QVERIFY(far);
    far->setPosition(QVector3(70, 0, 70));
    first->sceneModel()->placedObjectChanged(far->uniqueId());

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

    // What the second's map stands on is its own actors: saved, the map holds its own actor
    // moved past the edge and not the first's, far off.
    QList<PropInstance *> ownActors;
    for (int row = 0; row < now->actors().actorCount(); ++row)
        ownActors << now->actors().getActorAt(row);
    QList<PropInstance *> standing = now->sceneMap()->standingActors();
    std::sort(ownActors.begin(), ownActors.end());
    std::sort(standing.begin(), standing.end());
    QCOMPARE(standing, ownActors);
    PropInstance *own = now->actors().getActorAt(0);
    own->setPosition(QVector3(40, 0, 3));
    now->sceneModel()->placedObjectChanged(own->uniqueId());
    retitle(now, QStringLiteral("Saved"));
    QVERIFY(m_window->saveScene());
    ruravor::MapDef saved;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(m_work->path() + QStringLiteral("/examples/story/data/maps/dockside.qvm.txt"))
            .toStdString(),
        &saved));
    QVERIFY2(saved.minx() + saved.numx() > 40 && saved.minx() + saved.numx() < 70
                 && saved.minz() + saved.numz() < 70,
             qPrintable(QStringLiteral("%1+%2, %3+%4")
                            .arg(saved.minx())
                            .arg(saved.numx())
                            .arg(saved.minz())
                            .arg(saved.numz())));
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

// A scene recovered from a crashed session's copy, then another opened: the recovered one goes
// with its history and copies, and the next is a document of its own.
void TestSceneSwitch::recoveredSceneThenAnother()
{
    // A crashed session's copy of the scene with an edit of its title.
    const QString crashed = RecoveryStore::defaultRoot() + QStringLiteral("/1-crashed");
    QVERIFY(QDir().mkpath(crashed));
    const auto dropCrashed = qScopeGuard([crashed] { QDir(crashed).removeRecursively(); });
    const QString title = m_window->sceneDocument()->sceneModel()->settings().sceneTitle;
    retitle(m_window->sceneDocument(), QStringLiteral("Recovered title"));
    m_window->sceneDocument()->recovery()->writeNow();
    RecoveryStore::instance()->flush();
    const QString crashedCopy = crashed + QStringLiteral("/scene.recovery");
    QVERIFY(QFile::copy(m_window->sceneDocument()->recovery()->copyPath(), crashedCopy));
    m_window->sceneDocument()->undoStack()->setClean();
    m_window.reset();

    // The next window offers it, and Recover takes it.
    QTimer recover;
    bool offered = false;
    connect(&recover, &QTimer::timeout, this, [&offered] {
        auto *dialog = qobject_cast<RecoveryDialog *>(QApplication::activeModalWidget());
        if (!dialog || offered)
            return;
        offered = true;
        for (int row = 0; row < dialog->table()->rowCount(); ++row) {
            QComboBox *box = dialog->choiceBox(row);
            box->setCurrentIndex(box->findData(int(RecoveryDialog::Recover)));
        }
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    recover.start(10);
    m_window.reset(new MainWindow(QString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    QTRY_VERIFY_WITH_TIMEOUT(offered, 20000);
    QTRY_COMPARE(m_window->sceneDocument()->sceneModel()->settings().sceneTitle,
                 QStringLiteral("Recovered title"));
    recover.stop();
    QPointer<SceneDocument> recovered = m_window->sceneDocument();
    QPointer<QUndoStack> recoveredSteps = recovered->undoStack();
    QVERIFY(recovered->isModified());
    QVERIFY(recoveredSteps->count() >= 1);
    auto *history = m_window->findChild<QUndoView *>(QStringLiteral("undoHistoryView"));
    QVERIFY(history);
    QCOMPARE(history->stack(), recoveredSteps.data());
    recovered->recovery()->writeNow();
    RecoveryStore::instance()->flush();
    const QString recoveredCopy = recovered->recovery()->copyPath();
    QVERIFY(QFile::exists(recoveredCopy));
    QVERIFY(!QFile::exists(crashedCopy));
    QPointer<MapView> recoveredView = m_window->getMapView();

    // Another scene, its question answered with Discard.
    openSceneThrough(*m_window, QStringLiteral("harbour"), QMessageBox::Discard);
    QTRY_VERIFY(!recovered);
    QVERIFY(!recoveredSteps);
    QVERIFY(!recoveredView);
    RecoveryStore::instance()->flush();
    QVERIFY(!QFile::exists(recoveredCopy));
    QVERIFY(!QFile::exists(crashedCopy));
    SceneDocument *now = m_window->sceneDocument();
    QCOMPARE(now->sceneName(), QStringLiteral("harbour"));
    QCOMPARE(now->sceneModel()->settings().sceneTitle, title);
    QCOMPARE(now->undoStack()->count(), 0);
    QVERIFY(!now->isModified());
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(history->stack(), now->undoStack());
    QCOMPARE(history->model()->rowCount(), 1);
    QCOMPARE(m_window->getMapView()->sceneMap(), now->sceneMap());
    QVERIFY(!windowAction(*m_window, "actionUndo")->isEnabled());

    // Its own edit makes a copy of its own, which holds its content and nothing of the first.
    retitle(now, QStringLiteral("Harbour's edit"));
    now->recovery()->writeNow();
    RecoveryStore::instance()->flush();
    const QString nowCopy = now->recovery()->copyPath();
    QVERIFY(QFile::exists(nowCopy));
    const QByteArray copied = readFile(nowCopy);
    QVERIFY(copied.contains("Harbour's edit"));
    QVERIFY(!copied.contains("Recovered title"));
    QVERIFY(copied.contains("Harbour Master"));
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
        ConversationEditor::openConversation(item, first, m_window.data());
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
        if (actor && actor->instanceData() && actor->instanceData()->has_character_instance())
            guard = actor;
    }
    QVERIFY(guard);
    if (editor == "crew") {
        crews = std::make_unique<crewdialog>(m_window.data(), &story, first, m_window.data());
        crews->show();
        QVERIFY(QTest::qWaitForWindowExposed(crews.get()));
        SceneDataTrigger *shown = pickCrew(0);
        QVERIFY(shown && shown->trigger());
        QCOMPARE(shown->trigger()->scene(), first.data());
    } else {
        character = new CharEditor(guard->instanceData(), guard->familyName(), m_window.data(),
                                   QString(), first, m_window.data());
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
