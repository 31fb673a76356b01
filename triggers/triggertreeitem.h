#pragma once

#include <memory>

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QItemDelegate>
#include <QList>
#include <QPixmap>
#include <QPointer>

class QStandardItem;
class SceneDataTrigger;
class SentenceMetrics;
struct PaintedSentence;
class SceneDocument;
class TriggerDisplayTree;
class TriggerListHeaderWidget;
class TriggerListItemWidget;
class TriggerModel;

namespace ruravor {
class TsFunction;
}

// The delegate of a trigger tree: it paints call rows as their row widgets would show them,
// without making the widgets, and makes a live row widget the editor of the current row.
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
    // A call row's sentence as laid out for painting, and the size the row is drawn at.
    struct LaidOutRow
    {
        const ruravor::TsFunction *function = nullptr;
        quint64 revision = 0;
        QSize size;
        std::shared_ptr<const PaintedSentence> sentence;
    };
    // Lays a call row's sentence out and, as its row widget does, stores the row's size and
    // its function's name on the row. Sets size to the size the row is drawn at.
    PaintedSentence layOutRow(const QModelIndex &index, QSize *size) const;
    // The row's layout, made again only when its call has changed since it was made.
    LaidOutRow laidOutRow(const QModelIndex &index) const;
    // Forgets every row's layout: the scene's names the sentences show may have changed.
    void forgetLayouts();
    // The row's remove button and background left of the sentence, rendered once per height.
    const QPixmap &rowStart(int height) const;
    void paintRow(QPainter *painter, QPoint origin, const QSize &size,
                  const PaintedSentence &sentence) const;
    void refreshTree();

    SceneDataTrigger *owner = nullptr;
    TriggerListHeaderWidget *headerPainter = nullptr;
    // A hidden row widget without a sentence: the look of the rows' remove buttons, fonts and
    // colours.
    TriggerListItemWidget *rowPainter = nullptr;
    std::shared_ptr<SentenceMetrics> metrics;
    QSize bareRowSize;
    QSize rowHint;
    int sentenceOffset = 0;
    QBrush rowBackground;
    QColor textColor;
    mutable QHash<int, QPixmap> rowStarts;
    // By row id. Painting reads these; only a change of a row's call lays it out again.
    mutable QHash<int, LaidOutRow> laidOut;
    // The object names the kept layouts were made with.
    mutable unsigned long long laidOutNames = 0;
    // Guarded: the tree may outlive the scene it was made for (another scene opened).
    QPointer<SceneDocument> sceneDocument;
    TriggerDisplayTree *treeView = nullptr;
    TriggerModel *trigger = nullptr;
};
