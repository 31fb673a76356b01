// The dock's pages of goals, variables, scratchpads, the map lighting and any message, shown
// in a dock of their own and edited as a user would.
#include "pagesheet.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "scratchpaddocument.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QSignalSpy>
#include <QToolButton>
#include <QUndoStack>

using namespace PageSheet;

namespace {

// Every value kind of a field, for the message page; the schema lacks several.
const char *const kKindsProto = R"(
name: "pagekinds.proto" package: "pages" syntax: "proto2"
message_type {
  name: "Kinds"
  field { name: "i32" number: 1 label: LABEL_OPTIONAL type: TYPE_SINT32 }
  field { name: "i64" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 }
  field { name: "u32" number: 3 label: LABEL_OPTIONAL type: TYPE_UINT32 }
  field { name: "u64" number: 4 label: LABEL_OPTIONAL type: TYPE_FIXED64 }
  field { name: "dbl" number: 5 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
  field { name: "flt" number: 6 label: LABEL_OPTIONAL type: TYPE_FLOAT }
  field { name: "flag" number: 7 label: LABEL_OPTIONAL type: TYPE_BOOL }
  field { name: "shade" number: 8 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".pages.Shade" }
  field { name: "unsetShade" number: 9 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".pages.Shade" default_value: "BLUE" }
  field { name: "text" number: 10 label: LABEL_OPTIONAL type: TYPE_STRING default_value: "plain" }
  field { name: "raw" number: 11 label: LABEL_OPTIONAL type: TYPE_BYTES }
  field { name: "child" number: 12 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".pages.Child" }
  field { name: "unsetChild" number: 13 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".pages.Child" }
  field { name: "list" number: 14 label: LABEL_REPEATED type: TYPE_INT32 }
  field { name: "children" number: 15 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".pages.Child" }
}
message_type {
  name: "Child"
  field { name: "value" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
  field { name: "inner" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".pages.Child" }
}
message_type { name: "Empty" }
enum_type {
  name: "Shade"
  value { name: "RED" number: 2 }
  value { name: "GREEN" number: 5 }
  value { name: "BLUE" number: 9 }
}
)";

// Builds a message of a type from kKindsProto at run time and fills it from text. The caller owns
// the result, but its descriptor and prototype belong to the static pool and factory, which is why
// those outlive each test. The type is given by its full name without a leading dot, as in
// "pages.Kinds". Any failure ends the run through qFatal, since no test could go on without its
// message.
std::unique_ptr<google::protobuf::Message> kindsMessage(const char *type, const QString &text)
{
    static google::protobuf::DescriptorPool pool;
    // Declared after the pool it refers to, so it is destroyed before it.
    static google::protobuf::DynamicMessageFactory factory(&pool);
    // The pool keeps the file between calls; building it again for each message would be needless,
    // so the first call alone parses the schema.
    if (!pool.FindFileByName("pagekinds.proto")) {
        google::protobuf::FileDescriptorProto file;
        if (!google::protobuf::TextFormat::ParseFromString(kKindsProto, &file)
            || !pool.BuildFile(file))
            qFatal("the test type does not build");
    }
    std::unique_ptr<google::protobuf::Message> message(
        factory.GetPrototype(pool.FindMessageTypeByName(type))->New());
    if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), message.get()))
        qFatal("the test message does not parse");
    return message;
}

// Turns a text fixture into a message of a compiled type, returned by value. A typing mistake in a
// fixture stops the whole run with its text, instead of giving a half-filled message that fails
// somewhere later.
template<typename T> T parsed(const char *text)
{
    T message;
    google::protobuf::TextFormat::Parser parser;
    parser.AllowPartialMessage(true); // fixtures leave out what the page does not read
    if (!parser.ParseFromString(text, &message))
        qFatal("a fixture does not parse: %s", text);
    return message;
}

// True when no tool button anywhere below the dock is enabled; a dock without tool buttons would
// pass as well.
bool buttonsDisabled(PropertyBrowser &dock)
{
    for (auto *button : dock.findChildren<QToolButton *>()) {
        if (button->isEnabled())
            return false;
    }
    return true;
}

} // namespace

