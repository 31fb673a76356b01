#include "commandscenesettings.h"

#include "scenedataundo.h"
#include "scenedocument.h"
#include "scenemodel.h"

CommandSceneSettings::CommandSceneSettings(SceneDocument *document, const QString &text,
                                           SceneSettings after)
    : m_document(document)
    , m_before(document->sceneModel()->settings())
    , m_after(std::move(after))
{
    setText(text);
    setObsolete(m_before == m_after);
}

void CommandSceneSettings::apply(const SceneSettings &settings)
{
    m_document->sceneModel()->setSettings(settings);
    // Later steps of the scene's data are recorded against the settings as they are now.
    m_document->dataUndo().resetBaseline();
}
