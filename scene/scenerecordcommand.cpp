/*
 * Makes and replays undo steps for a scene's data, holding each touched record serialized as it
 * was and as it became. A step starts in one of two ways: the static makers read the scene and
 * describe a change still to be made, while a watch reads records ahead of an edit and keeps those
 * the edit left different. Both kinds replay through one routine, which walks the changes forward
 * for redo and backward for undo. A flag shared by the whole file turns off watches created during
 * a replay, so a replay is not recorded as a new edit. Edits that must first look up what they
 * touch, such as renames, do their watching inside the first redo.
 */
#include "scenerecordcommand.h"

#include "objectid.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenesettings.h"
#include "stringconversion.h"
#include "triggerdata.h"

#include <memory>

namespace {

// Set while a step puts records back: what the views do meanwhile is part of it.
bool g_applying = false;

// The partial call also writes a message whose required fields are not all set, which the plain
// one would refuse. applyChange() reads with the matching partial parse.
std::string serialized(const google::protobuf::Message &message)
{
    std::string text;
    message.SerializePartialToString(&text);
    return text;
}

// Settings, teams and dimensions go into an otherwise empty SceneDef, so one string comparison
// tells whether any of them changed. Other scene data does not show here.
std::string storedSettings(const SceneDocument *document)
{
    ruravor::SceneDef scene;
    document->sceneModel()->settings().write(&scene);
    document->sceneModel()->writeTeamsAndDimensions(&scene);
    return serialized(scene);
}

// None stands for two cases: no object has this number, or the object has no instance data.
std::optional<std::string> storedObject(const SceneDocument *document, int uniqueId)
{
    const PropInstance *object = document->mapObjects().findPropInstanceByUniqueId(uniqueId);
    if (!object || !object->instanceData())
        return std::nullopt;
    return serialized(*object->instanceData());
}

} // namespace

CommandSceneRecords::CommandSceneRecords(SceneDocument *document, const QString &text)
    : m_document(document)
{
    setText(text);
}

// An entry is stored without an identifier: replay finds it by its position alone. The position
// must therefore be the one it has once the changes recorded before it are applied.
void CommandSceneRecords::changeEntry(SceneObjectKind kind, int position,
                                      std::optional<std::string> before,
                                      std::optional<std::string> after)
{
    m_changes.push_back({ kind, QString(), position, std::move(before), std::move(after) });
}

// Replay finds a trigger by its identifier. The position matters only when the trigger has to be
// added again.
void CommandSceneRecords::changeTrigger(const QString &id, int position,
                                        std::optional<std::string> before,
                                        std::optional<std::string> after)
{
    m_changes.push_back(
        { SceneObjectKind::Trigger, id, position, std::move(before), std::move(after) });
}

// A second call replaces the first, whereas entries and triggers add up in the list of changes.
void CommandSceneRecords::changeSceneTags(QStringList before, QStringList after,
                                          QStringList orderBefore, QStringList orderAfter)
{
    m_hasTags = true;
    m_tagsBefore = std::move(before);
    m_tagsAfter = std::move(after);
    m_tagOrderBefore = std::move(orderBefore);
    m_tagOrderAfter = std::move(orderAfter);
}

void CommandSceneRecords::changeParts(SceneDataState before, SceneDataState after)
{
    m_partsBefore = std::move(before);
    m_partsAfter = std::move(after);
}

// A different tag order alone does not count as a change. Parts count as soon as either side holds
// something, without being compared, so finish() passes on only what differs.
bool CommandSceneRecords::changesNothing() const
{
    for (const Change &change : m_changes) {
        if (change.before != change.after)
            return false;
    }
    return (!m_hasTags || m_tagsBefore == m_tagsAfter) && m_partsBefore.isEmpty()
        && m_partsAfter.isEmpty();
}

void CommandSceneRecords::redo()
{
    // The flag is used up by the first redo. After an undo, the next redo really applies the after
    // side.
    if (m_done) {
        m_done = false;
        return;
    }
    apply(true);
}

