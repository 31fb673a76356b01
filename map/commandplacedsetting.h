#pragma once

#include "mapobjectedits.h"

#include <QList>
#include <QUndoCommand>

class SceneDocument;

class PlacedObject;

// A step that gives placed props and actors one value (an orientation, a level of detail): it
// keeps them by number, each with the value it had when the step was made, and acts on the
// scene's data only; the views follow the model. Objects the value would not change are left
// out, and a step that changes none is no step (obsolete from the start).
class CommandPlacedSetting : public QUndoCommand
{
public:
    void undo() override;
    void redo() override;

protected:
    // Whether the value changes the object; had hears the value it has now.
    using Reader = bool (*)(const PlacedObject &object, int value, int *had);
    CommandPlacedSetting(SceneDocument *scene, const QString &text, int value,
                         const QList<MapObjectRef> &objects, Reader read, QUndoCommand *parent);
    // Gives each object its value; restoring: the values recorded, as they were.
    virtual void apply(SceneModel *model, const QList<MapObjectEdits::Setting> &settings,
                       bool restoring) = 0;

private:
    const int m_value;
    QList<MapObjectEdits::Setting> m_recorded;
    SceneDocument *m_scene = nullptr;
};
