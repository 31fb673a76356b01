#include "commandpropinstancepaste.h"

#include "commandcontext.h"
#include "editorwindow.h"
#include "mapview.h"
#include "patrolroute.h"
#include "propinstance.h"
#include "scenedocument.h"

#include <QDebug>
#include <QSet>

CommandPropInstancePaste::CommandPropInstancePaste(QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_viewSerial(CommandContext::viewSerial())
{
    setText(QObject::tr("Paste"));
    if (CommandContext::window()) {
        connect(EditorWindow::events(), &EditorWindowEvents::mapViewClosed, this,
                &CommandPropInstancePaste::handleMapViewClosed);
        connect(EditorWindow::events(), &EditorWindowEvents::mapPropDefsRefreshed, this,
                &CommandPropInstancePaste::handlePropDefRefresh);
    }
}

CommandPropInstancePaste::~CommandPropInstancePaste()
{
    handleMapViewClosed();
    for (QGraphicsItem *copy : std::as_const(m_heldCopies))
        CommandContext::destroyDetachedCopy(copy);
}

void CommandPropInstancePaste::redo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    SceneDocument *scene = CommandContext::scene();
    QList<QGraphicsItem *> *clipboard = CommandContext::clipboard();
    if (!view || !scene || !clipboard)
        return;
    view->selectedItems.clear();
    QSet<QString> routes;
    for (const PatrolRoute *route : scene->patrolRoutes())
        routes.insert(route->idRef);
    if (!pastedIds.isEmpty() || !m_heldCopies.isEmpty()) {
        // A redo puts back the objects of the first paste, under their numbers and ids.
        // The map props come back in one step of the model, the other objects in order after.
        QList<QGraphicsItem *> restored = CommandContext::placeHeldProps(view, m_heldCopies, 2);
        for (qsizetype i = 0; i < m_heldCopies.size(); ++i) {
            if (restored.at(i))
                continue;
            restored[i] = scene->cloneMapItem(m_heldCopies.at(i), true, true);
            CommandContext::destroyDetachedCopy(m_heldCopies.at(i));
            if (restored.at(i))
                CommandContext::highlight(restored.at(i), 2);
        }
        m_heldCopies.clear();
        for (QGraphicsItem *item : std::as_const(restored)) {
            if (item)
                view->selectedItems.append(item);
        }
    } else {
        const QVector3 center = view->getViewCenterGridPosition();
        const QVector3 origin = CommandContext::clipboardOrigin();
        for (QGraphicsItem *entry : std::as_const(*clipboard)) {
            PropInstance *prop = CommandContext::propOf(entry);
            if (prop && !PropInstance::isPlaceable(prop->propDef.get())) {
                qWarning() << "Cannot paste" << prop->familyName << "- its definition has no views";
                continue;
            }
            QGraphicsItem *pasted = scene->cloneMapItem(entry, true, false);
            if (!pasted)
                continue;
            pastedIds.append(CommandContext::objectId(pasted));
            CommandContext::highlight(pasted, 2);
            view->selectedItems.append(pasted);
            const QVector3 p = scene->getMapItemPosition(pasted);
            QVector3 target(p.x + (center.x - origin.x), p.y + (center.y - origin.y),
                            p.z + (center.z - origin.z));
            scene->moveMapItem(pasted, target, false);
        }
    }
    m_madeRoutes.clear();
    for (const PatrolRoute *route : scene->patrolRoutes()) {
        if (!routes.contains(route->idRef))
            m_madeRoutes.append(route->idRef);
    }
    view->updateSelectionBoxes(true);
    CommandContext::finishPlacedObjectsEdit();
}

void CommandPropInstancePaste::undo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    SceneDocument *scene = CommandContext::scene();
    if (!view || !scene)
        return;
    view->selectedItems.clear();
    for (QGraphicsItem *copy : std::as_const(m_heldCopies))
        CommandContext::destroyDetachedCopy(copy);
    m_heldCopies.clear();
    // The map props leave in one step of the model; the other objects after, last first, each
    // found again just before it goes.
    QList<QGraphicsItem *> items;
    items.reserve(pastedIds.size());
    for (int id : std::as_const(pastedIds))
        items.append(CommandContext::findItem(id));
    QList<QGraphicsItem *> held = CommandContext::takeMapProps(view, items);
    for (qsizetype i = pastedIds.size() - 1; i >= 0; --i) {
        if (held.at(i) || !items.at(i))
            continue;
        QGraphicsItem *item = CommandContext::findItem(pastedIds.at(i));
        if (!item)
            continue;
        held[i] = CommandContext::detachedCopy(item);
        scene->removeMapItem(item);
    }
    for (QGraphicsItem *copy : std::as_const(held)) {
        if (copy)
            m_heldCopies.append(copy);
    }
    for (const QString &id : std::as_const(m_madeRoutes)) {
        PatrolRoute *route = scene->findPatrolRoute(id);
        if (route && route->nodes.isEmpty())
            scene->removePatrolRoute(route);
    }
    CommandContext::clearPropertyBrowser();
    view->updateSelectionBoxes(false);
    CommandContext::finishPlacedObjectsEdit();
}

void CommandPropInstancePaste::handlePropDefRefresh()
{
    CommandContext::refreshPropDefs(m_heldCopies);
}

void CommandPropInstancePaste::handleMapViewClosed()
{
    disconnect(EditorWindow::events(), nullptr, this, nullptr);
}
