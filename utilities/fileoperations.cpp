#include "fileoperations.h"

#include "zip/unzip.h"
#include "zip/zip.h"

#include <cstdio>

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

const QLatin1String ZipSuffix(".zip");
const QLatin1String CpzSuffix(".cpz");

bool namesArchive(const QString &path)
{
    return path.contains(ZipSuffix, Qt::CaseSensitive)
        || path.contains(CpzSuffix, Qt::CaseSensitive);
}

// Splits "<archive>.zip/<entry>" (or ".cpz") at its one archive boundary.
bool splitArchivePath(const QString &path, QString *archive, QString *entry)
{
    const qsizetype zipCount = path.count(ZipSuffix, Qt::CaseSensitive);
    const qsizetype cpzCount = path.count(CpzSuffix, Qt::CaseSensitive);
    if (zipCount + cpzCount != 1)
        return false;
    qsizetype boundary = path.indexOf(ZipSuffix, 0, Qt::CaseSensitive);
    if (boundary < 0)
        boundary = path.indexOf(CpzSuffix, 0, Qt::CaseSensitive);
    boundary += 4;
    if (boundary >= path.size() || path.at(boundary) != QLatin1Char('/'))
        return false;
    *archive = path.left(boundary);
    *entry = path.mid(boundary + 1);
    return !entry->isEmpty();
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

bool RemoveFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.canonicalFilePath().isEmpty())
        return true;
    if (namesArchive(path))
        return false;
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

bool RemoveFolder(const QString &path)
{
    const QFileInfo info(path);
    // A link is removed itself; what it points to is never touched.
    if (info.isSymLink())
        return !namesArchive(path) && QFile::remove(path);
    if (!info.isDir() || info.canonicalFilePath().isEmpty())
        return false;
    if (namesArchive(path))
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
    if (namesArchive(destination))
        return false;
    MakeFileFolder(destination);

    const QFileInfo target(destination);
    if (target.exists() || target.isSymLink())
        return false;

    if (!namesArchive(source)) {
        // Qt copies into a temporary file beside the destination and renames it.
        return QFile::copy(source, destination);
    }

    QString archivePath;
    QString entryPath;
    if (!splitArchivePath(source, &archivePath, &entryPath))
        return false;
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

bool ZipFolder(const QString &folder, const QString &archivePath)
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
        return false;
    }
    code = writer.addDirectory(folder, Zip::AutoFull);
    if (code != Zip::Ok) {
        qWarning() << "Unable to add directory: " << qUtf8Printable(writer.formatError(code))
                   << "\n\n";
        writer.discardArchive();
        return false;
    }
    code = writer.closeArchive();
    if (code != Zip::Ok) {
        qWarning() << "Unable to close the archive: " << qUtf8Printable(writer.formatError(code))
                   << "\n\n";
        QFile::remove(partPath);
        return false;
    }
    // rename() replaces an existing archive in one step.
    if (std::rename(QFile::encodeName(partPath).constData(),
                    QFile::encodeName(archivePath).constData())
        != 0) {
        qWarning() << "Unable to close the archive: "
                   << qUtf8Printable(writer.formatError(Zip::WriteFailed)) << "\n\n";
        QFile::remove(partPath);
        return false;
    }
    return true;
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
