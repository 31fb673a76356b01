/*
 * Each test parses a small text-format protobuf message, runs one of the SceneNameWalk functions
 * over it and compares the outcome with hand-written expectations. The lists they compare hold the
 * kind, name, path, index and declaration flag of each name met, in walk order, so order matters
 * as much as content. The rewriting tests change the parsed message and then read it again, either
 * through the walk or field by field. The fixtures are constant text that each run parses afresh,
 * so a rename in one row cannot reach another.
 */
#include "ruravor.pb.h"
#include "scenenamewalk.h"
#include "scenenamewalkcalls.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QtTest>

// Lets rename_data() keep a SceneNameKind in a column and QFETCH read it back. The macro has to
// stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(SceneNameKind)

namespace {

// For tests that know the message type at compile time. Text that doesn't parse, or that leaves
// out a required field, ends the whole program through qFatal: a broken fixture is not a failed
// expectation, and going on with a half-filled message would give misleading results.
template<typename T> T parsed(const char *text)
{
    T message;
    if (!google::protobuf::TextFormat::ParseFromString(text, &message))
        qFatal("fixture does not parse");
    return message;
}

// The counterpart of parsed() for data rows, where the type is a string known only at run time.
// The result is held by the base class, which is enough for the walk functions called on it. A new
// type needs its own branch here before a row can name it.
std::unique_ptr<google::protobuf::Message> parsedOf(const QString &type, const char *text)
{
    std::unique_ptr<google::protobuf::Message> message;
    if (type == QLatin1String("Conversation"))
        message = std::make_unique<ruravor::Conversation>();
    else if (type == QLatin1String("PropInstance"))
        message = std::make_unique<ruravor::PropInstance>();
    else if (type == QLatin1String("SceneDef"))
        message = std::make_unique<ruravor::SceneDef>();
    else if (type == QLatin1String("TsFunction"))
        message = std::make_unique<ruravor::TsFunction>();
    // An unknown type name leaves the pointer null, and testing that first keeps the parser from
    // being handed a null message. Both failures end in the same qFatal.
    if (!message || !google::protobuf::TextFormat::ParseFromString(text, message.get()))
        qFatal("fixture does not parse");
    return message;
}

// clang-format off
// A conversation naming a variable in a node's actions, a response link's conditions and a
// root's actions, an event in a nested call, and a tag as a node's speaker.
const char *const kConversation = R"pb(
idRef { id: "c1" }
nodes {
  idRef { id: "n1" } index: 0
  sourceWithTagInScene: "guards"
  actions { ops { functionName: "Set Flag"
    args { call_value { functionName: "Get Variable (bool)" args { string_value: "door_open" } } }
    args { bool_value: true } } }
  branches {
    responseText: "Open it"
    conditions { ops { functionName: "Is True"
      args { call_value { functionName: "Get Variable (bool)" args { string_value: "has_pass" } } } } }
    actions { ops { functionName: "Fire Event"
      args { call_value { functionName: "Get Map Item (Event)" args { string_value: "alarm" } } } } }
  }
}
roots {
  actions { ops { functionName: "Set Team"
    args { call_value { functionName: "Get Preset Value (int)"
      args { string_value: "FactionList" } args { int_value: 2 } } } } }
}
)pb";

// A placed prop whose interaction asks a goal and a dimension, carrying two tags, with a
// character instance on a team and in a dimension, and a matrix spawn point.
const char *const kProp = R"pb(
name: "terminal" gridPoint {} orientation: ORIENTATION_N
GeneralTags: "loot" GeneralTags: "guards"
interactionRoot {
  isEnabled: true
  prerequisites { ops { functionName: "Goal Is Done"
    args { call_value { functionName: "Get Map Item (Goal)" args { string_value: "escape" } } }
    args { call_value { functionName: "Get Map Item (SceneDimension)" args { string_value: "Matrix" } } } } }
  matrixSpawnPoint { dimension: "Matrix" }
}
character_instance { team_id: "Guards" dimension_name: "Matrix" GeneralTags: "loot" }
)pb";

// A scene that both declares names and uses them. The variable "door_open" is declared once and
// used once in a trigger, which lets rename() tell the two apart. A team's place in the list is
// its index: "Players" is 0 and "Guards" is 1. The second dimension leaves its name unset on
// purpose, and references_data() expects it to be listed as "Default".
const char *const kScene = R"pb(
mapEvents: "alarm" senseTags: "guards"
goals { name: "escape" type: GoalType_Primary status: GoalStatus_Started }
variables { variableref_value { scope: TsVariableScope_Scene name: "door_open" } }
team_affiliations { team_name: "Players" } team_affiliations { team_name: "Guards" }
scene_dimensions { dimension_name: "Matrix" } scene_dimensions { }
triggers { actions { ops { functionName: "Set Flag"
  args { call_value { functionName: "Get Variable (bool)" args { string_value: "door_open" } } } } } }
