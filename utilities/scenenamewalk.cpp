#include "scenenamewalk.h"

#include "ruravor.pb.h"
#include "scenenamewalkcalls.h"
#include "stringconversion.h"

#include <algorithm>
#include <cstring>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

// The message types the walk reads itself, told apart by a number kept with each type's plan
// rather than by comparing descriptors and casting per message.
enum class WalkType {
    Other,
    Library,
    Block,
    Call,
    Function,
    Variant,
    VariableRef,
    Scene,
    Scratchpad,
    CharacterInstance,
    PropInstance,
    ConversationNode,
    SpawnPoint
};

WalkType walkTypeOf(const Descriptor *type)
{
    // Each generated descriptor() call passes through the schema's once-only registration; this
    // runs once per message type, when its plan is made.
    const std::pair<const Descriptor *, WalkType> known[] = {
        { ruravor::TsLibrary::descriptor(), WalkType::Library },
        { ruravor::TsBlock::descriptor(), WalkType::Block },
        { ruravor::TsCall::descriptor(), WalkType::Call },
        { ruravor::TsFunction::descriptor(), WalkType::Function },
        { ruravor::TsVariant::descriptor(), WalkType::Variant },
        { ruravor::TsVariableRef::descriptor(), WalkType::VariableRef },
        { ruravor::SceneDef::descriptor(), WalkType::Scene },
        { ruravor::ScratchpadDef::descriptor(), WalkType::Scratchpad },
        { ruravor::CharacterInstance::descriptor(), WalkType::CharacterInstance },
        { ruravor::PropInstance::descriptor(), WalkType::PropInstance },
        { ruravor::ConversationNode::descriptor(), WalkType::ConversationNode },
        { ruravor::InteractionBehaviorMatrixSpawnPoint::descriptor(), WalkType::SpawnPoint },
    };
    for (const auto &entry : known) {
        if (entry.first == type)
            return entry.second;
    }
    return WalkType::Other;
}

// Types whose name-carrying fields the walk reads itself (a block's calls through its fields).
// Of them only the scripts' types carry variables, events and goals; the others carry tags,
// teams and dimensions alone.
bool readsItself(WalkType type, bool scriptNamesOnly)
{
    switch (type) {
    case WalkType::Other:
    case WalkType::Library:
    case WalkType::Block:
        return false;
    case WalkType::CharacterInstance:
    case WalkType::PropInstance:
    case WalkType::ConversationNode:
    case WalkType::SpawnPoint:
        return !scriptNamesOnly;
    default:
        return true;
    }
}

struct TypePlan;

// A message field worth entering, with the plan of the type it holds.
struct EnteredField
{
    const FieldDescriptor *field = nullptr;
    const TypePlan *plan = nullptr;
};

// Per message type, made once: what the walk does with it, and the message fields worth
// entering, those whose type can hold a name at any depth. A prop's views, meshes and grids
// are never entered.
struct TypePlan
{
    WalkType type = WalkType::Other;
    // The generated class's reflection; a message with another (a dynamic one) is read through
    // its own, and is never cast to the generated class.
    const Reflection *reflection = nullptr;
    std::vector<EnteredField> fields;
};

// The plans of every type reachable from one, made together so that a plan handed out is
// complete and read without a lock. A walk of the scripts' names alone has plans of its own,
// which leave out the fields that hold tags, teams and dimensions only (a character's buffs,
// its state and the like).
class TypePlans
{
public:
    explicit TypePlans(bool scriptNamesOnly)
        : scriptNamesOnly(scriptNamesOnly)
    {
    }

    const TypePlan &plan(const Descriptor *type)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = plans.find(type);
        if (found != plans.end())
            return *found->second;
        std::vector<const Descriptor *> pending { type };
        TypePlan &made = *(plans[type] = std::make_unique<TypePlan>());
        while (!pending.empty()) {
            const Descriptor *next = pending.back();
            pending.pop_back();
            TypePlan &plan = *plans[next];
            plan.type = walkTypeOf(next);
            const Message *prototype =
                google::protobuf::MessageFactory::generated_factory()->GetPrototype(next);
            plan.reflection = prototype ? prototype->GetReflection() : nullptr;
            for (int i = 0; i < next->field_count(); ++i) {
                const FieldDescriptor *field = next->field(i);
                if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
                    continue;
                std::unordered_map<const Descriptor *, bool> visiting;
                if (!canHold(field->message_type(), &visiting))
                    continue;
                std::unique_ptr<TypePlan> &child = plans[field->message_type()];
                if (!child) {
                    child = std::make_unique<TypePlan>();
                    pending.push_back(field->message_type());
                }
                plan.fields.push_back({ field, child.get() });
            }
        }
        return made;
    }

