#include "contentfile.h"

#include "fileoperations.h"
#include "parsedsizeestimate.h"
#include "ruravor.pb.h"
#include "savefilewrite.h"

#include <cerrno>
#include <fcntl.h>
#include <google/protobuf/arena.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/text_format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using google::protobuf::Descriptor;
using google::protobuf::FatalException;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::TextFormat;

namespace {

// Each thread has its own: a build's worker threads each log the file they work on, and
// their texts are merged in file order.
QString &errorLog()
{
    thread_local QString text;
    return text;
}

QString &currentFile()
{
    thread_local QString path;
    return path;
}

QString &parseError()
{
    thread_local QString reason;
    return reason;
}

QString &saveError()
{
    static QString reason;
    return reason;
}

// Keeps the text parser's first complaint for the log instead of letting it go to standard
// error without the file's name.
class FirstErrorCollector : public google::protobuf::io::ErrorCollector
{
public:
    void AddError(int line, google::protobuf::io::ColumnNumber column,
                  const std::string &message) override
    {
        if (!text.isEmpty())
            return;
        const QString reason = QString::fromStdString(message);
        // Lines and columns count from zero; -1 stands for the whole input.
        text = line < 0
            ? reason
            : QStringLiteral("line %1, column %2: %3").arg(line + 1).arg(column + 1).arg(reason);
    }
    void AddWarning(int, google::protobuf::io::ColumnNumber, const std::string &) override { }

    QString text;
};

// A new, empty message of the generated class of the type, on the arena when one is given;
// null for a type the generated factory does not know.
Message *newMessage(const Descriptor *type, google::protobuf::Arena *arena)
{
    if (!type)
        return nullptr;
    const Message *prototype = MessageFactory::generated_factory()->GetPrototype(type);
    return prototype ? prototype->New(arena) : nullptr;
}

// A message on an arena goes with the arena.
void dropMessage(Message *message)
{
    if (message && !message->GetArena())
        delete message;
}

bool tooLarge(qint64 size, const QString &path)
{
    if (size <= kMaxContentFileBytes)
        return false;
    qWarning() << "Content file larger than the limit of" << kMaxContentFileBytes
               << "bytes:" << path;
    parseError() =
        QStringLiteral("the file is larger than %1 MiB").arg(kMaxContentFileBytes / (1024 * 1024));
    return true;
}

// The binary encoding, all of it, with every required field; the protobuf library's own
// limits are set explicitly, as its defaults differ between versions.
bool parseBinary(Message *message, const QByteArray &bytes)
{
    // A small file cannot stand for much memory; a large one is measured before it is parsed.
    if (bytes.size() > 64 * 1024) {
        const qint64 estimate = EstimateParsedSize(bytes, message->GetDescriptor(),
                                                   kMaxParsedContentBytes, kMaxContentNestingDepth);
        if (estimate > kMaxParsedContentBytes) {
            parseError() = QStringLiteral("the file would take more than %1 MiB of memory once "
                                          "parsed")
                               .arg(kMaxParsedContentBytes / (1024 * 1024));
            return false;
        }
    }
    google::protobuf::io::ArrayInputStream input(bytes.constData(), int(bytes.size()));
    google::protobuf::io::CodedInputStream coded(&input);
    coded.SetTotalBytesLimit(kMaxContentFileBytes);
    coded.SetRecursionLimit(kMaxContentNestingDepth);
    if (message->ParseFromCodedStream(&coded) && coded.ConsumedEntireMessage())
        return true;
    parseError() = QStringLiteral("not a valid binary %1 message")
                       .arg(QString::fromStdString(message->GetTypeName()));
    return false;
}

bool parseText(Message *message, const QByteArray &bytes)
{
    google::protobuf::io::ArrayInputStream input(bytes.constData(), int(bytes.size()));
    TextFormat::Parser parser;
    FirstErrorCollector errors;
    parser.RecordErrorsTo(&errors);
    parser.SetRecursionLimit(kMaxContentNestingDepth);
    if (parser.Parse(&input, message))
        return true;
    parseError() = errors.text.isEmpty() ? QStringLiteral("not a valid text message") : errors.text;
    return false;
}

// Reads at most the size limit of a file; false (with a warning) when the file is larger.
// Reads a whole content file within the size limit, with as few calls as a file allows: one
// look at its size and, for a regular file, one read. False when it cannot be opened (openFailed
// set) or read, or is too large.
bool readContentFile(const QString &path, QByteArray *bytes, bool *openFailed)
{
    *openFailed = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *openFailed = true;
        return false;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        *openFailed = true;
        return false;
    }
    const qint64 size = S_ISREG(status.st_mode) ? qint64(status.st_size) : 0;
    bool read = !tooLarge(size, path);
    bytes->clear();
    if (read) {
        // A byte more than the size, so that a short read tells the end of a regular file;
        // a file of no known size (a pipe, a device) is read in pieces up to the limit.
        const qint64 piece = size > 0 ? size + 1 : 64 * 1024;
        for (;;) {
            const qsizetype start = bytes->size();
            bytes->resize(start + qsizetype(piece));
            const ssize_t count = ::read(fd, bytes->data() + start, size_t(piece));
            if (count < 0 && errno == EINTR) {
                bytes->resize(start);
                continue;
            }
            bytes->resize(start + qsizetype(qMax<ssize_t>(count, 0)));
            if (count < 0) {
                read = false;
                break;
            }
            if (count == 0 || (size > 0 && count < piece))
                break;
            if (tooLarge(bytes->size(), path)) {
                read = false;
                break;
            }
        }
    }
    ::close(fd);
    return read;
}

