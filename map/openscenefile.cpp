#include "openscenefile.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "scenedocument.h"

#include <QDir>

QString OpenSceneFile(const SceneDocument *scene)
{
    if (!scene || scene->sceneName().isEmpty())
        return QString();
    // The scene is saved into the pack it is edited in, in that pack's form.
    const bool binary = ContentPackRegistry()->value(scene->activePackId()).binary;
    return QDir::cleanPath(scene->scenesFolder() + QLatin1Char('/') + scene->sceneName()
                           + QLatin1String(".qvt") + DataFileExtension(binary));
}