private:
    bool canHold(const Descriptor *type, std::unordered_map<const Descriptor *, bool> *visiting)
    {
        const WalkType walkType = walkTypeOf(type);
        if (walkType == WalkType::Library)
            return false;
        if (readsItself(walkType, scriptNamesOnly))
            return true;
        const auto known = holds.find(type);
        if (known != holds.end())
            return known->second;
        // A type seen again on the way down adds nothing new.
        if (!visiting->emplace(type, true).second)
            return false;
        bool result = false;
        for (int i = 0; i < type->field_count() && !result; ++i) {
            const FieldDescriptor *field = type->field(i);
            if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
                result = canHold(field->message_type(), visiting);
        }
        visiting->erase(type);
        if (visiting->empty() || result)
            holds.emplace(type, result);
        return result;
    }

    const bool scriptNamesOnly;
    std::mutex mutex;
    std::unordered_map<const Descriptor *, std::unique_ptr<TypePlan>> plans;
    std::unordered_map<const Descriptor *, bool> holds;
};

TypePlans &typePlans(bool scriptNamesOnly)
{
    static TypePlans all(false);
    static TypePlans scripts(true);
    return scriptNamesOnly ? scripts : all;
}

const std::string kFactionList = "FactionList";

// What a call of the named function does with its text arguments: the kind of name they
// carry, if any, and whether it starts the conversation they name.
// Every member set, also for a function that names nothing: an optional's empty payload would be
// read, uninitialised, where the walk compares it.
struct FunctionKind
{
    std::string name;
    bool named = false; // its text arguments name a kind of the scene's things
    SceneNameKind kind = SceneNameKind::Variable;
    bool startsConversation = false;
};

// By the name's length, then its text: most calls are of functions that name nothing, and a
// length no entry has rejects them without reading a character.
const std::vector<std::vector<FunctionKind>> &functionKinds()
{
    static const std::vector<std::vector<FunctionKind>> kinds = [] {
        std::vector<FunctionKind> table;
        for (const char *starter : { "Conversation", "Get Map Item (Conversation)" })
            table.push_back({ starter, false, SceneNameKind::Variable, true });
        const std::pair<const char *, SceneNameKind> types[] = {
            { "Event", SceneNameKind::Event },
            { "SenseTagList", SceneNameKind::Tag },
            { "Goal", SceneNameKind::Goal },
            { "SceneDimension", SceneNameKind::Dimension },
        };
        for (const auto &type : types) {
            table.push_back({ type.first, true, type.second });
            table.push_back(
                { std::string("Get Map Item (") + type.first + ")", true, type.second });
        }
        for (const char *value : { "bool", "int", "float", "string" }) {
            table.push_back(
                { std::string("Get Variable (") + value + ")", true, SceneNameKind::Variable });
            // Of the presets only the team list names a scene-scoped thing; the call's first
            // argument says which preset it reads.
            if (std::string(value) != "bool")
                table.push_back(
                    { std::string("Get Preset Value (") + value + ")", true, SceneNameKind::Team });
        }
        std::vector<std::vector<FunctionKind>> byLength;
        for (FunctionKind &entry : table) {
            if (byLength.size() <= entry.name.size())
                byLength.resize(entry.name.size() + 1);
            byLength[entry.name.size()].push_back(std::move(entry));
        }
        return byLength;
    }();
    return kinds;
}

// The entry of the function's name, or null. Names of one length share their start
// ("Get ..."), and most differ in the type they end with: the last byte is compared first, and
// only a name that ends alike is compared whole, at once rather than byte by byte.
const FunctionKind *findFunction(const std::string &functionName)
{
    const auto &kinds = functionKinds();
    const std::size_t size = functionName.size();
    if (size >= kinds.size() || size == 0)
        return nullptr;
    const char *text = functionName.data();
    for (const FunctionKind &entry : kinds[size]) {
        const char *known = entry.name.data();
        if (known[size - 1] == text[size - 1] && std::memcmp(known, text, size) == 0)
            return &entry;
    }
    return nullptr;
}

// One walker for reading, listing, renaming and renumbering: the modes differ only in what
// happens at a found place. Reading never writes through the pointers it holds.
class Walker
{
public:
    enum class Mode { Visit, List, Rename, Remap };

