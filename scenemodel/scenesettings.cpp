/*
 * Compares a scene's settings and moves them to and from the scene message. There are two ways in:
 * read rebuilds settings from a message that write filled, while readFile lays a scene file over
 * existing settings and uses field presence to decide what to keep. The two ways also treat
 * colours and missing rosters differently, so they are not interchangeable. A new setting has to
 * be added to the comparison, to write and to both readers, or it is lost or goes unnoticed on one
 * of these paths.
 */
#include "scenesettings.h"

#include "gridcell.h"
#include "stringconversion.h"

#include <climits>
#include <cmath>
#include <google/protobuf/util/message_differencer.h>

namespace {

// As the save writes a colour, and back without rounding it to another.
void setColor(ruravor::ColorValue *value, const QColor &color)
{
    // A channel of 128 is written as 128/255, about 0.50196, which colorOf turns back into 128.
    // Alpha is written just for a colour that is not fully opaque; the reading side takes a
    // missing alpha as opaque.
    value->set_r(float(color.redF()));
    value->set_g(float(color.greenF()));
    value->set_b(float(color.blueF()));
    if (color.alpha() < 255)
        value->set_a(float(color.alphaF()));
}

QColor colorOf(const ruravor::ColorValue &value)
{
    QColor color;
    // Without the has_a test, an opaque colour, which setColor stores with no alpha, would depend
    // on the message's default for that field.
    color.setRgbF(value.r(), value.g(), value.b(), value.has_a() ? value.a() : 1.0f);
    return color;
}

// A scene file's colour: its hex text when it has one, else 8-bit channels.
QColor fileColorOf(const ruravor::ColorValue &value)
{
    const auto channel = [](float unit) { return colorChannelOf(double(unit)); };
    // The hex text wins over the channels even when both are present. Text that QColor cannot
    // parse gives an invalid colour; there is no fallback to the channels.
    if (value.has_hex())
        return QColor(FromStdString(value.hex()));
    return QColor(channel(value.r()), channel(value.g()), channel(value.b()),
                  value.has_a() ? channel(value.a()) : 255);
}

bool sameFloat(float a, float b)
{
    // NaN is unequal to itself, so without the second test settings holding one would differ from
    // their own copy.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameMessage(const google::protobuf::Message &a, const google::protobuf::Message &b)
{
    // Equals also compares field presence: an optional field set to its default value differs from
    // the same field left unset.
    return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

bool sameRoster(const std::optional<ruravor::CharacterRoster> &a,
                const std::optional<ruravor::CharacterRoster> &b)
{
    // A missing roster and an empty one are different. Once the first test holds, either both are
    // missing or both can be dereferenced.
    return a.has_value() == b.has_value() && (!a || sameMessage(*a, *b));
}

} // namespace

bool SceneLighting::operator==(const SceneLighting &other) const
{
    return sameFloat(directionX, other.directionX) && sameFloat(directionY, other.directionY)
        && sameFloat(directionZ, other.directionZ) && lightColor == other.lightColor
        && ambientColor == other.ambientColor;
}

bool SceneSettings::operator==(const SceneSettings &other) const
{
    // The size test comes first because the loop uses one index for both lists. Order matters: the
    // same disguises in another sequence count as a change.
    if (sceneDisguises.size() != other.sceneDisguises.size())
        return false;
    for (size_t i = 0; i < sceneDisguises.size(); ++i) {
        if (!sameMessage(sceneDisguises[i], other.sceneDisguises[i]))
            return false;
    }
    // A field left out of this chain would let two settings that differ in that field alone
    // compare equal.
    return sceneTitle == other.sceneTitle && sceneSubtitle == other.sceneSubtitle
        && sceneSynopsis == other.sceneSynopsis && parentStory == other.parentStory
        && sceneImage == other.sceneImage && restoreRunnerHealth == other.restoreRunnerHealth
        && continueButtonSkip == other.continueButtonSkip
        && canMoveOutsideCameraRegions == other.canMoveOutsideCameraRegions
        && canStartBeforeTriggers == other.canStartBeforeTriggers
        && isPersistantHasValue == other.isPersistantHasValue && isPersistant == other.isPersistant
        && allowDrawnWeapons == other.allowDrawnWeapons
        && canUseTeamAdvancement == other.canUseTeamAdvancement
        && showHiringScreenOnSceneLoad == other.showHiringScreenOnSceneLoad
        && showEquipScreenOnSceneLoad == other.showEquipScreenOnSceneLoad
        && overrideHiringAverageCost == other.overrideHiringAverageCost
        && useHiringCostWarning == other.useHiringCostWarning
        && hiringSlotCount == other.hiringSlotCount
        && hiringMinimumKarma == other.hiringMinimumKarma
        && hiringMaximumKarma == other.hiringMaximumKarma
        && hiringAverageCost == other.hiringAverageCost
        && hiringPrereqDescription == other.hiringPrereqDescription
        && sameMessage(hiringPrereqConditions, other.hiringPrereqConditions)
        && sameRoster(characterRoster, other.characterRoster)
        && sameRoster(rosterOverrides, other.rosterOverrides)
        && hireFromContentPacks == other.hireFromContentPacks && worldMapFile == other.worldMapFile
        && worldMapX == other.worldMapX && worldMapY == other.worldMapY
        && ambienceTemplate == other.ambienceTemplate && combatMusic == other.combatMusic
        && matrixMusic == other.matrixMusic && lighting == other.lighting;
}

void SceneSettings::write(ruravor::SceneDef *scene) const
{
    // The mutable accessors create the sub-messages, so a world map location is present even with
    // an empty file name and cell 0, 0. When readFile later meets such a message, it therefore
    // takes these values over the ones it had.
    ruravor::WorldMapLocation *world = scene->mutable_worldmaplocation();
    world->set_filename(ToStdString(worldMapFile));
    // The cells are integers stored as floats, which hold whole numbers exactly up to 16777216.
    world->mutable_location()->set_x(float(worldMapX));
    world->mutable_location()->set_y(float(worldMapY));
    scene->set_parentstory(ToStdString(parentStory));
    scene->set_scene_title(ToStdString(sceneTitle));
    scene->set_scene_subtitle(ToStdString(sceneSubtitle));
    scene->set_scene_synopsis(ToStdString(sceneSynopsis));
    scene->set_scene_image(ToStdString(sceneImage));
    scene->set_scene_continue_button_skip(continueButtonSkip);
    scene->set_scene_restore_runner_health(restoreRunnerHealth);
    ruravor::Vector *direction = scene->mutable_directional_light_dir();
    direction->set_x(lighting.directionX);
    direction->set_y(lighting.directionY);
    direction->set_z(lighting.directionZ);
    setColor(scene->mutable_directional_light_color(), lighting.lightColor);
    setColor(scene->mutable_ambient_light_color(), lighting.ambientColor);
    scene->set_allow_drawn_weapons(allowDrawnWeapons);
    // Disguises are appended, as are the hiring packs below, so the message must not already hold
    // any; writing twice into one message would double both lists.
    for (const ruravor::ItemDef &disguise : sceneDisguises)
        *scene->add_scene_disguises() = disguise;
    // An empty name leaves the field unset, here and for the two music fields. In a message that
    // already had a name, the old one would stay, another reason to start from a fresh message.
    if (!ambienceTemplate.isEmpty())
        scene->set_ambience_template(ToStdString(ambienceTemplate));
    if (!combatMusic.isEmpty())
        scene->set_combat_music(ToStdString(combatMusic));
    if (!matrixMusic.isEmpty())
        scene->set_matrix_music(ToStdString(matrixMusic));
    // The roster's presence in the message carries whether the optional has a value: an empty
    // roster is still written, a missing one is not. The overrides below work the same way.
    if (characterRoster)
        *scene->mutable_character_roster() = *characterRoster;
    scene->set_show_hiring_screen_on_scene_load(showHiringScreenOnSceneLoad);
    // The prerequisites are written even when the description and conditions are empty, so a
    // reader that tests for presence finds them set.
    ruravor::RosterConfirmPrereq *prereq = scene->mutable_scene_hiring_prerequisites();
    prereq->set_prereq_description(ToStdString(hiringPrereqDescription));
    *prereq->mutable_prereq_conditions() = hiringPrereqConditions;
    scene->set_hiring_slot_count(hiringSlotCount);
    scene->set_hiring_minimum_karma(hiringMinimumKarma);
    scene->set_hiring_maximum_karma(hiringMaximumKarma);
    // Empty pack names are dropped, so a list of "a", "" and "b" comes back as "a" and "b" and no
    // longer equals the original.
    for (const QString &pack : hireFromContentPacks) {
        if (!pack.isEmpty())
            scene->add_hire_from_content_pack(ToStdString(pack));
    }
    if (rosterOverrides)
        *scene->mutable_roster_overrides() = *rosterOverrides;
    scene->set_use_hiring_cost_warning(useHiringCostWarning);
    scene->set_hiring_average_cost(hiringAverageCost);
    scene->set_override_hiring_average_cost(overrideHiringAverageCost);
    scene->set_show_equip_screen_on_scene_load(showEquipScreenOnSceneLoad);
    scene->set_is_persistant(isPersistant);
    scene->set_is_persistant_has_value(isPersistantHasValue);
    scene->set_can_move_outside_camera_regions(canMoveOutsideCameraRegions);
    scene->set_can_start_before_triggers(canStartBeforeTriggers);
    scene->set_can_use_team_advancement(canUseTeamAdvancement);
}

SceneSettings SceneSettings::read(const ruravor::SceneDef &scene)
{
    // This starts from the class defaults, but they do not survive: a message without a maximum
    // karma gives the message's own default, not the 25 set in the class.
    SceneSettings settings;
    // Reading through an unset sub-message is valid in protobuf: the accessor returns a default
    // instance, so no presence test is needed here.
    settings.worldMapFile = FromStdString(scene.worldmaplocation().filename());
    settings.worldMapX = gridCellOf(scene.worldmaplocation().location().x());
    settings.worldMapY = gridCellOf(scene.worldmaplocation().location().y());
    settings.parentStory = FromStdString(scene.parentstory());
    settings.sceneTitle = FromStdString(scene.scene_title());
    settings.sceneSubtitle = FromStdString(scene.scene_subtitle());
    settings.sceneSynopsis = FromStdString(scene.scene_synopsis());
    settings.sceneImage = FromStdString(scene.scene_image());
    settings.continueButtonSkip = scene.scene_continue_button_skip();
    settings.restoreRunnerHealth = scene.scene_restore_runner_health();
    settings.lighting.directionX = scene.directional_light_dir().x();
    settings.lighting.directionY = scene.directional_light_dir().y();
    settings.lighting.directionZ = scene.directional_light_dir().z();
    // These colours are read as write stored them, channels and alpha only; hex text is looked at
    // in readFile alone.
    settings.lighting.lightColor = colorOf(scene.directional_light_color());
    settings.lighting.ambientColor = colorOf(scene.ambient_light_color());
    settings.allowDrawnWeapons = scene.allow_drawn_weapons();
    settings.sceneDisguises.assign(scene.scene_disguises().begin(), scene.scene_disguises().end());
    settings.ambienceTemplate = FromStdString(scene.ambience_template());
    settings.combatMusic = FromStdString(scene.combat_music());
    settings.matrixMusic = FromStdString(scene.matrix_music());
    // A new SceneSettings holds an empty roster, so it is reset first; otherwise a message without
    // one would come back with an empty roster instead of none.
    settings.characterRoster.reset();
    if (scene.has_character_roster())
        settings.characterRoster = scene.character_roster();
    settings.showHiringScreenOnSceneLoad = scene.show_hiring_screen_on_scene_load();
    settings.hiringPrereqDescription =
        FromStdString(scene.scene_hiring_prerequisites().prereq_description());
    settings.hiringPrereqConditions = scene.scene_hiring_prerequisites().prereq_conditions();
    settings.hiringSlotCount = scene.hiring_slot_count();
    settings.hiringMinimumKarma = scene.hiring_minimum_karma();
    settings.hiringMaximumKarma = scene.hiring_maximum_karma();
    // The list is still empty in this new object, so appending needs no clear first, unlike in
    // readFile.
    for (const std::string &pack : scene.hire_from_content_pack())
        settings.hireFromContentPacks.append(FromStdString(pack));
    settings.rosterOverrides.reset();
    if (scene.has_roster_overrides())
        settings.rosterOverrides = scene.roster_overrides();
    settings.useHiringCostWarning = scene.use_hiring_cost_warning();
    settings.hiringAverageCost = scene.hiring_average_cost();
    settings.overrideHiringAverageCost = scene.override_hiring_average_cost();
    settings.showEquipScreenOnSceneLoad = scene.show_equip_screen_on_scene_load();
    settings.isPersistant = scene.is_persistant();
    settings.isPersistantHasValue = scene.is_persistant_has_value();
    settings.canMoveOutsideCameraRegions = scene.can_move_outside_camera_regions();
    settings.canStartBeforeTriggers = scene.can_start_before_triggers();
    settings.canUseTeamAdvancement = scene.can_use_team_advancement();
    return settings;
}

void SceneSettings::readFile(const ruravor::SceneDef &scene)
{
    // The presence test separates a field the file lacks, which keeps the current value, from one
    // that is present but empty, which replaces it. With a title of "New Scene" in place, a file
    // without a title leaves it, and a file with an empty title clears it.
    if (scene.has_scene_title())
        sceneTitle = FromStdString(scene.scene_title());
    if (scene.has_scene_subtitle())
        sceneSubtitle = FromStdString(scene.scene_subtitle());
    if (scene.has_scene_synopsis())
        sceneSynopsis = FromStdString(scene.scene_synopsis());
    if (scene.has_parentstory())
        parentStory = FromStdString(scene.parentstory());
    if (scene.has_scene_continue_button_skip())
        continueButtonSkip = scene.scene_continue_button_skip();
    if (scene.has_scene_restore_runner_health())
        restoreRunnerHealth = scene.scene_restore_runner_health();
    if (scene.has_can_move_outside_camera_regions())
        canMoveOutsideCameraRegions = scene.can_move_outside_camera_regions();
    if (scene.has_can_start_before_triggers())
        canStartBeforeTriggers = scene.can_start_before_triggers();
    if (scene.has_is_persistant_has_value())
        isPersistantHasValue = scene.is_persistant_has_value();
    if (scene.has_is_persistant())
        isPersistant = scene.is_persistant();
    if (scene.has_scene_image())
        sceneImage = FromStdString(scene.scene_image());
    // A file without a light has a white one from straight above and ahead.
    const QColor white(255, 255, 255, 255);
    // Each of the three light parts falls back by itself: a file with just an ambient colour keeps
    // that colour and still gets the white directional light and the default direction. Earlier
    // lighting does not survive in either case.
    lighting.ambientColor =
        scene.has_ambient_light_color() ? fileColorOf(scene.ambient_light_color()) : white;
    lighting.lightColor =
        scene.has_directional_light_color() ? fileColorOf(scene.directional_light_color()) : white;
    // The direction counts as a whole. If it is present but lacks a component, that component
    // takes the message's default, not the value from the fallback below.
    if (scene.has_directional_light_dir()) {
        lighting.directionX = scene.directional_light_dir().x();
        lighting.directionY = scene.directional_light_dir().y();
        lighting.directionZ = scene.directional_light_dir().z();
    } else {
        lighting.directionX = 0;
        lighting.directionY = -1;
        lighting.directionZ = -1;
    }
    // There is no presence test here, so a file without these fields resets them: an earlier slot
    // count does not carry over.
    allowDrawnWeapons = scene.allow_drawn_weapons();
    canUseTeamAdvancement = scene.can_use_team_advancement();
    hiringSlotCount = scene.hiring_slot_count();
    // Unlike the slot count, the karma limits keep their current value when the file lacks them,
    // so a new scene's range of 0 to 25 stays in force.
    if (scene.has_hiring_minimum_karma())
        hiringMinimumKarma = scene.hiring_minimum_karma();
    if (scene.has_hiring_maximum_karma())
        hiringMaximumKarma = scene.hiring_maximum_karma();
    showHiringScreenOnSceneLoad = scene.show_hiring_screen_on_scene_load();
    showEquipScreenOnSceneLoad = scene.show_equip_screen_on_scene_load();
    overrideHiringAverageCost = scene.override_hiring_average_cost();
    useHiringCostWarning = scene.use_hiring_cost_warning();
    hiringAverageCost = scene.hiring_average_cost();
    // Presence is tested at two levels, so a file with conditions but no description replaces the
    // conditions and leaves the description as it was.
    if (scene.has_scene_hiring_prerequisites()) {
        const ruravor::RosterConfirmPrereq &prereq = scene.scene_hiring_prerequisites();
        if (prereq.has_prereq_description())
            hiringPrereqDescription = FromStdString(prereq.prereq_description());
        if (prereq.has_prereq_conditions())
            hiringPrereqConditions = prereq.prereq_conditions();
    }
    // A scene without a roster has an empty one, which a save writes.
    characterRoster =
        scene.has_character_roster() ? scene.character_roster() : ruravor::CharacterRoster();
    // After this both optionals hold a value, whereas read leaves a missing roster without one.
    // Settings loaded from the same roster-less message by the two functions therefore compare
    // unequal.
    rosterOverrides =
        scene.has_roster_overrides() ? scene.roster_overrides() : ruravor::CharacterRoster();
    // The loop below appends, so without this clear the packs of earlier settings would stay in
    // the list ahead of the file's own.
    hireFromContentPacks.clear();
    for (const std::string &pack : scene.hire_from_content_pack())
        hireFromContentPacks.append(FromStdString(pack));
    sceneDisguises.assign(scene.scene_disguises().begin(), scene.scene_disguises().end());
    // File name and cell are replaced together, so a file that has a location never pairs its map
    // name with a cell from the earlier settings.
    if (scene.has_worldmaplocation()) {
        worldMapFile = FromStdString(scene.worldmaplocation().filename());
        worldMapX = gridCellOf(scene.worldmaplocation().location().x());
        worldMapY = gridCellOf(scene.worldmaplocation().location().y());
    }
    // What counts is presence, not content: a field stored as an empty name clears the earlier
    // one, while an absent field keeps it. As write leaves empty names out, laying its message
    // over other settings does not clear theirs.
    if (scene.has_ambience_template())
        ambienceTemplate = FromStdString(scene.ambience_template());
    if (scene.has_combat_music())
        combatMusic = FromStdString(scene.combat_music());
    if (scene.has_matrix_music())
        matrixMusic = FromStdString(scene.matrix_music());
}
