/*
 * Supplies scene tests with packs, scenes and a record of the boxes a run would show.
 * useExamplePacks fills the global file index and pack registry and puts the story pack in the
 * context; openExampleScene then finds its scene through that same index, so it has to run second.
 * registerScenePack does the indexing for a single pack of any form. richScene and sceneTextOf
 * need none of this: one builds a scene in memory, the other turns a message into text that can be
 * compared.
 */
#include "scenefixture.h"

#include "contentpackregistry.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QColor>
#include <QDirIterator>
#include <QFileInfo>

void SceneTestReporter::beginProgress(const QString &label, int maximum, bool cancelable)
{
    progressLabel = label;
    progressMaximum = maximum;
    progressCancelable = cancelable;
}

void SceneTestReporter::warningBox(const QString &title, const QString &text)
{
    boxes.append(title + QLatin1String(": ") + text);
}

// Heading and detail are joined with a space, so title T, heading H and detail D are kept as "T: H
// D", one entry per box like a warning.
void SceneTestReporter::errorBox(const QString &title, const QString &heading,
                                 const QString &detail)
{
    boxes.append(title + QLatin1String(": ") + heading + QLatin1Char(' ') + detail);
}

QByteArray sceneTextOf(const google::protobuf::Message &message)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(message, &text);
    return QByteArray::fromStdString(text);
}

