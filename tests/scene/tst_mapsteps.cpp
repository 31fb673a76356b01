// The map's steps on a scene without a window: each acts on the objects it names by number,
// changes their stored data and tells the model once per kind.
#include "appfixtures.h"
#include "commandcontext.h"
#include "commandpropinstanceadd.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancelod.h"
#include "commandpropinstancemove.h"
#include "commandpropinstancepaste.h"
#include "commandpropinstancerotate.h"
#include "heldmapobjects.h"
#include "propdefrefreshes.h"
#include "propinstance.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenefixture.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "scenetreeview.h"

#include <memory>

#include <QSignalSpy>
#include <QStandardItem>
#include <QUndoStack>
#include <QtTest>

namespace {

// Test tables name a step instead of holding a command, because the data functions run before init
// has made the scene that a command needs. Delete and Paste belong to deleteAndPasteByNumber, the
// others to stepsChangeTheDataByNumber.
enum class Step { Move, Resize, Place, Rotate, Lod, Delete, Paste };

// Makes a definition with one view, on a grid of one by one, for each orientation listed. Which
// orientations are left out matters: a prop cannot turn to a view its definition lacks, which the
// sign relies on.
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

// The default format drops trailing zeros, so 4.0 becomes "4" and the expected strings in the
// tables can stay short.
QString number(double value)
{
    return QString::number(value);
}

} // namespace

// Lets a Step be stored in a QVariant, which is how a test table keeps its columns.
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
    void deleteAndPasteByNumber_data();
    void deleteAndPasteByNumber();
    void pasteBringsBackItsRoute();
    void addStepWithoutView_data();
    void addStepWithoutView();
    void heldStepsHearDefinitionRefreshes();

private:
    // The scene's map objects as a save writes them, with their numbers and places: the map's
    // props by number, then the regions, routes (with their nodes) and actors in saving order.
    QString savedForm() const;
    // The model's signal of that kind per kind, each kind at most once.
    static QMap<SceneObjectKind, QList<int>> toldOnce(const QSignalSpy &spy);
    // An object's state as stored (what a save writes), after checking that its fields agree.
    QString stored(const QString &name) const;
    // A name that was never entered gives a default-made reference instead of failing, so a
    // misspelt name in a test shows up only through its result.
    MapObjectRef ref(const QString &name) const { return m_objects.value(name); }
    QUndoStack *stack() const { return m_scene->undoStack(); }

    // The global editor context points at this member, so it has to live as long as the tests run.
    SceneTestContext m_context;
    // Made anew by init for each test and each table row, so the undo history and the objects
    // start fresh.
    std::unique_ptr<SceneDocument> m_scene;
    // Test names to kind and number. The numbers are valid only for the current m_scene, and
    // deleteAndPasteByNumber adds the objects it pastes.
    QHash<QString, MapObjectRef> m_objects;
};

// Runs once, before the first init, so the documents made there already find the context in place.
void TestMapSteps::initTestCase()
{
    m_context.packId = QStringLiteral("pack");
    EditorContext::setInstance(&m_context);
}

