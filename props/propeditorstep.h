#pragma once

#include <string>

#include <QString>
#include <QStringList>
#include <QUndoCommand>

class PropEditor;

// One step of the prop editor's history: the definition and the identifier rows before and
// after an edit. Undo and redo put the whole state back, so that every kind of edit (rows,
// views, images, meshes, painted flags) is taken back the same way.
class PropEditorStep : public QUndoCommand
{
public:
    struct State
    {
        std::string definition;
        QStringList identifierRows;
        bool operator==(const State &other) const
        {
            return definition == other.definition && identifierRows == other.identifierRows;
        }
        bool operator!=(const State &other) const { return !(*this == other); }
    };

    // field: the row typed into; consecutive steps of one row merge. Empty: never merged.
    PropEditorStep(PropEditor *editor, const QString &text, const QString &field, State before,
                   State after);

    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    void undo() override;
    void redo() override;

private:
    PropEditor *m_editor;
    QString m_field;
    State m_before;
    State m_after;
    // Pushed after the edit was made: the first redo has nothing to do.
    bool m_done = true;
};
