#include "referencechecks.h"

#include "filevalidation.h"
#include "stringconversion.h"

#include <QObject>
#include <QString>

namespace {

bool check(const std::string &reference, const char *folder, const char *extension)
{
    return ValidateFileNameReference(FromStdString(reference), QLatin1String(folder),
                                     QLatin1String(extension));
}

bool checkMap(const std::string &name)
{
    return check(name, "/data/maps", ".qvm");
}
bool checkScene(const std::string &name)
{
    return check(name, "/data/scenes", ".qvt");
}
bool checkConversation(const std::string &name)
{
    return check(name, "/data/convos", ".convo");
}
bool checkItem(const std::string &name)
{
    return check(name, "/data/items", ".item");
}
bool checkMode(const std::string &name)
{
    return check(name, "/data/modes", ".mode");
}
bool checkAbility(const std::string &name)
{
    return check(name, "/data/abilities", ".ab");
}
bool checkArchetype(const std::string &name)
{
    return check(name, "/data/ai", ".ai");
}
bool checkProp(const std::string &name)
{
    return check(name, "/data/props", ".pb");
}
bool checkSheet(const std::string &name)
{
    return check(name, "/data/chars", ".ch_sht");
}
bool checkEquipmentSheet(const std::string &name)
{
    return check(name, "/data/chars", ".eq_sht");
}
bool checkInstance(const std::string &name)
{
    return check(name, "/data/chars", ".ch_inst");
}
bool checkPortrait(const std::string &name)
{
    return check(name, "/art/portraits", ".png");
}
bool checkSceneImage(const std::string &name)
{
    return check(name, "/art", ".png");
}

// Every element of a repeated field, in order, up to the first that fails.
template<class Repeated, class Check> bool checkEach(const Repeated &elements, Check checkOne)
{
    for (const auto &element : elements) {
        if (!checkOne(element))
            return false;
    }
    return true;
}

template<class Repeated> bool checkEachMessage(const Repeated &elements)
{
    for (const auto &element : elements) {
        if (!ValidateMessageReferences(element))
            return false;
    }
    return true;
}

} // namespace

bool ValidateMessageReferences(const ruravor::PropDef &message)
{
    for (const ruravor::PropView &view : message.views()) {
        if (!view.has_texture() || !view.texture().has_filename())
            continue;
        QString reference = FromStdString(view.texture().filename());
        if (reference.contains('/')) {
            const QStringList parts = reference.split('/');
            if (parts.size() >= 2)
                reference = parts.at(1);
        }
        if (!ValidateFileNameReference(reference, QStringLiteral("/art"), QString()))
            return false;
        if (!view.mesh().has_meshdata())
            return false;
    }
    return true;
}

bool ValidateMessageReferences(const ruravor::Conversation &message)
{
    return checkEachMessage(message.nodes()) && checkEachMessage(message.roots());
}

bool ValidateMessageReferences(const ruravor::ItemDef &message)
{
    if (!checkEach(message.abilitymodes(), checkMode))
        return false;
    if (!checkEach(message.modelessabilities(), checkAbility))
        return false;
    if (message.has_character_sheet_id() && !checkSheet(message.character_sheet_id()))
        return false;
    if (message.has_decking_default_weapon() && !checkItem(message.decking_default_weapon()))
        return false;
    return true;
}

bool ValidateMessageReferences(const ruravor::Character &message)
{
    if (message.has_archetypename() && !checkArchetype(message.archetypename()))
        return false;
    if (message.has_portrait() && message.portrait().has_filename()
        && !checkPortrait(message.portrait().filename()))
        return false;
    return true;
}

bool ValidateMessageReferences(const ruravor::CharacterInstance &message)
{
    if (message.has_character_sheet_id() && !checkSheet(message.character_sheet_id()))
        return false;
    if (message.has_character_mod() && !ValidateMessageReferences(message.character_mod()))
        return false;
    if (message.has_portrait() && message.portrait().has_filename()
        && !checkPortrait(message.portrait().filename()))
        return false;
    if (!checkEach(message.equipment_sheet_id(), checkEquipmentSheet))
        return false;
    if (!checkEachMessage(message.equipment()))
        return false;

    // Not the order of the field numbers.
    const std::pair<bool, const std::string *> cyberware[] = {
        { message.has_cyberware_body(), &message.cyberware_body() },
        { message.has_cyberware_eyes(), &message.cyberware_eyes() },
        { message.has_cyberware_jack(), &message.cyberware_jack() },
        { message.has_cyberware_left_arm(), &message.cyberware_left_arm() },
        { message.has_cyberware_left_leg(), &message.cyberware_left_leg() },
        { message.has_cyberware_right_arm(), &message.cyberware_right_arm() },
        { message.has_cyberware_right_leg(), &message.cyberware_right_leg() },
    };
    for (const auto &[set, name] : cyberware) {
        if (set && !checkItem(*name))
            return false;
    }
    return true;
}