// Builds the same small scene for each row: three map props, two actors, two regions and a route
// of three nodes. The expected strings in the tables are worked out from these places, so changing
// one here means changing them too.
void TestMapSteps::init()
{
    m_scene = std::make_unique<SceneDocument>(
        nullptr, SceneDocument::ActivePack { m_context.packId, m_context.packPath });
    // The message carries name and orientation, while the place goes to placeMapProp separately.
    // The number is read once the prop is in the scene and is what the tests use from then on.
    const auto place = [this](const char *name, const ruravor::PropDef &def, const QVector3 &at,
                              int orientation) {
        ruravor::PropInstance message;
        message.set_name(name);
        message.set_orientation(ruravor::Orientation(orientation));
        auto *prop = new PropInstance(&def, m_context.packId, &message, true, false, nullptr);
        m_scene->mapObjects().placeMapProp(prop, at, -1, nullptr);
        m_objects.insert(name, { SceneObjectKind::PlacedObject, prop->uniqueId() });
    };
    place("crate", propDef("crate", ruravor::MAPLAYER_PROPS, { 0, 1, 2, 3 }), QVector3(4, 0, 4),
          ruravor::ORIENTATION_S);
    // Stored facing west, though its definition draws the south view only.
    place("sign", propDef("sign", ruravor::MAPLAYER_PROPS, { 2 }), QVector3(8, 0, 8),
          ruravor::ORIENTATION_W);
    // A light has all four views, so when a rotate leaves it alone, that is due to its layer and
    // not to a missing view.
    place("lamp", propDef("lamp", ruravor::MAPLAYER_LIGHTS, { 0, 1, 2, 3 }), QVector3(1, 0, 1),
          ruravor::ORIENTATION_S);
    ruravor::PropDef guardDef = propDef("guard", ruravor::MAPLAYER_CHARACTERS, { 0, 1, 2, 3 });
    PropInstance *guard =
        m_scene->actors().addActor(QVector3(3, 0, 3), &guardDef, nullptr, nullptr);
    QVERIFY(guard);
    m_objects.insert("guard", { SceneObjectKind::PlacedObject, guard->uniqueId() });
    // A second actor of the same definition gives the actors an order, so an undo that puts the
    // guard back behind the porter shows up in savedForm.
    PropInstance *porter =
        m_scene->actors().addActor(QVector3(2, 0, 6), &guardDef, nullptr, nullptr);
    m_objects.insert("porter", { SceneObjectKind::PlacedObject, porter->uniqueId() });

    RegionData *region = m_scene->mapObjects().addRegion(QVector3(10, 0, 5), nullptr, false);
    // The size is set directly on the field, so the far corner has to be worked out afterwards,
    // and only then are listeners told. Here 10,5 with size 3,2 gives the corner 13,7.
    region->size = QVector3(3, 0, 2);
    region->placeFarCorner();
    region->tellChanged();
    m_objects.insert("gate", { SceneObjectKind::Region, region->uniqueId() });
    ruravor::PathRoute route;
    // The nodes stand at 0,9, 1,9 and 2,9 in x and z, so each can be told apart by its x.
    for (int i = 0; i < 3; ++i) {
        ruravor::PathNode *node = route.add_nodes();
        node->set_index(i);
        node->mutable_position()->set_x(float(i));
        node->mutable_position()->set_z(9.0f);
    }
    RouteData *added = m_scene->mapObjects().addPatrolRoute(&route);
    // The route has no entry of its own: steps name its nodes, and the route is reached through
    // them.
    m_objects.insert("first node", { SceneObjectKind::RouteNode, added->nodes.at(0)->uniqueId() });
    m_objects.insert("second node", { SceneObjectKind::RouteNode, added->nodes.at(1)->uniqueId() });
    m_objects.insert("third node", { SceneObjectKind::RouteNode, added->nodes.at(2)->uniqueId() });
    // A second region after the gate, so that deleting the gate and undoing it has a row order to
    // restore.
    RegionData *dock = m_scene->mapObjects().addRegion(QVector3(0, 0, 12), nullptr, false);
    m_objects.insert("dock", { SceneObjectKind::Region, dock->uniqueId() });
}

// The references go with the document, since their numbers mean nothing in the next one.
void TestMapSteps::cleanup()
{
    m_scene.reset();
    m_objects.clear();
}

