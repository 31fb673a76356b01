#include "scenescriptcheck.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "contentpackselection.h"
#include "contentpackvalidation.h"
#include "filejobs.h"
#include "filevalidation.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenenamewalk.h"
#include "scenenamewalkcalls.h"
#include "scenescriptlibrary.h"
#include "stringconversion.h"

#include <algorithm>
#include <google/protobuf/descriptor.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QSet>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

const std::string kNothingSelected = "Nothing Selected";

QString tr(const char *text)
{
    return QCoreApplication::translate("SceneScriptCheck", text);
}

QString quoted(const std::string &text)
{
    return QLatin1Char('"') + FromStdString(text) + QLatin1Char('"');
}

struct BlockField
{
    const char *field; // as the field paths of the name walk spell it
    bool (ruravor::TsTriggerDef::*has)() const;
    const ruravor::TsBlock &(ruravor::TsTriggerDef::*get)() const;
};

const BlockField kBlocks[] = {
    { "events", &ruravor::TsTriggerDef::has_events, &ruravor::TsTriggerDef::events },
    { "conditions", &ruravor::TsTriggerDef::has_conditions, &ruravor::TsTriggerDef::conditions },
    { "actions", &ruravor::TsTriggerDef::has_actions, &ruravor::TsTriggerDef::actions },
    { "elseActions", &ruravor::TsTriggerDef::has_elseactions, &ruravor::TsTriggerDef::elseactions },
};

// One script of the scene: a trigger's blocks, or a single block elsewhere (an interaction's
// prerequisites, a roster entry's hiring conditions).
struct Script
{
    struct Block
    {
        QString key; // the first part of the field paths into it
        QString label; // how a reader knows it: "actions", "hiring conditions"
        const ruravor::TsBlock *block = nullptr;
    };
    QString owner; // 'Trigger "Guard Warns"', 'Actor "Dock Guard"'
    std::vector<Block> blocks;
    // The message the name walk reads, whose field paths begin with a block's key; null for a
    // single block, whose paths the walk gives from the block itself.
    const google::protobuf::Message *walked = nullptr;
};

// The key of a single block's paths, which the name walk gives without it.
const QString kLoneBlock = QStringLiteral("block");

// A field path of the script ("actions.ops[1].args[0].call_value.args[0]") as a reader
// finds the place: 'actions 2 "Set Flag", argument 1 "Get Variable (int)", argument 1'.
QString placeOf(const Script &script, const QString &where)
{
    static const QRegularExpression indexed(QStringLiteral("^(\\w+)\\[(\\d+)\\]$"));
    QStringList out;
    const ruravor::TsBlock *block = nullptr;
    const ruravor::TsCall *call = nullptr;
    const ruravor::TsVariant *value = nullptr;
    bool top = true;
    for (const QString &part : where.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = indexed.match(part);
        const QString name = match.hasMatch() ? match.captured(1) : part;
        const int index = match.hasMatch() ? match.captured(2).toInt() : -1;
        if (top) {
            top = false;
            QString label = name;
            for (const Script::Block &candidate : script.blocks) {
                if (name == candidate.key) {
                    block = candidate.block;
                    label = candidate.label;
                }
            }
            out << label;
            continue;
        }
        if (name == QLatin1String("ops") && block && index >= 0 && index < block->ops_size()) {
            call = &block->ops(index);
            block = nullptr;
            out.last() += QLatin1Char(' ') + QString::number(index + 1) + QLatin1Char(' ')
                + quoted(call->functionname());
        } else if (name == QLatin1String("args") && call && index >= 0
                   && index < call->args_size()) {
            value = &call->args(index);
            call = nullptr;
            out << tr("argument %1").arg(index + 1);
        } else if (name == QLatin1String("call_value") && value && value->has_call_value()) {
            call = &value->call_value();
            value = nullptr;
            out.last() += QLatin1Char(' ') + quoted(call->functionname());
        } else {
            block = nullptr;
            call = nullptr;
            value = nullptr;
            out << part;
        }
    }
    return out.join(QStringLiteral(", "));
}

