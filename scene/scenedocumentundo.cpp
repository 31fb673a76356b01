// The scene's data as undo steps: its state as stored messages, the steps recorded against the
// last recorded state, and the parts a step puts back.

#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedatastate.h"
#include "scenedatastep.h"
#include "scenedataundo.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "stringconversion.h"
#include "triggerdata.h"

#include <memory>

#include <QSet>
#include <QUndoStack>

namespace {

// Partial serialization accepts a message with required fields still unset, as a half-edited scene
// may hold. The bytes serve both as the stored form and for comparing two states.
std::string serialized(const google::protobuf::Message &message)
{
    std::string text;
    message.SerializePartialToString(&text);
    return text;
}

} // namespace

void SceneDocument::goToStep(int index)
{
    // Stays alive until the function returns, so it spans the undo or redo of every command that
    // setIndex passes on its way.
    const SceneModel::ChangeBatch batch(m_model);
    undoStack()->setIndex(index);
}

SceneDataUndo::SceneDataUndo(SceneDocument &scene)
    : m_scene(scene)
    , m_model(scene.m_model)
{
}

// Defaulted here, where SceneDataState is a complete type, as the unique_ptr in m_recorded needs
// when it deletes its object.
SceneDataUndo::~SceneDataUndo() = default;

// Takes the full state. Triggers are kept one by one under their ids, so a step can hold just the
// changed ones. Variables, events, scene tags and goals share one message and the settings
// another, so recordStep compares each group as a single string, and a change to one variable
// stores the whole lists message.
SceneDataState SceneDataUndo::captureState() const
{
    SceneDataState state;
    state.hasTriggerOrder = true;
    for (const TriggerData *data : m_model->triggers()) {
        state.triggerOrder.append(data->objectId());
        state.triggers.insert(data->objectId(), data->serialized());
    }
    ruravor::SceneDef lists;
    const SceneNames &names = m_scene.names();
    for (const ruravor::TsVariant *variable : names.variables())
        *lists.add_variables() = *variable;
    for (const QString &event : names.events())
        lists.add_mapevents(ToStdString(event));
    for (const QString &tag : m_model->tagsOf(SceneNameUser::scene()))
        lists.add_sensetags(ToStdString(tag));
    // Kept outside the lists message: recordStep does not compare it, so a difference here alone
    // makes no step.
    state.tags = names.tags();
    // Every goal row, also one the save would leave out as incomplete.
    for (const ruravor::SceneGoal *goal : names.goals())
        *lists.add_goals() = *goal;
    state.hasLists = true;
    state.lists = serialized(lists);
    ruravor::SceneDef settings;
    m_scene.writeSettings(&settings);
    state.hasSettings = true;
    state.settings = serialized(settings);
    return state;
}

// The objects' stored forms by unique number. To have object changes in a step, take this before
// the edit and pass it to recordStep as objectsBefore.
QMap<int, std::string> SceneDataUndo::captureObjects() const
{
    QMap<int, std::string> objects;
    for (const PropInstance *object : m_scene.names().nameCarryingObjects())
        objects.insert(object->uniqueId(), serialized(*object->instanceData()));
    return objects;
}

// Makes the present state the one the next step is compared with. A change not recorded by now
// gets no data step of its own.
void SceneDataUndo::resetBaseline()
{
    m_recorded = std::make_unique<SceneDataState>(captureState());
}