// Gives each test a fresh dock and scene from init, with no main window around them. Goal and
// lighting pages edit the scene through its model, so their edits are counted with steps(). The
// variable, scratchpad and message pages work on objects the tests make themselves, and those
// tests check that the scene's history stays empty where it matters.
class TestPropertyBrowserPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void goalRowsAndEdits();
    void goalNamedLikeARowKeepsItsEdits();

    void variableRows_data();
    void variableRows();
    void variableEditsWriteTheShownField();
    void variableNameAndScope();

    void scratchpadGroupsAndTypes();
    void scratchpadSameNamesReachTheirVariables();

    void lightingEdits();

    void messageRowsByFieldKind();
    void messageEditsChangeNothing();

private:
    // QVERIFY returns from this helper alone: if the window is not exposed the test is marked as
    // failed, yet its remaining lines still run.
    void showDock()
    {
        m_dock->resize(420, 600);
        m_dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dock.get()));
    }

    // The steps of the open scene's history: its goals and lighting are edited here.
    int steps() const { return m_scene->undoStack()->count(); }

    // Declared before the dock, so the dock, which was given a pointer to this scene, is also
    // destroyed first when the fixture itself goes.
    std::unique_ptr<SceneDocument> m_scene;
    std::unique_ptr<PropertyBrowser> m_dock;
};

void TestPropertyBrowserPages::init()
{
    m_dock.reset(new PropertyBrowser);
    m_dock->resetBrowser();
    m_scene = std::make_unique<SceneDocument>();
    // As the window gives the dock its scene.
    m_dock->setScene(m_scene.get());
}

void TestPropertyBrowserPages::cleanup()
{
    // The dock goes first because it was given the scene's address in init.
    m_dock.reset();
    m_scene.reset();
}

// Follows one goal from its first showing through edits, undo, redo and refresh to its removal,
// checking the page, the model and the history after each. The goal is held by id, and the model
// is asked for it anew each time.
void TestPropertyBrowserPages::goalRowsAndEdits()
{
    SceneModel *model = m_scene->sceneModel();
    const int id = m_scene->names().addGoal(new ruravor::SceneGoal(parsed<ruravor::SceneGoal>(
        R"(name: "Find the key" type: GoalType_Secondary status: GoalStatus_Success)")));
    // The goal is added before this point, so its making is not among the steps: the first edit
    // below brings the count to one.
    m_scene->dataUndo().resetBaseline();
    // Returns a copy taken at the time of the call, so no pointer is kept over an undo, a redo or
    // the removal.
    const auto goal = [model, id] { return *model->goal(id); };
    m_dock->showGoal(model, id);
    showDock();
    // In these lists a title stands without indent and the rows under it begin with two spaces.
    QCOMPARE(rows(*m_dock),
             QStringList({ "Find the key", "  Goal Name", "  Goal Type", "  Default Status",
                           "  Description" }));
    QCOMPARE(shown(*m_dock, "Goal Type"), QStringLiteral("Secondary"));
    QCOMPARE(shown(*m_dock, "Default Status"), QStringLiteral("Success"));
    QCOMPARE(shown(*m_dock, "Description"), QString(""));
    QVERIFY(buttonsDisabled(*m_dock));
    QCOMPARE(m_dock->pageKind(), int(PropertyBrowser::GoalPage));

    // One spy watches the dock's own signal and the other the model's, as a single edit has to
    // raise each exactly once.
    QSignalSpy changed(m_dock.get(), &PropertyBrowser::selectedItemChanged);
    QSignalSpy modelChanged(model, &SceneModel::objectsChanged);
    QVERIFY(typeInto(*m_dock, "Goal Name", "Find the door"));
    QCOMPARE(goal().name(), "Find the door");
    // The lookup by name has to follow the rename and still give the same id.
    QCOMPARE(model->findData(SceneObjectKind::Goal, QStringLiteral("Find the door")), id);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(modelChanged.count(), 1);
    // The second argument of the signal lists the ids that changed, and the edited goal must be
    // the single one in it.
    QCOMPARE(modelChanged.first().at(1).value<QList<int>>(), QList<int>({ id }));
    // One step of the scene's history; the page follows the model through undo and redo.
    QCOMPARE(steps(), 1);
    QVERIFY(m_scene->isModified());
    QCOMPARE(rows(*m_dock).first(), QStringLiteral("Find the door"));
    m_scene->undoStack()->undo();
    QCOMPARE(m_scene->names().goals().at(0)->name(), "Find the key");
    QCOMPARE(rows(*m_dock).first(), QStringLiteral("Find the key"));
    QCOMPARE(shown(*m_dock, "Goal Name"), QStringLiteral("Find the key"));
    m_scene->undoStack()->redo();
    QCOMPARE(m_scene->names().goals().at(0)->name(), "Find the door");
    QCOMPARE(shown(*m_dock, "Goal Name"), QStringLiteral("Find the door"));
    QVERIFY(chooseIndex(*m_dock, "Goal Type", 0));
    QCOMPARE(goal().type(), ruravor::GoalType_Primary);
    QVERIFY(choose(*m_dock, "Default Status", "Failure"));
    QCOMPARE(goal().status(), ruravor::GoalStatus_Failure);
    // The three are the name, type and status edits; the undo and redo in between changed the page
    // without raising this signal.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(steps(), 3);

    QVERIFY(typeInto(*m_dock, "Description", "Behind the \u00e9tal"));
    QCOMPARE(goal().description(), QStringLiteral("Behind the \u00e9tal").toStdString());
    QVERIFY(typeInto(*m_dock, "Description", ""));
    // Clearing the text stores an empty description and leaves the field set; it does not remove
    // the field from the message.
    QVERIFY(goal().has_description());
    QCOMPARE(goal().description(), "");

    m_dock->refreshSelectedItem();
    QCOMPARE(rows(*m_dock).first(), QStringLiteral("Find the door"));
    QCOMPARE(shown(*m_dock, "Default Status"), QStringLiteral("Failure"));

    // Undo back past the goal's making frees it: the page empties and keeps nothing of it.
    m_scene->undoStack()->setIndex(0);
    // Index 0 takes back every edit made on the page, so the type is again the Secondary of the
    // fixture. The goal is still there, having been added before the baseline, and has to be
    // removed by a step of its own.
    QCOMPARE(goal().type(), ruravor::GoalType_Secondary);
    QCOMPARE(shown(*m_dock, "Goal Type"), QStringLiteral("Secondary"));
    m_scene->pushStep(CommandSceneRecords::removeEntry(m_scene.get(), QStringLiteral("Delete Goal"),
                                                       SceneObjectKind::Goal, id));
    QVERIFY(!model->goal(id));
    QVERIFY(rows(*m_dock).isEmpty());
    QCOMPARE(m_dock->pageKind(), int(PropertyBrowser::NoPage));
    // A refresh after the goal has gone must find nothing to show, and must not bring back a page
    // for the old id.
    m_dock->refreshSelectedItem();
    QVERIFY(rows(*m_dock).isEmpty());
}

