#include "contentpackvalidation.h"

#include "contentfile.h"
#include "contentpackdependencies.h"
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentpackselection.h"
#include "editorcontext.h"
#include "filevalidation.h"
#include "projectfileindex.h"
#include "reporter.h"

#include <QDebug>
#include <QFileInfo>
#include <QObject>

bool ValidateContentPack(const QString &packPath, bool showDialogs)
{
    qDebug() << "Validating Content Pack..." << packPath;
    SetErrorLog(QString());

    Reporter *reporter = Reporter::instance();
    ProjectFileIndex *index = ProjectFileIndex::instance();
    int progress = 0;
    if (!showDialogs) {
        if (!DiscoverContentPacks(packPath))
            return false;
    } else {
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
    for (const ProjectFile &file : files) {
        if (showDialogs)
            reporter->setProgress(++progress);
        // Only the pack's own data files: those of its dependencies are indexed so that
        // references into them resolve, not to be validated themselves. The index lists files
        // only, so no record needs a look at the disk to tell it from a folder.
        if (!file.type || pack.relativePath(file.path).isEmpty())
            continue;
        ++selectedCount;

        const ContentPackLocation location = registry.value(file.packId);

        if (QFileInfo(file.path).completeBaseName().contains(QLatin1String("meta"),
                                                             Qt::CaseInsensitive)) {
            const QString text = QObject::tr("ERROR: File cannot contain the word \"meta\": ");
            if (showDialogs)
                reporter->warningBox(QObject::tr("Content Pack Validation"), text + file.path);
            qWarning().noquote() << text + '"' + file.path + '"';
            ++errorCount;
        }

        if (!ValidateProtobufFile(file.path, file.type, location)) {
            qWarning() << "ERROR: validation failed for:" << file.path;
            ++errorCount;
        }
    }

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
        context->clearPropertyBrowser();
        context->clearSceneDataEditor();
    }
    if (!RequiredContentPackIds()->isEmpty())
        return *RequiredContentPackIds();

    if (!ValidateContentPack(context->activeProjectPath(), true))
        return QStringList();
    return *RequiredContentPackIds();
}
