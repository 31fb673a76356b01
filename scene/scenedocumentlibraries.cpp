/*
 * Rebuilds the editor's script, prefab, sound and animation libraries from the content files and
 * sorts the script functions into lists by use. loadEditorLibraries drives it: it replaces the
 * library messages, frees the function copies of the previous load, empties the lists and then
 * fills everything again. The lists share pointers to heap copies that the document owns, so one
 * function can stand in several lists and must still be freed only once. Enum values from the
 * protobuf descriptors are added last as script types with readable preset names.
 */
#include "contentfile.h"
#include "contentpackfiles.h"
#include "contentpackregistry.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenescriptlibrary.h"
#include "stringconversion.h"

#include <google/protobuf/descriptor.h>

#include <QDebug>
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

// Takes the pointer by reference so that the member itself ends up on the new, empty message. The
// member must be null or own its object, because the old one is deleted here.
template<typename Message> void renew(Message *&member)
{
    delete member;
    member = new Message;
}

// Looks the file up by name in the project index and loads it from the pack that the record names.
// The caller owns the result; null means the index gave no path.
ruravor::PropDef *loadIndexedPropDef(const char *name)
{
    const ProjectFile record =
        ProjectFileIndex::instance()->getProjectFile(QString::fromLatin1(name));
    if (record.path.isEmpty())
        return nullptr;
    return LoadPropDef(record.path, locationOf(record.packId));
}

// Cuts in front of every capital A to Z (not at the start), drops empty parts, joins with a
// blank; blanks already there stay, so "Move_Speed" ends up two blanks apart.
QString splitWords(const QString &text)
{
    QStringList parts;
    QString part;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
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

// Turns an enum value name into a label. The type is the row number of the table in
// buildEnumScriptTypes, so the two must keep the same order; row 3 lands in the default branch.
QString displayName(int type, QString text)
{
    switch (type) {
    case 0:
        text.remove(QStringLiteral("Attribute_"));
        text.replace(QLatin1Char('_'), QLatin1Char(' '));
        // Names with HP or AP skip the split, which cuts at every capital: "Attribute_MaxHP"
        // becomes "MaxHP", where splitWords would give "Max H P".
        if (!text.contains(QLatin1String("HP")) && !text.contains(QLatin1String("AP")))
            text = splitWords(text);
        return text;
    case 1:
        text.remove(QStringLiteral("Skill_"));
        // Must run before underscores turn into blanks, or "Etq_" would no longer be found.
        text.replace(QStringLiteral("Etq_"), QStringLiteral("Etiquette: "));
        text.replace(QLatin1Char('_'), QLatin1Char(' '));
        text.remove(QStringLiteral("Spirit"));
        return splitWords(text);
    case 2:
        text.remove(QStringLiteral("Specialization_RC_"));
        text.remove(QStringLiteral("Specialization_CC_"));
        text.remove(QStringLiteral("Specialization_SU_"));
        text.replace(QLatin1Char('_'), QLatin1Char(' '));
        text.replace(QStringLiteral("Edged"), QStringLiteral("Melee Weapons"));
        return splitWords(text);
    default:
        text.remove(QStringLiteral("Condition_"));
        return splitWords(text);
    }
}

} // namespace

void SceneDocument::loadEditorLibraries()
{
    renew(triggerLibrary);
    renew(prefabLibrary);
    renew(soundLibrary);
    renew(musicLibrary);
    renew(animationLibrary);
    renew(animsManifest);
    renew(animTypesManifest);

    // Has to come before the lists are cleared, since they are where the old copies are found.
    // Replacing triggerLibrary first does no harm, as the copies are separate objects.
    freeFunctionCopies();

    delete playerIconPropDef;
    delete playerSpawnerPropDef;
    playerIconPropDef = nullptr;
    playerSpawnerPropDef = nullptr;

    libraryFunctions.clear();
    eventFunctions.clear();
    conditionFunctions.clear();
    actionFunctions.clear();
    valueFunctions.clear();
    valueGetterFunctions.clear();
    otherFunctions.clear();
    scriptTypes.clear();
    functionLists.clear();

    playerIconPropDef = loadIndexedPropDef("chars_icon_playerIcon.pb");
    playerSpawnerPropDef = loadIndexedPropDef("system_spawner_playerSpawner.pb");

    loadTriggerLibraries(triggerLibrary);
    for (const ruravor::TsFunction &function : triggerLibrary->functions()) {
        if (function.hideineditor())
            continue;
        // A copy of its own keeps the pointer valid independently of triggerLibrary, whose
        // messages go away when the library is renewed.
        auto *fn = new ruravor::TsFunction(function);
        libraryFunctions.insert(FromStdString(fn->name()), fn);
        const QString group = FromStdString(fn->group());
        // Compares only the start of the group and ignores case, so a group "eventfunction/Timer"
        // still counts as an event function.
        const auto startsWith = [&group](const char *prefix) {
            return group.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
        };
        const std::string &returnType = fn->returntypename();
        if (startsWith("EventFunction")) {
            addFunctionToList(eventFunctions, fn);
        } else if (startsWith("ConditionFunction")) {
            addFunctionToList(conditionFunctions, fn);
            addFunctionToList(valueFunctions, fn);
        } else if (startsWith("EffectFunction")) {
            addFunctionToList(actionFunctions, fn);
        } else if (startsWith("DataFunction")) {
            // A data function that returns bool goes into both the value and the condition list;
            // one that returns int goes into the value list alone.
            addFunctionToList(valueFunctions, fn);
            if (returnType == "bool")
                addFunctionToList(conditionFunctions, fn);
        } else if (startsWith("ValueGetterFunction")) {
            addFunctionToList(valueGetterFunctions, fn);
        } else {
            // With no known group prefix the return type decides: none or "void" makes an action,
            // "bool" a value and a condition, anything else a value. The function is in
            // otherFunctions in each case.
            addFunctionToList(otherFunctions, fn);
            if (!fn->has_returntypename() || returnType == "void") {
                addFunctionToList(actionFunctions, fn);
            } else if (returnType == "bool") {
                addFunctionToList(valueFunctions, fn);
                addFunctionToList(conditionFunctions, fn);
            } else {
                addFunctionToList(valueFunctions, fn);
            }
        }
    }
    for (const ruravor::TsType &type : triggerLibrary->types()) {
        if (!type.hideineditor())
            scriptTypes.insert(FromStdString(type.name()), type);
    }
    // Must follow the sorting loop, because it takes the six lists as they stand at this point.
    functionLists = { eventFunctions, conditionFunctions,   actionFunctions,
                      valueFunctions, valueGetterFunctions, otherFunctions };

    loadPrefabLibraries(prefabLibrary);
    loadSoundLibraries(soundLibrary, musicLibrary);
    loadAnimationLibraries(animationLibrary);
    loadAnimsManifests(animsManifest);
    loadAnimTypesManifests(animTypesManifest);
    // Adds to scriptTypes, so it has to run after that container was cleared above.
    buildEnumScriptTypes();
}

