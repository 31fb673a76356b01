/*
 * Walks a loaded message and adds its translatable texts to the run's catalogue, under references
 * made of the file's prefix, the message type and the field. Overloads hand nested messages on
 * with the same prefix, so a reference tells the file and the kind of field, not the position in
 * it. Script calls need the function library to tell which arguments are texts. Visiting order
 * matters, because the catalogue keeps entries and references in the order they were first added.
 * The pack path must be set before an epilogue is met.
 */
#include "localizemessage.h"

#include "localizedstring.h"
#include "ruravor.pb.h"
#include "sceneeditorlibraries.h"
#include "stringconversion.h"

#include <QDebug>
#include <QDir>
#include <QHash>
#include <QStringBuilder>

namespace {

// The reference of a key in the file being collected. Built once per file and key, so that
// the occurrences of a file share one string.
QString reference(const QString &prefix, QLatin1String key)
{
    static QString cachedPrefix;
    static QHash<const char *, QString> cache;
    // A new prefix means a new file. The keys are the same literals for every file, so entries
    // kept from the previous one would yield that file's references.
    if (prefix != cachedPrefix) {
        cachedPrefix = prefix;
        cache.clear();
    }
    // The hash compares the key's address, not its characters. That suits string literals, which
    // keep their address for the whole process; a key in a temporary buffer could meet a reused
    // address and get another key's reference.
    auto found = cache.constFind(key.data());
    if (found == cache.constEnd())
        found = cache.insert(key.data(), prefix + key);
    return found.value();
}

// Adds one field's text under the prefix and key joined: "/data/items/a" and ":UIRep:name" give
// "/data/items/a:UIRep:name". A text that begins with a NUL counts as empty.
void file(const std::string &text, const QString &prefix, QLatin1String key)
{
    // Most optional fields are empty: no reference is built for them.
    if (text.empty() || text.front() == '\0')
        return;
    addLocalizedString(FromStdString(text), reference(prefix, key));
}

// An epilogue names a text file of the pack's "/data/misc" folder. A content file may come
// from anyone, so a name that leads out of that folder is refused rather than read.
void localizeEpilogue(const QString &name)
{
    const QString miscFolder = localizationPackPath() + QLatin1String("/data/misc/");
    const QString path = miscFolder + name + QLatin1String(".txt");
    // cleanPath resolves ".." and drops the trailing slash, so the slash is added back to keep a
    // sibling folder from matching. The name "../misc2/end" cleans to "data/misc2/end.txt" under
    // the pack, which does not start with "data/misc/"; "act1/end" stays inside and passes.
    if (!QDir::cleanPath(path).startsWith(QDir::cleanPath(miscFolder) + QLatin1Char('/'))) {
        qWarning() << "Localization: epilogue outside the pack's data/misc folder ignored:" << name;
        // A refused name is only logged; it does not make the content file fail.
        return;
    }
    addLocalizedTextFile(path, QLatin1String("/data/misc/") + name + QLatin1String(".txt"));
}

} // namespace

// Takes message types that have no overload of their own, through the conversion to the base
// class, and adds nothing. The choice is made at compile time, so a new type with texts still
// compiles without an overload, and its texts are silently absent.
void localizeMessage(const google::protobuf::Message &, const QString &,
                     const SceneEditorLibraries *)
{
}

void localizeMessage(const ruravor::ProjectDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    // The project file arrives with the prefix "/", so this reference reads
    // "/:ProjectDef:project_name".
    file(message.project_name(), prefix, QLatin1String(":ProjectDef:project_name"));
    file(message.synopsis(), prefix, QLatin1String(":ProjectDef:synopsis"));
}

void localizeMessage(const ruravor::StoryDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    file(message.description(), prefix, QLatin1String(":StoryDef:description"));
}

void localizeMessage(const ruravor::Character &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    file(message.char_name(), prefix, QLatin1String(":Character:char_name"));
}

void localizeMessage(const ruravor::HiringSet &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    for (const ruravor::NameDescription &description : message.description())
        localizeMessage(description, prefix, libraries);
}

void localizeMessage(const ruravor::NameDescription &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    file(message.description(), prefix, QLatin1String(":NameDescription:description"));
}

