#include "contentpackbuild.h"

#include "buildart.h"
#include "contentfile.h"
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentpackselection.h"
#include "conversiondispatch.h"
#include "manifest.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "stringconversion.h"

#include <google/protobuf/stubs/common.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>

namespace {

bool namesArchive(const QString &path)
{
    return path.contains(QLatin1String(".zip")) || path.contains(QLatin1String(".cpz"));
}

// The archive file that an archive source names: the text up to its ".zip" or ".cpz".
QString archiveFileOf(const QString &path)
{
    int end = -1;
    for (const QLatin1String suffix : { QLatin1String(".zip"), QLatin1String(".cpz") }) {
        const int at = path.indexOf(suffix);
        if (at >= 0 && (end < 0 || at + 4 < end))
            end = at + 4;
    }
    return end < 0 ? path : path.left(end);
}

// The canonical form of a path that may not exist yet: its nearest existing ancestor resolved,
// the rest appended.
QString resolvedPath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString existing = absolute;
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return absolute;
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? absolute : QDir::cleanPath(canonical + rest);
}

// A path of the form "/a/b": no empty, "." or ".." component.
bool isCleanRelativePath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')))
        return false;
    for (const QStringView part : QStringView(path).mid(1).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool liesInside(const QString &inner, const QString &outer)
{
    if (outer == QLatin1String("/"))
        return inner != outer;
    return inner.startsWith(outer + QLatin1Char('/'));
}

void compileContentFile(ContentPackBuildState *state, const ProjectFile &file,
                        const QString &outputFile, const ContentPackLocation &location)
{
    const ContentPackBuildOptions &options = state->options;
    qint64 outputSize = 0;
    if (options.fast && IsBuildOutputUpToDate(*state, file.path, outputFile, &outputSize)) {
        MarkBuildOutputUpToDate(state, outputFile, outputSize);
        return;
    }
    ForgetBuildOutputSize(state, outputFile);
    if (options.verbosity >= 2)
        qDebug() << "compiling:" << file.path;
    try {
        if (SaveProtobufAsBinary(file.path, outputFile, options.validate, file.type, location)) {
            KeepBuildOutput(options.deleteStale, &state->staleSet, outputFile);
        } else {
            if (options.verbosity >= 0)
                qWarning() << "ERROR: couldn't compile:" << file.path;
            ++state->errorCount;
        }
    } catch (const google::protobuf::FatalException &exception) {
        if (options.verbosity >= 0)
            qWarning() << "ERROR: couldn't' compile:" << file.path
                       << FromStdString(exception.message());
        ++state->errorCount;
    }
}

} // namespace

QString BuildOutputName(const QString &relativePath, bool contentFile)
{
    static const QRegularExpression flattening(QStringLiteral("(/data/[^/]+/)((?:[^/]+/)*)(.+)$"));
    QString name = relativePath.toLower();
    if (name.endsWith(QLatin1String(".txt"))) {
        name.chop(4);
        name += QLatin1String(".bytes");
    }
    // Only a name with a sub-folder below its data folder changes: a match needs two more "/"
    // after the first "/data/", or it replaces its text with itself.
    const int data = name.indexOf(QLatin1String("/data/"));
    if (contentFile && data >= 0 && QStringView(name).mid(data + 6).count(QLatin1Char('/')) >= 2)
        name.replace(flattening, QStringLiteral("\\1\\3"));
    return name;
}

