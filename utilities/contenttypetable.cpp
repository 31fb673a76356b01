/*
 * Binds message types to the functions that convert them between text and binary and, unless a row
 * opts out, to one that validates a file of that type. row() turns its template arguments into
 * plain function pointers, makeTable() gathers the rows, and ContentTypeTable() keeps the one list
 * that FindContentType() searches by descriptor.
 */
#include "contenttypetable.h"

#include "filevalidation.h"
#include "protobufconverters.h"
#include "referencechecks.h"
#include "ruravor.pb.h"

namespace {

// One row of the table: the converters of T, and its validator unless validated is false.
template<class T, auto Loader, bool (*Check)(const T &) = NoContentCheck<T>>
ContentType row(bool validated = true)
{
    ContentType type;
    type.type = T::descriptor();
    type.textToBin = &ProtobufTextToBin<T>;
    type.binToText = &ProtobufBinToText<T, Loader>;
    // With validated false, as for StringList, validate keeps the value ContentType gives it by
    // default.
    if (validated)
        type.validate = &ValidateProtobufFileOfType<T, Check>;
    return type;
}

// A row that names no check, such as AbilityDef, falls back to NoContentCheck but still gets a
// validator.
QVector<ContentType> makeTable()
{
    using namespace ruravor;
    return {
        row<PropDef, LoadPropDef, ValidateMessageReferences>(),
        row<ItemDef, LoadItemDef, ValidateMessageReferences>(),
        row<Conversation, LoadConversation, ValidateMessageReferences>(),
        row<SceneDef, LoadSceneDef, ValidateMessageReferences>(),
        row<MapDef, LoadMapDef, ValidateMessageReferences>(),
        row<Character, LoadCharacter, ValidateMessageReferences>(),
        row<CharacterInstance, LoadCharacterInstance, ValidateMessageReferences>(),
        row<EquipmentSheet, LoadEquipmentSheet, ValidateMessageReferences>(),
        row<AbilityDef, LoadAbilityDef>(),
        row<ModeDef, LoadModeDef, ValidateMessageReferences>(),
        row<Topic, LoadTopic>(),
        row<ObjectiveArchetype, LoadObjectiveArchetype>(),
        row<StoryDef, LoadStoryDef, ValidateMessageReferences>(),
        row<AmbienceTemplate, LoadAmbienceTemplate>(),
        row<SubMixGroup, LoadSubMixGroup>(),
        // No file-type suffix names string lists: they are converted but never validated.
        row<StringList, LoadStringList>(false),
        row<HiringSet, LoadHiringSet, ValidateMessageReferences>(),
        row<NameSet, LoadNameSet>(),
        // The project file lies at the pack's root and is only loaded.
        row<ProjectDef, LoadProjectDef>(),
        row<TsLibrary, LoadTsLibrary>(),
        row<CharacterPrefabLibrary, LoadCharacterPrefabLibrary>(),
        row<SoundLibrary, LoadSoundLibrary>(),
        row<AnimationModifierList, LoadAnimationModifierList>(),
        row<BackerPCLibrary, LoadBackerPCLibrary>(),
        row<PortraitCodeList, LoadPortraitCodeList, ValidateMessageReferences>(),
        row<PortraitList, LoadPortraitList>(),
        row<Manifest, LoadManifest>(),
        row<TotemList, LoadTotemList>(),
        row<CharacterVariant, LoadCharacterVariant>(),
    };
}

} // namespace

const QVector<ContentType> &ContentTypeTable()
{
    // Built on the first call and kept until the program exits, so references and entry pointers
    // handed out stay valid.
    static const QVector<ContentType> table = makeTable();
    return table;
}

// Returns an entry owned by the table, or null for a null type or one without a row.
const ContentType *FindContentType(const google::protobuf::Descriptor *type)
{
    if (!type)
        return nullptr;
    for (const ContentType &entry : ContentTypeTable()) {
        // Compares descriptor addresses, not names: a descriptor of the same name from another
        // descriptor pool does not match.
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}
