// The map's move, rotate and level-of-detail steps on a scene without a window: each acts on
// the objects it names by number, changes their stored data and tells the model once per kind.
#include "commandpropinstancelod.h"
#include "commandpropinstancemove.h"
#include "commandpropinstancerotate.h"
#include "patrolroute.h"
#include "patrolroutenode.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenefixture.h"
#include "scenemap.h"
#include "scenemapdocument.h"
#include "scenemodel.h"
#include "sceneregion.h"

#include <memory>

#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

namespace {

enum class Step { Move, Resize, Place, Rotate, Lod };

ruravor::PropDef propDef(const char *name, int layer, std::initializer_list<int> orientations)
{
    ruravor::PropDef def;
    def.set_ui_name(name);
    def.set_maplayer(ruravor::MapLayer(layer));
    for (int orientation : orientations) {
        ruravor::PropView *view = def.add_views();
        view->set_orientation(ruravor::Orientation(orientation));
        view->mutable_texture()->set_filename(std::string("props/") + name + ".png");
        view->mutable_grid_data()->set_width(1);
        view->mutable_grid_data()->set_depth(1);
    }
    return def;
}

QString number(double value)
{
    return QString::number(value);
}

} // namespace

Q_DECLARE_METATYPE(Step)

class TestMapSteps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stepsChangeTheDataByNumber_data();
    void stepsChangeTheDataByNumber();
    void stepsSkipWhatTheSceneLost();

private:
    // An object's state as stored (what a save writes), after checking that its fields agree.
    QString stored(const QString &name) const;
    MapObjectRef ref(const QString &name) const { return m_objects.value(name); }
    QUndoStack *stack() const { return m_scene->document()->undoStack(); }

    SceneTestContext m_context;
    std::unique_ptr<SceneDocument> m_scene;
    QHash<QString, MapObjectRef> m_objects;
};

void TestMapSteps::initTestCase()
{
    m_context.packId = QStringLiteral("pack");
    EditorContext::setInstance(&m_context);
}

void TestMapSteps::init()
{
    m_scene = std::make_unique<SceneDocument>();
    const auto place = [this](const char *name, const ruravor::PropDef &def, const QVector3 &at,
                              int orientation) {
        ruravor::PropInstance message;
        message.set_name(name);
        message.set_orientation(ruravor::Orientation(orientation));
        auto *prop = new PropInstance(&def, m_context.packId, &message, true, false, nullptr);
        m_scene->placeMapProp(prop, at, -1, nullptr);
        m_objects.insert(name, { SceneObjectKind::PlacedObject, prop->uniqueId });
    };
    place("crate", propDef("crate", ruravor::MAPLAYER_PROPS, { 0, 1, 2, 3 }), QVector3(4, 0, 4),
          ruravor::ORIENTATION_S);
    // Stored facing west, though its definition draws the south view only.
    place("sign", propDef("sign", ruravor::MAPLAYER_PROPS, { 2 }), QVector3(8, 0, 8),
          ruravor::ORIENTATION_W);
    place("lamp", propDef("lamp", ruravor::MAPLAYER_LIGHTS, { 0, 1, 2, 3 }), QVector3(1, 0, 1),
          ruravor::ORIENTATION_S);
    ruravor::PropDef guardDef = propDef("guard", ruravor::MAPLAYER_CHARACTERS, { 0, 1, 2, 3 });
    PropInstance *guard = m_scene->addActor(QVector3(3, 0, 3), &guardDef, nullptr, nullptr);
    QVERIFY(guard);
    m_objects.insert("guard", { SceneObjectKind::PlacedObject, guard->uniqueId });

    SceneRegion *region = m_scene->addRegion(QVector3(10, 0, 5), nullptr, false);
    region->setSize(QVector3(3, 0, 2));
    m_objects.insert("gate", { SceneObjectKind::Region, region->uniqueId });
    ruravor::PathRoute route;
    for (int i = 0; i < 2; ++i) {
        ruravor::PathNode *node = route.add_nodes();
        node->set_index(i);
        node->mutable_position()->set_x(float(i));
        node->mutable_position()->set_z(9.0f);
    }
    PatrolRoute *added = m_scene->addPatrolRoute(&route);
    m_objects.insert("first node", { SceneObjectKind::RouteNode, added->nodes.at(0)->uniqueId });
    m_objects.insert("second node", { SceneObjectKind::RouteNode, added->nodes.at(1)->uniqueId });
}

