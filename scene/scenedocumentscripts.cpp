// The scene's names in its scripts (SceneNames): counted, bound to the libraries and renamed.
#include "contentpack.h"
#include "contentpackitem.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedatalist.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenenameadapters.h"
#include "scenenamewalkcalls.h"
#include "scenescripttypes.h"
#include "stringconversion.h"
#include "triggerdata.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <QDebug>
#include <QSet>

// Script reference counting and the faction remapping of scripts.

namespace {

constexpr int EventCategory = 21;
constexpr int TagCategory = 22;
constexpr int GoalCategory = 23;
constexpr int SceneVariableCategory = 30;
constexpr int StoryVariableCategory = 31;
constexpr int PresetCategory = 35;
constexpr int DimensionCategory = 36;

// The categories whose arguments name something a rename reaches.
bool renamesCategory(int category)
{
    return category == EventCategory || category == TagCategory || category == GoalCategory
        || category == SceneVariableCategory || category == StoryVariableCategory
        || category == DimensionCategory;
}

ruravor::Conversation *findConversation(const SceneNames *names, const QString &id)
{
    ContentPackItem *item = names->findConversationItem(id);
    return item ? static_cast<ruravor::Conversation *>(item->message) : nullptr;
}

// The blocks of a conversation that scripts live in, in walking order.
QList<ruravor::TsBlock *> conversationBlocks(ruravor::Conversation *conversation)
{
    QList<ruravor::TsBlock *> blocks;
    for (ruravor::ConversationNode &node : *conversation->mutable_nodes()) {
        if (node.has_actions())
            blocks.append(node.mutable_actions());
        for (ruravor::ConversationLink &link : *node.mutable_branches()) {
            if (link.has_conditions())
                blocks.append(link.mutable_conditions());
            if (link.has_actions())
                blocks.append(link.mutable_actions());
        }
    }
    for (ruravor::ConversationLink &link : *conversation->mutable_roots()) {
        if (link.has_conditions())
            blocks.append(link.mutable_conditions());
        if (link.has_actions())
            blocks.append(link.mutable_actions());
    }
    return blocks;
}

QString conversationOf(const PropInstance *prop)
{
    if (!prop || !prop->instanceData() || !prop->instanceData()->has_interactionroot())
        return QString();
    const ruravor::InteractionBehaviorRoot &root = prop->instanceData()->interactionroot();
    if (!root.has_conversationpoint())
        return QString();
    return FromStdString(root.conversationpoint().conversationid());
}

// One use found: the user by its place in the count's list of users, which every name shares,
// so that finding a use copies no user's identifier.
struct CountedUse
{
    int user = 0;
    int count = 0;

    bool operator==(const CountedUse &other) const
    {
        return user == other.user && count == other.count;
    }
};

// A name of a group's rows: how many rows carry it, and the uses found so far.
struct Counted
{
    // The name as the uses are listed under it.
    QString name;
    int rows = 0;
    std::vector<CountedUse> uses;
    // The uses the last count handed over.
    std::vector<CountedUse> handed;
    // How many users the last count found, to make room for as many at once.
    size_t lastUsers = 0;
    // The user the last use came from, by its turn across counts.
    quint64 lastUser = 0;
};

// One kind's names as the model held them when the table was made: a count looks its names up
// in UTF-8, as the walk finds them, and makes the table again only when an entry was added,
// removed or renamed since.
struct NameTable
{
    QList<int> ids;
    // The ids' names, in the same order.
    std::vector<QString> texts;
    std::unordered_map<std::string, Counted> names;
    // The names this count found a use of, in the order it found them.
    std::vector<Counted *> used;
    // The same of the last count, and the token the model's uses gave for what it handed over.
    std::vector<Counted *> handed;
    quint64 token = 0;

    // The names again, open-addressed by a hash of their bytes: a count looks up every text
    // argument it meets, most of them more than once.
    struct Slot
    {
        std::uint64_t hash = 0;
        const std::string *text = nullptr;
        Counted *counted = nullptr;
    };
    std::vector<Slot> places;

    // Eight bytes a step, each mixed whole: names that differ only in their last bytes (the
    // high ones of a word) still spread over the slots, which the low bits pick.
    static std::uint64_t mix(std::uint64_t value)
    {
        value ^= value >> 33;
        value *= 0xFF51AFD7ED558CCDull;
        value ^= value >> 33;
        value *= 0xC4CEB9FE1A85EC53ull;
        return value ^ (value >> 33);
    }

