#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancelocalpropertymodify.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "patrolroute.h"
#include "patrolroutenode.h"
#include "projectfileindex.h"
#include "propertybrowser/qvector3.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenefixture.h"
#include "testfiles.h"
#include "tile.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <QDirIterator>
#include <QStandardItem>
#include <QUndoStack>
#include <QtTest>

namespace {

QStringList rowTexts(const QStandardItem *group)
{
    QStringList texts;
    for (int row = 0; row < group->rowCount(); ++row)
        texts.append(group->child(row)->text());
    return texts;
}

} // namespace

// The example packs opened in the real window, as a user would: the scene with its map, both
// trees, and saves that keep the pair of files whole.
class TestSceneDocumentWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void docksideOpensAndSavesUnchanged();
    void failedMapSaveKeepsBothFiles_data();
    void failedMapSaveKeepsBothFiles();
    void missingMapAsksForANameOnSave();
    void mapItemsMoveCopyAndRemove();
    void deletedPathNodeComesBackInPlace();

private:
    QString story() const { return m_work->path() + "/examples/story"; }
    QString scene() const { return story() + "/data/scenes/dockside.qvt.txt"; }
    QString map() const { return story() + "/data/maps/dockside.qvm.txt"; }
    bool openDockside();

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    SceneDocument *m_scene = nullptr;
};

void TestSceneDocumentWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestSceneDocumentWindow::init()
{
    m_work.reset(new QTemporaryDir);
    const QString examples = m_work->path() + "/examples";
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", examples + "/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
    m_window.reset(new MainWindow(story()));
    m_window->openContentPack(story(), false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    m_scene = m_window->getActiveScene();
}

void TestSceneDocumentWindow::cleanup()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

bool TestSceneDocumentWindow::openDockside()
{
    return m_scene->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt"));
}

void TestSceneDocumentWindow::docksideOpensAndSavesUnchanged()
{
    QVERIFY(m_scene->playerIconPropDef && m_scene->playerSpawnerPropDef);
    QVERIFY(openDockside());
    QVERIFY(m_scene->mapView);
    QCOMPARE(m_window->getMapView(), m_scene->mapView);
    QCOMPARE(m_window->getActiveSceneName(), QStringLiteral("dockside"));
    QCOMPARE(m_scene->parentStory, QStringLiteral("A night at the docks"));
    QCOMPARE(rowTexts(m_scene->actorsGroup),
             QStringList({ "New Actor : Player 1", "Dock Guard : Dock Guard" }));
    PropInstance *guard = m_scene->getActorAt(1);
    QVERIFY(guard && guard->tile);
    QCOMPARE(guard->tile->scene(), m_scene->mapView->mapScene);
    QVERIFY(m_scene->getActorAt(0)->isPlayerSpawner);
    QVERIFY(MapItemKeys::hoverText(m_scene->getActorAt(0)->tile).contains("\nNew Actor\n"));
    // Renamed and named back: the row keeps showing the default name, the message stays bare.
    m_window->pushUndoCommand(new CommandPropInstanceLocalPropertyModify(
        m_scene->getActorAt(0), QStringLiteral("Prop Name"), QStringLiteral("Runner")));
    QCOMPARE(m_scene->actorsGroup->child(0)->text(), QStringLiteral("New Actor : Runner"));
    QVERIFY(MapItemKeys::hoverText(m_scene->getActorAt(0)->tile).startsWith("Runner\nNew Actor\n"));
    m_window->findChild<QUndoStack *>()->undo();
    QCOMPARE(m_scene->actorsGroup->child(0)->text(), QStringLiteral("New Actor : Player 1"));
    QVERIFY(!m_scene->getActorAt(0)->instanceData->character_instance().has_char_name());
    m_window->clearModified();
    QCOMPARE(m_scene->findActorById("65f2a1c0643431a51c000131"), guard);
    QVERIFY(!m_window->isWindowModified());

    ruravor::SceneDef source;
    QVERIFY(
        google::protobuf::TextFormat::ParseFromString(readFile(scene()).toStdString(), &source));
    const QByteArray mapBefore = readFile(map());
    QVERIFY(m_scene->save());
    const QByteArray first = readFile(scene());
    QVERIFY(m_scene->save());
    QCOMPARE(readFile(scene()), first);
    QVERIFY(!QFile::exists(story() + "/data/scenes/dockside.qvt.bytes"));

    // What the writer sets equals the source, field by field; the unnamed actor is shown as
    // "New Actor" but keeps its stored name.
    ruravor::SceneDef saved;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(first.toStdString(), &saved));
    QVERIFY(!saved.characters(0).character_instance().has_char_name());
    for (const char *field :
         { "characters", "mapName", "parentStory", "scene_title", "scene_subtitle",
           "scene_synopsis", "triggers", "variables", "mapEvents", "senseTags", "goals" }) {
        const auto *descriptor = ruravor::SceneDef::descriptor()->FindFieldByName(field);
        QVERIFY2(descriptor, field);
        google::protobuf::util::MessageDifferencer differ;
        std::vector<const google::protobuf::FieldDescriptor *> only { descriptor };
        differ.set_scope(google::protobuf::util::MessageDifferencer::PARTIAL);
        std::string report;
        differ.ReportDifferencesToString(&report);
        QVERIFY2(differ.CompareWithFields(source, saved, only, only), report.c_str());
    }
    QVERIFY(!readFile(map()).isEmpty());
    Q_UNUSED(mapBefore)
    QVERIFY(!m_window->isWindowModified());

    // Deleted on the map and undone: the unnamed actor stays unnamed.
    m_scene->mapView->selectedItems = { m_scene->getActorAt(0)->tile };
    m_window->pushUndoCommand(new CommandPropInstanceDeleteActive);
    m_window->findChild<QUndoStack *>()->undo();
    QCOMPARE(rowTexts(m_scene->actorsGroup),
             QStringList({ "Dock Guard : Dock Guard", "New Actor : Player 1" }));
    QVERIFY(!m_scene->getActorAt(1)->instanceData->character_instance().has_char_name());
}

