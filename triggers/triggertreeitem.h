#pragma once

#include <QItemDelegate>
#include <QList>
#include <QPointer>

class QStandardItem;
class SceneDataTrigger;
class SceneDocument;
class TriggerDisplayTree;
class TriggerListHeaderWidget;
class TriggerListItemWidget;
class TriggerModel;

namespace ruravor {
class TsFunction;
}

// The delegate of a trigger tree: it paints every row by rendering a hidden row widget, and
// makes a live row widget the editor of the current row.
class TriggerTreeItem : public QItemDelegate
{
    Q_OBJECT

public:
    explicit TriggerTreeItem(SceneDataTrigger *owner, QObject *parent = nullptr);
    ~TriggerTreeItem() override;

    bool eventFilter(QObject *object, QEvent *event) override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private slots:
    void commitAndCloseEditor();
    void forceTriggerRefresh();

private:
    ruravor::TsFunction *boundFunction(const QModelIndex &index) const;
    QList<ruravor::TsFunction *> choiceList(int category) const;
    QStandardItem *itemOf(const QModelIndex &index) const;
    // Sets the row painter up for a call row; false when the row has no category.
    bool setUpRowPainter(const QModelIndex &index) const;
    void refreshTree();

    SceneDataTrigger *owner = nullptr;
    TriggerListHeaderWidget *headerPainter = nullptr;
    TriggerListItemWidget *rowPainter = nullptr;
    SceneDocument *sceneDocument = nullptr;
    TriggerDisplayTree *treeView = nullptr;
    TriggerModel *trigger = nullptr;
};