// A field path of a conversation ("nodes[0].branches[1].conditions.ops[0].args[0]") as a reader
// finds the place: 'node 1, link 2 conditions 1 "Flag Is Set", argument 1'.
QString conversationPlace(const ruravor::Conversation &conversation, const QString &where)
{
    static const QRegularExpression path(QStringLiteral(
        "^(?:nodes\\[(\\d+)\\]\\.)?(?:(branches|roots)\\[(\\d+)\\]\\.)?(\\w+)(.*)$"));
    const QRegularExpressionMatch match = path.match(where);
    if (!match.hasMatch())
        return where;
    const ruravor::ConversationNode *node = nullptr;
    QStringList parts;
    if (match.capturedLength(1) > 0) {
        const int index = match.captured(1).toInt();
        if (index < conversation.nodes_size())
            node = &conversation.nodes(index);
        parts << tr("node %1").arg(index + 1);
    }
    const ruravor::ConversationLink *link = nullptr;
    if (match.capturedLength(2) > 0) {
        const bool root = match.captured(2) == QLatin1String("roots");
        const int index = match.captured(3).toInt();
        if (root && index < conversation.roots_size())
            link = &conversation.roots(index);
        else if (!root && node && index < node->branches_size())
            link = &node->branches(index);
        parts << (root ? tr("start link %1") : tr("link %1")).arg(index + 1);
    }
    const QString field = match.captured(4);
    const ruravor::TsBlock *block = nullptr;
    if (link && field == QLatin1String("conditions"))
        block = &link->conditions();
    else if (link && field == QLatin1String("actions"))
        block = &link->actions();
    else if (!link && node && field == QLatin1String("actions"))
        block = &node->actions();
    if (!block) {
        parts << (field == QLatin1String("sourceWithTagInScene") ? tr("speaker tag")
                                                                 : field + match.captured(5));
        return parts.join(QStringLiteral(", "));
    }
    Script script;
    script.blocks.push_back(
        { kLoneBlock, parts.isEmpty() ? field : parts.takeLast() + ' ' + field, block });
    parts << placeOf(script, kLoneBlock + match.captured(5));
    return parts.join(QStringLiteral(", "));
}

QString triggerName(const ruravor::TsTriggerDef &trigger, int index)
{
    return trigger.has_name() ? FromStdString(trigger.name())
                              : tr("(trigger %1 without a name)").arg(index + 1);
}

Script triggerScript(const ruravor::TsTriggerDef &trigger, int index)
{
    Script script;
    script.owner =
        tr("Trigger %1").arg(QLatin1Char('"') + triggerName(trigger, index) + QLatin1Char('"'));
    script.walked = &trigger;
    for (const BlockField &field : kBlocks) {
        if ((trigger.*field.has)())
            script.blocks.push_back({ QLatin1String(field.field), QLatin1String(field.field),
                                      &(trigger.*field.get)() });
    }
    return script;
}

// The message types below a scene (its map among them) that hold a script block at some depth,
// read once from the schema.
const std::unordered_set<const Descriptor *> &typesHoldingScripts()
{
    static const std::unordered_set<const Descriptor *> holding = [] {
        std::vector<const Descriptor *> types { ruravor::SceneDef::descriptor() };
        std::unordered_set<const Descriptor *> seen(types.begin(), types.end());
        for (size_t i = 0; i < types.size(); ++i) {
            for (int f = 0; f < types[i]->field_count(); ++f) {
                const Descriptor *type = types[i]->field(f)->message_type();
                if (type && seen.insert(type).second)
                    types.push_back(type);
            }
        }
        std::unordered_set<const Descriptor *> result { ruravor::TsBlock::descriptor() };
        for (bool grew = true; grew;) {
            grew = false;
            for (const Descriptor *type : types) {
                for (int f = 0; f < type->field_count() && !result.count(type); ++f) {
                    const Descriptor *held = type->field(f)->message_type();
                    if (held && result.count(held))
                        grew = result.insert(type).second || grew;
                }
            }
        }
        return result;
    }();
    return holding;
}

