// The scene's data changed through its commands without a window, on the example scene: each
// kind of change undone, done again and saved, the counts of the scene's names right after
// each, and jumps across all of them at once.
#include "commandscenesettings.h"
#include "editorcontext.h"
#include "propinstance.h"
#include "regiondata.h"
#include "reporter.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenefixture.h"
#include "scenemap.h"
#include "scenemapobjects.h"
#include "scenemapstep.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "stringconversion.h"
#include "testfiles.h"
#include "triggerdata.h"

#include <functional>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QUndoStack>
#include <QtTest>

namespace {

// One entry of the table of changes. The functions capture nothing and get the document as a
// parameter, so an entry works on a newly opened scene, on one that earlier entries have changed,
// and on one read again from disk.
struct Change
{
    const char *name;
    // Must push exactly one step that really changes something: eachChange() expects a history of
    // one, and jumpsAcrossEveryChange() as many steps as there are entries.
    std::function<void(SceneDocument *)> make;
    // What the change must have done.
    std::function<bool(const SceneDocument *)> done;
};

// Asks the model's running count of uses, which is kept apart from the lists of names: a name can
// be gone from its list and still be counted.
int uses(const SceneDocument *scene, SceneNameKind kind, const char *name)
{
    return scene->sceneModel()->nameUses().count(kind, QString::fromUtf8(name));
}

// Gives 0 when the list is empty. New entries go to the end of their list, so the first id still
// belongs to the scene file's own entry after the "create" changes have run.
int firstId(const SceneDocument *scene, SceneObjectKind kind)
{
    return scene->sceneModel()->dataList(kind).ids().value(0, 0);
}

// Takes the first match, as names need not be unique: after the duplicate change two triggers
// share one. A null result means none has the name, and the duplicate change below uses the result
// without a test, so the example scene must have "Guard Warns".
const TriggerData *triggerNamed(const SceneDocument *scene, const QString &name)
{
    for (const TriggerData *data : scene->sceneModel()->triggers()) {
        if (data->name() == name)
            return data;
    }
    return nullptr;
}

// In the order a session could make them one after another.
const QList<Change> &changes()
{
    using K = SceneObjectKind;
    // Built once, on the first call, and shared by both tests. Every entry has to work both alone
    // on a fresh scene and after all those above it, which is why several checks accept two
    // outcomes, such as a variable under its old or its new name. A new entry must keep to both
    // uses.
    static const QList<Change> all {
        { "create event",
          [](SceneDocument *s) {
              // An event is handed over as its bare name, while variables and goals go in as
              // serialized messages.
              s->pushStep(CommandSceneRecords::addEntry(s, "Create Event", K::Event, "Storm"));
          },
          [](const SceneDocument *s) { return s->names().events().endsWith("Storm"); } },
        { "create variable",
          [](SceneDocument *s) {
              ruravor::TsVariant variable;
              variable.set_int_value(4);
              // The name lies in the variable reference and the start value in a field beside it,
              // so one message carries both; the check finds the variable by the one and reads the
              // other.
              variable.mutable_variableref_value()->set_name("tide");
              variable.mutable_variableref_value()->set_scope(ruravor::TsVariableScope_Scene);
              // The partial form does not insist that required fields are set.
              s->pushStep(CommandSceneRecords::addEntry(s, "Create Variable", K::Variable,
                                                        variable.SerializePartialAsString()));
          },
          [](const SceneDocument *s) {
              return s->names().findVariable("tide")
                  && s->names().findVariable("tide")->int_value() == 4;
          } },
        { "create goal",
          [](SceneDocument *s) {
              ruravor::SceneGoal goal;
              goal.set_name("Find the boat");
              goal.set_type(ruravor::GoalType_Secondary);
              goal.set_status(ruravor::GoalStatus_Hidden);
              s->pushStep(CommandSceneRecords::addEntry(s, "Create Goal", K::Goal,
                                                        goal.SerializePartialAsString()));
          },
          [](const SceneDocument *s) { return s->names().findGoal("Find the boat") != nullptr; } },
        { "create tag",
          [](SceneDocument *s) {
              // The last argument says whether the scene gets the tag (true) or loses it (false,
              // as in the delete further down).
              s->pushStep(CommandSceneRecords::sceneTag(s, "Create Tag", "Lantern", true));
          },
          [](const SceneDocument *s) {
              // Only the scene carries the new tag, and that alone counts as one use.
              return s->sceneModel()->tagsOf(SceneNameUser::scene()).contains("Lantern")
                  && uses(s, SceneNameKind::Tag, "Lantern") == 1;
          } },
        { "create trigger",
          [](SceneDocument *s) {
              // The message dies when this function returns, while undo and redo come later, so
              // the step must not depend on the pointer it is given.
              std::unique_ptr<ruravor::TsTriggerDef> made = s->scripts().boundTrigger(nullptr);
              made->set_name("NewTrigger 1");
              s->pushStep(CommandSceneRecords::addTriggers(s, "Create Trigger", { made.get() }));
          },
          [](const SceneDocument *s) {
              return s->sceneModel()->triggers().last()->name() == "NewTrigger 1";
          } },
        // The copy names both variables as the original does: their counts go up.
        { "duplicate a trigger naming variables",
          [](SceneDocument *s) {
              s->pushStep(CommandSceneRecords::addTriggers(
                  s, "Duplicate Trigger", { &triggerNamed(s, "Guard Warns")->stored() }));
          },
          [](const SceneDocument *s) {
              // The copy goes to the end of the list under the same name but with an object id of
              // its own. Its use of pierOpen comes on top of the two there were: 2 + 1 = 3.
              const QList<TriggerData *> triggers = s->sceneModel()->triggers();
              return triggers.last()->name() == "Guard Warns"
                  && triggers.last()->objectId() != triggers.first()->objectId()
                  && uses(s, SceneNameKind::Variable, "pierOpen") == 3;
          } },
        { "edit variable",
          [](SceneDocument *s) {
              // Works on a copy of the message. Writing to the document's own variable would
              // change the scene outside the history, and undo would have no old value to go back
              // to.
              ruravor::TsVariant variable = *s->names().findVariable("pierOpen");
              variable.set_bool_value(true);
              s->pushStep(CommandSceneRecords::replaceEntry(s, "Edit Variable", K::Variable,
                                                            firstId(s, K::Variable),
                                                            variable.SerializePartialAsString()));
          },
          [](const SceneDocument *s) {
              return s->names().findVariable("pierOpen")->bool_value();
          } },
        { "edit goal",
          [](SceneDocument *s) {
              ruravor::SceneGoal goal = *s->names().findGoal("Reach the pier");
              goal.set_description("Past the guard");
              // The whole goal is replaced, so it starts from a copy of the present one to keep
              // its name, type and status.
              s->pushStep(CommandSceneRecords::replaceEntry(
                  s, "Edit Goal", K::Goal, firstId(s, K::Goal), goal.SerializePartialAsString()));
          },
          [](const SceneDocument *s) {
              return s->names().findGoal("Reach the pier")->description() == "Past the guard";
          } },
        { "edit lighting",
          [](SceneDocument *s) {
              SceneSettings settings = s->sceneModel()->settings();
              // 0.25 is exact in binary, so the plain comparison below also holds after the value
              // has been written to the file and read back.
              settings.lighting.directionX = 0.25f;
              s->pushStep(new CommandSceneSettings(s, "Edit Map Lighting", settings));
          },
          [](const SceneDocument *s) {
              return s->sceneModel()->settings().lighting.directionX == 0.25f;
          } },
        // Both triggers name the variable twice between them; they follow the rename.
        { "rename variable",
          [](SceneDocument *s) {
              s->pushStep(RenameSceneEntry(s, "Rename Variable", K::Variable,
                                           firstId(s, K::Variable), "pierUnlocked"));
          },
          [](const SceneDocument *s) {
              // Alone, the rename finds two uses; in the long run the duplicated trigger has added
              // a third. Hence at least two, while the old name must be down to none.
              return s->names().findVariable("pierUnlocked") && !s->names().findVariable("pierOpen")
                  && uses(s, SceneNameKind::Variable, "pierUnlocked") >= 2
                  && uses(s, SceneNameKind::Variable, "pierOpen") == 0;
          } },
        { "rename event",
          [](SceneDocument *s) {
              // "Storm" was put at the end, so in the long run too the first event is still
              // "Bell".
              s->pushStep(
                  RenameSceneEntry(s, "Rename Event", K::Event, firstId(s, K::Event), "Gong"));
          },
          [](const SceneDocument *s) { return s->names().events().first() == "Gong"; } },
        { "rename goal",
          [](SceneDocument *s) {
              s->pushStep(RenameSceneEntry(s, "Rename Goal", K::Goal, firstId(s, K::Goal),
                                           "Reach the quay"));
          },
          [](const SceneDocument *s) {
              return s->names().findGoal("Reach the quay")
                  && !s->names().findGoal("Reach the pier");
          } },
        // The scene and the guard carry the tag: both carry the new name.
        { "rename tag",
          [](SceneDocument *s) {
              // A tag is addressed by its name, where variables, events and goals are addressed by
              // id.
              s->pushStep(RenameSceneTag(s, "Rename Tag", "Harbour", "Moorings"));
          },
          [](const SceneDocument *s) {
              // init() gives "Harbour" to the scene and to this character, which makes the two
              // uses counted below. A rename that missed the guard would leave one under each
              // name.
              const PropInstance *guard = s->actors().findActorById("65f2a1c0643431a51c000131");
              return guard && guard->getTags() == QStringList { "Moorings" }
              && s->sceneModel()->tagsOf(SceneNameUser::scene()).contains("Moorings")
                  && uses(s, SceneNameKind::Tag, "Moorings") == 2
                  && uses(s, SceneNameKind::Tag, "Harbour") == 0;
          } },
        { "delete trigger",
          [](SceneDocument *s) {
              // The trigger is picked by place, since in the long run its duplicate bears the same
              // name and stays behind at the end. The check therefore looks only at who is first
              // now, and needs at least one trigger to be left.
              s->pushStep(CommandSceneRecords::removeTriggers(
                  s, "Delete Trigger", { s->sceneModel()->triggers().first()->objectId() }));
          },
          [](const SceneDocument *s) {
              return s->sceneModel()->triggers().first()->name() != "Guard Warns";
          } },
        { "delete variable",
          [](SceneDocument *s) {
              s->pushStep(CommandSceneRecords::removeEntry(s, "Delete Variable", K::Variable,
                                                           firstId(s, K::Variable)));
          },
          [](const SceneDocument *s) {
              // Alone, the deleted variable was still pierOpen; after the rename above it was
              // pierUnlocked. Neither may be left.
              return !s->names().findVariable("pierOpen")
                  && !s->names().findVariable("pierUnlocked");
          } },
        { "delete event",
          [](SceneDocument *s) {
              s->pushStep(CommandSceneRecords::removeEntry(s, "Delete Event", K::Event,
                                                           firstId(s, K::Event)));
          },
          [](const SceneDocument *s) {
              return !s->names().events().contains("Bell") && !s->names().events().contains("Gong");
          } },
        { "delete goal",
          [](SceneDocument *s) {
              s->pushStep(
                  CommandSceneRecords::removeEntry(s, "Delete Goal", K::Goal, firstId(s, K::Goal)));
          },
          [](const SceneDocument *s) {
              return !s->names().findGoal("Reach the pier")
                  && !s->names().findGoal("Reach the quay");
          } },
        // The guard still carries the tag: it stays in the list.
        { "delete the scene's tag",
          [](SceneDocument *s) {
              // Read from the scene because the name depends on the run: "Harbour" on a fresh
              // scene, "Moorings" after the rename.
              const QString tag = s->sceneModel()->tagsOf(SceneNameUser::scene()).first();
              s->pushStep(CommandSceneRecords::sceneTag(s, "Delete Tag", tag, false));
          },
          [](const SceneDocument *s) {
              return !s->sceneModel()->tagsOf(SceneNameUser::scene()).contains("Harbour")
                  && !s->sceneModel()->tagsOf(SceneNameUser::scene()).contains("Moorings")
                  && s->names().tags().size() >= 1;
          } },
        // One delete of everything in the lists: each list's entries go one after another, so
        // undo must put each back at the place it had among the others.
        { "delete all at once",
          [](SceneDocument *s) {
              QStringList triggers;
              for (const TriggerData *data : s->sceneModel()->triggers())
                  triggers.append(data->objectId());
              // Entries are named by kind and id together, triggers by their object id and tags by
              // name, so the three go to the command as separate lists.
              QList<QPair<SceneObjectKind, int>> entries;
              for (const K kind : { K::Variable, K::Event, K::Goal }) {
                  for (const int id : s->sceneModel()->dataList(kind).ids())
                      entries.append({ kind, id });
              }
              s->pushStep(
                  CommandSceneRecords::removeAll(s, "Delete Items", triggers, entries,
                                                 s->sceneModel()->tagsOf(SceneNameUser::scene())));
          },
          [](const SceneDocument *s) {
              // Looks at the scene's own tags and not at the list of all tags, where a tag carried
              // by the guard may remain.
              return s->sceneModel()->triggers().isEmpty() && s->names().variables().isEmpty()
                  && s->names().events().isEmpty() && s->names().goals().isEmpty()
                  && s->sceneModel()->tagsOf(SceneNameUser::scene()).isEmpty();
          } },
        // The map's regions and routes, each change a command made before it.
        { "create region",
          [](SceneDocument *s) {
              s->pushStep(CommandSceneMapChange::addRegion(s, "Create Region", QVector3(4, 0, 2)));
          },
          [](const SceneDocument *s) { return s->mapObjects().regionCount() == 2; } },
        { "edit region",
          [](SceneDocument *s) {
              s->pushStep(CommandSceneMapChange::editRegion(
                  s, "Edit Region", s->mapObjects().getRegionAt(0), [](RegionData &region) {
                      // The function changes the region's data for the command, so both new values
                      // belong to one step and one undo takes both back.
                      region.isTeleporter = true;
                      region.size = QVector3(3, 0, 1);
                  }));
          },
          [](const SceneDocument *s) {
              const RegionData *region = s->mapObjects().getRegionAt(0);
              return region && region->isTeleporter && region->size.x == 3;
          } },
        { "delete region",
          [](SceneDocument *s) {
              s->pushStep(CommandSceneMapChange::removeRegion(s, "Delete Region",
                                                              s->mapObjects().getRegionAt(0)));
          },
          [](const SceneDocument *s) {
              // Alone, no region is left and the result is null; in the long run the region
              // created above moves up to the first place. Both pass, as long as it is not "Quay".
              const RegionData *first = s->mapObjects().getRegionAt(0);
              return !first || first->name != "Quay";
          } },
        { "create patrol route",
          [](SceneDocument *s) {
              s->pushStep(
                  CommandSceneMapChange::addRoute(s, "Create Patrol Route", QVector3(5, 0, 5)));
          },
          [](const SceneDocument *s) { return s->mapObjects().patrolRouteCount() == 2; } },
        { "add path node",
          [](SceneDocument *s) {
              s->pushStep(CommandSceneMapChange::addPathNode(
                  s, "Add Path Node", s->mapObjects().getPatrolRouteAt(0), QVector3(6, 0, 2)));
          },
          [](const SceneDocument *s) {
              // The two nodes that init() gives the route and the new one make three.
              const RouteData *route = s->mapObjects().getPatrolRouteAt(0);
              return route && route->nodes.size() == 3;
          } },
        { "edit patrol route",
          [](SceneDocument *s) {
              // A flag and the removal of a node in a single step. The function also gets the
              // map's objects because the node is removed through them.
              s->pushStep(CommandSceneMapChange::editRoute(
                  s, "Delete Path Node", s->mapObjects().getPatrolRouteAt(0),
                  [](RouteData &route, SceneMapObjects &objects) {
                      route.canMoveBeyondNode = true;
                      objects.removePathNode(&route, 0);
                  }));
          },
          [](const SceneDocument *s) {
              // In the long run the route goes from three nodes to two, alone from two to one, so
              // fewer than three fits both.
              const RouteData *route = s->mapObjects().getPatrolRouteAt(0);
              return route && route->canMoveBeyondNode && route->nodes.size() < 3;
          } },
        { "delete patrol route",
          [](SceneDocument *s) {
              s->pushStep(CommandSceneMapChange::removeRoute(s, "Delete Patrol Route",
                                                             s->mapObjects().getPatrolRouteAt(0)));
          },
          [](const SceneDocument *s) {
              // As with the regions: either no route is left, or the one created above is now
              // first.
              const RouteData *first = s->mapObjects().getPatrolRouteAt(0);
              return !first || first->name != "Watch";
          } },
    };
    return all;
}

} // namespace

