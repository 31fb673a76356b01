#include "openscenefile.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "editorwindow.h"
#include "scenedocument.h"

#include <QDir>

QString OpenSceneFile(const SceneDocument *scene)
{
    if (!scene || scene->sceneName().isEmpty())
        return QString();
    const EditorWindow *window = EditorWindow::instance();
    const bool binary = window && ContentPackRegistry()->value(window->getActiveProjectId()).binary;
    return QDir::cleanPath(scene->scenesFolder() + QLatin1Char('/') + scene->sceneName()
                           + QLatin1String(".qvt") + DataFileExtension(binary));
}
