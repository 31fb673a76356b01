#pragma once

#include <QString>
#include <QStringList>
#include <QUndoCommand>
#include <QVariant>

class PropInstance;
class SceneDocument;

// Changes a custom property of a placed prop or actor, or one of its built-in properties
// ("Prop Name", "Tags", "Light Color", "Light Radius", "Light Intensity",
// "Hide Prop on Tablets").
class CommandPropInstanceLocalPropertyModify : public QUndoCommand
{
public:
    CommandPropInstanceLocalPropertyModify(SceneDocument *scene, PropInstance *prop,
                                           const QString &name, const QVariant &newValue,
                                           QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    // The value the property had before the step.
    const QVariant &oldValue() const { return m_oldValue; }

private:
    SceneDocument *m_scene = nullptr;
    int m_propId = 0;
    QString m_propertyName;
    QVariant m_oldValue;
    QVariant m_newValue;
    void apply(const QVariant &value, bool undoing);
    // Old tags as a list, so a tag holding a comma survives an undo.
    QStringList m_oldTags;
    // Whether the light had a colour, and its hex text, so undo restores the whole colour.
    bool m_hadLight = false;
    bool m_hadColor = false;
    // Whether the prop stored a name of its own, so undo takes a name it lacked away again.
    bool m_hadDisplayName = false;
    QString m_oldHex;
};
