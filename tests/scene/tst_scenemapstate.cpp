/*
 * Checks that a captured map state can be put back after a change and then applied forward again.
 * Each data row names one change; the state is captured on both sides of it and sceneMapDifference
 * reduces the pair to an undo and a redo part. Undo is restored into the changed document and redo
 * into the one undo brought back, an order that matters because each part holds just the
 * differences. States are compared as text, with a few direct checks for values the text leaves
 * out.
 */
#include "appfixtures.h"
#include "qvector3.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenefixture.h"
#include "scenemapstate.h"
#include "scenetreeview.h"

#include <QStandardItem>
#include <QtTest>

// The regions and routes as an undo step keeps them, put back into a document without a
// window: the objects, their rows and their unique numbers come back as they were.
class TestSceneMapState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void restoreGivesBackTheObjects_data();
    void restoreGivesBackTheObjects();

private:
    // The state with its rows' texts, in a form QCOMPARE shows.
    QString describe(const SceneMapState &state) const;

    SceneTestContext m_context;
    SceneDocument *m_scene = nullptr;
};

void TestSceneMapState::initTestCase()
{
    EditorContext::setInstance(&m_context);
}

void TestSceneMapState::init()
{
    m_scene = new SceneDocument(nullptr, { m_context.packId, m_context.packPath });
    for (const char *name : { "Pier", "Gate" }) {
        ruravor::RegionDef region;
        region.set_name(name);
        region.mutable_idref()->set_id(std::string("region-") + name);
        // The x here and in the point passed to addRegion are both 2, the value expected of
        // anchorPosition.x after the restore.
        region.mutable_position()->set_x(2);
        region.mutable_position()->set_width(3);
        m_scene->mapObjects().addRegion(QVector3(2, 0, 0), &region, true);
    }
    // Two routes with one id, as a hand-edited file may hold them, and a third.
    for (const char *name : { "Walk", "Patrol", "Round" }) {
        ruravor::PathRoute route;
        route.set_name(name);
        // The std::string makes this compare characters; two plain char pointers would compare
        // addresses.
        route.mutable_idref()->set_id(name == std::string("Round") ? "round" : "twin");
        for (int i = 0; i < 2; ++i) {
            ruravor::PathNode *node = route.add_nodes();
            node->set_index(i);
            node->mutable_position()->set_x(float(i));
        }
        m_scene->mapObjects().addPatrolRoute(&route);
    }
}

void TestSceneMapState::cleanup()
{
    delete m_scene;
}

// Ids, sizes and node ids come from the state, but the row texts come from the document's tree as
// it is now. Call it right after captureState, before the document changes again, or the two
// halves describe different moments.
QString TestSceneMapState::describe(const SceneMapState &state) const
{
    QStringList lines;
    for (int id : state.regionOrder)
        lines.append(QStringLiteral("region %1 %2").arg(id).arg(state.regions.value(id)->size()));
    for (const QString &key : state.routeOrder) {
        QStringList ids;
        for (int id : state.routes.value(key)->nodeIds)
            ids.append(QString::number(id));
        // Both values go into one arg call, so a percent sign in the key can't be taken for a
        // placeholder.
        lines.append(QStringLiteral("route %1 nodes %2").arg(key, ids.join(',')));
    }
    for (int row = 0; row < sceneGroup(m_scene, SceneDataKind::Region)->rowCount(); ++row)
        lines.append(sceneGroup(m_scene, SceneDataKind::Region)->child(row)->text());
    for (int row = 0; row < sceneGroup(m_scene, SceneDataKind::Path)->rowCount(); ++row)
        lines.append(sceneGroup(m_scene, SceneDataKind::Path)->child(row)->text());
    return lines.join('\n');
}

// The strings select the branches of the test; one without a branch would change nothing and fail
// at the check that the state differs.
void TestSceneMapState::restoreGivesBackTheObjects_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("first of two routes with one id deleted") << "delete twin";
    QTest::newRow("every route deleted") << "delete routes";
    QTest::newRow("region deleted") << "delete region";
    QTest::newRow("region renamed and route nodes removed") << "edit";
    QTest::newRow("objects added") << "add";
}

void TestSceneMapState::restoreGivesBackTheObjects()
{
    QFETCH(QString, change);
    const SceneMapState before = m_scene->mapObjects().captureState();
    const QString described = describe(before);
    // The id serves as key, and a repeated one gets a suffix: Walk is "twin", Patrol "twin#1".
    QCOMPARE(before.routeOrder, QStringList({ "twin", "twin#1", "round" }));

    if (change == "delete twin") {
        m_scene->mapObjects().removePatrolRoute(m_scene->mapObjects().getPatrolRouteAt(0));
    } else if (change == "delete routes") {
        // Index 0 is removed each time, since the remaining routes move up.
        while (sceneGroup(m_scene, SceneDataKind::Path)->rowCount() > 0)
            m_scene->mapObjects().removePatrolRoute(m_scene->mapObjects().getPatrolRouteAt(0));
    } else if (change == "delete region") {
        m_scene->mapObjects().removeRegion(m_scene->mapObjects().getRegionAt(0));
    } else if (change == "edit") {
        // Assigning the name announces nothing by itself, so tellChanged follows.
        m_scene->mapObjects().getRegionAt(1)->name = QStringLiteral("Harbour");
        m_scene->mapObjects().getRegionAt(1)->tellChanged();
        m_scene->mapObjects().removePathNode(m_scene->mapObjects().getPatrolRouteAt(1), 0);
    } else if (change == "add") {
        m_scene->mapObjects().addRegion(QVector3(5, 0, 5), nullptr, true);
        m_scene->mapObjects().addPathNode(m_scene->mapObjects().addPatrolRoute(nullptr),
                                          QVector3(1, 0, 1));
    }
    const SceneMapState now = m_scene->mapObjects().captureState();
    const QString changed = describe(now);
    // Without a visible difference the comparisons below would pass even if restoring did nothing.
    QVERIFY(changed != described);
    // As an undo step keeps them: the objects that changed, on both sides.
    SceneMapState undo;
    SceneMapState redo;
    sceneMapDifference(before, now, &undo, &redo);
    QVERIFY(!undo.isEmpty());

    m_scene->mapObjects().restoreState(undo);
    QCOMPARE(describe(m_scene->mapObjects().captureState()), described);
    // Walk and Patrol share an id, so the name shows that each is back in its own place.
    QCOMPARE(m_scene->mapObjects().getPatrolRouteAt(1)->name, QStringLiteral("Patrol"));
    QCOMPARE(m_scene->mapObjects().getRegionAt(0)->idRef, QStringLiteral("region-Pier"));
    QCOMPARE(m_scene->mapObjects().getRegionAt(0)->anchorPosition.x, 2.0);
    // And forward again.
    m_scene->mapObjects().restoreState(redo);
    QCOMPARE(describe(m_scene->mapObjects().captureState()), changed);
}

QTEST_MAIN(TestSceneMapState)
#include "tst_scenemapstate.moc"
