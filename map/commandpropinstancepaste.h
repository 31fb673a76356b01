#pragma once

#include "heldmapobjects.h"
#include "mapobjectedits.h"
#include "propertybrowser/qvector3.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUndoCommand>

// Puts copies of the clipboard's objects on the map around the centre of the view, as new
// objects; undo takes them off by number, and a redo puts the same ones back.
class CommandPropInstancePaste : public QObject, public QUndoCommand
{
    Q_OBJECT

public:
    // The clipboard, moved from its origin to the view's centre, when it first runs.
    explicit CommandPropInstancePaste(QUndoCommand *parent = nullptr);
    // Copies of these objects, moved by offset.
    CommandPropInstancePaste(const HeldMapObjects &objects, const QVector3 &offset,
                             QUndoCommand *parent = nullptr);
    ~CommandPropInstancePaste() override;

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
    bool m_filled = false;
    int m_mapSerial = 0;
};