characters { name: "guard" gridPoint {} orientation: ORIENTATION_N
  character_instance { team_id: "Guards" } }
)pb";

// A trigger model's bound function: the arguments are its parameters' values.
const char *const kFunction = R"pb(
name: "Set Flag"
params { name: "boolVariable" typeName: "Variable" defaultValue { call_value {
  functionName: "Get Variable (bool)" args { string_value: "door_open" } } } }
params { name: "value" typeName: "bool" defaultValue { bool_value: true } }
)pb";
// clang-format on

QStringList listed(const QList<SceneNameRef> &references)
{
    // One line per reference: kind, name, path, a space, then "decl" for a declaration and the
    // index if there is one beside the name. The second team of kScene becomes "team Guards
    // team_affiliations[1].team_name decl #1". A plain use ends in the space after its path, so
    // the expected strings must keep that trailing space.
    QStringList lines;
    for (const SceneNameRef &reference : references) {
        // A reference made by number has no name to print, so its index stands in, as in "team #2"
        // for the preset call in kConversation.
        const QString name =
            reference.name.isEmpty() ? QStringLiteral("#%1").arg(reference.index) : reference.name;
        QString line = QStringLiteral("%1 %2 %3 ")
                           .arg(SceneNameWalk::kindName(reference.kind), name, reference.where);
        if (reference.declaration)
            line += QStringLiteral("decl");
        // Prints the index only where a name was printed too, so a reference by number doesn't
        // show it twice. A team used by name has a negative index and gets no number.
        if (reference.index >= 0 && !reference.name.isEmpty())
            line += QStringLiteral(" #%1").arg(reference.index);
        lines.append(line);
    }
    return lines;
}

} // namespace

// Qt Test runs the private slots in order, calling a slot's _data() function first and then the
// slot once per row. The class has no members, so the tests share no state and each can be run
// alone.
class TestSceneNameWalk : public QObject
{
    Q_OBJECT

private slots:
    void references_data();
    void references();
    void scriptNamesAreTheWholeWalksScriptKinds_data();
    void scriptNamesAreTheWholeWalksScriptKinds();
    void readingLeavesMessageAlone();
    void libraryIsNoUse();
    void functionKinds_data();
    void functionKinds();
    void rename_data();
    void rename();
    void renamedTagIsCarriedOnce();
    void remapTeams();
};

void TestSceneNameWalk::references_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The expected order is the walk's, not that of the fixture text: the branch's names come
    // before the node's own actions, although the text gives the actions first. "FactionList" is
    // not listed itself; it makes the number 2 beside it a team.
    QTest::newRow("conversation")
        << "Conversation" << kConversation
        << QStringList {
               "tag guards nodes[0].sourceWithTagInScene ",
               "variable has_pass "
               "nodes[0].branches[0].conditions.ops[0].args[0].call_value.args[0] ",
               "event alarm nodes[0].branches[0].actions.ops[0].args[0].call_value.args[0] ",
               "variable door_open nodes[0].actions.ops[0].args[0].call_value.args[0] ",
               "team #2 roots[0].actions.ops[0].args[0].call_value.args[1] ",
           };
    // "Matrix" is met three times by different routes: as a call's argument, in the spawn point
    // and on the character instance. rename_data() counts on these three places.
    QTest::newRow("prop")
        << "PropInstance" << kProp
        << QStringList {
               "tag loot GeneralTags[0] ",
               "tag guards GeneralTags[1] ",
               "goal escape interactionRoot.prerequisites.ops[0].args[0].call_value.args[0] ",
               "dimension Matrix interactionRoot.prerequisites.ops[0].args[1].call_value.args[0] ",
               "dimension Matrix interactionRoot.matrixSpawnPoint.dimension ",
               "team Guards character_instance.team_id ",
               "dimension Matrix character_instance.dimension_name ",
               "tag loot character_instance.GeneralTags[0] ",
           };
    // The scene's declarations come before its uses, with the variables after the teams and
    // dimensions, and only the team declarations carry an index. "team Guards" on the character is
    // a use by name, so it shows neither "decl" nor a number.
    QTest::newRow("scene")
        << "SceneDef" << kScene
        << QStringList {
               "event alarm mapEvents[0] decl",
               "tag guards senseTags[0] decl",
               "goal escape goals[0].name decl",
               "team Players team_affiliations[0].team_name decl #0",
               "team Guards team_affiliations[1].team_name decl #1",
               "dimension Matrix scene_dimensions[0].dimension_name decl",
               "dimension Default scene_dimensions[1].dimension_name decl",
               "variable door_open variables[0].variableref_value.name decl",
               "variable door_open triggers[0].actions.ops[0].args[0].call_value.args[0] ",
               "team Guards characters[0].character_instance.team_id ",
           };
    // The second parameter holds a bool and gives no line. The path runs through the parameter's
    // defaultValue, since a bound function keeps its arguments there.
    QTest::newRow("bound function")
        << "TsFunction" << kFunction
        << QStringList { "variable door_open params[0].defaultValue.call_value.args[0] " };
}

