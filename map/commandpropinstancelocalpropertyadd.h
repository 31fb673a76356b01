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

    int propId = 0;
    QString propertyName;
    int typeId = 0;
    QVariant initialValue;

private:
    SceneDocument *m_scene = nullptr;
};
