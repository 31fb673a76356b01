#pragma once

#include "mapextentchange.h"
#include "mapobjectedits.h"
#include "qvector3.h"

#include <QList>
#include <QUndoCommand>

class SceneDocument;

// Moves map objects (props, actors, regions, route nodes) by an offset, or puts them at a
// position. It keeps the objects given by kind and number. A move that takes none of them anywhere
// is no step (obsolete from the start).
class CommandPropInstanceMove : public QUndoCommand
{
public:
    // regionCorner: the regions among the objects move their far corners (a resize).
    CommandPropInstanceMove(SceneDocument *scene, const QList<MapObjectRef> &objects,
                            const QVector3 &vector, bool absolute, bool regionCorner = false,
                            QUndoCommand *parent = nullptr);

    // The map grows to hold the objects where they go, and shrinks back as the move is undone.
    void setMapExtent(const MapExtentChange &change) { m_extent = change; }

    void undo() override;
    void redo() override;

private:
    const bool m_absolute = false;
    const QVector3 m_vector;
    void dropIfStill();

    QList<MapObjectRef> m_objects;
    // Where the objects the scene held stood before the last redo.
    QList<MapObjectEdits::Placement> m_before;
    bool m_regionCorner = false;
    MapExtentChange m_extent;
    SceneDocument *m_scene = nullptr;
};