// Gathers the pointers in a set first, so a function that stands in several lists is deleted once.
// The lists keep the dead pointers afterwards, and the caller must clear them before anything
// reads them.
void SceneDocument::freeFunctionCopies()
{
    // A function replaced by a later one of the same name lives on in the category lists.
    QSet<ruravor::TsFunction *> copies;
    for (const QList<ruravor::TsFunction *> *list :
         { &eventFunctions, &conditionFunctions, &actionFunctions, &valueFunctions,
           &valueGetterFunctions, &otherFunctions }) {
        for (ruravor::TsFunction *fn : *list)
            copies.insert(fn);
    }
    // The const view keeps the loop from detaching, and so copying, a shared Qt container.
    for (ruravor::TsFunction *fn : std::as_const(libraryFunctions))
        copies.insert(fn);
    qDeleteAll(copies);
}

void SceneDocument::loadTriggerLibraries(ruravor::TsLibrary *&library)
{
    // The file list comes from TriggerLibraryFilesInPlay instead of a name pattern under
    // "/data/misc" as for the other libraries.
    MergeLibraryFiles(library, TriggerLibraryFilesInPlay(), "parsing trigger library failed!");
}

void SceneDocument::loadPrefabLibraries(ruravor::CharacterPrefabLibrary *&library)
{
    mergeLibraryFiles(library, "*.pflib.*", false, "parsing prefab library failed!");
}

// Both libraries have the same message type; only the file pattern keeps sounds and music apart.
void SceneDocument::loadSoundLibraries(ruravor::SoundLibrary *&sounds,
                                       ruravor::SoundLibrary *&music)
{
    mergeLibraryFiles(sounds, "*.slib.*", true, "parsing sound library failed!");
    mergeLibraryFiles(music, "*.mlib.*", true, "parsing music library failed!");
}

void SceneDocument::loadAnimationLibraries(ruravor::AnimationModifierList *&library)
{
    mergeLibraryFiles(library, "*.alib.*", true, "parsing anim library failed!");
}

void SceneDocument::loadAnimsManifests(ruravor::Manifest *&manifest)
{
    mergeLibraryFiles(manifest, "*/anims.mf.*", true, "parsing anims library failed!");
}

void SceneDocument::loadAnimTypesManifests(ruravor::Manifest *&manifest)
{
    mergeLibraryFiles(manifest, "*/animtypes.mf.*", true, "parsing anim types library failed!");
}

// Compares pointers, not names, so two functions of the same name can both be in a list while the
// same copy is never added twice.
void SceneDocument::addFunctionToList(QList<ruravor::TsFunction *> &list,
                                      ruravor::TsFunction *function)
{
    if (!list.contains(function))
        list.append(function);
}

void SceneDocument::buildEnumScriptTypes()
{
    struct Table
    {
        const char *name;
        const google::protobuf::EnumDescriptor *values;
        // Holds enum numbers, not positions in the descriptor.
        QSet<int> leftOut;
    };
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
    // The bound must match the number of rows in tables, and t also picks the naming rule in
    // displayName.
    for (int t = 0; t < 4; ++t) {
        const Table &table = tables[t];
        ruravor::TsType type;
        type.set_name(table.name);
        for (int i = 0; i < table.values->value_count(); ++i) {
            // Here i is the position in the enum, which can differ from the number when the
            // numbering has gaps; the filter and the preset both use the number.
            const google::protobuf::EnumValueDescriptor *value = table.values->value(i);
            if (table.leftOut.contains(value->number()))
                continue;
            ruravor::TsPresetValue *preset = type.add_presets();
            preset->set_name(ToStdString(displayName(t, FromStdString(value->name()))));
            // The preset stores the enum number, so changing a label does not change the stored
            // value.
            preset->mutable_value()->set_int_value(value->number());
        }
        scriptTypes.insert(QString::fromLatin1(table.name), type);
    }
}
