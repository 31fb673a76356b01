#include "commandsceneproperties.h"

#include "scenedataundo.h"
#include "scenedocument.h"

CommandSceneProperties::CommandSceneProperties(SceneDocument *document, const QString &text,
                                               SceneProperties properties, Apply apply,
                                               QString *unresolved)
    : m_document(document)
    , m_properties(std::make_unique<SceneProperties>(std::move(properties)))
    , m_apply(std::move(apply))
    , m_unresolved(unresolved)
{
    setText(text);
}

void CommandSceneProperties::undo()
{
    if (m_records)
        m_records->undo();
    m_document->dataUndo().resetBaseline();
}

void CommandSceneProperties::redo()
{
    if (!m_properties) {
        if (m_records)
            m_records->redo();
        m_document->dataUndo().resetBaseline();
        return;
    }
    // The actors' teams and the scripts a team change renumbers are what it may change.
    SceneRecordWatch watch(m_document, text());
    watch.watchAllTriggers();
    watch.watchSettings();
    watch.watchAllObjects();
    const QString unresolved = m_apply(std::move(*m_properties));
    m_properties.reset();
    m_apply = nullptr;
    if (m_unresolved)
        *m_unresolved = unresolved;
    m_unresolved = nullptr;
    m_records.reset(watch.finish());
    // Its redo now leaves the change it was made with as it is.
    if (m_records)
        m_records->redo();
    setObsolete(!m_records);
    // Later edits are recorded against the scene as this one left it.
    m_document->dataUndo().resetBaseline();
}