Message *parseGuarded(const QByteArray &bytes, const Descriptor *type, bool binary, bool rethrow,
                      google::protobuf::Arena *arena = nullptr)
{
    Message *message = newMessage(type, arena);
    if (!message)
        return nullptr;
    try {
        if (binary ? parseBinary(message, bytes) : parseText(message, bytes))
            return message;
    } catch (const FatalException &exception) {
        dropMessage(message);
        parseError() = QString::fromStdString(exception.message());
        if (rethrow)
            throw;
        return nullptr;
    }
    dropMessage(message);
    return nullptr;
}

// The first block of each thread's scratch arenas, kept for the next; an inner scope (a
// validation within a conversion) takes a block of its own.
constexpr size_t ScratchBlockSize = 256 * 1024;
thread_local std::vector<std::unique_ptr<char[]>> t_scratchBlocks;

} // namespace

ScratchArena::ScratchArena()
{
    if (t_scratchBlocks.empty()) {
        m_block.reset(new char[ScratchBlockSize]);
    } else {
        m_block = std::move(t_scratchBlocks.back());
        t_scratchBlocks.pop_back();
    }
    google::protobuf::ArenaOptions options;
    options.initial_block = m_block.get();
    options.initial_block_size = ScratchBlockSize;
    m_arena = std::make_unique<google::protobuf::Arena>(options);
}

ScratchArena::~ScratchArena()
{
    m_arena.reset();
    t_scratchBlocks.push_back(std::move(m_block));
}

namespace {

// LoadProtobufFile's work, the message on the arena when one is given.
Message *loadMessage(const QString &path, const Descriptor *type, ContentPackLocation location,
                     bool rethrow, google::protobuf::Arena *arena)
{
    SetCurrentFile(path);
    parseError().clear();
    if (path.isEmpty() || !type)
        return nullptr;

    if (location.zipped) {
        const QString entry = ArchiveEntryName(path, location.rootPath);
        if (!location.zip) {
            qWarning() << "Unable to read file:" << entry << "- the archive is not open";
            return nullptr;
        }
        const QByteArray bytes = ReadFile(location.zip, entry);
        if (bytes.isEmpty()) {
            parseError() =
                QStringLiteral("could not be read from the archive ") + location.rootPath;
            return nullptr;
        }
        if (tooLarge(bytes.size(), path))
            return nullptr;
        return parseGuarded(bytes, type, true, rethrow, arena);
    }

    QByteArray bytes;
    bool openFailed = false;
    if (!readContentFile(path, &bytes, &openFailed)) {
        if (openFailed && !location.binary)
            qDebug() << "error loading: " << path << " (file not found?)";
        return nullptr;
    }
    return parseGuarded(bytes, type, location.binary, rethrow, arena);
}

} // namespace

