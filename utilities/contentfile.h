#pragma once

#include "contentpacklocation.h"

#include <memory>

#include <QByteArray>
#include <QString>

class QFileDevice;
class QSaveFile;

namespace google::protobuf {
class Arena;
class Descriptor;
class Message;
} // namespace google::protobuf

namespace ruravor {
class AbilityDef;
class AmbienceTemplate;
class AnimationModifierList;
class BackerPCLibrary;
class Character;
class CharacterInstance;
class CharacterPrefabLibrary;
class CharacterVariant;
class Conversation;
class EquipmentSheet;
class HiringSet;
class ItemDef;
class Manifest;
class MapDef;
class ModeDef;
class NameSet;
class ObjectiveArchetype;
class PortraitCodeList;
class PortraitList;
class ProjectDef;
class PropDef;
class SceneDef;
class SoundLibrary;
class StoryDef;
class StringList;
class SubMixGroup;
class Topic;
class TotemList;
class TsLibrary;
} // namespace ruravor

// Parser limits for content files, text and binary alike: larger or deeper input is refused.
constexpr int kMaxContentFileBytes = 64 * 1024 * 1024;
constexpr int kMaxContentNestingDepth = 100;
// What parsing one binary content file may cost in memory, estimated before it is parsed.
constexpr qint64 kMaxParsedContentBytes = 256 * 1024 * 1024;

// Loads a message of the given type from a content file: an entry of the location's archive
// when it is zipped (always binary), else a ".bytes" file when the location is binary, else a
// text file. The caller owns the result; null on any failure. With rethrow false no exception
// leaves; with rethrow true a protobuf FatalException raised while parsing is passed on.
google::protobuf::Message *LoadProtobufFile(const QString &path,
                                            const google::protobuf::Descriptor *type,
                                            ContentPackLocation location = ContentPackLocation(),
                                            bool rethrow = false);

// Room on this thread for the messages of one look at a file (a build's conversion, a
// validation): a message loaded into it lives until the scope ends and is never deleted by
// hand. Parsing into it spares a call to the allocator for every message inside; its first
// block is kept by the thread for the next scope, so that one file after another reuses it.
class ScratchArena
{
public:
    ScratchArena();
    ~ScratchArena();
    ScratchArena(const ScratchArena &) = delete;
    ScratchArena &operator=(const ScratchArena &) = delete;

    google::protobuf::Arena *arena() const { return m_arena.get(); }

private:
    std::unique_ptr<char[]> m_block;
    std::unique_ptr<google::protobuf::Arena> m_arena;
};

// LoadProtobufFile with the message on the scratch arena.
google::protobuf::Message *LoadProtobufFile(const QString &path,
                                            const google::protobuf::Descriptor *type,
                                            ContentPackLocation location, bool rethrow,
                                            const ScratchArena &scratch);

// Parses the binary encoding of a message of the given type; path only names the current file.
google::protobuf::Message *ParseProtobufBytes(const QByteArray &bytes, const QString &path,
                                              const google::protobuf::Descriptor *type,
                                              bool rethrow = false);

ruravor::ProjectDef *ParseProjectDef(const QByteArray &bytes, const QString &path,
                                     bool rethrow = false);

// Writes the message as text or binary through a temporary file: the old file stays intact
// when anything fails. A message missing required fields is refused (false, a warning line
// naming the fields); with rethrow true the refusal is also thrown as a FatalException.
bool SaveProtobufFile(const google::protobuf::Message &message, const QString &path, bool asText,
                      bool rethrow = false);

// As SaveProtobufFile, into a save file left open and uncommitted: the caller commits it, or
// drops it to keep the old file, once related files were written too.
bool WriteProtobufFile(const google::protobuf::Message &message, QSaveFile *file, bool asText,
                       bool rethrow = false);

// The bytes a save of the message to path writes, as text or binary; false with the reason
// when it cannot be saved (required fields missing).
bool EncodeProtobufMessage(const google::protobuf::Message &message, const QString &path,
                           bool asText, QByteArray *bytes, QString *reason);

// Why the most recent SaveProtobufFile, WriteProtobufFile or CommitSaveFile failed: the
// operating system's reason (disk full, permission, a folder in the way, a name too long), or
// the fields a message lacks. Empty after a success.
QString LastSaveError();
// The operating system's reason for a failed write of the file, never empty.
QString SaveFailureReason(const QFileDevice &file);
// Commits the save file; on failure LastSaveError says why and the old file stays.
bool CommitSaveFile(QSaveFile *file);

