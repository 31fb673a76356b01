#include "buildrecord.h"

#include "contentfile.h"
#include "contentpackbuildoptions.h"
#include "filejobs.h"
#include "fileoperations.h"
#include "folderfilestatus.h"
#include "folderlisting.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QMutex>
#include <QStandardPaths>

extern char **environ;

// What a build said while it was listened to, passed on to the handler before.
class BuildRecordListener
{
public:
    struct Said
    {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

    QtMessageHandler previous = nullptr;
    QMutex mutex;
    std::vector<Said> said;
};

namespace {

const char Magic[4] = { 'D', 'W', 'B', 'R' };
const quint32 Version = 2;

std::atomic<BuildRecordListener *> activeListener { nullptr };

// Set while what the thread says is this build's alone.
thread_local int t_asideDepth = 0;

void listen(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QtMessageHandler previous = nullptr;
    if (BuildRecordListener *listener = activeListener.load()) {
        QMutexLocker lock(&listener->mutex);
        if (t_asideDepth == 0)
            listener->said.push_back({ type, QByteArray(context.category), text });
        previous = listener->previous;
    }
    if (previous)
        previous(type, context, text);
}

// A file's or folder's status as far as a change shows in it. The status change time moves
// with every write, rename, link and change of mode or times, and cannot be set back.
struct Status
{
    quint64 device = 0;
    quint64 inode = 0;
    quint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;
    quint32 mode = 0;
    quint32 present = 0;

    bool operator==(const Status &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified == other.modified && changed == other.changed && mode == other.mode
            && present == other.present;
    }
};
static_assert(sizeof(Status) == 48, "a status is stored as it lies in memory");

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

Status statusOf(const struct stat &status)
{
    Status result;
    result.device = status.st_dev;
    result.inode = status.st_ino;
    result.size = quint64(status.st_size);
    result.modified = nanoseconds(status.st_mtim);
    result.changed = nanoseconds(status.st_ctim);
    result.mode = status.st_mode;
    result.present = 1;
    return result;
}

// Links followed; a missing entry has a status of its own.
Status statusAt(int folder, const char *name)
{
    struct stat status;
    if (::fstatat(folder, name, &status, 0) != 0)
        return Status();
    return statusOf(status);
}

bool changedAfter(const Status &status, qint64 moment)
{
    return status.present && (status.modified >= moment || status.changed >= moment);
}

// Whether the path is the folder or lies below it.
bool liesInside(const QByteArray &path, const QByteArray &folder)
{
    return path.startsWith(folder)
        && (path.size() == folder.size() || path.at(folder.size()) == '/' || folder.endsWith('/'));
}

struct FolderNote
{
    QByteArray path;
    Status own;
    std::vector<std::pair<QByteArray, Status>> entries;
};

// The status of what a build read, folder by folder: the folders are listed first, each folder's
// own status taken before its listing, so that a change to the listing dates the folder later;
// then the status of every entry, on several threads.
class Notes
{
public:
    // Every folder below path (links to folders named, not followed, as the index reads a
    // pack), with the status of each file when files is set; hidden entries only when hidden is
    // set, as the readers of each tree list them.
    void tree(const QByteArray &path, bool files, bool hidden)
    {
        std::vector<QByteArray> below;
        FolderNote *note = readFolder(path);
        if (!note)
            return;
        const size_t index = size_t(note - m_folders.data());
        const bool listed =
            ForEachFolderName(path.constData(), hidden, [&](const char *name, bool isFolder) {
                if (isFolder)
                    below.emplace_back(name);
                else if (files)
                    m_folders[index].entries.emplace_back(QByteArray(name), Status());
            });
        m_complete = m_complete && listed;
        for (const QByteArray &name : below)
            tree(path + '/' + name, files, hidden);
    }

    // A folder looked in for packs: its entries, and the entries of each folder in it, hidden
    // ones left out as the discovery leaves them out.
    void packsFolder(const QByteArray &path)
    {
        std::vector<QByteArray> folders;
        if (!entriesOf(path, &folders))
            return;
        for (const QByteArray &name : folders)
            entriesOf(path + '/' + name, nullptr);
    }