void TestSceneNameWalk::references()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // The temporary byte array lives until the end of this full expression, so the pointer stays
    // valid while parsedOf() reads it. Storing constData() in a variable first would leave it
    // dangling.
    const auto message = parsedOf(type, text.toUtf8().constData());
    QCOMPARE(listed(SceneNameWalk::references(*message)), expected);
}

void TestSceneNameWalk::scriptNamesAreTheWholeWalksScriptKinds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("conversation") << "Conversation" << kConversation;
    QTest::newRow("prop") << "PropInstance" << kProp;
    QTest::newRow("scene") << "SceneDef" << kScene;
    QTest::newRow("bound function") << "TsFunction" << kFunction;
    // A script below the character instance's siblings, and names the count passes over.
    QTest::newRow("actor")
        << "SceneDef"
        << R"pb(characters { name: "guard" gridPoint {} orientation: ORIENTATION_N
                                 GeneralTags: "loot"
                                 character_instance { team_id: "Guards" GeneralTags: "loot" }
                                 interactionRoot { isEnabled: true prerequisites { ops {
                                   functionName: "Is True" args { call_value {
                                   functionName: "Get Variable (int)"
                                   args { string_value: "alarm_level" } } } } } } })pb";
}

void TestSceneNameWalk::scriptNamesAreTheWholeWalksScriptKinds()
{
    // The count reads variables, events and goals through a walk that passes over the rest:
    // it must meet every one the whole walk meets, in the same order.
    QFETCH(QString, type);
    QFETCH(QString, text);
    const auto message = parsedOf(type, text.toUtf8().constData());
    // Both walks' results go through this one formatter, so they differ only if the walks do. The
    // callbacks are given no path, which is why the lines hold only kind, name, index and the
    // declaration flag as 1 or 0.
    const auto line = [](SceneNameKind kind, const std::string &name, int index, bool declaration) {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(SceneNameWalk::kindName(kind), QString::fromStdString(name))
            .arg(index)
            .arg(declaration);
    };
    QStringList whole;
    SceneNameWalk::visit(
        *message, [&](SceneNameKind kind, const std::string &name, int index, bool declaration) {
            // Drops tags, teams and dimensions from the whole walk. Of the five references in
            // kConversation, "has_pass", "alarm" and "door_open" remain, in that order.
            if (kind == SceneNameKind::Variable || kind == SceneNameKind::Event
                || kind == SceneNameKind::Goal)
                whole.append(line(kind, name, index, declaration));
        });
    QStringList scripts;
    SceneNameWalk::visitScriptNames(
        *message,
        [&](SceneNameKind kind, const std::string &name, int index, bool declaration) {
            scripts.append(line(kind, name, index, declaration));
        },
        {});
    // Two empty lists would compare equal, so a row without script names would prove nothing.
    QVERIFY(!whole.isEmpty());
    QCOMPARE(scripts, whole);
}

void TestSceneNameWalk::readingLeavesMessageAlone()
{
    // The reading walks go through the same code as the rewriting ones.
    for (const char *text : { kConversation, kScene, kProp }) {
        // These compare pointers, not text. It works because the loop runs over the very same
        // constants; a new fixture added to the loop needs its own case here, or it is parsed as a
        // Conversation.
        const auto message = parsedOf(text == kScene      ? "SceneDef"
                                          : text == kProp ? "PropInstance"
                                                          : "Conversation",
                                      text);
        // The serialized bytes are compared before and after, which also catches a change that the
        // walk itself would not report.
        const std::string before = message->SerializePartialAsString();
        int seen = 0;
        SceneNameWalk::visit(*message,
                             [&](SceneNameKind, const std::string &, int, bool) { ++seen; });
        // The returned list is dropped on purpose; only a possible effect on the message matters
        // here.
        SceneNameWalk::references(*message);
        QVERIFY(seen > 0);
        QCOMPARE(message->SerializePartialAsString(), before);
    }
}