// Moves one record from its from side to its to side. For a removed record, redo goes from a value
// to none and removes it; undo goes from none to a value and adds it again. The pair of sides, not
// a stored kind of operation, decides between adding, replacing and removing.
void CommandSceneRecords::applyChange(const Change &change, bool forward)
{
    const std::optional<std::string> &from = forward ? change.before : change.after;
    const std::optional<std::string> &to = forward ? change.after : change.before;
    SceneModel *model = m_document->sceneModel();
    if (change.kind == SceneObjectKind::Trigger) {
        TriggerData *data = model->findTrigger(change.id);
        if (!to) {
            if (data)
                m_document->removeTrigger(change.id, false);
            return;
        }
        auto def = std::make_unique<ruravor::TsTriggerDef>();
        // Bytes that do not parse end the change here, before the scene's trigger is touched.
        if (!def->ParsePartialFromString(*to))
            return;
        // A trigger still in the scene gets its stored data in place and keeps its place in the
        // order.
        if (data) {
            data->setStored(std::move(def));
            return;
        }
        // The trigger is added first and then moved, as the call that adds it takes no position.
        if (TriggerData *added = m_document->addStoredTrigger(def.get()))
            model->moveObject(SceneObjectKind::Trigger, added->uniqueId(), change.position);
        return;
    }

    // The number is looked up from the position at replay, not kept from when the step was made. 0
    // means there is no entry at that position, which also covers a position of -1.
    const int id = model->dataList(change.kind).ids().value(change.position, 0);
    if (!to) {
        if (id)
            model->removeData(change.kind, id);
        return;
    }
    switch (change.kind) {
    case SceneObjectKind::Variable: {
        auto variable = std::make_unique<ruravor::TsVariant>();
        variable->ParsePartialFromString(*to);
        // Both tests are needed. When undo puts a removed entry back at position 2, the entry that
        // moved up into that place gives a number, but from is none: without that test it would be
        // overwritten instead of pushed down.
        if (from && id)
            model->setVariable(id, *variable);
        else
            model->addVariable(std::move(variable), change.position);
        break;
    }
    case SceneObjectKind::Goal: {
        auto goal = std::make_unique<ruravor::SceneGoal>();
        goal->ParsePartialFromString(*to);
        if (from && id)
            model->setGoal(id, *goal);
        else
            model->addGoal(std::move(goal), change.position);
        break;
    }
    // An event's stored form is its bare name, so replacing it is a rename and there is nothing to
    // parse.
    case SceneObjectKind::Event:
        if (from && id)
            model->renameData(SceneObjectKind::Event, id, FromStdString(*to));
        else
            model->addEvent(FromStdString(*to), change.position);
        break;
    default:
        break;
    }
}

// Puts one whole side of the step into the scene. The flag stays set until after the baseline is
// reset, so that a watch created by anything reacting to the change records nothing.
void CommandSceneRecords::apply(bool forward)
{
    if (!m_document)
        return;
    g_applying = true;
    SceneModel *model = m_document->sceneModel();
    {
        // The block bounds the batch: it ends before the uses are counted and the baseline is
        // reset.
        const SceneModel::ChangeBatch batch(model);
        // Parts come back first on undo and go in last on redo. In both directions, entries and
        // triggers are thus changed while the before side of the parts is in place.
        if (!forward && !m_partsBefore.isEmpty())
            m_document->dataUndo().restore(m_partsBefore);
        if (forward) {
            for (const Change &change : m_changes)
                applyChange(change, true);
        } else {
            // Positions were recorded one change after another, so only the reverse order finds
            // them valid again.
            for (auto change = m_changes.crbegin(); change != m_changes.crend(); ++change)
                applyChange(*change, false);
        }
        if (m_hasTags) {
            // The tags to replace are read from the model now; only the target list and the order
            // come from the step.
            model->restoreTagUses({ { SceneNameUser::scene(), model->tagsOf(SceneNameUser::scene()),
                                      forward ? m_tagsAfter : m_tagsBefore } },
                                  forward ? m_tagOrderAfter : m_tagOrderBefore);
        }
        if (forward && !m_partsAfter.isEmpty())
            m_document->dataUndo().restore(m_partsAfter);
    }
    // The uses are counted again (putting parts back counts them): they count the names the
    // lists hold. Later edits are recorded against the records as they are now.
    if ((forward ? m_partsAfter : m_partsBefore).isEmpty())
        m_document->names().recountReferences(true);
    m_document->dataUndo().resetBaseline();
    g_applying = false;
}

