#pragma once

#include "scenemodel.h"
#include "scenenamewalk.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QModelIndex;
class QPoint;
class QStandardItem;
class SceneDataModel;
class SceneDataSortFilterProxyModel;
class SceneDataTree;
class SceneNameUsesDialog;
class SceneDataWidget;
class SceneDocument;
class TriggerData;

namespace ruravor {
class SceneGoal;
class TsVariant;
} // namespace ruravor

namespace Ui {
class SceneDataView;
}

// The scene name a row of the dock stands for: a variable, event, tag or goal row.
bool SceneNameKindOf(const QModelIndex &index, SceneNameKind *kind);

// The Scene Data dock: the open scene's triggers, variables, tags, events and goals, filtered
// by group and search words, with an editor panel for the current row beside the tree. Items
// are created, copied, renamed and deleted here; renames reach the scene's scripts.
class SceneDataView : public QWidget
{
    Q_OBJECT

public:
    explicit SceneDataView(QWidget *parent = nullptr);
    ~SceneDataView() override;

    QSize sizeHint() const override { return QSize(420, 160); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Takes the editor panel away; it lets go of what it shows at once and is deleted later,
    // since the call may come from inside one of its own slots.
    void clearEditorWidget();
    // Opens the trigger of that identifier in the editor area without changing the tree's
    // current row.
    void showTrigger(const QString &id);
    // After an undo or redo put back the scene's data: the filters meet the rows again, and the
    // panel shows the current row, or the trigger it showed, as they are now.
    void refreshFromDocument();
    // Makes the row of that data-model item current (none when the filters hide it).
    void selectItem(QStandardItem *item);
    // The dock shows that scene (none: nothing), through rows of its own made over its model.
    void setScene(SceneDocument *document);
    SceneDocument *scene() const { return m_document; }
    SceneDataModel *dataModel() const { return m_model; }
    void fillPrefixComboBox();
    void updateFilter();
    // "Find Uses" of a variable, event, tag or goal: a list that does not block the window.
    SceneNameUsesDialog *showNameUses(SceneNameKind kind, const QString &name);

    SceneDataTree *sceneDataTree = nullptr;
    QMenu *filterMenu = nullptr;
    SceneDataSortFilterProxyModel *proxyModel = nullptr;
    SceneDataWidget *editorWidget = nullptr;
    // The name of the variable, event, tag or goal row that last became current: the old
    // name of an in-place rename.
    QString rememberedName;
    // Set while a variable, goal or tag row change is handled, so that the handling's own
    // changes to that row are not handled again.
    bool itemChangeGuard = false;

public slots:
    void displayPopupMenu(const QPoint &pos);

private slots:
    void sceneDataTree_currentChanged(const QModelIndex &current, const QModelIndex &previous);
    void treeItemChanged(QStandardItem *row);
    void on_searchBox_textEdited(const QString &text);
    void on_prefixComboBox_currentIndexChanged(int index);
    void on_actionRefresh_triggered();
    void on_actionCreate_Trigger_triggered();
    void on_actionCreate_Trigger_Event_triggered();
    void on_actionCreate_Variable_triggered();
    void on_actionCreate_Tag_triggered();
    void on_actionCreate_Scene_Goal_triggered();
    void on_actionCopy_Trigger_triggered();
    void on_actionPaste_Trigger_triggered();
    void on_actionDuplicate_Trigger_triggered();
    void on_actionDelete_Item_triggered();
    // Rename... and Delete... of the current row's scene name (F2 and Delete in the tree).
    void renameCurrentName();
    void deleteCurrentRow();
    void on_actionCreate_Subfolder_triggered();
    void on_actionDelete_Subfolder_triggered();
    // Move Trigger: the dragged trigger rows to place among the others, as one step.
    void moveTriggerRows(const QList<QStandardItem *> &rows, int place);
    // The panel's edit of a variable or goal becomes the scene's: a step, and a rename's
    // refusal or its walk through the scripts.
    void applyVariableEdit(int id, const ruravor::TsVariant &variable);
    void applyGoalEdit(int id, const ruravor::SceneGoal &goal);
    // The panel lets go of a trigger or a name of the scene that goes.
    void sceneObjectsGoing(SceneObjectKind kind, const QList<int> &ids);

private:
    // The stored triggers of the selected trigger rows, in selection order.
    QList<const TriggerData *> selectedTriggers() const;
    // The trigger editor's panel for the trigger of that identifier (empty for none).
    void showTriggerPanel(const QString &id);
    void showPanel(SceneDataWidget *panel);
    void showEditorArea(bool shown);
    void applyEditorArea();
    // The list's width while an editor panel stands beside it.
    static constexpr int ListWidthBesidePanel = 350;
    // A tag row was renamed in place; runs after the row's change signal has returned.
    // Whether another row of the row's group has that name.
    bool nameTaken(const QStandardItem *row, const QString &name) const;
    // The kind's name rule for a new name of the row (of the document's model), which the row's
    // field in place and Rename... both ask.
    QString nameRefusal(SceneNameKind kind, const QPersistentModelIndex &row,
                        const QString &name) const;
    void refuseRename(const QString &why);
    // A line per object that uses the name ("label (file)"), then the carriers no use names.
    static QStringList nameUses(SceneDocument *document, SceneNameKind kind, const QString &name,
                                const QStringList &carriers);
    // The objects that carry the tag, the scene itself left out: the uses its counts hold that
    // the walk of names lists no better.
    static QStringList tagCarriers(SceneDocument *document, const QString &name);
    // Deletes the rows, refusing each name still in use with its uses listed. confirmed: the
    // user said Yes already; else the question comes before the first row that goes.
    void deleteRows(QList<QPersistentModelIndex> rows, bool confirmed);
    // The selected rows, as rows of the document's model.
    QList<QPersistentModelIndex> selectedRows() const;
    // A message box with that QMessageBox::Icon, shown from the event loop.
    void showNotice(int icon, const QString &title, const QString &text);
    // What a rename changed, and what it could not, in one box; nothing when it changed nothing.
    void reportRename(const QString &oldName, const QString &newName, const QStringList &changed,
                      const QStringList &failures);
    void renameTag(const QString &oldName, const QString &newName,
                   const QPersistentModelIndex &row);

    Ui::SceneDataView *ui = nullptr;
    SceneDocument *m_document = nullptr;
    SceneDataModel *m_model = nullptr;
    QPointer<SceneModel> m_sceneModel;
    QAction *m_renameAction = nullptr;
    QAction *m_deleteAction = nullptr;
    // Set while Delete Item(s) works: the current row moves with every removed row, and the
    // panel is built once, for the row that is current at the end.
    bool m_deleting = false;
    // The object id of the trigger the panel showed last; empty when it showed another row.
    QString m_shownTriggerId;
    bool m_currentMoved = false;
    // Set while the scene puts its data back: the current row moves as rows come back, and
    // what to show is settled once it is done.
    bool m_restoring = false;
    QMetaObject::Connection m_restoringWatch;
    // Whether the editor area should show, and whether a mouse button is down in the list.
    bool m_editorAreaWanted = false;
    bool m_pointerDown = false;
};