    static std::uint64_t hashOf(const std::string &text)
    {
        const char *at = text.data();
        std::size_t left = text.size();
        std::uint64_t hash = left;
        while (left >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            hash = mix(hash ^ word);
            at += 8;
            left -= 8;
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, at, left);
        return mix(hash ^ tail);
    }

    Counted *find(const std::string &text)
    {
        if (places.empty())
            return nullptr;
        const std::uint64_t hash = hashOf(text);
        const std::size_t mask = places.size() - 1;
        for (std::size_t at = std::size_t(hash) & mask;; at = (at + 1) & mask) {
            const Slot &slot = places[at];
            if (!slot.text)
                return nullptr;
            if (slot.hash == hash && *slot.text == text)
                return slot.counted;
        }
    }

    bool holds(const SceneDataList &list) const
    {
        // Compared by hand: QList's own comparison hands memcmp a null pointer for an empty list.
        const QList<int> &current = list.ids();
        if (current.size() != ids.size()
            || !std::equal(current.cbegin(), current.cend(), ids.cbegin()))
            return false;
        for (size_t i = 0; i < texts.size(); ++i) {
            const SceneDataList::Entry *entry = list.entry(ids.at(qsizetype(i)));
            if (!entry || entry->name != texts[i])
                return false;
        }
        return true;
    }

    void make(const SceneDataList &list)
    {
        ids = list.ids();
        texts.clear();
        names.clear();
        used.clear();
        handed.clear();
        token = 0;
        texts.reserve(size_t(ids.size()));
        names.reserve(size_t(ids.size()));
        for (const int id : std::as_const(ids)) {
            const SceneDataList::Entry *entry = list.entry(id);
            texts.push_back(entry ? entry->name : QString());
            const std::string text = ToStdString(texts.back());
            Counted &counted = names[text];
            if (counted.rows++ == 0)
                counted.name = FromStdString(text);
        }
        // At most half full, so that a probe ends soon.
        std::size_t size = 8;
        while (size < names.size() * 2)
            size *= 2;
        places.assign(size, Slot());
        for (auto &[text, counted] : names) {
            const std::uint64_t hash = hashOf(text);
            std::size_t at = std::size_t(hash) & (size - 1);
            while (places[at].text)
                at = (at + 1) & (size - 1);
            places[at] = { hash, &text, &counted };
        }
    }
};

// What a trigger's blocks gave a count: for each block the names it used, in the order they
// were found, and the conversations it starts. It holds while the trigger keeps the same stored
// form and the tables the same names: a count then takes it instead of walking the block again.
// The blocks' finds lie end to end, each block's ending where the next begins, and keep their
// room when a trigger is walked again.
struct TriggerFinds
{
    quint64 revision = 0;
    quint64 tablesMade = 0;
    // The count that last met the trigger.
    quint64 count = 0;
    std::vector<std::pair<NameTable *, Counted *>> uses;
    std::vector<std::string> calls;
    // Per block, where its uses and its calls end.
    std::vector<std::pair<std::size_t, std::size_t>> ends;
};

// The tables of the last count, kept for the next: most counts follow an edit of a script,
// with the scene's variables, events and goals as they were.
struct NameTables
{
    NameTable events;
    NameTable goals;
    NameTable variables;
    // Goes up whenever one of the tables is made again, which frees the names it held.
    quint64 made = 0;
    // By trigger, what the last count found in it; those of triggers no longer counted go.
    std::unordered_map<const TriggerData *, TriggerFinds> triggers;
    quint64 count = 0;
    // Turns go on across counts, so that a name's last user is never one of an earlier count.
    quint64 turn = 0;
    // The users this count found a use by, one for each turn that found one, and those of the
    // count before: the uses of all three kinds name their users by place in these.
    std::vector<SceneNameUser> users;
    std::vector<SceneNameUser> lastUsers;
    quint64 usersTurn = 0;
    bool counting = false;
};

} // namespace

