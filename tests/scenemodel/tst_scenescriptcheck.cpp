/*
 * Feeds edited copies of an example scene to CheckSceneScripts and compares the text of the faults
 * that come back, in order, with the lines each data row expects. One scene and one library are
 * loaded and extended before the tests run. A row then carries a function that changes a copy of
 * that scene, so rows cannot affect one another. Scripts outside the triggers go through the same
 * comparison, while scripts on a map's props and the library's type rules have tests of their own.
 */
#include "ruravor.pb.h"
#include "scenescriptcheck.h"
#include "scenescriptlibrary.h"
#include "testfiles.h"

#include <functional>
#include <google/protobuf/text_format.h>

#include <QtTest>

namespace {

// Beside the example's library: functions that take the scene's other names, a hidden one,
// one with a library default and one of a type based on int.
const char *const extraLibrary = R"q(
types { name: "Percent" baseTypeName: "int" }
types { name: "FactionList" }
functions { name: "Get Map Item (Event)" returnTypeName: "Event"
            params { name: "name" typeName: "string" } }
functions { name: "Get Map Item (Goal)" returnTypeName: "Goal"
            params { name: "name" typeName: "string" } }
functions { name: "Get Map Item (SenseTagList)" returnTypeName: "SenseTagList"
            params { name: "name" typeName: "string" } }
functions { name: "Get Preset Value (int)"
            params { name: "type" typeName: "string" } params { name: "index" typeName: "int" } }
functions { name: "Raise Event" params { name: "event" typeName: "Event" } }
functions { name: "Complete Goal" params { name: "goal" typeName: "Goal" } }
functions { name: "Alert Tag" params { name: "tag" typeName: "SenseTagList" } }
functions { name: "Set Team" params { name: "team" typeName: "FactionList" } }
functions { name: "Set Chance" params { name: "chance" typeName: "Percent" } }
functions { name: "Debug Break" hideInEditor: true }
functions { name: "Shout" params { name: "text" typeName: "string" }
            params { name: "loud" typeName: "bool" defaultValue { bool_value: true } } }
)q";

using Edit = std::function<void(ruravor::SceneDef *)>;

// Appends one call, parsed from protobuf text, to the end of the block. A typo in a row's text
// aborts the whole run through qFatal, so it cannot pass for a fault that the checker found. The
// returned call belongs to the block.
ruravor::TsCall *addCall(ruravor::TsBlock *block, const char *text)
{
    ruravor::TsCall *call = block->add_ops();
    if (!google::protobuf::TextFormat::ParseFromString(text, call))
        qFatal("bad call text: %s", text);
    return call;
}

// The trigger index counts from 0 and must exist, while the expected lines count calls from 1.
// "Guard Warns" already has two actions, so the first call added to trigger 0 is reported as
// "actions 3"; in trigger 1, which has three, it is "actions 4".
ruravor::TsCall *addAction(ruravor::SceneDef *scene, int trigger, const char *text)
{
    return addCall(scene->mutable_triggers(trigger)->mutable_actions(), text);
}

// Works for actors and map props alike, since both are given as a PropInstance. The mutable
// accessors create the interaction and its block when the object has none, so callers can add
// calls straight away.
ruravor::TsBlock *prerequisites(ruravor::PropInstance *object)
{
    ruravor::InteractionBehaviorRoot *interaction = object->mutable_interactionroot();
    interaction->set_isenabled(true);
    return interaction->mutable_prerequisites();
}

} // namespace

// Lets a test data column hold an Edit. The macro has to stand at global scope, hence its place
// after the unnamed namespace closes.
Q_DECLARE_METATYPE(Edit)

class TestSceneScriptCheck : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order they are declared, with initTestCase ahead of the
    // tests. A slot ending in _data fills the table for the test of the same name and is not run
    // as a test itself.
    void initTestCase();
    void faults_data();
    void faults();
    void faultsOutsideTheTriggers_data();
    void faultsOutsideTheTriggers();
    void mapPropScripts();
    void libraryTypes();

