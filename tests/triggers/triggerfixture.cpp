/*
 * Writes two content packs to disk, opens the story pack in a real main window, and operates that
 * window's popup menus for the trigger tests. Constructing the fixture copies the example packs
 * and overlays them with known data, including a trigger library built in code. open() must come
 * next: it creates the window, keeps its active scene, and hands over to reopenScene(), which
 * loads the dockside scene and marks the undo stack clean. Only then can trigger() find a
 * trigger's tree by name. PopupDriver works from a timer, so it has to exist before the blocking
 * call that shows a menu, and its callback can use menuEntry() and chooseEntry() on that menu.
 */
#include "triggerfixture.h"

#include "contentpackregistry.h"
#include "mainwindow.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "testfiles.h"
#include "triggerdata.h"
#include "triggermodel.h"
#include "triggerviews.h"

#include <google/protobuf/text_format.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

// The ids of repeated "a" characters are handed out by writePacks() to objects it adds. The crate
// and barrel ids must instead equal ids of props in the example map, because writePacks() looks
// those props up by id.
const char *const TriggerFixture::GuardId = "65f2a1c0643431a51c000131";
const char *const TriggerFixture::SheetActorId = "aaaaaaaaaaaaaaaaaaaa0001";
const char *const TriggerFixture::PierRegionId = "aaaaaaaaaaaaaaaaaaaa0011";
const char *const TriggerFixture::GateRegionId = "aaaaaaaaaaaaaaaaaaaa0012";
const char *const TriggerFixture::RouteId = "aaaaaaaaaaaaaaaaaaaa0021";
const char *const TriggerFixture::CrateNodeId = "65f2a1c0643431a51c000120";
const char *const TriggerFixture::CrateLabelId = "65f2a1c0643431a51c000121";
const char *const TriggerFixture::BarrelId = "65f2a1c0643431a51c000122";
const char *const TriggerFixture::BaseStoryPackId = "65f2a1c0643431a51c000101";
const char *const TriggerFixture::StoryPackId = "65f2a1c0643431a51c000102";

namespace {

struct ParamSpec
{
    const char *name;
    const char *type;
};

// Placeholders in the grammar text, such as {{actor}}, use the names listed in params, so renaming
// a parameter means changing both. The group's part before the dash tells events, conditions and
// effects apart.
void addFunction(ruravor::TsLibrary &library, const char *name, const char *group,
                 const char *grammar, std::initializer_list<ParamSpec> params,
                 const char *returnType = nullptr, const char *tooltip = nullptr)
{
    ruravor::TsFunction *function = library.add_functions();
    function->set_name(name);
    function->set_group(group);
    function->set_grammartext(grammar);
    // Events and effects pass no return type, and the field then stays unset rather than being set
    // to an empty string.
    if (returnType)
        function->set_returntypename(returnType);
    // Without a tooltip the function's name serves as one.
    function->set_tooltiptext(tooltip ? tooltip : name);
    for (const ParamSpec &spec : params) {
        ruravor::TsParam *param = function->add_params();
        param->set_name(spec.name);
        // The trailing underscore comes from protobuf's generator, since typename is a C++
        // keyword.
        param->set_typename_(spec.type);
    }
}

// Names a variable without giving it a value. Callers set the value on the returned variant, whose
// type then follows from the setter they choose.
ruravor::TsVariant variable(const char *name, ruravor::TsVariableScope scope)
{
    ruravor::TsVariant value;
    value.mutable_variableref_value()->set_scope(scope);
    value.mutable_variableref_value()->set_name(name);
    return value;
}

// The kind picks the default value: 0 gives the int 1, 1 gives the bool true, and anything else
// gives the string "x". The declared type is "Variable" in each case, so the kind shows only in
// the default.
ruravor::TsParam storyVariable(const QString &name, int kind)
{
    ruravor::TsParam param;
    param.set_name(name.toStdString());
    param.set_typename_("Variable");
    ruravor::TsVariant value = variable(name.toUtf8().constData(), ruravor::TsVariableScope_Story);
    if (kind == 0)
        value.set_int_value(1);
    else if (kind == 1)
        value.set_bool_value(true);
    else
        value.set_string_value("x");
    *param.mutable_defaultvalue() = value;
    return param;
}

// Message has to be named at the call, as it cannot be deduced from the path.
template<typename Message> Message readText(const QString &path)
{
    Message message;
    google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), &message);
    return message;
}