void TestMapSteps::cleanup()
{
    m_scene.reset();
    m_objects.clear();
}

QString TestMapSteps::stored(const QString &name) const
{
    const MapObjectRef object = ref(name);
    const SceneModel *model = m_scene->sceneModel();
    switch (object.kind) {
    case SceneObjectKind::PlacedObject: {
        const PlacedObject *placed = model->placedObject(object.id);
        if (!placed)
            return QStringLiteral("gone");
        const ruravor::PropInstance &message = *placed->instanceData;
        const ruravor::Vector &point = message.gridpoint();
        const QString fields = QStringLiteral("%1,%2,%3 o%4 lod%5")
                                   .arg(number(placed->position.x), number(placed->position.y),
                                        number(placed->position.z))
                                   .arg(placed->orientation)
                                   .arg(placed->lod);
        const QString saved = QStringLiteral("%1,%2,%3 o%4 lod%5")
                                  .arg(number(point.x()), number(point.y()), number(point.z()))
                                  .arg(int(message.orientation()))
                                  .arg(message.lod());
        return fields == saved ? saved : QStringLiteral("fields %1, stored %2").arg(fields, saved);
    }
    case SceneObjectKind::Region: {
        const RegionData *region = model->region(object.id);
        if (!region)
            return QStringLiteral("gone");
        const std::unique_ptr<ruravor::RegionDef> message(region->toRegionDef());
        const ruravor::Rect &rect = message->position();
        return QStringLiteral("%1,%2 size %3,%4 corner %5,%6")
            .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()),
                 number(region->position.x), number(region->position.z));
    }
    case SceneObjectKind::RouteNode: {
        const RouteNodeData *node = model->routeNode(object.id);
        if (!node)
            return QStringLiteral("gone");
        const std::unique_ptr<ruravor::PathNode> message(node->writeToPathNode());
        return QStringLiteral("%1,%2").arg(number(message->position().x()),
                                           number(message->position().z()));
    }
    default:
        return QString();
    }
}

void TestMapSteps::stepsChangeTheDataByNumber_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("objects");
    QTest::addColumn<QVector3>("vector");
    QTest::addColumn<int>("value");
    // The objects the step changes, as stored after it; the others stay as they were.
    QTest::addColumn<QStringList>("changed");

    QTest::newRow("move a prop and an actor")
        << Step::Move << QStringList { "crate", "guard" } << QVector3(1, 0, 2) << 0
        << QStringList { "crate=5,0,6 o2 lod0", "guard=4,0,5 o2 lod0" };
    QTest::newRow("move a region and route nodes with a prop")
        << Step::Move << QStringList { "gate", "first node", "second node", "sign" }
        << QVector3(-1, 0, 1) << 0
        << QStringList { "gate=9,6 size 3,2 corner 12,8", "first node=-1,10", "second node=0,10",
                         "sign=7,0,9 o3 lod0" };
    QTest::newRow("resize a region by its corner")
        << Step::Resize << QStringList { "gate" } << QVector3(2, 0, 1) << 0
        << QStringList { "gate=10,5 size 5,3 corner 15,8" };
    QTest::newRow("put objects at a position")
        << Step::Place << QStringList { "lamp", "second node" } << QVector3(6, 1, 7) << 0
        << QStringList { "lamp=6,1,7 o2 lod0", "second node=6,7" };
    QTest::newRow("rotate a prop and an actor; a light and a region keep theirs")
        << Step::Rotate << QStringList { "crate", "lamp", "guard", "gate" } << QVector3() << 1
        << QStringList { "crate=4,0,4 o1 lod0", "guard=3,0,3 o1 lod0" };
    QTest::newRow("rotate to a turn without a view; undo gives back the stored one")
        << Step::Rotate << QStringList { "sign" } << QVector3() << 0
        << QStringList { "sign=8,0,8 o2 lod0" };
    QTest::newRow("level of detail of a prop, a light and an actor")
        << Step::Lod << QStringList { "crate", "lamp", "guard", "first node" } << QVector3() << 2
        << QStringList { "crate=4,0,4 o2 lod2", "lamp=1,0,1 o2 lod2", "guard=3,0,3 o2 lod2" };
}

