/*
 * Routes one content file of a localisation run to the collector for its message type.
 * localizeFile looks the type up in a static table and calls that row's loader, which parses the
 * file and passes the message to the matching localizeMessage overload. The full path is used for
 * loading; a copy without its extension serves only to build references. A type without a row
 * makes the file fail.
 */
#include "localizefile.h"

#include "ruravor.pb.h"

#include <vector>

#include <QFileInfo>

namespace {

using Localizer = bool (*)(const QString &, const QString &, const QString &, ContentPackLocation,
                           const SceneEditorLibraries *);

struct DispatchRow
{
    // Compared by address: a generated message class has one descriptor for the whole process.
    const google::protobuf::Descriptor *type;
    const char *dataFolder;
    Localizer localize;
};

// T fixes both the descriptor and the loader, so a row cannot join one type to another's loader.
// The static_cast in localizeMessageFile relies on that.
template<typename T> DispatchRow row(const char *dataFolder)
{
    return { T::descriptor(), dataFolder, &localizeMessageFile<T> };
}

const std::vector<DispatchRow> &dispatchTable()
{
    static const std::vector<DispatchRow> table = {
        row<ruravor::PropDef>("/data/props"),
        row<ruravor::Conversation>("/data/convos"),
        row<ruravor::ItemDef>("/data/items"),
        row<ruravor::Character>("/data/chars"),
        row<ruravor::CharacterInstance>("/data/chars"),
        row<ruravor::EquipmentSheet>("/data/chars"),
        row<ruravor::MapDef>("/data/maps"),
        row<ruravor::SceneDef>("/data/scenes"),
        row<ruravor::AbilityDef>("/data/abilities"),
        row<ruravor::ModeDef>("/data/modes"),
        row<ruravor::Topic>("/data/topics"),
        row<ruravor::ObjectiveArchetype>("/data/ai"),
        row<ruravor::StoryDef>("/data/stories"),
        row<ruravor::AmbienceTemplate>("/data/ambience"),
        row<ruravor::SubMixGroup>("/data/misc"),
        row<ruravor::PortraitList>("/data/portraits"),
        row<ruravor::HiringSet>("/data/hiring"),
        row<ruravor::NameSet>("/data/misc"),
        row<ruravor::PortraitCodeList>("/data/portraits"),
        row<ruravor::ProjectDef>(""),
        row<ruravor::TsLibrary>("/data/misc"),
        row<ruravor::CharacterPrefabLibrary>("/data/misc"),
        row<ruravor::SoundLibrary>("/data/misc"),
        row<ruravor::AnimationModifierList>("/data/misc"),
        row<ruravor::BackerPCLibrary>("/data/misc"),
        row<ruravor::Manifest>("/data/misc"),
        row<ruravor::TotemList>("/data/totems"),
        // Character variants hold no text, but a pack that has them must still localise.
        row<ruravor::CharacterVariant>("/data/chars"),
    };
    return table;
}

} // namespace

bool localizeFile(const QString &path, const google::protobuf::Descriptor *type,
                  ContentPackLocation location, const SceneEditorLibraries *libraries)
{
    QString stripped = path;
    // A text file and its binary twin must get the same reference: "/pack/data/items/a.txt" and
    // "/pack/data/items/a.bytes" both give the name "a", hence the prefix "/data/items/a".
    stripped.remove(QLatin1String(".txt"), Qt::CaseSensitive);
    stripped.remove(QLatin1String(".bytes"), Qt::CaseSensitive);
    const QString fileName = QFileInfo(stripped).fileName();

    for (const DispatchRow &row : dispatchTable()) {
        if (row.type != type)
            continue;
        // The project file's texts are referenced from the pack root alone: "/".
        if (type == ruravor::ProjectDef::descriptor())
            return row.localize(path, QString(), QString(), location, libraries);
        return row.localize(path, fileName, QString::fromLatin1(row.dataFolder), location,
                            libraries);
    }
    qWarning("Localization error: unrecognized format: %s", path.toLocal8Bit().constData());
    appendLocalizationError(QObject::tr("Localization error: unrecognized format: ") + path
                            + QLatin1Char('\n'));
    // localizeContentPack counts this as an error, and a single error keeps the template from
    // being written.
    return false;
}