// Gives the form that applyChange() reads back: a serialized message for a variable or goal, the
// plain name for an event. Other kinds give none.
std::optional<std::string> CommandSceneRecords::storedEntry(const SceneDocument *document,
                                                            SceneObjectKind kind, int id)
{
    const SceneModel *model = document->sceneModel();
    switch (kind) {
    case SceneObjectKind::Variable:
        if (const ruravor::TsVariant *variable = model->variable(id))
            return serialized(*variable);
        break;
    case SceneObjectKind::Goal:
        if (const ruravor::SceneGoal *goal = model->goal(id))
            return serialized(*goal);
        break;
    case SceneObjectKind::Event:
        // Presence is tested on the entry and not on its name, so an event with an empty name
        // still counts as existing.
        if (model->dataList(kind).entry(id))
            return ToStdString(model->dataName(kind, id));
        break;
    default:
        break;
    }
    return std::nullopt;
}

namespace {

// QUndoStack drops an obsolete command once it is pushed, so the makers can return a step in every
// case and need no null for an edit without effect.
CommandSceneRecords *checked(CommandSceneRecords *command)
{
    command->setObsolete(command->changesNothing());
    return command;
}

} // namespace

CommandSceneRecords *CommandSceneRecords::addEntry(SceneDocument *document, const QString &text,
                                                   SceneObjectKind kind, std::string stored)
{
    auto *command = new CommandSceneRecords(document, text);
    // The position one past the last entry: with three entries the new one is stored at 3.
    command->changeEntry(kind, int(document->sceneModel()->dataList(kind).ids().size()),
                         std::nullopt, std::move(stored));
    return checked(command);
}

// A number that is not in the list gives position -1 and no before side. Both sides are then none,
// and the step is obsolete.
CommandSceneRecords *CommandSceneRecords::removeEntry(SceneDocument *document, const QString &text,
                                                      SceneObjectKind kind, int id)
{
    auto *command = new CommandSceneRecords(document, text);
    command->changeEntry(kind, int(document->sceneModel()->dataList(kind).ids().indexOf(id)),
                         storedEntry(document, kind, id), std::nullopt);
    return checked(command);
}

CommandSceneRecords *CommandSceneRecords::replaceEntry(SceneDocument *document, const QString &text,
                                                       SceneObjectKind kind, int id,
                                                       std::string stored)
{
    auto *command = new CommandSceneRecords(document, text);
    std::optional<std::string> before = storedEntry(document, kind, id);
    // No entry to replace: no change.
    std::optional<std::string> after = before ? std::optional(std::move(stored)) : std::nullopt;
    command->changeEntry(kind, int(document->sceneModel()->dataList(kind).ids().indexOf(id)),
                         std::move(before), std::move(after));
    return checked(command);
}

// Only describes the additions; the scene gets the triggers at redo. Since nothing is added yet,
// positions are counted on from the present size: with three triggers in the scene, two new ones
// get 3 and 4.
CommandSceneRecords *
CommandSceneRecords::addTriggers(SceneDocument *document, const QString &text,
                                 const std::vector<const ruravor::TsTriggerDef *> &defs)
{
    auto *command = new CommandSceneRecords(document, text);
    const SceneModel *model = document->sceneModel();
    int position = int(model->triggers().size());
    QSet<QString> taken;
    for (const ruravor::TsTriggerDef *def : defs) {
        std::unique_ptr<ruravor::TsTriggerDef> bound = document->scripts().boundTrigger(def);
        QString id = FromStdString(bound->idref().id());
        // The model cannot yet know the identifiers given out earlier in this loop, so taken
        // catches duplicates among the new triggers. A new identifier goes into the bound trigger,
        // not into the caller's definition.
        if (id.isEmpty() || model->findTrigger(id) || taken.contains(id)) {
            id = ObjectIdGenerator::instance()->newHexId();
            bound->mutable_idref()->set_id(ToStdString(id));
        }
        taken.insert(id);
        command->changeTrigger(id, position++, std::nullopt, serialized(*bound));
    }
    return checked(command);
}

