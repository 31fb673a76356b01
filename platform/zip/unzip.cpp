/*
 * Reads a zip archive through libzip and writes single entries to a device or to disk. openArchive
 * copies the archive's directory into a list sorted by name; lookups and listings work on that
 * list, and the archive handle then serves to read entry data. Extraction into a folder and to a
 * given path both end in extractToFile, which goes through the device overload of extractFile, so
 * the size checks there hold for all three. Closing, or opening again, empties the list, and
 * pointers from findEntry die with it.
 */
#include "zip/unzip.h"

#include "zip/libzip.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

namespace {

// Only once an archive is open or made, which loaded the library.
const LibZip &lib()
{
    return *LoadLibZip();
}

constexpr qint64 ChunkSize = 64 * 1024;

// Codes without a case of their own become ReadFailed, which extractFile turns into CorruptedEntry
// when a read of entry data fails with it.
UnZip::ErrorCode fromLibzip(int code)
{
    switch (code) {
    case ZIP_ER_OK:
        return UnZip::Ok;
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
        return UnZip::OpenFailed;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
        return UnZip::InvalidArchive;
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_EOF:
        return UnZip::CorruptedEntry;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return UnZip::UnsupportedEntry;
    default:
        return UnZip::ReadFailed;
    }
}

// Whether a path lies in (or is) a folder, both in QDir's normalised form.
bool isInside(const QString &path, const QString &folder)
{
    // For the root, adding a slash would give "//", which no normalised path starts with. For
    // other folders the added slash matters: "/a/pack2" starts with "/a/pack" but is not inside
    // it.
    if (folder == QLatin1String("/"))
        return path.startsWith(folder);
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

UnZip::UnZip() = default;

UnZip::~UnZip()
{
    closeArchive();
}

UnZip::ErrorCode UnZip::openArchive(const QString &path)
{
    // Closing comes first, so a failed open leaves no archive open rather than the earlier one.
    closeArchive();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return OpenFailed;

    if (!LoadLibZip())
        return OpenFailed;
    int error = ZIP_ER_OK;
    zip_t *archive = lib().open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return fromLibzip(error);

    const zip_int64_t count = lib().get_num_entries(archive, 0);
    QList<Entry> entries;
    // Reserving only saves reallocations. The cap of 1 << 20 (1,048,576) keeps a huge entry count
    // from claiming memory up front, and the list can still grow past it.
    entries.reserve(int(qMin<zip_int64_t>(count, 1 << 20)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        lib().stat_init(&st);
        // With ZIP_FL_ENC_GUESS libzip hands out names as UTF-8, which fromUtf8 below relies on.
        // An entry without a readable name is skipped, and the list is sorted later, so the
        // archive's own index has to be kept in each Entry.
        if (lib().stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0
            || !(st.valid & ZIP_STAT_NAME) || !st.name)
            continue;
        Entry entry;
        entry.index = i;
        entry.info.filename = QString::fromUtf8(st.name);
        entry.info.isFile = !entry.info.filename.endsWith(QLatin1Char('/'));
        entry.info.uncompressedSize = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        entry.info.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
        if (st.valid & ZIP_STAT_MTIME)
            entry.info.lastModified = QDateTime::fromSecsSinceEpoch(qint64(st.mtime));
        entries.append(entry);
    }
    // The kit lists entries by name; equal names keep the archive's order, so a lookup finds
    // the first of them.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.info.filename < b.info.filename;
    });

    m_archive = archive;
    m_path = path;
    m_entries = entries;
    return Ok;
}

void UnZip::closeArchive()
{
    // The test also keeps lib() from being called when nothing was opened: the library may not be
    // loaded then, and lib() would dereference null. Discarding frees the handle without writing
    // anything.
    if (m_archive)
        lib().discard(m_archive);
    m_archive = nullptr;
    m_path.clear();
    m_entries.clear();
}

bool UnZip::isOpen() const
{
    return m_archive != nullptr;
}

QString UnZip::archivePath() const
{
    return m_path;
}

QStringList UnZip::fileList() const
{
    QStringList names;
    names.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        names.append(entry.info.filename);
    return names;
}

QList<UnZip::ZipEntry> UnZip::entryList() const
{
    QList<ZipEntry> list;
    list.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        list.append(entry.info);
    return list;
}

bool UnZip::contains(const QString &entry) const
{
    return findEntry(entry) != nullptr;
}

const UnZip::Entry *UnZip::findEntry(const QString &name) const
{
    // Relies on the ascending order made in openArchive and on the same string comparison.
    // lower_bound stops at the first name not less than the one sought, which may be another name:
    // seeking "b" among "a" and "c" stops at "c", hence the equality test below.
    auto it = std::lower_bound(
        m_entries.cbegin(), m_entries.cend(), name,
        [](const Entry &entry, const QString &n) { return entry.info.filename < n; });
    if (it == m_entries.cend() || it->info.filename != name)
        return nullptr;
    return &*it;
}

UnZip::ErrorCode UnZip::findFileEntry(const QString &name, const Entry **entry) const
{
    if (!m_archive)
        return NoOpenArchive;
    *entry = findEntry(name);
    if (!*entry)
        return FileNotFound;
    return (*entry)->info.isFile ? Ok : NotAFile;
}

// When this fails after reading has begun, the device keeps the bytes already written. Dropping
// them is up to the caller, as extractToFile does by cancelling its save file.
UnZip::ErrorCode UnZip::extractFile(const QString &entryName, QIODevice *out, qint64 maxSize)
{
    const Entry *entry = nullptr;
    if (const ErrorCode code = findFileEntry(entryName, &entry); code != Ok)
        return code;
    if (!out || !out->isOpen() || !out->isWritable())
        return InvalidDevice;

    const qint64 limit = maxSize > 0 ? maxSize : sizeLimitFor(entryName);
    const qint64 declared = entry->info.uncompressedSize;
    if (declared > limit)
        return EntryTooLarge;

    zip_file_t *file = lib().fopen_index(m_archive, zip_uint64_t(entry->index), 0);
    if (!file)
        return fromLibzip(lib().error_code_zip(lib().get_error(m_archive)));

    // The declared size may lie: never read more than it, nor more than the cap.
    QByteArray chunk(int(ChunkSize), Qt::Uninitialized);
    qint64 total = 0;
    ErrorCode result = Ok;
    for (;;) {
        const zip_int64_t n = lib().fread(file, chunk.data(), zip_uint64_t(chunk.size()));
        if (n < 0) {
            result = fromLibzip(lib().error_code_zip(lib().file_get_error(file)));
            if (result == ReadFailed || result == Ok)
                result = CorruptedEntry;
            break;
        }
        // libzip compares the checksum when the data ends, so the loop has to go on to the read
        // that returns 0 and must not stop once the declared size is reached.
        if (n == 0)
            break;
        total += n;
        // Both size tests come before the write, so the chunk that goes over never reaches the
        // device. With a limit of 100 and a declared size of 80, a total of 90 gives
        // CorruptedEntry and a total of 120 gives EntryTooLarge.
        if (total > limit) {
            result = EntryTooLarge;
            break;
        }
        if (total > declared) {
            result = CorruptedEntry;
            break;
        }
        if (out->write(chunk.constData(), n) != n) {
            result = WriteFailed;
            break;
        }
    }
    lib().fclose(file);
    // An entry that ends early counts as damaged too, such as 70 bytes where 80 were declared.
    if (result == Ok && total != declared)
        result = CorruptedEntry;
    return result;
}

UnZip::ErrorCode UnZip::extractFile(const QString &entryName, const QString &dirPath,
                                    ExtractionOptions options)
{
    if (!m_archive)
        return NoOpenArchive;
    const Entry *entry = findEntry(entryName);
    if (!entry)
        return FileNotFound;
    // The full name is checked even when SkipPaths would keep only its last part, so "../a.txt" is
    // refused in both modes.
    if (!isSafeEntryName(entryName))
        return UnsafeEntryName;
    if (dirPath.isEmpty())
        return CreateDirFailed;

    const QString base = QDir::cleanPath(QDir(dirPath).absolutePath());
    QString relative = entryName;
    if (options.testFlag(SkipPaths)) {
        if (!entry->info.isFile)
            return Ok; // without its folders a folder entry leaves nothing to write
        // "a/b/c.png" becomes "c.png". Without a slash lastIndexOf gives -1, and mid(0) keeps the
        // whole name.
        relative = entryName.mid(entryName.lastIndexOf(QLatin1Char('/')) + 1);
    }
    const QString target = QDir::cleanPath(base + QLatin1Char('/') + relative);
    if (target == base || !isInside(target, base))
        return UnsafeEntryName;

    if (!entry->info.isFile) {
        if (!QDir().mkpath(target))
            return CreateDirFailed;
    } else if (!QDir().mkpath(QFileInfo(target).path())) {
        return CreateDirFailed;
    }

    // A folder link inside the destination must not carry the file elsewhere.
    const QString realBase = QFileInfo(base).canonicalFilePath();
    // canonicalFilePath resolves links and gives an empty string for a path that does not exist,
    // so the folders have to be made before this point. For a file its parent folder is compared,
    // since the file itself may not exist yet.
    const QString realFolder =
        QFileInfo(entry->info.isFile ? QFileInfo(target).path() : target).canonicalFilePath();
    if (realBase.isEmpty() || realFolder.isEmpty() || !isInside(realFolder, realBase))
        return UnsafeEntryName;

    if (!entry->info.isFile)
        return Ok;
    return extractToFile(*entry, target);
}

UnZip::ErrorCode UnZip::extractFileAs(const QString &entryName, const QString &filePath)
{
    const Entry *entry = nullptr;
    if (const ErrorCode code = findFileEntry(entryName, &entry); code != Ok)
        return code;
    if (filePath.isEmpty() || !QFileInfo(QFileInfo(filePath).path()).isDir())
        return CreateDirFailed;
    return extractToFile(*entry, filePath);
}

UnZip::ErrorCode UnZip::extractToFile(const Entry &entry, const QString &filePath)
{
    // A link at the target is replaced, never written through.
    const QFileInfo info(filePath);
    if (info.isSymLink() && !QFile::remove(filePath))
        return WriteFailed;
    if (info.isDir() && !info.isSymLink())
        return WriteFailed;

    QSaveFile file(filePath);
    // Unbuffered: a write cut short by a full disk fails here instead of being committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return WriteFailed;
    const ErrorCode code = extractFile(entry.info.filename, &file);
    if (code != Ok) {
        file.cancelWriting();
        return code;
    }
    if (!file.commit())
        return WriteFailed;

    if (entry.info.lastModified.isValid()) {
        // The time is set after the commit, on the file under its final name. It is opened for
        // reading because opening it with WriteOnly would empty it. A failure here still leaves
        // the result Ok.
        QFile written(filePath);
        if (written.open(QIODevice::ReadOnly))
            written.setFileTime(entry.info.lastModified, QFileDevice::FileModificationTime);
    }
    return Ok;
}

QString UnZip::formatError(ErrorCode code) const
{
    return errorText(code);
}

QString UnZip::errorText(ErrorCode code)
{
    switch (code) {
    case Ok:
        return QStringLiteral("No error.");
    case NoOpenArchive:
        return QStringLiteral("No archive has been opened yet.");
    case OpenFailed:
        return QStringLiteral("Unable to open the archive.");
    case InvalidArchive:
        return QStringLiteral("Invalid or damaged zip archive.");
    case FileNotFound:
        return QStringLiteral("File or directory does not exist.");
    case ReadFailed:
        return QStringLiteral("Unable to read from the archive.");
    case WriteFailed:
        return QStringLiteral("Unable to write the extracted file.");
    case CreateDirFailed:
        return QStringLiteral("Unable to create a directory.");
    case InvalidDevice:
        return QStringLiteral("Invalid output device.");
    case CorruptedEntry:
        return QStringLiteral("The file in the archive is damaged.");
    case UnsupportedEntry:
        return QStringLiteral(
            "The file in the archive is encrypted or uses an unsupported compression method.");
    case EntryTooLarge:
        return QStringLiteral("The file in the archive is too large.");
    case UnsafeEntryName:
        return QStringLiteral("The file's name in the archive would leave the destination folder.");
    case NotAFile:
        return QStringLiteral("The archive entry is a directory.");
    }
    return QStringLiteral("Unknown error.");
}

bool UnZip::isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return false;
    // "a/b/" splits into "a", "b" and an empty part, and just that last part is dropped; "a//"
    // still keeps an empty one and is refused. Whole parts are compared, so "..a" passes.
    QStringList parts = name.split(QLatin1Char('/'));
    if (name.endsWith(QLatin1Char('/')))
        parts.removeLast();
    for (const QString &part : std::as_const(parts)) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

qint64 UnZip::sizeLimitFor(const QString &name)
{
    static const char *const imageSuffixes[] = { ".png", ".jpg", ".jpeg", ".bmp", ".gif",
                                                 ".tga", ".tif", ".tiff", ".webp" };
    // Only the ending of the name counts, in any letter case: "A.PNG" gets the image cap whatever
    // its data is.
    for (const char *suffix : imageSuffixes) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return MaxImageEntrySize;
    }
    return MaxContentEntrySize;
}
