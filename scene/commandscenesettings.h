#pragma once

#include "scenesettings.h"

#include <QString>
#include <QUndoCommand>

class SceneDocument;

// Sets the scene's settings (titles, flags, hiring, music, lighting...) as one value: redo the
// new ones, undo those the scene had when the command was made. The same as the scene's makes
// no step (obsolete from the start).
class CommandSceneSettings : public QUndoCommand
{
public:
    CommandSceneSettings(SceneDocument *document, const QString &text, SceneSettings after);

    void undo() override { apply(m_before); }
    void redo() override { apply(m_after); }

private:
    void apply(const SceneSettings &settings);

    SceneDocument *m_document;
    SceneSettings m_before;
    SceneSettings m_after;
};