// One recount: the group texts are read once, each script through the one walk of names, and
// a user's uses of a name in a row are one entry.
class SceneReferenceCounter
{
public:
    SceneReferenceCounter(SceneNames *names, SceneModel *model)
        : names(names)
        , model(model)
    {
        // A count started while another is under way (from a file it loads) gets tables of
        // its own.
        static thread_local NameTables kept;
        if (kept.counting) {
            own = std::make_unique<NameTables>();
            tables = own.get();
        } else {
            tables = &kept;
        }
        tables->counting = true;
        for (const auto &[table, kind] :
             { std::pair(&tables->events, SceneObjectKind::Event),
               std::pair(&tables->goals, SceneObjectKind::Goal),
               std::pair(&tables->variables, SceneObjectKind::Variable) }) {
            const SceneDataList &list = model->dataList(kind);
            if (!table->holds(list)) {
                table->make(list);
                ++tables->made;
            }
        }
        ++tables->count;
    }

    // The uses found replace the model's at the end.
    ~SceneReferenceCounter()
    {
        SceneNameUses &uses = model->nameUses();
        // A kind whose uses are as it handed them over names the same users only when the
        // users are those of the count before: a kind hands over again whenever they are not.
        const bool sameUsers = tables->users == tables->lastUsers;
        handOver(&tables->events, SceneNameKind::Event, &uses, sameUsers, tables->users);
        handOver(&tables->goals, SceneNameKind::Goal, &uses, sameUsers, tables->users);
        handOver(&tables->variables, SceneNameKind::Variable, &uses, sameUsers, tables->users);
        for (auto it = tables->triggers.begin(); it != tables->triggers.end();) {
            if (it->second.count == tables->count)
                ++it;
            else
                it = tables->triggers.erase(it);
        }
        tables->lastUsers.swap(tables->users);
        tables->users.clear();
        tables->counting = false;
    }

    void countConversation(const QString &id)
    {
        // Each conversation once a recount: its uses are its own whoever starts it, and
        // conversations that start one another from many responses would otherwise be walked
        // once per path through them (or without end, round a loop).
        if (countedConversations.contains(id))
            return;
        countedConversations.insert(id);
        ruravor::Conversation *conversation = findConversation(names, id);
        if (!conversation)
            return;
        // Every block of the conversation, response links included.
        countNames(SceneNameUser::conversation(id), *conversation);
        countCalledConversations(id, *conversation);
    }

    // The uses of events, goals and variables in any message, through the one walk of names.
    void countNames(const SceneNameUser &user, const google::protobuf::Message &message)
    {
        countedUser = user;
        ++tables->turn;
        SceneNameWalk::visitScriptNames(message, countName, {});
    }

    // A trigger's block: its names and the conversations it starts in one walk.
    // record: where to note what the block itself gives, the conversations' uses left out.
    void countBlock(const SceneNameUser &user, const QString &sourceId,
                    const ruravor::TsBlock &block, TriggerFinds *record = nullptr)
    {
        countedUser = user;
        ++tables->turn;
        std::vector<std::string> called;
        calls = &called;
        recording = record;
        SceneNameWalk::visitScriptNames(block, countName, collectCall);
        recording = nullptr;
        calls = nullptr;
        countConversations(sourceId, called.cbegin(), called.cend());
        if (record) {
            for (std::string &id : called)
                record->calls.push_back(std::move(id));
            record->ends.emplace_back(record->uses.size(), record->calls.size());
        }
    }

    // A trigger's blocks in turn, each as countBlock counts it; a trigger whose stored form and
    // tables are as the last count met them gives what it gave then without being walked.
    void countTrigger(const TriggerData *data)
    {
        const SceneNameUser user = SceneNameUser::trigger(data->objectId());
        TriggerFinds &finds = tables->triggers[data];
        finds.count = tables->count;
        if (finds.revision == data->revision() && finds.tablesMade == tables->made) {
            std::size_t uses = 0;
            std::size_t called = 0;
            for (const auto &[usesEnd, calledEnd] : finds.ends) {
                countedUser = user;
                ++tables->turn;
                for (; uses < usesEnd; ++uses)
                    addUse(finds.uses[uses].first, *finds.uses[uses].second);
                countConversations(data->objectId(), finds.calls.cbegin() + std::ptrdiff_t(called),
                                   finds.calls.cbegin() + std::ptrdiff_t(calledEnd));
                called = calledEnd;
            }
            return;
        }
        finds.revision = data->revision();
        finds.tablesMade = tables->made;
        finds.uses.clear();
        finds.calls.clear();
        finds.ends.clear();
        for (const ruravor::TsBlock *block : data->blocks())
            countBlock(user, data->objectId(), *block, &finds);
    }

    void countObject(const PropInstance *object)
    {
        countNames(SceneNameUser::object(object->uniqueId()), *object->instanceData());
    }

