#pragma once

#include <QString>
#include <QUndoCommand>

class SceneDocument;

// Gives one of the scene's triggers, found by its identifier, another name in the scene's
// model, and its old one back on undo. The trigger's row and tree follow the model.
class CommandTriggerRename : public QUndoCommand
{
public:
    CommandTriggerRename(SceneDocument *document, const QString &objectId, const QString &name);

    void undo() override;
    void redo() override;

private:
    void apply(const QString &name);

    SceneDocument *m_document;
    QString m_objectId;
    QString m_oldName;
    QString m_newName;
};
