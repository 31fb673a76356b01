#include "buildart.h"

#include "buildrecord.h"
#include "fileoperations.h"
#include "hiresdownsample.h"
#include "zip/unzip.h"

#include <algorithm>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <qplatformdefs.h>

namespace {

// The modification time in milliseconds since the epoch; false when nothing is there.
bool modificationTime(const QString &path, qint64 *msecs)
{
    QT_STATBUF status;
    if (QT_STAT(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    *msecs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return true;
}

// The pack's own image stays until the generated one has fully taken its place.
bool replaceReferenceImage(const QString &generated, const QString &reference)
{
    return ReplaceWithCopy(generated, reference);
}

void generateFromHiRes(ContentPackBuildState *state, const QString &hiResSource,
                       const QString &sourcePath, const QString &outputFile, bool sourceZipped)
{
    const ContentPackBuildOptions &options = state->options;
    QString halfSizeFile = outputFile;
    ReplaceSuffix(halfSizeFile, QStringLiteral(".png"), QStringLiteral("@2x.png"),
                  Qt::CaseSensitive);

    qint64 outputSize = 0;
    if (options.fast && IsBuildOutputUpToDate(*state, hiResSource, outputFile, &outputSize)) {
        KeepBuildOutput(options.deleteStale, &state->staleSet, halfSizeFile);
        MarkBuildOutputUpToDate(state, outputFile, outputSize);
        return;
    }

    // What this build alone says: the next finds the image up to date.
    const BuildRecord::Aside aside;
    if (options.verbosity >= 2)
        qDebug() << "generating from hirez:" << sourcePath;
    ForgetBuildOutputSize(state, outputFile);
    ForgetBuildOutputSize(state, halfSizeFile);

    // The images are named after the 4x source up to its first "."; unless that gives this
    // output's own name, generating would write over other images and leave this one out.
    const QFileInfo outputInfo(outputFile);
    const QString outputFolder = outputInfo.path();
    const QString generatedName =
        QFileInfo(hiResSource).fileName().section(QLatin1Char('.'), 0, 0).toLower()
        + QLatin1String(".png");
    if (generatedName != outputInfo.fileName()
        || !DownsampleHiResImage(hiResSource, outputFolder, true, options.resizeCommand)) {
        if (options.verbosity >= 0)
            qWarning() << "error generating from:" << sourcePath << "to" << outputFile;
        ++state->errorCount;
        return;
    }
    KeepBuildOutput(options.deleteStale, &state->staleSet, outputFile);
    KeepBuildOutput(options.deleteStale, &state->staleSet, halfSizeFile);
    NoteBuildOutputWritten(state, outputFile);

    // An archive pack's image cannot be replaced (a replaced one changes the pack, which
    // leaves no record).
    if (sourceZipped)
        return;
    qDebug() << "updating reference image:" << sourcePath;
    if (!replaceReferenceImage(outputFile, sourcePath)) {
        if (options.verbosity >= 0)
            qWarning() << "error updating reference image:" << sourcePath << "from" << outputFile;
        ++state->errorCount;
    }
}

// The older output stays until the copy is complete and takes its place.
bool copyOutput(ContentPackBuildState *state, const QString &sourcePath, const QString &outputFile)
{
    ForgetBuildOutputSize(state, outputFile);
    if (!ReplaceWithCopy(sourcePath, outputFile))
        return false;
    KeepBuildOutput(state->options.deleteStale, &state->staleSet, outputFile);
    return true;
}

} // namespace

void NoteArchiveEntryTimes(ContentPackBuildState *state, const ContentPackLocation &location)
{
    if (!location.zip || state->notedArchives.contains(location.rootPath))
        return;
    state->notedArchives.insert(location.rootPath);
    const QString prefix = location.rootPath + QLatin1Char('/');
    for (const UnZip::ZipEntry &entry : location.zip->entryList()) {
        if (entry.isFile && entry.lastModified.isValid())
            state->archiveEntryTimes.insert(prefix + entry.filename,
                                            entry.lastModified.toMSecsSinceEpoch());
    }
}

bool IsBuildOutputUpToDate(const ContentPackBuildState &state, const QString &input,
                           const QString &output, qint64 *outputSize)
{
    // File status calls only (the source's usually made by the file loop already): a rebuild
    // with nothing to do costs little more than these, and QDateTime's local-time conversions
    // would cost more than the calls themselves.
    qint64 outputTime = 0;
    if (!state.outputStatus.regularFile(output, &outputTime, outputSize))
        return false;
    state.newestOutputTime = std::max(state.newestOutputTime, outputTime);
    qint64 inputTime = 0;
    if (!state.sourcePath.isEmpty() && input == state.sourcePath) {
        inputTime = state.sourceTime;
    } else if (!modificationTime(input, &inputTime)) {
        const auto entry = state.archiveEntryTimes.constFind(input);
        if (entry != state.archiveEntryTimes.cend()) {
            inputTime = *entry;
        } else {
            QString archive;
            if (!LiesInsideArchive(input, &archive) || !modificationTime(archive, &inputTime))
                return false;
        }
    }
    return IsOutputNewerThanSource(inputTime, outputTime);
}

bool IsOutputNewerThanSource(qint64 sourceTime, qint64 outputTime)
{
    // To the millisecond: a source edited in the second its output was written is newer. An
    // equal time (a file system that keeps whole seconds, or two writes within a millisecond)
    // cannot tell which came first, so the source counts as changed; an output written again
    // takes a later time, so only such ties are built again.
    return sourceTime < outputTime;
}

QString UpToDateLine(const QString &output)
{
    QString line;
    QDebug(&line) << "up to date:" << output;
    if (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

QString UpToDateCountLine(int count)
{
    return QStringLiteral("%1 file(s) are already up to date").arg(count);
}

void MarkBuildOutputUpToDate(ContentPackBuildState *state, const QString &output, qint64 size)
{
    state->outputSizes.insert(output, size);
    // A rebuild with little to do would spend most of its time on these lines.
    if (state->options.verbosity >= 3)
        qDebug().noquote() << UpToDateLine(output);
    KeepBuildOutput(state->options.deleteStale, &state->staleSet, output);
    ++state->upToDateCount;
    if (state->record)
        state->currentOutputs << output;
}

void NoteBuildOutputWritten(ContentPackBuildState *state, const QString &output)
{
    ++state->writtenCount;
    if (!state->record)
        return;
    state->writtenOutputs << output;
    if (state->options.verbosity >= 3)
        state->record->sayOnReplay(QtDebugMsg, UpToDateLine(output));
}

void ForgetBuildOutputSize(ContentPackBuildState *state, const QString &output)
{
    state->outputSizes.remove(output);
    state->outputsChanged = true;
}

// Copies the source over the output unless the output is up to date; a failed copy counts one
// error.
static void copyUnlessUpToDate(ContentPackBuildState *state, const QString &sourcePath,
                               const QString &outputFile, const char *failure)
{
    const ContentPackBuildOptions &options = state->options;
    qint64 outputSize = 0;
    if (options.fast && IsBuildOutputUpToDate(*state, sourcePath, outputFile, &outputSize)) {
        MarkBuildOutputUpToDate(state, outputFile, outputSize);
        return;
    }
    bool copied = false;
    {
        // What this build alone says: the next finds the copy up to date.
        const BuildRecord::Aside aside;
        if (options.verbosity >= 2)
            qDebug() << "copying:" << sourcePath;
        copied = copyOutput(state, sourcePath, outputFile);
        if (!copied && options.verbosity >= 0)
            qWarning() << failure << sourcePath << "to" << outputFile;
    }
    if (copied)
        NoteBuildOutputWritten(state, outputFile);
    else
        ++state->errorCount;
}

void BuildArtFile(ContentPackBuildState *state, const QString &sourcePath,
                  const QString &relativePath, const QString &outputFile, bool sourceZipped)
{
    const ContentPackBuildOptions &options = state->options;
    if (options.noPropArt && !relativePath.contains(QLatin1String("art/portraits"))
        && !relativePath.contains(QLatin1String("art/loadingImages")))
        return;

    if (!options.noHiRes && !options.hiResDir.isEmpty()) {
        const QString hiResSource = options.hiResDir + relativePath;
        if (QFileInfo(hiResSource).isFile()) {
            generateFromHiRes(state, hiResSource, sourcePath, outputFile, sourceZipped);
            return;
        }
    }

    if (options.noHiRes && relativePath.endsWith(QLatin1String("@2x.png"))) {
        if (options.verbosity >= 2)
            qDebug() << "omitting hi-rez:" << sourcePath;
        return;
    }
    if (!options.hiResDir.isEmpty())
        qWarning() << "missing hi-rez version of asset:" << relativePath;

    copyUnlessUpToDate(state, sourcePath, outputFile, "error copying art:");
}

void CopyBuildFile(ContentPackBuildState *state, const QString &sourcePath,
                   const QString &outputFile)
{
    copyUnlessUpToDate(state, sourcePath, outputFile, "error copying file:");
}
