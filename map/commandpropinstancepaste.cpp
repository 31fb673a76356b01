#include "commandpropinstancepaste.h"

#include "commandcontext.h"
#include "propdefrefreshes.h"
#include "routedata.h"
#include "scenedocument.h"

#include <QDebug>

CommandPropInstancePaste::CommandPropInstancePaste(QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_mapSerial(CommandContext::mapSerial())
{
    setText(QObject::tr("Paste"));
    connect(PropDefRefreshes::instance(), &PropDefRefreshes::refreshed, this,
            &CommandPropInstancePaste::handlePropDefRefresh);
}

CommandPropInstancePaste::CommandPropInstancePaste(const HeldMapObjects &objects,
                                                   const QVector3 &offset, QUndoCommand *parent)
    : CommandPropInstancePaste(parent)
{
    m_held = objects.copy(false);
    m_held.offset(offset);
    m_filled = true;
}

CommandPropInstancePaste::~CommandPropInstancePaste() = default;

void CommandPropInstancePaste::redo()
{
    SceneDocument *scene = CommandContext::stepSceneFor(m_mapSerial);
    if (!scene)
        return;
    if (!m_filled) {
        const HeldMapObjects *clipboard = CommandContext::clipboard();
        if (!clipboard)
            return;
        m_held = clipboard->copy(false);
        m_held.offset(CommandContext::clipboardOffset());
        m_filled = true;
    }
    for (const QString &family : m_held.dropUnplaceable())
        qWarning() << "Cannot paste" << family << "- its definition has no views";
    m_madeRoutes.clear();
    m_pasted = scene->putMapObjects(m_held, &m_madeRoutes);
    CommandContext::selectObjects(m_pasted);
    scene->sceneModel()->finishPlacedObjectsEdit();
}

void CommandPropInstancePaste::undo()
{
    SceneDocument *scene = CommandContext::stepSceneFor(m_mapSerial);
    if (!scene)
        return;
    CommandContext::selectObjects({});
    m_held = scene->takeMapObjects(m_pasted);
    for (const QString &id : std::as_const(m_madeRoutes)) {
        RouteData *route = scene->findPatrolRoute(id);
        if (route && route->nodes.isEmpty())
            scene->removePatrolRoute(route);
    }
    scene->sceneModel()->finishPlacedObjectsEdit();
}

void CommandPropInstancePaste::handlePropDefRefresh()
{
    CommandContext::refreshPropDefs(m_held);
}