// Nothing leaves the scene here, so a copy of the order stands in for it. Removing A and C from A,
// B, C records A at 0 and, with B, C left, C at 1. Undo adds C at 1 and then A at 0, which gives
// A, B, C again.
CommandSceneRecords *CommandSceneRecords::removeTriggers(SceneDocument *document,
                                                         const QString &text,
                                                         const QStringList &ids)
{
    auto *command = new CommandSceneRecords(document, text);
    const SceneModel *model = document->sceneModel();
    // Each place as the removals before it leave the order, so that undo puts them back in
    // reverse at the places they had.
    QStringList order;
    for (const TriggerData *data : model->triggers())
        order.append(data->objectId());
    for (const QString &id : ids) {
        const TriggerData *data = model->findTrigger(id);
        const int position = int(order.indexOf(id));
        // An identifier listed twice is skipped the second time: the scene still has the trigger,
        // but the copied order no longer does.
        if (!data || position < 0)
            continue;
        order.removeAt(position);
        command->changeTrigger(id, position, data->serialized(), std::nullopt);
    }
    return checked(command);
}

CommandSceneRecords *CommandSceneRecords::removeAll(
    SceneDocument *document, const QString &text, const QStringList &triggerIds,
    const QList<QPair<SceneObjectKind, int>> &entries, const QStringList &sceneTags)
{
    // With no triggers to remove, this command comes back marked obsolete. The check at the end
    // decides that anew once entries and tags are in, so it must stay last.
    CommandSceneRecords *command = removeTriggers(document, text, triggerIds);
    const SceneModel *model = document->sceneModel();
    // Each place as the removals of its kind before it leave the list.
    QHash<int, QList<int>> orders;
    // Each kind has its own list, copied when first met. Removing numbers 5 and 9 from 5, 7, 9
    // records positions 0 and 1, because 9 has moved up by the time redo reaches it.
    for (const auto &[kind, id] : entries) {
        auto order = orders.find(int(kind));
        if (order == orders.end())
            order = orders.insert(int(kind), model->dataList(kind).ids());
        const int position = int(order->indexOf(id));
        if (position < 0)
            continue;
        order->removeAt(position);
        command->changeEntry(kind, position, storedEntry(document, kind, id), std::nullopt);
    }
    if (!sceneTags.isEmpty()) {
        const QStringList before = model->tagsOf(SceneNameUser::scene());
        QStringList after = before;
        for (const QString &tag : sceneTags)
            after.removeAll(tag);
        // The same order goes to both sides: dropping the scene's use of a tag does not change the
        // order of tags.
        const QStringList order = document->names().tags();
        command->changeSceneTags(before, after, order, order);
    }
    return checked(command);
}

// Using a tag that is already used, or dropping one that is not, leaves both lists equal and the
// step obsolete.
CommandSceneRecords *CommandSceneRecords::sceneTag(SceneDocument *document, const QString &text,
                                                   const QString &tag, bool used)
{
    auto *command = new CommandSceneRecords(document, text);
    const SceneModel *model = document->sceneModel();
    const QStringList before = model->tagsOf(SceneNameUser::scene());
    const QStringList order = document->names().tags();
    QStringList after = before;
    QStringList orderAfter = order;
    if (used && !after.contains(tag)) {
        after.append(tag);
        // Only a tag new to the whole order goes to its end; a tag that something else uses keeps
        // its place.
        if (!orderAfter.contains(tag))
            orderAfter.append(tag);
    } else if (!used) {
        after.removeAll(tag);
    }
    command->changeSceneTags(before, after, order, orderAfter);
    return checked(command);
}