// A null charName or sheet leaves that field unset, which is how one actor can be known by its
// character sheet and another by its own name. Actors share y 0 and z 9, so x alone keeps them on
// separate grid points.
ruravor::PropInstance actor(const char *display, const char *id, const char *charName,
                            const char *sheet, int x)
{
    ruravor::PropInstance prop;
    prop.set_name("chars_icon_playerIcon");
    prop.set_orientation(ruravor::ORIENTATION_S);
    prop.mutable_gridpoint()->set_x(x);
    prop.mutable_gridpoint()->set_y(0);
    prop.mutable_gridpoint()->set_z(9);
    prop.set_displayname(display);
    prop.mutable_idref()->set_id(id);
    // The mutable accessor creates the character instance, so the prop counts as a character even
    // when neither field below is set.
    ruravor::CharacterInstance *instance = prop.mutable_character_instance();
    if (charName)
        instance->set_char_name(charName);
    if (sheet)
        instance->set_character_sheet_id(sheet);
    return prop;
}

} // namespace

ruravor::TsVariant stringValue(const char *text)
{
    ruravor::TsVariant value;
    value.set_string_value(text);
    return value;
}

ruravor::TsVariant intValue(int number)
{
    ruravor::TsVariant value;
    value.set_int_value(number);
    return value;
}

ruravor::TsVariant floatValue(float number)
{
    ruravor::TsVariant value;
    value.set_float_value(number);
    return value;
}

// Wraps a copy of the call so that it can be an argument of another call. Nesting works from the
// inside out: makeCall("Sum", ...) goes through here to become the left side of a "Compare Int".
ruravor::TsVariant callValue(const ruravor::TsCall &call)
{
    ruravor::TsVariant value;
    *value.mutable_call_value() = call;
    return value;
}

// Arguments carry no names, so their order must follow the order of the function's parameters in
// library().
ruravor::TsCall makeCall(const char *function, const QList<ruravor::TsVariant> &args)
{
    ruravor::TsCall call;
    call.set_functionname(function);
    for (const ruravor::TsVariant &arg : args)
        *call.add_args() = arg;
    return call;
}

QString textFormat(const google::protobuf::Message &message)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(message, &text);
    return QString::fromStdString(text);
}

