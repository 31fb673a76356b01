// The scene's names (SceneNames): their uses in objects and conversations, renames and removals.
#include "contentfile.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpacklocation.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "conversationdocument.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenehost.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "scenenameadapters.h"
#include "scenenamewalkcalls.h"
#include "sceneoutsideedits.h"
#include "scenepropdefrename.h"
#include "scenesettings.h"
#include "stringconversion.h"
#include "triggerdata.h"

#include <memory>
#include <typeinfo>

#include <QFileInfo>
#include <QSet>
#include <QUndoCommand>

// The scene-scoped names as one walk sees them: uses, renames and team renumbering across the
// scene's triggers, its objects' data and the conversations it uses, open or on disk.

namespace {

// Appends to ids without clearing or removing duplicates; sceneConversationIds does the weeding
// out. An argument that is itself a call is searched whatever the outer call is, so a conversation
// started deep inside a condition is still found.
void conversationCalls(const ruravor::TsCall &call, QStringList *ids)
{
    // Each literal string among the arguments of such a call is taken as an id, whatever its
    // position. Strings of other calls are passed over.
    const bool names = SceneNameWalk::startsConversation(call.functionname());
    for (const ruravor::TsVariant &argument : call.args()) {
        if (argument.has_call_value())
            conversationCalls(argument.call_value(), ids);
        else if (names && argument.has_string_value())
            ids->append(FromStdString(argument.string_value()));
    }
}

// A function carries its values as parameter defaults, so those are read in place of call
// arguments. A parameter without a default yields an empty TsVariant, which has neither a call nor
// a string and adds nothing.
void conversationCalls(const ruravor::TsFunction &function, QStringList *ids)
{
    const bool names = SceneNameWalk::startsConversation(function.name());
    for (const ruravor::TsParam &param : function.params()) {
        const ruravor::TsVariant &argument = param.defaultvalue();
        if (argument.has_call_value())
            conversationCalls(argument.call_value(), ids);
        else if (names && argument.has_string_value())
            ids->append(FromStdString(argument.string_value()));
    }
}

void conversationCalls(const ruravor::TsBlock &block, QStringList *ids)
{
    for (const ruravor::TsCall &call : block.ops())
        conversationCalls(call, ids);
}

// Scripts sit in three places: a node's actions, and the conditions and actions of each link. The
// roots are links held outside the nodes, so without the second loop calls on the opening links
// would be missed.
void conversationCalls(const ruravor::Conversation &conversation, QStringList *ids)
{
    for (const ruravor::ConversationNode &node : conversation.nodes()) {
        conversationCalls(node.actions(), ids);
        for (const ruravor::ConversationLink &link : node.branches()) {
            conversationCalls(link.conditions(), ids);
            conversationCalls(link.actions(), ids);
        }
    }
    for (const ruravor::ConversationLink &link : conversation.roots()) {
        conversationCalls(link.conditions(), ids);
        conversationCalls(link.actions(), ids);
    }
}

// The scene's and the story's names are kinds of the name service wherever a scene can open.
const bool g_nameAdaptersRegistered = [] {
    // Runs while static objects are initialised, before any scene code asks for these names. The
    // lambda returns a value only so that there is a constant to initialise.
    RegisterSceneNameAdapters();
    return true;
}();

} // namespace

SceneNames::SceneNames(SceneDocument &scene)
    : m_scene(scene)
    , m_model(scene.m_model)
{
}

// Picks the overload by the message's exact type. A message of another type, a lone
// ConversationNode for example, adds nothing and raises no error, so a new kind of script holder
// needs its own branch here.
void SceneNames::collectConversationCalls(const google::protobuf::Message &message,
                                          QStringList *ids)
{
    // The generated classes are final: a type compared once tells them apart, where a chain
    // of casts searched each class's bases in turn.
    const std::type_info &type = typeid(message);
    if (type == typeid(ruravor::TsBlock))
        conversationCalls(static_cast<const ruravor::TsBlock &>(message), ids);
    else if (type == typeid(ruravor::TsFunction))
        conversationCalls(static_cast<const ruravor::TsFunction &>(message), ids);
    else if (type == typeid(ruravor::TsCall))
        conversationCalls(static_cast<const ruravor::TsCall &>(message), ids);
    else if (type == typeid(ruravor::Conversation))
        conversationCalls(static_cast<const ruravor::Conversation &>(message), ids);
}

