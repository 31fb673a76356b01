/*
 * Undo steps that swap stored scene states through the document's data undo. A redo that finds
 * m_done set only clears it, since the edit is already in the scene; later ones restore the state
 * after, and undo the state before.
 */
#include "scenedatastep.h"

#include "scenedocument.h"

namespace {

void restore(SceneDocument *document, const SceneDataState &state)
{
    if (document)
        document->dataUndo().restore(state);
}

} // namespace

void CommandSceneStep::redo()
{
    if (m_done)
        m_done = false; // the edit itself: made before the step was pushed
    else
        restore(true);
}

void CommandSceneStep::undo()
{
    restore(false);
}

CommandSceneData::CommandSceneData(SceneDocument *document, const QString &text,
                                   SceneDataState before, SceneDataState after)
    : CommandSceneStep(text)
    , m_document(document)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
}

void CommandSceneData::restore(bool after)
{
    ::restore(m_document, after ? m_after : m_before);
}