// Builds the library from scratch on each call. The names are also the keys by which the triggers
// in writePacks() refer to functions, so renaming one here turns those calls into unknown ones.
ruravor::TsLibrary TriggerFixture::library()
{
    ruravor::TsLibrary library;
    library.set_name("Trigger Test Library");
    // Events.
    addFunction(library, "On New Round", "EventFunction-System", "On a new round", {});
    addFunction(library, "On Actor Death", "EventFunction-Actor", "When {{actor}} dies",
                { { "actor", "Actor" } });
    addFunction(library, "On Region Entered", "EventFunction-Region",
                "When {{who}} enters {{where}}", { { "who", "Actor" }, { "where", "Region" } });
    // Conditions.
    addFunction(library, "No Condition", "ConditionFunction-System", "Always", {}, "bool");
    addFunction(library, "Compare Int", "ConditionFunction-Variables",
                "{{left}} is at least {{right}}", { { "left", "int" }, { "right", "int" } },
                "bool");
    addFunction(library, "Actor Is Alive", "ConditionFunction-Actor", "{{actor}} is alive",
                { { "actor", "Actor" } }, "bool");
    addFunction(library, "Actors Are Near", "ConditionFunction-Actor",
                "{{first}} is near {{second}}", { { "first", "Actor" }, { "second", "Actor" } },
                "bool");
    // AND and OR take bool parameters and return bool, so conditions can be nested in one another
    // to any depth.
    addFunction(library, "AND", "ConditionFunction-Logic", "{{a}} and {{b}}",
                { { "a", "bool" }, { "b", "bool" } }, "bool");
    addFunction(library, "OR", "ConditionFunction-Logic", "{{a}} or {{b}}",
                { { "a", "bool" }, { "b", "bool" } }, "bool");
    addFunction(library, "Flag Is Set", "ConditionFunction-Variables", "{{boolVariable}} is set",
                { { "boolVariable", "Variable" } }, "bool");
    // Effects.
    addFunction(library, "No Effect", "EffectFunction-System", "Do nothing", {});
    addFunction(library, "Show Message", "EffectFunction-UI", "Show {{text}}",
                { { "text", "string" } });
    addFunction(library, "Show Portrait", "EffectFunction-UI", "Show portrait {{image}}",
                { { "image", "ImageFileName" } });
    addFunction(library, "Teleport", "EffectFunction-Actor", "Move {{actor}} to {{region}}",
                { { "actor", "Actor" }, { "region", "Region" } });
    addFunction(library, "Wait", "EffectFunction-System", "Wait {{seconds}} seconds",
                { { "seconds", "float" } });
    addFunction(library, "Set Int", "EffectFunction-Variables", "Set {{intVariable}} to {{value}}",
                { { "intVariable", "Variable" }, { "value", "int" } });
    addFunction(library, "Set Door", "EffectFunction-Props", "Set the door to {{state}}",
                { { "state", "DoorState" } });
    addFunction(library, "Add Score", "EffectFunction-Variables", "Add {{amount}} to the score",
                { { "amount", "int" } });
    // Data and value getters.
    addFunction(library, "Nothing Selected", "DataFunction", "nothing", {});
    // This getter has a return type but no parameters, so it can fill an int argument without
    // needing further values.
    addFunction(library, "Alarm Level", "DataFunction", "the alarm level", {}, "int");
    addFunction(library, "Sum", "DataFunction", "{{x}} plus {{y}}",
                { { "x", "int" }, { "y", "int" } }, "int");
    // The types whose getter takes a single id. Each entry serves both as the text in brackets and
    // as the return type, so "Region" yields "Get Map Item (Region)" returning Region.
    const char *getters[] = { "Actor",
                              "Player",
                              "Trigger",
                              "Scene",
                              "Prop",
                              "InteractableObject",
                              "Item",
                              "Conversation",
                              "Region",
                              "CameraRegion",
                              "PatrolRoute",
                              "Event",
                              "SenseTagList",
                              "Goal",
                              "SceneDimension",
                              "Animation",
                              "AnimationModifiers",
                              "ImageFileName" };
    for (const char *getter : getters) {
        // The joined name is kept in a local so that the pointer passed on stays valid during the
        // call.
        const QByteArray name = QByteArray("Get Map Item (") + getter + ")";
        addFunction(library, name.constData(), "ValueGetterFunction", "the item {{id}}",
                    { { "id", "string" } }, getter);
    }
    // Stands outside the loop because the bracketed text has a space and the return type has none.
    addFunction(library, "Get Map Item (Actor Reference)", "ValueGetterFunction",
                "the actor {{id}}", { { "id", "string" } }, "ActorReference");
    // These getters need two strings to identify an item, unlike the single id above.
    for (const char *getter : { "Sound", "Music", "AnimationType" }) {
        const QByteArray name = QByteArray("Get Map Item (") + getter + ")";
        addFunction(library, name.constData(), "ValueGetterFunction", "the item {{a}} {{b}}",
                    { { "a", "string" }, { "b", "string" } }, getter);
    }
    for (const char *type : { "bool", "int", "float", "string" }) {
        // The temporary byte array lives until the end of the full expression, so its data pointer
        // is valid throughout the call. With "int" the name becomes "Get Variable (int)".
        addFunction(library, QByteArray("Get Variable (%1)").replace("%1", type).constData(),
                    "ValueGetterFunction", "the variable {{name}}", { { "name", "string" } }, type);
        // Story variables are addressed by pack as well as by name, so the pack comes as the first
        // argument.
        addFunction(library, QByteArray("Get Story Variable (%1)").replace("%1", type).constData(),
                    "ValueGetterFunction", "the story variable {{pack}} {{name}}",
                    { { "pack", "string" }, { "name", "string" } }, type);
        addFunction(library,
                    QByteArray("Get Previous Story Variable (%1)").replace("%1", type).constData(),
                    "ValueGetterFunction", "the old variable {{pack}} {{name}}",
                    { { "pack", "string" }, { "name", "string" } }, type);
    }
    for (const char *type : { "int", "float", "string" }) {
        addFunction(library, QByteArray("Get Preset Value (%1)").replace("%1", type).constData(),
                    "ValueGetterFunction", "the preset {{type}} {{index}}",
                    { { "type", "string" }, { "index", "int" } }, type);
    }
    addFunction(library, "Get Topic Variable (int)", "ValueGetterFunction", "the topic {{name}}",
                { { "name", "string" } }, "int");
    // Types that only functions give values of, in a ring: Mood needs Mood or Weather, and
    // Weather needs Mood.
    addFunction(library, "Set Mood", "EffectFunction-Mood", "Set the mood to {{mood}}",
                { { "mood", "Mood" } });
    // No function gives a Mood without first taking a Mood or a Weather, so code that fills
    // arguments with default calls, level by level, would never reach an end unless it stops
    // itself.
    addFunction(library, "Blend Moods", "DataFunction", "{{first}} blended with {{second}}",
                { { "first", "Mood" }, { "second", "Mood" } }, "Mood");
    addFunction(library, "Mood Of Weather", "DataFunction", "the mood of {{weather}}",
                { { "weather", "Weather" } }, "Mood");
    addFunction(library, "Weather Of Mood", "DataFunction", "the weather of {{mood}}",
                { { "mood", "Mood" } }, "Weather");
    // A type with presets.
    ruravor::TsType *door = library.add_types();
    door->set_name("DoorState");
    const char *states[] = { "Open", "Closed", "Locked" };
    // The preset's value is its position in the array: Open is 0, Closed is 1 and Locked is 2.
    // Reordering the names changes the numbers stored for them.
    for (int i = 0; i < 3; ++i) {
        ruravor::TsPresetValue *preset = door->add_presets();
        preset->set_name(states[i]);
        preset->mutable_value()->set_int_value(i);
    }
    return library;
}