void TestPropertyBrowserPages::goalNamedLikeARowKeepsItsEdits()
{
    // The group takes the name first, so the row is shown with a suffix; it still edits.
    SceneModel *model = m_scene->sceneModel();
    const int id = m_scene->names().addGoal(new ruravor::SceneGoal(parsed<ruravor::SceneGoal>(
        R"(name: "Description" type: GoalType_Primary status: GoalStatus_Hidden description: "old")")));
    m_dock->showGoal(model, id);
    showDock();
    // The title "Description" is registered before the field rows, so the field of that name
    // becomes "Description_1". The edit below has to reach the field by the row itself, not by its
    // shown name.
    QCOMPARE(rows(*m_dock).last(), QStringLiteral("  Description_1"));
    QVERIFY(typeInto(*m_dock, "Description_1", "new"));
    QCOMPARE(model->goal(id)->description(), "new");
    QCOMPARE(model->goal(id)->name(), "Description");

    // An unnamed goal still shows its rows.
    ruravor::SceneGoal unnamed = *model->goal(id);
    unnamed.set_name("");
    // The change comes from the model and not from the page, which still has to rebuild its rows
    // under an empty title.
    model->setGoal(id, unnamed);
    QCOMPARE(
        rows(*m_dock),
        QStringList({ "", "  Goal Name", "  Goal Type", "  Default Status", "  Description" }));
}

void TestPropertyBrowserPages::variableRows_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("text");
    // Both values are set, and the integer is the one that gets a row; the float is not shown
    // beside it.
    QTest::newRow("int before float")
        << "int_value: 7 float_value: 1.5" << QStringList { "Variable", "  Int Value" } << "7";
    QTest::newRow("bool") << "bool_value: true" << QStringList { "Variable", "  Bool Value" }
                          << "True";
    QTest::newRow("float") << "float_value: 0.25" << QStringList { "Variable", "  Float Value" }
                           << "0.25";
    // The doubled backslashes leave the octal escapes for the text parser, which turns them into
    // the two UTF-8 bytes of the accented letter.
    QTest::newRow("string") << "string_value: \"caf\\303\\251\""
                            << QStringList { "Variable", "  String Value" } << "caf\u00e9";
    // Without a value there is a title and no value row, so the empty text here is not compared
    // with anything.
    QTest::newRow("only a reference")
        << "variableref_value { scope: TsVariableScope_Scene name: \"x\" }"
        << QStringList { "Variable" } << QString();
}

