/*
 * Merges the packs' trigger, prefab, sound, music and animation files into one message each and
 * derives from them the lists a scene's editors offer. load() starts from empty messages, merges
 * the files, passes each visible trigger function through insertFunction, and last turns four game
 * enumerations into script types. The name map and the six category lists hold raw pointers to the
 * same functions, so whatever frees a function must take it out of all seven. clearFunctions does
 * this for a reload and for destruction.
 */
#include "sceneeditorlibraries.h"

#include "contentfile.h"
#include "contentpackfiles.h"
#include "contentpackregistry.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenescriptlibrary.h"
#include "stringconversion.h"

#include <google/protobuf/descriptor.h>

#include <QSet>

namespace {

ContentPackLocation locationOf(const QString &packId)
{
    return ContentPackRegistry()->value(packId);
}

// Merges every matching file of "/data/misc" into target, in key order.
void mergeLibraryFiles(google::protobuf::Message *target, const char *pattern, bool keyByPath,
                       const char *warning)
{
    MergeLibraryFiles(
        target,
        GetContentPackFiles(QStringLiteral("/data/misc"), QString::fromLatin1(pattern), keyByPath),
        warning);
}

// Swaps in an empty message so that a reload does not merge on top of the last one. The old
// message is destroyed here, and pointers to it end with it.
template<typename Message> void renew(std::unique_ptr<Message> &member)
{
    member = std::make_unique<Message>();
}

// Compares pointers, not names: two functions of one name can stand in the same list.
void addFunctionToList(QList<ruravor::TsFunction *> &list, ruravor::TsFunction *function)
{
    if (!list.contains(function))
        list.append(function);
}

std::unique_ptr<ruravor::PropDef> loadIndexedPropDef(const char *name)
{
    const ProjectFile record =
        ProjectFileIndex::instance()->getProjectFile(QString::fromLatin1(name));
    if (record.path.isEmpty())
        return nullptr;
    return std::unique_ptr<ruravor::PropDef>(LoadPropDef(record.path, locationOf(record.packId)));
}

// Cuts in front of every capital A to Z (not at the start), drops empty parts, joins with a
// blank; blanks already there stay, so "Move_Speed" ends up two blanks apart.
QString splitWords(const QString &text)
{
    QStringList parts;
    QString part;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A run of capitals is cut letter by letter: "MaxHP" gives "Max H P". The test on i keeps
        // a leading capital from starting a cut.
        if (i > 0 && c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            if (!part.isEmpty())
                parts.append(part);
            part.clear();
        }
        part.append(c);
    }
    if (!part.isEmpty())
        parts.append(part);
    return parts.join(QLatin1Char(' '));
}

// type is the row of the enumeration in buildEnumScriptTypes: 0 attributes, 1 skills, 2
// specializations, anything else conditions. Each prefix holds an underscore, so it has to go
// before underscores become blanks.
QString displayName(int type, QString text)
{
    switch (type) {
    case 0:
        text.remove(QStringLiteral("Attribute_"));
        text.replace(QLatin1Char('_'), QLatin1Char(' '));
        // Either abbreviation anywhere in the name keeps the whole name from being split:
        // "Attribute_MaxHP_Bonus" becomes "MaxHP Bonus", where splitting would give "H P".
        if (!text.contains(QLatin1String("HP")) && !text.contains(QLatin1String("AP")))
            text = splitWords(text);
        return text;
    case 1:
        text.remove(QStringLiteral("Skill_"));
        // Must run before the underscores are replaced, or "Etq_" would no longer be found.
        text.replace(QStringLiteral("Etq_"), QStringLiteral("Etiquette: "));
        text.replace(QLatin1Char('_'), QLatin1Char(' '));
        text.remove(QStringLiteral("Spirit"));
        return splitWords(text);
    case 2:
        text.remove(QStringLiteral("Specialization_RC_"));
        text.remove(QStringLiteral("Specialization_CC_"));
        text.remove(QStringLiteral("Specialization_SU_"));
        text.replace(QLatin1Char('_'), QLatin1Char(' '));
        // The replacement is itself split afterwards, so "Edged" ends as "Melee  Weapons" with two
        // blanks, the one it brought and the one from joining.
        text.replace(QStringLiteral("Edged"), QStringLiteral("Melee Weapons"));
        return splitWords(text);
    default:
        // Underscores stay here, unlike in the other cases: "Condition_Very_Slow" becomes "Very_
        // Slow".
        text.remove(QStringLiteral("Condition_"));
        return splitWords(text);
    }
}

} // namespace

