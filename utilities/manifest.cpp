#include "manifest.h"

#include "contentfile.h"
#include "folderlisting.h"
#include "ruravor.pb.h"

#include <optional>
#include <utility>

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString ManifestFileName = QStringLiteral("manifest.mf.bytes");

// The digest of a method name; nullopt for no digest, false in ok for an unknown name.
std::optional<QCryptographicHash::Algorithm> digestAlgorithm(const QString &method, bool *ok)
{
    *ok = true;
    if (method.compare(QLatin1String("sha1"), Qt::CaseInsensitive) == 0)
        return QCryptographicHash::Sha1;
    if (method.compare(QLatin1String("md5"), Qt::CaseInsensitive) == 0)
        return QCryptographicHash::Md5;
    if (method.compare(QLatin1String("md4"), Qt::CaseInsensitive) == 0)
        return QCryptographicHash::Md4;
    if (!method.isEmpty())
        *ok = false;
    return std::nullopt;
}

// Calls addFile with the path below the folder of every regular file (or link to one) in the
// listing of below and the folders below it: in the file system's order, each folder's files
// where the walk meets the folder; hidden entries and links to folders left out. Each listing
// is taken out of listings and goes once walked, so that the entries made from one folder
// take the room its listing leaves rather than room of their own.
template<typename AddFile>
void walkFiles(QHash<QString, QList<FolderEntry>> *listings, const QString &below,
               const AddFile &addFile)
{
    const auto it = listings->find(below);
    if (it == listings->end())
        return;
    const QList<FolderEntry> listing = std::move(*it);
    listings->erase(it);
    for (const FolderEntry &found : listing) {
        const QString name = below.isEmpty() ? found.name : below + QLatin1Char('/') + found.name;
        if (found.isDir) {
            if (!found.isSymLink)
                walkFiles(listings, name, addFile);
        } else if (found.isFile && name != ManifestFileName) {
            addFile(name);
        }
    }
}

} // namespace

bool MakeManifest(const QString &folder, const QString &digestMethod, ruravor::Manifest *manifest,
                  const QHash<QString, qint64> *knownSizes, int threads)
{
    manifest->Clear();
    if (!QFileInfo(folder).isDir())
        return false;

    bool knownMethod = false;
    const std::optional<QCryptographicHash::Algorithm> algorithm =
        digestAlgorithm(digestMethod, &knownMethod);
    if (!knownMethod)
        return false;
    if (algorithm)
        manifest->set_entries_digest_method(digestMethod.toStdString());

    bool complete = true;
    QHash<QString, QList<FolderEntry>> listings = ListFolderTree(folder, threads);
    walkFiles(&listings, QString(), [&](const QString &name) {
        const QString path = folder + QLatin1Char('/') + name;
        ruravor::Manifest_Entry *entry = manifest->add_entries();
        entry->set_name(name.toStdString());
        qint64 size = -1;
        if (knownSizes)
            size = knownSizes->value(path, -1);
        entry->set_size(size >= 0 ? size : QFileInfo(path).size());

        if (algorithm) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                qWarning() << "cannot open file for read:" << path;
                complete = false;
                return;
            }
            QCryptographicHash hash(*algorithm);
            hash.addData(&file);
            entry->set_digest(hash.result().toHex().toStdString());
        }
    });
    return complete;
}

bool WriteManifest(const QString &folder, const QString &digestMethod,
                   const QHash<QString, qint64> *knownSizes, int threads)
{
    ruravor::Manifest manifest;
    if (MakeManifest(folder, digestMethod, &manifest, knownSizes, threads))
        return SaveProtobufOutput(manifest, ManifestPath(folder), false);
    // Entries made and yet a failure: a file could not be read for its digest. No manifest
    // rather than an incomplete one.
    if (manifest.entries_size() > 0)
        QFile::remove(ManifestPath(folder));
    return false;
}

QString ManifestPath(const QString &folder)
{
    return folder + QLatin1Char('/') + ManifestFileName;
}

bool ManifestOutdated(const QString &folder, qint64 msecs)
{
    if (!QFileInfo(folder).isDir())
        return false;
    const QFileInfo manifest(ManifestPath(folder));
    return !manifest.isFile() || manifest.lastModified().toMSecsSinceEpoch() <= msecs;
}
