#include "scenefixture.h"

#include "contentpackregistry.h"
#include "projectfileindex.h"

#include <google/protobuf/text_format.h>

#include <QDirIterator>
#include <QFileInfo>

void SceneTestReporter::beginProgress(const QString &label, int maximum, bool cancelable)
{
    progressLabel = label;
    progressMaximum = maximum;
    progressCancelable = cancelable;
}

void SceneTestReporter::warningBox(const QString &title, const QString &text)
{
    boxes.append(title + QLatin1String(": ") + text);
}

void SceneTestReporter::errorBox(const QString &title, const QString &heading,
                                 const QString &detail)
{
    boxes.append(title + QLatin1String(": ") + heading + QLatin1Char(' ') + detail);
}

QByteArray sceneTextOf(const google::protobuf::Message &message)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(message, &text);
    return QByteArray::fromStdString(text);
}

void registerScenePack(const QString &id, const QString &root, bool binary)
{
    RegisterContentPack(ContentPackRegistry(), id, id, root + QLatin1String("/project.cpack.txt"),
                        root, QString(), binary, false, nullptr);
    ProjectFileIndex *index = ProjectFileIndex::instance();
    index->clearFiles();
    QDirIterator it(root + QLatin1String("/data"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString folder = QFileInfo(path).path().mid(root.size());
        index->addFile(ProjectFileIndex::fileKey(QFileInfo(path).fileName()), id, folder, path,
                       path.endsWith(QLatin1String(".bytes")), false);
    }
}
