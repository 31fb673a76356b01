#include "manifest.h"

#include "contentfile.h"
#include "ruravor.pb.h"

#include <optional>

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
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

} // namespace

bool WriteManifest(const QString &folder, const QString &digestMethod,
                   const QHash<QString, qint64> *knownSizes)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        return false;

    const QString manifestPath = ManifestPath(folder);

    bool knownMethod = false;
    const std::optional<QCryptographicHash::Algorithm> algorithm =
        digestAlgorithm(digestMethod, &knownMethod);
    if (!knownMethod)
        return false;

    const QString prefix = folderInfo.canonicalFilePath() + QLatin1Char('/');

    ruravor::Manifest manifest;
    if (algorithm)
        manifest.set_entries_digest_method(digestMethod.toStdString());

    int failures = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir())
            continue;
        const QString name = QString(path).remove(prefix);
        if (name == ManifestFileName)
            continue;

        ruravor::Manifest_Entry *entry = manifest.add_entries();
        entry->set_name(name.toStdString());
        qint64 size = -1;
        if (knownSizes)
            size = knownSizes->value(path, -1);
        entry->set_size(size >= 0 ? size : info.size());

        if (algorithm) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                qWarning() << "cannot open file for read:" << path;
                ++failures;
                continue;
            }
            QCryptographicHash hash(*algorithm);
            hash.addData(&file);
            entry->set_digest(hash.result().toHex().toStdString());
        }
    }

    if (failures > 0) {
        QFile::remove(manifestPath);
        return false;
    }
    return SaveProtobufOutput(manifest, manifestPath, false);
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