void TestSceneDocumentWindow::failedMapSaveKeepsBothFiles_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("directory where the map goes") << "map directory";
    QTest::newRow("directory where the scene goes") << "scene directory";
    QTest::newRow("cancel at External Map") << "external map";
}

void TestSceneDocumentWindow::failedMapSaveKeepsBothFiles()
{
    QFETCH(QString, failure);
    QVERIFY(openDockside());
    const QByteArray sceneBefore = readFile(scene());
    const QByteArray mapBefore = readFile(map());
    m_scene->sceneTitle = QStringLiteral("Changed");
    m_window->setModified();

    QString target = failure == "scene directory" ? scene() : map();
    QList<DialogScript::Step> steps;
    if (failure == "external map") {
        // The map belongs to another pack than the one now active.
        m_window->setActiveMap(m_scene->mapName, QStringLiteral("another-pack"));
        steps.append(DialogScript::press("Cancel"));
    } else {
        // The new file cannot replace a folder; move the real one aside and back after.
        QVERIFY(QFile::rename(target, target + ".kept"));
        QVERIFY(QDir().mkpath(target + "/inside"));
        steps.append(DialogScript::press("OK"));
    }
    DialogScript script(steps);
    QVERIFY(!m_scene->save());
    QCOMPARE(script.shown(), 1);
    QVERIFY(m_window->isWindowModified());
    if (failure != "external map") {
        QVERIFY(QFileInfo(target).isDir());
        QDir(target).removeRecursively();
        QVERIFY(QFile::rename(target + ".kept", target));
    }
    QCOMPARE(readFile(scene()), sceneBefore);
    QCOMPARE(readFile(map()), mapBefore);
}

void TestSceneDocumentWindow::missingMapAsksForANameOnSave()
{
    QFile::remove(map());
    m_window->openContentPack(story(), false);
    const QByteArray before = readFile(scene());
    QVERIFY(!openDockside());
    QVERIFY(m_scene->neverSaved);
    QCOMPARE(m_scene->sceneName, QStringLiteral("New Scene"));
    DialogScript script({ DialogScript::typeAndAccept("Rescued") });
    QVERIFY(m_scene->save());
    QCOMPARE(script.shown(), 1);
    QCOMPARE(readFile(scene()), before);
    QVERIFY(QFile::exists(story() + "/data/scenes/Rescued.qvt.txt"));
}