// The packs are written only if m_root is valid, and open() relies on them being on disk.
TriggerFixture::TriggerFixture()
{
    if (m_root.isValid())
        writePacks();
}

// The window is destroyed before the registry is emptied, so it never runs against a cleared
// registry. Members such as m_root are destroyed after this body, when the window is already gone.
TriggerFixture::~TriggerFixture()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

QString TriggerFixture::scenePath() const
{
    return storyPack() + QStringLiteral("/data/scenes/dockside.qvt.txt");
}

// Copies the examples first and then edits the copies, so the source tree stays untouched and
// later steps can read back, extend and overwrite files. Lookups by id or path below depend on
// what the examples contain.
void TriggerFixture::writePacks()
{
    copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", basePack());
    copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", storyPack());
    const QString story = storyPack();
    // The test library stands in for the one the examples ship.
    QFile::remove(story + "/data/misc/dockside.tlib.txt");
    writeFile(story + "/data/misc/test.tlib.txt", textOf(library()));

    // Images below "/art", one in a folder whose name ends in "art".
    QImage image(4, 4, QImage::Format_ARGB32);
    // A new QImage has uninitialized pixels, so it is filled before saving.
    image.fill(Qt::red);
    // QImage::save() does not create folders, so the path must exist first. The folder name
    // catches code that cuts paths at the last "art/": that would leave "x.png" where
    // "smart/x.png" is right.
    QDir().mkpath(basePack() + "/art/smart");
    image.save(basePack() + "/art/smart/x.png");

    // Thirty story variables over many letters, of three kinds.
    auto storyDef = readText<ruravor::StoryDef>(story + "/data/stories/story.story.txt");
    // A few names start with a capital, so sorting by character code would put Amber, Delta and
    // Hull ahead of alpha, while sorting without regard to case keeps them among their neighbours.
    const QStringList names = { "alpha",   "Amber",  "bravo",   "cargo", "Delta",  "dock",
                                "echo",    "engine", "foxtrot", "gate",  "harbor", "Hull",
                                "india",   "jetty",  "kilo",    "lima",  "mike",   "night",
                                "oscar",   "pier",   "quay",    "romeo", "sierra", "tango",
                                "uniform", "victor", "whiskey", "xray",  "yankee", "zulu" };
    // The remainder cycles through the kinds, giving ten variables of each: alpha is an int, Amber
    // a bool, bravo a string, cargo an int again. They are appended to whatever the example story
    // already defines.
    for (int i = 0; i < names.size(); ++i)
        *storyDef.add_variables() = storyVariable(names.at(i), i % 3);
    writeFile(story + "/data/stories/story.story.txt", textOf(storyDef));

    // The dependency pack has a story of its own.
    ruravor::StoryDef baseStory;
    baseStory.set_id("base story");
    *baseStory.add_variables() = storyVariable(QStringLiteral("oldCount"), 0);
    *baseStory.add_variables() = storyVariable(QStringLiteral("oldFlag"), 1);
    writeFile(basePack() + "/data/stories/base.story.txt", textOf(baseStory));

    // Conversations, items and another scene name.
    const auto conversation = [&](const char *file, const char *id, const char *uiName) {
        // A null uiName leaves the field unset, giving a conversation that has a file name and an
        // id but no display name. Where there is one, it differs from the file name, as
        // "Harbor-Talk" does from harbor_talk, so a test can tell which is shown.
        ruravor::Conversation convo;
        convo.mutable_idref()->set_id(id);
        if (uiName)
            convo.set_ui_name(uiName);
        writeFile(story + "/data/convos/" + file + ".convo.txt", textOf(convo));
    };
    conversation("harbor_talk", "bbbbbbbbbbbbbbbbbbbb0001", "Harbor-Talk");
    conversation("quiet", "bbbbbbbbbbbbbbbbbbbb0002", "Quiet Word");
    conversation("nameless", "bbbbbbbbbbbbbbbbbbbb0003", nullptr);
    const auto item = [&](const char *id, const char *group) {
        // The id doubles as the file name, so ids must be unique and usable in a path.
        ruravor::ItemDef def;
        def.set_id(id);
        if (group)
            def.set_sorting_group(group);
        writeFile(story + "/data/items/" + id + ".item.txt", textOf(def));
    };
    item("keycard", "Keys");
    item("badge", "Keys");
    item("coin", "loot");
    // These two scenes are empty; what they add is names with the same prefix but different
    // separators, a dash and an underscore.
    writeFile(story + "/data/scenes/Act1-Intro.qvt.txt", textOf(ruravor::SceneDef()));
    writeFile(story + "/data/scenes/Act1_Finale.qvt.txt", textOf(ruravor::SceneDef()));

    // Editor libraries.
    ruravor::SoundLibrary sounds;
    // The pointer belongs to the library message and stays valid while that lives. It is reused
    // below for the music library's bundle.
    ruravor::AudioBundle *bundle = sounds.add_audio_bundles();
    bundle->set_id("harbor");
    bundle->add_sounds("gull");
    bundle->add_sounds("horn");
    writeFile(story + "/data/misc/test.slib.txt", textOf(sounds));
    ruravor::SoundLibrary music;
    bundle = music.add_audio_bundles();
    bundle->set_id("themes");
    bundle->add_sounds("night theme");
    writeFile(story + "/data/misc/test.mlib.txt", textOf(music));
    ruravor::AnimationModifierList mods;
    ruravor::AnimationModifierEntry *mod = mods.add_entries();
    mod->set_ui_name("Limp");
    mod->set_mod_name("mod_limp");
    writeFile(story + "/data/misc/test.alib.txt", textOf(mods));
    ruravor::Manifest anims;
    ruravor::Manifest_Entry *entry = anims.add_entries();
    // One name has a folder part and the next has none, so both forms are present.
    entry->set_name("human/idle");
    entry = anims.add_entries();
    entry->set_name("wave");
    writeFile(story + "/data/misc/anims.mf.txt", textOf(anims));
    ruravor::Manifest types;
    entry = types.add_entries();
    entry->set_name("Sit");
    // In this manifest the digest field carries the text "Poses" next to the name, whereas the
    // entries of the animation manifest set only a name.
    entry->set_digest("Poses");
    writeFile(story + "/data/misc/animtypes.mf.txt", textOf(types));

    // Interactable props on the map: a matrix node, a matrix label and a plain one.
    auto map = readText<ruravor::MapDef>(story + "/data/maps/dockside.qvm.txt");
    // Props are changed in place through the mutable list; those matching none of the three ids
    // are written back as they were read.
    for (ruravor::PropInstance &prop : *map.mutable_props()) {
        const std::string id = prop.idref().id();
        if (id == CrateNodeId) {
            prop.set_displayname("Node Crate");
            prop.mutable_interactionroot()->set_isenabled(true);
            // Called for its side effect: the mutable accessor creates an empty matrix node, and
            // its presence is what marks the prop. The matrix label below works the same way.
            prop.mutable_interactionroot()->mutable_matrixnode();
        } else if (id == CrateLabelId) {
            prop.set_displayname("Label Crate");
            prop.mutable_interactionroot()->set_isenabled(true);
            prop.mutable_interactionroot()->mutable_matrixlabel();
        } else if (id == BarrelId) {
            // The markup in the name shows whether a view displays it literally or treats it as
            // rich text, in which case "one" would turn bold and the tags would vanish.
            prop.set_displayname("Barrel <b>one</b>");
            prop.mutable_interactionroot()->set_isenabled(true);
        }
    }
    writeFile(story + "/data/maps/dockside.qvm.txt", textOf(map));

    // The scene: actors, regions, a route, variables, events, tags, goals, dimensions, triggers.
    auto scene = readText<ruravor::SceneDef>(scenePath());
    // The examples' own scripts call the library left out above.
    scene.clear_triggers();
    // Leaves the scene with exactly the variables added below: one int, one bool and one string.
    scene.clear_variables();
    *scene.add_characters() = actor("Sheet Actor", SheetActorId, nullptr, "guard", 7);
    // The talker is the counterpart of the sheet actor: it has a character name but no sheet, and
    // it is interactable. It is built in a local first because the interaction root must be set
    // before it is copied into the scene.
    ruravor::PropInstance talker =
        actor("Talker", "aaaaaaaaaaaaaaaaaaaa0002", "Old Sailor", nullptr, 8);
    talker.mutable_interactionroot()->set_isenabled(true);
    *scene.add_characters() = talker;
    // Each region gets the same 2 by 2 rectangle at (1, 1), so regions differ only in name, id and
    // the camera flag.
    const auto region = [&](const char *name, const char *id, bool camera) {
        ruravor::RegionDef *def = scene.add_regions();
        def->set_name(name);
        def->mutable_idref()->set_id(id);
        def->set_is_camera_region(camera);
        def->mutable_position()->set_x(1);
        def->mutable_position()->set_y(1);
        def->mutable_position()->set_width(2);
        def->mutable_position()->set_height(2);
    };
    region("Pier", PierRegionId, true);
    region("Gate", GateRegionId, false);
    ruravor::PathRoute *route = scene.add_patrolroutes();
    route->set_name("Night Watch");
    route->mutable_idref()->set_id(RouteId);
    // The value goes on the same variant that names the variable. Watch's first condition reads
    // this variable by name through "Get Variable (int)", so the two spellings must agree.
    ruravor::TsVariant alarm = variable("alarmLevel", ruravor::TsVariableScope_Scene);
    alarm.set_int_value(2);
    *scene.add_variables() = alarm;
    ruravor::TsVariant open = variable("gateOpen", ruravor::TsVariableScope_Scene);
    open.set_bool_value(false);
    *scene.add_variables() = open;
    ruravor::TsVariant password = variable("Password", ruravor::TsVariableScope_Scene);
    password.set_string_value("swordfish");
    *scene.add_variables() = password;
    scene.add_mapevents("Ship Docked");
    // This event and the next differ only in case, so a lookup that ignores case cannot tell them
    // apart.
    scene.add_mapevents("Alarm Raised");
    scene.add_mapevents("alarm raised");
    scene.add_sensetags("guards");
    ruravor::SceneGoal *goal = scene.add_goals();
    goal->set_name("Reach the pier");
    goal->set_type(ruravor::GoalType(1));
    goal->set_status(ruravor::GoalStatus(1));
    scene.add_scene_dimensions()->set_dimension_name("Default");
    scene.add_scene_dimensions()->set_dimension_name("Matrix");

    // Watch fills all four lists: events, conditions, actions and else actions. Its calls all
    // exist in library(). The third condition nests deepest: AND holds a "Compare Int", which
    // holds a "Sum" of 1 and 2, compared with 4.
    ruravor::TsTriggerDef *watch = scene.add_triggers();
    watch->set_name("Watch");
    watch->mutable_idref()->set_id("cccccccccccccccccccc0001");
    watch->set_isactive(true);
    *watch->mutable_events()->add_ops() = makeCall("On New Round");
    *watch->mutable_conditions()->add_ops() = makeCall(
        "Compare Int",
        { callValue(makeCall("Get Variable (int)", { stringValue("alarmLevel") })), intValue(3) });
    *watch->mutable_conditions()->add_ops() =
        makeCall("Actor Is Alive",
                 { callValue(makeCall("Get Map Item (Actor)", { stringValue(GuardId) })) });
    *watch->mutable_conditions()->add_ops() = makeCall(
        "AND",
        { callValue(makeCall(
              "Actor Is Alive",
              { callValue(makeCall("Get Map Item (Actor)", { stringValue(SheetActorId) })) })),
          callValue(makeCall(
              "Compare Int",
              { callValue(makeCall("Sum", { intValue(1), intValue(2) })), intValue(4) })) });
    *watch->mutable_actions()->add_ops() =
        makeCall("Teleport",
                 { callValue(makeCall("Get Map Item (Actor)", { stringValue(GuardId) })),
                   callValue(makeCall("Get Map Item (Region)", { stringValue(PierRegionId) })) });
    *watch->mutable_actions()->add_ops() = makeCall("Show Message", { stringValue("Halt!") });
    *watch->mutable_actions()->add_ops() = makeCall("Wait", { floatValue(2.5f) });
    *watch->mutable_elseactions()->add_ops() = makeCall("No Effect");

    // Legacy mixes known and unknown calls. "On Ancient Event" is missing from library() at the
    // top level, and "Vanished Getter" is missing as an argument of the known "Show Message",
    // while "Add Score" is an ordinary call. The unknown ones cause the message box that
    // reopenScene() closes.
    ruravor::TsTriggerDef *legacy = scene.add_triggers();
    legacy->set_name("Legacy");
    legacy->mutable_idref()->set_id("cccccccccccccccccccc0002");
    legacy->set_comment("kept from an older library");
    *legacy->mutable_events()->add_ops() =
        makeCall("On Ancient Event", { stringValue("ghost"), intValue(7) });
    *legacy->mutable_actions()->add_ops() =
        makeCall("Show Message",
                 { callValue(makeCall("Vanished Getter", { stringValue("old"), intValue(1) })) });
    *legacy->mutable_actions()->add_ops() = makeCall("Add Score", { intValue(5) });
    writeFile(scenePath(), textOf(scene));
}