void localizeMessage(const ruravor::UIRep &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    file(message.name(), prefix, QLatin1String(":UIRep:name"));
    file(message.description(), prefix, QLatin1String(":UIRep:description"));
}

void localizeMessage(const ruravor::StatusEffects &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    if (message.has_uirep())
        localizeMessage(message.uirep(), prefix, libraries);
}

void localizeMessage(const ruravor::AbilityDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    if (message.has_uirep())
        localizeMessage(message.uirep(), prefix, libraries);
    if (message.has_activationstatuseffects())
        localizeMessage(message.activationstatuseffects(), prefix, libraries);
}

void localizeMessage(const ruravor::ItemDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    file(message.closeupcaption(), prefix, QLatin1String(":ItemDef:closeupCaption"));
    // The item's own UIRep and those of its status effects share prefix and key, so their names
    // are all referenced as ":UIRep:name" of this file. A name that recurs among them keeps a
    // single reference.
    if (message.has_uirep())
        localizeMessage(message.uirep(), prefix, libraries);
    if (message.has_activationstatuseffects())
        localizeMessage(message.activationstatuseffects(), prefix, libraries);
    if (message.has_equippedstatuseffects())
        localizeMessage(message.equippedstatuseffects(), prefix, libraries);
}

void localizeMessage(const ruravor::CharacterInstance &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    file(message.char_name(), prefix, QLatin1String(":CharacterInstance:char_name"));
    file(message.description_bio(), prefix, QLatin1String(":CharacterInstance:description_bio"));
    file(message.hiring_tag(), prefix, QLatin1String(":CharacterInstance:hiring_tag"));
}

void localizeMessage(const ruravor::InteractionBehaviorRoot &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    if (message.has_transitionpoint() && message.transitionpoint().has_confirmation_text())
        file(message.transitionpoint().confirmation_text(), prefix,
             QLatin1String(":InteractionBehaviorRoot:InteractionBehaviorTransition:"
                           "confirmation_text"));
    if (message.has_inspectinteraction() && message.inspectinteraction().has_inspecttext())
        file(message.inspectinteraction().inspecttext(), prefix,
             QLatin1String(":InteractionBehaviorRoot:InteractionBehaviorInspect:inspecttext"));
}

void localizeMessage(const ruravor::PropInstance &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    for (const ruravor::CustomProperty &property : message.properties()) {
        // Only this property id is taken as text; another property meant for translation needs its
        // own test and key here.
        if (property.property_id() == "NewsTickerText")
            file(property.string_value(), prefix,
                 QLatin1String(":PropInstance:CustomProperty:NewsTickerText"));
    }
    if (message.has_character_instance())
        localizeMessage(message.character_instance(), prefix, libraries);
    if (message.has_interactionroot())
        localizeMessage(message.interactionroot(), prefix, libraries);
}

void localizeMessage(const ruravor::MapDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    for (const ruravor::PropInstance &prop : message.props())
        localizeMessage(prop, prefix, libraries);
}

void localizeMessage(const ruravor::Conversation &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    // Nodes come from one flat list, and a link is followed no further than its response text and
    // scripts, so the walk cannot loop however the conversation is linked.
    for (const ruravor::ConversationNode &node : message.nodes())
        localizeMessage(node, prefix, libraries);
    for (const ruravor::ConversationLink &link : message.roots())
        localizeMessage(link, prefix, libraries);
}

void localizeMessage(const ruravor::ConversationNode &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    file(message.text(), prefix, QLatin1String(":ConversationNode:text"));
    if (message.has_actions())
        localizeMessage(message.actions(), prefix, libraries);
    for (const ruravor::ConversationLink &link : message.branches())
        localizeMessage(link, prefix, libraries);
}

void localizeMessage(const ruravor::ConversationLink &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    file(message.responsetext(), prefix, QLatin1String(":ConversationLink:responsetext"));
    if (message.has_conditions())
        localizeMessage(message.conditions(), prefix, libraries);
    if (message.has_actions())
        localizeMessage(message.actions(), prefix, libraries);
}