bool ValidateMessageReferences(const ruravor::EquipmentSheet &message)
{
    return checkEachMessage(message.equipment());
}

bool ValidateMessageReferences(const ruravor::MapDef &message)
{
    return checkEachMessage(message.props());
}

bool ValidateMessageReferences(const ruravor::SceneDef &message)
{
    if (!checkMap(message.mapname()))
        return false;
    if (message.has_scene_image() && !checkSceneImage(message.scene_image()))
        return false;
    if (!checkEachMessage(message.triggers()))
        return false;
    if (!checkEachMessage(message.characters()))
        return false;
    if (!checkEachMessage(message.scene_disguises()))
        return false;
    if (message.has_scene_hiring_prerequisites()
        && message.scene_hiring_prerequisites().has_prereq_conditions()
        && !ValidateMessageReferences(message.scene_hiring_prerequisites().prereq_conditions()))
        return false;
    if (message.has_character_roster()
        && !checkEachMessage(message.character_roster().roster_entries()))
        return false;
    return true;
}

bool ValidateMessageReferences(const ruravor::ModeDef &message)
{
    return checkEach(message.abilities(), checkAbility);
}

bool ValidateMessageReferences(const ruravor::StoryDef &message)
{
    return !message.has_startscene() || checkScene(message.startscene());
}

bool ValidateMessageReferences(const ruravor::HiringSet &message)
{
    return checkEach(message.portrait(), checkPortrait);
}

bool ValidateMessageReferences(const ruravor::PortraitCodeList &)
{
    return true;
}

bool ValidateMessageReferences(const ruravor::Equipment &message)
{
    return checkItem(message.prefab_name());
}

bool ValidateMessageReferences(const ruravor::PropInstance &message)
{
    // Named as the map shows it, with the definition it places when the two differ.
    const QString name = FromStdString(message.name());
    const QString shown = FromStdString(message.displayname());
    const bool actor = message.has_character_instance();
    QString description;
    if (shown.isEmpty() || shown == name)
        description =
            (actor ? QObject::tr("the actor \"%1\"") : QObject::tr("the prop \"%1\"")).arg(name);
    else
        description =
            (actor ? QObject::tr("the actor \"%1\" (%2)") : QObject::tr("the prop \"%1\" (%2)"))
                .arg(shown, name);
    const ReferringObject object(description);
    if (!checkProp(message.name()))
        return false;
    return !message.has_character_instance()
        || ValidateMessageReferences(message.character_instance());
}

bool ValidateMessageReferences(const ruravor::CharacterMod &message)
{
    return !message.has_archetypename() || checkArchetype(message.archetypename());
}

bool ValidateMessageReferences(const ruravor::CharacterRosterEntry &message)
{
    return checkInstance(message.reference_id());
}

bool ValidateMessageReferences(const ruravor::TsTriggerDef &message)
{
    const ReferringObject object(
        message.name().empty()
            ? QObject::tr("a trigger without a name")
            : QObject::tr("the trigger \"%1\"").arg(FromStdString(message.name())));
    if (message.has_events() && !ValidateMessageReferences(message.events()))
        return false;
    if (message.has_conditions() && !ValidateMessageReferences(message.conditions()))
        return false;
    if (message.has_actions() && !ValidateMessageReferences(message.actions()))
        return false;
    if (message.has_elseactions() && !ValidateMessageReferences(message.elseactions()))
        return false;
    return true;
}

bool ValidateMessageReferences(const ruravor::ConversationNode &message)
{
    const ReferringObject object(QObject::tr("the conversation node %1").arg(message.index()));
    if (message.has_actions() && !ValidateMessageReferences(message.actions()))
        return false;
    return checkEachMessage(message.branches());
}

bool ValidateMessageReferences(const ruravor::ConversationLink &message)
{
    if (message.has_conditions() && !ValidateMessageReferences(message.conditions()))
        return false;
    if (message.has_actions() && !ValidateMessageReferences(message.actions()))
        return false;
    return true;
}

bool ValidateMessageReferences(const ruravor::TsBlock &message)
{
    return checkEachMessage(message.ops());
}

bool ValidateMessageReferences(const ruravor::TsCall &message)
{
    struct MapItemKind
    {
        const char *function;
        bool (*check)(const std::string &);
    };
    static const MapItemKind kinds[] = {
        { "Get Map Item (Scene)", checkScene },
        { "Get Map Item (Conversation)", checkConversation },
        { "Get Map Item (Item)", checkItem },
    };

    const std::string &function = message.functionname();
    for (const MapItemKind &kind : kinds) {
        if (function.find(kind.function) == std::string::npos)
            continue;
        // A call without arguments names nothing to fetch.
        if (message.args_size() == 0)
            return true;
        return kind.check(message.args(0).string_value());
    }

    for (const ruravor::TsVariant &argument : message.args()) {
        if (argument.has_call_value() && !ValidateMessageReferences(argument.call_value()))
            return false;
    }
    return true;
}