Message *LoadProtobufFile(const QString &path, const Descriptor *type, ContentPackLocation location,
                          bool rethrow, const ScratchArena &scratch)
{
    return loadMessage(path, type, location, rethrow, scratch.arena());
}

Message *LoadProtobufFile(const QString &path, const Descriptor *type, ContentPackLocation location,
                          bool rethrow)
{
    return loadMessage(path, type, location, rethrow, nullptr);
}

Message *ParseProtobufBytes(const QByteArray &bytes, const QString &path, const Descriptor *type,
                            bool rethrow)
{
    SetCurrentFile(path);
    parseError().clear();
    if (bytes.isEmpty() || tooLarge(bytes.size(), path))
        return nullptr;
    return parseGuarded(bytes, type, true, rethrow);
}

ruravor::ProjectDef *ParseProjectDef(const QByteArray &bytes, const QString &path, bool rethrow)
{
    return static_cast<ruravor::ProjectDef *>(
        ParseProtobufBytes(bytes, path, ruravor::ProjectDef::descriptor(), rethrow));
}

namespace {

// The encoding of a message that can be saved; false (with a warning) for one missing
// required fields, which could never be loaded again (and the binary serialiser aborts on it).
bool encodeMessage(const Message &message, const QString &path, bool asText, bool rethrow,
                   std::string *bytes)
{
    if (!message.IsInitialized()) {
        const std::string missing = message.InitializationErrorString();
        saveError() =
            QStringLiteral("required fields are missing: ") + QString::fromStdString(missing);
        qWarning() << "Not saved:" << path
                   << "- message missing required fields:" << QString::fromStdString(missing);
        if (rethrow)
            throw FatalException(__FILE__, __LINE__,
                                 "Can't save message of type \"" + message.GetTypeName()
                                     + "\" because it is missing required fields: " + missing);
        return false;
    }
    try {
        return asText ? TextFormat::PrintToString(message, bytes)
                      : message.SerializeToString(bytes);
    } catch (const FatalException &) {
        if (rethrow)
            throw;
        return false;
    }
}

} // namespace

bool EncodeProtobufMessage(const Message &message, const QString &path, bool asText,
                           QByteArray *bytes, QString *reason)
{
    std::string encoded;
    saveError().clear();
    if (!encodeMessage(message, path, asText, false, &encoded)) {
        *reason = saveError().isEmpty() ? QStringLiteral("the content could not be encoded")
                                        : saveError();
        return false;
    }
    *bytes = QByteArray::fromStdString(encoded);
    return true;
}

bool SaveProtobufOutput(const Message &message, const QString &path, bool asText,
                        qint64 *writtenSize)
{
    SetCurrentFile(path);
    std::string bytes;
    if (!encodeMessage(message, path, asText, false, &bytes))
        return false;
    if (!WriteOutputFile(path, QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))))
        return false;
    if (writtenSize)
        *writtenSize = qint64(bytes.size());
    return true;
}

QString LastParseError()
{
    return parseError();
}

QString LastSaveError()
{
    return saveError();
}

QString SaveFailureReason(const QFileDevice &file)
{
#ifdef Q_OS_UNIX
    // A save file refuses a read-only original before it asks the system, in words of its own:
    // the system's reason is what the user can act on.
    const QString path = file.fileName();
    if (!file.isOpen() && !path.isEmpty() && QFileInfo(path).isFile()
        && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return qt_error_string(errno);
#endif
    const QString reason = file.errorString();
    return reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}

bool WriteAllBytes(QFileDevice *file, const char *data, qint64 size)
{
    // A full disk shows as a short write first; the write after it gives the reason.
    qint64 written = 0;
    while (written < size) {
        const qint64 step = file->write(data + written, size - written);
        if (step <= 0) {
            saveError() = SaveFailureReason(*file);
            return false;
        }
        written += step;
    }
    return true;
}

bool CommitSaveFile(QSaveFile *file)
{
    if (file->commit())
        return true;
    saveError() = SaveFailureReason(*file);
    return false;
}

bool SaveProtobufFile(const Message &message, const QString &path, bool asText, bool rethrow)
{
    QSaveFile file(path);
    if (!WriteProtobufFile(message, &file, asText, rethrow))
        return false;
    return CommitSaveFile(&file);
}

bool WriteProtobufFile(const Message &message, QSaveFile *file, bool asText, bool rethrow)
{
    const QString path = file->fileName();
    SetCurrentFile(path);
    saveError().clear();
    std::string bytes;
    if (!encodeMessage(message, path, asText, rethrow, &bytes))
        return false;

    // Unbuffered: a write that does not all reach the disk is seen here, not lost in a flush
    // whose failure the commit would not notice.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        saveError() = SaveFailureReason(*file);
        if (asText)
            qDebug() << QString(QStringLiteral("Error opening ") + path
                                + QStringLiteral(" for write"));
        return false;
    }
    if (!WriteAllBytes(file, bytes.data(), qint64(bytes.size()))) {
        file->cancelWriting();
        return false;
    }
    return true;
}