// Returns false if the window is not exposed in time or the scene does not open. In the first case
// m_scene has not been assigned, so trigger() must not be used after a failure.
bool TriggerFixture::open()
{
    m_window.reset(new MainWindow(storyPack()));
    m_window->openContentPack(storyPack(), false);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.data()))
        return false;
    // Must precede reopenScene(), which opens the file through this pointer.
    m_scene = m_window->getActiveScene();
    return reopenScene();
}

bool TriggerFixture::reopenScene()
{
    // The scene's calls the library lacks are named in a box, which is closed; however long
    // a loaded machine takes to get there.
    QTimer closeBox;
    // openScene() does not return while the box is up, so the box has to be closed from within its
    // own event loop, where this timer still fires. The timer keeps repeating, so a second box
    // would be closed too, and it ends with this function.
    closeBox.setInterval(10);
    QObject::connect(&closeBox, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->reject();
    });
    closeBox.start();
    if (!m_scene->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")))
        return false;
    // Makes the freshly loaded scene the clean state, so that isClean() later reflects what a test
    // has done to it.
    m_window->sceneDocument()->undoStack()->setClean();
    return true;
}

// The scene model and the trigger views share row numbers, so the row found by name in one is used
// to fetch the tree from the other. With duplicate names the first row wins, and an unknown name
// gives null. Requires a successful open().
TriggerModel *TriggerFixture::trigger(const QString &name) const
{
    for (int row = 0; row < int(m_scene->sceneModel()->order(SceneObjectKind::Trigger).size());
         ++row) {
        if (m_scene->sceneModel()->triggerAt(row)->name() == name)
            return TriggerViews::of(m_scene)->treeAt(row);
    }
    return nullptr;
}