// Returns "gone" for a number the model no longer knows, so tests can compare a lost object like
// any other state. A placed object is read twice, from its fields and from its message; if they
// differ, the result names both and matches no expected string, so the failure shows which side is
// stale.
QString TestMapSteps::stored(const QString &name) const
{
    const MapObjectRef object = ref(name);
    const SceneModel *model = m_scene->sceneModel();
    switch (object.kind) {
    case SceneObjectKind::PlacedObject: {
        const PlacedObject *placed = model->placedObject(object.id);
        if (!placed)
            return QStringLiteral("gone");
        const ruravor::PropInstance &message = *placed->instanceData();
        const ruravor::Vector &point = message.gridpoint();
        const QString fields = QStringLiteral("%1,%2,%3 o%4 lod%5")
                                   .arg(number(placed->position().x), number(placed->position().y),
                                        number(placed->position().z))
                                   .arg(placed->orientation())
                                   .arg(placed->lod());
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
        // The region is written out as a save would do it, into a message that this function owns
        // and frees.
        const std::unique_ptr<ruravor::RegionDef> message(region->toRegionDef());
        const ruravor::Rect &rect = message->position();
        // The saved rectangle starts at the near corner and its y and height are the scene's z,
        // while the region's own position is the far corner. The untouched gate therefore reads
        // "10,5 size 3,2 corner 13,7".
        return QStringLiteral("%1,%2 size %3,%4 corner %5,%6")
            .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()),
                 number(region->position.x), number(region->position.z));
    }
    case SceneObjectKind::RouteNode: {
        const RouteNodeData *node = model->routeNode(object.id);
        if (!node)
            return QStringLiteral("gone");
        const std::unique_ptr<ruravor::PathNode> message(node->writeToPathNode());
        // Only x and z are shown; a node's height is not part of the comparison.
        return QStringLiteral("%1,%2").arg(number(message->position().x()),
                                           number(message->position().z()));
    }
    default:
        return QString();
    }
}

// Each entry of changed is a name, an equals sign and the string stored should return. Entries of
// one kind have to follow the order of objects, since the signal's numbers are compared in that
// order.
void TestMapSteps::stepsChangeTheDataByNumber_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("objects");
    QTest::addColumn<QVector3>("vector");
    QTest::addColumn<int>("value");
    // The objects the step changes, as stored after it; the others stay as they were.
    QTest::addColumn<QStringList>("changed");

    // The offset 1,0,2 is added to each place: the crate goes from 4,0,4 to 5,0,6 and the guard
    // from 3,0,3 to 4,0,5. Orientation 2 is the south they started with.
    QTest::newRow("move a prop and an actor")
        << Step::Move << QStringList { "crate", "guard" } << QVector3(1, 0, 2) << 0
        << QStringList { "crate=5,0,6 o2 lod0", "guard=4,0,5 o2 lod0" };
    // Three kinds in one step, so three signals are expected. The sign keeps orientation 3, west,
    // as a move must not settle it on a view it has.
    QTest::newRow("move a region and route nodes with a prop")
        << Step::Move << QStringList { "gate", "first node", "second node", "sign" }
        << QVector3(-1, 0, 1) << 0
        << QStringList { "gate=9,6 size 3,2 corner 12,8", "first node=-1,10", "second node=0,10",
                         "sign=7,0,9 o3 lod0" };
    // Only the far corner follows the vector: size 3,2 grows by 2,1 to 5,3, the near corner stays
    // at 10,5 and the far one moves from 13,7 to 15,8.
    QTest::newRow("resize a region by its corner")
        << Step::Resize << QStringList { "gate" } << QVector3(2, 0, 1) << 0
        << QStringList { "gate=10,5 size 5,3 corner 15,8" };
    // Here the vector is the target and not an offset, so both objects end at 6,1,7 wherever they
    // stood before.
    QTest::newRow("put objects at a position")
        << Step::Place << QStringList { "lamp", "second node" } << QVector3(6, 1, 7) << 0
        << QStringList { "lamp=6,1,7 o2 lod0", "second node=6,7" };
    // The value 1 takes the crate and the guard from orientation 2 to 1. The lamp and the gate are
    // passed to the step but missing from the expected changes, so they may neither change nor be
    // named by a signal.
    QTest::newRow("rotate a prop and an actor; a light and a region keep theirs")
        << Step::Rotate << QStringList { "crate", "lamp", "guard", "gate" } << QVector3() << 1
        << QStringList { "crate=4,0,4 o1 lod0", "guard=3,0,3 o1 lod0" };
    // The sign has a view for 2 only, so asking for 0 ends at 2. Its stored 3 has no view either,
    // and undo must still return to 3, which a step that looked for the nearest view again would
    // miss.
    QTest::newRow("rotate to a turn without a view; undo gives back the stored one")
        << Step::Rotate << QStringList { "sign" } << QVector3() << 0
        << QStringList { "sign=8,0,8 o2 lod0" };
    // The lamp takes a level although it takes no turn. A route node has none, so no signal for
    // its kind is expected.
    QTest::newRow("level of detail of a prop, a light and an actor")
        << Step::Lod << QStringList { "crate", "lamp", "guard", "first node" } << QVector3() << 2
        << QStringList { "crate=4,0,4 o2 lod2", "lamp=1,0,1 o2 lod2", "guard=3,0,3 o2 lod2" };
}

