/*
 * Gives one value to many placed objects as a single undo step. The constructor lets the reader
 * filter the objects and records each number with its present value; redo and undo then hand apply
 * the same numbers, with the new value or the recorded ones.
 */
#include "commandplacedsetting.h"

#include "placedobject.h"
#include "scenedocument.h"

CommandPlacedSetting::CommandPlacedSetting(SceneDocument *scene, const QString &text, int newValue,
                                           const QList<MapObjectRef> &objects, Reader read,
                                           QUndoCommand *parent)
    : QUndoCommand(text, parent)
    , m_value(newValue)
    , m_scene(scene)
{
    if (scene) {
        for (const MapObjectRef &object : objects) {
            if (object.kind != SceneObjectKind::PlacedObject)
                continue;
            const PlacedObject *placed = scene->sceneModel()->placedObject(object.id);
            int had = 0;
            if (placed && placed->instanceData() && read(*placed, newValue, &had))
                m_recorded.append({ object.id, had });
        }
    }
    setObsolete(m_recorded.isEmpty());
}

void CommandPlacedSetting::redo()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    // Works on a copy, because m_recorded must keep the former values for undo.
    QList<MapObjectEdits::Setting> settings = m_recorded;
    for (MapObjectEdits::Setting &setting : settings)
        setting.value = m_value;
    apply(scene->sceneModel(), settings, false);
}

void CommandPlacedSetting::undo()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    apply(scene->sceneModel(), m_recorded, true);
}