void TestPropertyBrowserPages::variableRows()
{
    QFETCH(QString, variant);
    QFETCH(QStringList, expected);
    QFETCH(QString, text);
    auto variable = parsed<ruravor::TsVariant>(variant.toUtf8().constData());
    // With true as the second argument the page leaves out the Name and Scope rows;
    // variableNameAndScope passes false and gets them.
    m_dock->showSingleItem(&variable, true);
    showDock();
    QCOMPARE(rows(*m_dock), expected);
    // The expected rows carry their indent, which is trimmed because shown looks a row up by its
    // bare name.
    if (expected.size() > 1)
        QCOMPARE(shown(*m_dock, expected.last().trimmed()), text);
    QVERIFY(buttonsDisabled(*m_dock));
}

void TestPropertyBrowserPages::variableEditsWriteTheShownField()
{
    auto variable = parsed<ruravor::TsVariant>("int_value: 7 float_value: 1.5");
    m_dock->showSingleItem(&variable, true);
    showDock();
    QSignalSpy changed(m_dock.get(), &PropertyBrowser::selectedItemChanged);
    QVERIFY(typeInto(*m_dock, "Int Value", "9"));
    QCOMPARE(variable.int_value(), 9);
    // The float is hidden behind the integer on the page, and an edit must not drop or change it.
    QCOMPARE(variable.float_value(), 1.5f);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(steps(), 0); // the listener decides

    variable = parsed<ruravor::TsVariant>("float_value: 0.25");
    // The variable was overwritten in place, which the dock cannot notice, so it has to be shown
    // again to get a row for the new kind of value.
    m_dock->showSingleItem(&variable, true);
    auto *spin = qobject_cast<QDoubleSpinBox *>(clickValue(*m_dock, "Float Value"));
    QVERIFY(spin);
    // The editor must reach down to the lowest 32-bit integer; a spin box left at its default
    // minimum of 0 would not take the -3.75 typed below.
    QCOMPARE(spin->minimum(), -2147483648.0);
    QCOMPARE(spin->singleStep(), 0.01);
    QVERIFY(typeInto(*m_dock, "Float Value", "-3.75"));
    // Both -3.75 and the 0.25 before it are exact in binary, so an equality check on the float
    // holds.
    QCOMPARE(variable.float_value(), -3.75f);

    variable = parsed<ruravor::TsVariant>("string_value: \"a\"");
    m_dock->showSingleItem(&variable, true);
    QVERIFY(typeInto(*m_dock, "String Value", "stra\u00dfe"));
    // The text is stored as UTF-8, so the sharp s takes two bytes in the message.
    QCOMPARE(variable.string_value(), QStringLiteral("stra\u00dfe").toStdString());
}

void TestPropertyBrowserPages::variableNameAndScope()
{
    auto variable = parsed<ruravor::TsVariant>("bool_value: false");
    m_dock->showSingleItem(&variable, false);
    showDock();
    QCOMPARE(rows(*m_dock), QStringList({ "Variable", "  Bool Value", "  Name", "  Scope" }));
    QVERIFY(typeInto(*m_dock, "Name", "alarm"));
    // The fixture has no variableref_value, so the first edit of the name also has to create that
    // sub-message.
    QCOMPARE(variable.variableref_value().name(), "alarm");
    QVERIFY(choose(*m_dock, "Scope", "Story"));
    QCOMPARE(variable.variableref_value().scope(), ruravor::TsVariableScope_Story);
    QVERIFY(choose(*m_dock, "Scope", "Scene"));
    QCOMPARE(variable.variableref_value().scope(), ruravor::TsVariableScope_Scene);
    // Editing the name and scope leaves the value as it was.
    QVERIFY(!variable.bool_value());
}

