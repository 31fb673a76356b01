// The scene as a kind of document the registry recovers: the copy's scene opened from its
// files, the copy put in place over it as the first step of its history.
#include "documentregistry.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenehost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SceneDocument", text);
}

} // namespace

void SceneDocument::registerDocumentKind(Reopen reopen)
{
    // The scene first: the editors of its props find them in it.
    if (reopen) {
        DocumentRegistry::instance()->registerKind(
            { kindName(), QString::fromStdString(ruravor::SceneDef::descriptor()->full_name()), 0,
              std::move(reopen) });
        return;
    }
    DocumentRegistry::instance()->registerKind(
        { kindName(), QString::fromStdString(ruravor::SceneDef::descriptor()->full_name()), 0,
          [](const RecoveryCopy &copy, QString *why) {
              // A copy comes back over the scene the window shows, else the last one open.
              SceneDocument *scene = nullptr;
              for (Document *open : DocumentRegistry::instance()->documents()) {
                  auto *candidate = qobject_cast<SceneDocument *>(open);
                  if (candidate && (candidate->host() || !scene || !scene->host()))
                      scene = candidate;
              }
              if (!scene) {
                  *why = tr("no scene is open");
                  return false;
              }
              return scene->recoverCopy(copy, why);
          } });
}

bool SceneDocument::recoverCopy(const RecoveryCopy &copy, QString *why)
{
    if (QDir::cleanPath(copy.packPath) != QDir::cleanPath(m_activePack.path)) {
        *why = tr("its content pack \"%1\" is not the active one; open it and start again")
                   .arg(QDir::toNativeSeparators(copy.packPath));
        return false;
    }
    if (m_host && !m_host->maybeSaveScene())
        return false;
    // The copy goes over its scene as the files hold it now: the scene opened from them, or,
    // where its scene or map file is gone, a scene of that name with nothing in it, so that
    // Undo goes back to what is on disk.
    const QString original = QDir::cleanPath(copy.parts.first().originalPath);
    const bool mapGone = copy.parts.size() > 1 && !copy.parts.at(1).originalPath.isEmpty()
        && !QFileInfo(copy.parts.at(1).originalPath).isFile();
    if (original.isEmpty() || original != filePath() || isModified()) {
        bool opened = false;
        if (!original.isEmpty() && QFileInfo(original).isFile() && !mapGone) {
            ProjectFile file = ProjectFileIndex::instance()->getProjectFile(
                sceneNameFromPath(original) + QLatin1String(".qvt"));
            if (QDir::cleanPath(file.path) != original)
                file = ProjectFile { m_activePack.id, QString(), original };
            opened = openScene(file);
        }
        if (!opened) {
            newScene();
            closeSceneMap();
            // Known by its original's file, gone or not.
            takeFile(original);
            // A scene never saved stays unsaved, whatever Undo takes back.
            startDocument(original.isEmpty());
        }
    }
    if (!recover(copy, why))
        return false;
    emit sceneNamed(sceneName(), m_sceneProjectId);
    return true;
}