// Clears the file index before filling it, so after two calls only the second pack's files can be
// looked up. The root is expected without a trailing slash, since the paths below are built and
// cut by its length.
void registerScenePack(const QString &id, const QString &root, bool binary)
{
    RegisterContentPack(ContentPackRegistry(), id, id, root + QLatin1String("/project.cpack.txt"),
                        root, QString(), binary, false, nullptr);
    ProjectFileIndex *index = ProjectFileIndex::instance();
    index->clearFiles();
    QDirIterator it(root + QLatin1String("/data"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The folder is relative to the pack and keeps its leading slash: with root /tmp/p, the
        // file /tmp/p/data/scenes/a.txt gives /data/scenes.
        const QString folder = QFileInfo(path).path().mid(root.size());
        // The flag for the .bytes ending is decided for each file, apart from the binary argument,
        // which describes the pack as a whole.
        index->addFile(ProjectFileIndex::fileKey(QFileInfo(path).fileName()), id, folder, path,
                       path.endsWith(QLatin1String(".bytes")), false);
    }
}

ruravor::SceneDef richScene()
{
    ruravor::SceneDef scene;
    ruravor::TsTriggerDef *trigger = scene.add_triggers();
    trigger->set_name("Door opens");
    trigger->set_isactive(true);
    trigger->set_is_oneshot(false);
    trigger->set_comment("keep me");
    trigger->mutable_idref()->set_id("00112233445566778899aabb");
    trigger->add_localvariables()->set_int_value(3);
    // Calling mutable_ without setting anything still marks the submessage as present, so it is
    // written as an empty block. The conditions, else actions, roster and overrides are made
    // present in the same way.
    trigger->mutable_events();
    trigger->mutable_conditions();
    ruravor::TsCall *call = trigger->mutable_actions()->add_ops();
    call->set_functionname("Call From A Newer Library");
    call->add_args()->set_string_value("kept");
    call->add_args()->set_int_value(2);
    trigger->mutable_elseactions();
    ruravor::TsVariant *variable = scene.add_variables();
    variable->mutable_variableref_value()->set_name("alarm");
    // The first value the enum declares is taken through its descriptor, which always yields a
    // valid value without naming one. The goal's type and status do the same.
    variable->mutable_variableref_value()->set_scope(
        ruravor::TsVariableScope(ruravor::TsVariableScope_descriptor()->value(0)->number()));
    variable->set_int_value(1);
    scene.add_mapevents("Siren");
    // An empty name is still an entry of the repeated field, so a load that dropped it would
    // change the saved text.
    scene.add_mapevents("");
    scene.add_sensetags("quiet");
    ruravor::SceneGoal *goal = scene.add_goals();
    goal->set_name("Escape");
    goal->set_type(ruravor::GoalType(ruravor::GoalType_descriptor()->value(0)->number()));
    goal->set_status(ruravor::GoalStatus(ruravor::GoalStatus_descriptor()->value(0)->number()));
    scene.mutable_worldmaplocation()->set_filename("world.png");
    scene.mutable_worldmaplocation()->mutable_location()->set_x(12);
    scene.mutable_worldmaplocation()->mutable_location()->set_y(-3);
    scene.set_mapname("harbour");
    scene.set_parentstory("story-7");
    scene.set_scene_title("Dockside");
    scene.set_scene_subtitle("Night");
    scene.set_scene_synopsis("Get out.");
    scene.set_scene_image("dock.png");
    scene.set_scene_continue_button_skip(true);
    scene.set_scene_restore_runner_health(false);
    scene.mutable_directional_light_dir()->set_x(0.25f);
    scene.mutable_directional_light_dir()->set_y(-1);
    scene.mutable_directional_light_dir()->set_z(0.5f);
    ruravor::ColorValue *light = scene.mutable_directional_light_color();
    light->set_r(1);
    light->set_g(0);
    light->set_b(0);
    // The alpha passes through QColor so that it is the very float a colour with alpha 128 of 255
    // yields, about 0.502; a rounded literal could differ in the text after a round trip.
    light->set_a(float(QColor(0, 0, 0, 128).alphaF()));
    ruravor::ColorValue *ambient = scene.mutable_ambient_light_color();
    ambient->set_r(0);
    ambient->set_g(1);
    ambient->set_b(0);
    scene.set_allow_drawn_weapons(true);
    for (const char *team : { "Crew", "Cops" }) {
        ruravor::TeamAffiliation *entry = scene.add_team_affiliations();
        entry->set_team_name(team);
        entry->add_affiliation(0);
        entry->add_affiliation(1);
    }
    scene.add_scene_disguises()->set_id("coat");
    scene.add_scene_dimensions()->set_dimension_name("Default");
    scene.set_ambience_template("rain");
    scene.set_show_hiring_screen_on_scene_load(true);
    scene.mutable_scene_hiring_prerequisites()->set_prereq_description("two runners");
    scene.mutable_scene_hiring_prerequisites()->mutable_prereq_conditions();
    scene.set_hiring_slot_count(2);
    scene.set_hiring_minimum_karma(1);
    scene.set_hiring_maximum_karma(9);
    scene.add_hire_from_content_pack("other");
    scene.mutable_character_roster();
    scene.mutable_roster_overrides();
    scene.set_use_hiring_cost_warning(true);
    scene.set_hiring_average_cost(300);
    scene.set_override_hiring_average_cost(true);
    scene.set_show_equip_screen_on_scene_load(false);
    scene.set_is_persistant(true);
    scene.set_is_persistant_has_value(true);
    scene.set_can_move_outside_camera_regions(false);
    scene.set_can_start_before_triggers(true);
    scene.set_can_use_team_advancement(false);
    return scene;
}

std::unique_ptr<SceneDocument> openExampleScene(const SceneTestContext &context)
{
    auto scene = std::make_unique<SceneDocument>(
        nullptr, SceneDocument::ActivePack { context.packId, context.packPath });
    // The libraries are loaded before the scene, so that they are there when its triggers are
    // read.
    scene->editorLibraries()->load();
    if (!scene->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")))
        return nullptr;
    return scene;
}

// Returns false as soon as a copy fails, before the index, the registry or the context is touched;
// files already copied stay below root.
bool useExamplePacks(const QString &root, SceneTestContext *context)
{
    if (!copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", root + "/base")
        || !copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", root + "/story"))
        return false;
    ProjectFileIndex *index = ProjectFileIndex::instance();
    // Cleared once for both packs, so the index ends up holding base and story together, which two
    // calls of registerScenePack would not give.
    index->clearFiles();
    const QList<std::pair<QString, QString>> packs {
        { "65f2a1c0643431a51c000101", root + "/base" },
        { "65f2a1c0643431a51c000102", root + "/story" },
    };
    for (const auto &[id, pack] : packs) {
        RegisterContentPack(ContentPackRegistry(), id, id, pack + "/project.cpack.txt", pack,
                            QString(), false, false, nullptr);
        QDirIterator it(pack + "/data", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString folder = QFileInfo(path).path().mid(pack.size());
            index->addFile(ProjectFileIndex::fileKey(QFileInfo(path).fileName()), id, folder, path,
                           false, false);
        }
    }
    // The story pack has to stay last in the list, because the last entry becomes the active pack.
    context->packId = packs.last().first;
    context->packPath = packs.last().second;
    return true;
}
