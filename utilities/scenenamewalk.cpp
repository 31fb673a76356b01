#include "scenenamewalk.h"

#include "ruravor.pb.h"
#include "stringconversion.h"

#include <algorithm>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <mutex>
#include <unordered_map>
#include <vector>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

// The message types the walk tells apart, looked up once: each generated descriptor() call
// passes through the schema's once-only registration, which costs more than the walk's own
// work per message.
struct WalkTypes
{
    const Descriptor *characterInstance = ruravor::CharacterInstance::descriptor();
    const Descriptor *conversationNode = ruravor::ConversationNode::descriptor();
    const Descriptor *spawnPoint = ruravor::InteractionBehaviorMatrixSpawnPoint::descriptor();
    const Descriptor *propInstance = ruravor::PropInstance::descriptor();
    const Descriptor *sceneDef = ruravor::SceneDef::descriptor();
    const Descriptor *scratchpadDef = ruravor::ScratchpadDef::descriptor();
    const Descriptor *tsCall = ruravor::TsCall::descriptor();
    const Descriptor *tsFunction = ruravor::TsFunction::descriptor();
    const Descriptor *tsLibrary = ruravor::TsLibrary::descriptor();
    const Descriptor *tsVariableRef = ruravor::TsVariableRef::descriptor();
    const Descriptor *tsVariant = ruravor::TsVariant::descriptor();
};

const WalkTypes &types()
{
    static const WalkTypes known;
    return known;
}

const std::string kFactionList = "FactionList";

const std::unordered_map<std::string, SceneNameKind> &functionKinds()
{
    static const std::unordered_map<std::string, SceneNameKind> kinds = [] {
        std::unordered_map<std::string, SceneNameKind> table;
        const std::pair<const char *, SceneNameKind> types[] = {
            { "Event", SceneNameKind::Event },
            { "SenseTagList", SceneNameKind::Tag },
            { "Goal", SceneNameKind::Goal },
            { "SceneDimension", SceneNameKind::Dimension },
        };
        for (const auto &type : types) {
            table.emplace(type.first, type.second);
            table.emplace(std::string("Get Map Item (") + type.first + ")", type.second);
        }
        for (const char *value : { "bool", "int", "float", "string" }) {
            table.emplace(std::string("Get Variable (") + value + ")", SceneNameKind::Variable);
            // Of the presets only the team list names a scene-scoped thing; the call's first
            // argument says which preset it reads.
            if (std::string(value) != "bool")
                table.emplace(std::string("Get Preset Value (") + value + ")", SceneNameKind::Team);
        }
        return table;
    }();
    return kinds;
}

// Message types whose fields the walk reads itself, and those it never enters.
bool readsItself(const Descriptor *type)
{
    return type == types().tsCall || type == types().tsFunction || type == types().tsVariant
        || type == types().tsVariableRef || type == types().sceneDef
        || type == types().scratchpadDef || type == types().characterInstance
        || type == types().propInstance || type == types().conversationNode
        || type == types().spawnPoint;
}

// Per message type, the message fields worth entering: those whose type can hold a name at any
// depth. A prop's views, meshes and grids are never entered.
class FieldPlan
{
public:
    const std::vector<const FieldDescriptor *> &fields(const Descriptor *type)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = plans.find(type);
        if (found != plans.end())
            return found->second;
        std::vector<const FieldDescriptor *> entered;
        for (int i = 0; i < type->field_count(); ++i) {
            const FieldDescriptor *field = type->field(i);
            if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
                continue;
            std::unordered_map<const Descriptor *, bool> visiting;
            if (canHold(field->message_type(), &visiting))
                entered.push_back(field);
        }
        return plans.emplace(type, std::move(entered)).first->second;
    }

private:
    bool canHold(const Descriptor *type, std::unordered_map<const Descriptor *, bool> *visiting)
    {
        if (type == types().tsLibrary)
            return false;
        if (readsItself(type))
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

    std::mutex mutex;
    std::unordered_map<const Descriptor *, std::vector<const FieldDescriptor *>> plans;
    std::unordered_map<const Descriptor *, bool> holds;
};

