#include "commandpropinstanceadd.h"

CommandPropInstanceAdd::CommandPropInstanceAdd(const ruravor::PropDef *def,
                                               const QString &contentPackId,
                                               const QVector3 &position, bool isActor,
                                               const ruravor::CharacterInstance *characterInstance,
                                               QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

CommandPropInstanceAdd::~CommandPropInstanceAdd() = default;

void CommandPropInstanceAdd::undo() { }

void CommandPropInstanceAdd::redo() { }

void CommandPropInstanceAdd::handlePropDefRefresh() { }

void CommandPropInstanceAdd::handleMapViewClosed() { }

void CommandPropInstanceAdd::setInitialLight(const ruravor::Light &light) { }
