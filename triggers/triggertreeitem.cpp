#include "triggertreeitem.h"

#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "triggerdisplaytree.h"
#include "triggerlistheaderwidget.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"

#include <QDebug>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {

// The width a row editor had when it was made: the view asks for its geometry on every
// relayout and scroll, and each answer must be the same.
constexpr char EditorWidthProperty[] = "triggerEditorWidth";

bool isCallRow(const QModelIndex &index)
{
    return index.data(TriggerModel::CallRowRole).toInt() > 0;
}

} // namespace

TriggerTreeItem::TriggerTreeItem(SceneDataTrigger *owner, QObject *parent)
    : QItemDelegate(parent)
    , owner(owner)
    , sceneDocument(SceneDocument::active())
    , treeView(owner->treeView())
    , trigger(owner->trigger())
{
    rowPainter = new TriggerListItemWidget;
    headerPainter = new TriggerListHeaderWidget(trigger);
    rowPainter->hide();
    headerPainter->hide();
}

TriggerTreeItem::~TriggerTreeItem()
{
    delete rowPainter;
    delete headerPainter;
}

bool TriggerTreeItem::eventFilter(QObject *, QEvent *)
{
    // Keys and focus changes never close an editor; only a change of the current row does.
    return false;
}

ruravor::TsFunction *TriggerTreeItem::boundFunction(const QModelIndex &index) const
{
    return trigger ? trigger->functions.value(index.data(TriggerModel::RowIdRole).toInt(), nullptr)
                   : nullptr;
}

QList<ruravor::TsFunction *> TriggerTreeItem::choiceList(int category) const
{
    const int list = qBound(0, category, 2);
    if (!sceneDocument || list >= sceneDocument->functionLists.size())
        return {};
    return sceneDocument->functionLists.at(list);
}

QStandardItem *TriggerTreeItem::itemOf(const QModelIndex &index) const
{
    return trigger && trigger->itemModel ? trigger->itemModel->itemFromIndex(index) : nullptr;
}

bool TriggerTreeItem::setUpRowPainter(const QModelIndex &index) const
{
    if (!index.parent().isValid())
        return false;
    const int category = index.data(TriggerModel::CategoryRole).toInt();
    rowPainter->initListItem(trigger, choiceList(category), boundFunction(index), category,
                             itemOf(index), false);
    return true;
}

void TriggerTreeItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    painter->save();
    QWidget *shown = nullptr;
    if (isCallRow(index)) {
        if (!setUpRowPainter(index)) {
            qDebug() << "ERROR modelindex parent row:" << index.parent().row();
            QItemDelegate::paint(painter, option, index);
            painter->restore();
            return;
        }
        shown = rowPainter;
    } else {
        headerPainter->refresh(index.data(TriggerModel::CategoryRole).toInt());
        shown = headerPainter;
    }
    QPixmap pixmap(shown->size());
    if (pixmap.isNull())
        pixmap = QPixmap(option.rect.size());
    pixmap.fill(Qt::transparent);
    shown->render(&pixmap, QPoint(), QRegion(QRect(QPoint(), shown->size())),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->drawPixmap(QRect(option.rect.topLeft(), shown->size()), pixmap, pixmap.rect());
    painter->restore();
}

QSize TriggerTreeItem::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A call row is as large as its sentence; lay it out once when the row has no size yet,
    // quietly, since the view is asking for it right now.
    if (isCallRow(index) && !index.data(Qt::SizeHintRole).isValid() && trigger
        && trigger->itemModel) {
        const QSignalBlocker quiet(trigger->itemModel);
        setUpRowPainter(index);
    }
    QSize size = QItemDelegate::sizeHint(option, index);
    if (size.height() < 18)
        size.setHeight(18);
    return size;
}

QWidget *TriggerTreeItem::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    if (isCallRow(index)) {
        ruravor::TsFunction *function = boundFunction(index);
        if (!index.parent().isValid()) {
            qDebug() << "ERROR parentrow < 0!";
            return nullptr;
        }
        auto *editor = new TriggerListItemWidget(parent);
        const int category = index.data(TriggerModel::CategoryRole).toInt();
        editor->initListItem(trigger, choiceList(category), function, category, itemOf(index),
                             true);
        editor->setFocusPolicy(Qt::StrongFocus);
        editor->move(option.rect.topLeft());
        editor->setProperty(EditorWidthProperty, editor->width());
        connect(editor, &TriggerListItemWidget::editingFinished, this,
                &TriggerTreeItem::commitAndCloseEditor);
        connect(editor, &TriggerListItemWidget::forceTriggerRefresh, this,
                &TriggerTreeItem::forceTriggerRefresh);
        editor->setFocus(Qt::OtherFocusReason);
        return editor;
    }
    auto *header = new TriggerListHeaderWidget(trigger, parent);
    header->refresh(index.data(TriggerModel::CategoryRole).toInt());
    header->setFocusPolicy(Qt::StrongFocus);
    header->setProperty(EditorWidthProperty, header->width());
    connect(header, &TriggerListHeaderWidget::editingFinished, this,
            &TriggerTreeItem::commitAndCloseEditor);
    header->move(option.rect.topLeft());
    header->setFocus(Qt::OtherFocusReason);
    return header;
}

// The row widgets keep their data in the trigger model themselves; the item's text is not
// theirs to take or give back (a commit would write the name the row had when it opened).
void TriggerTreeItem::setEditorData(QWidget *, const QModelIndex &) const { }

void TriggerTreeItem::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const { }

void TriggerTreeItem::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &,
                                           const QModelIndex &) const
{
    bool known = false;
    const int width = editor->property(EditorWidthProperty).toInt(&known);
    QRect geometry = editor->geometry();
    geometry.setWidth((known ? width : geometry.width()) + geometry.left());
    editor->setGeometry(geometry);
}

void TriggerTreeItem::commitAndCloseEditor()
{
    if (!trigger || !trigger->commitPending)
        return;
    trigger->commitPending = false;
    auto *editor = qobject_cast<QWidget *>(sender());
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    refreshTree();
}

void TriggerTreeItem::forceTriggerRefresh()
{
    refreshTree();
}

void TriggerTreeItem::refreshTree()
{
    if (!treeView)
        return;
    treeView->reset();
    treeView->expandAll();
}