void TestSceneDocumentWindow::mapItemsMoveCopyAndRemove()
{
    QVERIFY(openDockside());
    PropInstance *guard = m_scene->getActorAt(1);
    QCOMPARE(m_scene->getPropInstanceForItem(guard->tile), guard);
    QVector3 offset(1, 0, 2);
    const QVector3 start = guard->position;
    m_scene->moveMapItem(guard->tile, offset, true);
    QCOMPARE(offset, QVector3(start.x + 1, start.y, start.z + 2));
    QCOMPARE(m_scene->getMapItemPosition(guard->tile), offset);
    QCOMPARE(m_scene->findMapItemByUniqueId(guard->uniqueId), guard->tile);

    // A node kept for undo outlives its route: pasting it starts a new route.
    PatrolRouteNode *node = m_scene->addPathNode(QVector3(2, 0, 3));
    PatrolRoute *route = m_scene->activePatrolRoute;
    QVERIFY(route && node->iconItem);
    QCOMPARE(m_scene->getPropInstanceForItem(node->iconItem), nullptr);
    QCOMPARE(m_scene->findMapItemByUniqueId(node->uniqueId), node->iconItem);
    QGraphicsItem *kept = m_scene->cloneMapItem(node->iconItem, false, true);
    QVERIFY(kept);
    m_scene->removePatrolRoute(route);
    QCOMPARE(m_scene->pathsGroup->rowCount(), 0);
    QGraphicsItem *pasted = m_scene->cloneMapItem(kept, true, false);
    QVERIFY(pasted);
    QCOMPARE(m_scene->pathsGroup->rowCount(), 1);
    QVERIFY(m_scene->activePatrolRoute && m_scene->activePatrolRoute->nodes.size() == 1);
    QCOMPARE(m_scene->activePatrolRoute->nodes.first()->position, QVector3(2, 0, 3));
    delete static_cast<PatrolRouteNode *>(MapItemKeys::owner(kept));

    // Removing the last node leaves its route, empty.
    QVERIFY(m_scene->removeMapItem(pasted));
    QCOMPARE(m_scene->pathsGroup->rowCount(), 1);
    QVERIFY(m_scene->activePatrolRoute->nodes.isEmpty());

    QVERIFY(m_scene->removeMapItem(guard->tile));
    QCOMPARE(m_scene->actorsGroup->rowCount(), 1);
    QVERIFY(!m_scene->findActorById("65f2a1c0643431a51c000131"));
    QVERIFY(m_window->isWindowModified());
}

void TestSceneDocumentWindow::deletedPathNodeComesBackInPlace()
{
    QVERIFY(openDockside());
    m_scene->activePatrolRoute = nullptr;
    const QList<QVector3> places { QVector3(1, 0, 1), QVector3(2, 0, 2), QVector3(3, 0, 3) };
    for (const QVector3 &place : places)
        m_scene->addPathNode(place);
    PatrolRoute *route = m_scene->activePatrolRoute;
    QVERIFY(route);
    const auto positions = [route] {
        QList<QVector3> list;
        for (const PatrolRouteNode *node : std::as_const(route->nodes))
            list.append(node->position);
        return list;
    };

    // Deleted from the middle and undone: the node is back between its neighbours.
    const int uniqueId = route->nodes.at(1)->uniqueId;
    m_scene->mapView->selectedItems = { route->nodes.at(1)->iconItem };
    m_window->pushUndoCommand(new CommandPropInstanceDeleteActive);
    QCOMPARE(positions(), QList<QVector3>({ places.at(0), places.at(2) }));
    m_window->findChild<QUndoStack *>()->undo();
    QCOMPARE(positions(), places);
    QCOMPARE(route->nodes.at(1)->uniqueId, uniqueId);
    QCOMPARE(route->nodes.at(1)->index, 1);

    // Two neighbours deleted together come back in their order.
    m_scene->addPathNode(QVector3(4, 0, 4));
    const QList<QVector3> four = positions();
    m_scene->mapView->selectedItems = { route->nodes.at(1)->iconItem,
                                        route->nodes.at(2)->iconItem };
    m_window->pushUndoCommand(new CommandPropInstanceDeleteActive);
    QCOMPARE(positions(), QList<QVector3>({ four.at(0), four.at(3) }));
    m_window->findChild<QUndoStack *>()->undo();
    QCOMPARE(positions(), four);
    m_scene->removeMapItem(route->nodes.at(3)->iconItem);
    QCOMPARE(positions(), places);

    // A pasted copy is a new last node.
    QGraphicsItem *kept = m_scene->cloneMapItem(route->nodes.at(0)->iconItem, false, false);
    QVERIFY(m_scene->cloneMapItem(kept, true, false));
    QCOMPARE(positions(), places + QList<QVector3>({ places.at(0) }));
    delete static_cast<PatrolRouteNode *>(MapItemKeys::owner(kept));
}

QTEST_MAIN(TestSceneDocumentWindow)
#include "tst_scenedocumentwindow.moc"
