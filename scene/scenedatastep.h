#pragma once

#include "scenedatastate.h"
#include "scenestepcommand.h"

#include <QString>

class SceneDocument;

// One undo step of the scene's data: the parts it changed, as they were and as they became.
// Its first redo is the edit that was made already; later ones put the parts back.
class CommandSceneData : public CommandSceneStep
{
public:
    CommandSceneData(SceneDocument *document, const QString &text, SceneDataState before,
                     SceneDataState after);

private:
    void restore(bool after) override;

    SceneDocument *m_document;
    SceneDataState m_before;
    SceneDataState m_after;
};