namespace {

// A non-null result has its message loaded, and callers read item->message on the strength of
// that. They must still handle null, which stands for no pack, an empty id, no match or a failed
// load.
ContentPackItem *conversationItem(ContentPack *pack, const QString &id)
{
    if (!pack || id.isEmpty())
        return nullptr;
    // Named by its file, the one form; else by the object id an older form held.
    const QList<ContentPackItem *> items = pack->getItems(ruravor::Conversation::descriptor());
    // The file id is compared without regard to case, and the first match settles the search: if
    // that item fails to load, the answer is null and the object ids below are not tried.
    for (ContentPackItem *item : items) {
        if (item && item->id.compare(id, Qt::CaseInsensitive) == 0)
            return item->ensureLoaded() && item->message ? item : nullptr;
    }
    // This pass has to load each conversation until one matches, so an unknown id costs a load of
    // the pack's whole list. Unlike the file id, the object id is compared with case.
    for (ContentPackItem *item : items) {
        if (!item || !item->ensureLoaded() || !item->message)
            continue;
        auto *conversation = static_cast<ruravor::Conversation *>(item->message);
        if (FromStdString(conversation->idref().id()) == id)
            return item;
    }
    return nullptr;
}

// A content file as the uses lists name it: its path in the pack, with the ending of the form
// it lies in (the pack's own when neither lies there yet).
QString packFileLabel(const QString &withoutEnding, const QString &activePackId)
{
    const bool binary = ContentPackRegistry()->value(activePackId).binary;
    QString path = withoutEnding + DataFileExtension(binary);
    // Switches only when the preferred form is absent and the other exists. With both on disk the
    // pack's own form is named.
    if (!QFileInfo::exists(path) && QFileInfo::exists(withoutEnding + DataFileExtension(!binary)))
        path = withoutEnding + DataFileExtension(!binary);
    return ContentRename::shownPath(path);
}

// Decides whether one name met on a walk is a use of the wanted one. The place that declares a
// name is not a use of it, so it is turned down first.
bool matches(SceneNameKind wanted, const QString &name, int teamIndex, SceneNameKind kind,
             const std::string &found, int index, bool declaration)
{
    if (declaration || kind != wanted)
        return false;
    // A written name decides alone, and the index beside it is ignored: looking for "Red" at
    // teamIndex 2, an entry with the text "Blue" and index 2 does not match.
    if (!found.empty())
        return FromStdString(found) == name;
    // Reached only without a written name: with teamIndex 2, an entry with empty text and index 2
    // matches. A negative teamIndex turns this comparison off, so that an entry's own negative
    // index cannot match it.
    return teamIndex >= 0 && index == teamIndex;
}

} // namespace

ContentPackItem *SceneNames::findConversationItem(const QString &id) const
{
    // A scene without a host passes a null pack, which conversationItem answers with null.
    return conversationItem(m_scene.m_host ? m_scene.m_host->contentPack() : nullptr, id);
}

QString SceneNames::sceneFileLabel() const
{
    // The ending of the data form is added after ".qvt" by packFileLabel, so the path given here
    // is not yet a complete file name.
    return packFileLabel(m_scene.scenesFolder() + QLatin1Char('/') + m_scene.sceneName()
                             + QLatin1String(".qvt"),
                         m_scene.activePackId());
}

QString SceneNames::objectRowText(const PropInstance *prop) const
{
    // The label Scene Contents shows it under.
    if (!prop || !prop->instanceData())
        return QString();
    // The model is compared as well because the label comes from this scene's actors; an actor of
    // another model falls through to the cases below.
    if (prop->isActor() && prop->sceneModel() == m_model)
        return m_scene.actors().actorLabel(prop);
    if (m_model->isListed(SceneModel::PropList::Interactable, prop->uniqueId()))
        return prop->instanceData()->has_character_instance() ? m_scene.actors().actorLabel(prop)
                                                              : prop->displayName();
    // Neither an actor of this scene nor a listed interactable: the name in the instance data is
    // shown, the same field ScenePropDefRename passes to setPropDefId.
    return FromStdString(prop->instanceData()->name());
}