// Qt Test calls init() and cleanup() around every data row too, so each change starts with its own
// folder and its own packs, and what one row saves cannot reach the next.
class TestSceneRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachChange_data();
    void eachChange();
    void jumpsAcrossEveryChange();
    void changeOfNothingIsNoStep();

private:
    // What the scene holds and how often each of its names is used, a line each.
    static QString described(const SceneDocument *scene);

    // The folder is deleted with this object, so it has to live as long as a test has the scene
    // open.
    std::unique_ptr<QTemporaryDir> m_work;
    SceneTestContext m_context;
    SceneTestReporter m_reporter;
};

void TestSceneRecords::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    // Comes first because the path of the scene file below is built from the context passed here.
    QVERIFY(useExamplePacks(m_work->path(), &m_context));
    EditorContext::setInstance(&m_context);
    Reporter::setInstance(&m_reporter);
    // An event, a goal and a tag the scene and its guard carry beside the example's own.
    const QString path = m_context.packPath + "/data/scenes/dockside.qvt.txt";
    ruravor::SceneDef scene;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), &scene));
    scene.add_mapevents("Bell");
    ruravor::SceneGoal *goal = scene.add_goals();
    goal->set_name("Reach the pier");
    goal->set_type(ruravor::GoalType_Primary);
    goal->set_status(ruravor::GoalStatus_Hidden);
    scene.add_sensetags("Harbour");
    // A region and a patrol route for the map's changes to edit and delete.
    ruravor::RegionDef *region = scene.add_regions();
    region->set_name("Quay");
    region->mutable_idref()->set_id("65f2a1c0643431a51c0009a1");
    region->mutable_position()->set_x(1);
    region->mutable_position()->set_y(1);
    region->mutable_position()->set_width(2);
    region->mutable_position()->set_height(2);
    ruravor::PathRoute *route = scene.add_patrolroutes();
    route->set_name("Watch");
    route->mutable_idref()->set_id("65f2a1c0643431a51c0009a2");
    // Two nodes, at x 1 and x 3; the checks on node counts start from this number.
    for (const int x : { 1, 3 }) {
        ruravor::PathNode *node = route->add_nodes();
        node->mutable_position()->set_x(float(x));
        node->mutable_position()->set_z(2);
    }
    // The guard is found by its id. With the scene's own entry above this makes two uses of
    // "Harbour", the number the tag rename expects.
    for (ruravor::PropInstance &character : *scene.mutable_characters()) {
        if (character.idref().id() == "65f2a1c0643431a51c000131")
            character.add_generaltags("Harbour");
    }
    // Written before any test opens the scene, so the additions are part of its saved state: a
    // fresh document is unmodified and its history empty.
    writeFile(path, sceneTextOf(scene));
}

