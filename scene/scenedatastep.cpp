#include "scenedatastep.h"

#include "scenedocument.h"

namespace {

int g_depth = 0;
// Set while a step puts the scene's data back: rows it restores may signal their change.
bool g_restoring = false;

void restore(SceneDocument *document, const SceneDataState &state)
{
    if (!document)
        return;
    g_restoring = true;
    document->restoreDataState(state);
    g_restoring = false;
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

SceneDataStep::SceneDataStep(SceneDocument *document, const QString &text, bool withObjects)
    : m_document(document)
    , m_text(text)
    , m_withObjects(withObjects)
{
    // What an undo or redo changes is part of it, no step of its own.
    m_outer = g_depth++ == 0 && !g_restoring;
    if (!m_outer || !m_document)
        return;
    if (withObjects)
        m_objects = m_document->captureObjects();
    // Map steps made while the edit runs belong to its step.
    document->beginMacro(text);
}

SceneDataStep::~SceneDataStep()
{
    --g_depth;
    if (!m_outer)
        return;
    SceneDocument *document = m_document;
    if (!document)
        return;
    document->recordDataStep(m_text, m_withObjects ? &m_objects : nullptr);
    document->endMacro();
}