    explicit Walker(Mode walkMode)
        : mode(walkMode)
    {
    }

    const SceneNameWalk::Visitor *visitor = nullptr;
    const SceneNameWalk::ConversationVisitor *conversations = nullptr;
    QList<SceneNameRef> *list = nullptr;
    SceneNameKind renameKind = SceneNameKind::Variable;
    const QHash<QString, QString> *renames = nullptr;
    bool renameDeclarations = false;
    const QMap<int, int> *indexMap = nullptr;
    int changed = 0;
    // Visits the names of variables, events and goals only.
    bool scriptNamesOnly = false;

    void walk(Message *message)
    {
        // A generated class (they are final) is its type: the plan of the class walked last is
        // kept, so that walking many messages of one type asks none of them for its descriptor.
        // Each set of plans has its own.
        thread_local const std::type_info *lastClasses[2] = {};
        thread_local const TypePlan *lastPlans[2] = {};
        const std::type_info *&lastClass = lastClasses[scriptNamesOnly];
        const TypePlan *&lastPlan = lastPlans[scriptNamesOnly];
        const std::type_info &messageClass = typeid(*message);
        if (lastClass == &messageClass) {
            walk(message, *lastPlan, true);
            return;
        }
        const TypePlan &plan = typePlans(scriptNamesOnly).plan(message->GetDescriptor());
        const bool generated = plan.reflection && plan.reflection == message->GetReflection();
        if (generated) {
            lastClass = &messageClass;
            lastPlan = &plan;
        }
        walk(message, plan, generated);
    }

private:
    // generated: the message is of its generated class (and so is all it holds), which the
    // typed readers below take; a dynamic message is only entered through its fields.
    void walk(Message *message, const TypePlan &plan, bool generated)
    {
        const FieldDescriptor *skipped = nullptr;
        switch (plan.type) {
        case WalkType::Library:
            return;
        case WalkType::Call:
            if (generated)
                walkCall(static_cast<ruravor::TsCall *>(message));
            return;
        case WalkType::Function:
            if (generated)
                walkFunction(static_cast<ruravor::TsFunction *>(message));
            return;
        case WalkType::Variant:
            if (generated)
                walkVariant(static_cast<ruravor::TsVariant *>(message));
            return;
        case WalkType::VariableRef:
            if (generated)
                walkVariableRef(static_cast<ruravor::TsVariableRef *>(message), false);
            return;
        case WalkType::Block:
            // The most walked message: its calls are read without reflection.
            if (generated) {
                auto *block = static_cast<ruravor::TsBlock *>(message);
                for (int i = 0; i < block->ops_size(); ++i) {
                    push("ops", i);
                    walkCall(block->mutable_ops(i));
                    pop();
                }
                return;
            }
            break;
        case WalkType::Scene:
            if (generated) {
                walkScene(static_cast<ruravor::SceneDef *>(message));
                skipped = message->GetDescriptor()->FindFieldByName("variables");
            }
            break;
        case WalkType::Scratchpad:
            if (generated) {
                auto *pad = static_cast<ruravor::ScratchpadDef *>(message);
                walkVariableList(pad->mutable_scene_variables(), "scene_variables", false);
                skipped = message->GetDescriptor()->FindFieldByName("scene_variables");
            }
            break;
        case WalkType::CharacterInstance:
            if (generated && !scriptNamesOnly) {
                auto *character = static_cast<ruravor::CharacterInstance *>(message);
                if (character->has_team_id())
                    name(SceneNameKind::Team, character->mutable_team_id(), false, "team_id");
                if (character->has_dimension_name())
                    name(SceneNameKind::Dimension, character->mutable_dimension_name(), false,
                         "dimension_name");
                tagList(character->mutable_generaltags(), "GeneralTags");
            }
            break;
        case WalkType::PropInstance:
            if (generated && !scriptNamesOnly)
                tagList(static_cast<ruravor::PropInstance *>(message)->mutable_generaltags(),
                        "GeneralTags");
            break;
        case WalkType::ConversationNode:
            if (generated && !scriptNamesOnly) {
                auto *node = static_cast<ruravor::ConversationNode *>(message);
                if (node->has_sourcewithtaginscene())
                    name(SceneNameKind::Tag, node->mutable_sourcewithtaginscene(), false,
                         "sourceWithTagInScene");
            }
            break;
        case WalkType::SpawnPoint:
            if (generated && !scriptNamesOnly) {
                auto *spawn = static_cast<ruravor::InteractionBehaviorMatrixSpawnPoint *>(message);
                if (spawn->has_dimension())
                    name(SceneNameKind::Dimension, spawn->mutable_dimension(), false, "dimension");
            }
            break;
        case WalkType::Other:
            break;
        }
        walkFields(message, plan, generated, skipped);
    }

