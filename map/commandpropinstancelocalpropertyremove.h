#pragma once

#include <QString>
#include <QUndoCommand>
#include <QVariant>

class PropInstance;
class SceneDocument;

// Removes a custom property of a placed prop or actor; undo appends it again.
class CommandPropInstanceLocalPropertyRemove : public QUndoCommand
{
public:
    CommandPropInstanceLocalPropertyRemove(SceneDocument *scene, PropInstance *prop,
                                           const QString &name, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    int propId = 0;
    QString propertyName;
    int typeId = 0;
    QVariant value;

private:
    SceneDocument *m_scene = nullptr;
};
