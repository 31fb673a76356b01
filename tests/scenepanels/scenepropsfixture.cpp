/*
 * Builds pack folders and a scene with known contents for tests to load. writePacks copies the
 * example packs into a folder, adds two small packs beside them, extends the story pack and
 * finally stores the result of scene() over the copied scene file. scene() starts from the example
 * in the source tree, not from the copy, so it can also be called alone. A test can change that
 * scene and store it again with writeScene.
 */
#include "scenepropsfixture.h"

#include "ruravor.pb.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QFile>

namespace ScenePropsFixture {

namespace {

ruravor::ProjectDef project(const QString &id, const QString &name)
{
    ruravor::ProjectDef def;
    def.set_project_id(id.toStdString());
    def.set_project_name(name.toStdString());
    def.set_project_version("1.0.0");
    return def;
}

// A null name and a negative cost leave their fields unset, so a character without them can be
// told from one with an empty name or a cost of 0.
ruravor::CharacterInstance runner(const char *id, const char *name, ruravor::HiringType type,
                                  int cost)
{
    ruravor::CharacterInstance character;
    character.set_id(id);
    if (name)
        character.set_char_name(name);
    character.set_hiring_type(type);
    if (cost >= 0)
        character.set_hiring_cost_override(cost);
    return character;
}

// The id doubles as the display name, so a test can look for the same text in either place.
ruravor::ItemDef disguise(const char *id)
{
    ruravor::ItemDef item;
    item.set_id(id);
    item.set_type(ruravor::ItemType_Disguise);
    item.mutable_uirep()->set_name(id);
    return item;
}

void writeCharacter(const QString &root, const QString &name,
                    const ruravor::CharacterInstance &character)
{
    writeFile(root + "/data/chars/" + name + ".ch_inst.txt", textOf(character));
}

// The arguments stand in the order in which writePacks declares the parameters: first the type
// name, then the index.
ruravor::TsCall presetCall(int team)
{
    ruravor::TsCall call;
    call.set_functionname("Get Preset Value (int)");
    call.add_args()->set_string_value("FactionList");
    call.add_args()->set_int_value(team);
    return call;
}

// A block with a single call that has no arguments; the libraries written here do not declare the
// names it is used with.
ruravor::TsBlock condition(const char *name)
{
    ruravor::TsBlock block;
    block.add_ops()->set_functionname(name);
    return block;
}

// Unlike runner, this stores the cost even when it is -1. A null pack leaves the source unset. The
// strings are copied into the message, so a temporary buffer is enough for the pack.
ruravor::CharacterRosterEntry entry(const char *id, const char *pack, int cost,
                                    const ruravor::TsBlock &conditions = {})
{
    ruravor::CharacterRosterEntry result;
    result.set_reference_id(id);
    if (pack)
        result.set_content_pack_source(pack);
    result.set_hiring_cost(cost);
    *result.mutable_hiring_conditions() = conditions;
    return result;
}

} // namespace

// Returns the root of the story pack. The example copies must come first, since later steps read,
// replace or remove files in them.
QString writePacks(const QString &folder)
{
    copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", folder + "/base");
    copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", folder + "/story");
    const QString story = folder + "/story";

    ruravor::ProjectDef storyProject;
    google::protobuf::TextFormat::ParseFromString(
        readFile(story + "/project.cpack.txt").toStdString(), &storyProject);
    // Both dependencies are called "Mercs" and differ only in their ids, so anything that tells
    // the two packs apart has to use the id.
    for (const QString &id : { MercsAId, MercsBId }) {
        ruravor::PackageRef *ref = storyProject.add_content_pack_dependencies();
        ref->set_package_id(id.toStdString());
        ref->set_package_version("1.0.0");
        ref->set_package_name("Mercs");
    }
    writeFile(story + "/project.cpack.txt", textOf(storyProject));
    writeFile(folder + "/mercs_a/project.cpack.txt", textOf(project(MercsAId, "Mercs")));
    writeFile(folder + "/mercs_b/project.cpack.txt", textOf(project(MercsBId, "Mercs")));
    writeCharacter(folder + "/mercs_a", "merc_a",
                   runner("ma-01", "Axe", ruravor::HiringType_Hireable, 200));
    writeCharacter(folder + "/mercs_b", "merc_b",
                   runner("mb-01", "Blade", ruravor::HiringType_Hireable, 250));

    writeCharacter(story, "runner_a", runner("ra-01", "Ace", ruravor::HiringType_Hireable, 100));
    // Named by its sheet only.
    ruravor::CharacterInstance nameless =
        runner("rb-01", nullptr, ruravor::HiringType_Hireable, 150);
    // With no character name set, the sheet is the only place a name can come from.
    nameless.set_character_sheet_id("guard");
    writeCharacter(story, "runner_b", nameless);
    writeCharacter(story, "runner_c", runner("rc-01", "Cole", ruravor::HiringType_Forced, 300));

    // Two disguises go into the pack, but scene() lists only the coat, which leaves the cap as one
    // that could still be added.
    writeFile(story + "/data/items/disguise_coat.item.txt", textOf(disguise("disguise_coat")));
    writeFile(story + "/data/items/disguise_cap.item.txt", textOf(disguise("disguise_cap")));

    QByteArray costs;
    // One line per level with the level and 50 times its value: "1 50", "2 100" and so on up to
    // "20 1000".
    for (int level = 1; level <= 20; ++level)
        costs += QByteArray::number(level) + ' ' + QByteArray::number(50 * level) + '\n';
    writeFile(story + "/hiring.txt", costs);

    ruravor::TsLibrary library;
    // Declares the function that presetCall uses, so the two triggers made by scene() find it in
    // this library.
    ruravor::TsFunction *preset = library.add_functions();
    preset->set_name("Get Preset Value (int)");
    preset->set_returntypename("int");
    preset->set_grammartext("preset [type] [index]");
    preset->set_group("DataFunction");
    ruravor::TsParam *type = preset->add_params();
    type->set_name("type");
    type->set_typename_("string");
    ruravor::TsParam *index = preset->add_params();
    index->set_name("index");
    index->set_typename_("int");
    // A dimension named by a script: a getter and an action that takes one.
    ruravor::TsFunction *dimension = library.add_functions();
    dimension->set_name("Get Map Item (SceneDimension)");
    dimension->set_returntypename("SceneDimension");
    dimension->set_grammartext("[dimension]");
    dimension->set_group("ValueGetterFunction");
    ruravor::TsParam *dimensionName = dimension->add_params();
    dimensionName->set_name("dimension");
    dimensionName->set_typename_("string");
    ruravor::TsFunction *move = library.add_functions();
    move->set_name("Move To Dimension");
    move->set_grammartext("Move to [dimension]");
    move->set_group("EffectFunction");
    ruravor::TsParam *target = move->add_params();
    target->set_name("dimension");
    target->set_typename_("SceneDimension");
    // Stands in for the examples' library, which the scene's scripts below do not call.
    QFile::remove(story + "/data/misc/dockside.tlib.txt");
    writeFile(story + "/data/misc/script.tlib.txt", textOf(library));

    writeFile(story + "/art/loadingImages/harbour.png",
              readFile(DUSKWIREL_SOURCE_DIR "/examples/base/art/props/crate.png"));
    // Comes after copyTree, because it overwrites the scene file that was copied with the story
    // pack.
    writeScene(story, scene());
    return story;
}

// Keeps what the example holds apart from its triggers and variables, then adds teams, dimensions,
// disguises and hiring data with values a test can recognise.
ruravor::SceneDef scene()
{
    ruravor::SceneDef def;
    google::protobuf::TextFormat::ParseFromString(
        readFile(DUSKWIREL_SOURCE_DIR "/examples/story/data/scenes/dockside.qvt.txt").toStdString(),
        &def);
    // The example's triggers go, as writePacks removes the library they were written for.
    def.clear_triggers();
    def.clear_variables();

    // Gives two triggers with one action each: "Call team 1" passes index 1 and "Call team 2"
    // passes index 2.
    for (int team : { 1, 2 }) {
        ruravor::TsTriggerDef *trigger = def.add_triggers();
        trigger->set_name("Call team " + std::to_string(team));
        *trigger->mutable_actions()->add_ops() = presetCall(team);
    }

    // Unequal rows, a 1 and a 2 on the diagonal.
    const QList<QPair<const char *, QList<int>>> teams = {
        { "Duskwirelners", { 1, 1, 0, 0 } },
        { "Gangers", { 1, 0, 1 } },
        { "DeraZuro", { 0, 1, 2, 0 } },
        { "Civilians", { 0, 0, 0, 0 } },
    };
    // Rows are stored at the length given. "Gangers" has three values for four teams, so its entry
    // for "Civilians" is absent and not 0.
    for (const auto &team : teams) {
        ruravor::TeamAffiliation *affiliation = def.add_team_affiliations();
        affiliation->set_team_name(team.first);
        for (int value : team.second)
            affiliation->add_affiliation(value);
    }

    // No "Default": loading puts it in front.
    ruravor::DimensionInformation *alpha = def.add_scene_dimensions();
    alpha->set_dimension_name("Alpha");
    alpha->set_turns_per_round(2);
    alpha->set_current_alarm_state(2.5f);
    alpha->set_fired_signal(true);
    alpha->set_turn_current(3);
    ruravor::DimensionInformation *beta = def.add_scene_dimensions();
    beta->set_dimension_name("Beta");
    beta->set_initial_alarm_state(1.5f);

    *def.add_scene_disguises() = disguise("disguise_coat");
    // No item file is written for this one, so its name and description exist only in the scene.
    ruravor::ItemDef ghost = disguise("ghost_suit");
    ghost.mutable_uirep()->set_description("No loaded pack has it");
    *def.add_scene_disguises() = ghost;

    def.set_hiring_minimum_karma(2);
    def.set_hiring_maximum_karma(25);
    def.set_hiring_slot_count(2);
    def.set_use_hiring_cost_warning(false);
    def.set_hiring_average_cost(999);
    def.add_hire_from_content_pack(StoryId.toStdString());
    // The same kind of message as the roster's confirm prerequisites, but held once by the scene
    // itself.
    ruravor::RosterConfirmPrereq *prerequisites = def.mutable_scene_hiring_prerequisites();
    prerequisites->set_prereq_description("Bring muscle");
    *prerequisites->mutable_prereq_conditions() = condition("Team Is Strong");

    // A runner of a pack that is not loaded, and one with conditions and no recorded pack.
    *def.mutable_character_roster()->add_roster_entries() = entry("runner_x", "unknownpack", -1);
    *def.mutable_character_roster()->add_roster_entries() =
        entry("runner_c", nullptr, 300, condition("Has Money"));
    *def.mutable_roster_overrides()->add_roster_entries() =
        entry("dock_guard", nullptr, -1, condition("Knows The Guard"));
    *def.mutable_roster_overrides()->add_roster_entries() =
        entry("runner_a", StoryId.toUtf8().constData(), 77);
    return def;
}

// Replaces the scene file under the given story root and returns its path, so a test can load it
// again.
QString writeScene(const QString &storyRoot, const ruravor::SceneDef &scene)
{
    const QString path = storyRoot + "/data/scenes/dockside.qvt.txt";
    writeFile(path, textOf(scene));
    return path;
}

} // namespace ScenePropsFixture
