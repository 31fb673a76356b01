#include "localizecontentpack.h"

#include "contentpackregistry.h"
#include "documentcontroller.h"
#include "documentquestions.h"
#include "editorcontext.h"
#include "localizedstring.h"
#include "localizefile.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "windowhelpers.h"

#include <algorithm>
#include <vector>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QObject>

namespace {

bool samePath(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The id of the pack whose root is packPath: the active pack's, or a registered one's; empty
// when no pack lives there.
QString packIdAt(const QString &packPath, const ContentPackRegistryTable &registry)
{
    if (packPath.isEmpty())
        return QString();
    const EditorContext *context = EditorContext::instance();
    if (!context->activeProjectId().isEmpty() && samePath(context->activeProjectPath(), packPath))
        return context->activeProjectId();
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        if (samePath(it.value().rootPath, packPath))
            return it.key();
    }
    return QString();
}

// A record's place in the pack without the twin's form: a pack and its binary build list
// their files in the same order.
QString visitKey(const ProjectFile &file)
{
    QString name = QFileInfo(file.path).fileName();
    if (name.endsWith(QLatin1String(".txt")))
        name.chop(4);
    else if (name.endsWith(QLatin1String(".bytes")))
        name.chop(6);
    return file.folder + QLatin1Char('/') + name;
}

bool hasLineBreak(const QString &name)
{
    return name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'));
}

} // namespace

bool localizeContentPack(const QString &packPath, const SceneEditorLibraries *libraries)
{
    qDebug() << "Localizing Content Pack..." << packPath;
    setLocalizationErrors(QString());
    clearLocalizedStrings();

    const ProjectFileIndex *index = ProjectFileIndex::instance();
    const int total = index->size();
    Reporter *reporter = Reporter::instance();
    reporter->beginProgress(QStringLiteral("Extracting Content Pack localization..."), total,
                            false);
    setLocalizationPackPath(packPath);
    const ContentPackRegistryTable registry = *ContentPackRegistry();

    // Only the pack's own records, by pack id: a sibling pack whose folder name extends this
    // one's is another pack. Visited in a fixed order, so that the template changes only where
    // the pack does.
    const QString packId = packIdAt(packPath, registry);
    std::vector<std::pair<QString, ProjectFile>> files;
    if (!packId.isEmpty()) {
        const QList<ProjectFile> records = index->getAllFiles();
        for (const ProjectFile &record : records) {
            if (record.packId == packId && record.type)
                files.emplace_back(visitKey(record), record);
        }
    }
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second.path < b.second.path;
    });

    // Records of other packs count on the bar too, so it ends full.
    int progress = total - int(files.size());
    reporter->setProgress(progress);
    const ContentPackLocation location = registry.value(packId);
    int errors = 0;
    QStringList leftOut;
    for (const auto &[key, file] : files) {
        reporter->setProgress(++progress);
        if (!file.zipped && QFileInfo(file.path).isDir())
            continue;
        // The file's name goes into the references of its texts, one "#:" line each: a line
        // break there would break the whole template. The file is left out and named.
        if (hasLineBreak(QFileInfo(file.path).fileName())) {
            qWarning() << "Localization: file name with a line break left out:" << file.path;
            leftOut.append(file.path);
            continue;
        }
        if (!localizeFile(file.path, file.type, location, libraries)) {
            qWarning() << "ERROR: localization failed for:" << file.path;
            ++errors;
        }
    }

    reporter->setProgress(total);
    QString leftOutText;
    if (!leftOut.isEmpty()) {
        QStringList names;
        for (const QString &path : std::as_const(leftOut))
            names.append(QDir::toNativeSeparators(path)
                             .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                             .replace(QLatin1Char('\r'), QLatin1String("\\r")));
        leftOutText = QObject::tr("These files were left out, since their names hold a line "
                                  "break, which a template reference cannot:\n%1")
                          .arg(names.join(QLatin1Char('\n')));
    }
    const QString title = QObject::tr("Content Pack Localization Failed");
    bool templateFailed = false;
    if (errors != 0) {
        QString detail = localizationErrors();
        if (!leftOutText.isEmpty())
            detail += leftOutText + QLatin1Char('\n');
        // The pack by its folder, as its user knows it, never by where that lies.
        const QString shown = QFileInfo(QDir::cleanPath(packPath)).fileName();
        reporter->errorBox(title,
                           QObject::tr("Content Pack localization for %1 failed with %2 error(s).")
                               .arg(shown)
                               .arg(errors),
                           detail);
        qWarning() << errors << "error(s)";
    } else if (const SaveResult written = writeLocalizationTemplate(packPath); !written) {
        // The one failed-save box: the template's file and the system's reason.
        DocumentController::instance()->questions()->tellSaveFailure(
            written, QObject::tr("The localization template could not be saved."), DialogParent());
        templateFailed = true;
    } else if (!leftOut.isEmpty()) {
        reporter->warningBox(QObject::tr("Content Pack Localization"),
                             QObject::tr("The template was written without the texts of some "
                                         "files. Rename them and extract again to include "
                                         "their texts.")
                                 + QLatin1String("\n\n") + leftOutText);
    }
    reporter->endProgress();
    qDebug() << "Localization complete!:" << packPath;
    return errors == 0 && !templateFailed;
}
