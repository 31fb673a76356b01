#include "protobufconverters.h"

#include "referencechecks.h"
#include "ruravor.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// One row of the table: the converters of T, and its validator unless validated is false.
template<class T, auto Loader, bool (*Check)(const T &) = NoContentCheck<T>>
ContentType row(bool validated = true)
{
    ContentType type;
    type.type = T::descriptor();
    type.textToBin = &ProtobufTextToBin<T, Loader>;
    type.binToText = &ProtobufBinToText<T, Loader>;
    if (validated)
        type.validate = &ValidateProtobufFileOfType<T, Loader, Check>;
    return type;
}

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

void collectUnknownFields(const Message &message, QStringList &found)
{
    const Reflection *reflection = message.GetReflection();
    const QString typeName = QString::fromStdString(message.GetDescriptor()->full_name());
    const auto &unknown = reflection->GetUnknownFields(message);
    for (int i = 0; i < unknown.field_count(); ++i) {
        const QString entry = typeName + ' ' + QString::number(unknown.field(i).number());
        if (!found.contains(entry))
            found.append(entry);
    }

    std::vector<const FieldDescriptor *> fields;
    reflection->ListFields(message, &fields);
    for (const FieldDescriptor *field : fields) {
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        if (field->is_repeated()) {
            const int count = reflection->FieldSize(message, field);
            for (int i = 0; i < count; ++i)
                collectUnknownFields(reflection->GetRepeatedMessage(message, field, i), found);
        } else {
            collectUnknownFields(reflection->GetMessage(message, field), found);
        }
    }
}

} // namespace

const QVector<ContentType> &ContentTypeTable()
{
    static const QVector<ContentType> table = makeTable();
    return table;
}

const ContentType *FindContentType(const Descriptor *type)
{
    if (!type)
        return nullptr;
    for (const ContentType &entry : ContentTypeTable()) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

QStringList UnknownFieldNumbers(const Message &message)
{
    QStringList found;
    collectUnknownFields(message, found);
    return found;
}