private:
    // Filled once by initTestCase and only read afterwards. Tests that need changes work on a
    // copy, as faults does.
    ruravor::SceneDef m_scene;
    // The example's library with extraLibrary merged in; the tests wrap it in a new
    // SceneScriptLibrary wherever they need one.
    ruravor::TsLibrary m_library;
};

// A failed check here returns early and makes Qt Test skip the tests, so none of them runs on a
// half-loaded scene.
void TestSceneScriptCheck::initTestCase()
{
    const QString story = QStringLiteral(DUSKWIREL_SOURCE_DIR) + QStringLiteral("/examples/story");
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(story + QStringLiteral("/data/scenes/dockside.qvt.txt")).toStdString(), &m_scene));
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(story + QStringLiteral("/data/misc/dockside.tlib.txt")).toStdString(),
        &m_library));
    ruravor::TsLibrary extra;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(extraLibrary, &extra));
    // MergeFrom appends repeated fields, so the extra types and functions follow the example's own
    // and replace none of them. A function name used in both would stand in the list twice.
    m_library.MergeFrom(extra);
    // The rows address triggers 0 and 1 by index, and their expected lines carry the names of
    // those two. A change in the example's triggers should stop the run here and not in the middle
    // of a row.
    QCOMPARE(m_scene.triggers_size(), 2);
    // From here on the scene gets the names that the fault-free row looks up: an event, a tag in
    // the scene's list and a goal.
    m_scene.add_mapevents("Alarm");
    m_scene.add_sensetags("Watchers");
    m_scene.add_goals()->set_name("Reach The Pier");
    // This tag is carried by an actor only and is left out of the scene's tag list, so "Guards"
    // can be found just by looking at the actors.
    m_scene.mutable_characters(1)->mutable_character_instance()->add_generaltags("Guards");
}

