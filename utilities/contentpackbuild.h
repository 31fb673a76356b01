#pragma once

#include "contentpackbuildoptions.h"

#include <QHash>
#include <QString>
#include <QVector>

// Builds the content pack in srcDir into outDir: content files become their binary twins,
// images and plain files are copied (or generated from 4x sources), stale outputs go when
// asked, and the art and data folders get their manifests. Every output name is the file's
// path below the pack folder in lower case, ".txt" turned into ".bytes", and content files
// below a data folder without their sub-folders. Only files below srcDir are built and
// nothing is written outside outDir (a generated image also replaces the pack's own copy).
// Without options.showDialogs the packs are first discovered on disk; with it the registry
// and index are used as the editor left them and the reporter shows progress and failures.
// A build whose source and output folders are the same or lie inside one another is refused.
// True when every file built; a failed file counts one error and the build goes on.
bool BuildContentPack(const QString &srcDir, const QString &outDir,
                      const ContentPackBuildOptions &options);

// The output path below the output folder of a source file at relativePath (leading "/").
QString BuildOutputName(QStringView relativePath, bool contentFile);

// The sources that share an output name (BuildOutputName's names ignore letter case and a
// content file's sub-folders), told one source at a time. Only the names given more than once
// are kept with their sources: most names have one.
class SharedOutputNames
{
public:
    explicit SharedOutputNames(qsizetype expectedNames);
    void add(const QString &outputName, int source);
    // By output name, the sources in the order given.
    const QHash<QString, QVector<int>> &shared() const { return m_shared; }

private:
    QHash<QString, int> m_first;
    QHash<QString, QVector<int>> m_shared;
};

// A zipped file's path below its archive (leading "/") as a path below its pack's root: the
// folder the pack lies in inside the archive (archivePrefix, ending with "/") cut off. The
// output's root is the pack's root, where the project file belongs.
QString WithoutArchivePrefix(const QString &relativePath, const QString &archivePrefix);