void TestPropertyBrowserPages::scratchpadGroupsAndTypes()
{
    ScratchpadDocument values;
    m_dock->showScratchpad(&values);
    showDock();
    // An empty document still shows both titles, with no rows below them.
    QCOMPARE(rows(*m_dock), QStringList({ "Scene Variables", "Story Variables" }));
    QCOMPARE(m_dock->pageKind(), int(PropertyBrowser::ScratchpadPage));

    // The content is replaced while the page is open, to see the page follow. This is not counted
    // as a step: the history holds just the four row edits further down.
    values.match([](ruravor::ScratchpadDef &pad) {
        pad = parsed<ruravor::ScratchpadDef>(R"(
        scene_variables { bool_value: true int_value: 3
                          variableref_value { scope: TsVariableScope_Scene name: "flag" } }
        scene_variables { int_value: 4 }
        scene_variables { variableref_value { scope: TsVariableScope_Scene name: "novalue" } }
        scene_variables { float_value: 0.5
                          variableref_value { scope: TsVariableScope_Scene name: "Scene Variables" } }
        story_variables { name: "count" typeName: "int" defaultValue { int_value: 5 } }
        story_variables { name: "nodefault" typeName: "int" }
        story_variables { name: "label" typeName: "string" defaultValue { string_value: "a" } })");
    });
    // The page follows its document.
    QCOMPARE(rows(*m_dock),
             QStringList({ "Scene Variables", "  flag", "  Scene Variables_1", "Story Variables",
                           "  count", "  label" }));
    // Of the four scene variables, the one without a name and the one without a value get no row,
    // and neither does the story variable without a default. The first has both a bool and an
    // integer, and the bool is shown. The variable called "Scene Variables" gets a suffix because
    // the title already has that name.
    QCOMPARE(shown(*m_dock, "flag"), QStringLiteral("True"));
    auto *spin = qobject_cast<QSpinBox *>(clickValue(*m_dock, "count"));
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), std::numeric_limits<int>::min());

    // Each row's edit is a step of the document, none of the scene's.
    QSignalSpy changed(m_dock.get(), &PropertyBrowser::selectedItemChanged);
    // A reference, so the checks after each edit read the document as it then stands.
    const ruravor::ScratchpadDef &pad = values.content();
    QVERIFY(toggle(*m_dock, "flag"));
    QVERIFY(!pad.scene_variables(0).bool_value());
    QCOMPARE(pad.scene_variables(0).int_value(), 3);
    QVERIFY(typeInto(*m_dock, "count", "66"));
    QCOMPARE(pad.story_variables(0).defaultvalue().int_value(), 66);
    QVERIFY(typeInto(*m_dock, "Scene Variables_1", "1.25"));
    // This is the second row of its group but the fourth entry of the message, so a row must
    // remember its entry's index and not its place on the page.
    QCOMPARE(pad.scene_variables(3).float_value(), 1.25f);
    QVERIFY(typeInto(*m_dock, "label", "\u00e9t\u00e9"));
    QCOMPARE(pad.story_variables(2).defaultvalue().string_value(),
             QStringLiteral("\u00e9t\u00e9").toStdString());
    // Unlike the goal and variable pages, this page leaves the dock's signal silent, as its edits
    // go into the document's own history.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(steps(), 0);
    QCOMPARE(values.undoStack()->count(), 4);

    // Undo shows the old value.
    values.undoStack()->undo();
    QCOMPARE(shown(*m_dock, "label"), QStringLiteral("a"));
    values.undoStack()->undo();
    // The second undo takes the float back from 1.25 to 0.5, leaving the steps for "flag" and
    // "count" in place.
    QCOMPARE(value(*m_dock, "Scene Variables_1").toDouble(), 0.5);
    // Typing again in the row of the step now on top starts a step of its own.
    QVERIFY(typeInto(*m_dock, "count", "7"));
    // Two steps are left after the undos, the two undone ones are dropped by the new edit, and
    // that edit adds one: 2 + 1 = 3. Had it been merged into the earlier "count" step, there would
    // be 2.
    QCOMPARE(values.undoStack()->count(), 3);
    values.undoStack()->undo();
    // The value before the new step was 66; merged steps would have gone back to the 5 of the
    // fixture.
    QCOMPARE(value(*m_dock, "count").toInt(), 66);
}

