/*
 * Ties a command to a scene and its map's serial; prop lookups and change notices go through
 * get(), which yields null once the serial differs.
 */
#include "mapcommandscene.h"

#include "commandcontext.h"
#include "scenedocument.h"
#include "scenemap.h"

MapCommandScene::MapCommandScene(SceneDocument *scene)
    : m_scene(scene)
    , m_mapSerial(scene ? scene->sceneMap()->serial() : 0)
{
}

SceneDocument *MapCommandScene::get() const
{
    // Reads through a plain pointer, so the scene must outlive this object.
    return m_scene && m_scene->sceneMap()->serial() == m_mapSerial ? m_scene : nullptr;
}

PropInstance *MapCommandScene::prop(int uniqueId) const
{
    SceneDocument *scene = get();
    return scene ? scene->mapObjects().findPropInstanceByUniqueId(uniqueId) : nullptr;
}

void MapCommandScene::placedChanged(const QList<int> &ids) const
{
    CommandContext::placedObjectsChanged(get(), ids);
}