void TestSceneRecords::cleanup()
{
    // Both instances point to members of this object and are cleared between tests, so nothing
    // outside a test works with them.
    EditorContext::setInstance(nullptr);
    Reporter::setInstance(nullptr);
    m_work.reset();
}

// Puts everything into one text, so that a single comparison covers names, counts, order and
// stored data, and a failure shows the differing text. Anything left out here would go unnoticed
// by the undo, redo and reload checks.
QString TestSceneRecords::described(const SceneDocument *scene)
{
    QStringList lines;
    // A name that is both in the scene and in the fixed list gets two lines, as pierOpen does on a
    // fresh scene. That does no harm, since the texts compared are all made the same way.
    const auto counted = [&](SceneNameKind kind, const QString &kindName,
                             const QStringList &names) {
        for (const QString &name : names)
            lines.append(QStringLiteral("%1 %2 used %3")
                             .arg(kindName, name)
                             .arg(scene->sceneModel()->nameUses().count(kind, name)));
    };
    // With the object ids in list order, an undo that brings a trigger back under a new id or at
    // another place is caught.
    for (const TriggerData *data : scene->sceneModel()->triggers())
        lines.append("trigger " + data->objectId() + " " + data->name());
    QStringList variables;
    for (const ruravor::TsVariant *variable : scene->names().variables())
        variables.append(FromStdString(variable->variableref_value().name()));
    // Every name any change gives or takes, present or not.
    counted(SceneNameKind::Variable, "variable",
            variables + QStringList { "pierOpen", "pierUnlocked", "guardWarnings", "tide" });
    counted(SceneNameKind::Event, "event",
            scene->names().events() + QStringList { "Bell", "Gong" });
    QStringList goals;
    for (const ruravor::SceneGoal *goal : scene->names().goals())
        goals.append(FromStdString(goal->name()));
    counted(SceneNameKind::Goal, "goal", goals);
    // A load lists the scene's own tags first: the list's order is not compared.
    QStringList tags = scene->names().tags();
    tags.sort();
    counted(SceneNameKind::Tag, "tag", tags + QStringList { "Harbour", "Moorings", "Lantern" });
    // Here the order does count, unlike in the full list above: a scene tag put back at another
    // place makes the text differ.
    lines.append("scene tags " + scene->sceneModel()->tagsOf(SceneNameUser::scene()).join(','));
    // sceneMessage() is not a const method, hence the cast. The message's text brings in what has
    // no line above, such as lighting, regions and routes.
    const std::unique_ptr<ruravor::SceneDef> stored =
        const_cast<SceneDocument *>(scene)->sceneMessage();
    lines.append(QString::fromStdString(stored->DebugString()));
    return lines.join('\n');
}