void TestPropertyBrowserPages::scratchpadSameNamesReachTheirVariables()
{
    // Held by pointer so that the document can be destroyed in mid-test while the dock still shows
    // it.
    auto values = std::make_unique<ScratchpadDocument>();
    values->match([](ruravor::ScratchpadDef &pad) {
        pad = parsed<ruravor::ScratchpadDef>(R"(
        scene_variables { int_value: 1 variableref_value { scope: TsVariableScope_Scene name: "x" } }
        scene_variables { int_value: 2 variableref_value { scope: TsVariableScope_Scene name: "x" } }
        story_variables { name: "x" typeName: "int" defaultValue { int_value: 3 } }
        story_variables { name: "x_1" typeName: "int" defaultValue { int_value: 4 } })");
    });
    m_dock->showScratchpad(values.get());
    showDock();
    QCOMPARE(
        rows(*m_dock),
        QStringList({ "Scene Variables", "  x", "  x_1", "Story Variables", "  x_2", "  x_1_1" }));
    // The names are given in order: "x", then "x_1" for the second "x", "x_2" for the story's "x",
    // and "x_1_1" for the variable really named "x_1". Each row gets a different number, so an
    // edit that went to the wrong variable would show.
    QVERIFY(typeInto(*m_dock, "x", "10"));
    QVERIFY(typeInto(*m_dock, "x_1", "20"));
    QVERIFY(typeInto(*m_dock, "x_2", "30"));
    QVERIFY(typeInto(*m_dock, "x_1_1", "40"));
    const ruravor::ScratchpadDef &pad = values->content();
    QCOMPARE(pad.scene_variables(0).int_value(), 10);
    QCOMPARE(pad.scene_variables(1).int_value(), 20);
    QCOMPARE(pad.story_variables(0).defaultvalue().int_value(), 30);
    QCOMPARE(pad.story_variables(1).defaultvalue().int_value(), 40);
    // Four edits one after another stay four steps, because each belongs to a different row.
    QCOMPARE(values->undoStack()->count(), 4);

    // The document gone, the page goes with it.
    values.reset();
    QVERIFY(!m_dock->selectedScratchpad());
    QCOMPARE(rows(*m_dock), QStringList());
}

// Checks that editing one component of a vector or colour leaves the rest of the settings alone,
// and that both edits can be undone with the page open.
void TestPropertyBrowserPages::lightingEdits()
{
    SceneModel *model = m_scene->sceneModel();
    model->editSettings([](SceneSettings &settings) {
        settings.lighting.directionX = 0;
        settings.lighting.directionY = -1;
        settings.lighting.directionZ = -1;
        settings.lighting.ambientColor = QColor(10, 20, 30, 128);
    });
    // The starting values are set before this, so the first edit on the page is step one.
    m_scene->dataUndo().resetBaseline();
    // A reference into the model's settings, which therefore shows the values after each edit and
    // undo.
    const SceneLighting &lighting = model->settings().lighting;
    m_dock->showMapLighting(model);
    showDock();
    QCOMPARE(rows(*m_dock),
             QStringList({ "Map Lighting", "  Ambient Color", "  Directional Color",
                           "  Light Direction" }));
    // The summary of a vector gives each component with two decimals, in the order X, Y, Z.
    QCOMPARE(shown(*m_dock, "Light Direction"), QStringLiteral("(0.00, -1.00, -1.00)"));
    QCOMPARE(m_dock->pageKind(), int(PropertyBrowser::LightingPage));

    QSignalSpy changed(m_dock.get(), &PropertyBrowser::selectedItemChanged);
    QSignalSpy settingsChanged(model, &SceneModel::settingsChanged);
    QVERIFY(typeInto(*m_dock, "Y", "-0.5"));
    QCOMPARE(lighting.directionY, -0.5f);
    QCOMPARE(lighting.directionZ, -1.0f);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(settingsChanged.count(), 1);
    QCOMPARE(steps(), 1);

    // A component of the colour keeps the alpha of the whole.
    QVERIFY(typeInto(*m_dock, "Red", "200"));
    QCOMPARE(lighting.ambientColor, QColor(200, 20, 30, 128));
    // The name "Red" reaches the component of the ambient colour, whose row comes first. The
    // directional colour was not set by this test and must keep its starting grey.
    QCOMPARE(lighting.lightColor, QColor(128, 128, 128, 255));

    // Undo puts the settings back through the model, and the open page follows.
    m_scene->undoStack()->undo();
    // One undo for the red component and one for the Y direction.
    m_scene->undoStack()->undo();
    QCOMPARE(lighting.directionY, -1.0f);
    QCOMPARE(lighting.ambientColor, QColor(10, 20, 30, 128));
    QCOMPARE(shown(*m_dock, "Light Direction"), QStringLiteral("(0.00, -1.00, -1.00)"));
    QCOMPARE(m_dock->pageKind(), int(PropertyBrowser::LightingPage));
}