// Gives actors first, then the interactable props not already among them. Each object in the
// result has instance data, which the callers dereference without a check of their own.
QList<PropInstance *> SceneNames::nameCarryingObjects() const
{
    QList<PropInstance *> objects;
    QSet<const PropInstance *> seen;
    const QList<PropInstance *> interactable = m_scene.actors().getInteractableProps();
    // An upper bound, since an object may be in both lists: 3 actors and 5 interactables with 2 in
    // common reserve 8 places and fill 6.
    const qsizetype most = m_scene.actors().actorCount() + interactable.size();
    objects.reserve(most);
    seen.reserve(most);
    for (int row = 0; row < m_scene.actors().actorCount(); ++row) {
        PropInstance *actor = m_scene.actors().getActorAt(row);
        if (actor && actor->instanceData() && !seen.contains(actor)) {
            seen.insert(actor);
            objects.append(actor);
        }
    }
    for (PropInstance *prop : interactable) {
        if (prop && prop->instanceData() && !seen.contains(prop)) {
            seen.insert(prop);
            objects.append(prop);
        }
    }
    return objects;
}

// Works through a queue: it starts with the owners' conversations and those the triggers start,
// and each conversation found adds the ones it starts at the end. If A starts B and B starts A,
// the second A is dropped and the loop ends.
QStringList SceneNames::sceneConversationIds() const
{
    QStringList pending = conversationOwners();
    for (const TriggerData *data : m_model->triggers()) {
        for (const ruravor::TsBlock *block : data->blocks())
            conversationCalls(*block, &pending);
    }
    // Conversations that start others are followed, each once.
    QStringList ids;
    QSet<QString> seen;
    // One conversation may be named by file and by object id: it is followed once.
    QSet<const ContentPackItem *> seenItems;
    while (!pending.isEmpty()) {
        const QString id = pending.takeFirst();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ContentPackItem *item = findConversationItem(id);
        // Two spellings such as "Intro" and "intro" are different ids but lead to one item. Only
        // the first is returned, so an edit does not go over the same conversation twice.
        if (item && seenItems.contains(item))
            continue;
        // An id is kept even when no item is found for it, so callers have to check
        // findConversationItem again.
        ids.append(id);
        if (item) {
            seenItems.insert(item);
            conversationCalls(*static_cast<const ruravor::Conversation *>(item->message), &pending);
        }
    }
    return ids;
}

// Gives at most one use for each trigger, object or conversation, and one for all the scene
// settings together, however often the name occurs inside it.
QList<SceneNameUse> SceneNames::findSceneNameUses(SceneNameKind kind, const QString &name,
                                                  int teamIndex) const
{
    QList<SceneNameUse> uses;
    bool found = false;
    // The visitor reports through found, which it holds by reference. The flag has to be cleared
    // before each new holder is walked, or a match in one trigger would mark all that follow.
    const SceneNameWalk::Visitor match = [&](SceneNameKind seen, const std::string &text, int index,
                                             bool declaration) {
        // Once true it stays true for the rest of the walk; later names are no longer compared.
        found = found || matches(kind, name, teamIndex, seen, text, index, declaration);
    };
    for (const TriggerData *data : m_model->triggers()) {
        found = false;
        for (const ruravor::TsBlock *block : data->blocks())
            SceneNameWalk::visit(*block, match);
        if (found)
            uses.append(
                { SceneNameUse::Trigger, data->name(), sceneFileLabel(), data->objectId() });
    }
    found = false;
    const SceneSettings &settings = m_model->settings();
    SceneNameWalk::visit(settings.hiringPrereqConditions, match);
    if (settings.characterRoster)
        SceneNameWalk::visit(*settings.characterRoster, match);
    if (settings.rosterOverrides)
        SceneNameWalk::visit(*settings.rosterOverrides, match);
    if (found)
        uses.append(
            { SceneNameUse::Scene, QObject::tr("Scene Properties"), sceneFileLabel(), QString() });
    for (const PropInstance *object : nameCarryingObjects()) {
        found = false;
        SceneNameWalk::visit(*object->instanceData(), match);
        if (found) {
            // Actors and player spawners are listed under the scene file, other props under the
            // map file, so the use points to the file that holds the object.
            const bool actor = object->isActor() || object->isPlayerSpawner();
            uses.append({ SceneNameUse::Object, objectRowText(object),
                          actor
                              ? sceneFileLabel()
                              : packFileLabel(QStringLiteral("%1/data/maps/%2.qvm")
                                                  .arg(m_scene.activePackPath(), m_scene.m_mapName),
                                              m_scene.activePackId()),
                          QString::number(object->uniqueId()) });
        }
    }
    for (const QString &id : sceneConversationIds()) {
        ContentPackItem *item = findConversationItem(id);
        if (!item)
            continue;
        found = false;
        SceneNameWalk::visit(*item->message, match);
        if (found)
            uses.append(
                { SceneNameUse::Conversation,
                  conversationLabel(static_cast<const ruravor::Conversation *>(item->message), id),
                  ContentRename::shownPath(item->getFilePath()), id });
    }
    return uses;
}