    // One file (or folder, as an entry of the folder it lies in), present or not.
    void file(const QByteArray &path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0) {
            m_complete = false;
            return;
        }
        const QByteArray parent = slash == 0 ? QByteArray("/") : path.left(slash);
        struct stat own;
        const Status parentStatus =
            ::stat(parent.constData(), &own) == 0 ? statusOf(own) : Status();
        folder(parent, parentStatus).entries.emplace_back(path.mid(slash + 1), Status());
    }

    // The status of every entry noted, each looked up in its open folder, in runs of a few
    // hundred on up to threads threads.
    void takeStatuses(int threads)
    {
        struct Run
        {
            size_t note;
            size_t begin;
            size_t end;
        };
        std::vector<Run> runs;
        const size_t RunLength = 256;
        for (size_t n = 0; n < m_folders.size(); ++n) {
            const size_t count = m_folders[n].entries.size();
            for (size_t begin = 0; begin < count; begin += RunLength)
                runs.push_back({ n, begin, std::min(count, begin + RunLength) });
        }
        FileJobs::forEachItem(int(runs.size()), threads, [&](int item) {
            const Run &run = runs[size_t(item)];
            FolderNote &note = m_folders[run.note];
            const int descriptor = ::open(note.path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            for (size_t i = run.begin; i < run.end; ++i) {
                auto &entry = note.entries[i];
                entry.second =
                    descriptor >= 0 ? statusAt(descriptor, entry.first.constData()) : Status();
            }
            if (descriptor >= 0)
                ::close(descriptor);
        });
    }

    // False when something could not be looked at in a way a later look could repeat.
    bool complete() const { return m_complete; }

    // True when anything noted (but what lies in the folder skipped or below it, when given)
    // changed at or after the moment given.
    bool changedSince(qint64 moment, const QByteArray &skipped = QByteArray()) const
    {
        for (const FolderNote &note : m_folders) {
            if (!skipped.isEmpty() && liesInside(note.path, skipped))
                continue;
            if (changedAfter(note.own, moment))
                return true;
            for (const auto &entry : note.entries) {
                if (changedAfter(entry.second, moment))
                    return true;
            }
        }
        return false;
    }

    const std::vector<FolderNote> &folders() const { return m_folders; }

    // Each folder's entries in name order, each once.
    const std::vector<FolderNote> &sorted()
    {
        for (FolderNote &note : m_folders) {
            auto &entries = note.entries;
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            entries.erase(
                std::unique(entries.begin(), entries.end(),
                            [](const auto &a, const auto &b) { return a.first == b.first; }),
                entries.end());
        }
        m_index.clear();
        return m_folders;
    }

private:
    FolderNote &folder(const QByteArray &path, const Status &own)
    {
        const auto found = m_index.constFind(path);
        if (found != m_index.cend())
            return m_folders[*found];
        m_index.insert(path, m_folders.size());
        m_folders.push_back(FolderNote { path, own, {} });
        return m_folders.back();
    }

    // Every entry of the folder at path (links followed, as the discovery follows them); the
    // names of those that are folders into folders when asked.
    bool entriesOf(const QByteArray &path, std::vector<QByteArray> *folders)
    {
        FolderNote *note = readFolder(path);
        if (!note)
            return false;
        QList<FolderEntry> entries;
        if (!ListFolder(QFile::decodeName(path), &entries, false)) {
            m_complete = false;
            return false;
        }
        for (const FolderEntry &entry : std::as_const(entries)) {
            const QByteArray name = QFile::encodeName(entry.name);
            note->entries.emplace_back(name, Status());
            if (folders && entry.isDir)
                folders->push_back(name);
        }
        return true;
    }

    // Notes the folder at path with its status, taken before it is listed; a path that is no
    // folder is noted as a file, and null returned.
    FolderNote *readFolder(const QByteArray &path)
    {
        const int descriptor = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) {
            file(path);
            return nullptr;
        }
        struct stat own;
        const bool looked = ::fstat(descriptor, &own) == 0;
        ::close(descriptor);
        if (!looked) {
            m_complete = false;
            return nullptr;
        }
        return &folder(path, statusOf(own));
    }