    void walkFields(Message *message, const TypePlan &plan, bool generated,
                    const FieldDescriptor *skipped)
    {
        const Reflection *reflection = generated ? plan.reflection : message->GetReflection();
        // Only the rewriting modes need a field's message mutable; reading takes it as stored.
        const bool writes = mode == Mode::Rename || mode == Mode::Remap;
        for (const EnteredField &entered : plan.fields) {
            const FieldDescriptor *field = entered.field;
            if (field == skipped)
                continue;
            if (field->is_repeated()) {
                const int count = reflection->FieldSize(*message, field);
                for (int i = 0; i < count; ++i) {
                    push(field->name(), i);
                    walk(writes ? reflection->MutableRepeatedMessage(message, field, i)
                                : const_cast<Message *>(
                                    &reflection->GetRepeatedMessage(*message, field, i)),
                         *entered.plan, generated);
                    pop();
                }
            } else if (reflection->HasField(*message, field)) {
                push(field->name());
                walk(writes ? reflection->MutableMessage(message, field)
                            : const_cast<Message *>(&reflection->GetMessage(*message, field)),
                     *entered.plan, generated);
                pop();
            }
        }
    }

    void walkScene(ruravor::SceneDef *scene)
    {
        for (int i = 0; i < scene->mapevents_size(); ++i)
            name(SceneNameKind::Event, scene->mutable_mapevents(i), true, "mapEvents", i);
        for (int i = 0; i < scene->sensetags_size(); ++i)
            name(SceneNameKind::Tag, scene->mutable_sensetags(i), true, "senseTags", i);
        for (int i = 0; i < scene->goals_size(); ++i) {
            ruravor::SceneGoal *goal = scene->mutable_goals(i);
            if (!goal->has_name())
                continue;
            push("goals", i);
            name(SceneNameKind::Goal, goal->mutable_name(), true, "name");
            pop();
        }
        for (int i = 0; i < scene->team_affiliations_size(); ++i) {
            ruravor::TeamAffiliation *team = scene->mutable_team_affiliations(i);
            if (!team->has_team_name())
                continue;
            push("team_affiliations", i);
            name(SceneNameKind::Team, team->mutable_team_name(), true, "team_name", -1, i);
            pop();
        }
        for (int i = 0; i < scene->scene_dimensions_size(); ++i) {
            // A dimension without a stored name is called by the schema's default.
            ruravor::DimensionInformation *dimension = scene->mutable_scene_dimensions(i);
            std::string text = dimension->dimension_name();
            push("scene_dimensions", i);
            name(SceneNameKind::Dimension, &text, true, "dimension_name");
            pop();
            if (text != dimension->dimension_name())
                dimension->set_dimension_name(text);
        }
        walkVariableList(scene->mutable_variables(), "variables", true);
    }

    // A scene's variables (and a scratch pad's values of them) are scene variables whatever
    // scope they were stored with.
    void walkVariableList(google::protobuf::RepeatedPtrField<ruravor::TsVariant> *variables,
                          const char *field, bool declaration)
    {
        for (int i = 0; i < variables->size(); ++i) {
            ruravor::TsVariant *variable = variables->Mutable(i);
            push(field, i);
            if (variable->has_variableref_value() && variable->variableref_value().has_name()) {
                push("variableref_value");
                name(SceneNameKind::Variable, variable->mutable_variableref_value()->mutable_name(),
                     declaration, "name");
                pop();
            }
            if (variable->has_call_value()) {
                push("call_value");
                walkCall(variable->mutable_call_value());
                pop();
            }
            pop();
        }
    }

    void walkVariableRef(ruravor::TsVariableRef *reference, bool declaration)
    {
        if (reference->scope() == ruravor::TsVariableScope_Scene && reference->has_name())
            name(SceneNameKind::Variable, reference->mutable_name(), declaration, "name");
    }

    // A value outside a call of a known kind: only nested calls and variable references.
    void walkVariant(ruravor::TsVariant *value)
    {
        if (value->has_call_value()) {
            push("call_value");
            walkCall(value->mutable_call_value());
            pop();
        }
        if (value->has_variableref_value()) {
            push("variableref_value");
            walkVariableRef(value->mutable_variableref_value(), false);
            pop();
        }
    }

