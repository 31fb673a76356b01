// The scene's data as undo steps: its state as stored messages, the steps recorded against the
// last recorded state, and the parts a step puts back.

#include "commandcontext.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedatastate.h"
#include "scenedatastep.h"
#include "scenedocument.h"
#include "scenelighting.h"
#include "scenemapdocument.h"
#include "scenemodel.h"
#include "scenewindow.h"
#include "stringconversion.h"
#include "triggerdata.h"

#include <memory>

#include <QSet>
#include <QStandardItem>

namespace {

std::string serialized(const google::protobuf::Message &message)
{
    std::string text;
    message.SerializePartialToString(&text);
    return text;
}

// As the save writes a colour, and back without rounding it to another.
void setColor(ruravor::ColorValue *value, const QColor &color)
{
    value->set_r(float(color.redF()));
    value->set_g(float(color.greenF()));
    value->set_b(float(color.blueF()));
    if (color.alpha() < 255)
        value->set_a(float(color.alphaF()));
}

QColor colorOf(const ruravor::ColorValue &value)
{
    QColor color;
    color.setRgbF(value.r(), value.g(), value.b(), value.has_a() ? value.a() : 1.0f);
    return color;
}

} // namespace

SceneDataState SceneDocument::captureDataState() const
{
    SceneDataState state;
    state.hasTriggerOrder = true;
    for (int row = 0; triggersGroup && row < triggersGroup->rowCount(); ++row) {
        const TriggerData *data = triggerDataAt(row);
        if (!data)
            continue;
        state.triggerOrder.append(data->objectId());
        state.triggers.insert(data->objectId(), data->serialized());
    }
    ruravor::SceneDef lists;
    for (const ruravor::TsVariant *variable : variables())
        *lists.add_variables() = *variable;
    for (const QString &event : events())
        lists.add_mapevents(ToStdString(event));
    for (const QString &tag : m_model->tagsOf(SceneNameUser::scene()))
        lists.add_sensetags(ToStdString(tag));
    state.tags = tags();
    // Every goal row, also one the save would leave out as incomplete.
    for (const ruravor::SceneGoal *goal : goals())
        *lists.add_goals() = *goal;
    state.hasLists = true;
    state.lists = serialized(lists);
    ruravor::SceneDef settings;
    writeSettings(&settings);
    state.hasSettings = true;
    state.settings = serialized(settings);
    return state;
}

QMap<int, std::string> SceneDocument::captureObjects() const
{
    QMap<int, std::string> objects;
    for (const PropInstance *object : nameCarryingObjects())
        objects.insert(object->uniqueId, serialized(*object->instanceData));
    return objects;
}

void SceneDocument::resetDataBaseline()
{
    m_recordedData = std::make_unique<SceneDataState>(captureDataState());
}

void SceneDocument::recordDataStep(const QString &text, const QMap<int, std::string> *objectsBefore,
                                   bool push)
{
    if (m_restoringData)
        return;
    SceneDataState now = captureDataState();
    if (!m_recordedData) {
        // Nothing to compare with: what is open now is where the next step starts.
        m_recordedData = std::make_unique<SceneDataState>(std::move(now));
        return;
    }
    SceneDataState before;
    SceneDataState after;
    const SceneDataState &was = *m_recordedData;
    QSet<QString> ids(was.triggerOrder.cbegin(), was.triggerOrder.cend());
    for (const QString &id : std::as_const(now.triggerOrder))
        ids.insert(id);
    for (const QString &id : std::as_const(ids)) {
        const std::optional<std::string> old = was.triggers.value(id);
        const std::optional<std::string> current = now.triggers.value(id);
        if (old != current) {
            before.triggers.insert(id, old);
            after.triggers.insert(id, current);
        }
    }
    if (!before.triggers.isEmpty() || was.triggerOrder != now.triggerOrder) {
        before.hasTriggerOrder = after.hasTriggerOrder = true;
        before.triggerOrder = was.triggerOrder;
        after.triggerOrder = now.triggerOrder;
    }
    if (was.lists != now.lists) {
        before.hasLists = after.hasLists = true;
        before.lists = was.lists;
        after.lists = now.lists;
    }
    if (was.settings != now.settings) {
        before.hasSettings = after.hasSettings = true;
        before.settings = was.settings;
        after.settings = now.settings;
    }
    if (objectsBefore) {
        const QMap<int, std::string> objectsNow = captureObjects();
        for (auto entry = objectsBefore->cbegin(); entry != objectsBefore->cend(); ++entry) {
            const auto current = objectsNow.constFind(entry.key());
            if (current != objectsNow.cend() && current.value() != entry.value()) {
                before.objects.insert(entry.key(), entry.value());
                after.objects.insert(entry.key(), current.value());
            }
        }
    }
    if (before.hasLists || !before.objects.isEmpty()) {
        before.tags = was.tags;
        after.tags = now.tags;
    }
    *m_recordedData = std::move(now);
    if (!before.isEmpty() && push)
        m_document->pushStep(new CommandSceneData(text, std::move(before), std::move(after)));
}