QString DataFileExtension(bool binary)
{
    return binary ? QStringLiteral(".bytes") : QStringLiteral(".txt");
}

void AppendErrorLog(const QString &text)
{
    errorLog().append(text);
}

void SetErrorLog(const QString &text)
{
    errorLog() = text;
}

QString GetErrorLog()
{
    return errorLog();
}

void SetCurrentFile(const QString &path)
{
    currentFile() = path;
}

QString GetCurrentFile()
{
    return currentFile();
}

#define DUSKWIREL_TYPED_LOADER(Loader, Type) \
    ruravor::Type *Loader(const QString &path, ContentPackLocation location) \
    { \
        return static_cast<ruravor::Type *>( \
            LoadProtobufFile(path, ruravor::Type::descriptor(), location, false)); \
    }

DUSKWIREL_TYPED_LOADER(LoadPropDef, PropDef)
DUSKWIREL_TYPED_LOADER(LoadConversation, Conversation)
DUSKWIREL_TYPED_LOADER(LoadProjectDef, ProjectDef)
DUSKWIREL_TYPED_LOADER(LoadItemDef, ItemDef)
DUSKWIREL_TYPED_LOADER(LoadCharacter, Character)
DUSKWIREL_TYPED_LOADER(LoadCharacterInstance, CharacterInstance)
DUSKWIREL_TYPED_LOADER(LoadEquipmentSheet, EquipmentSheet)
DUSKWIREL_TYPED_LOADER(LoadMapDef, MapDef)
DUSKWIREL_TYPED_LOADER(LoadSceneDef, SceneDef)
DUSKWIREL_TYPED_LOADER(LoadAbilityDef, AbilityDef)
DUSKWIREL_TYPED_LOADER(LoadModeDef, ModeDef)
DUSKWIREL_TYPED_LOADER(LoadTopic, Topic)
DUSKWIREL_TYPED_LOADER(LoadObjectiveArchetype, ObjectiveArchetype)
DUSKWIREL_TYPED_LOADER(LoadStoryDef, StoryDef)
DUSKWIREL_TYPED_LOADER(LoadAmbienceTemplate, AmbienceTemplate)
DUSKWIREL_TYPED_LOADER(LoadSubMixGroup, SubMixGroup)
DUSKWIREL_TYPED_LOADER(LoadPortraitList, PortraitList)
DUSKWIREL_TYPED_LOADER(LoadHiringSet, HiringSet)
DUSKWIREL_TYPED_LOADER(LoadNameSet, NameSet)
DUSKWIREL_TYPED_LOADER(LoadPortraitCodeList, PortraitCodeList)
DUSKWIREL_TYPED_LOADER(LoadTsLibrary, TsLibrary)
DUSKWIREL_TYPED_LOADER(LoadCharacterPrefabLibrary, CharacterPrefabLibrary)
DUSKWIREL_TYPED_LOADER(LoadSoundLibrary, SoundLibrary)
DUSKWIREL_TYPED_LOADER(LoadAnimationModifierList, AnimationModifierList)
DUSKWIREL_TYPED_LOADER(LoadBackerPCLibrary, BackerPCLibrary)
DUSKWIREL_TYPED_LOADER(LoadManifest, Manifest)
DUSKWIREL_TYPED_LOADER(LoadTotemList, TotemList)
DUSKWIREL_TYPED_LOADER(LoadCharacterVariant, CharacterVariant)
DUSKWIREL_TYPED_LOADER(LoadStringList, StringList)