// What holds a script, as the user knows it: the placed prop or actor, the roster entry, the
// hiring prerequisite; the holder above it for any other message.
QString ownerOf(const Message &message, const FieldDescriptor *field, const QString &above)
{
    const Descriptor *type = message.GetDescriptor();
    if (type == ruravor::PropInstance::descriptor()) {
        const auto &object = static_cast<const ruravor::PropInstance &>(message);
        const std::string &shown =
            object.displayname().empty() ? object.name() : object.displayname();
        QString owner =
            (object.has_character_instance() ? tr("Actor %1") : tr("Prop %1")).arg(quoted(shown));
        if (object.has_uniqueid())
            owner += tr(" (unique id %1)").arg(object.uniqueid());
        return owner;
    }
    if (type == ruravor::CharacterRosterEntry::descriptor()) {
        const auto &entry = static_cast<const ruravor::CharacterRosterEntry &>(message);
        return (above.contains(QLatin1String("%1")) ? above : tr("Roster entry %1"))
            .arg(quoted(entry.reference_id()));
    }
    if (type == ruravor::RosterConfirmPrereq::descriptor()) {
        const auto &prerequisite = static_cast<const ruravor::RosterConfirmPrereq &>(message);
        const QString what = field->name() == "scene_hiring_prerequisites"
            ? tr("Scene hiring prerequisite %1")
            : tr("Hiring prerequisite %1");
        return what.arg(quoted(prerequisite.prereq_description()));
    }
    // The roster's overrides are told from the roster itself.
    if (type == ruravor::CharacterRoster::descriptor() && field->name() == "roster_overrides")
        return tr("Roster override %1");
    return above;
}