// ---- Popups ----

struct PopupDriver::Private
{
    QTimer timer;
    // Measures from construction, so the 30 second limit includes the time before the menu
    // appears.
    QElapsedTimer clock;
    std::function<void(QMenu *)> action;
    QPointer<QMenu> handled;
};

// Polls every 10 ms, because showing a menu with exec() blocks the test while its event loop still
// runs timers. Once a menu is up, the action runs a single time and the menus are closed, which
// lets the blocked call return.
PopupDriver::PopupDriver(std::function<void(QMenu *)> action)
    : d(new Private)
{
    d->action = std::move(action);
    d->clock.start();
    d->timer.setInterval(10);
    QObject::connect(&d->timer, &QTimer::timeout, [this] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Three outcomes follow. With no menu before 30 seconds, polling goes on; with none after
        // that, it ends for good; a menu first seen later than that is closed without running the
        // action.
        if (!popup && d->clock.elapsed() < 30000)
            return;
        // Stopped before the action runs, because the action may process events itself, as
        // chooseEntry() does while waiting for a sub-menu, and a further tick would then start the
        // action again.
        d->timer.stop();
        if (!popup)
            return;
        // The top-level menu: the one without a menu above it.
        if (d->clock.elapsed() < 30000) {
            // Set ahead of the action, so it records that a menu was reached, not that the action
            // achieved anything.
            m_ran = true;
            d->action(popup);
        }
        // The active popup is the innermost one, so sub-menus close before the menus that opened
        // them. If the action's click has already closed everything, the loop ends at once.
        while (auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            open->close();
    });
    d->timer.start();
}