void TestSceneRecords::eachChange_data()
{
    // The row holds only the index; the test looks the entry up in the shared table.
    QTest::addColumn<int>("change");
    for (int i = 0; i < changes().size(); ++i)
        QTest::newRow(changes().at(i).name) << i;
}

void TestSceneRecords::eachChange()
{
    // Takes one change through its whole life: made, undone, redone, saved, saved again after undo
    // and redo, and read back from disk. The texts taken before and after the change are what
    // every later stage is measured against.
    QFETCH(int, change);
    const Change &made = changes().at(change);
    std::unique_ptr<SceneDocument> scene = openExampleScene(m_context);
    QVERIFY(scene);
    QUndoStack *stack = scene->undoStack();
    const QString before = described(scene.get());

    made.make(scene.get());
    QVERIFY(made.done(scene.get()));
    // The whole change must be a single step, or one undo would take back only part of it.
    QCOMPARE(stack->count(), 1);
    QVERIFY(scene->isModified());
    const QString after = described(scene.get());
    // Makes sure described() can see this change at all; otherwise the comparisons after undo and
    // redo would prove nothing.
    QVERIFY(after != before);

    stack->undo();
    QCOMPARE(described(scene.get()), before);
    // Undo leads back to the state that was opened, which counts as unmodified.
    QVERIFY(!scene->isModified());
    stack->redo();
    // Redo must bring back the same object ids and not make new ones, as the ids are part of the
    // text.
    QCOMPARE(described(scene.get()), after);
    QVERIFY(made.done(scene.get()));

    const SaveResult saved = static_cast<Document *>(scene.get())->save();
    QVERIFY2(saved, qPrintable(saved.reason));
    // Undone and done again, the change saves the same bytes.
    const QString sceneFile = scene->filePath();
    // The scene and its map are separate files, so both are compared.
    const QString mapFile = scene->sceneMap()->mapPath();
    const QByteArray savedScene = readFile(sceneFile);
    const QByteArray savedMap = readFile(mapFile);
    stack->undo();
    stack->redo();
    const SaveResult again = static_cast<Document *>(scene.get())->save();
    QVERIFY2(again, qPrintable(again.reason));
    QCOMPARE(readFile(sceneFile), savedScene);
    QCOMPARE(readFile(mapFile), savedMap);
    // The first document is closed before the second opens, so the state checked next can come
    // only from the files.
    scene.reset();
    std::unique_ptr<SceneDocument> reopened = openExampleScene(m_context);
    QVERIFY(reopened);
    QVERIFY(made.done(reopened.get()));
    // Counts kept up step by step must equal those a load works out from scratch; a use missed or
    // counted twice by the command shows up here.
    QCOMPARE(described(reopened.get()), after);
}

