#pragma once

#include "heldmapobjects.h"
#include "mapobjectedits.h"

#include <QList>
#include <QObject>
#include <QUndoCommand>

class SceneDocument;

// Deletes map objects (props, actors, regions, route nodes) by kind and number; undo puts them
// back as they were, under their old unique numbers and object id references, actors and
// route nodes at their places.
class CommandPropInstanceDeleteActive : public QObject, public QUndoCommand
{
    Q_OBJECT

public:
    CommandPropInstanceDeleteActive(SceneDocument *scene, const QList<MapObjectRef> &objects,
                                    QUndoCommand *parent = nullptr);
    ~CommandPropInstanceDeleteActive() override;

    void undo() override;
    void redo() override;

    // The deleted objects while done; empty while undone.
    const HeldMapObjects &held() const { return m_held; }

private slots:
    void handlePropDefRefresh();

private:
    QList<MapObjectRef> m_objects;
    HeldMapObjects m_held;
    SceneDocument *m_scene = nullptr;
};
