#pragma once

#include "mapextentchange.h"

#include <QUndoCommand>

class SceneDocument;

// Makes the scene's map as large as the step it is part of needs, and as small again when the
// step is undone: pushed inside that step, before what it places.
class CommandMapExtent : public QUndoCommand
{
public:
    CommandMapExtent(SceneDocument *document, const MapExtentChange &change);

    void undo() override { apply(false); }
    void redo() override { apply(true); }

    // Pushes it on the document when the extent changes; nothing otherwise.
    static void pushOn(SceneDocument *document, const QRect &extent);
    // Pushes command on the document as one step that first makes the map as large as extent
    // (null: as it is); without a larger map the command alone is the step. Takes the command.
    static void pushWith(SceneDocument *document, QUndoCommand *command, const QRect &extent);

private:
    void apply(bool done);

    SceneDocument *m_document;
    MapExtentChange m_change;
};
