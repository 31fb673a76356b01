#include "contentpackunpack.h"

#include "contentfile.h"
#include "contentpackbuildoptions.h"
#include "contentpackregistry.h"
#include "contentpackselection.h"
#include "conversiondispatch.h"
#include "fileoperations.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "stringconversion.h"
#include "zip/unzip.h"

#include <google/protobuf/stubs/common.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QObject>

namespace {

// The name of an unpacked file: its path below the pack, lower-cased, ".bytes" becoming ".txt".
QString unpackedName(const QString &relativePath)
{
    QString name = relativePath.toLower();
    if (name.endsWith(QLatin1String(".bytes"))) {
        name.chop(6);
        name += QLatin1String(".txt");
    }
    return name;
}

} // namespace

bool UnpackContentPack(const QString &source, const QString &destination,
                       const ContentPackBuildOptions &options)
{
    qDebug() << "content pack build:" << source << "validate:" << options.validate;

    // With dialogs the log says why a refused unpacking did nothing, never an older run's text.
    if (options.showDialogs)
        SetErrorLog(QString());
    const auto refuse = [&options](const QString &reason) {
        if (options.showDialogs)
            AppendErrorLog(reason);
        return false;
    };
    const QFileInfo sourceInfo(source);
    const bool archive = IsArchiveFile(source);
    if (!archive && !sourceInfo.isDir()) {
        if (options.verbosity >= 0)
            qWarning() << "error: cannot read input directory" << source;
        return refuse(QObject::tr("The Content Pack %1 cannot be read.\n").arg(source));
    }

    if (!QFileInfo(destination).isDir() && !QDir().mkpath(destination)) {
        if (options.verbosity >= 0)
            qWarning() << "error: cannot create output directory:" << destination;
        return refuse(QObject::tr("The folder %1 cannot be created.\n").arg(destination));
    }

    const QString sourceRoot = archive ? source : sourceInfo.canonicalFilePath();
    const QString destinationRoot = QFileInfo(destination).canonicalFilePath();
    if (sourceRoot.isEmpty() || destinationRoot.isEmpty() || sourceRoot == destinationRoot) {
        qWarning() << "error determining paths for build process, inpath =" << sourceRoot
                   << "outpath =" << destinationRoot;
        return refuse(
            sourceRoot == destinationRoot && !sourceRoot.isEmpty()
                ? QObject::tr("The sources cannot be written into the Content Pack's "
                              "own folder %1: choose a folder outside it.\n")
                      .arg(destination)
                : QObject::tr("The folders %1 and %2 cannot be found.\n").arg(source, destination));
    }

    Reporter *reporter = Reporter::instance();
    ProjectFileIndex *index = ProjectFileIndex::instance();
    int progress = 0;
    if (options.showDialogs) {
        // The unpacking cannot be interrupted.
        reporter->beginProgress(QObject::tr("Unpacking Content Pack...\n") + source, index->size(),
                                false);
        reporter->setProgress(progress);
    }

    const ContentPackRegistryTable registry = *ContentPackRegistry();
    const ContentPackSelection pack(source);
    // Targets are checked against the destination as the path is written, so that no name
    // taken from the pack (an archive entry above all) leads outside it, and then with their
    // folders' links followed, so that no linked folder inside it does either.
    const QString destinationPrefix =
        QDir::cleanPath(QFileInfo(destination).absoluteFilePath()) + QLatin1Char('/');
    QHash<QString, bool> checkedFolders;
    auto staysInside = [&](const QString &target) {
        const QString folder = target.left(target.lastIndexOf(QLatin1Char('/')));
        auto found = checkedFolders.constFind(folder);
        if (found == checkedFolders.cend())
            found = checkedFolders.insert(folder,
                                          PathLiesInside(ResolvedPath(folder), destinationRoot));
        return *found;
    };
    int errorCount = 0;

    const QList<ProjectFile> files = IndexedFilesByPath();
    for (const ProjectFile &file : files) {
        if (options.showDialogs)
            reporter->setProgress(++progress);
        const QString relative = pack.relativePath(file.path);
        if (relative.isEmpty() || QFileInfo(file.path).isDir())
            continue;

        const ContentPackLocation location = registry.value(file.packId);
        const QString target = destination + unpackedName(relative);

        const bool safeName = !file.zipped || UnZip::isSafeEntryName(relative.mid(1));
        if (!safeName
            || !QDir::cleanPath(QFileInfo(target).absoluteFilePath()).startsWith(destinationPrefix)
            || !staysInside(target)) {
            if (options.verbosity >= 0)
                qWarning() << "ERROR: refused to unpack outside the destination folder:"
                           << file.path;
            AppendErrorLog(QObject::tr("Refused to unpack a file whose name leads outside the "
                                       "destination folder: ")
                           + file.path + "\n\n");
            ++errorCount;
            continue;
        }

        if (file.type) {
            if (options.verbosity >= 2)
                qDebug() << "compiling:" << file.path;
            try {
                if (!SaveProtobufAsText(file.path, target, file.type, location)) {
                    if (options.verbosity >= 0)
                        qWarning() << "ERROR: couldn't unpack:" << file.path;
                    ++errorCount;
                }
            } catch (const google::protobuf::FatalException &exception) {
                if (options.verbosity >= 0)
                    qWarning() << "ERROR: couldn't' unpack:" << file.path
                               << FromStdString(exception.message());
                ++errorCount;
            }
            continue;
        }

        if (options.verbosity >= 2)
            qDebug() << "copying:" << file.path;
        if (!ReplaceWithCopy(file.path, target)) {
            if (options.verbosity >= 0)
                qWarning() << "error copying file:" << file.path << "to" << target;
            ++errorCount;
        }
    }

    if (options.showDialogs) {
        reporter->setProgress(index->size());
        reporter->endProgress();
    }

    // The files are written without a flush each: one flush makes the finished unpacking durable.
    if (!SyncFileSystem(destinationRoot)) {
        qWarning() << "error: cannot flush the destination folder to disk:" << destinationRoot;
        ++errorCount;
    }

    if (errorCount != 0) {
        qWarning() << errorCount << "error(s)";
        if (options.showDialogs) {
            reporter->errorBox(
                QObject::tr("Content Pack Unpack Failed"),
                QObject::tr("The Content Pack unpacking process for %1 failed with %2 error(s).")
                    .arg(source)
                    .arg(errorCount),
                GetErrorLog());
        }
    }
    return errorCount == 0;
}