    std::vector<FolderNote> m_folders;
    QHash<QByteArray, size_t> m_index;
    bool m_complete = true;
};

// FNV-1a, a word at a time, over the record, so that a damaged one is never taken for a
// current one. Fed in pieces whose sizes are whole words but for the last.
class Checksum
{
public:
    void words(const char *data, qsizetype size)
    {
        qsizetype i = 0;
        for (; i + 8 <= size; i += 8) {
            quint64 word;
            std::memcpy(&word, data + i, sizeof word);
            m_hash = (m_hash ^ word) * 1099511628211ull;
        }
        for (; i < size; ++i)
            m_hash = (m_hash ^ quint8(data[i])) * 1099511628211ull;
    }
    quint64 value() const { return m_hash; }

private:
    quint64 m_hash = 14695981039346656037ull;
};

quint64 checksum(const char *data, qsizetype size)
{
    Checksum sum;
    sum.words(data, size);
    return sum.value();
}

// Writes a record to a file as it is made, a block at a time, its checksum last.
class Writer
{
public:
    explicit Writer(int descriptor)
        : m_descriptor(descriptor)
    {
        m_buffer.reserve(BlockSize + 64);
    }

    void raw(const void *data, size_t size)
    {
        m_buffer.append(static_cast<const char *>(data), qsizetype(size));
        if (m_buffer.size() >= BlockSize)
            drain(false);
    }
    void number(quint32 value) { raw(&value, sizeof value); }
    // With a terminating zero, counted in the size.
    void bytes(const QByteArray &value)
    {
        number(quint32(value.size() + 1));
        raw(value.constData(), size_t(value.size()) + 1);
    }
    void status(const Status &value) { raw(&value, sizeof value); }
    // False when a write failed.
    bool finish()
    {
        drain(true);
        const quint64 sum = m_sum.value();
        m_buffer.append(reinterpret_cast<const char *>(&sum), sizeof sum);
        write(m_buffer.size());
        return m_ok;
    }

private:
    static constexpr qsizetype BlockSize = 64 * 1024;

    // Sums and writes what is buffered, but for a part word unless all is set.
    void drain(bool all)
    {
        const qsizetype size = all ? m_buffer.size() : m_buffer.size() & ~qsizetype(7);
        m_sum.words(m_buffer.constData(), size);
        write(size);
    }

    void write(qsizetype size)
    {
        qsizetype done = 0;
        while (m_ok && done < size) {
            const ssize_t count =
                ::write(m_descriptor, m_buffer.constData() + done, size_t(size - done));
            if (count < 0 && errno == EINTR)
                continue;
            m_ok = count > 0;
            done += qMax<ssize_t>(count, 0);
        }
        m_buffer.remove(0, size);
    }

    int m_descriptor;
    QByteArray m_buffer;
    Checksum m_sum;
    bool m_ok = true;
};

// Reads a record in place. Names and paths are stored with their terminating zero, so that
// the status calls take them where they lie.
class Reader
{
public:
    Reader(const char *data, size_t size)
        : m_data(data)
        , m_end(size)
    {
    }

    bool raw(void *data, size_t size)
    {
        if (size > m_end - m_position)
            return false;
        std::memcpy(data, m_data + m_position, size);
        m_position += size;
        return true;
    }
    bool number(quint32 *value) { return raw(value, sizeof *value); }
    bool skip(size_t size)
    {
        if (size > m_end - m_position)
            return false;
        m_position += size;
        return true;
    }
    // A zero-terminated name in place: size counts the zero.
    bool name(const char **data, quint32 *size)
    {
        if (!number(size) || *size == 0 || *size > m_end - m_position
            || m_data[m_position + *size - 1] != '\0')
            return false;
        *data = m_data + m_position;
        m_position += *size;
        return true;
    }
    bool bytes(QByteArray *value)
    {
        const char *data = nullptr;
        quint32 size = 0;
        if (!name(&data, &size))
            return false;
        *value = QByteArray(data, size - 1);
        return true;
    }
    bool status(Status *value) { return raw(value, sizeof *value); }