    void countCalledConversations(const QString &sourceId, const google::protobuf::Message &message)
    {
        QStringList ids;
        SceneNames::collectConversationCalls(message, &ids);
        for (const QString &id : std::as_const(ids)) {
            if (id != sourceId)
                countConversation(id);
        }
    }

private:
    void countConversations(const QString &sourceId, std::vector<std::string>::const_iterator from,
                            std::vector<std::string>::const_iterator to)
    {
        for (; from != to; ++from) {
            const QString id = FromStdString(*from);
            if (id != sourceId)
                countConversation(id);
        }
    }

    // One use per row that carries the name; names no row carries are not counted.
    void add(NameTable *table, const std::string &text)
    {
        Counted *found = table->find(text);
        if (!found)
            return;
        if (recording)
            recording->uses.emplace_back(table, found);
        addUse(table, *found);
    }

    void addUse(NameTable *table, Counted &counted)
    {
        if (counted.lastUser == tables->turn) {
            counted.uses.back().count += counted.rows;
            return;
        }
        if (counted.uses.empty()) {
            counted.uses.reserve(counted.lastUsers);
            table->used.push_back(&counted);
        }
        if (tables->usersTurn != tables->turn) {
            tables->users.push_back(countedUser);
            tables->usersTurn = tables->turn;
        }
        counted.uses.push_back({ int(tables->users.size()) - 1, counted.rows });
        counted.lastUser = tables->turn;
    }

    // What the count found replaces the model's uses of the kind, unless it is what the last
    // count handed over and the model's uses are still as that left them.
    static void handOver(NameTable *table, SceneNameKind kind, SceneNameUses *uses, bool sameUsers,
                         const std::vector<SceneNameUser> &users)
    {
        bool same = sameUsers && table->token != 0 && uses->replacedToken(kind) == table->token
            && table->used == table->handed;
        for (std::size_t i = 0; same && i < table->used.size(); ++i)
            same = table->used[i]->uses == table->used[i]->handed;
        if (!same) {
            SceneNameUses::Found found;
            found.reserve(qsizetype(table->used.size()));
            for (Counted *counted : table->used) {
                // Two texts that read as one name: the last one's uses stand.
                std::vector<SceneNameUses::Use> &named = found[counted->name];
                named.clear();
                named.reserve(counted->uses.size());
                for (const CountedUse &use : counted->uses)
                    named.push_back({ users[size_t(use.user)], use.count });
            }
            table->token = uses->replace(kind, found);
            for (Counted *counted : table->handed)
                counted->handed.clear();
            for (Counted *counted : table->used)
                counted->handed.swap(counted->uses);
            table->handed.swap(table->used);
        }
        // Each name's list keeps its room for the next count.
        for (Counted *counted : table->used) {
            counted->lastUsers = counted->uses.size();
            counted->uses.clear();
        }
        for (Counted *counted : table->handed)
            counted->lastUsers = std::max(counted->lastUsers, counted->handed.size());
        table->used.clear();
    }

    SceneNames *names;
    SceneModel *model;
    NameTables *tables = nullptr;
    std::unique_ptr<NameTables> own;
    QSet<QString> countedConversations;
    SceneNameUser countedUser;
    std::vector<std::string> *calls = nullptr;
    // Where the block being walked notes what it finds, for the next count.
    TriggerFinds *recording = nullptr;
    const SceneNameWalk::Visitor countName = [this](SceneNameKind kind, const std::string &text,
                                                    int, bool declaration) {
        if (declaration)
            return;
        switch (kind) {
        case SceneNameKind::Event:
            add(&tables->events, text);
            break;
        case SceneNameKind::Goal:
            add(&tables->goals, text);
            break;
        case SceneNameKind::Variable:
            add(&tables->variables, text);
            break;
        default:
            break;
        }
    };
    const SceneNameWalk::ConversationVisitor collectCall = [this](const std::string &id) {
        calls->push_back(id);
    };
};

QList<ruravor::Conversation *> SceneNames::sceneConversations() const
{
    QList<ruravor::Conversation *> conversations;
    QSet<QString> done;
    for (const QString &id : conversationOwners()) {
        if (done.contains(id))
            continue;
        done.insert(id);
        if (ruravor::Conversation *conversation = findConversation(this, id))
            conversations.append(conversation);
    }
    return conversations;
}