// Takes the state of all named objects, pushes one step, then checks state and signals after the
// push, the undo and the redo. Because the whole map is compared, a change to an object the step
// did not name fails as well.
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
    // Built from objects and not from changed, so the command also gets the references it is
    // expected to pass over.
    QList<MapObjectRef> refs;
    for (const QString &name : objects)
        refs.append(ref(name));

    QUndoCommand *command = nullptr;
    switch (step) {
    case Step::Move:
    case Step::Resize:
        // Move, Resize and Place share one command: its fourth argument makes the vector a
        // position instead of an offset, and its fifth applies the vector to the region's size.
        command =
            new CommandPropInstanceMove(m_scene.get(), refs, vector, false, step == Step::Resize);
        break;
    case Step::Place:
        command = new CommandPropInstanceMove(m_scene.get(), refs, vector, true);
        break;
    case Step::Rotate:
        command = new CommandPropInstanceRotate(m_scene.get(), refs, value);
        break;
    case Step::Lod:
        command = new CommandPropInstanceLOD(m_scene.get(), refs, value);
        break;
    }
    const bool turns = step == Step::Rotate || step == Step::Lod;

    SceneModel *model = m_scene->sceneModel();
    // The spies are set up before the push, since the push already runs the step and sends its
    // signals.
    QSignalSpy changes(model, &SceneModel::objectsChanged);
    QSignalSpy going(model, &SceneModel::objectsAboutToChange);
    // QCOMPARE and QVERIFY2 leave only this lambda when they fail, so the callers ask
    // currentTestFailed before they go on. The spies are emptied at the end, so each check sees
    // the signals of one push, undo or redo.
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
        // An undo has to name the same numbers in the same order as the step itself, as told is
        // never changed between the checks.
        QCOMPARE(signalled, told);
        // A turn or a level lets the views drop what the objects showed first.
        QCOMPARE(going.size(), turns ? 1 : 0);
        if (turns)
            QCOMPARE(going.first().at(1).value<QList<int>>(),
                     told.value(SceneObjectKind::PlacedObject));
        changes.clear();
        going.clear();
    };

    m_scene->pushStep(command);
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

// The history holds numbers, not pointers, so an object that vanished between a step and its undo
// has to be passed over while the rest is still restored.
void TestMapSteps::stepsSkipWhatTheSceneLost()
{
    const QString crate = stored("crate");
    m_scene->pushStep(new CommandPropInstanceMove(
        m_scene.get(), { ref("crate"), ref("gate"), ref("guard") }, QVector3(1, 0, 0), false));
    m_scene->pushStep(
        new CommandPropInstanceRotate(m_scene.get(), { ref("crate"), ref("guard") }, 3));
    // The region and the actor go outside the history: the steps act on what is left.
    m_scene->mapObjects().removeRegion(
        static_cast<RegionData *>(m_scene->sceneModel()->region(ref("gate").id)));
    m_scene->actors().removeActor(
        m_scene->mapObjects().findPropInstanceByUniqueId(ref("guard").id));
    stack()->undo();
    stack()->undo();
    QCOMPARE(stored("crate"), crate);
    stack()->redo();
    stack()->redo();
    // Both steps are back on the crate: the move from 4,0,4 to 5,0,4 and the turn from 2 to 3. The
    // missing gate and guard held up neither.
    QCOMPARE(stored("crate"), QStringLiteral("5,0,4 o3 lod0"));
}

