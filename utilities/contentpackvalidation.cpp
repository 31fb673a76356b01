#include "contentpackvalidation.h"

#include "contentfile.h"
#include "contentpackbuild.h"
#include "contentpackdependencies.h"
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentpackselection.h"
#include "editorcontext.h"
#include "filejobs.h"
#include "filereadlocation.h"
#include "filevalidation.h"
#include "projectfileindex.h"
#include "reporter.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVector>

bool ValidateContentPack(const QString &packPath, bool showDialogs, int jobCount,
                         const std::function<int()> &furtherChecks)
{
    qDebug() << "Validating Content Pack..." << packPath;
    SetErrorLog(QString());

    // The threads come up while the pack is read.
    FileJobs::startThreads(jobCount);
    Reporter *reporter = Reporter::instance();
    int progress = 0;
    if (!showDialogs && !DiscoverContentPacks(packPath, jobCount))
        return false;
    // Not before the pack's files are on their way: the index's first use builds the schema.
    ProjectFileIndex *index = ProjectFileIndex::instance();
    if (showDialogs) {
        // The walk cannot be cancelled.
        reporter->beginProgress(QObject::tr("Determining Content Pack Dependencies..."),
                                index->size(), false);
        reporter->setProgress(progress);
    }

    ClearRequiredContentPackIds();
    qDebug() << "validating files...";

    const ContentPackRegistryTable registry = *ContentPackRegistry();
    const ContentPackSelection pack(packPath);
    int errorCount = 0;
    int selectedCount = 0;
    // The progress counts every record; without it the untyped ones need not be listed.
    const QList<ProjectFile> files = IndexedFiles(!showDialogs);

    // Only the pack's own data files: those of its dependencies are indexed so that
    // references into them resolve, not to be validated themselves. The index lists files
    // only, so no record needs a look at the disk to tell it from a folder.
    QVector<int> selected;
    QVector<QString> relativePaths; // of the selected files
    // Files of an archive are read through its one handle: they are validated here, in turn.
    QVector<int> jobFiles;
    QVector<int> jobOfSelected; // -1: validated here
    for (int i = 0; i < files.size(); ++i) {
        const ProjectFile &file = files.at(i);
        if (!file.type)
            continue;
        QString relativePath = pack.relativePath(file.path);
        if (relativePath.isEmpty())
            continue;
        selected << i;
        relativePaths << relativePath;
        jobOfSelected << (file.zipped ? -1 : int(jobFiles.size()));
        if (!file.zipped)
            jobFiles << i;
    }
    selectedCount = int(selected.size());

    FileJobs jobs(int(jobFiles.size()), jobCount, [&](int job) {
        const ProjectFile &file = files.at(jobFiles.at(job));
        return ValidateProtobufFile(file.path, file.type,
                                    FileReadLocation(registry.value(file.packId), file.path))
            ? 1
            : 0;
    });

    // While the files are read: the outputs they would build.
    SharedOutputNames outputNames(selected.size());
    for (int n = 0; n < selected.size(); ++n) {
        const ProjectFile &file = files.at(selected.at(n));
        const QString relativePath = file.zipped
            ? WithoutArchivePrefix(relativePaths.at(n), registry.value(file.packId).archivePrefix)
            : relativePaths.at(n);
        outputNames.add(BuildOutputName(relativePath, true), n);
    }

    // Each selected source of an output built from several, with the output's name.
    QHash<int, QString> sharedOutputOf;
    const QHash<QString, QVector<int>> &sharedOutputs = outputNames.shared();
    for (auto it = sharedOutputs.cbegin(); it != sharedOutputs.cend(); ++it) {
        for (const int n : *it)
            sharedOutputOf.insert(n, it.key());
    }

    int next = 0;
    QSet<QString> sharedSaid; // outputs whose sources were named
    for (int i = 0; i < files.size(); ++i) {
        if (showDialogs)
            reporter->setProgress(++progress);
        if (next >= selected.size() || selected.at(next) != i)
            continue;
        const int n = next++;
        const int job = jobOfSelected.at(n);
        const ProjectFile &file = files.at(i);

        if (QFileInfo(file.path).completeBaseName().contains(QLatin1String("meta"),
                                                             Qt::CaseInsensitive)) {
            const QString text = QObject::tr("ERROR: File cannot contain the word \"meta\": ");
            if (showDialogs)
                reporter->warningBox(QObject::tr("Content Pack Validation"), text + file.path);
            qWarning().noquote() << text + '"' + file.path + '"';
            ++errorCount;
        }

        const auto shared = sharedOutputOf.constFind(n);
        // One fault of the sources together, said at the first of them.
        if (shared != sharedOutputOf.cend() && !sharedSaid.contains(*shared)) {
            sharedSaid.insert(*shared);
            QStringList others;
            for (const int other : sharedOutputs.value(*shared)) {
                if (other != n)
                    others << files.at(selected.at(other)).path;
            }
            const QString otherText = others.join(QLatin1String(", "));
            qWarning().noquote() << "ERROR: two sources of one output:" << file.path << "and"
                                 << otherText << "both build" << *shared;
            AppendErrorLog(QObject::tr("Two sources of one output: %1 and %2 both build %3.")
                               .arg(file.path, otherText, *shared)
                           + "\n\n");
            ++errorCount;
        }

        const bool valid = job >= 0
            ? jobs.take(job) == 1
            : ValidateProtobufFile(file.path, file.type,
                                   FileReadLocation(registry.value(file.packId), file.path));
        if (!valid) {
            qWarning() << "ERROR: validation failed for:" << file.path;
            ++errorCount;
        }
    }

    if (furtherChecks)
        errorCount += furtherChecks();

    // Its project file at least is a content file: none selected means the pack was missed.
    if (selectedCount == 0 && !files.isEmpty()) {
        qWarning() << "ERROR: no file of the content pack was selected:" << packPath;
        AppendErrorLog(QObject::tr("No file of the content pack was selected for validation: ")
                       + packPath + "\n\n");
        ++errorCount;
    }

    if (errorCount > 0) {
        if (showDialogs) {
            reporter->errorBox(
                QObject::tr("Content Pack Validation Failed"),
                QObject::tr("Content Pack validation for %1 failed with %2 error(s).")
                    .arg(packPath)
                    .arg(errorCount),
                GetErrorLog());
        }
        qWarning() << errorCount << "error(s)";
    }

    if (showDialogs) {
        reporter->setProgress(index->size());
        reporter->endProgress();
    }
    qDebug() << "Validation complete!:" << packPath;
    return errorCount == 0;
}

QStringList GetRequiredContentPackIds(bool refresh)
{
    EditorContext *context = EditorContext::instance();
    if (refresh) {
        ClearRequiredContentPackIds();
    }
    if (!RequiredContentPackIds()->isEmpty())
        return *RequiredContentPackIds();

    if (!ValidateContentPack(context->activeProjectPath(), true))
        return QStringList();
    return *RequiredContentPackIds();
}