bool BuildContentPack(const QString &srcDir, const QString &outDir,
                      const ContentPackBuildOptions &options)
{
    qDebug() << "content pack build:" << srcDir
             << "validate:" << (options.validate ? "true" : "false");

    const bool archive = namesArchive(srcDir) && !QFileInfo(srcDir).isDir();
    if (!archive && !QFileInfo(srcDir).isDir()) {
        if (options.verbosity >= 0)
            qWarning() << "error: cannot read input directory" << srcDir;
        return false;
    }

    // Refused before the output folder is made: a build into its own source (or around it)
    // would write into the pack and, with deleteStale, delete its sources.
    const QString sourceLocation = resolvedPath(archive ? archiveFileOf(srcDir) : srcDir);
    const QString plannedOutput = resolvedPath(outDir);
    if (liesInside(plannedOutput, sourceLocation) || liesInside(sourceLocation, plannedOutput)) {
        qWarning() << "error: the source and output folders lie inside one another, inpath ="
                   << sourceLocation << "outpath =" << plannedOutput;
        return false;
    }

    if (!QFileInfo(outDir).isDir() && !QDir().mkpath(outDir)) {
        if (options.verbosity >= 0)
            qWarning() << "error: cannot create output directory:" << outDir;
        return false;
    }

    const QString sourcePath = archive ? srcDir : QFileInfo(srcDir).canonicalFilePath();
    const QString outputPath = QFileInfo(outDir).canonicalFilePath();
    if (sourcePath.isEmpty() || outputPath.isEmpty() || sourcePath == outputPath) {
        qWarning() << "error determining paths for build process, inpath =" << sourcePath
                   << "outpath =" << outputPath;
        return false;
    }

    ContentPackBuildState state(options);
    Reporter *reporter = options.showDialogs ? Reporter::instance() : nullptr;
    const int indexSize = ProjectFileIndex::instance()->size();
    if (reporter) {
        // A build cannot be cancelled.
        reporter->beginProgress(QObject::tr("Building Content Pack...\n") + srcDir, indexSize,
                                false);
        reporter->setProgress(0);
        SetErrorLog(QString());
    } else {
        if (!DiscoverContentPacks(srcDir))
            return false;
        SetErrorLog(QString());
    }

    if (options.deleteStale)
        CollectStaleOutputs(outputPath, &state.staleSet);

    // Only files below the source folder: a sibling such as "Mine2" beside "Mine" is not
    // part of it, and every relative path stays inside the output folder.
    const ContentPackSelection selection(srcDir);

    const ContentPackRegistryTable registry = *ContentPackRegistry();
    const QList<ProjectFile> files = IndexedFilesByPath();
    int progress = 0;
    for (const ProjectFile &file : files) {
        if (reporter)
            reporter->setProgress(++progress);

        QString relativePath = selection.relativePath(file.path);
        if (relativePath.isEmpty())
            continue;
        const ContentPackLocation location = registry.value(file.packId);
        // Inside an archive the pack may lie in a folder of its own; the output's root is the
        // pack's root, where the project file belongs.
        if (file.zipped && !location.archivePrefix.isEmpty()
            && relativePath.startsWith(QLatin1Char('/') + location.archivePrefix))
            relativePath = relativePath.mid(location.archivePrefix.size());
        // Index paths are clean; one that is not could lead out of the output folder.
        if (!isCleanRelativePath(relativePath)) {
            if (options.verbosity >= 0)
                qWarning() << "error: not a path inside the content pack:" << file.path;
            ++state.errorCount;
            continue;
        }
        state.sourcePath.clear();
        if (!file.zipped) {
            bool folder = false;
            qint64 modified = 0;
            // One look per record, also on a rebuild with nothing to do: it tells a folder
            // from a file and dates the source for the up-to-date rule.
            if (state.sourceStatus.stat(file.path, &folder, &modified, nullptr)) {
                if (folder)
                    continue;
                state.sourcePath = file.path;
                state.sourceTime = modified;
            }
        }

        if (QFileInfo(file.path).completeBaseName().contains(QLatin1String("meta"),
                                                             Qt::CaseInsensitive)) {
            if (options.verbosity >= 0)
                qWarning() << "ERROR: File cannot contain the word \"meta\":" << file.path;
            ++state.errorCount;
        }

        if (file.zipped)
            NoteArchiveEntryTimes(&state, location);
        const QString outputFile = outputPath + BuildOutputName(relativePath, file.type != nullptr);
        if (file.type) {
            compileContentFile(&state, file, outputFile, location);
        } else if (file.image) {
            BuildArtFile(&state, file.path, relativePath, outputFile, file.zipped);
        } else if (file.path.endsWith(QLatin1String(".txt"))
                   || file.path.endsWith(QLatin1String(".mo"))) {
            CopyBuildFile(&state, file.path, outputFile);
        }
    }

    if (options.deleteStale) {
        DeleteStaleOutputs(state.staleSet, outputPath, options.verbosity, &state.errorCount);
        RemoveEmptyFolders(QFileInfo(outputPath), true, options.verbosity, &state.errorCount);
    }

    if (reporter) {
        reporter->setProgress(indexSize);
        reporter->endProgress();
    }

    if (state.upToDateCount != 0)
        qDebug() << state.upToDateCount << "file(s) are already up to date";
    if (state.errorCount > 0) {
        qWarning() << state.errorCount << "error(s)";
        if (reporter) {
            reporter->errorBox(QObject::tr("Content Pack Build Failed"),
                               QObject::tr("The Content Pack build process for %1 failed with "
                                           "%2 error(s).")
                                   .arg(srcDir, QString::number(state.errorCount)),
                               GetErrorLog());
        }
    }

    WriteManifest(outputPath + QLatin1String("/art"), QString(), &state.outputSizes);
    WriteManifest(outputPath + QLatin1String("/data"), QString(), &state.outputSizes);
    return state.errorCount == 0;
}