void SceneDocument::recordTriggerEdit(const QString &id,
                                      std::unique_ptr<ruravor::TsTriggerDef> edited,
                                      const QString &text)
{
    TriggerData *data = findTriggerData(id);
    if (!data || m_restoringData)
        return;
    data->setStored(std::move(edited));
    // Only the edited trigger is compared: the others are as last recorded.
    const std::optional<std::string> recorded =
        m_recordedData ? m_recordedData->triggers.value(id) : std::nullopt;
    if (!recorded) {
        recordDataStep(text);
        return;
    }
    std::string now = data->serialized();
    // Nothing the scene stores changed: no step.
    if (*recorded == now)
        return;
    SceneDataState before;
    SceneDataState after;
    before.hasTriggerOrder = after.hasTriggerOrder = true;
    before.triggerOrder = after.triggerOrder = m_recordedData->triggerOrder;
    before.triggers.insert(id, recorded);
    after.triggers.insert(id, now);
    m_recordedData->triggers.insert(id, std::move(now));
    m_document->pushStep(new CommandSceneData(text, std::move(before), std::move(after)));
}

void SceneDocument::restoreDataState(const SceneDataState &state)
{
    if (state.isEmpty())
        return;
    m_restoringData = true;
    // The dock's panel shows a trigger or a row that may go.
    EditorContext::instance()->clearSceneDataEditor();

    // A trigger goes with its old stored form; whoever shows it makes its view anew.
    for (auto entry = state.triggers.cbegin(); entry != state.triggers.cend(); ++entry) {
        removeTrigger(entry.key(), false);
        if (!entry.value())
            continue;
        ruravor::TsTriggerDef def;
        if (def.ParsePartialFromString(*entry.value()))
            addStoredTrigger(&def);
    }
    if (state.hasTriggerOrder) {
        for (int place = 0; place < state.triggerOrder.size(); ++place) {
            const QString &id = state.triggerOrder.at(place);
            for (int row = place; row < triggersGroup->rowCount(); ++row) {
                if (triggersGroup->child(row)->data(ObjectRole).toString() != id)
                    continue;
                if (row != place)
                    triggersGroup->insertRow(place, triggersGroup->takeRow(row));
                break;
            }
        }
    }

    QList<SceneModel::TagUsesChange> tagChanges;
    if (state.hasLists) {
        ruravor::SceneDef lists;
        lists.ParsePartialFromString(state.lists);
        // By name: what the step left as it was keeps its number, and its row.
        std::vector<SceneDataList::Entry> entries;
        for (const ruravor::TsVariant &variable : lists.variables())
            entries.push_back(
                SceneModel::variableEntry(std::make_unique<ruravor::TsVariant>(variable)));
        m_model->replaceData(SceneObjectKind::Variable, std::move(entries));
        entries.clear();
        for (const std::string &event : lists.mapevents())
            entries.push_back(SceneModel::eventEntry(FromStdString(event)));
        m_model->replaceData(SceneObjectKind::Event, std::move(entries));
        entries.clear();
        for (const ruravor::SceneGoal &goal : lists.goals())
            entries.push_back(SceneModel::goalEntry(std::make_unique<ruravor::SceneGoal>(goal)));
        m_model->replaceData(SceneObjectKind::Goal, std::move(entries));
        QStringList wanted;
        for (const std::string &tag : lists.sensetags())
            wanted.append(FromStdString(tag));
        tagChanges.append(
            { SceneNameUser::scene(), m_model->tagsOf(SceneNameUser::scene()), wanted });
    }

    if (state.hasSettings) {
        ruravor::SceneDef settings;
        settings.ParsePartialFromString(state.settings);
        readSettings(settings);
    }

    if (!state.objects.isEmpty()) {
        for (PropInstance *object : nameCarryingObjects()) {
            const auto stored = state.objects.constFind(object->uniqueId);
            if (stored == state.objects.cend())
                continue;
            ruravor::PropInstance message;
            if (!message.ParsePartialFromString(stored.value()))
                continue;
            const QStringList oldTags = object->getTags();
            *object->instanceData = message;
            tagChanges.append(
                { SceneNameUser::object(object->uniqueId), oldTags, object->getTags() });
            if (object->isActor)
                updateActorAppearance(object);
        }
    }
    // The tags follow their users at once: one that comes back takes its place again, and one
    // the step renamed its number.
    m_model->restoreTagUses(tagChanges, state.tags);

    recountReferences(true);
    relabelContents();
    resetDataBaseline();
    m_restoringData = false;
    if (EditorWindow::instance())
        emit EditorWindow::events()->sceneDataRestored();
}