QStringList SceneNames::conversationOwners() const
{
    QStringList ids;
    for (const PropInstance *prop : m_scene.actors().getInteractableProps()) {
        if (prop && !prop->isActor() && !prop->isPlayerSpawner()) {
            const QString id = conversationOf(prop);
            if (!id.isNull())
                ids.append(id);
        }
    }
    for (int row = 0; row < m_scene.actors().actorCount(); ++row) {
        const PropInstance *actor = m_scene.actors().getActorAt(row);
        if (actor && !actor->isPlayerSpawner()) {
            const QString id = conversationOf(actor);
            if (!id.isNull())
                ids.append(id);
        }
    }
    return ids;
}

void SceneNames::recountReferences(bool refreshAnalysis)
{
    {
        SceneReferenceCounter counter(this, m_model);
        // The stored calls carry an argument for every parameter of their function: what the
        // editor's bound functions hold.
        for (const TriggerData *data : m_model->triggers())
            counter.countTrigger(data);
        // Interaction prerequisites and the other scripts objects carry count under the
        // object's number: the actors, then the interactable props, each once, as
        // nameCarryingObjects lists them. The same pass notes the conversations they start,
        // counted after them in conversationOwners' order.
        QStringList propConversations;
        QStringList actorConversations;
        const SceneActorList &actors = m_scene.actors();
        const QList<PropInstance *> interactable = actors.getInteractableProps();
        const int actorCount = actors.actorCount();
        QSet<const PropInstance *> seen;
        seen.reserve(actorCount + interactable.size());
        const auto take = [&](const PropInstance *object, bool owns, QStringList *owners) {
            if (!object || !object->instanceData())
                return;
            if (owns && !object->isPlayerSpawner()) {
                const QString id = conversationOf(object);
                if (!id.isNull())
                    owners->append(id);
            }
            if (!seen.contains(object)) {
                seen.insert(object);
                counter.countObject(object);
            }
        };
        for (int row = 0; row < actorCount; ++row)
            take(actors.getActorAt(row), true, &actorConversations);
        for (const PropInstance *prop : interactable)
            take(prop, prop && !prop->isActor(), &propConversations);
        for (const QStringList *owners : { &propConversations, &actorConversations }) {
            for (const QString &id : *owners)
                counter.countConversation(id);
        }
    }
    // Whatever lists the uses shows them again.
    m_scene.noteNamesCounted();
    if (refreshAnalysis)
        m_model->finishScriptsEdit();
}

void SceneNames::rebuildReferenceCounts(int category, const QString &oldName,
                                        const QString &newName, QStringList *failures)
{
    // The scene's own names go through the one walk, which reaches every place they are used.
    const QHash<int, SceneNameKind> sceneKinds = {
        { SceneVariableCategory, SceneNameKind::Variable },
        { EventCategory, SceneNameKind::Event },
        { GoalCategory, SceneNameKind::Goal },
        { TagCategory, SceneNameKind::Tag },
        { DimensionCategory, SceneNameKind::Dimension },
    };
    if (sceneKinds.contains(category)) {
        if (oldName != newName)
            renameSceneNames(sceneKinds.value(category), { { oldName, newName } }, failures);
        else
            recountReferences(false);
        return;
    }
    // Story names go the same way: triggers, objects' data and the conversations the scene
    // uses, an open one as an edit in its editor, any other rewritten on its file.
    const QHash<QString, QString> renames = { { oldName, newName } };
    const auto renameCall = [&](ruravor::TsCall *call) {
        const std::unique_ptr<ruravor::TsFunction> bound(m_scene.m_scripts.boundOrStandIn(*call));
        if (!renameFunctionNames(bound.get(), category, renames))
            return 0;
        std::unique_ptr<ruravor::TsCall> rebuilt(m_scene.m_scripts.copyFunctionCall(bound.get()));
        call->Swap(rebuilt.get());
        return 1;
    };
    std::function<int(google::protobuf::Message *)> edit = [&](google::protobuf::Message *message) {
        const std::type_info &type = typeid(*message);
        if (type == typeid(ruravor::TsFunction))
            return int(renameFunctionNames(static_cast<ruravor::TsFunction *>(message), category,
                                           renames));
        if (type == typeid(ruravor::TsCall))
            return renameCall(static_cast<ruravor::TsCall *>(message));
        int changed = 0;
        if (type == typeid(ruravor::TsBlock)) {
            for (ruravor::TsCall &call : *static_cast<ruravor::TsBlock *>(message)->mutable_ops())
                changed += renameCall(&call);
            return changed;
        }
        // Any other message: the scripts somewhere below it.
        return EditNestedMessages(message, edit);
    };
    editSceneNames(edit, failures);
    recountReferences(false);
}

