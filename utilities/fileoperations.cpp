#include "fileoperations.h"

#include "zip/unzip.h"
#include "zip/zip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

bool HasArchiveSuffix(QStringView name)
{
    return name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".cpz"), Qt::CaseInsensitive);
}

namespace {

// A hidden name beside the path that nothing else uses: manifests and stale-output walks
// never list hidden files.
QString temporarySibling(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    return QStringLiteral("%1.%2-%3.part")
        .arg(folder, name)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// Opens a new temporary file beside the path; -1 on failure.
int createTemporarySibling(const QString &path, QByteArray *temporaryName)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        *temporaryName = QFile::encodeName(temporarySibling(path));
        const int fd = ::open(temporaryName->constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 30)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Closes the temporary file and renames it over the path (replacing a link there, not its
// target); the temporary file goes on any failure.
bool commitTemporary(int fd, bool written, const QByteArray &temporaryName, const QString &path)
{
    const bool closed = ::close(fd) == 0;
    if (written && closed
        && ::rename(temporaryName.constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    ::unlink(temporaryName.constData());
    return false;
}

// Reads up to size bytes; fewer only at the end of the file. -1 on an error.
qint64 readAll(int fd, char *data, qint64 size)
{
    qint64 total = 0;
    while (total < size) {
        const ssize_t count = ::read(fd, data + total, size_t(size - total));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        total += count;
    }
    return total;
}

// An output that already holds these bytes stays: a rename over it costs far more than reading
// it again (a file system may start writing the new file out at once when it replaces one), and
// a rebuild mostly writes what is there. Its times are brought forward, as a write would, so that
// it reads as up to date and newer than its manifest's last listing. The bytes come from
// nextChunk (false at an error), size in all. Only a lone regular file at the path counts: a
// link is replaced, never written through, and a file with other names keeps its times.
template<typename NextChunk>
bool keepIfSame(const QString &path, qint64 size, NextChunk &&nextChunk)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat status;
    bool same = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1
        && status.st_size == size;
    char there[64 * 1024];
    for (qint64 left = size; same && left > 0;) {
        const char *wanted = nullptr;
        const qint64 chunk = qMin<qint64>(left, qint64(sizeof there));
        same = nextChunk(chunk, &wanted) && readAll(fd, there, chunk) == chunk
            && std::memcmp(there, wanted, size_t(chunk)) == 0;
        left -= chunk;
    }
    // Nothing past the end either: the file did not grow since its status.
    same = same && readAll(fd, there, 1) == 0 && ::futimens(fd, nullptr) == 0;
    ::close(fd);
    return same;
}

QString uniqueSiblingName(const QString &path)
{
    for (;;) {
        const QString candidate =
            QStringLiteral("%1.%2.part")
                .arg(path)
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
}

} // namespace

bool LiesInsideArchive(const QString &path, QString *archive, QString *entry)
{
    // Most paths name no archive at all: they cost no file-system call.
    if (!path.contains(QLatin1String(".zip/"), Qt::CaseInsensitive)
        && !path.contains(QLatin1String(".cpz/"), Qt::CaseInsensitive))
        return false;
    qsizetype slash = path.indexOf(QLatin1Char('/'));
    while (slash >= 0) {
        const QStringView leading = QStringView(path).left(slash);
        if (HasArchiveSuffix(leading) && slash + 1 < path.size()
            && QFileInfo(leading.toString()).isFile()) {
            if (archive)
                *archive = leading.toString();
            if (entry)
                *entry = path.mid(slash + 1);
            return true;
        }
        slash = path.indexOf(QLatin1Char('/'), slash + 1);
    }
    return false;
}

bool IsArchiveFile(const QString &path)
{
    return HasArchiveSuffix(path) && QFileInfo(path).isFile();
}

QString ArchiveEntryName(const QString &path, const QString &archiveRoot)
{
    const QString prefix = archiveRoot + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

QString ResolvedPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString existing = absolute;
    QString rest;
    // A dangling link counts as missing: it resolves to nothing.
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return absolute;
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? absolute : QDir::cleanPath(canonical + rest);
}

bool IsSameFile(const QString &a, const QString &b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(
        std::filesystem::path(QFile::encodeName(a).toStdString()),
        std::filesystem::path(QFile::encodeName(b).toStdString()), error);
    return !error && same;
}

bool PathLiesInside(const QString &inner, const QString &outer)
{
    if (inner == outer)
        return true;
    if (outer.isEmpty())
        return false;
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

bool PathPartsAreNames(QStringView parts)
{
    // Asked of every file of a build: a scan, without a list of the parts.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= parts.size(); ++i) {
        if (i < parts.size() && parts.at(i) != QLatin1Char('/'))
            continue;
        const QStringView part = parts.mid(start, i - start);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        start = i + 1;
    }
    return true;
}

QString WithoutContentFileExtensions(const QString &name)
{
    QString result = name;
    result.remove(QStringLiteral(".txt"), Qt::CaseSensitive);
    result.remove(QStringLiteral(".bytes"), Qt::CaseSensitive);
    return result;
}

bool WriteOutputFile(const QString &path, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    if (keepIfSame(path, bytes.size(), [&next](qint64 chunk, const char **data) {
            *data = next;
            next += chunk;
            return true;
        }))
        return true;
    QByteArray temporaryName;
    int fd = createTemporarySibling(path, &temporaryName);
    // The folder is made only when it is missing: a look at it before every output would
    // cost a call per file.
    if (fd < 0 && errno == ENOENT && MakeFileFolder(path))
        fd = createTemporarySibling(path, &temporaryName);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes.constData(), bytes.size());
    return commitTemporary(fd, written, temporaryName, path);
}

bool ReplaceWithCopy(const QString &source, const QString &destination)
{
    if (LiesInsideArchive(destination) || QFileInfo(destination).isDir())
        return false;
    MakeFileFolder(destination);

    QString archivePath;
    QString entryPath;
    if (LiesInsideArchive(source, &archivePath, &entryPath)) {
        UnZip archive;
        if (archive.openArchive(archivePath) != UnZip::Ok)
            return false;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const bool read = archive.extractFile(entryPath, &buffer) == UnZip::Ok;
        archive.closeArchive();
        return read && WriteOutputFile(destination, buffer.data());
    }

    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat status;
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        return false;
    }
    char buffer[64 * 1024];
    if (keepIfSame(destination, status.st_size, [&](qint64 chunk, const char **data) {
            *data = buffer;
            return readAll(in, buffer, chunk) == chunk;
        })) {
        ::close(in);
        return true;
    }
    // The comparison may have read part of the source.
    if (::lseek(in, 0, SEEK_SET) != 0) {
        ::close(in);
        return false;
    }
    QByteArray temporaryName;
    const int out = createTemporarySibling(destination, &temporaryName);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool written = true;
    for (;;) {
        const ssize_t count = ::read(in, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            written = count == 0;
            break;
        }
        if (!writeAll(out, buffer, count)) {
            written = false;
            break;
        }
    }
    ::close(in);
    return commitTemporary(out, written, temporaryName, destination);
}

bool SyncFileSystem(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
#ifdef __linux__
    const bool synced = ::syncfs(fd) == 0;
#else
    ::sync();
    const bool synced = true;
#endif
    ::close(fd);
    return synced;
}

bool RemoveFile(const QString &path, QString *reason)
{
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (LiesInsideArchive(path))
        return refuse(QObject::tr("It lies inside an archive."));
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.exists())
        return true;
    if (!info.isSymLink() && info.isDir())
        return refuse(QObject::tr("It is a folder."));
    QFile file(path);
    if (file.remove())
        return true;
    return refuse(file.errorString());
}

bool RemoveFolder(const QString &path)
{
    const QFileInfo info(path);
    // A link is removed itself; what it points to is never touched.
    if (info.isSymLink())
        return QFile::remove(path);
    if (!info.isDir() || info.canonicalFilePath().isEmpty())
        return false;

    const QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::DirsFirst | QDir::Name);
    int counter = 0;
    for (const QFileInfo &entry : entries) {
        ++counter;
        // Keeps the callers' progress dialogs responsive during long deletions.
        if (counter % 100 == 0 && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const QString entryPath = entry.absoluteFilePath();
        bool removed;
        if (entry.isSymLink())
            removed = QFile::remove(entryPath);
        else if (entry.isDir())
            removed = RemoveFolder(entryPath);
        else
            removed = QFile::remove(entryPath);
        if (!removed)
            return false;
    }
    return QDir().rmdir(path);
}

bool CopyFile(const QString &source, const QString &destination)
{
    if (LiesInsideArchive(destination))
        return false;
    MakeFileFolder(destination);

    const QFileInfo target(destination);
    if (target.exists() || target.isSymLink())
        return false;

    QString archivePath;
    QString entryPath;
    if (!LiesInsideArchive(source, &archivePath, &entryPath)) {
        // Qt copies into a temporary file beside the destination and renames it.
        return QFile::copy(source, destination);
    }

    UnZip archive;
    if (archive.openArchive(archivePath) != UnZip::Ok)
        return false;
    const bool copied = archive.extractFileAs(entryPath, destination) == UnZip::Ok;
    archive.closeArchive();
    if (copied && entryPath.mid(entryPath.lastIndexOf(QLatin1Char('/')) + 1) != target.fileName())
        qDebug() << "renamed a thing!";
    return copied;
}

QString FindArchivePrefix(UnZip *archive, const QString &suffix)
{
    if (!archive || !archive->isOpen())
        return QString();
    const QStringList names = archive->fileList();
    for (const QString &name : names) {
        if (name.endsWith(suffix, Qt::CaseSensitive))
            return name.left(name.size() - suffix.size());
    }
    return QString();
}

QByteArray ReadFile(UnZip *archive, const QString &entryPath)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const UnZip::ErrorCode code =
        archive ? archive->extractFile(entryPath, &buffer) : UnZip::NoOpenArchive;
    buffer.close();
    if (code != UnZip::Ok) {
        qWarning().nospace() << "Unable to read file: " << entryPath << ", "
                             << qUtf8Printable(UnZip::errorText(code));
        return QByteArray();
    }
    return buffer.data();
}

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The first file or folder below folder that cannot be read, with the system's reason; the
// archive library says only that one could not be.
QString unreadableEntry(const QString &folder)
{
    std::error_code error;
    const std::filesystem::path root(QFile::encodeName(folder).constData());
    if (!std::filesystem::is_directory(root, error))
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder),
                                            systemError(error ? error.value() : ENOENT));
    std::filesystem::recursive_directory_iterator it(root, error), end;
    for (; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return QStringLiteral("%1: %2").arg(
                QDir::toNativeSeparators(QFile::decodeName(it->path().c_str())),
                systemError(errno));
        ::close(fd);
    }
    if (error)
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder),
                                            QString::fromLocal8Bit(error.message().c_str()));
    return QString();
}

} // namespace