// As SaveProtobufFile, for the regenerable outputs of a build or an unpacking: written with
// WriteOutputFile, so without a flush of its own, and a link at the path is replaced. The size
// written goes to writtenSize when it is given.
bool SaveProtobufOutput(const google::protobuf::Message &message, const QString &path, bool asText,
                        qint64 *writtenSize = nullptr);

// Why the most recent load or parse of a content file that was there failed to parse: the
// parser's line, column and reason for text, a short reason for binary. Empty after a success
// and when the file could not be found or opened.
QString LastParseError();

// ".bytes" for binary packs, ".txt" for text packs.
QString DataFileExtension(bool binary);

// The process-wide log text of the content pipelines.
void AppendErrorLog(const QString &text);
void SetErrorLog(const QString &text);
QString GetErrorLog();

// The path of the content file most recently loaded, parsed or saved.
void SetCurrentFile(const QString &path);
QString GetCurrentFile();

// Typed loaders: LoadProtobufFile with the loader's type and rethrow false.
ruravor::PropDef *LoadPropDef(const QString &path, ContentPackLocation location = {});
ruravor::Conversation *LoadConversation(const QString &path, ContentPackLocation location = {});
ruravor::ProjectDef *LoadProjectDef(const QString &path, ContentPackLocation location = {});
ruravor::ItemDef *LoadItemDef(const QString &path, ContentPackLocation location = {});
ruravor::Character *LoadCharacter(const QString &path, ContentPackLocation location = {});
ruravor::CharacterInstance *LoadCharacterInstance(const QString &path,
                                                  ContentPackLocation location = {});
ruravor::EquipmentSheet *LoadEquipmentSheet(const QString &path, ContentPackLocation location = {});
ruravor::MapDef *LoadMapDef(const QString &path, ContentPackLocation location = {});
ruravor::SceneDef *LoadSceneDef(const QString &path, ContentPackLocation location = {});
ruravor::AbilityDef *LoadAbilityDef(const QString &path, ContentPackLocation location = {});
ruravor::ModeDef *LoadModeDef(const QString &path, ContentPackLocation location = {});
ruravor::Topic *LoadTopic(const QString &path, ContentPackLocation location = {});
ruravor::ObjectiveArchetype *LoadObjectiveArchetype(const QString &path,
                                                    ContentPackLocation location = {});
ruravor::StoryDef *LoadStoryDef(const QString &path, ContentPackLocation location = {});
ruravor::AmbienceTemplate *LoadAmbienceTemplate(const QString &path,
                                                ContentPackLocation location = {});
ruravor::SubMixGroup *LoadSubMixGroup(const QString &path, ContentPackLocation location = {});
ruravor::PortraitList *LoadPortraitList(const QString &path, ContentPackLocation location = {});
ruravor::HiringSet *LoadHiringSet(const QString &path, ContentPackLocation location = {});
ruravor::NameSet *LoadNameSet(const QString &path, ContentPackLocation location = {});
ruravor::PortraitCodeList *LoadPortraitCodeList(const QString &path,
                                                ContentPackLocation location = {});
ruravor::TsLibrary *LoadTsLibrary(const QString &path, ContentPackLocation location = {});
ruravor::CharacterPrefabLibrary *LoadCharacterPrefabLibrary(const QString &path,
                                                            ContentPackLocation location = {});
ruravor::SoundLibrary *LoadSoundLibrary(const QString &path, ContentPackLocation location = {});
ruravor::AnimationModifierList *LoadAnimationModifierList(const QString &path,
                                                          ContentPackLocation location = {});
ruravor::BackerPCLibrary *LoadBackerPCLibrary(const QString &path,
                                              ContentPackLocation location = {});
ruravor::Manifest *LoadManifest(const QString &path, ContentPackLocation location = {});
ruravor::TotemList *LoadTotemList(const QString &path, ContentPackLocation location = {});
ruravor::CharacterVariant *LoadCharacterVariant(const QString &path,
                                                ContentPackLocation location = {});
ruravor::StringList *LoadStringList(const QString &path, ContentPackLocation location = {});