// Compares the scene with the last recorded state, puts just the differing parts into before and
// after, and makes the present state the new baseline. With push false the baseline still moves
// on, but no step is made. With objectsBefore null, objects are not compared.
void SceneDataUndo::recordStep(const QString &text, const QMap<int, std::string> *objectsBefore,
                               bool push)
{
    // restore changes the scene itself; recording that would push a new step in the middle of an
    // undo.
    if (m_restoring)
        return;
    SceneDataState now = captureState();
    if (!m_recorded) {
        // Nothing to compare with: what is open now is where the next step starts.
        m_recorded = std::make_unique<SceneDataState>(std::move(now));
        return;
    }
    SceneDataState before;
    SceneDataState after;
    const SceneDataState &was = *m_recorded;
    // The ids of both sides, so that removed triggers are looked at as well as added ones.
    QSet<QString> ids(was.triggerOrder.cbegin(), was.triggerOrder.cend());
    for (const QString &id : std::as_const(now.triggerOrder))
        ids.insert(id);
    for (const QString &id : std::as_const(ids)) {
        // An id missing on one side reads as no value. A trigger added since the baseline thus has
        // no value in before and its message in after, and undo takes it away.
        const std::optional<std::string> old = was.triggers.value(id);
        const std::optional<std::string> current = now.triggers.value(id);
        if (old != current) {
            before.triggers.insert(id, old);
            after.triggers.insert(id, current);
        }
    }
    // The order goes along even when only a trigger's content changed: restore removes and adds
    // the trigger anew, and needs the order to put it back in its row.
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
            // Only objects present both before and now are stored; one added or removed in between
            // is left to other steps.
            if (current != objectsNow.cend() && current.value() != entry.value()) {
                before.objects.insert(entry.key(), entry.value());
                after.objects.insert(entry.key(), current.value());
            }
        }
    }
    // restore hands the tags to restoreTagUses, which matters when scene tags or objects come
    // back, so they travel with those parts.
    if (before.hasLists || !before.objects.isEmpty()) {
        before.tags = was.tags;
        after.tags = now.tags;
    }
    *m_recorded = std::move(now);
    if (!before.isEmpty() && push)
        m_scene.pushStep(new CommandSceneData(&m_scene, text, std::move(before), std::move(after)));
}

// Stores the edited trigger and pushes a step for it alone. The edit is dropped when the id is
// unknown or a restore is running.
void SceneDocument::recordTriggerEdit(const QString &id,
                                      std::unique_ptr<ruravor::TsTriggerDef> edited,
                                      const QString &text)
{
    TriggerData *data = m_model->findTrigger(id);
    if (!data || m_dataUndo.isRestoring())
        return;
    // Must be taken before setStored replaces the old form.
    std::string before = data->serialized();
    data->setStored(std::move(edited));
    std::string after = data->serialized();
    // Nothing the scene stores changed: no step.
    if (before == after)
        return;
    // The step holds this trigger alone, by identifier at its place.
    auto *command = new CommandSceneRecords(this, text);
    command->changeTrigger(id, int(m_model->triggers().indexOf(data)), std::move(before), after);
    // The edit is already in the trigger when the command is pushed.
    command->setDone();
    pushStep(command);
    // Later data steps are recorded against the trigger as it is now.
    m_dataUndo.keepTriggerRecorded(id, std::move(after));
}

// Moves the baseline for this one trigger. Without it the next recordStep would store the same
// edit again; other unrecorded changes still show up there.
void SceneDataUndo::keepTriggerRecorded(const QString &id, std::string stored)
{
    if (m_recorded)
        m_recorded->triggers.insert(id, std::move(stored));
}

// For steps that add, remove or move triggers: takes the whole present order, but the stored form
// of the listed ids only. An id no longer in the scene leaves the baseline.
void SceneDataUndo::keepTriggersRecorded(const QStringList &ids)
{
    if (!m_recorded)
        return;
    m_recorded->triggerOrder.clear();
    for (const TriggerData *data : m_model->triggers())
        m_recorded->triggerOrder.append(data->objectId());
    for (const QString &id : ids) {
        if (const TriggerData *data = m_model->findTrigger(id))
            m_recorded->triggers.insert(id, data->serialized());
        else
            m_recorded->triggers.remove(id);
    }
}