void SceneNames::parseTsFunctionForRename(ruravor::TsFunction *function, int category,
                                          const QString &oldName, const QString &newName)
{
    renameFunctionNames(function, category, { { oldName, newName } });
}

bool SceneNames::renameFunctionNames(ruravor::TsFunction *function, int category,
                                     const QHash<QString, QString> &renames)
{
    if (!function)
        return false;
    const QMap<QString, int> &categories = ScriptTypeCategories();
    const auto found = categories.constFind(FromStdString(function->name()));
    const bool matches =
        found != categories.constEnd() && found.value() == category && renamesCategory(category);
    bool renamed = false;
    for (ruravor::TsParam &param : *function->mutable_params()) {
        ruravor::TsVariant *value = param.mutable_defaultvalue();
        if (value->has_call_value()) {
            std::unique_ptr<ruravor::TsFunction> nested(
                m_scene.m_scripts.makeLibraryFunction(&value->call_value()));
            if (!nested) {
                qWarning().noquote()
                    << "WARNING! parseTsFunctionForRefCounts found a null function!"
                    << QLatin1Char('"') + FromStdString(param.name()) + QLatin1Char('"');
                continue;
            }
            renamed = renameFunctionNames(nested.get(), category, renames) || renamed;
            std::unique_ptr<ruravor::TsCall> rebuilt(
                m_scene.m_scripts.copyFunctionCall(nested.get()));
            value->mutable_call_value()->Swap(rebuilt.get());
        } else if (matches && value->has_string_value()) {
            // All names change at once: a swap of two names is no chain of renames.
            const auto to = renames.constFind(FromStdString(value->string_value()));
            if (to != renames.constEnd()) {
                value->set_string_value(ToStdString(to.value()));
                renamed = true;
            }
        }
    }
    return renamed;
}

void SceneNames::collectScriptNames(const ruravor::TsFunction *function, int category,
                                    const QSet<QString> &names, const QString &owner,
                                    QMap<QString, QStringList> *users) const
{
    if (!function)
        return;
    const int code = ScriptTypeCategories().value(FromStdString(function->name()), -1);
    for (const ruravor::TsParam &param : function->params()) {
        const ruravor::TsVariant &value = param.defaultvalue();
        if (value.has_call_value()) {
            const std::unique_ptr<ruravor::TsFunction> nested(
                m_scene.m_scripts.makeLibraryFunction(&value.call_value()));
            collectScriptNames(nested.get(), category, names, owner, users);
        } else if (code == category && value.has_string_value()) {
            const QString name = FromStdString(value.string_value());
            if (names.contains(name) && !(*users)[name].contains(owner))
                (*users)[name].append(owner);
        }
    }
}

QMap<QString, QStringList> SceneNames::scriptsNaming(int category, const QSet<QString> &names) const
{
    QMap<QString, QStringList> users;
    if (names.isEmpty())
        return users;
    for (const TriggerData *data : m_model->triggers()) {
        const QString owner = data->name();
        for (const ruravor::TsBlock *block : data->blocks()) {
            for (const ruravor::TsCall &call : block->ops()) {
                const std::unique_ptr<ruravor::TsFunction> bound(
                    m_scene.m_scripts.boundOrStandIn(call));
                collectScriptNames(bound.get(), category, names, owner, &users);
            }
        }
    }
    for (ruravor::Conversation *conversation : sceneConversations()) {
        const QString owner =
            conversationLabel(conversation, FromStdString(conversation->idref().id()));
        for (const ruravor::TsBlock *block : conversationBlocks(conversation)) {
            for (const ruravor::TsCall &call : block->ops()) {
                const std::unique_ptr<ruravor::TsFunction> bound(
                    m_scene.m_scripts.makeLibraryFunction(&call));
                collectScriptNames(bound.get(), category, names, owner, &users);
            }
        }
    }
    return users;
}

bool SceneNames::renameScriptNames(int category, const QHash<QString, QString> &renames)
{
    if (renames.isEmpty())
        return false;
    bool renamed = false;
    for (TriggerData *data : m_model->triggers()) {
        const int changed = editTriggerCalls(data, [&](ruravor::TsFunction *fn) {
            return int(renameFunctionNames(fn, category, renames));
        });
        renamed = renamed || changed > 0;
    }
    for (ruravor::Conversation *conversation : sceneConversations()) {
        for (ruravor::TsBlock *block : conversationBlocks(conversation)) {
            rewriteBlockCalls(block, [&](ruravor::TsFunction *function) {
                renamed = renameFunctionNames(function, category, renames) || renamed;
            });
        }
    }
    return renamed;
}