// Holds no document while a step is being applied or the data undo is restoring. The watch calls
// then return at once and finish() gives null, so callers need no check of their own. The tag
// order is read here, so the watch has to be created before the edit starts.
SceneRecordWatch::SceneRecordWatch(SceneDocument *document, const QString &text)
    : m_document(g_applying || (document && document->dataUndo().isRestoring()) ? nullptr
                                                                                : document)
    , m_text(text)
{
    if (m_document)
        m_tagOrderBefore = m_document->names().tags();
}

// Call before the edit: the position and the stored form are read now. An entry that does not
// exist is kept with position -1 and no before side.
void SceneRecordWatch::watchEntry(SceneObjectKind kind, int id)
{
    if (!m_document)
        return;
    const int position = int(m_document->sceneModel()->dataList(kind).ids().indexOf(id));
    m_entries.push_back(
        { kind, id, position, CommandSceneRecords::storedEntry(m_document, kind, id) });
}

// Identifiers without a trigger are ignored. Watching one again reads it again, so every call has
// to come before the edit, or the changed data would pass for the before side.
void SceneRecordWatch::watchTriggers(const QStringList &ids)
{
    if (!m_document)
        return;
    const SceneModel *model = m_document->sceneModel();
    // The order of all triggers is kept, not just that of the watched ones, because finish() looks
    // up the place each had in the whole scene.
    if (m_triggerOrder.isEmpty()) {
        for (const TriggerData *data : model->triggers())
            m_triggerOrder.append(data->objectId());
    }
    for (const QString &id : ids) {
        if (const TriggerData *data = model->findTrigger(id))
            m_triggers.insert(id, data->serialized());
    }
}

void SceneRecordWatch::watchAllTriggers()
{
    if (!m_document)
        return;
    QStringList ids;
    for (const TriggerData *data : m_document->sceneModel()->triggers())
        ids.append(data->objectId());
    watchTriggers(ids);
}

void SceneRecordWatch::watchSettings()
{
    // Read once only: several uses of a name may lead here, and writing the settings again would
    // gain nothing.
    if (!m_document || m_settings)
        return;
    m_settings = true;
    m_settingsBefore = storedSettings(m_document);
}

// Objects without stored data are left out, so finish() does not compare them.
void SceneRecordWatch::watchObjects(const QList<int> &uniqueIds)
{
    if (!m_document)
        return;
    for (const int id : uniqueIds) {
        if (std::optional<std::string> stored = storedObject(m_document, id))
            m_objects.insert(id, std::move(*stored));
    }
}

// Replaces whatever single objects were watched so far with a capture of all of them.
void SceneRecordWatch::watchAllObjects()
{
    if (m_document)
        m_objects = m_document->dataUndo().captureObjects();
}

void SceneRecordWatch::watchSceneTags()
{
    if (!m_document || m_sceneTags)
        return;
    m_sceneTags = true;
    m_tagsBefore = m_document->sceneModel()->tagsOf(SceneNameUser::scene());
}

// Looks the uses up by the name as it is now, so a rename must call it with the old name and
// before changing anything. Each use leads to the watch of the record that holds it.
void SceneRecordWatch::watchUsesOf(SceneNameKind kind, const QString &name)
{
    if (!m_document)
        return;
    for (const SceneNameUse &use : m_document->names().findSceneNameUses(kind, name)) {
        switch (use.kind) {
        case SceneNameUse::Trigger:
            watchTriggers({ use.key });
            break;
        case SceneNameUse::Scene:
            watchSettings();
            break;
        case SceneNameUse::Object:
            // The key of an object's use is its number written as text.
            watchObjects({ use.key.toInt() });
            break;
        case SceneNameUse::Conversation:
            // Changed outside the scene: the edit pushes its own part.
            break;
        }
    }
    // Tags are also carried by objects and by the scene itself, which the model's own list of uses
    // tells. The other kinds are done here.
    if (kind != SceneNameKind::Tag)
        return;
    for (const SceneNameUses::Use &owner : m_document->sceneModel()->nameUses().uses(kind, name)) {
        if (owner.user.kind == SceneNameUser::Object)
            watchObjects({ owner.user.number });
        else if (owner.user.kind == SceneNameUser::Scene)
            watchSceneTags();
    }
}