FieldPlan &fieldPlan()
{
    static FieldPlan plan;
    return plan;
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
    QList<SceneNameRef> *list = nullptr;
    SceneNameKind renameKind = SceneNameKind::Variable;
    const QHash<QString, QString> *renames = nullptr;
    bool renameDeclarations = false;
    const QMap<int, int> *indexMap = nullptr;
    int changed = 0;

    void walk(Message *message)
    {
        const Descriptor *type = message->GetDescriptor();
        if (type == types().tsLibrary)
            return;
        if (type == types().tsCall) {
            if (auto *call = dynamic_cast<ruravor::TsCall *>(message))
                walkCall(call);
            return;
        }
        if (type == types().tsFunction) {
            if (auto *function = dynamic_cast<ruravor::TsFunction *>(message))
                walkFunction(function);
            return;
        }
        if (type == types().tsVariant) {
            if (auto *value = dynamic_cast<ruravor::TsVariant *>(message))
                walkVariant(value);
            return;
        }
        if (type == types().tsVariableRef) {
            if (auto *reference = dynamic_cast<ruravor::TsVariableRef *>(message))
                walkVariableRef(reference, false);
            return;
        }
        const FieldDescriptor *skipped = nullptr;
        if (type == types().sceneDef) {
            if (auto *scene = dynamic_cast<ruravor::SceneDef *>(message)) {
                walkScene(scene);
                skipped = type->FindFieldByName("variables");
            }
        } else if (type == types().scratchpadDef) {
            if (auto *pad = dynamic_cast<ruravor::ScratchpadDef *>(message)) {
                walkVariableList(pad->mutable_scene_variables(), "scene_variables", false);
                skipped = type->FindFieldByName("scene_variables");
            }
        } else if (type == types().characterInstance) {
            if (auto *character = dynamic_cast<ruravor::CharacterInstance *>(message)) {
                if (character->has_team_id())
                    name(SceneNameKind::Team, character->mutable_team_id(), false, "team_id");
                if (character->has_dimension_name())
                    name(SceneNameKind::Dimension, character->mutable_dimension_name(), false,
                         "dimension_name");
                tagList(character->mutable_generaltags(), "GeneralTags");
            }
        } else if (type == types().propInstance) {
            if (auto *prop = dynamic_cast<ruravor::PropInstance *>(message))
                tagList(prop->mutable_generaltags(), "GeneralTags");
        } else if (type == types().conversationNode) {
            if (auto *node = dynamic_cast<ruravor::ConversationNode *>(message)) {
                if (node->has_sourcewithtaginscene())
                    name(SceneNameKind::Tag, node->mutable_sourcewithtaginscene(), false,
                         "sourceWithTagInScene");
            }
        } else if (type == types().spawnPoint) {
            auto *spawn = dynamic_cast<ruravor::InteractionBehaviorMatrixSpawnPoint *>(message);
            if (spawn && spawn->has_dimension())
                name(SceneNameKind::Dimension, spawn->mutable_dimension(), false, "dimension");
        }
        walkFields(message, skipped);
    }

private:
    void walkFields(Message *message, const FieldDescriptor *skipped)
    {
        const Reflection *reflection = message->GetReflection();
        for (const FieldDescriptor *field : fieldPlan().fields(message->GetDescriptor())) {
            if (field == skipped)
                continue;
            if (field->is_repeated()) {
                const int count = reflection->FieldSize(*message, field);
                for (int i = 0; i < count; ++i) {
                    push(field->name(), i);
                    walk(reflection->MutableRepeatedMessage(message, field, i));
                    pop();
                }
            } else if (reflection->HasField(*message, field)) {
                push(field->name());
                walk(reflection->MutableMessage(message, field));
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
        const std::optional<SceneNameKind> kind = SceneNameWalk::functionKind(call->functionname());
        const bool teamList = kind == SceneNameKind::Team && call->args_size() >= 2
            && call->args(0).string_value() == kFactionList;
        for (int i = 0; i < call->args_size(); ++i) {
            push("args", i);
            argument(call->mutable_args(i), kind, teamList && i == 1);
            pop();
        }
    }

    // A bound function carries its arguments as its parameters' values.
    void walkFunction(ruravor::TsFunction *function)
    {
        const std::optional<SceneNameKind> kind = SceneNameWalk::functionKind(function->name());
        const bool teamList = kind == SceneNameKind::Team && function->params_size() >= 2
            && function->params(0).defaultvalue().string_value() == kFactionList;
        for (int i = 0; i < function->params_size(); ++i) {
            ruravor::TsParam *param = function->mutable_params(i);
            if (!param->has_defaultvalue())
                continue;
            push("params", i);
            push("defaultValue");
            argument(param->mutable_defaultvalue(), kind, teamList && i == 1);
            pop();
            pop();
        }
    }

    // kind: what the called function's text arguments name; none for any other function.
    void argument(ruravor::TsVariant *value, std::optional<SceneNameKind> kind, bool teamIndex)
    {
        if (teamIndex) {
            if (value->has_int_value())
                index(value);
        } else if (kind && *kind != SceneNameKind::Team && value->has_string_value()) {
            name(*kind, value->mutable_string_value(), false, nullptr);
        }
        walkVariant(value);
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

    // Paths are kept only for the list; counting and rewriting skip them.
    void push(const std::string &field, int element = -1)
    {
        if (mode == Mode::List)
            path.push_back(element < 0 ? FromStdString(field)
                                       : FromStdString(field) + QLatin1Char('[')
                                   + QString::number(element) + QLatin1Char(']'));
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
    const auto &kinds = functionKinds();
    const auto found = kinds.find(functionName);
    if (found == kinds.end())
        return std::nullopt;
    return found->second;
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
    if (!visitor)
        return;
    Walker walker(Walker::Mode::Visit);
    walker.visitor = &visitor;
    walker.walk(const_cast<Message *>(&message));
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