// Gives the whole scene as text, one line per object, so that two states compare with a single
// QCOMPARE. Numbers are part of each line: an undo that restored an equal object under a new
// number would not match.
QString TestMapSteps::savedForm() const
{
    QStringList lines;
    const auto message = [](const google::protobuf::Message &stored) {
        return QString::fromStdString(stored.ShortDebugString());
    };
    QList<int> props = m_scene->sceneMap()->propInstances().keys();
    // Sorted so that the text does not hang on the order in which the map keeps its props.
    // Regions, routes and actors are walked by row instead, because their order is part of what an
    // undo must restore.
    std::sort(props.begin(), props.end());
    for (int id : std::as_const(props))
        lines << QStringLiteral("prop %1 %2")
                     .arg(id)
                     .arg(message(*m_scene->sceneMap()->propInstances().value(id)->instanceData()));
    for (int row = 0; row < m_scene.get()->mapObjects().regionCount(); ++row) {
        const RegionData *region = m_scene->mapObjects().getRegionAt(row);
        const std::unique_ptr<ruravor::RegionDef> stored(region->toRegionDef());
        lines << QStringLiteral("region %1 %2").arg(region->uniqueId()).arg(message(*stored));
    }
    for (int row = 0; row < m_scene.get()->mapObjects().patrolRouteCount(); ++row) {
        const RouteData *route = m_scene->mapObjects().getPatrolRouteAt(row);
        const std::unique_ptr<ruravor::PathRoute> stored(route->writeToPathRoute());
        // The node numbers are listed beside the route, in the route's order, so a node that comes
        // back at the wrong index or under another number changes the line.
        QStringList nodes;
        for (const RouteNodeData *node : route->nodes)
            nodes << QString::number(node->uniqueId());
        lines << QStringLiteral("route %1 %2").arg(nodes.join(','), message(*stored));
    }
    for (int row = 0; row < m_scene.get()->actors().actorCount(); ++row) {
        const PropInstance *actor = m_scene->actors().getActorAt(row);
        lines << QStringLiteral("actor %1 %2")
                     .arg(actor->uniqueId())
                     .arg(message(*actor->instanceData()));
    }
    return lines.join('\n');
}

QMap<SceneObjectKind, QList<int>> TestMapSteps::toldOnce(const QSignalSpy &spy)
{
    // Objects come back in their places' order: the numbers are compared sorted.
    QMap<SceneObjectKind, QList<int>> told;
    for (const QList<QVariant> &call : spy) {
        const auto kind = call.at(0).value<SceneObjectKind>();
        QList<int> ids = call.at(1).value<QList<int>>();
        std::sort(ids.begin(), ids.end());
        // A kind told a second time gets the list -1, which no expected list equals, so the
        // comparison fails without a check of its own here.
        told.insert(kind, told.contains(kind) ? QList<int> { -1 } : ids);
    }
    return told;
}

// Delete rows leave pasted empty and are judged by savedForm and the signals alone.
void TestMapSteps::deleteAndPasteByNumber_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("objects");
    // After a paste, the pasted objects as stored (new numbers), in the step's order; a node's
    // place is its index in its route.
    QTest::addColumn<QStringList>("pasted");

    QTest::newRow("delete a prop") << Step::Delete << QStringList { "crate" } << QStringList();
    QTest::newRow("delete props and the first actor")
        << Step::Delete << QStringList { "lamp", "guard", "crate" } << QStringList();
    // Named against their row order, so an undo that simply added them back in the order given
    // would swap the two actors.
    QTest::newRow("delete both actors, the later first")
        << Step::Delete << QStringList { "porter", "guard" } << QStringList();
    QTest::newRow("delete the middle node and the first region")
        << Step::Delete << QStringList { "second node", "gate" } << QStringList();
    // The third node is named twice but may be deleted and signalled only once. The second node
    // stays, so the undo has to put one node before it and one after.
    QTest::newRow("delete a route's nodes last first, named twice")
        << Step::Delete << QStringList { "third node", "first node", "third node" }
        << QStringList();
    QTest::newRow("delete every kind at once")
        << Step::Delete
        << QStringList { "sign", "guard", "dock", "first node", "second node", "third node" }
        << QStringList();
    // The name is not in m_objects, so the test passes a number the scene does not have and
    // expects no signal at all.
    QTest::newRow("delete what the scene lacks: nothing")
        << Step::Delete << QStringList { "nothing" } << QStringList();
    // The paste offset is 3,0,1, which takes the crate from 4,0,4 to 7,0,5 and the guard from
    // 3,0,3 to 6,0,4.
    QTest::newRow("paste a prop and an actor") << Step::Paste << QStringList { "crate", "guard" }
                                               << QStringList { "7,0,5 o2 lod0", "6,0,4 o2 lod0" };
    // Copied nodes join the end of the route they came from: it has nodes 0 to 2, so the copies
    // get 3 and 4. The gate's far corner moves with it, from 13,7 to 16,8.
    QTest::newRow("paste a region and nodes")
        << Step::Paste << QStringList { "gate", "first node", "third node" }
        << QStringList { "13,6 size 3,2 corner 16,8", "node 3 at 3,10", "node 4 at 5,10" };
}

