/*
 * Finds which placed objects use a definition, and which open documents are scenes, by walking the
 * live lists on each call, so nothing is cached.
 */
#include "propdefinstances.h"

#include "documentregistry.h"
#include "propinstance.h"
#include "scenedocument.h"
#include "scenemap.h"

// Map props come first, then actors; those without instance data are left out.
QList<int> PropDefInstances(const SceneDocument *scene, const QString &identifier)
{
    QList<int> ids;
    if (scene) {
        for (PropInstance *prop : std::as_const(scene->sceneMap()->propInstances()))
            if (prop && prop->instanceData()
                && prop->propDefId().compare(identifier, Qt::CaseInsensitive) == 0)
                ids.append(prop->uniqueId());
        // The walk ends at the first null actor.
        for (int row = 0; PropInstance *actor = scene->actors().getActorAt(row); ++row)
            if (actor->instanceData()
                && actor->propDefId().compare(identifier, Qt::CaseInsensitive) == 0)
                ids.append(actor->uniqueId());
    }
    return ids;
}

QList<SceneDocument *> OpenScenes()
{
    QList<SceneDocument *> scenes;
    for (Document *document : DocumentRegistry::instance()->documents()) {
        // The cast gives null for other kinds of document.
        if (auto *scene = qobject_cast<SceneDocument *>(document))
            scenes.append(scene);
    }
    return scenes;
}
