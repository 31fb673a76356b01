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

private:
    void apply(bool done);

    SceneDocument *m_document;
    MapExtentChange m_change;
};