SceneEditorLibraries::SceneEditorLibraries() = default;

SceneEditorLibraries::~SceneEditorLibraries()
{
    clearFunctions();
}

// Also drops script types set through setScriptType and definitions given to the two setters, so a
// caller that needs them must set them again after each load.
void SceneEditorLibraries::load()
{
    renew(m_triggerLibrary);
    renew(m_prefabLibrary);
    renew(m_soundLibrary);
    renew(m_musicLibrary);
    renew(m_animationLibrary);
    renew(m_animsManifest);
    renew(m_animTypesManifest);
    clearFunctions();
    m_scriptTypes.clear();

    m_playerIcon = loadIndexedPropDef("chars_icon_playerIcon.pb");
    m_playerSpawner = loadIndexedPropDef("system_spawner_playerSpawner.pb");

    MergeLibraryFiles(m_triggerLibrary.get(), TriggerLibraryFilesInPlay(),
                      "parsing trigger library failed!");
    // The editor gets copies, so the merged library stays as read, hidden functions included, and
    // removing a function does not touch it.
    for (const ruravor::TsFunction &function : m_triggerLibrary->functions()) {
        if (!function.hideineditor())
            insertFunction(std::make_unique<ruravor::TsFunction>(function));
    }
    for (const ruravor::TsType &type : m_triggerLibrary->types()) {
        if (!type.hideineditor())
            m_scriptTypes.insert(FromStdString(type.name()), type);
    }

    mergeLibraryFiles(m_prefabLibrary.get(), "*.pflib.*", false, "parsing prefab library failed!");
    mergeLibraryFiles(m_soundLibrary.get(), "*.slib.*", true, "parsing sound library failed!");
    mergeLibraryFiles(m_musicLibrary.get(), "*.mlib.*", true, "parsing music library failed!");
    mergeLibraryFiles(m_animationLibrary.get(), "*.alib.*", true, "parsing anim library failed!");
    mergeLibraryFiles(m_animsManifest.get(), "*/anims.mf.*", true, "parsing anims library failed!");
    mergeLibraryFiles(m_animTypesManifest.get(), "*/animtypes.mf.*", true,
                      "parsing anim types library failed!");
    // Comes last, so these four types win over library types of the same names.
    buildEnumScriptTypes();
}

const ruravor::TsFunction *SceneEditorLibraries::function(const QString &name) const
{
    return m_functions.value(name);
}