// Runs one delete or paste through push, undo and redo. savedForm has to return to the text from
// before the push, then to the text from after it, and each stage has to send only the signals of
// its own direction.
void TestMapSteps::deleteAndPasteByNumber()
{
    QFETCH(Step, step);
    QFETCH(QStringList, objects);
    QFETCH(QStringList, pasted);

    QList<MapObjectRef> refs;
    // The numbers each kind's signals name, in the step's order, each once.
    QMap<SceneObjectKind, QList<int>> named;
    for (const QString &name : objects) {
        const MapObjectRef object = m_objects.value(name, { SceneObjectKind::PlacedObject, -5 });
        refs.append(object);
        // A name given twice is counted once and an unknown one not at all, which is what the
        // signals are expected to do.
        if (m_objects.contains(name) && !named.value(object.kind).contains(object.id))
            named[object.kind].append(object.id);
    }
    // Sorted to match toldOnce, since an undo may report its objects in another order than the
    // delete did.
    for (QList<int> &ids : named)
        std::sort(ids.begin(), ids.end());
    const QVector3 offset(3, 0, 1);
    QUndoCommand *command = step == Step::Delete
        ? static_cast<QUndoCommand *>(new CommandPropInstanceDeleteActive(m_scene.get(), refs))
        : new CommandPropInstancePaste(m_scene.get(), m_scene->mapObjects().copyMapObjects(refs),
                                       offset);
    QCOMPARE(command->text(),
             step == Step::Delete ? QStringLiteral("Delete") : QStringLiteral("Paste"));

    SceneModel *model = m_scene->sceneModel();
    QSignalSpy added(model, &SceneModel::objectsAdded);
    QSignalSpy going(model, &SceneModel::objectsAboutToBeRemoved);
    QSignalSpy gone(model, &SceneModel::objectsRemoved);
    // Reads the three spies and empties them, so each call covers only what happened since the
    // last one.
    const auto spied = [&] {
        QMap<QString, QMap<SceneObjectKind, QList<int>>> told { { "added", toldOnce(added) },
                                                                { "going", toldOnce(going) },
                                                                { "gone", toldOnce(gone) } };
        added.clear();
        going.clear();
        gone.clear();
        return told;
    };
    const QString before = savedForm();
    const QMap<SceneObjectKind, QList<int>> none;

    m_scene->pushStep(command);
    const QString after = savedForm();
    if (step == Step::Delete) {
        for (const QString &name : objects) {
            if (m_objects.contains(name))
                QCOMPARE(stored(name), QStringLiteral("gone"));
        }
        QCOMPARE(spied(),
                 (QMap<QString, QMap<SceneObjectKind, QList<int>>> {
                     { "added", none }, { "going", named }, { "gone", named } }));
        // The undo of a delete adds the objects again under their old numbers, so named serves
        // here as well.
        stack()->undo();
        QCOMPARE(savedForm(), before);
        QCOMPARE(spied(),
                 (QMap<QString, QMap<SceneObjectKind, QList<int>>> {
                     { "added", named }, { "going", none }, { "gone", none } }));
    } else {
        const auto *paste = static_cast<const CommandPropInstancePaste *>(command);
        QStringList shown;
        QMap<SceneObjectKind, QList<int>> made;
        for (const MapObjectRef &object : paste->pasted()) {
            made[object.kind].append(object.id);
            // A pasted number must be new across all kinds, not just its own. Objects pasted
            // earlier in this loop count too, as they are entered into m_objects below.
            QVERIFY(!std::any_of(m_objects.cbegin(), m_objects.cend(),
                                 [&](const MapObjectRef &old) { return old.id == object.id; }));
            const QString name = QStringLiteral("pasted %1").arg(object.id);
            m_objects.insert(name, object);
            if (object.kind == SceneObjectKind::RouteNode) {
                const auto *node = static_cast<const RouteNodeData *>(model->routeNode(object.id));
                // The index is looked up in the node's own route, which shows where the paste put
                // it there.
                shown << QStringLiteral("node %1 at %2")
                             .arg(node->route->nodes.indexOf(node))
                             .arg(stored(name));
            } else {
                shown << stored(name);
            }
        }
        QCOMPARE(shown, pasted);
        for (QList<int> &ids : made)
            std::sort(ids.begin(), ids.end());
        // New object ids: a copy names nothing the source's references name.
        for (const QString &name : objects) {
            const MapObjectRef object = ref(name);
            // The copy is found by the position of its source's name, so pasted() has to keep the
            // order of objects, and a paste row must not name an object twice.
            if (object.kind == SceneObjectKind::PlacedObject)
                QVERIFY(model->placedObject(object.id)->instanceData()->idref().id()
                        != model->placedObject(paste->pasted().at(objects.indexOf(name)).id)
                               ->instanceData()
                               ->idref()
                               .id());
        }
        QCOMPARE(spied(),
                 (QMap<QString, QMap<SceneObjectKind, QList<int>>> {
                     { "added", made }, { "going", none }, { "gone", none } }));
        stack()->undo();
        QCOMPARE(savedForm(), before);
        QCOMPARE(spied(),
                 (QMap<QString, QMap<SceneObjectKind, QList<int>>> {
                     { "added", none }, { "going", made }, { "gone", made } }));
        // From here on named holds the numbers the paste made, so the redo below can be checked in
        // one way for both steps.
        named = made;
    }
    // A redo does it again to the same numbers.
    stack()->redo();
    QCOMPARE(savedForm(), after);
    // A redone delete removes and a redone paste adds; the other direction has to stay silent.
    const QMap<SceneObjectKind, QList<int>> removed = step == Step::Delete ? named : none;
    const QMap<SceneObjectKind, QList<int>> back = step == Step::Delete ? none : named;
    QCOMPARE(spied(),
             (QMap<QString, QMap<SceneObjectKind, QList<int>>> {
                 { "added", back }, { "going", removed }, { "gone", removed } }));
}