void TestMapSteps::stepsChangeTheDataByNumber()
{
    QFETCH(Step, step);
    QFETCH(QStringList, objects);
    QFETCH(QVector3, vector);
    QFETCH(int, value);
    QFETCH(QStringList, changed);

    QMap<QString, QString> before;
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it)
        before.insert(it.key(), stored(it.key()));
    QMap<QString, QString> after = before;
    // The numbers each kind's signal names, in the step's order.
    QMap<SceneObjectKind, QList<int>> told;
    for (const QString &entry : changed) {
        const QString name = entry.section('=', 0, 0);
        after[name] = entry.section('=', 1);
        told[ref(name).kind].append(ref(name).id);
    }
    QList<MapObjectRef> refs;
    for (const QString &name : objects)
        refs.append(ref(name));

    QUndoCommand *command = nullptr;
    switch (step) {
    case Step::Move:
    case Step::Resize:
        command = new CommandPropInstanceMove(refs, vector, false, step == Step::Resize);
        break;
    case Step::Place:
        command = new CommandPropInstanceMove(refs, vector, true);
        break;
    case Step::Rotate:
        command = new CommandPropInstanceRotate(refs, value);
        break;
    case Step::Lod:
        command = new CommandPropInstanceLOD(refs, value);
        break;
    }
    const bool turns = step == Step::Rotate || step == Step::Lod;

    SceneModel *model = m_scene->sceneModel();
    QSignalSpy changes(model, &SceneModel::objectsChanged);
    QSignalSpy going(model, &SceneModel::objectsAboutToChange);
    const auto check = [&](const QMap<QString, QString> &expected) {
        QMap<QString, QString> now;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            now.insert(it.key(), stored(it.key()));
        QCOMPARE(now, expected);
        // One signal per kind, naming the step's objects of that kind.
        QMap<SceneObjectKind, QList<int>> signalled;
        for (const QList<QVariant> &call : std::as_const(changes)) {
            const auto kind = call.at(0).value<SceneObjectKind>();
            QVERIFY2(!signalled.contains(kind), "a kind told twice");
            signalled.insert(kind, call.at(1).value<QList<int>>());
        }
        QCOMPARE(signalled, told);
        // A turn or a level lets the views drop what the objects showed first.
        QCOMPARE(going.size(), turns ? 1 : 0);
        if (turns)
            QCOMPARE(going.first().at(1).value<QList<int>>(),
                     told.value(SceneObjectKind::PlacedObject));
        changes.clear();
        going.clear();
    };

    m_scene->document()->pushStep(command);
    check(after);
    if (QTest::currentTestFailed())
        return;
    stack()->undo();
    check(before);
    if (QTest::currentTestFailed())
        return;
    stack()->redo();
    check(after);
}

void TestMapSteps::stepsSkipWhatTheSceneLost()
{
    const QString crate = stored("crate");
    m_scene->document()->pushStep(new CommandPropInstanceMove(
        { ref("crate"), ref("gate"), ref("guard") }, QVector3(1, 0, 0), false));
    m_scene->document()->pushStep(new CommandPropInstanceRotate({ ref("crate"), ref("guard") }, 3));
    // The region and the actor go outside the history: the steps act on what is left.
    m_scene->removeRegion(
        static_cast<SceneRegion *>(m_scene->sceneModel()->region(ref("gate").id)));
    m_scene->removeActor(m_scene->findPropInstanceByUniqueId(ref("guard").id));
    stack()->undo();
    stack()->undo();
    QCOMPARE(stored("crate"), crate);
    stack()->redo();
    stack()->redo();
    QCOMPARE(stored("crate"), QStringLiteral("5,0,4 o3 lod0"));

    // A step made on another map does nothing on this one.
    const int serial = m_scene->sceneMap()->serial();
    m_scene->sceneMap()->setSerial(serial + 1000);
    stack()->undo();
    QCOMPARE(stored("crate"), QStringLiteral("5,0,4 o3 lod0"));
    m_scene->sceneMap()->setSerial(serial);
    stack()->undo();
    QCOMPARE(stored("crate"), QStringLiteral("4,0,4 o3 lod0"));
}

QTEST_MAIN(TestMapSteps)
#include "tst_mapsteps.moc"
