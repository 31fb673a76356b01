#include "scenedatastep.h"

#include "scenedocument.h"
#include "scenehost.h"

#include <QObject>

namespace {

int g_depth = 0;
// Set while a step puts the scene's data back: rows it restores may signal their change.
bool g_restoring = false;

void restore(const SceneDataState &state)
{
    SceneDocument *document = SceneDocument::active();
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

CommandSceneData::CommandSceneData(const QString &text, SceneDataState before, SceneDataState after)
    : CommandSceneStep(text)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
}

void CommandSceneData::restore(bool after)
{
    ::restore(after ? m_after : m_before);
}

SceneDataStep::SceneDataStep(const QString &text, bool withObjects)
    : m_text(text)
    , m_withObjects(withObjects)
{
    // What an undo or redo changes is part of it, no step of its own.
    m_outer = g_depth++ == 0 && !g_restoring;
    if (!m_outer)
        return;
    SceneDocument *document = SceneDocument::active();
    if (!document)
        return;
    m_externalEdits = document->externalEdits();
    if (withObjects)
        m_objects = document->captureObjects();
    // Map steps made while the edit runs belong to its step.
    document->document()->beginMacro(text);
}

SceneDataStep::~SceneDataStep()
{
    --g_depth;
    if (!m_outer)
        return;
    SceneDocument *document = SceneDocument::active();
    if (!document)
        return;
    const bool external = document->externalEdits() != m_externalEdits;
    document->recordDataStep(m_text, m_withObjects ? &m_objects : nullptr, !external);
    document->document()->endMacro();
    if (!external)
        return;
    // Conversations outside the scene were rewritten as well, on disk or in their editors: an
    // undo of the scene alone would leave them behind, so the steps before this edit go and
    // the edit stays, unsaved.
    document->document()->dropHistory();
    if (SceneHost *host = document->host())
        host->statusMessage(QObject::tr("\"%1\" also changed conversations outside the scene, "
                                        "which Undo cannot take back: the undo history was "
                                        "cleared.")
                                .arg(m_text),
                            15000);
}
