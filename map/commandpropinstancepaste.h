#pragma once

#include "heldmapobjects.h"
#include "mapextentchange.h"
#include "mapobjectedits.h"
#include "qvector3.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUndoCommand>

class SceneDocument;

// Puts copies of held objects on the map, moved by an offset, as new objects; undo takes them
// off by number, and a redo puts the same ones back.
class CommandPropInstancePaste : public QObject, public QUndoCommand
{
    Q_OBJECT

public:
    // Copies of these objects, moved by offset.
    CommandPropInstancePaste(SceneDocument *scene, const HeldMapObjects &objects,
                             const QVector3 &offset, QUndoCommand *parent = nullptr);
    ~CommandPropInstancePaste() override;

    // The map grows to hold the copies as they are put down, and shrinks back as they go.
    void setMapExtent(const MapExtentChange &change) { m_extent = change; }

    void undo() override;
    void redo() override;

    // The pasted objects, fixed at the first redo.
    const QList<MapObjectRef> &pasted() const { return m_pasted; }
    // The pasted objects while undone (before the first redo, what it will paste).
    const HeldMapObjects &held() const { return m_held; }

private slots:
    void handlePropDefRefresh();

private:
    HeldMapObjects m_held;
    QList<MapObjectRef> m_pasted;
    // Object ids of the routes a paste made for path nodes whose route is gone; an undo
    // takes them away again when they are empty.
    QStringList m_madeRoutes;
    MapExtentChange m_extent;
    SceneDocument *m_scene = nullptr;
};
