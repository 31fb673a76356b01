#pragma once

#include "mapobjectedits.h"

#include <QList>
#include <QUndoCommand>

class PlacedObject;

// A step that gives placed props and actors one value (an orientation, a level of detail): it
// keeps them by number, each with the value it had when the step was made, and acts on the
// scene's data only; the views follow the model.
class CommandPlacedSetting : public QUndoCommand
{
public:
    void undo() override;
    void redo() override;

    const int value;

protected:
    // read gives an object's value, or false for an object the step leaves alone.
    using Reader = bool (*)(const PlacedObject &object, int *value);
    CommandPlacedSetting(const QString &text, int value, const QList<MapObjectRef> &objects,
                         Reader read, QUndoCommand *parent);
    // Gives each object its value; restoring: the values recorded, as they were.
    virtual void apply(SceneModel *model, const QList<MapObjectEdits::Setting> &settings,
                       bool restoring) = 0;

private:
    QList<MapObjectEdits::Setting> m_recorded;
    int m_mapSerial = 0;
};
