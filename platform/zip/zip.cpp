/*
 * Builds a new zip archive through libzip. createArchive opens the handle, the add methods queue
 * entries on it, and closeArchive writes the file; files and data both go through addSource, which
 * hands the source to the archive and sets its compression and time. Queued files are read at
 * closeArchive, so they must stay in place until then. Destroying the object or creating another
 * archive without closing drops what was queued. An add that fails leaves the archive open, with
 * the entries added before it.
 */
#include "zip/zip.h"

#include "zip/libzip.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Only once an archive is open or made, which loaded the library.
const LibZip &lib()
{
    return *LoadLibZip();
}

bool isCompressedAlready(const QString &name)
{
    static const char *const suffixes[] = { ".png", ".jpg", ".jpeg", ".gif", ".webp",
                                            ".zip", ".cpz", ".gz",   ".bz2", ".xz",
                                            ".7z",  ".ogg", ".mp3" };
    for (const char *suffix : suffixes) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

Zip::Zip() = default;

Zip::~Zip()
{
    discardArchive();
}

Zip::ErrorCode Zip::createArchive(const QString &path)
{
    discardArchive();
    m_reason.clear();
    const QFileInfo info(path);
    const QFileInfo folder(info.path());
    // libzip writes the file only when the archive is closed, so without these checks an
    // unwritable folder would show up only after all entries were added.
    if (path.isEmpty() || info.isDir() || !folder.isDir() || !folder.isWritable()) {
        // Tested in the same order as above, so EACCES is left for a folder that exists but cannot
        // be written to.
        m_reason = info.isDir() ? QString::fromLocal8Bit(std::strerror(EISDIR))
            : !folder.isDir()   ? QString::fromLocal8Bit(std::strerror(ENOENT))
            : !path.isEmpty()   ? QString::fromLocal8Bit(std::strerror(EACCES))
                                : QString();
        return OpenFailed;
    }

    if (!LoadLibZip(&m_reason))
        return OpenFailed;
    int error = ZIP_ER_OK;
    zip_t *archive =
        lib().open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        // There is no archive to ask for its error, only a code. A temporary error object turns it
        // into text, which has to be copied before error_fini releases it.
        zip_error_t failure;
        lib().error_init_with_code(&failure, error);
        m_reason = QString::fromLocal8Bit(lib().error_strerror(&failure));
        lib().error_fini(&failure);
        return OpenFailed;
    }
    m_archive = archive;
    m_path = path;
    return Ok;
}

bool Zip::isOpen() const
{
    return m_archive != nullptr;
}

QString Zip::archivePath() const
{
    return m_path;
}

Zip::ErrorCode Zip::addDirectory(const QString &path, CompressionLevel level)
{
    // cleanPath drops a trailing slash, with which fileName would be empty: "/data/pack/" gives
    // the root "pack".
    return addDirectory(path, QFileInfo(QDir::cleanPath(path)).fileName(), level);
}

Zip::ErrorCode Zip::addDirectory(const QString &path, const QString &root, CompressionLevel level)
{
    if (!m_archive)
        return NoOpenArchive;
    const QFileInfo info(path);
    if (!info.isDir())
        return FileNotFound;
    // addTree joins names by plain appending, so it needs a prefix that is empty or ends with a
    // slash: "pack" becomes "pack/". An empty root puts the folder's contents at the top level.
    QString entryDir = root;
    if (!entryDir.isEmpty() && !entryDir.endsWith(QLatin1Char('/')))
        entryDir += QLatin1Char('/');
    return addTree(QDir::cleanPath(info.absoluteFilePath()), entryDir, level);
}

Zip::ErrorCode Zip::addTree(const QString &dirPath, const QString &entryDir, CompressionLevel level)
{
    QDir dir(dirPath);
    if (!dir.isReadable())
        return ReadFailed;
    // No Hidden and no System filter: hidden files, sockets, devices and the like stay out.
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);

    // A folder with files is implied by their names and gets no entry here; one without files gets
    // its own, even if it has subfolders. When "pack" holds only "sub/a.txt", the entries are
    // "pack/" and "pack/sub/a.txt".
    if (files.isEmpty() && !entryDir.isEmpty()) {
        const ErrorCode code = addEmptyDirectory(entryDir);
        if (code != Ok)
            return code;
    }
    for (const QFileInfo &folder : folders) {
        const ErrorCode code = addTree(folder.absoluteFilePath(),
                                       entryDir + folder.fileName() + QLatin1Char('/'), level);
        if (code != Ok)
            return code;
    }
    for (const QFileInfo &file : files) {
        const ErrorCode code = addFile(file.absoluteFilePath(), entryDir + file.fileName(), level);
        if (code != Ok)
            return code;
    }
    return Ok;
}

Zip::ErrorCode Zip::addFile(const QString &path, const QString &entryName, CompressionLevel level)
{
    if (!m_archive)
        return NoOpenArchive;
    const QFileInfo info(path);
    if (!info.isFile())
        return FileNotFound;
    if (!info.isReadable())
        return ReadFailed;
    if (entryName.isEmpty())
        return InvalidEntryName;
    zip_source_t *source = lib().source_file(m_archive, QFile::encodeName(path).constData(), 0, -1);
    if (!source)
        return ReadFailed;
    return addSource(entryName, source, level, info.lastModified());
}