void TestSceneNameWalk::libraryIsNoUse()
{
    // The same getter with a text default counts as one use when it is a bound TsFunction, as
    // functionKinds() checks. In a library the function is a definition, and its default value
    // must not be listed.
    const auto library = parsed<ruravor::TsLibrary>(
        R"pb(functions { name: "Get Variable (int)" params { name: "name" typeName: "string"
             defaultValue { string_value: "door_open" } } })pb");
    QVERIFY(SceneNameWalk::references(library).isEmpty());
}

void TestSceneNameWalk::functionKinds_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("kind"); // -1: the function names nothing
    QTest::newRow("variable getter") << "Get Variable (float)" << int(SceneNameKind::Variable);
    QTest::newRow("event item") << "Get Map Item (Event)" << int(SceneNameKind::Event);
    QTest::newRow("bare goal") << "Goal" << int(SceneNameKind::Goal);
    // The kind belongs to the function alone. Whether a given call really names a team depends on
    // its arguments as well, as the last check in functionKinds() shows.
    QTest::newRow("team preset") << "Get Preset Value (int)" << int(SceneNameKind::Team);
    QTest::newRow("bool preset") << "Get Preset Value (bool)" << -1;
    QTest::newRow("plain effect") << "Set Flag" << -1;
    // Of a known name's length, differing only in its first letter.
    QTest::newRow("near getter") << "Vet Variable (float)" << -1;
    QTest::newRow("conversation starter") << "Get Map Item (Conversation)" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestSceneNameWalk::functionKinds()
{
    QFETCH(QString, function);
    QFETCH(int, kind);
    const std::optional<SceneNameKind> found = SceneNameWalk::functionKind(function.toStdString());
    // Flattens the optional to the column's form, with -1 for no value, so both cases fit one
    // comparison.
    QCOMPARE(found ? int(*found) : -1, kind);
    // A text argument of a function that names nothing is no use, also as a bound function.
    const auto call = parsed<ruravor::TsFunction>(
        QStringLiteral(R"pb(name: "%1" params { name: "a" typeName: "string"
                            defaultValue { string_value: "door_open" } })pb")
            .arg(function)
            .toUtf8()
            .constData());
    // "Goal" is expected to give one reference and "Set Flag" none. The team preset also gives
    // none although it has a kind, because its only argument here is the text "door_open", with no
    // team number.
    QCOMPARE(SceneNameWalk::references(call).size(),
             kind < 0 || kind == int(SceneNameKind::Team) ? 0 : 1);
}