// Every change one after another, then jumps of many steps both ways: each place of the history
// shows the scene and its counts as they were there.
void TestSceneRecords::jumpsAcrossEveryChange()
{
    std::unique_ptr<SceneDocument> scene = openExampleScene(m_context);
    QVERIFY(scene);
    // The text at index n is the scene after n steps, so an index into this list is also a place
    // in the history.
    QStringList states { described(scene.get()) };
    for (const Change &made : changes()) {
        made.make(scene.get());
        // Checked right after each change, so a failure names the entry that does not work on top
        // of the earlier ones.
        QVERIFY2(made.done(scene.get()), made.name);
        states.append(described(scene.get()));
    }
    const int last = int(states.size()) - 1;
    // Each change must have left exactly one step, or the places below would no longer match the
    // texts.
    QCOMPARE(scene->undoStack()->count(), last);
    // With the 26 changes above, the places are 0, 26, 13, 1, 25, 0 and 26: full length both ways,
    // to the middle, and next to either end. The last one must be the end, as the save below
    // writes the scene as it stands there.
    for (const int place : { 0, last, last / 2, 1, last - 1, 0, last }) {
        scene->goToStep(place);
        QCOMPARE(described(scene.get()), states.at(place));
    }

    const SaveResult saved = static_cast<Document *>(scene.get())->save();
    QVERIFY2(saved, qPrintable(saved.reason));
    scene.reset();
    std::unique_ptr<SceneDocument> reopened = openExampleScene(m_context);
    QVERIFY(reopened);
    // The file written after all the jumps must load as the final state.
    QCOMPARE(described(reopened.get()), states.last());
}

