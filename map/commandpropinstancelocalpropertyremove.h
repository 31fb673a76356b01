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

private:
    SceneDocument *m_scene = nullptr;
    int m_propId = 0;
    QString m_propertyName;
    int m_typeId = 0;
    QVariant m_value;
};