// Puts back the parts the state holds and leaves the others alone. Triggers, lists, settings and
// objects come first, then the tag uses and reference counts that depend on them, then the notices
// to whoever shows the scene.
void SceneDataUndo::restore(const SceneDataState &state)
{
    if (state.isEmpty())
        return;
    // From here until it is cleared, recordStep and recordTriggerEdit return at once.
    m_restoring = true;
    emit m_scene.dataRestoringChanged(true);

    // A trigger goes with its old stored form; whoever shows it makes its view anew.
    for (auto entry = state.triggers.cbegin(); entry != state.triggers.cend(); ++entry) {
        m_scene.removeTrigger(entry.key(), false);
        // No value means the trigger does not exist on this side, so the removal above was all.
        if (!entry.value())
            continue;
        ruravor::TsTriggerDef def;
        if (def.ParsePartialFromString(*entry.value()))
            m_scene.addStoredTrigger(&def);
    }
    if (state.hasTriggerOrder) {
        // Looked up only now, when the triggers put back exist again. Ids not found are skipped.
        QList<int> order;
        for (const QString &id : state.triggerOrder) {
            if (const TriggerData *data = m_model->findTrigger(id))
                order.append(data->uniqueId());
        }
        m_model->reorder(SceneObjectKind::Trigger, order);
    }

    // Gathered from the scene and the objects, then applied together at the end.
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
        // A moved-from vector has no guaranteed content, so it is emptied before the next list
        // uses it.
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
        m_scene.readSettings(settings);
    }

    QList<int> restoredObjects;
    if (!state.objects.isEmpty()) {
        // Goes through the objects the scene has now, so a stored one that is gone is passed over.
        for (PropInstance *object : m_scene.names().nameCarryingObjects()) {
            const auto stored = state.objects.constFind(object->uniqueId());
            if (stored == state.objects.cend())
                continue;
            ruravor::PropInstance message;
            // Parsed into a message of its own, so that a failed parse leaves the object as it
            // was.
            if (!message.ParsePartialFromString(stored.value()))
                continue;
            // Read before the next line overwrites the data the tags come from.
            const QStringList oldTags = object->getTags();
            *object->instanceData() = message;
            tagChanges.append(
                { SceneNameUser::object(object->uniqueId()), oldTags, object->getTags() });
            if (object->isActor())
                m_scene.actors().updateActorAppearance(object);
            restoredObjects.append(object->uniqueId());
        }
    }
    // The tags follow their users at once: one that comes back takes its place again, and one
    // the step renamed its number.
    m_model->restoreTagUses(tagChanges, state.tags);

    // Runs after triggers, lists and objects are all in place, so that the count sees the restored
    // scene.
    m_scene.names().recountReferences(true);
    // The rows and pages of the objects put back show them as they are now, and an edited
    // character sheet by its name now.
    m_scene.actors().forgetSheetNames();
    m_model->placedObjectsChanged(restoredObjects);
    // Without a new baseline the next recordStep would take the undo itself for an edit.
    resetBaseline();
    m_restoring = false;
    emit m_scene.dataRestoringChanged(false);
    m_scene.noteDataRestored();
}

// captureState stores what this writes and restore reads it back through readSettings, so a
// setting added to one side has to be added to the other.
void SceneDocument::writeSettings(ruravor::SceneDef *scene) const
{
    m_model->settings().write(scene);
    m_model->writeTeamsAndDimensions(scene);
}

void SceneDocument::readSettings(const ruravor::SceneDef &scene)
{
    // Every field as writeSettings wrote it, so that nothing of the other state stays.
    m_model->setSettings(SceneSettings::read(scene));
    m_model->setTeamRelations(SceneModel::teamRelationsOf(scene));
    m_names.rebuildFactionListType();
    // By name, as the other lists: a dimension the step left alone keeps its number.
    std::vector<SceneDataList::Entry> dimensions;
    for (const ruravor::DimensionInformation &dimension : scene.scene_dimensions())
        dimensions.push_back(
            SceneModel::dimensionEntry(std::make_unique<ruravor::DimensionInformation>(dimension)));
    m_model->replaceData(SceneObjectKind::Dimension, std::move(dimensions));
}