// Reads every watched record again and keeps those that differ. The before sides of the entries
// are moved out, so it is to be called once. The caller owns the step it returns.
CommandSceneRecords *SceneRecordWatch::finish()
{
    if (!m_document)
        return nullptr;
    SceneDocument *document = m_document;
    const SceneModel *model = document->sceneModel();
    auto *command = new CommandSceneRecords(document, m_text);
    for (Entry &entry : m_entries) {
        std::optional<std::string> after =
            CommandSceneRecords::storedEntry(document, entry.kind, entry.id);
        if (after != entry.before)
            command->changeEntry(entry.kind, entry.position, std::move(entry.before),
                                 std::move(after));
    }
    for (auto watched = m_triggers.cbegin(); watched != m_triggers.cend(); ++watched) {
        // A trigger the edit removed is no longer found and gets no after side, so undo adds it
        // back at the place it had.
        const TriggerData *data = model->findTrigger(watched.key());
        std::optional<std::string> after =
            data ? std::optional<std::string>(data->serialized()) : std::nullopt;
        if (after != watched.value())
            command->changeTrigger(watched.key(), int(m_triggerOrder.indexOf(watched.key())),
                                   watched.value(), std::move(after));
    }
    SceneDataState before;
    SceneDataState after;
    if (m_settings) {
        std::string now = storedSettings(document);
        if (now != m_settingsBefore) {
            // Both sides are marked as having settings, so that undo and redo each put their own
            // version back.
            before.hasSettings = after.hasSettings = true;
            before.settings = m_settingsBefore;
            after.settings = std::move(now);
        }
    }
    for (auto watched = m_objects.cbegin(); watched != m_objects.cend(); ++watched) {
        std::optional<std::string> now = storedObject(document, watched.key());
        // An object that is gone, or has lost its data, is skipped: only changed data of objects
        // still there is kept. Both sides thus list the same numbers.
        if (now && *now != watched.value()) {
            before.objects.insert(watched.key(), watched.value());
            after.objects.insert(watched.key(), std::move(*now));
        }
    }
    if (!before.objects.isEmpty()) {
        // A tag an object gets back takes its place again.
        before.tags = m_tagOrderBefore;
        after.tags = document->names().tags();
    }
    if (!before.isEmpty())
        command->changeParts(std::move(before), std::move(after));
    if (m_sceneTags)
        command->changeSceneTags(m_tagsBefore, model->tagsOf(SceneNameUser::scene()),
                                 m_tagOrderBefore, document->names().tags());
    // The edit has already changed the scene, so the first redo must not apply the after side
    // again.
    command->setDone();
    if (command->changesNothing()) {
        delete command;
        return nullptr;
    }
    return command;
}

// Nothing is read or changed yet: both functions wait for the first redo. What they capture must
// stay valid until then.
CommandSceneEdit::CommandSceneEdit(SceneDocument *document, const QString &text, Watch watch,
                                   Change change)
    : QUndoCommand(text)
    , m_document(document)
    , m_watch(std::move(watch))
    , m_change(std::move(change))
{
}

CommandSceneEdit::~CommandSceneEdit() = default;

void CommandSceneEdit::undo()
{
    // The records went last: they come back first.
    if (m_records)
        m_records->undo();
    QUndoCommand::undo();
    m_document->dataUndo().resetBaseline();
}