    // Checks the sum at the end; what follows reads up to it.
    bool intact()
    {
        quint64 sum = 0;
        if (m_end < sizeof sum)
            return false;
        m_end -= sizeof sum;
        std::memcpy(&sum, m_data + m_end, sizeof sum);
        return sum == checksum(m_data, qsizetype(m_end));
    }
    size_t position() const { return m_position; }
    void seek(size_t position) { m_position = std::min(position, m_end); }
    bool atEnd() const { return m_position == m_end; }

private:
    const char *m_data;
    size_t m_end;
    size_t m_position = 0;
};

// A record mapped into memory, read only.
class MappedFile
{
public:
    explicit MappedFile(const QString &path)
    {
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return;
        struct stat status;
        if (::fstat(descriptor, &status) == 0 && status.st_size > 0) {
            void *data =
                ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (data != MAP_FAILED) {
                m_data = static_cast<const char *>(data);
                m_size = size_t(status.st_size);
            }
        }
        ::close(descriptor);
    }
    ~MappedFile()
    {
        if (m_data)
            ::munmap(const_cast<char *>(m_data), m_size);
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    const char *data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const char *m_data = nullptr;
    size_t m_size = 0;
};

// What else decides what the build does and says: the program, the working folder, the
// options (not the number of threads) and the environment (which places the user's folders,
// picks the game's and shapes the messages).
QByteArray buildKey(const QString &srcDir, const QString &outDir, const QString &sourcePath,
                    const QString &outputPath, const ContentPackBuildOptions &options)
{
    QByteArray key;
    struct stat program;
    if (::stat("/proc/self/exe", &program) != 0)
        return QByteArray();
    const Status programStatus = statusOf(program);
    key.append(reinterpret_cast<const char *>(&programStatus), sizeof programStatus);
    const QStringList texts { srcDir,
                              outDir,
                              sourcePath,
                              outputPath,
                              QDir::currentPath(),
                              options.hiResDir,
                              options.resizeCommand,
                              QString::number(options.verbosity) };
    for (const QString &text : texts)
        key += text.toUtf8() + '\0';
    for (const bool flag : { options.validate, options.showDialogs, options.fast,
                             options.deleteStale, options.noHiRes, options.noPropArt })
        key += flag ? '1' : '0';
    key += '\0';
    std::vector<QByteArray> variables;
    for (char **variable = environ; variable && *variable; ++variable) {
        const QByteArray entry(*variable);
        // The shell's own bookkeeping, which changes from one command to the next.
        if (entry.startsWith("_=") || entry.startsWith("OLDPWD=") || entry.startsWith("SHLVL="))
            continue;
        variables.push_back(entry);
    }
    std::sort(variables.begin(), variables.end());
    for (const QByteArray &variable : variables)
        key += variable + '\0';
    return key;
}

// Where Qt reads the rules for which messages are said.
QStringList loggingRuleFiles()
{
    QStringList files { QLibraryInfo::path(QLibraryInfo::DataPath)
                        + QStringLiteral("/qtlogging.ini") };
    const QStringList configFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString &folder : configFolders)
        files << folder + QStringLiteral("/QtProject/qtlogging.ini");
    const QString named = qEnvironmentVariable("QT_LOGGING_CONF");
    if (!named.isEmpty())
        files << QDir(named).absolutePath();
    return files;
}

bool messageTypeKept(quint32 type)
{
    return type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg || type == QtCriticalMsg;
}

// Each pair of source and output folders built leaves a record, a megabyte or more for a large
// pack: beyond this many, the ones least recently kept or replayed go.
const int KeptRecords = 32;

void pruneRecords(const QString &folder, const QString &kept)
{
    // A suffix test rather than a name filter, which would compile a regular expression.
    QFileInfoList records = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
    records.removeIf([](const QFileInfo &record) {
        return !record.fileName().endsWith(QLatin1String(".record"), Qt::CaseInsensitive);
    });
    for (qsizetype i = KeptRecords; i < records.size(); ++i) {
        if (records.at(i).filePath() != kept)
            QFile::remove(records.at(i).filePath());
    }
}

} // namespace

struct BuildRecord::Noting
{
    Notes notes;
    bool overlapping = false; // the output lies in or around a folder read
    std::unique_ptr<FileJobs::Background> background;
};

BuildRecord::BuildRecord(const QString &srcDir, const QString &outDir, const QString &sourcePath,
                         const QString &outputPath, const ContentPackBuildOptions &options)
    : m_key(buildKey(srcDir, outDir, sourcePath, outputPath, options))
    , m_sourcePath(sourcePath)
    , m_outputPath(outputPath)
    , m_artFolder(options.hiResDir.isEmpty() ? QString() : QDir(options.hiResDir).absolutePath())
    , m_startedAt(FileClockNow())
    , m_threads(options.jobs)
{
    const QString base = folder();
    if (!base.isEmpty() && !m_key.isEmpty()) {
        const QByteArray pair = (sourcePath + QChar(0) + outputPath).toUtf8();
        m_file = base + QLatin1Char('/')
            + QString::fromLatin1(QCryptographicHash::hash(pair, QCryptographicHash::Sha1).toHex())
            + QStringLiteral(".record");
    }
}