// Deleting the private part destroys the timer and with it the connection that captures this. The
// driver must therefore stay in scope until the menu call has returned, or nothing would be left
// to close the menu.
PopupDriver::~PopupDriver()
{
    delete d;
}

// Finds an entry without opening any menu, so sub-menus filled only when shown appear here as they
// were before. Texts must match exactly, including any "&" for a shortcut key, and the first match
// wins. An empty path, a missing entry or a step without a sub-menu gives null.
QAction *menuEntry(QMenu *menu, const QStringList &path)
{
    QMenu *current = menu;
    for (int i = 0; i < path.size() && current; ++i) {
        QAction *found = nullptr;
        for (QAction *action : current->actions()) {
            if (action->text() == path.at(i)) {
                found = action;
                break;
            }
        }
        if (!found || i == path.size() - 1)
            return found;
        current = found->menu();
    }
    return nullptr;
}

// Walks the path as a user would, opening each sub-menu and clicking the last entry. Failures only
// log a warning and return, so a test notices them by the missing effect.
void chooseEntry(QMenu *menu, const QStringList &path)
{
    QMenu *current = menu;
    for (int i = 0; i < path.size(); ++i) {
        // Looks up one level at a time, since the next menu may get its entries only on opening.
        QAction *found = menuEntry(current, { path.at(i) });
        if (!found) {
            qWarning() << "no menu entry" << path;
            return;
        }
        if (i == path.size() - 1) {
            // The geometry is in the menu's own coordinates, which is what mouseClick() expects
            // for that widget. It needs the menu to be laid out, hence the wait for visibility
            // below before going a level deeper.
            QTest::mouseClick(current, Qt::LeftButton, {}, current->actionGeometry(found).center());
            return;
        }
        current->setActiveAction(found);
        current = found->menu();
        // The null check comes first because the entry may have no sub-menu. The wait processes
        // events for up to a second, giving the sub-menu time to appear.
        if (!current || !QTest::qWaitFor([current] { return current->isVisible(); }, 1000)) {
            qWarning() << "sub-menu did not open" << path;
            return;
        }
    }
}