// The first call makes the edit and records it; later calls only replay. Replay runs the child
// steps before the records, the opposite of undo().
void CommandSceneEdit::redo()
{
    if (std::exchange(m_made, true)) {
        QUndoCommand::redo();
        if (m_records)
            m_records->redo();
        m_document->dataUndo().resetBaseline();
        return;
    }
    SceneRecordWatch watch(m_document, text());
    if (m_watch)
        m_watch(&watch);
    // While the change runs, the document holds the steps it pushes in this command, as its
    // children. The previous holder is put back afterwards, which lets one such edit run inside
    // another.
    QUndoCommand *held = m_document->holdStepsIn(this);
    m_change();
    m_document->holdStepsIn(held);
    // Neither function runs again, so they are released along with everything they captured.
    m_watch = nullptr;
    m_change = nullptr;
    m_records.reset(watch.finish());
    // Its redo now leaves the change it was made with as it is.
    if (m_records)
        m_records->redo();
    // Steps the change pushed are enough to keep the command, even when no watched record of the
    // scene differs.
    setObsolete(!m_records && childCount() == 0);
    // Later edits are recorded against the scene as this one left it.
    m_document->dataUndo().resetBaseline();
}

namespace {

// Every kind other than Variable and Event comes out as Goal, so pass only one of the three entry
// kinds.
SceneNameKind nameKindOf(SceneObjectKind kind)
{
    return kind == SceneObjectKind::Variable ? SceneNameKind::Variable
        : kind == SceneObjectKind::Event     ? SceneNameKind::Event
                                             : SceneNameKind::Goal;
}

} // namespace

// Builds the step without renaming anything yet. A missing outcome is replaced by one of its own,
// so the change can write to it unchecked; a caller that passes one can read it after the first
// redo.
CommandSceneEdit *RenameSceneEntry(SceneDocument *document, const QString &text,
                                   SceneObjectKind kind, int id, const QString &name,
                                   std::shared_ptr<NameOutcome> outcome,
                                   const ruravor::SceneGoal *edited)
{
    if (!outcome)
        outcome = std::make_shared<NameOutcome>();
    // Copied, because the change runs later, when the caller's goal may be gone.
    std::optional<ruravor::SceneGoal> goal;
    if (edited && kind == SceneObjectKind::Goal)
        goal = *edited;
    // The old name is kept from now, since after the rename the model only has the new one, while
    // the uses are still to be found under the old.
    const QString stored = document->sceneModel()->dataName(kind, id);
    return new CommandSceneEdit(
        document, text,
        [kind, id, stored](SceneRecordWatch *watch) {
            watch->watchEntry(kind, id);
            watch->watchUsesOf(nameKindOf(kind), stored);
        },
        [document, kind, id, name, stored, outcome, goal]() mutable {
            SceneModel *model = document->sceneModel();
            // A goal given whole takes the new name along with its other fields in one call. The
            // function is mutable because it writes the name into its own copy.
            if (goal) {
                goal->set_name(ToStdString(name));
                model->setGoal(id, *goal);
            } else if (!model->renameData(kind, id, name)) {
                // A refused rename leaves the outcome as it was and the uses alone. With nothing
                // changed, the command becomes obsolete.
                return;
            }
            outcome->renamed = true;
            // The uses follow only once the entry itself has its new name; those that could not be
            // changed are reported in the failures.
            outcome->changes = document->names().renameSceneNames(
                nameKindOf(kind), { { stored, name } }, &outcome->failures);
        });
}

// No entry is watched, as a tag has no record of its own here: what changes are the records that
// name or carry it. The result of the rename goes straight into the outcome.
CommandSceneEdit *RenameSceneTag(SceneDocument *document, const QString &text,
                                 const QString &oldName, const QString &newName,
                                 std::shared_ptr<NameOutcome> outcome)
{
    if (!outcome)
        outcome = std::make_shared<NameOutcome>();
    return new CommandSceneEdit(
        document, text,
        [oldName](SceneRecordWatch *watch) { watch->watchUsesOf(SceneNameKind::Tag, oldName); },
        [document, oldName, newName, outcome] {
            outcome->renamed = document->names().renameTag(oldName, newName, &outcome->changes);
        });
}
