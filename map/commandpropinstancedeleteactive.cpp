#include "commandpropinstancedeleteactive.h"

#include "commandcontext.h"
#include "propdefrefreshes.h"
#include "scenedocument.h"

CommandPropInstanceDeleteActive::CommandPropInstanceDeleteActive(QUndoCommand *parent)
    : CommandPropInstanceDeleteActive({}, parent)
{
    m_recorded = false;
}

CommandPropInstanceDeleteActive::CommandPropInstanceDeleteActive(const QList<MapObjectRef> &objects,
                                                                 QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_objects(objects)
    , m_recorded(true)
    , m_mapSerial(CommandContext::mapSerial())
{
    setText(QObject::tr("Delete"));
    connect(PropDefRefreshes::instance(), &PropDefRefreshes::refreshed, this,
            &CommandPropInstanceDeleteActive::handlePropDefRefresh);
}

CommandPropInstanceDeleteActive::~CommandPropInstanceDeleteActive() = default;

void CommandPropInstanceDeleteActive::redo()
{
    SceneDocument *scene = CommandContext::stepSceneFor(m_mapSerial);
    if (!scene)
        return;
    // The first run takes the selection; later ones the same objects, whatever is selected.
    if (!m_recorded) {
        m_objects = CommandContext::selectedMapObjects(&m_regionCorner);
        m_recorded = true;
    }
    // The selection goes first: the view then lets go of each object without searching it.
    CommandContext::selectObjects({});
    m_held = scene->takeMapObjects(m_objects);
    scene->sceneModel()->finishPlacedObjectsEdit();
}

void CommandPropInstanceDeleteActive::undo()
{
    SceneDocument *scene = CommandContext::stepSceneFor(m_mapSerial);
    if (!scene)
        return;
    // Each object comes back as it was, so triggers and teleporters that name it still find
    // it; the selection keeps the deletion order.
    CommandContext::selectObjects(scene->putMapObjects(m_held), m_regionCorner);
    scene->sceneModel()->finishPlacedObjectsEdit();
}

void CommandPropInstanceDeleteActive::handlePropDefRefresh()
{
    CommandContext::refreshPropDefs(m_held);
}
