#pragma once

#include "sceneproperties.h"
#include "scenerecordcommand.h"

#include <functional>
#include <memory>

#include <QString>
#include <QUndoCommand>

class SceneDocument;

// Scene Properties' OK as one step, made before anything changes: its first redo sets the
// properties on the scene (the settings, the teams and what names them, the dimensions) and
// keeps the records that changed, as they were and as they became; later redos and every undo
// put those back. One that changes nothing is obsolete after its first redo.
class CommandSceneProperties : public QUndoCommand
{
public:
    using Apply = std::function<QString(SceneProperties)>;
    // apply sets them on the document as they come and answers the names it could not follow;
    // unresolved is given those once, by the first redo (none: not told).
    CommandSceneProperties(SceneDocument *document, const QString &text, SceneProperties properties,
                           Apply apply, QString *unresolved = nullptr);

    void undo() override;
    void redo() override;

private:
    SceneDocument *m_document;
    std::unique_ptr<SceneProperties> m_properties;
    Apply m_apply;
    QString *m_unresolved;
    std::unique_ptr<CommandSceneRecords> m_records;
};