ruravor::TsFunction *SceneScriptBinding::boundOrStandIn(const ruravor::TsCall &call) const
{
    ruravor::TsFunction *function = makeLibraryFunction(&call);
    if (!function) {
        function = new ruravor::TsFunction;
        function->set_name(call.functionname());
        for (const ruravor::TsVariant &argument : call.args())
            *function->add_params()->mutable_defaultvalue() = argument;
    }
    return function;
}

int SceneNames::editTriggerCalls(TriggerData *data,
                                 const std::function<int(ruravor::TsFunction *)> &edit)
{
    if (!data)
        return 0;
    int count = 0;
    auto edited = std::make_unique<ruravor::TsTriggerDef>(data->stored());
    for (ruravor::TsBlock *block : { edited->mutable_events(), edited->mutable_conditions(),
                                     edited->mutable_actions(), edited->mutable_elseactions() }) {
        for (ruravor::TsCall &call : *block->mutable_ops()) {
            const std::unique_ptr<ruravor::TsFunction> bound(
                m_scene.m_scripts.boundOrStandIn(call));
            const int changed = edit(bound.get());
            if (changed <= 0)
                continue;
            count += changed;
            std::unique_ptr<ruravor::TsCall> rebuilt(
                m_scene.m_scripts.copyFunctionCall(bound.get()));
            call.Swap(rebuilt.get());
        }
    }
    if (count > 0)
        data->setStored(std::move(edited));
    return count;
}

void SceneNames::rewriteBlockCalls(ruravor::TsBlock *block,
                                   const std::function<void(ruravor::TsFunction *)> &edit)
{
    if (!block)
        return;
    for (ruravor::TsCall &call : *block->mutable_ops()) {
        std::unique_ptr<ruravor::TsFunction> bound(m_scene.m_scripts.makeLibraryFunction(&call));
        if (!bound)
            continue;
        edit(bound.get());
        std::unique_ptr<ruravor::TsCall> rebuilt(m_scene.m_scripts.copyFunctionCall(bound.get()));
        call.Swap(rebuilt.get());
    }
}