// Leaves the conversations alone, which is also why no failure list is passed: failures are only
// recorded for conversation files.
QStringList SceneNames::editOwnNames(const std::function<int(google::protobuf::Message *)> &edit)
{
    const QStringList changed = editSceneNames(edit, nullptr, false);
    recountReferences(false);
    return changed;
}

// The edit callback changes a message in place and returns how many places it changed; 0 means
// nothing to store or report. The result holds display labels for what changed, not ids. failures
// may be null, and a conversation that fails does not stop the others or take back what was
// already edited.
QStringList SceneNames::editSceneNames(const std::function<int(google::protobuf::Message *)> &edit,
                                       QStringList *failures, bool conversations)
{
    QStringList changed;
    bool scriptsChanged = false;
    for (TriggerData *data : m_model->triggers()) {
        if (editTriggerCalls(data, edit) > 0) {
            scriptsChanged = true;
            changed.append(QObject::tr("Trigger \"%1\"").arg(data->name()));
        }
    }
    int own = 0;
    // The settings are edited in a local value and handed to setSettings only when one of the
    // three edits counted a change.
    SceneSettings settings = m_model->settings();
    own += edit(&settings.hiringPrereqConditions);
    if (settings.characterRoster)
        own += edit(&*settings.characterRoster);
    if (settings.rosterOverrides)
        own += edit(&*settings.rosterOverrides);
    if (own > 0) {
        m_model->setSettings(settings);
        changed.append(QObject::tr("Scene Properties"));
    }
    QList<int> objectsChanged;
    for (PropInstance *object : nameCarryingObjects()) {
        // The edit goes straight into the object's data. The ids are gathered so that views hear
        // of all the objects in one call at the end, after the conversations are done too.
        if (edit(object->instanceData()) > 0) {
            objectsChanged.append(object->uniqueId());
            changed.append(QObject::tr("\"%1\"").arg(objectRowText(object)));
        }
    }
    QList<ContentRenameFileChange> files;
    QStringList rewritten;
    // The list is built after the triggers were edited, so it follows their calls as they now
    // read. It is complete before the first conversation changes, so edits inside the loop do not
    // alter which ones are visited.
    for (const QString &id : conversations ? sceneConversationIds() : QStringList()) {
        ContentPackItem *item = findConversationItem(id);
        const QString label = conversationLabel(
            item ? static_cast<const ruravor::Conversation *>(item->message) : nullptr, id);
        // An open conversation changes in its editor, as a part of this step.
        if (ConversationDocument *open = SceneConversationEdit::openConversation(id)) {
            int places = 0;
            if (std::shared_ptr<SceneConversationEdit> part =
                    SceneConversationEdit::make(open, edit, &places)) {
                m_scene.pushStep(new SceneOutsideEdit(&m_scene, std::move(part)));
                changed.append(QObject::tr("%1 (open in its editor, not yet saved)").arg(label));
            }
            // An open conversation stops here whether or not anything in it changed, so its file
            // is not rewritten underneath the editor.
            continue;
        }
        if (!item)
            continue;
        // Any other is rewritten on its file, as the file now holds it.
        ContentPackLocation form;
        form.binary = item->binary;
        form.zipped = item->zipped;
        const QString path = item->getFilePath();
        // Noted before it is read: the rewrite goes only over what was read.
        ContentRenameFileChange change = ContentRename::noteFile(path);
        std::unique_ptr<google::protobuf::Message> onDisk(
            item->zipped ? nullptr
                         : LoadProtobufFile(path, ruravor::Conversation::descriptor(), form));
        if (!onDisk) {
            // A conversation in an archive, or a file that no longer reads, stays as it is:
            // say so when it names what changed.
            std::unique_ptr<google::protobuf::Message> copy(item->message->New());
            // The edit runs on a throwaway copy just to learn whether this conversation would have
            // changed. The pack's copy stays in step with the file, and a conversation without the
            // name is not reported as a failure.
            copy->CopyFrom(*item->message);
            if (edit(copy.get()) > 0 && failures)
                failures->append(QObject::tr("%1 (%2): the file could not be read or written")
                                     .arg(label, ContentRename::shownPath(path)));
            continue;
        }
        // Nothing to change: the file is not written, and the noted change is dropped without
        // becoming part of the undo step.
        if (edit(onDisk.get()) == 0)
            continue;
        // On failure the loop goes on before the pack's copy is touched, so that copy does not get
        // ahead of its file.
        if (const SaveResult saved = ContentRename::rewrite(*onDisk, &change); !saved) {
            if (failures)
                failures->append(QObject::tr("%1 (%2): the file could not be written: %3")
                                     .arg(label, ContentRename::shownPath(path), saved.reason));
            continue;
        }
        files.append(std::move(change));
        rewritten.append(id);
        // Only after a successful write does the pack's loaded copy take the new content. It takes
        // the whole message as read from disk, not just the edited names.
        item->message->CopyFrom(*onDisk);
        changed.append(QObject::tr("%1 (%2)").arg(label, ContentRename::shownPath(path)));
    }
    // Undo puts the files back with the scene; the pack's copies and the counts follow them.
    if (!files.isEmpty())
        m_scene.pushStep(new SceneOutsideEdit(
            &m_scene, std::make_shared<SceneFilesEdit>(std::move(files), [this, rewritten] {
                // The step keeps ids and looks the items up again each time it runs; an item no
                // longer found is skipped. The callback also holds this, so the SceneNames object
                // must outlive the step.
                for (const QString &id : rewritten) {
                    ContentPackItem *item = findConversationItem(id);
                    ContentPackLocation form;
                    // Only the binary flag is set: zipped conversations were turned away above and
                    // cannot be in the rewritten list.
                    form.binary = item ? item->binary : false;
                    const std::unique_ptr<google::protobuf::Message> onDisk(
                        item ? LoadProtobufFile(item->getFilePath(),
                                                ruravor::Conversation::descriptor(), form)
                             : nullptr);
                    // If the file cannot be read at this point, the pack's copy stays as it was.
                    if (onDisk)
                        item->message->CopyFrom(*onDisk);
                }
                recountReferences(false);
            })));
    // Whoever shows one of the objects shows it as it is now.
    m_model->placedObjectsChanged(objectsChanged);
    // Also needed when only settings, objects or conversations changed, not just triggers; when
    // nothing changed it is skipped.
    if (scriptsChanged || !changed.isEmpty())
        m_model->finishScriptsEdit();
    return changed;
}