void SceneEditorLibraries::insertFunction(std::unique_ptr<ruravor::TsFunction> function)
{
    ruravor::TsFunction *fn = function.get();
    const QString name = FromStdString(fn->name());
    // Looked up before the insert, which overwrites the map's pointer to the earlier function.
    ruravor::TsFunction *replaced = m_functions.value(name);
    m_functions.insert(name, function.release());
    // A function no category holds goes with the name it held.
    bool listed = false;
    for (const QList<ruravor::TsFunction *> &list : functionLists())
        listed = listed || list.contains(replaced);
    if (replaced && !listed)
        delete replaced;

    const QString group = FromStdString(fn->group());
    // Only the start of the group counts, in any case, so "conditionfunction/Actor" is a
    // condition. No prefix begins another, so the order of the tests does not matter.
    const auto startsWith = [&group](const char *prefix) {
        return group.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    const std::string &returnType = fn->returntypename();
    if (startsWith("EventFunction")) {
        addFunctionToList(m_eventFunctions, fn);
    } else if (startsWith("ConditionFunction")) {
        // A condition yields a value as well, so it is offered in both places.
        addFunctionToList(m_conditionFunctions, fn);
        addFunctionToList(m_valueFunctions, fn);
    } else if (startsWith("EffectFunction")) {
        addFunctionToList(m_actionFunctions, fn);
    } else if (startsWith("DataFunction")) {
        addFunctionToList(m_valueFunctions, fn);
        if (returnType == "bool")
            addFunctionToList(m_conditionFunctions, fn);
    } else if (startsWith("ValueGetterFunction")) {
        addFunctionToList(m_valueGetterFunctions, fn);
    } else {
        addFunctionToList(m_otherFunctions, fn);
        // An unset return type counts as void. A function outside the known groups that returns
        // bool lands in three lists: others, values and conditions.
        if (!fn->has_returntypename() || returnType == "void") {
            addFunctionToList(m_actionFunctions, fn);
        } else if (returnType == "bool") {
            addFunctionToList(m_valueFunctions, fn);
            addFunctionToList(m_conditionFunctions, fn);
        } else {
            addFunctionToList(m_valueFunctions, fn);
        }
    }
}

void SceneEditorLibraries::removeFunction(const QString &name)
{
    ruravor::TsFunction *fn = m_functions.take(name);
    if (!fn)
        return;
    // A function can stand in several categories, so every list is searched before the delete;
    // otherwise a menu would keep a dangling pointer.
    for (QList<ruravor::TsFunction *> *list :
         { &m_eventFunctions, &m_conditionFunctions, &m_actionFunctions, &m_valueFunctions,
           &m_valueGetterFunctions, &m_otherFunctions })
        list->removeAll(fn);
    delete fn;
}

QList<QList<ruravor::TsFunction *>> SceneEditorLibraries::functionLists() const
{
    // Returns copies of the lists. Code that changes the categories has to name the members
    // themselves, as removeFunction and clearFunctions do.
    return { m_eventFunctions, m_conditionFunctions,   m_actionFunctions,
             m_valueFunctions, m_valueGetterFunctions, m_otherFunctions };
}

void SceneEditorLibraries::setScriptType(const QString &name, const ruravor::TsType &type)
{
    m_scriptTypes.insert(name, type);
}

void SceneEditorLibraries::setPlayerIcon(std::unique_ptr<ruravor::PropDef> definition)
{
    m_playerIcon = std::move(definition);
}

void SceneEditorLibraries::setPlayerSpawner(std::unique_ptr<ruravor::PropDef> definition)
{
    m_playerSpawner = std::move(definition);
}

void SceneEditorLibraries::clearFunctions()
{
    // A function replaced by a later one of the same name lives on in the category lists.
    QSet<ruravor::TsFunction *> copies;
    for (const QList<ruravor::TsFunction *> &list : functionLists()) {
        for (ruravor::TsFunction *fn : list)
            copies.insert(fn);
    }
    for (ruravor::TsFunction *fn : std::as_const(m_functions))
        copies.insert(fn);
    qDeleteAll(copies);
    m_functions.clear();
    for (QList<ruravor::TsFunction *> *list :
         { &m_eventFunctions, &m_conditionFunctions, &m_actionFunctions, &m_valueFunctions,
           &m_valueGetterFunctions, &m_otherFunctions })
        list->clear();
}

void SceneEditorLibraries::buildEnumScriptTypes()
{
    struct Table
    {
        const char *name;
        const google::protobuf::EnumDescriptor *values;
        // Enumeration numbers, not positions in the enumeration.
        QSet<int> leftOut;
    };
    // The row order is tied to the cases of displayName, and the loop below runs over exactly four
    // rows; a new or moved row needs both changed.
    const Table tables[] = {
        { "ActorAttributes",
          ruravor::Attribute_descriptor(),
          { 0, 9, 10, 50, 51, 52, 53, 54, 55, 56, 57, 70, 71 } },
        { "ActorSkills",
          ruravor::Skill_descriptor(),
          { 0, 32, 33, 34, 51, 52, 53, 60, 63, 70, 103, 105 } },
        { "ActorSpecializations",
          ruravor::Specialization_descriptor(),
          { 0, 1, 2, 3, 40, 60, 61, 62, 63, 80, 81, 82 } },
        { "StatusCondition", ruravor::StatusCondition_descriptor(), {} },
    };
    for (int t = 0; t < 4; ++t) {
        const Table &table = tables[t];
        ruravor::TsType type;
        type.set_name(table.name);
        for (int i = 0; i < table.values->value_count(); ++i) {
            const google::protobuf::EnumValueDescriptor *value = table.values->value(i);
            // value(i) goes by position while the number can differ from it, so the number is what
            // is tested and stored.
            if (table.leftOut.contains(value->number()))
                continue;
            ruravor::TsPresetValue *preset = type.add_presets();
            preset->set_name(ToStdString(displayName(t, FromStdString(value->name()))));
            // The preset carries the enumeration number; its name is only the label, so changing
            // displayName leaves the stored value alone.
            preset->mutable_value()->set_int_value(value->number());
        }
        m_scriptTypes.insert(QString::fromLatin1(table.name), type);
    }
}
