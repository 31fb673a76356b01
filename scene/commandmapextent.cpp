/*
 * Changes the size of the scene's map as an undo step and announces it through the scene model
 * after each redo and undo.
 */
#include "commandmapextent.h"

#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"

CommandMapExtent::CommandMapExtent(SceneDocument *document, const MapExtentChange &change)
    : m_document(document)
    , m_change(change)
{
    setText(QObject::tr("Make Map Larger"));
}

void CommandMapExtent::pushOn(SceneDocument *document, const QRect &extent)
{
    if (!document)
        return;
    const MapExtentChange change { document->sceneMap()->extent(), extent };
    if (change.changes())
        document->pushStep(new CommandMapExtent(document, change));
}

void CommandMapExtent::pushWith(SceneDocument *document, QUndoCommand *command, const QRect &extent)
{
    // The command was handed over, so with no document to push it on it is deleted here.
    if (!document) {
        delete command;
        return;
    }
    // A command that changes nothing then leaves no empty step behind.
    if (extent.isNull() || !MapExtentChange { document->sceneMap()->extent(), extent }.changes()) {
        document->pushStep(command);
        return;
    }
    // The macro makes both one undo step. Undo runs its parts backwards, so the map shrinks only
    // after command has been undone.
    document->beginMacro(command->text());
    pushOn(document, extent);
    document->pushStep(command);
    document->endMacro();
}

void CommandMapExtent::apply(bool done)
{
    if (!m_document)
        return;
    m_change.apply(m_document->sceneMap(), done);
    emit m_document->sceneModel()->mapExtentChanged();
}