QStringList SceneNames::renameSceneNames(SceneNameKind kind, const QHash<QString, QString> &renames,
                                         QStringList *failures)
{
    // Returning early spares a walk over the whole scene and its conversation files, and a recount
    // with nothing new to count.
    if (renames.isEmpty())
        return QStringList();
    // Each message reports its own number of replacements, which lets editSceneNames list just the
    // holders that really changed. The counts are renewed afterwards, once all names are in place.
    const QStringList changed = editSceneNames(
        [&](google::protobuf::Message *message) {
            return SceneNameWalk::rename(message, kind, renames);
        },
        failures);
    recountReferences(false);
    return changed;
}

QStringList SceneNames::remapSceneTeams(const QMap<int, int> &indexMap, QStringList *failures)
{
    // A map that sends each index to itself has no work to do: {0: 0, 1: 1} returns here, while
    // {0: 1, 1: 0} goes on. An empty map counts as identity too.
    bool identity = true;
    for (auto entry = indexMap.cbegin(); entry != indexMap.cend(); ++entry)
        identity = identity && entry.key() == entry.value();
    if (identity)
        return QStringList();
    return editSceneNames(
        [&](google::protobuf::Message *message) {
            return SceneNameWalk::remapTeams(message, indexMap);
        },
        failures);
}

namespace {

// What the rename makes of an object's message: every string of a map's prop that names the
// definition, as in a map on disk; an actor's definition alone, as in a scene file.
int renameInObject(ruravor::PropInstance *message, bool actor, const QString &oldIdentifier,
                   const QString &newIdentifier, const QString &packId, bool unqualified)
{
    const QString suffix = QStringLiteral("pb");
    if (!actor)
        return ContentIndex::replaceReferences(message, suffix, oldIdentifier, newIdentifier,
                                               packId, unqualified);
    ruravor::SceneDef scene;
    // The actor's message is swapped into a temporary scene so that the replacement meets it as a
    // scene's character. That leaves the caller's message empty for the moment, so the swap back
    // below must happen on every path out, even when nothing was replaced.
    scene.add_characters()->Swap(message);
    const int changed = ContentIndex::replaceReferences(&scene, suffix, oldIdentifier,
                                                        newIdentifier, packId, unqualified);
    message->Swap(scene.mutable_characters(0));
    return changed;
}

// A prop definition's new name in the scene's placed props and actors, applied in place: each
// object keeps its number and the definition it draws (the same content under the new name),
// so nothing looks the definition up while the packs' lists do not know the renamed file yet.
class ScenePropDefRename : public QUndoCommand
{
public:
    struct Names
    {
        QString oldIdentifier;
        QString newIdentifier;
        QString packId;
        bool unqualified = true;
    };
    // One object's data on both sides of the rename. The object is kept by number, not by pointer,
    // so a step run after the object was deleted finds nothing and moves on.
    struct Change
    {
        int id = 0;
        bool actor = false;
        ruravor::PropInstance before;
        ruravor::PropInstance after;
    };