void TestMapSteps::pasteBringsBackItsRoute()
{
    // Nodes copied from a route deleted since: the paste makes one route for them, its undo
    // takes that route away, and a redo brings it back under the same id.
    HeldMapObjects copied =
        m_scene->mapObjects().copyMapObjects({ ref("first node"), ref("second node") });
    // Taken out directly and not by a step, so no undo can bring the old route back and the paste
    // has to make its own.
    m_scene->mapObjects().removePatrolRoute(m_scene->mapObjects().getPatrolRouteAt(0));
    QCOMPARE(sceneGroup(m_scene.get(), SceneDataKind::Path)->rowCount(), 0);
    const QString before = savedForm();
    auto *paste = new CommandPropInstancePaste(m_scene.get(), copied, QVector3());
    m_scene->pushStep(paste);
    QCOMPARE(sceneGroup(m_scene.get(), SceneDataKind::Path)->rowCount(), 1);
    const RouteData *route = m_scene->mapObjects().getPatrolRouteAt(0);
    // Only the two copied nodes are in the new route; the third went with the old one.
    QCOMPARE(route->nodes.size(), 2);
    const QString after = savedForm();
    stack()->undo();
    QCOMPARE(savedForm(), before);
    stack()->redo();
    // The text holds the node numbers and the route's message, so a redo that made a fresh route
    // instead of restoring this one would differ.
    QCOMPARE(savedForm(), after);
}