// How a reader knows a block outside the triggers: "interaction prerequisites", "hiring
// conditions".
QString blockLabel(const Descriptor *holder, const FieldDescriptor *field)
{
    if (holder == ruravor::InteractionBehaviorRoot::descriptor())
        return tr("interaction prerequisites");
    if (holder == ruravor::RosterConfirmPrereq::descriptor())
        return tr("conditions");
    return FromStdString(field->name()).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Every script of the message, in field order: triggers, and each block anywhere below.
void findScripts(const Message &message, const QString &owner, std::vector<Script> *scripts)
{
    const std::unordered_set<const Descriptor *> &holding = typesHoldingScripts();
    const Descriptor *type = message.GetDescriptor();
    const Reflection *reflection = message.GetReflection();
    for (int f = 0; f < type->field_count(); ++f) {
        const FieldDescriptor *field = type->field(f);
        const Descriptor *held = field->message_type();
        if (!held || !holding.count(held))
            continue;
        const int count = field->is_repeated() ? reflection->FieldSize(message, field)
                                               : (reflection->HasField(message, field) ? 1 : 0);
        for (int i = 0; i < count; ++i) {
            const Message &child = field->is_repeated()
                ? reflection->GetRepeatedMessage(message, field, i)
                : reflection->GetMessage(message, field);
            if (held == ruravor::TsTriggerDef::descriptor()) {
                scripts->push_back(
                    triggerScript(static_cast<const ruravor::TsTriggerDef &>(child), i));
            } else if (held == ruravor::TsBlock::descriptor()) {
                Script script;
                // A block of nothing named above it: where it lies in the scene.
                script.owner = owner.isEmpty() ? FromStdString(type->name()) : owner;
                script.blocks.push_back({ kLoneBlock, blockLabel(type, field),
                                          static_cast<const ruravor::TsBlock *>(&child) });
                scripts->push_back(std::move(script));
            } else {
                findScripts(child, ownerOf(child, field, owner), scripts);
            }
        }
    }
}

// The value kinds of the words a "Variable" parameter's name holds ("intVariable": int).
std::vector<std::string> wantedKinds(const std::string &paramName)
{
    const QString name = FromStdString(paramName);
    std::vector<std::string> kinds;
    for (const char *kind : { "bool", "int", "float", "string" }) {
        if (name.contains(QLatin1String(kind), Qt::CaseInsensitive))
            kinds.emplace_back(kind);
    }
    return kinds;
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The T of a call named prefix + T + ")", or nothing.
bool innerType(const std::string &called, const std::string &prefix, std::string *inner)
{
    if (!startsWith(called, prefix) || called.size() <= prefix.size() || called.back() != ')')
        return false;
    *inner = called.substr(prefix.size(), called.size() - prefix.size() - 1);
    return true;
}

// Whether the argument menus offer a call of that function for a parameter of the type: the
// map-item getters, the variable getters and the presets of the type.
bool offered(const ruravor::TsCall &call, const std::string &wanted, const std::string &paramName)
{
    const std::string &called = call.functionname();
    if (called == "Get Map Item (" + wanted + ")")
        return true;
    if (wanted == "Actor" && called == "Get Map Item (Player)")
        return true;
    if (wanted == "ActorReference" && called == "Get Map Item (Actor Reference)")
        return true;
    if ((wanted == "MatrixNodeInteractableObject" || wanted == "DummyMatrixLabel")
        && called == "Get Map Item (InteractableObject)")
        return true;
    std::string inner;
    if (innerType(called, "Get Preset Value (", &inner))
        return call.args_size() > 0 && call.args(0).string_value() == wanted;
    const bool previous = innerType(called, "Get Previous Story Variable (", &inner);
    if (!previous && !innerType(called, "Get Variable (", &inner)
        && !innerType(called, "Get Story Variable (", &inner))
        return false;
    if (wanted == "bool" || wanted == "int" || wanted == "float" || wanted == "string")
        return !previous && inner == wanted;
    if (wanted != (previous ? "PreviousStoryVariable" : "Variable"))
        return false;
    const std::vector<std::string> kinds = wantedKinds(paramName);
    return kinds.empty() || std::find(kinds.begin(), kinds.end(), inner) != kinds.end();
}

QString valueText(const ruravor::TsVariant &value)
{
    if (value.has_int_value())
        return tr("the int %1").arg(value.int_value());
    if (value.has_float_value())
        return tr("the float %1").arg(double(value.float_value()));
    if (value.has_bool_value())
        return tr("the bool %1")
            .arg(value.bool_value() ? QStringLiteral("true") : QStringLiteral("false"));
    if (value.has_string_value())
        return tr("the string %1").arg(quoted(value.string_value()));
    return tr("a variable reference");
}

class CallChecker
{
public:
    CallChecker(const SceneScriptLibrary &library, const Script &script,
                QList<SceneScriptFault> *faults)
        : library(library)
        , script(script)
        , faults(faults)
    {
    }

    void checkCalls()
    {
        for (const Script::Block &block : script.blocks) {
            for (int i = 0; i < block.block->ops_size(); ++i)
                checkCall(block.block->ops(i), block.key + QStringLiteral(".ops[%1]").arg(i));
        }
    }

    void fault(SceneScriptFault::Kind kind, const QString &path, const QString &text)
    {
        faults->append({ kind, script.owner, placeOf(script, path), text });
    }

private:
    void checkCall(const ruravor::TsCall &call, const QString &path)
    {
        const ruravor::TsFunction *function = library.function(call.functionname());
        if (!function) {
            fault(
                SceneScriptFault::UnknownFunction, path,
                tr("%1 is no function of the trigger libraries").arg(quoted(call.functionname())));
        } else {
            checkCount(call, *function, path);
        }
        for (int i = 0; i < call.args_size(); ++i) {
            const QString argument = path + QStringLiteral(".args[%1]").arg(i);
            const ruravor::TsVariant &value = call.args(i);
            if (function && i < function->params_size())
                checkKind(*function, function->params(i), value, argument);
            if (value.has_call_value())
                checkCall(value.call_value(), argument + QLatin1String(".call_value"));
        }
    }

    void checkCount(const ruravor::TsCall &call, const ruravor::TsFunction &function,
                    const QString &path)
    {
        const int given = call.args_size();
        const int params = function.params_size();
        if (given > params) {
            fault(SceneScriptFault::ArgumentCount, path,
                  tr("%1 takes %2 argument(s), the call gives %3")
                      .arg(quoted(function.name()))
                      .arg(params)
                      .arg(given));
            return;
        }
        // The editor fills the arguments left out from the library's defaults.
        for (int i = given; i < params; ++i) {
            if (function.params(i).has_defaultvalue())
                continue;
            fault(SceneScriptFault::ArgumentCount, path,
                  tr("%1 takes %2 argument(s), the call gives %3 and the library has no "
                     "default for %4")
                      .arg(quoted(function.name()))
                      .arg(params)
                      .arg(given)
                      .arg(quoted(function.params(i).name())));
            return;
        }
    }

    void checkKind(const ruravor::TsFunction &function, const ruravor::TsParam &param,
                   const ruravor::TsVariant &value, const QString &path)
    {
        const std::string &wanted = param.typename_();
        // A parameter of no type takes anything.
        if (wanted.empty())
            return;
        const QString takes =
            tr("%1 takes a %2 for %3")
                .arg(quoted(function.name()), FromStdString(wanted), quoted(param.name()));
        if (value.has_call_value()) {
            const ruravor::TsCall &call = value.call_value();
            if (call.functionname() == kNothingSelected)
                return;
            const ruravor::TsFunction *called = library.function(call.functionname());
            // An unknown function is a fault of its own.
            if (!called)
                return;
            const bool gives = called->has_returntypename() && !called->returntypename().empty()
                && called->returntypename() != "void";
            if ((gives && library.fits(called->returntypename(), wanted))
                || offered(call, wanted, param.name()))
                return;
            const QString result = gives
                ? tr("which gives a %1").arg(FromStdString(called->returntypename()))
                : tr("which gives no value");
            fault(SceneScriptFault::ArgumentKind, path,
                  tr("%1, not a call of %2 (%3)").arg(takes, quoted(call.functionname()), result));
            return;
        }
        const std::pair<bool, const char *> kinds[] = {
            { value.has_int_value(), "int" },
            { value.has_float_value(), "float" },
            { value.has_bool_value(), "bool" },
            { value.has_string_value(), "string" },
        };
        bool any = false;
        for (const auto &kind : kinds) {
            if (!kind.first)
                continue;
            any = true;
            if (library.fits(kind.second, wanted)
                || (std::string(kind.second) == "string" && wanted == "ImageFileName"))
                return;
        }
        if (value.has_variableref_value()) {
            any = true;
            if (wanted == "Variable" || wanted == "PreviousStoryVariable")
                return;
        }
        // A value of no kind is an argument left without one, not a wrong kind.
        if (!any)
            return;
        fault(SceneScriptFault::ArgumentKind, path, tr("%1, not %2").arg(takes, valueText(value)));
    }

    const SceneScriptLibrary &library;
    const Script &script;
    QList<SceneScriptFault> *faults;
};

// The names the scene has, by kind: its own lists, and for tags those its objects carry (a tag
// a script or an interaction asks for is a use, not a tag the scene has).
struct SceneNames
{
    std::set<std::string> names[6];
    int teams = 0;

    SceneNames(const ruravor::SceneDef &scene, const ruravor::MapDef *map)
    {
        add(scene);
        if (map)
            add(*map);
        // A scene that stores no teams has the editor's default ones.
        teams = scene.team_affiliations_size() > 0 ? scene.team_affiliations_size()
                                                   : int(DefaultSceneTeamNames().size());
    }

    bool has(SceneNameKind kind, const std::string &name) const
    {
        return names[int(kind)].count(name) > 0;
    }

    // What is wrong with the use, or nothing.
    QString missing(const SceneNameRef &ref) const
    {
        if (ref.declaration)
            return QString();
        if (ref.kind == SceneNameKind::Team)
            return ref.index >= teams
                ? tr("team %1 is past the scene's %2 teams").arg(ref.index).arg(teams)
                : QString();
        // An empty name is an argument never given one, not a name gone.
        if (ref.name.isEmpty() || has(ref.kind, ToStdString(ref.name)))
            return QString();
        return tr("the %1 \"%2\" is not in the scene")
            .arg(SceneNameWalk::kindName(ref.kind), ref.name);
    }

private:
    void add(const google::protobuf::Message &message)
    {
        for (const SceneNameRef &ref : SceneNameWalk::references(message)) {
            if (ref.declaration || (ref.kind == SceneNameKind::Tag && carried(ref.where)))
                names[int(ref.kind)].insert(ToStdString(ref.name));
        }
    }

    // A tag list of a placed object ("characters[1].character_instance.GeneralTags[0]").
    static bool carried(const QString &where)
    {
        const qsizetype dot = where.lastIndexOf(QLatin1Char('.'));
        return QStringView(where).mid(dot + 1).startsWith(QLatin1String("GeneralTags["));
    }
};

// Said once on the console, and handed to the window's box, but kept out of the error log:
// it is no error, and the log holds only the errors.
void noteUnchecked(const QString &why, QString *note)
{
    const QString line = tr("Note: the scenes' scripts were not checked: %1").arg(why);
    if (note)
        *note = line;
    qInfo().noquote() << line;
}

// The merged trigger libraries the pack's scenes are checked against; none, with the reason
// noted, when the packs hold no library or one does not load (against part of the libraries
// every call of the rest would be a fault). A library outside the validated pack that does not
// load is an error named here; one inside it the file validation names.
std::optional<SceneScriptLibrary> loadLibraries(const QMap<QString, ProjectFile> &files,
                                                const ContentPackSelection &pack,
                                                const ContentPackRegistryTable &registry,
                                                int *errors, QString *note)
{
    if (files.isEmpty()) {
        noteUnchecked(tr("none of the content packs the validation reaches holds a trigger "
                         "library (data/misc/*.tlib.*)."),
                      note);
        return std::nullopt;
    }
    ruravor::TsLibrary merged;
    QStringList unread;
    for (const ProjectFile &file : files) {
        const std::unique_ptr<Message> loaded(LoadProtobufFile(
            file.path, ruravor::TsLibrary::descriptor(), registry.value(file.packId)));
        if (loaded) {
            merged.MergeFrom(*loaded);
            continue;
        }
        unread << file.path;
        if (pack.relativePath(file.path).isEmpty()) {
            ReportUnloadedContentFile(file.path, tr("Trigger library could not be loaded: "),
                                      tr("Trigger library could not be parsed: "));
            ++*errors;
        }
    }
    if (!unread.isEmpty()) {
        noteUnchecked(
            tr("the trigger library %1 could not be read.").arg(unread.join(QLatin1String(", "))),
            note);
        return std::nullopt;
    }
    return SceneScriptLibrary(merged);
}

// The ids of the conversations the message's interactions hold and its calls start, in the
// order they are met.
void conversationIds(const Message &message, QStringList *ids)
{
    const auto interaction = [ids](const ruravor::PropInstance &object) {
        if (object.has_interactionroot() && object.interactionroot().has_conversationpoint())
            ids->append(
                FromStdString(object.interactionroot().conversationpoint().conversationid()));
    };
    if (message.GetDescriptor() == ruravor::SceneDef::descriptor()) {
        for (const ruravor::PropInstance &actor :
             static_cast<const ruravor::SceneDef &>(message).characters())
            interaction(actor);
    } else if (message.GetDescriptor() == ruravor::MapDef::descriptor()) {
        for (const ruravor::PropInstance &prop :
             static_cast<const ruravor::MapDef &>(message).props())
            interaction(prop);
    }
    SceneNameWalk::visit(
        message, [](SceneNameKind, const std::string &, int, bool) {},
        [ids](const std::string &id) { ids->append(FromStdString(id)); });
}

// The conversation files of the index by the ids scenes name them with: the file's name, the
// one form, or the object id an older form held. Asked from every job at once.
class ConversationFiles
{
public:
    explicit ConversationFiles(const ContentPackRegistryTable &registry)
        : registry(registry)
    {
    }

    enum Found { Yes, No, OnCaller };

    // OnCaller where finding it would read an archive away from the caller's thread.
    Found find(const QString &id, bool onCaller, ProjectFile *record)
    {
        if (id.isEmpty())
            return No;
        if (ProjectFileIndex::instance()->find(id + QLatin1String(".convo"), record)
            && record->type == ruravor::Conversation::descriptor())
            return Yes;
        std::lock_guard<std::mutex> lock(mutex);
        if (!byObjectId) {
            QList<ProjectFile> files = IndexedFiles(true);
            files.removeIf([](const ProjectFile &file) {
                return file.type != ruravor::Conversation::descriptor();
            });
            if (!onCaller && std::any_of(files.begin(), files.end(), [](const ProjectFile &file) {
                    return file.zipped;
                }))
                return OnCaller;
            std::map<std::string, ProjectFile> found;
            for (const ProjectFile &file : files) {
                const std::unique_ptr<ruravor::Conversation> conversation(
                    LoadConversation(file.path, registry.value(file.packId)));
                if (conversation && conversation->has_idref())
                    found.emplace(conversation->idref().id(), file);
            }
            byObjectId = std::move(found);
        }
        const auto it = byObjectId->find(ToStdString(id));
        if (it == byObjectId->end())
            return No;
        *record = it->second;
        return Yes;
    }

private:
    const ContentPackRegistryTable &registry;
    std::mutex mutex;
    std::optional<std::map<std::string, ProjectFile>> byObjectId;
};

} // namespace

QString SceneScriptFault::line() const
{
    return tr("%1, %2: %3").arg(owner, place, text);
}

QStringList DefaultSceneTeamNames()
{
    return { QStringLiteral("Duskwirelners"), QStringLiteral("Gangers"), QStringLiteral("DeraZuro"),
             QStringLiteral("Civilians") };
}

QList<SceneScriptFault> CheckSceneScripts(const ruravor::SceneDef &scene,
                                          const SceneScriptLibrary &library,
                                          const ruravor::MapDef *map)
{
    const SceneNames names(scene, map);
    std::vector<Script> scripts;
    findScripts(scene, QString(), &scripts);
    const size_t sceneScripts = scripts.size();
    if (map)
        findScripts(*map, QString(), &scripts);

    QList<SceneScriptFault> faults;
    for (size_t s = 0; s < scripts.size(); ++s) {
        const Script &script = scripts[s];
        const qsizetype before = faults.size();
        CallChecker checker(library, script, &faults);
        checker.checkCalls();
        const QList<SceneNameRef> refs = script.walked
            ? SceneNameWalk::references(*script.walked)
            : SceneNameWalk::references(*script.blocks.front().block);
        for (const SceneNameRef &ref : refs) {
            const QString text = names.missing(ref);
            if (!text.isEmpty())
                checker.fault(SceneScriptFault::MissingName,
                              script.walked ? ref.where : kLoneBlock + '.' + ref.where, text);
        }
        for (qsizetype f = before; f < faults.size(); ++f)
            faults[f].inMap = s >= sceneScripts;
    }
    return faults;
}

QList<SceneScriptFault> CheckSceneConversationNames(const ruravor::SceneDef &scene,
                                                    const QList<SceneConversation> &conversations,
                                                    const ruravor::MapDef *map)
{
    QList<SceneScriptFault> faults;
    // Most scenes use none: their map is not walked again.
    if (conversations.isEmpty())
        return faults;
    const SceneNames names(scene, map);
    for (const SceneConversation &used : conversations) {
        if (!used.conversation)
            continue;
        const ruravor::Conversation &conversation = *used.conversation;
        const std::string &shown =
            conversation.ui_name().empty() ? conversation.idref().id() : conversation.ui_name();
        const QString owner = tr("Conversation %1 (%2)").arg(quoted(shown), used.file);
        for (const SceneNameRef &ref : SceneNameWalk::references(conversation)) {
            const QString text = names.missing(ref);
            if (!text.isEmpty())
                faults.append({ SceneScriptFault::MissingName, owner,
                                conversationPlace(conversation, ref.where), text });
        }
    }
    return faults;
}

int CheckContentPackSceneScripts(const QString &packPath, int jobCount, QString *note)
{
    const ContentPackRegistryTable registry = *ContentPackRegistry();
    const ContentPackSelection pack(packPath);
    QString packId;
    QList<ProjectFile> scenes;
    for (const ProjectFile &file : IndexedFilesByPath()) {
        if (pack.relativePath(file.path).isEmpty())
            continue;
        packId = file.packId;
        if (file.type == ruravor::SceneDef::descriptor())
            scenes << file;
    }
    if (scenes.isEmpty())
        return 0;
    int count = 0;
    const std::optional<SceneScriptLibrary> library =
        loadLibraries(IndexedTriggerLibraryFiles(packId), pack, registry, &count, note);
    if (!library)
        return count;

    ConversationFiles conversationFiles(registry);
    // One scene's faults; -1, with nothing said, where it would read an archive away from the
    // caller's thread (an archive is read through its one handle).
    auto check = [&](const ProjectFile &file, bool onCaller) {
        if (file.zipped && !onCaller)
            return -1;
        const std::unique_ptr<ruravor::SceneDef> scene(
            LoadSceneDef(file.path, registry.value(file.packId)));
        // A scene that does not load is the file validation's fault.
        if (!scene)
            return 0;
        std::unique_ptr<ruravor::MapDef> map;
        QString mapPath;
        if (scene->has_mapname()) {
            const ProjectFile mapRecord = ProjectFileIndex::instance()->getProjectFile(
                FromStdString(scene->mapname()) + QLatin1String(".qvm"));
            if (mapRecord.zipped && !onCaller)
                return -1;
            if (!mapRecord.path.isEmpty())
                map.reset(LoadMapDef(mapRecord.path, registry.value(mapRecord.packId)));
            if (map)
                mapPath = mapRecord.path;
        }
        QList<SceneScriptFault> faults = CheckSceneScripts(*scene, *library, map.get());

        // The conversations the scene uses and those they start, each file once; one that does
        // not load is the file validation's fault.
        QStringList pending;
        conversationIds(*scene, &pending);
        if (map)
            conversationIds(*map, &pending);
        std::vector<std::unique_ptr<ruravor::Conversation>> loaded;
        QList<SceneConversation> conversations;
        QSet<QString> seenIds, seenFiles;
        while (!pending.isEmpty()) {
            const QString id = pending.takeFirst();
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id);
            ProjectFile record;
            const ConversationFiles::Found found = conversationFiles.find(id, onCaller, &record);
            if (found == ConversationFiles::OnCaller || (record.zipped && !onCaller))
                return -1;
            if (found == ConversationFiles::No || seenFiles.contains(record.path))
                continue;
            seenFiles.insert(record.path);
            loaded.emplace_back(LoadConversation(record.path, registry.value(record.packId)));
            if (!loaded.back())
                continue;
            conversationIds(*loaded.back(), &pending);
            conversations.append({ loaded.back().get(), record.path });
        }
        faults += CheckSceneConversationNames(*scene, conversations, map.get());

        for (const SceneScriptFault &fault : faults) {
            const QString line = tr("Scene script fault in %1: %2")
                                     .arg(fault.inMap ? mapPath : file.path, fault.line());
            qWarning().noquote() << "ERROR:" << line;
            AppendErrorLog(line + QStringLiteral("\n\n"));
        }
        return int(faults.size());
    };
    // The scenes on every core; what each says is handed on in the scenes' order.
    FileJobs jobs(int(scenes.size()), jobCount,
                  [&](int job) { return check(scenes.at(job), false); });
    for (int job = 0; job < scenes.size(); ++job) {
        const int found = jobs.take(job);
        count += found >= 0 ? found : check(scenes.at(job), true);
    }
    return count;
}

bool ValidateContentPackAndScripts(const QString &packPath, bool showDialogs, int jobCount,
                                   QString *note)
{
    return ValidateContentPack(packPath, showDialogs, jobCount, [&packPath, jobCount, note] {
        return CheckContentPackSceneScripts(packPath, jobCount, note);
    });
}