// Each row pairs an edit with the complete list of lines it should cause. Because the lists are
// compared whole, an extra fault fails a row just as a missing one does.
void TestSceneScriptCheck::faults_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("expected");

    // The baseline: the example has no faults by itself, so any line in a later row comes from
    // that row's edit.
    QTest::newRow("the example as it is") << Edit([](ruravor::SceneDef *) {}) << QStringList();
    QTest::newRow("names the scene has, a hidden function, a default, a base type") << Edit(
        [](ruravor::SceneDef *scene) {
            addAction(scene, 0,
                      R"q(functionName: "Raise Event" args { call_value {
                              functionName: "Get Map Item (Event)" args { string_value: "Alarm" } } })q");
            addAction(scene, 0,
                      R"q(functionName: "Complete Goal" args { call_value {
                              functionName: "Get Map Item (Goal)"
                              args { string_value: "Reach The Pier" } } })q");
            // A tag of the scene's list and one an actor carries.
            addAction(scene, 0,
                      R"q(functionName: "Alert Tag" args { call_value {
                              functionName: "Get Map Item (SenseTagList)"
                              args { string_value: "Watchers" } } })q");
            addAction(scene, 0,
                      R"q(functionName: "Alert Tag" args { call_value {
                              functionName: "Get Map Item (SenseTagList)"
                              args { string_value: "Guards" } } })q");
            // No teams stored: the four default ones.
            addAction(scene, 0,
                      R"q(functionName: "Set Team" args { call_value {
                              functionName: "Get Preset Value (int)"
                              args { string_value: "FactionList" } args { int_value: 3 } } })q");
            // Hidden in the editor, yet still a known function: hiding must not turn an existing
            // call into a fault.
            addAction(scene, 0, R"q(functionName: "Debug Break")q");
            // Gives one argument of two. The missing "loud" has a default in the library, so the
            // shorter call is accepted.
            addAction(scene, 0, R"q(functionName: "Shout" args { string_value: "Halt!" })q");
            // "chance" is a Percent, whose base type is int, so a plain int value fits it.
            addAction(scene, 0, R"q(functionName: "Set Chance" args { int_value: 40 })q");
            // Left without a value: not a fault of this check.
            addAction(
                scene, 0,
                R"q(functionName: "Wait" args { call_value { functionName: "Nothing Selected" } })q");
            addAction(scene, 0, R"q(functionName: "Show Message" args { })q");
        }) << QStringList();
    QTest::newRow("unknown functions, nested ones too")
        << Edit([](ruravor::SceneDef *scene) {
               // Renames a call the example already has, so the fault must come from the events
               // block. It is expected ahead of the action added below.
               scene->mutable_triggers(1)->mutable_events()->mutable_ops(0)->set_functionname(
                   "On Full Moon");
               // The outer "NOT" is known and only its argument is wrong. The expected line
               // therefore gives the path down to the nested call: actions 4, then argument 1.
               addAction(
                   scene, 1,
                   R"q(functionName: "NOT" args { call_value { functionName: "Is Raining" } })q");
           })
        << QStringList {
               R"q(Trigger "Pass Opens The Pier", events 1 "On Full Moon": "On Full Moon" is no function of the trigger libraries)q",
               R"q(Trigger "Pass Opens The Pier", actions 4 "NOT", argument 1 "Is Raining": "Is Raining" is no function of the trigger libraries)q",
           };
    QTest::newRow("argument counts")
        << Edit([](ruravor::SceneDef *scene) {
               // One argument too many. Only the count is reported, with no second line about the
               // surplus int.
               addAction(scene, 0,
                         R"q(functionName: "Wait" args { float_value: 1 } args { int_value: 2 })q");
               // With no arguments at all, the message names the first parameter that has no
               // default, here "item", and does not list the others.
               addAction(scene, 0, R"q(functionName: "Give Item")q");
           })
        << QStringList {
               R"q(Trigger "Guard Warns", actions 3 "Wait": "Wait" takes 1 argument(s), the call gives 2)q",
               R"q(Trigger "Guard Warns", actions 4 "Give Item": "Give Item" takes 2 argument(s), the call gives 0 and the library has no default for "item")q",
           };
    QTest::newRow("argument kinds")
        << Edit([](ruravor::SceneDef *scene) {
               // An int does not widen to a float: the value 2 is refused where "seconds" wants a
               // float.
               addAction(scene, 0, R"q(functionName: "Wait" args { int_value: 2 })q");
               // Only the first argument has the wrong type; the player getter in the second is
               // accepted. The actor name "x" gets no line of its own either.
               addAction(scene, 0,
                         R"q(functionName: "Give Item" args { call_value {
                              functionName: "Get Map Item (Actor)" args { string_value: "x" } } }
                            args { call_value { functionName: "Get Map Item (Player)" args { int_value: 0 } } })q");
               // A "Variable" parameter named for ints takes no bool getter.
               addAction(
                   scene, 0,
                   R"q(functionName: "Add To Counter" args { int_value: 1 } args { call_value {
                              functionName: "Get Variable (bool)" args { string_value: "pierOpen" } } })q");
               // "No Effect" is a known function without a return type, so the fault is about the
               // missing value and not about an unknown name.
               addAction(
                   scene, 0,
                   R"q(functionName: "Flag Is Set" args { call_value { functionName: "No Effect" } })q");
           })
        << QStringList {
               R"q(Trigger "Guard Warns", actions 3 "Wait", argument 1: "Wait" takes a float for "seconds", not the int 2)q",
               R"q(Trigger "Guard Warns", actions 4 "Give Item", argument 1: "Give Item" takes a Item for "item", not a call of "Get Map Item (Actor)" (which gives a Actor))q",
               R"q(Trigger "Guard Warns", actions 5 "Add To Counter", argument 2: "Add To Counter" takes a Variable for "intVariable", not a call of "Get Variable (bool)" (which gives a bool))q",
               R"q(Trigger "Guard Warns", actions 6 "Flag Is Set", argument 1: "Flag Is Set" takes a bool for "flag", not a call of "No Effect" (which gives no value))q",
           };
    QTest::newRow("names no longer in the scene")
        << Edit([](ruravor::SceneDef *scene) {
               // Two calls already in the example read this variable, one in each trigger, which
               // gives the first two expected lines. Faults follow the order of the triggers, and
               // within a trigger conditions come before actions.
               scene->mutable_variables()->RemoveLast(); // guardWarnings
               addAction(scene, 1,
                         R"q(functionName: "Raise Event" args { call_value {
                              functionName: "Get Map Item (Event)" args { string_value: "Flood" } } })q");
               addAction(scene, 1,
                         R"q(functionName: "Complete Goal" args { call_value {
                              functionName: "Get Map Item (Goal)" args { string_value: "Escape" } } })q");
               addAction(scene, 1,
                         R"q(functionName: "Alert Tag" args { call_value {
                              functionName: "Get Map Item (SenseTagList)" args { string_value: "Dogs" } } })q");
               // Team indexes start at 0, so with the four default teams 3 is the last valid one,
               // as the fault-free row shows, and 4 is the first to be refused.
               addAction(scene, 1,
                         R"q(functionName: "Set Team" args { call_value {
                              functionName: "Get Preset Value (int)"
                              args { string_value: "FactionList" } args { int_value: 4 } } })q");
           })
        << QStringList {
               R"q(Trigger "Guard Warns", actions 2 "Add To Counter", argument 2 "Get Variable (int)", argument 1: the variable "guardWarnings" is not in the scene)q",
               R"q(Trigger "Pass Opens The Pier", conditions 1 "AND", argument 2 "Is At Least", argument 1 "Get Variable (int)", argument 1: the variable "guardWarnings" is not in the scene)q",
               R"q(Trigger "Pass Opens The Pier", actions 4 "Raise Event", argument 1 "Get Map Item (Event)", argument 1: the event "Flood" is not in the scene)q",
               R"q(Trigger "Pass Opens The Pier", actions 5 "Complete Goal", argument 1 "Get Map Item (Goal)", argument 1: the goal "Escape" is not in the scene)q",
               R"q(Trigger "Pass Opens The Pier", actions 6 "Alert Tag", argument 1 "Get Map Item (SenseTagList)", argument 1: the tag "Dogs" is not in the scene)q",
               R"q(Trigger "Pass Opens The Pier", actions 7 "Set Team", argument 1 "Get Preset Value (int)", argument 2: team 4 is past the scene's 4 teams)q",
           };
}