void TestSceneRecords::changeOfNothingIsNoStep()
{
    std::unique_ptr<SceneDocument> scene = openExampleScene(m_context);
    QVERIFY(scene);
    // Belongs to pierOpen, the variable that both the edit and the rename below hand back
    // unchanged.
    const int variable = firstId(scene.get(), SceneObjectKind::Variable);
    // The variable as it is, a tag the scene has already, a rename onto the same name, an
    // edit that leaves the settings alone, and nothing to remove.
    scene->pushStep(CommandSceneRecords::replaceEntry(
        scene.get(), "Edit Variable", SceneObjectKind::Variable, variable,
        scene->names().findVariable("pierOpen")->SerializeAsString()));
    // init() has already given the scene this tag.
    scene->pushStep(CommandSceneRecords::sceneTag(scene.get(), "Create Tag", "Harbour", true));
    scene->pushStep(RenameSceneEntry(scene.get(), "Rename Variable", SceneObjectKind::Variable,
                                     variable, "pierOpen"));
    // The command object exists here whatever the settings are, so that nothing has changed must
    // be noticed by the time it is pushed.
    scene->pushStep(new CommandSceneSettings(scene.get(), "Edit Map Lighting",
                                             scene->sceneModel()->settings()));
    scene->pushStep(
        CommandSceneRecords::removeTriggers(scene.get(), "Delete Trigger", { "no such id" }));
    // Checked once for all five: a single one that left a step would make the count 1.
    QCOMPARE(scene->undoStack()->count(), 0);
    QVERIFY(!scene->isModified());
}

QTEST_MAIN(TestSceneRecords)
#include "tst_scenerecords.moc"