    void walkCall(ruravor::TsCall *call)
    {
        const FunctionKind *function = findFunction(call->functionname());
        const bool named = function && function->named;
        const SceneNameKind kind = named ? function->kind : SceneNameKind::Variable;
        const bool teamList = named && kind == SceneNameKind::Team && call->args_size() >= 2
            && call->args(0).string_value() == kFactionList;
        const bool starts = conversations && function && function->startsConversation;
        for (int i = 0; i < call->args_size(); ++i) {
            push("args", i);
            argument(call->mutable_args(i), named, kind, teamList && i == 1, starts);
            pop();
        }
    }

    // A bound function carries its arguments as its parameters' values.
    void walkFunction(ruravor::TsFunction *function)
    {
        const FunctionKind *entry = findFunction(function->name());
        const bool named = entry && entry->named;
        const SceneNameKind kind = named ? entry->kind : SceneNameKind::Variable;
        const bool teamList = named && kind == SceneNameKind::Team && function->params_size() >= 2
            && function->params(0).defaultvalue().string_value() == kFactionList;
        const bool starts = startsConversation(function->name());
        for (int i = 0; i < function->params_size(); ++i) {
            ruravor::TsParam *param = function->mutable_params(i);
            if (!param->has_defaultvalue())
                continue;
            push("params", i);
            push("defaultValue");
            argument(param->mutable_defaultvalue(), named, kind, teamList && i == 1, starts);
            pop();
            pop();
        }
    }

    // named, kind: what the called function's text arguments name; named false for any other
    // function. starts: the function starts the conversation a text argument names.
    void argument(ruravor::TsVariant *value, bool named, SceneNameKind kind, bool teamIndex,
                  bool starts)
    {
        if (teamIndex) {
            if (value->has_int_value())
                index(value);
        } else if (named && kind != SceneNameKind::Team && value->has_string_value()) {
            name(kind, textOf(value), false, nullptr);
        }
        // A nested call stands in for the text.
        if (starts && !value->has_call_value() && value->has_string_value())
            (*conversations)(value->string_value());
        walkVariant(value);
    }

    bool startsConversation(const std::string &function) const
    {
        return conversations && SceneNameWalk::startsConversation(function);
    }

    // A value's text for name(): only a rename writes through it, so the reading modes take the
    // stored string as it is rather than the mutable one, which protobuf makes and marks.
    std::string *textOf(ruravor::TsVariant *value) const
    {
        if (mode == Mode::Rename)
            return value->mutable_string_value();
        return const_cast<std::string *>(&value->string_value());
    }

    void tagList(google::protobuf::RepeatedPtrField<std::string> *tags, const char *field)
    {
        const int before = changed;
        for (int i = 0; i < tags->size(); ++i)
            name(SceneNameKind::Tag, tags->Mutable(i), false, field, i);
        if (changed == before)
            return;
        // An object carries a tag once: a renamed tag it had already is dropped.
        std::vector<std::string> kept;
        for (const std::string &tag : *tags) {
            if (std::find(kept.begin(), kept.end(), tag) == kept.end())
                kept.push_back(tag);
        }
        if (int(kept.size()) == tags->size())
            return;
        tags->Clear();
        for (std::string &tag : kept)
            *tags->Add() = std::move(tag);
    }

    void name(SceneNameKind kind, std::string *text, bool declaration, const char *field,
              int element = -1, int teamIndex = -1)
    {
        if (text->empty())
            return;
        switch (mode) {
        case Mode::Visit:
            if (!scriptNamesOnly || kind == SceneNameKind::Variable || kind == SceneNameKind::Event
                || kind == SceneNameKind::Goal)
                (*visitor)(kind, *text, teamIndex, declaration);
            break;
        case Mode::List: {
            SceneNameRef reference;
            reference.kind = kind;
            reference.name = FromStdString(*text);
            reference.index = teamIndex;
            reference.declaration = declaration;
            reference.where = where(field, element);
            list->append(reference);
            break;
        }
        case Mode::Rename:
            if (kind == renameKind && (!declaration || renameDeclarations)) {
                const auto to = renames->constFind(FromStdString(*text));
                if (to != renames->constEnd()) {
                    *text = ToStdString(to.value());
                    ++changed;
                }
            }
            break;
        case Mode::Remap:
            break;
        }
    }