void TestMapSteps::addStepWithoutView_data()
{
    QTest::addColumn<bool>("actor");
    QTest::newRow("prop") << false;
    QTest::newRow("actor") << true;
}

// Places a prop or an actor through the command alone and follows it by its number through undo
// and redo.
void TestMapSteps::addStepWithoutView()
{
    // No window and no view: the step places on the scene's data and finds its object again
    // by number after an undo.
    QFETCH(bool, actor);
    const ruravor::PropDef def =
        propDef("barrel", actor ? ruravor::MAPLAYER_CHARACTERS : ruravor::MAPLAYER_PROPS, { 0, 2 });
    auto *add = new CommandPropInstanceAdd(m_scene.get(), &def, m_context.packId, QVector3(5, 0, 7),
                                           actor, nullptr);
    SceneModel *model = m_scene->sceneModel();
    const QList<int> before = model->placedObjects().keys();
    const QString saved = savedForm();

    m_scene->pushStep(add);
    // The number is read after the push, because the object is made when the step first runs.
    const int id = add->createdId();
    QVERIFY(id != 0);
    QCOMPARE(model->placedObjects().size(), before.size() + 1);
    auto *placed = static_cast<PropInstance *>(model->placedObject(id));
    QVERIFY(placed);
    QCOMPARE(placed->isActor(), actor);
    QCOMPARE(placed->position(), QVector3(5, 0, 7));
    // Actors are known to the model but are not among the map's props, so the two lists have to
    // disagree for them.
    QCOMPARE(m_scene->sceneMap()->propInstances().contains(id), !actor);
    const QString added = savedForm();

    stack()->undo();
    QCOMPARE(model->placedObjects().keys(), before);
    QVERIFY(!m_scene->sceneMap()->propInstances().contains(id));
    QCOMPARE(savedForm(), saved);
    // The redo has to bring the object back under the number it first had, or later steps in the
    // history that name it would miss it.
    stack()->redo();
    QVERIFY(model->placedObject(id));
    QCOMPARE(savedForm(), added);
}

void TestMapSteps::heldStepsHearDefinitionRefreshes()
{
    // A deleted crate and a placed barrel wait in the history. A refresh without a window finds
    // no pack: each keeps its definition and one warning names both families.
    m_scene->pushStep(new CommandPropInstanceDeleteActive(m_scene.get(), { ref("crate") }));
    const ruravor::PropDef barrel = propDef("barrel", ruravor::MAPLAYER_PROPS, { 0 });
    m_scene->pushStep(new CommandPropInstanceAdd(m_scene.get(), &barrel, m_context.packId,
                                                 QVector3(5, 0, 7), false, nullptr));
    // Announced before the refresh because the test fails if the message does not come. The
    // pattern wants both names in one warning, barrel first although the crate was deleted before
    // it was placed.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("no longer found.*\\(\"barrel\", \"crate\"\\)"));
    // The refresh is opened and closed round the announcement, which reaches the definitions held
    // by steps in the history.
    CommandContext::beginPropDefRefresh();
    PropDefRefreshes::instance()->announce();
    CommandContext::endPropDefRefresh();

    // The first undo takes the barrel away and the second brings the crate back, so the crate
    // checked below is the one the delete step held during the refresh.
    stack()->undo();
    stack()->undo();
    auto *crate = static_cast<PropInstance *>(m_scene->sceneModel()->placedObject(ref("crate").id));
    QVERIFY(crate && crate->propDef());
    QCOMPARE(crate->propDef()->ui_name(), std::string("crate"));
}

QTEST_MAIN(TestMapSteps)
#include "tst_mapsteps.moc"