    // Changes nothing yet. QUndoStack calls redo() when a command is pushed, and that call applies
    // the new name for the first time.
    ScenePropDefRename(SceneDocument *scene, const QString &text, Names names,
                       std::vector<Change> changes)
        : QUndoCommand(text)
        , m_scene(scene)
        , m_names(std::move(names))
        , m_changes(std::move(changes))
    {
    }

    void undo() override { apply(false); }
    void redo() override { apply(true); }

private:
    // Undo and redo share this path: forward picks which message is expected, which one is put in,
    // and the direction of the rename.
    void apply(bool forward)
    {
        SceneModel *model = m_scene->sceneModel();
        QList<int> changed;
        for (const Change &change : m_changes) {
            PlacedObject *object = model->placedObject(change.id);
            if (!object || !object->instanceData())
                continue;
            const ruravor::PropInstance &from = forward ? change.before : change.after;
            const ruravor::PropInstance &to = forward ? change.after : change.before;
            ruravor::PropInstance *now = object->instanceData();
            // Data that still equals the recorded state is replaced whole. If it differs, the
            // object was edited in between, and only the names inside its present data are
            // renamed, so the other edits survive the undo or redo.
            if (now->SerializePartialAsString() == from.SerializePartialAsString()) {
                *now = to;
            } else if (renameInObject(now, change.actor,
                                      forward ? m_names.oldIdentifier : m_names.newIdentifier,
                                      forward ? m_names.newIdentifier : m_names.oldIdentifier,
                                      m_names.packId, m_names.unqualified)
                       == 0) {
                // Changed since in a way that no longer names the definition.
                continue;
            }
            object->setPropDefId(FromStdString(now->name()));
            // The recorded pair only tells whether the rename touched the display name; the value
            // itself comes from the present data, which may hold a later edit.
            if (from.displayname() != to.displayname())
                object->setDisplayName(FromStdString(now->displayname()));
            // Objects skipped above are left out, so views are told only about those that were
            // really changed.
            changed.append(change.id);
        }
        model->placedObjectsChanged(changed);
        m_scene->noteChanged();
    }

    SceneDocument *m_scene;
    Names m_names;
    std::vector<Change> m_changes;
};

} // namespace

// Collects what would change, then hands it over as a single undo step. Returns the number of
// replaced references, not of objects: one prop naming the definition in two places adds 2.
int RenameScenePropDefinition(SceneDocument &scene, const QString &text,
                              const QString &oldIdentifier, const QString &newIdentifier,
                              const QString &packId, bool unqualified)
{
    std::vector<ScenePropDefRename::Change> changes;
    int count = 0;
    const auto take = [&](const PropInstance *object, bool actor) {
        if (!object || !object->instanceData())
            return;
        // Both messages begin as copies of the present data and only the second is renamed, so the
        // scene stays untouched until the step is applied.
        ScenePropDefRename::Change change { object->uniqueId(), actor, *object->instanceData(),
                                            *object->instanceData() };
        const int changed =
            renameInObject(&change.after, actor, oldIdentifier, newIdentifier, packId, unqualified);
        if (changed == 0)
            return;
        count += changed;
        changes.push_back(std::move(change));
    };
    // Props are looked at only when the scene has a map; actors are gone through either way. The
    // flag passed to take decides which form of replacement renameInObject uses, now and on later
    // undo or redo.
    if (scene.hasMap()) {
        for (const PropInstance *prop : std::as_const(scene.sceneMap()->propInstances()))
            take(prop, false);
    }
    for (int row = 0; row < scene.actors().actorCount(); ++row)
        take(scene.actors().getActorAt(row), true);
    // Without a match no step is pushed, so the undo history gains no entry that does nothing.
    if (changes.empty())
        return 0;
    scene.pushStep(new ScenePropDefRename(
        &scene, text, { oldIdentifier, newIdentifier, packId, unqualified }, std::move(changes)));
    return count;
}