void TestSceneNameWalk::rename_data()
{
    QTest::addColumn<SceneNameKind>("kind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("declarations");
    QTest::addColumn<int>("changed");

    QTest::newRow("variable in a response link")
        << SceneNameKind::Variable << "Conversation" << kConversation << "has_pass" << false << 1;
    QTest::newRow("event in a response link")
        << SceneNameKind::Event << "Conversation" << kConversation << "alarm" << false << 1;
    QTest::newRow("tag as a speaker")
        << SceneNameKind::Tag << "Conversation" << kConversation << "guards" << false << 1;
    QTest::newRow("goal in a prerequisite")
        << SceneNameKind::Goal << "PropInstance" << kProp << "escape" << false << 1;
    QTest::newRow("dimension in a prerequisite, a spawn point and a character")
        << SceneNameKind::Dimension << "PropInstance" << kProp << "Matrix" << false << 3;
    QTest::newRow("team of a character")
        << SceneNameKind::Team << "PropInstance" << kProp << "Guards" << false << 1;
    // This row and the next differ only in the declarations flag. "door_open" has one use and one
    // declaration in kScene, so the count goes from 1 to 2.
    QTest::newRow("scene uses only")
        << SceneNameKind::Variable << "SceneDef" << kScene << "door_open" << false << 1;
    QTest::newRow("scene with its declaration")
        << SceneNameKind::Variable << "SceneDef" << kScene << "door_open" << true << 2;
    // The name is not in the fixture's text: the second dimension's field is unset and read as
    // "Default". Renaming must find it by that name and write the new one into the field.
    QTest::newRow("a default-named dimension")
        << SceneNameKind::Dimension << "SceneDef" << kScene << "Default" << true << 1;
    // "Matrix" occurs in kProp only as a dimension, so a rename of events must leave it alone even
    // though the text matches.
    QTest::newRow("another kind of the same text")
        << SceneNameKind::Event << "PropInstance" << kProp << "Matrix" << false << 0;
}

void TestSceneNameWalk::rename()
{
    QFETCH(SceneNameKind, kind);
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, from);
    QFETCH(bool, declarations);
    QFETCH(int, changed);
    const auto message = parsedOf(type, text.toUtf8().constData());
    // Has to be read before the rename, since it is the record that the later list is checked
    // against.
    const QList<SceneNameRef> before = SceneNameWalk::references(*message);

    QCOMPARE(SceneNameWalk::rename(message.get(), kind, { { from, QStringLiteral("renamed") } },
                                   declarations),
             changed);
    // Exactly the places of that kind and name changed, and nothing else did.
    const QList<SceneNameRef> after = SceneNameWalk::references(*message);
    // A failed QCOMPARE returns from the test, so past this line both lists can be indexed with
    // the same i.
    QCOMPARE(after.size(), before.size());
    int seen = 0;
    for (int i = 0; i < before.size(); ++i) {
        // Works out from the old list alone which places should have changed. For "door_open" in
        // kScene without declarations, entry 7 is the declaration and is passed over, while entry
        // 8, the trigger's argument, is a hit.
        const bool hit = before[i].kind == kind && before[i].name == from
            && (declarations || !before[i].declaration);
        seen += hit;
        QCOMPARE(after[i].where, before[i].where);
        QCOMPARE(after[i].name, hit ? QStringLiteral("renamed") : before[i].name);
    }
    // Ties the returned count to the places found in the lists, so rename() can't report a number
    // that differs from what it did.
    QCOMPARE(seen, changed);
}

void TestSceneNameWalk::renamedTagIsCarriedOnce()
{
    // The prop starts with "loot" and "guards" and its character with "loot", so the swap touches
    // three places. Applied one after the other, the two pairs would turn "loot" into "guards" and
    // back again.
    auto prop = parsed<ruravor::PropInstance>(kProp);
    // A swap of two names is one step, not a chain that ends on one name.
    QCOMPARE(SceneNameWalk::rename(&prop, SceneNameKind::Tag,
                                   { { "loot", "guards" }, { "guards", "loot" } }),
             3);
    QCOMPARE(prop.generaltags_size(), 2);
    QCOMPARE(prop.generaltags(0), "guards");
    QCOMPARE(prop.generaltags(1), "loot");

    // The character carries "guards" since the swap; the prop carried both and keeps one.
    QCOMPARE(SceneNameWalk::rename(&prop, SceneNameKind::Tag, { { "loot", "guards" } }), 1);
    QCOMPARE(prop.generaltags_size(), 1);
    QCOMPARE(prop.generaltags(0), "guards");
}

void TestSceneNameWalk::remapTeams()
{
    auto conversation = parsed<ruravor::Conversation>(kConversation);
    // Another preset with an int second argument is no team.
    auto *other = conversation.mutable_roots(0)->mutable_actions()->add_ops();
    *other = parsed<ruravor::TsCall>(R"pb(functionName: "Get Preset Value (int)"
        args { string_value: "Difficulty" } args { int_value: 2 })pb");

    // The conversation's team index is 2, which this map doesn't hold, so nothing changes.
    QCOMPARE(SceneNameWalk::remapTeams(&conversation, { { 0, 0 }, { 1, 1 } }), 0);
    QCOMPARE(SceneNameWalk::remapTeams(&conversation, { { 2, 1 } }), 1);
    // A reference into the message, not a copy: the checks below see what each later remapTeams()
    // call leaves behind.
    const auto &ops = conversation.roots(0).actions().ops();
    QCOMPARE(ops[0].args(0).call_value().args(1).int_value(), 1);
    // Still 2, although the map sent 2 to 1: the first argument is "Difficulty", not
    // "FactionList".
    QCOMPARE(ops[1].args(1).int_value(), 2);

    // An index the map does not hold (left by an earlier change) keeps its value.
    QCOMPARE(SceneNameWalk::remapTeams(&conversation, { { 0, 1 }, { 2, 0 } }), 0);
    QCOMPARE(ops[0].args(0).call_value().args(1).int_value(), 1);
}

// Starts the tests with a QCoreApplication, so no display is needed. The class is defined in a
// source file, so its moc output is included after it.
QTEST_GUILESS_MAIN(TestSceneNameWalk)
#include "tst_scenenamewalk.moc"