void TestPropertyBrowserPages::messageRowsByFieldKind()
{
    // In this raw string the octal escapes reach the text parser unchanged and give the UTF-8
    // bytes of an accented letter. The field is of type bytes, yet its row shows it as text.
    auto message = kindsMessage("pages.Kinds", R"(
        i32: -4 i64: 5 u32: 6 u64: 7 dbl: 2.5 flt: 0.75 flag: true shade: GREEN
        raw: "caf\303\251" child { value: 3 inner { } } list: 1 list: 2 children { value: 1 })");
    m_dock->showProtobufMessage(message.get());
    showDock();
    const QStringList top = rows(*m_dock);
    // The fields i64, u32 and u64 are set but have no row, and neither do the repeated fields or
    // the unset sub-message. An unset enum or string does get a row, showing its default.
    QCOMPARE(top,
             QStringList({ " (Kinds)", "  i32", "  dbl", "  flt", "  flag", "  shade",
                           "  unsetShade", "  text", "  raw", "  child" }));
    QCOMPARE(shown(*m_dock, "i32"), QStringLiteral("-4"));
    QCOMPARE(value(*m_dock, "dbl").toDouble(), 2.5);
    QCOMPARE(value(*m_dock, "flt").toDouble(), 0.75);
    QCOMPARE(shown(*m_dock, "flag"), QStringLiteral("True"));
    QCOMPARE(shown(*m_dock, "shade"), QStringLiteral("GREEN"));
    // The row holds the place of the value in the enum, not its number: GREEN is number 5 but the
    // second value declared, so index 1.
    QCOMPARE(value(*m_dock, "shade").toInt(), 1);
    QCOMPARE(shown(*m_dock, "unsetShade"), QStringLiteral("BLUE"));
    QCOMPARE(shown(*m_dock, "text"), QStringLiteral("plain"));
    QCOMPARE(shown(*m_dock, "raw"), QStringLiteral("caf\u00e9"));
    // A set sub-message, even an empty one, is a row with its own field rows below.
    QtProperty *child = row(*m_dock, "child");
    QVERIFY(child);
    QCOMPARE(shown(*m_dock, "child"), QString(""));
    QStringList childRows;
    for (QtProperty *sub : child->subProperties())
        childRows << sub->propertyName();
    QCOMPARE(childRows, QStringList({ "value", "inner" }));
    // The inner message is empty but set, so it has a row for its "value" field. Its own "inner"
    // field is unset and gets none, which is what ends the nesting for a type that contains
    // itself.
    QCOMPARE(row(*m_dock, "inner")->subProperties().size(), 1);
    QVERIFY(buttonsDisabled(*m_dock));

    auto empty = kindsMessage("pages.Empty", QString());
    m_dock->showProtobufMessage(empty.get());
    // A message without fields leaves just the title, which is the type name in brackets after a
    // space.
    QCOMPARE(rows(*m_dock), QStringList({ " (Empty)" }));
}

void TestPropertyBrowserPages::messageEditsChangeNothing()
{
    auto goal = parsed<ruravor::SceneGoal>(
        R"(name: "g" type: GoalType_Primary status: GoalStatus_Started)");
    // The serialized bytes are compared afterwards, so a change to any field would be noticed and
    // not just one to the name.
    const std::string before = goal.SerializeAsString();
    m_dock->showProtobufMessage(&goal);
    showDock();
    QCOMPARE(shown(*m_dock, "status"), QStringLiteral("GoalStatus_Started"));
    QSignalSpy changed(m_dock.get(), &PropertyBrowser::selectedItemChanged);
    QVERIFY(typeInto(*m_dock, "name", "other"));
    QCOMPARE(shown(*m_dock, "name"), QStringLiteral("other"));
    // The row takes the typed text, but nothing is written to the message, no signal is raised and
    // no step is made.
    QCOMPARE(goal.SerializeAsString(), before);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(steps(), 0);
    // A refresh keeps no pointer to the message and rebuilds nothing.
    m_dock->refreshSelectedItem();
    // A page rebuilt from the message would show "g" again, so the typed text proves that the rows
    // were left alone.
    QCOMPARE(shown(*m_dock, "name"), QStringLiteral("other"));
}

QTEST_MAIN(TestPropertyBrowserPages)
#include "tst_propertybrowserpages.moc"