// Same columns as faults_data, because the same test body reads them.
void TestSceneScriptCheck::faultsOutsideTheTriggers_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("an actor's interaction")
        << Edit([](ruravor::SceneDef *scene) {
               // Character 1 is the one the expected lines call "Dock Guard".
               ruravor::TsBlock *block = prerequisites(scene->mutable_characters(1));
               addCall(block, R"q(functionName: "Is Sneaky")q");
               addCall(block, R"q(functionName: "Flag Is Set" args { call_value {
                              functionName: "Get Variable (bool)" args { string_value: "nightfall" } } })q");
               // A variable the scene has.
               addCall(block, R"q(functionName: "Flag Is Set" args { call_value {
                              functionName: "Get Variable (bool)" args { string_value: "pierOpen" } } })q");
           })
        << QStringList {
               R"q(Actor "Dock Guard", interaction prerequisites 1 "Is Sneaky": "Is Sneaky" is no function of the trigger libraries)q",
               R"q(Actor "Dock Guard", interaction prerequisites 2 "Flag Is Set", argument 1 "Get Variable (bool)", argument 1: the variable "nightfall" is not in the scene)q",
           };
    QTest::newRow("the roster, its overrides and the hiring prerequisites")
        << Edit([](ruravor::SceneDef *scene) {
               // Puts one bad call into each of four places: a roster entry, a confirm
               // prerequisite, a roster override and the scene's own hiring prerequisite.
               ruravor::CharacterRosterEntry *entry =
                   scene->mutable_character_roster()->add_roster_entries();
               entry->set_reference_id("dock_guard");
               entry->set_hiring_cost(5);
               addCall(entry->mutable_hiring_conditions(), R"q(functionName: "Has Karma")q");
               ruravor::RosterConfirmPrereq *confirm =
                   scene->mutable_character_roster()->add_confirm_prereqs();
               confirm->set_prereq_description("Bring a decker");
               addCall(confirm->mutable_prereq_conditions(),
                       R"q(functionName: "Wait" args { string_value: "soon" })q");
               ruravor::CharacterRosterEntry *overridden =
                   scene->mutable_roster_overrides()->add_roster_entries();
               overridden->set_reference_id("dock_guard");
               overridden->set_hiring_cost(9);
               addCall(overridden->mutable_hiring_conditions(), R"q(functionName: "Is Rich")q");
               // Added last but expected before the override: the order of the lines is the
               // checker's, not that of the edits.
               ruravor::RosterConfirmPrereq *own = scene->mutable_scene_hiring_prerequisites();
               own->set_prereq_description("Pay up");
               addCall(own->mutable_prereq_conditions(), R"q(functionName: "Give Item")q");
           })
        << QStringList {
               R"q(Roster entry "dock_guard", hiring conditions 1 "Has Karma": "Has Karma" is no function of the trigger libraries)q",
               R"q(Hiring prerequisite "Bring a decker", conditions 1 "Wait", argument 1: "Wait" takes a float for "seconds", not the string "soon")q",
               R"q(Scene hiring prerequisite "Pay up", conditions 1 "Give Item": "Give Item" takes 2 argument(s), the call gives 0 and the library has no default for "item")q",
               R"q(Roster override "dock_guard", hiring conditions 1 "Is Rich": "Is Rich" is no function of the trigger libraries)q",
           };
}