SaveResult ZipFolder(const QString &folder, const QString &archivePath)
{
    qDebug() << "zipping:" << folder << "to:" << archivePath;
    MakeFileFolder(archivePath);

    // The archive replaces the target only once it is complete.
    const QString partPath = uniqueSiblingName(archivePath);
    Zip writer;
    Zip::ErrorCode code = writer.createArchive(partPath);
    if (code != Zip::Ok) {
        qWarning() << "Unable to create archive: " << qUtf8Printable(writer.formatError(code))
                   << "\n\n";
        return SaveResult::failure(archivePath,
                                   writer.systemReason().isEmpty() ? writer.formatError(code)
                                                                   : writer.systemReason());
    }
    code = writer.addDirectory(folder, Zip::AutoFull);
    if (code != Zip::Ok) {
        qWarning() << "Unable to add directory: " << qUtf8Printable(writer.formatError(code))
                   << "\n\n";
        writer.discardArchive();
        const QString unreadable = unreadableEntry(folder);
        return SaveResult::failure(archivePath,
                                   unreadable.isEmpty() ? writer.formatError(code) : unreadable);
    }
    code = writer.closeArchive();
    if (code != Zip::Ok) {
        qWarning() << "Unable to close the archive: " << qUtf8Printable(writer.formatError(code))
                   << "\n\n";
        QFile::remove(partPath);
        return SaveResult::failure(archivePath,
                                   writer.systemReason().isEmpty() ? writer.formatError(code)
                                                                   : writer.systemReason());
    }
    // rename() replaces an existing archive in one step.
    if (std::rename(QFile::encodeName(partPath).constData(),
                    QFile::encodeName(archivePath).constData())
        != 0) {
        const QString reason = systemError(errno);
        qWarning() << "Unable to close the archive: "
                   << qUtf8Printable(writer.formatError(Zip::WriteFailed)) << "\n\n";
        QFile::remove(partPath);
        return SaveResult::failure(archivePath, reason);
    }
    return SaveResult::success(archivePath);
}

bool MakeFileFolder(const QString &filePath)
{
    const QString folder = QFileInfo(filePath).path();
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder);
}

bool ReplaceSuffix(QString &text, const QString &oldSuffix, const QString &newSuffix,
                   Qt::CaseSensitivity cs)
{
    if (!text.endsWith(oldSuffix, cs))
        return false;
    text.chop(oldSuffix.size());
    text.append(newSuffix);
    return true;
}