QString SceneNames::followNameChanges(const NameChanges &teams, const NameChanges &dimensions,
                                      const QMap<QString, QStringList> &teamScripts)
{
    // Actors name their team and their dimension; they follow a rename.
    QMap<QString, QStringList> teamUsers;
    QMap<QString, QStringList> dimensionUsers;
    QList<int> retitled;
    for (int row = 0; row < m_scene.actors().actorCount(); ++row) {
        PropInstance *actor = m_scene.actors().getActorAt(row);
        if (!actor || !actor->instanceData() || !actor->instanceData()->has_character_instance())
            continue;
        ruravor::CharacterInstance *character = actor->instanceData()->mutable_character_instance();
        const QString label = m_scene.actors().actorLabel(actor);
        if (character->has_team_id()) {
            const QString team = FromStdString(character->team_id());
            if (teams.renamed.contains(team)) {
                character->set_team_id(ToStdString(teams.renamed.value(team)));
                retitled.append(actor->uniqueId());
            } else if (teams.gone.contains(team)) {
                teamUsers[team].append(label);
            }
        }
        if (character->has_dimension_name()) {
            const QString dimension = FromStdString(character->dimension_name());
            if (dimensions.renamed.contains(dimension)) {
                character->set_dimension_name(ToStdString(dimensions.renamed.value(dimension)));
                if (retitled.isEmpty() || retitled.constLast() != actor->uniqueId())
                    retitled.append(actor->uniqueId());
            } else if (dimensions.gone.contains(dimension)) {
                dimensionUsers[dimension].append(label);
            }
        }
    }
    // The map's hover text shows the team, the property dock both.
    m_model->placedObjectsChanged(retitled);
    renameSceneNames(SceneNameKind::Dimension, dimensions.renamed);

    // Scripts, prerequisites and conversations that still name a removed dimension; actors are
    // listed above.
    QMap<QString, QStringList> scriptUsers;
    for (const QString &dimension : dimensions.gone) {
        for (const SceneNameUse &use : findSceneNameUses(SceneNameKind::Dimension, dimension)) {
            if (use.kind != SceneNameUse::Object
                || !dimensionUsers.value(dimension).contains(use.label))
                scriptUsers[dimension].append(use.label);
        }
    }
    QStringList lines;
    auto quoted = [](const QStringList &names, const QString &kind) {
        QStringList parts;
        for (const QString &name : names)
            parts.append(kind.arg(name));
        return parts;
    };
    for (const QString &team : teams.gone) {
        const QStringList users = quoted(teamUsers.value(team), QObject::tr("actor \"%1\""))
            // A script's team is a place in the list: with the team gone it names none.
            + quoted(teamScripts.value(team), QObject::tr("script of \"%1\" (now no team)"));
        if (!users.isEmpty())
            lines.append(
                QObject::tr("Team \"%1\": %2").arg(team, users.join(QStringLiteral(", "))));
    }
    for (const QString &dimension : dimensions.gone) {
        const QStringList users =
            quoted(dimensionUsers.value(dimension), QObject::tr("actor \"%1\""))
            + quoted(scriptUsers.value(dimension), QObject::tr("script of \"%1\""));
        if (!users.isEmpty())
            lines.append(QObject::tr("Dimension \"%1\": %2")
                             .arg(dimension, users.join(QStringLiteral(", "))));
    }
    if (lines.isEmpty())
        return QString();
    return QObject::tr("These teams or dimensions are no longer in the scene, but the objects "
                       "below still name them. They were left as they are: choose a team or "
                       "dimension for each.")
        + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

void SceneNames::remapFactionReferences(const TeamRelations &oldRelations,
                                        const TeamRelations &newRelations)
{
    QMap<int, int> indexMap;
    for (int i = 0; i < oldRelations.teamNames.size(); ++i)
        indexMap.insert(i, int(newRelations.teamNames.indexOf(oldRelations.teamNames.at(i))));
    remapFactionReferences(indexMap);
}

void SceneNames::remapFactionReferences(const QMap<int, int> &indexMap)
{
    // Triggers, objects' prerequisites and the scene's conversations, open or on disk; nothing
    // moved leaves them exactly as they are.
    remapSceneTeams(indexMap);
}

QMap<int, QStringList> SceneNames::scriptsNamingTeams(const QSet<int> &teams) const
{
    // The one query of scene-scoped names: triggers, the scene's own conditions, objects'
    // interactions and the conversations, by the team's place in the list only (an actor's
    // team by name is the actor's own, listed apart).
    QMap<int, QStringList> users;
    for (int team : teams) {
        for (const SceneNameUse &use : findSceneNameUses(SceneNameKind::Team, QString(), team)) {
            if (!users[team].contains(use.label))
                users[team].append(use.label);
        }
    }
    return users;
}

bool SceneNames::renameTag(const QString &oldName, const QString &newName, QStringList *changes)
{
    if (oldName == newName || newName.isEmpty())
        return false;
    QList<int> objectsChanged;
    for (const SceneNameUses::Use &owner : m_model->nameUses().uses(SceneNameKind::Tag, oldName)) {
        PropInstance *prop = owner.user.kind == SceneNameUser::Object
            ? m_scene.mapObjects().findPropInstanceByUniqueId(owner.user.number)
            : nullptr;
        if (!prop || !prop->instanceData())
            continue;
        // The object carries the new name once, where it carried the old one.
        google::protobuf::RepeatedPtrField<std::string> *tags =
            prop->instanceData()->mutable_generaltags();
        const std::string from = ToStdString(oldName);
        const std::string to = ToStdString(newName);
        std::vector<std::string> kept;
        for (const std::string &tag : *tags) {
            const std::string &name = tag == from ? to : tag;
            if (std::find(kept.begin(), kept.end(), name) == kept.end())
                kept.push_back(name);
        }
        tags->Clear();
        for (const std::string &tag : kept)
            *tags->Add() = tag;
        objectsChanged.append(prop->uniqueId());
    }
    // The uses follow the objects; the Tags row follows the model.
    m_model->renameTag(oldName, newName);

    // Scripts, prerequisites, actors' own tags and conversations' speakers.
    const QStringList changed = renameSceneNames(SceneNameKind::Tag, { { oldName, newName } });
    if (changes)
        *changes = changed;
    // Whoever shows one of the objects shows its new tags.
    m_model->placedObjectsChanged(objectsChanged);
    return true;
}