// QFETCH reads from the table of the test that is running, so calling faults here uses the rows of
// faultsOutsideTheTriggers_data.
void TestSceneScriptCheck::faultsOutsideTheTriggers()
{
    faults();
}

// Passes a map as the optional third argument, so that scripts on its props are checked and their
// tags count as known names. The scene itself stays unedited and adds no lines.
void TestSceneScriptCheck::mapPropScripts()
{
    ruravor::MapDef map;
    ruravor::PropInstance *crate = map.add_props();
    crate->set_name("crate");
    // The expected line shows this display name and the unique id, not the plain name "crate".
    crate->set_displayname("Loose Crate");
    crate->set_uniqueid(4);
    addCall(prerequisites(crate), R"q(functionName: "Open Sesame")q");
    // A tag the map's props carry is the scene's.
    crate->add_generaltags("Cargo");
    addCall(prerequisites(map.add_props()), R"q(functionName: "Alert Tag" args { call_value {
                 functionName: "Get Map Item (SenseTagList)" args { string_value: "Cargo" } } })q");
    map.mutable_props(1)->set_name("barrel");
    // Only the crate's unknown function should be reported. The barrel asks for the tag "Cargo",
    // which the crate carries, so its call passes.
    QStringList lines;
    for (const SceneScriptFault &fault :
         CheckSceneScripts(m_scene, SceneScriptLibrary(m_library), &map))
        lines << fault.line();
    QCOMPARE(
        lines,
        QStringList {
            R"q(Prop "Loose Crate" (unique id 4), interaction prerequisites 1 "Open Sesame": "Open Sesame" is no function of the trigger libraries)q" });
}

// Shared by both data-driven tests: copies the scene, applies the row's edit, runs the check
// without a map and compares all lines at once.
void TestSceneScriptCheck::faults()
{
    QFETCH(Edit, edit);
    QFETCH(QStringList, expected);
    ruravor::SceneDef scene = m_scene;
    edit(&scene);
    QStringList lines;
    // Before C++23 the temporary library is destroyed before the loop body runs, so line() must
    // not depend on it.
    for (const SceneScriptFault &fault : CheckSceneScripts(scene, SceneScriptLibrary(m_library)))
        lines << fault.line();
    QCOMPARE(lines, expected);
}

// Asks the library wrapper directly, without a scene, about lookup and type matching.
void TestSceneScriptCheck::libraryTypes()
{
    ruravor::TsLibrary library;
    SceneScriptLibrary empty(library);
    QVERIFY(empty.isEmpty());
    // An unknown name gives a result that tests as false, so callers can check it before use.
    QVERIFY(!empty.function("Wait"));
    SceneScriptLibrary full(m_library);
    QVERIFY(full.function("Debug Break"));
    // A type and its base type fit each other in both directions, but Percent does not reach past
    // int to float.
    QVERIFY(full.fits("int", "Percent"));
    QVERIFY(full.fits("Percent", "int"));
    QVERIFY(!full.fits("float", "Percent"));
}

// Starts the tests without a GUI application, so they need no display. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSceneScriptCheck)
#include "tst_scenescriptcheck.moc"
