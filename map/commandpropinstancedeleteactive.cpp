#include "commandpropinstancedeleteactive.h"

#include "commandcontext.h"
#include "editorwindow.h"
#include "mapview.h"
#include "propinstance.h"
#include "scenedocument.h"

#include <QStandardItem>

CommandPropInstanceDeleteActive::CommandPropInstanceDeleteActive(QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_viewSerial(CommandContext::viewSerial())
{
    setText(QObject::tr("Delete"));
    if (CommandContext::window()) {
        connect(EditorWindow::events(), &EditorWindowEvents::mapViewClosed, this,
                &CommandPropInstanceDeleteActive::handleMapViewClosed);
        connect(EditorWindow::events(), &EditorWindowEvents::mapPropDefsRefreshed, this,
                &CommandPropInstanceDeleteActive::handlePropDefRefresh);
    }
}

CommandPropInstanceDeleteActive::~CommandPropInstanceDeleteActive()
{
    handleMapViewClosed();
    for (QGraphicsItem *copy : std::as_const(heldCopies))
        CommandContext::destroyDetachedCopy(copy);
}

void CommandPropInstanceDeleteActive::redo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    SceneDocument *scene = CommandContext::scene();
    if (!view || !scene)
        return;
    for (QGraphicsItem *copy : std::as_const(heldCopies))
        CommandContext::destroyDetachedCopy(copy);
    heldCopies.clear();
    actorRows.clear();
    // Every object goes once: removing it frees all of its items, so none is read after. The
    // first redo takes the selection; later ones the same objects, whatever is selected then.
    QList<QGraphicsItem *> objects;
    if (!m_recorded) {
        objects = CommandContext::oneItemPerObject(view->selectedItems);
        for (QGraphicsItem *item : std::as_const(objects))
            m_ids.append(CommandContext::objectId(item));
        m_recorded = true;
    } else {
        for (int id : std::as_const(m_ids)) {
            if (QGraphicsItem *item = CommandContext::findItem(id))
                objects.append(item);
        }
    }
    view->selectedItems.clear();
    // A map prop is kept itself; the other objects as copies.
    const QList<QGraphicsItem *> taken = CommandContext::takeMapProps(view, objects);
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (QGraphicsItem *held = taken.at(i)) {
            heldCopies.append(held);
            actorRows.append(-1);
            continue;
        }
        QGraphicsItem *item = objects.at(i);
        if (QGraphicsItem *copy = CommandContext::detachedCopy(item)) {
            heldCopies.append(copy);
            const PropInstance *actor = CommandContext::propOf(item);
            actorRows.append(actor && actor->isActor ? scene->actorPosition(actor) : -1);
        }
        scene->removeMapItem(item);
    }
    CommandContext::clearPropertyBrowser();
    view->updateSelectionBoxes(false);
    CommandContext::finishPlacedObjectsEdit();
}

void CommandPropInstanceDeleteActive::undo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    SceneDocument *scene = CommandContext::scene();
    if (!view || !scene)
        return;
    // Each object comes back as it was: same unique number, same object id reference, so
    // triggers and teleporters that name it still find it. Last deleted comes back first: a
    // path node's place was taken after the nodes deleted before it had gone. The selection
    // keeps the deletion order.
    // An actor also goes back to its row, the place of its character in the saved scene.
    // The map props come back first, all in one step of the model; they hold no places that
    // the other objects' order depends on.
    QList<QGraphicsItem *> reversed(heldCopies.crbegin(), heldCopies.crend());
    QList<QGraphicsItem *> restored = CommandContext::placeHeldProps(view, reversed, 2);
    for (qsizetype r = 0; r < reversed.size(); ++r) {
        if (restored.at(r))
            continue;
        const qsizetype i = heldCopies.size() - 1 - r;
        QGraphicsItem *copy = reversed.at(r);
        restored[r] = scene->cloneMapItem(copy, true, true);
        if (restored.at(r)) {
            if (i < actorRows.size() && actorRows.at(i) >= 0)
                scene->moveActorRow(CommandContext::propOf(restored.at(r)), actorRows.at(i));
            CommandContext::highlight(restored.at(r), 2);
        }
        CommandContext::destroyDetachedCopy(copy);
    }
    heldCopies.clear();
    for (auto it = restored.crbegin(); it != restored.crend(); ++it) {
        if (*it)
            view->selectedItems.append(*it);
    }
    actorRows.clear();
    CommandContext::showSelection(view);
    view->updateSelectionBoxes(true);
    CommandContext::finishPlacedObjectsEdit();
}

void CommandPropInstanceDeleteActive::handlePropDefRefresh()
{
    CommandContext::refreshPropDefs(heldCopies);
}

void CommandPropInstanceDeleteActive::handleMapViewClosed()
{
    disconnect(EditorWindow::events(), nullptr, this, nullptr);
}