Zip::ErrorCode Zip::addData(const QString &entryName, const QByteArray &data,
                            CompressionLevel level, const QDateTime &lastModified)
{
    if (!m_archive)
        return NoOpenArchive;
    if (entryName.isEmpty())
        return InvalidEntryName;
    // The archive reads the bytes when it is closed; it owns this copy.
    void *copy = nullptr;
    // The final 1 passed to source_buffer makes libzip release the buffer with free, so it has to
    // come from malloc. Empty data goes in as a null pointer with length 0.
    if (!data.isEmpty()) {
        copy = std::malloc(size_t(data.size()));
        if (!copy)
            return WriteFailed;
        std::memcpy(copy, data.constData(), size_t(data.size()));
    }
    zip_source_t *source = lib().source_buffer(m_archive, copy, zip_uint64_t(data.size()), 1);
    if (!source) {
        std::free(copy);
        return WriteFailed;
    }
    return addSource(entryName, source, level,
                     lastModified.isValid() ? lastModified : QDateTime::currentDateTime());
}

Zip::ErrorCode Zip::addSource(const QString &entryName, zip_source *source, CompressionLevel level,
                              const QDateTime &lastModified)
{
    // file_add takes over the source only on success; on failure it has to be freed here, which
    // also frees the buffer from addData. Once added, it belongs to the archive, and the failures
    // further down must not free it. No overwrite flag is passed, so a duplicate name fails with
    // ZIP_ER_EXISTS.
    const zip_int64_t index =
        lib().file_add(m_archive, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        lib().source_free(source);
        return lib().error_code_zip(lib().get_error(m_archive)) == ZIP_ER_EXISTS ? InvalidEntryName
                                                                                 : WriteFailed;
    }
    // Under AutoFull "a.PNG" is stored and "a.txt" is deflated. Levels other than Store and
    // AutoFull deflate whatever the name is.
    zip_int32_t method = ZIP_CM_DEFLATE;
    if (level == Store || (level == AutoFull && isCompressedAlready(entryName)))
        method = ZIP_CM_STORE;
    if (lib().set_file_compression(m_archive, zip_uint64_t(index), method, 0) != 0)
        return WriteFailed;
    if (lastModified.isValid()
        && lib().file_set_mtime(m_archive, zip_uint64_t(index),
                                time_t(lastModified.toSecsSinceEpoch()), 0)
            != 0)
        return WriteFailed;
    return Ok;
}

Zip::ErrorCode Zip::addEmptyDirectory(const QString &entryName)
{
    if (!m_archive)
        return NoOpenArchive;
    QString name = entryName;
    // libzip adds the slash of a directory entry itself, so "pack/sub/" from addTree is passed on
    // as "pack/sub". A name made of slashes alone ends up empty and is refused.
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (name.isEmpty())
        return InvalidEntryName;
    if (lib().dir_add(m_archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
        return lib().error_code_zip(lib().get_error(m_archive)) == ZIP_ER_EXISTS ? InvalidEntryName
                                                                                 : WriteFailed;
    return Ok;
}

Zip::ErrorCode Zip::closeArchive()
{
    if (!m_archive)
        return NoOpenArchive;
    // The kit writes a temporary file beside the archive and renames it at the end.
    const int result = lib().close(m_archive);
    // A failed close leaves the handle alive, so its error text is read before discard frees it.
    // After a successful close libzip has already freed the handle, and only the pointer is reset.
    if (result != 0) {
        m_reason = QString::fromLocal8Bit(lib().strerror(m_archive));
        lib().discard(m_archive);
        m_archive = nullptr;
        m_path.clear();
        return WriteFailed;
    }
    m_archive = nullptr;
    m_path.clear();
    return Ok;
}

void Zip::discardArchive()
{
    // The test also keeps lib() from dereferencing null when the library was never loaded, as when
    // an unused object is destroyed.
    if (m_archive)
        lib().discard(m_archive);
    m_archive = nullptr;
    m_path.clear();
}

QString Zip::formatError(ErrorCode code) const
{
    return errorText(code);
}

QString Zip::errorText(ErrorCode code)
{
    switch (code) {
    case Ok:
        return QStringLiteral("No error.");
    case NoOpenArchive:
        return QStringLiteral("No archive has been created yet.");
    case OpenFailed:
        return QStringLiteral("Unable to create the archive file.");
    case FileNotFound:
        return QStringLiteral("File or directory does not exist.");
    case ReadFailed:
        return QStringLiteral("Unable to read a file or directory to add.");
    case WriteFailed:
        return QStringLiteral("Unable to write the archive.");
    case InvalidEntryName:
        return QStringLiteral("Invalid or duplicate file name in the archive.");
    }
    return QStringLiteral("Unknown error.");
}