void SceneDocument::writeSettings(ruravor::SceneDef *scene) const
{
    ruravor::WorldMapLocation *world = scene->mutable_worldmaplocation();
    world->set_filename(ToStdString(worldMapFile));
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
    direction->set_x(lighting->directionX);
    direction->set_y(lighting->directionY);
    direction->set_z(lighting->directionZ);
    setColor(scene->mutable_directional_light_color(), lighting->lightColor);
    setColor(scene->mutable_ambient_light_color(), lighting->ambientColor);
    scene->set_allow_drawn_weapons(allowDrawnWeapons);
    m_model->writeTeamsAndDimensions(scene);
    for (const ruravor::ItemDef *disguise : std::as_const(sceneDisguises))
        *scene->add_scene_disguises() = *disguise;
    if (!ambienceTemplate.isEmpty())
        scene->set_ambience_template(ToStdString(ambienceTemplate));
    if (!combatMusic.isEmpty())
        scene->set_combat_music(ToStdString(combatMusic));
    if (!matrixMusic.isEmpty())
        scene->set_matrix_music(ToStdString(matrixMusic));
    if (characterRoster)
        *scene->mutable_character_roster() = *characterRoster;
    scene->set_show_hiring_screen_on_scene_load(showHiringScreenOnSceneLoad);
    ruravor::RosterConfirmPrereq *prereq = scene->mutable_scene_hiring_prerequisites();
    prereq->set_prereq_description(ToStdString(hiringPrereqDescription));
    *prereq->mutable_prereq_conditions() = *hiringPrereqConditions;
    scene->set_hiring_slot_count(hiringSlotCount);
    scene->set_hiring_minimum_karma(hiringMinimumKarma);
    scene->set_hiring_maximum_karma(hiringMaximumKarma);
    for (const QString &pack : std::as_const(hireFromContentPacks)) {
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

void SceneDocument::readSettings(const ruravor::SceneDef &scene)
{
    // Every field as writeSettings wrote it, so that nothing of the other state stays.
    worldMapFile = FromStdString(scene.worldmaplocation().filename());
    worldMapX = CommandContext::toCell(scene.worldmaplocation().location().x());
    worldMapY = CommandContext::toCell(scene.worldmaplocation().location().y());
    parentStory = FromStdString(scene.parentstory());
    sceneTitle = FromStdString(scene.scene_title());
    sceneSubtitle = FromStdString(scene.scene_subtitle());
    sceneSynopsis = FromStdString(scene.scene_synopsis());
    sceneImage = FromStdString(scene.scene_image());
    continueButtonSkip = scene.scene_continue_button_skip();
    restoreRunnerHealth = scene.scene_restore_runner_health();
    lighting->directionX = scene.directional_light_dir().x();
    lighting->directionY = scene.directional_light_dir().y();
    lighting->directionZ = scene.directional_light_dir().z();
    lighting->lightColor = colorOf(scene.directional_light_color());
    lighting->ambientColor = colorOf(scene.ambient_light_color());
    allowDrawnWeapons = scene.allow_drawn_weapons();
    m_model->setTeamRelations(SceneModel::teamRelationsOf(scene));
    rebuildFactionListType();
    clearDisguises();
    for (const ruravor::ItemDef &disguise : scene.scene_disguises())
        sceneDisguises.append(new ruravor::ItemDef(disguise));
    // By name, as the other lists: a dimension the step left alone keeps its number.
    std::vector<SceneDataList::Entry> dimensions;
    for (const ruravor::DimensionInformation &dimension : scene.scene_dimensions())
        dimensions.push_back(
            SceneModel::dimensionEntry(std::make_unique<ruravor::DimensionInformation>(dimension)));
    m_model->replaceData(SceneObjectKind::Dimension, std::move(dimensions));
    ambienceTemplate = FromStdString(scene.ambience_template());
    combatMusic = FromStdString(scene.combat_music());
    matrixMusic = FromStdString(scene.matrix_music());
    delete characterRoster;
    characterRoster = scene.has_character_roster()
        ? new ruravor::CharacterRoster(scene.character_roster())
        : nullptr;
    showHiringScreenOnSceneLoad = scene.show_hiring_screen_on_scene_load();
    hiringPrereqDescription =
        FromStdString(scene.scene_hiring_prerequisites().prereq_description());
    *hiringPrereqConditions = scene.scene_hiring_prerequisites().prereq_conditions();
    hiringSlotCount = scene.hiring_slot_count();
    hiringMinimumKarma = scene.hiring_minimum_karma();
    hiringMaximumKarma = scene.hiring_maximum_karma();
    hireFromContentPacks.clear();
    for (const std::string &pack : scene.hire_from_content_pack())
        hireFromContentPacks.append(FromStdString(pack));
    delete rosterOverrides;
    rosterOverrides = scene.has_roster_overrides()
        ? new ruravor::CharacterRoster(scene.roster_overrides())
        : nullptr;
    useHiringCostWarning = scene.use_hiring_cost_warning();
    hiringAverageCost = scene.hiring_average_cost();
    overrideHiringAverageCost = scene.override_hiring_average_cost();
    showEquipScreenOnSceneLoad = scene.show_equip_screen_on_scene_load();
    isPersistant = scene.is_persistant();
    isPersistantHasValue = scene.is_persistant_has_value();
    canMoveOutsideCameraRegions = scene.can_move_outside_camera_regions();
    canStartBeforeTriggers = scene.can_start_before_triggers();
    canUseTeamAdvancement = scene.can_use_team_advancement();
}