BuildRecord::~BuildRecord()
{
    if (m_listening) {
        activeListener.store(nullptr);
        qInstallMessageHandler(m_listening->previous);
    }
}

QString BuildRecord::folder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/builds");
}

bool BuildRecord::replay()
{
    if (m_file.isEmpty())
        return false;
    const MappedFile file(m_file);
    if (!file.data())
        return false;

    Reader reader(file.data(), file.size());
    char magic[sizeof Magic];
    quint32 version = 0;
    QByteArray key;
    if (!reader.intact() || !reader.raw(magic, sizeof magic)
        || std::memcmp(magic, Magic, sizeof Magic) != 0 || !reader.number(&version)
        || version != Version || !reader.bytes(&key) || key != m_key)
        return false;
    // The record is this build's: its status calls want the threads, which come up while the
    // rest of it is read.
    FileJobs::startThreads(m_threads);

    quint32 saidCount = 0;
    if (!reader.number(&saidCount))
        return false;
    std::vector<BuildRecordListener::Said> said;
    for (quint32 i = 0; i < saidCount; ++i) {
        quint32 type = 0;
        QByteArray category;
        QByteArray text;
        if (!reader.number(&type) || !messageTypeKept(type) || !reader.bytes(&category)
            || !reader.bytes(&text))
            return false;
        said.push_back({ QtMsgType(type), category, QString::fromUtf8(text) });
    }
    QByteArray log;
    quint32 folderCount = 0;
    if (!reader.bytes(&log) || !reader.number(&folderCount))
        return false;

    // Every folder and entry as it was: one status call each, relative to the open folder, on
    // every core in runs of a few hundred entries. One pass here finds where the runs begin.
    struct Run
    {
        const char *folder;
        Status own;
        bool withOwn;
        size_t position; // of its first entry
        quint32 count;
    };
    std::vector<Run> runs;
    const quint32 RunLength = 256;
    for (quint32 i = 0; i < folderCount; ++i) {
        const char *path = nullptr;
        quint32 pathSize = 0;
        Status own;
        quint32 entryCount = 0;
        if (!reader.name(&path, &pathSize) || !reader.status(&own) || !reader.number(&entryCount))
            return false;
        quint32 done = 0;
        do {
            Run run { path, own, done == 0, reader.position(), 0 };
            for (; run.count < RunLength && done < entryCount; ++run.count, ++done) {
                const char *name = nullptr;
                quint32 size = 0;
                if (!reader.name(&name, &size) || size > NAME_MAX + 1
                    || !reader.skip(sizeof(Status)))
                    return false;
            }
            runs.push_back(run);
        } while (done < entryCount);
    }
    if (!reader.atEnd())
        return false;

    std::atomic<bool> changed { false };
    FileJobs::forEachItem(int(runs.size()), m_threads, [&](int item) {
        if (changed.load(std::memory_order_relaxed))
            return;
        const Run &run = runs[size_t(item)];
        const int descriptor = ::open(run.folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
        bool same = true;
        if (run.withOwn) {
            struct stat status;
            same =
                (descriptor >= 0 && ::fstat(descriptor, &status) == 0 ? statusOf(status) : Status())
                == run.own;
        }
        Reader entries(file.data(), file.size());
        entries.seek(run.position);
        for (quint32 i = 0; i < run.count && same; ++i) {
            const char *name = nullptr;
            quint32 size = 0;
            Status then;
            // Read once already, whole.
            entries.name(&name, &size);
            entries.status(&then);
            same = (descriptor >= 0 ? statusAt(descriptor, name) : Status()) == then;
        }
        if (descriptor >= 0)
            ::close(descriptor);
        if (!same)
            changed.store(true, std::memory_order_relaxed);
    });
    if (changed.load())
        return false;

    for (const BuildRecordListener::Said &line : said) {
        const QMessageLogContext context(
            nullptr, 0, nullptr, line.category.isEmpty() ? nullptr : line.category.constData());
        qt_message_output(line.type, context, line.text);
    }
    SetErrorLog(QString::fromUtf8(log));
    // Dated now: a record in use is not among the first pruned.
    ::utimensat(AT_FDCWD, QFile::encodeName(m_file).constData(), nullptr, 0);
    return true;
}

void BuildRecord::startListening()
{
    if (m_file.isEmpty() || m_listening)
        return;
    auto listener = std::make_unique<BuildRecordListener>();
    BuildRecordListener *expected = nullptr;
    if (!activeListener.compare_exchange_strong(expected, listener.get()))
        return;
    listener->previous = qInstallMessageHandler(listen);
    if (!listener->previous) {
        // Nothing to pass the messages on to: say them as Qt would and keep no record.
        qInstallMessageHandler(nullptr);
        activeListener.store(nullptr);
        return;
    }
    m_listening = std::move(listener);
}

BuildRecord::Aside::Aside()
{
    ++t_asideDepth;
}

BuildRecord::Aside::~Aside()
{
    --t_asideDepth;
}

void BuildRecord::sayOnReplay(QtMsgType type, const QString &text)
{
    if (!m_listening)
        return;
    QMutexLocker lock(&m_listening->mutex);
    m_listening->said.push_back({ type, QByteArrayLiteral("default"), text });
}

namespace {

// Whether the output folder, as the notes found it after a build that wrote into it, is what
// the next build would find nothing to do in: every output the build wrote or found current
// there as a regular file (a written one dated since the build began), nothing else in it
// changed since then but the manifests, and each manifest newer than every file below its
// folder.
bool outputsAsLeft(const std::vector<FolderNote> &folders, const QByteArray &output,
                   const BuildRecord::Outputs &outputs, qint64 startedAt)
{
    enum Kind : char { Written, Current };
    // The build's own texts are the keys: only the table is new.
    QHash<QString, Kind> expected;
    expected.reserve(outputs.written.size() + outputs.current.size());
    for (const QString &path : outputs.written)
        expected.insert(path, Written);
    for (const QString &path : outputs.current)
        expected.insert(path, Current);
    const QByteArray manifestFolders[] = { output + "/art", output + "/data" };
    const QByteArray manifestName("manifest.mf.bytes");
    qint64 newest[std::size(manifestFolders)] = {}; // ms, of the files below each
    qint64 manifest[std::size(manifestFolders)] = {}; // ms; 0: none
    bool folderThere[std::size(manifestFolders)] = {};

    qsizetype found = 0;
    QString path;
    for (const FolderNote &note : folders) {
        if (!liesInside(note.path, output))
            continue;
        for (size_t m = 0; m < std::size(manifestFolders); ++m)
            folderThere[m] = folderThere[m] || note.path == manifestFolders[m];
        const QString folder = QFile::decodeName(note.path) + QLatin1Char('/');
        for (const auto &[name, status] : note.entries) {
            path = folder;
            path += QFile::decodeName(name);
            const auto kind = expected.constFind(path);
            const bool isManifest = name == manifestName
                && (note.path == manifestFolders[0] || note.path == manifestFolders[1]);
            if (kind != expected.cend()) {
                ++found;
                if (!status.present || !S_ISREG(status.mode)
                    || (*kind == Written && status.modified < startedAt)
                    || (*kind == Current && changedAfter(status, startedAt)))
                    return false;
            } else if (!isManifest && changedAfter(status, startedAt)) {
                return false;
            }
            if (!status.present || !S_ISREG(status.mode))
                continue;
            for (size_t m = 0; m < std::size(manifestFolders); ++m) {
                if (!liesInside(note.path, manifestFolders[m]))
                    continue;
                const qint64 ms = status.modified / 1000000;
                if (isManifest && note.path == manifestFolders[m])
                    manifest[m] = ms;
                else
                    newest[m] = std::max(newest[m], ms);
            }
        }
    }
    if (found != expected.size())
        return false;
    for (size_t m = 0; m < std::size(manifestFolders); ++m) {
        if (folderThere[m] && manifest[m] <= newest[m])
            return false;
    }
    return true;
}

} // namespace

void BuildRecord::startNotes(const QStringList &scannedFolders, const QStringList &indexedRoots)
{
    if (!m_listening || m_noting)
        return;
    m_noting = std::make_unique<Noting>();
    // A build that writes into a folder it also reads packs or art from would find another
    // disk the next time than the one it read.
    QStringList readFolders = scannedFolders + indexedRoots;
    if (!m_artFolder.isEmpty())
        readFolders << m_artFolder;
    for (const QString &folder : std::as_const(readFolders)) {
        const QString absolute = QDir(folder).absolutePath();
        m_noting->overlapping = m_noting->overlapping || PathLiesInside(absolute, m_outputPath)
            || PathLiesInside(m_outputPath, absolute);
    }

    // Listed here, where the build's own memory has just been given back; the statuses on the
    // pool's threads.
    Notes &notes = m_noting->notes;
    // The index leaves hidden entries out; a build's stale outputs take them in.
    notes.tree(QFile::encodeName(m_sourcePath), true, false);
    notes.tree(QFile::encodeName(m_outputPath), true, true);
    if (!m_artFolder.isEmpty())
        notes.tree(QFile::encodeName(m_artFolder), true, false);
    for (const QString &root : indexedRoots)
        notes.tree(QFile::encodeName(QDir(root).absolutePath()), false, false);
    for (const QString &folder : scannedFolders)
        notes.packsFolder(QFile::encodeName(QDir(folder).absolutePath()));
    for (const QString &file : loggingRuleFiles())
        notes.file(QFile::encodeName(QDir::cleanPath(file)));
    m_noting->background =
        FileJobs::startInBackground([&notes, threads = m_threads] { notes.takeStatuses(threads); });
}

void BuildRecord::keep(const QStringList &scannedFolders, const QStringList &indexedRoots,
                       const Outputs *wrote)
{
    startNotes(scannedFolders, indexedRoots);
    keep(wrote);
}

void BuildRecord::keep(const Outputs *wrote)
{
    if (!m_listening || !m_noting)
        return;
    activeListener.store(nullptr);
    qInstallMessageHandler(m_listening->previous);
    const std::unique_ptr<BuildRecordListener> listener = std::move(m_listening);
    const std::unique_ptr<Noting> noting = std::move(m_noting);
    noting->background->wait();
    Notes &notes = noting->notes;

    // Something changed while the build read it, perhaps after it was read: the disk may no
    // longer be what the build saw. The outputs a build wrote are its own changes.
    const QByteArray output = QFile::encodeName(m_outputPath);
    if ((wrote && noting->overlapping) || !notes.complete()
        || notes.changedSince(m_startedAt, wrote ? output : QByteArray())
        || (wrote && !outputsAsLeft(notes.folders(), output, *wrote, m_startedAt)))
        return;
    for (const BuildRecordListener::Said &line : listener->said) {
        if (!messageTypeKept(line.type))
            return;
    }

    // A cache: kept when it can be, and a failed write leaves only the whole build next time.
    // Not flushed to disk: a record cut short by a crash fails its checksum.
    if (!QDir().mkpath(QFileInfo(m_file).absolutePath()))
        return;
    QByteArray temporary = QFile::encodeName(m_file) + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return;
    Writer writer(descriptor);
    writer.raw(Magic, sizeof Magic);
    writer.number(Version);
    writer.bytes(m_key);
    writer.number(quint32(listener->said.size()));
    for (const BuildRecordListener::Said &line : listener->said) {
        writer.number(quint32(line.type));
        writer.bytes(line.category);
        writer.bytes(line.text.toUtf8());
    }
    writer.bytes(GetErrorLog().toUtf8());
    const std::vector<FolderNote> &folders = notes.sorted();
    writer.number(quint32(folders.size()));
    for (const FolderNote &note : folders) {
        writer.bytes(note.path);
        writer.status(note.own);
        writer.number(quint32(note.entries.size()));
        for (const auto &entry : note.entries) {
            writer.bytes(entry.first);
            writer.status(entry.second);
        }
    }
    const bool written = writer.finish();
    if (::close(descriptor) != 0 || !written
        || ::rename(temporary.constData(), QFile::encodeName(m_file).constData()) != 0) {
        ::unlink(temporary.constData());
        return;
    }
    pruneRecords(QFileInfo(m_file).absolutePath(), m_file);
}