    void index(ruravor::TsVariant *value)
    {
        switch (mode) {
        case Mode::Visit:
            if (!scriptNamesOnly)
                (*visitor)(SceneNameKind::Team, std::string(), value->int_value(), false);
            break;
        case Mode::List: {
            SceneNameRef reference;
            reference.kind = SceneNameKind::Team;
            reference.index = value->int_value();
            reference.where = where(nullptr, -1);
            list->append(reference);
            break;
        }
        case Mode::Rename:
            break;
        case Mode::Remap: {
            // An index no team had keeps its value: a 0 would point it at the first team.
            const auto to = indexMap->constFind(value->int_value());
            if (to != indexMap->constEnd() && to.value() != value->int_value()) {
                value->set_int_value(to.value());
                ++changed;
            }
            break;
        }
        }
    }

    // Paths are kept only for the list; counting and rewriting skip them, without making the
    // field's name a string first.
    void push(const char *field, int element = -1)
    {
        if (mode == Mode::List)
            pushPath(QString::fromUtf8(field), element);
    }
    void push(const std::string &field, int element = -1)
    {
        if (mode == Mode::List)
            pushPath(FromStdString(field), element);
    }
    void pushPath(const QString &field, int element)
    {
        path.push_back(element < 0 ? field
                                   : field + QLatin1Char('[') + QString::number(element)
                               + QLatin1Char(']'));
    }
    void pop()
    {
        if (mode == Mode::List)
            path.pop_back();
    }

    QString where(const char *field, int element) const
    {
        QStringList parts(path.begin(), path.end());
        if (field)
            parts.append(element < 0 ? QString::fromLatin1(field)
                                     : QString::fromLatin1(field) + QLatin1Char('[')
                                 + QString::number(element) + QLatin1Char(']'));
        return parts.join(QLatin1Char('.'));
    }

    Mode mode;
    std::vector<QString> path;
};

} // namespace

namespace SceneNameWalk {

std::optional<SceneNameKind> functionKind(const std::string &functionName)
{
    const FunctionKind *function = findFunction(functionName);
    return function && function->named ? std::optional<SceneNameKind>(function->kind)
                                       : std::nullopt;
}

QList<SceneNameRef> references(const Message &message)
{
    QList<SceneNameRef> found;
    Walker walker(Walker::Mode::List);
    walker.list = &found;
    walker.walk(const_cast<Message *>(&message));
    return found;
}

void visit(const Message &message, const Visitor &visitor)
{
    visit(message, visitor, nullptr);
}

void visit(const Message &message, const Visitor &visitor, const ConversationVisitor &conversations)
{
    if (!visitor)
        return;
    Walker walker(Walker::Mode::Visit);
    walker.visitor = &visitor;
    if (conversations)
        walker.conversations = &conversations;
    walker.walk(const_cast<Message *>(&message));
}

void visitScriptNames(const Message &message, const Visitor &visitor,
                      const ConversationVisitor &conversations)
{
    if (!visitor)
        return;
    Walker walker(Walker::Mode::Visit);
    walker.visitor = &visitor;
    walker.scriptNamesOnly = true;
    if (conversations)
        walker.conversations = &conversations;
    walker.walk(const_cast<Message *>(&message));
}

bool startsConversation(const std::string &functionName)
{
    // Views compare lengths before text: most functions are told apart by length alone.
    return functionName == std::string_view("Conversation")
        || functionName == std::string_view("Get Map Item (Conversation)");
}

int rename(Message *message, SceneNameKind kind, const QHash<QString, QString> &renames,
           bool declarations)
{
    if (!message || renames.isEmpty())
        return 0;
    Walker walker(Walker::Mode::Rename);
    walker.renameKind = kind;
    walker.renames = &renames;
    walker.renameDeclarations = declarations;
    walker.walk(message);
    return walker.changed;
}

int remapTeams(Message *message, const QMap<int, int> &indexMap)
{
    if (!message || indexMap.isEmpty())
        return 0;
    Walker walker(Walker::Mode::Remap);
    walker.indexMap = &indexMap;
    walker.walk(message);
    return walker.changed;
}

QString kindName(SceneNameKind kind)
{
    switch (kind) {
    case SceneNameKind::Variable:
        return QStringLiteral("variable");
    case SceneNameKind::Event:
        return QStringLiteral("event");
    case SceneNameKind::Goal:
        return QStringLiteral("goal");
    case SceneNameKind::Tag:
        return QStringLiteral("tag");
    case SceneNameKind::Team:
        return QStringLiteral("team");
    case SceneNameKind::Dimension:
        return QStringLiteral("dimension");
    }
    return QString();
}

} // namespace SceneNameWalk
