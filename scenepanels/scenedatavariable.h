#pragma once

#include "scenedatawidget.h"
#include "scenemodel.h"

#include <QPersistentModelIndex>

class QStandardItem;
class SceneDocument;

namespace ruravor {
class SceneGoal;
class TsVariant;
} // namespace ruravor

namespace Ui {
class SceneDataVariable;
}

// The editor panel of a variable, event, tag or goal row: a property sheet of its own for a
// variable's value or a goal's fields, and the list of what uses the row's name as it stood
// when the row was chosen. The sheet edits a working copy of a variable and reads a goal from
// the model; each edit is told to the dock, which makes it the scene's.
class SceneDataVariable : public SceneDataWidget
{
    Q_OBJECT

public:
    SceneDataVariable(SceneDocument *document, QStandardItem *row, QWidget *parent = nullptr);
    ~SceneDataVariable() override;

    // The number in the scene's model of the entry shown, and whether it is that entry.
    int entryId() const { return id; }
    bool shows(SceneObjectKind kind, int id) const;

signals:
    // id: the entry's number in the scene's model.
    void variableEdited(int id, const ruravor::TsVariant &variable);
    void goalEdited(int id, const ruravor::SceneGoal &goal);

private slots:
    void itemPropertyChanged();

private:
    void fillUsedInList();
    // The model's kind of the row shown; false for a row of none of the panel's kinds.
    bool objectKind(SceneObjectKind *kind) const;

    Ui::SceneDataVariable *ui = nullptr;
    SceneDocument *m_document = nullptr;
    QStandardItem *row = nullptr; // the data model's, not owned
    QPersistentModelIndex shownRow; // invalid once the row is gone
    int kind = 0;
    int id = 0;
    ruravor::TsVariant *variable = nullptr;
};
