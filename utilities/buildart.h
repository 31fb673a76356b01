#pragma once

#include "contentpackbuildoptions.h"
#include "contentpacklocation.h"
#include "folderfilestatus.h"
#include "staleoutputs.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class BuildRecord;

// What one content-pack build carries from file to file.
struct ContentPackBuildState
{
    explicit ContentPackBuildState(const ContentPackBuildOptions &buildOptions)
        : options(buildOptions)
    {
    }

    const ContentPackBuildOptions &options;
    int errorCount = 0;
    int upToDateCount = 0;
    StaleOutputSet staleSet; // filled only with options.deleteStale
    // Modification times (ms since the epoch) of the files inside archive sources, by path
    // (the archive's path, "/", the entry's name).
    QHash<QString, qint64> archiveEntryTimes;
    QSet<QString> notedArchives;
    // The file loop's one look at the source being built (empty path: none), so that the
    // up-to-date rule does not ask the file system again for its modification time.
    QString sourcePath;
    qint64 sourceTime = 0;
    // Sizes of the outputs found up to date, by path, for the manifests; an output is struck
    // off before anything writes it.
    QHash<QString, qint64> outputSizes;
    // Whether the build wrote (or tried to write) or deleted anything in the output folder,
    // and the newest modification time (ms since the epoch) of the outputs it looked at: with
    // no change and no output newer than a manifest, the manifest already says what it would.
    bool outputsChanged = false;
    mutable qint64 newestOutputTime = 0;
    // Lookups of sources and of outputs, each in its own run of folders.
    mutable FolderFileStatus sourceStatus;
    mutable FolderFileStatus outputStatus;
    // The record of a command-line build, while it listens; null otherwise. With one, the
    // outputs written and those found up to date are listed for it.
    BuildRecord *record = nullptr;
    QStringList writtenOutputs;
    QStringList currentOutputs;
    int writtenCount = 0; // outputs written, each of which a build right after finds up to date
};

// The line a build says of an output it finds up to date (verbosity 3).
QString UpToDateLine(const QString &output);

// The line a build says at its end of the outputs it found up to date, when there were any.
QString UpToDateCountLine(int count);

// Counts an output just written and tells the build's record what a build right after would
// say of it.
void NoteBuildOutputWritten(ContentPackBuildState *state, const QString &output);

// Notes the modification times that an archive pack records for its entries, once per
// archive, so that its files are judged up to date by their own times.
void NoteArchiveEntryTimes(ContentPackBuildState *state, const ContentPackLocation &location);

// The incremental build's rule: the output exists and its input is not newer by one whole
// second or more. An input inside an archive is dated by the time the archive records for it
// (else by the archive file); an input that cannot be found is never up to date. outputSize,
// when given, receives the output's size.
bool IsBuildOutputUpToDate(const ContentPackBuildState &state, const QString &input,
                           const QString &output, qint64 *outputSize = nullptr);

// That rule on modification times already taken (ms since the epoch).
bool IsOutputNewerThanSource(qint64 sourceTime, qint64 outputTime);

// Counts an output found up to date, notes its size and spares it from stale deletion.
void MarkBuildOutputUpToDate(ContentPackBuildState *state, const QString &output, qint64 size);

// Strikes an output about to be written off the sizes noted for the manifests, and notes that
// the output folder changes.
void ForgetBuildOutputSize(ContentPackBuildState *state, const QString &output);

// One image of the source pack. sourcePath is the file, relativePath its path below the pack
// folder (leading "/", letters as on disk), outputFile its place in the build output. The
// image is left out (noPropArt, noHiRes), generated from its 4x source in options.hiResDir, or
// copied. A generated image also replaces the pack's own copy of it, through a temporary file
// and only once the generation has written it; the pack's image stays on any failure. An
// image whose name holds a further "." before ".png" cannot be generated under its own name:
// that counts one error and nothing is written.
void BuildArtFile(ContentPackBuildState *state, const QString &sourcePath,
                  const QString &relativePath, const QString &outputFile, bool sourceZipped);

// One plain text or message-catalog file of the source pack, copied to outputFile.
void CopyBuildFile(ContentPackBuildState *state, const QString &sourcePath,
                   const QString &outputFile);