void localizeMessage(const ruravor::TsTriggerDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    // All four blocks are walked alike: whether a call carries text is decided by its function's
    // parameters in the TsCall overload, not by the block's role.
    if (message.has_events())
        localizeMessage(message.events(), prefix, libraries);
    if (message.has_conditions())
        localizeMessage(message.conditions(), prefix, libraries);
    if (message.has_actions())
        localizeMessage(message.actions(), prefix, libraries);
    if (message.has_elseactions())
        localizeMessage(message.elseactions(), prefix, libraries);
}

void localizeMessage(const ruravor::TsBlock &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    for (const ruravor::TsCall &call : message.ops())
        localizeMessage(call, prefix, libraries);
}

void localizeMessage(const ruravor::SceneGoal &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    file(message.name(), prefix, QLatin1String(":SceneGoal:name"));
    file(message.description(), prefix, QLatin1String(":SceneGoal:description"));
}

void localizeMessage(const ruravor::SceneDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    file(message.scene_title(), prefix, QLatin1String(":SceneDef:scene_title"));
    file(message.scene_subtitle(), prefix, QLatin1String(":SceneDef:scene_subtitle"));
    file(message.scene_synopsis(), prefix, QLatin1String(":SceneDef:scene_synopsis"));
    for (const ruravor::TsTriggerDef &trigger : message.triggers())
        localizeMessage(trigger, prefix, libraries);
    for (const ruravor::PropInstance &actor : message.characters())
        localizeMessage(actor, prefix, libraries);
    // Disguises go through the item collector under the scene's prefix, so a caption is referenced
    // as "/data/scenes/a:ItemDef:closeupCaption", not under "/data/items".
    for (const ruravor::ItemDef &disguise : message.scene_disguises())
        localizeMessage(disguise, prefix, libraries);
    for (const ruravor::SceneGoal &goal : message.goals())
        localizeMessage(goal, prefix, libraries);
    if (message.has_scene_hiring_prerequisites()) {
        const ruravor::RosterConfirmPrereq &prerequisites = message.scene_hiring_prerequisites();
        file(prerequisites.prereq_description(), prefix,
             QLatin1String(":SceneDef:RosterConfirmPrereq:prereq_description"));
        if (prerequisites.has_prereq_conditions())
            localizeMessage(prerequisites.prereq_conditions(), prefix, libraries);
    }
}

void localizeMessage(const ruravor::TsCall &message, const QString &prefix,
                     const SceneEditorLibraries *libraries)
{
    const QString functionName = FromStdString(message.functionname());
    // Null when no library was given or it lacks the function. The call's own strings are then
    // left out, since nothing tells which are for translation, but its nested calls are still
    // visited below.
    const ruravor::TsFunction *function =
        libraries ? libraries->libraryFunctions().value(functionName, nullptr) : nullptr;
    if (function) {
        // Parameters and arguments are matched by position. With three parameters and two
        // arguments, i = 2 is skipped, since args(2) would read past the end of the field.
        for (int i = 0; i < function->params_size(); ++i) {
            const ruravor::TsParam &param = function->params(i);
            if (!param.localize() || param.typename_() != "string")
                continue;
            // A call saved before its function gained the parameter has no argument for it.
            if (i >= message.args_size())
                continue;
            // An epilogue argument names a file, whose content is collected instead of the
            // argument. Other texts are referenced by function and parameter: "Show" with
            // parameter "msg" in scene "a" gives "/data/scenes/a:TsCall:Show:msg". That key is
            // made at run time, so reference(), which caches by a literal's address, cannot serve
            // here.
            const QString text = FromStdString(message.args(i).string_value());
            if (param.name() == "epilogue")
                localizeEpilogue(text);
            else if (!text.isEmpty())
                addLocalizedString(text,
                                   prefix % QLatin1String(":TsCall:") % functionName
                                       % QLatin1Char(':') % FromStdString(param.name()));
        }
    }
    // An argument can itself be a call, to any depth. For f(g("x")) the text "x" is judged by the
    // parameters of g, even when f is unknown to the library.
    for (const ruravor::TsVariant &argument : message.args()) {
        if (argument.has_call_value())
            localizeMessage(argument.call_value(), prefix, libraries);
    }
}
