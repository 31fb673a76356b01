#pragma once

#include <QString>
#include <QUndoCommand>
#include <QVariant>

class PropInstance;
class SceneDocument;

// Adds a custom property, with the zero value of its kind, to a placed prop or actor.
class CommandPropInstanceLocalPropertyAdd : public QUndoCommand
{
public:
    CommandPropInstanceLocalPropertyAdd(SceneDocument *scene, PropInstance *prop,
                                        const QString &name, int typeId,
                                        const QVariant &initialValue,
                                        QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    SceneDocument *m_scene = nullptr;
    int m_propId = 0;
    QString m_propertyName;
    int m_typeId = 0;
    QVariant m_initialValue;
};
