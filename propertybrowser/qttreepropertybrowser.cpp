#include "qttreepropertybrowser.h"

#include "qtproperty.h"

#include <QAbstractSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>

// The view: paints each row in its item's background colour and remembers whether the current
// row changes under a mouse press, the one case where the new editor takes the focus.
class QtTreePropertyBrowser::TreeWidget : public QTreeWidget
{
public:
    explicit TreeWidget(QtTreePropertyBrowser *browser)
        : QTreeWidget(browser)
        , m_browser(browser)
    {
    }

    bool pressing = false;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        pressing = true;
        QTreeWidget::mousePressEvent(event);
        pressing = false;
    }

    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        QtBrowserItem *item = m_browser->m_treeToItem.value(itemFromIndex(index));
        const bool marked =
            item && m_browser->m_markPropertiesWithoutValue && !item->property()->hasValue();
        const QColor background = marked ? opt.palette.color(QPalette::Dark)
            : item                       ? m_browser->calculatedBackgroundColor(item)
                                         : QColor();
        if (background.isValid()) {
            painter->fillRect(option.rect, background);
            opt.palette.setColor(QPalette::AlternateBase,
                                 marked ? background : background.lighter(112));
        }
        QTreeWidget::drawRow(painter, opt, index);

        // Thin grid lines keep names and values apart.
        const QColor grid =
            QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, this)));
        painter->save();
        painter->setPen(grid);
        painter->drawLine(opt.rect.left(), opt.rect.bottom(), opt.rect.right(), opt.rect.bottom());
        if (!marked) {
            const int x = header()->sectionViewportPosition(1) - 1;
            painter->drawLine(x, opt.rect.top(), x, opt.rect.bottom());
        }
        painter->restore();
    }

private:
    QtTreePropertyBrowser *m_browser;
};

// Rows as high as an editor, so that opening one does not move the rows below.
class QtTreePropertyBrowser::Delegate : public QStyledItemDelegate
{
public:
    Delegate(QObject *parent, int rowHeight)
        : QStyledItemDelegate(parent)
        , m_rowHeight(rowHeight)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), m_rowHeight));
        return size;
    }

    // The editor covers the whole cell: beside it, the row's own value icon (a check mark, a
    // colour) would look like a second control that does nothing.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    int m_rowHeight;
};

QtTreePropertyBrowser::QtTreePropertyBrowser(QWidget *parent)
    : QtAbstractPropertyBrowser(parent)
    , m_tree(new TreeWidget(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);

    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({ tr("Property"), tr("Value") });
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setItemDelegate(new Delegate(m_tree, QSpinBox().sizeHint().height()));
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setSectionResizeMode(QHeaderView::Stretch);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { slotCurrentTreeItemChanged(current); });
}

QtTreePropertyBrowser::~QtTreePropertyBrowser()
{
    // The view goes first, without reporting current-item changes to a half-destroyed browser.
    disconnect(m_tree, nullptr, this, nullptr);
    closeEditor(true);
    delete m_tree;
    m_tree = nullptr;
}

QTreeWidget *QtTreePropertyBrowser::treeWidget() const
{
    return m_tree;
}

QTreeWidgetItem *QtTreePropertyBrowser::browserItemToItem(QtBrowserItem *item) const
{
    return m_itemToTree.value(item);
}

QtBrowserItem *QtTreePropertyBrowser::itemToBrowserItem(QTreeWidgetItem *item) const
{
    return m_treeToItem.value(item);
}

void QtTreePropertyBrowser::setCurrentItem(QtBrowserItem *item)
{
    m_tree->setCurrentItem(m_itemToTree.value(item));
}

bool QtTreePropertyBrowser::rootIsDecorated() const
{
    return m_tree->rootIsDecorated();
}

void QtTreePropertyBrowser::setRootIsDecorated(bool show)
{
    m_tree->setRootIsDecorated(show);
}

bool QtTreePropertyBrowser::alternatingRowColors() const
{
    return m_tree->alternatingRowColors();
}

void QtTreePropertyBrowser::setAlternatingRowColors(bool enable)
{
    m_tree->setAlternatingRowColors(enable);
}

void QtTreePropertyBrowser::setPropertiesWithoutValueMarked(bool mark)
{
    if (mark == m_markPropertiesWithoutValue)
        return;
    m_markPropertiesWithoutValue = mark;
    for (auto it = m_itemToTree.cbegin(); it != m_itemToTree.cend(); ++it)
        updateItem(it.value(), it.key());
    m_tree->viewport()->update();
}

void QtTreePropertyBrowser::setResizeMode(ResizeMode mode)
{
    m_resizeMode = mode;
    static const QHeaderView::ResizeMode modes[] = { QHeaderView::Interactive, QHeaderView::Stretch,
                                                     QHeaderView::Fixed,
                                                     QHeaderView::ResizeToContents };
    m_tree->header()->setSectionResizeMode(modes[mode]);
}

int QtTreePropertyBrowser::splitterPosition() const
{
    return m_tree->header()->sectionSize(0);
}

void QtTreePropertyBrowser::setSplitterPosition(int position)
{
    m_tree->header()->resizeSection(0, position);
}

void QtTreePropertyBrowser::setBackgroundColor(QtBrowserItem *item, const QColor &color)
{
    if (!m_itemToTree.contains(item))
        return;
    if (color.isValid())
        m_backgrounds.insert(item, color);
    else
        m_backgrounds.remove(item);
    m_tree->viewport()->update();
}

QColor QtTreePropertyBrowser::backgroundColor(QtBrowserItem *item) const
{
    return m_backgrounds.value(item);
}

QColor QtTreePropertyBrowser::calculatedBackgroundColor(QtBrowserItem *item) const
{
    for (QtBrowserItem *i = item; i; i = i->parent()) {
        const auto it = m_backgrounds.constFind(i);
        if (it != m_backgrounds.cend())
            return *it;
    }
    return QColor();
}

bool QtTreePropertyBrowser::isExpanded(QtBrowserItem *item) const
{
    QTreeWidgetItem *treeItem = m_itemToTree.value(item);
    return treeItem && treeItem->isExpanded();
}

void QtTreePropertyBrowser::setExpanded(QtBrowserItem *item, bool expanded)
{
    if (QTreeWidgetItem *treeItem = m_itemToTree.value(item))
        treeItem->setExpanded(expanded);
}

bool QtTreePropertyBrowser::isItemVisible(QtBrowserItem *item) const
{
    QTreeWidgetItem *treeItem = m_itemToTree.value(item);
    return treeItem && !treeItem->isHidden();
}

void QtTreePropertyBrowser::setItemVisible(QtBrowserItem *item, bool visible)
{
    if (QTreeWidgetItem *treeItem = m_itemToTree.value(item))
        treeItem->setHidden(!visible);
}

void QtTreePropertyBrowser::itemInserted(QtBrowserItem *item, QtBrowserItem *afterItem)
{
    auto *treeItem = new QTreeWidgetItem;
    m_itemToTree.insert(item, treeItem);
    m_treeToItem.insert(treeItem, item);
    updateItem(treeItem, item); // before it is shown: one insertion, no change reports

    QTreeWidgetItem *after = m_itemToTree.value(afterItem);
    if (QTreeWidgetItem *parent = m_itemToTree.value(item->parent())) {
        const int count = parent->childCount();
        const int index = !after                               ? 0
            : (count > 0 && parent->child(count - 1) == after) ? count
                                                               : parent->indexOfChild(after) + 1;
        parent->insertChild(index, treeItem);
        if (parent->childCount() == 1)
            parent->setExpanded(true);
    } else {
        const int count = m_tree->topLevelItemCount();
        const int index = !after ? 0
            : (count > 0 && m_tree->topLevelItem(count - 1) == after)
            ? count
            : m_tree->indexOfTopLevelItem(after) + 1;
        m_tree->insertTopLevelItem(index, treeItem);
    }
    if (m_markPropertiesWithoutValue && !item->property()->hasValue())
        treeItem->setFirstColumnSpanned(true);
}

void QtTreePropertyBrowser::itemRemoved(QtBrowserItem *item)
{
    // The row goes; what its editor holds goes with it. Closed while the row is still known,
    // so that the view forgets the editor: a sub-row's tree item outlives this call until its
    // top row goes, and the view's next layout would otherwise touch the deleted editor.
    if (item == m_editorItem)
        closeEditor(true);
    QTreeWidgetItem *treeItem = m_itemToTree.take(item);
    m_treeToItem.remove(treeItem);
    m_backgrounds.remove(item);
    if (treeItem && m_tree->currentItem() == treeItem)
        m_tree->setCurrentItem(nullptr); // no neighbour becomes current behind the user's back
    // Rows below a going item go with it in one step; the view then does its work once.
    if (!removalRoot())
        delete treeItem;
}

void QtTreePropertyBrowser::itemChanged(QtBrowserItem *item)
{
    if (QTreeWidgetItem *treeItem = m_itemToTree.value(item))
        updateItem(treeItem, item);
}

void QtTreePropertyBrowser::factoryChanged(QtAbstractPropertyManager *manager)
{
    QtBrowserItem *current = currentItem();
    if (!current || current->property()->propertyManager() != manager)
        return;
    closeEditor(false);
    openEditor(current, false);
}

void QtTreePropertyBrowser::updateItem(QTreeWidgetItem *treeItem, QtBrowserItem *item)
{
    const QtProperty *property = item->property();
    const bool hasValue = property->hasValue();
    const bool marked = m_markPropertiesWithoutValue && !hasValue;
    treeItem->setText(0, property->propertyName());
    treeItem->setText(1, hasValue ? property->valueText() : QString());
    treeItem->setIcon(1, hasValue ? property->valueIcon() : QIcon());
    treeItem->setDisabled(!property->isEnabled());
    treeItem->setForeground(0, marked ? palette().brush(QPalette::BrightText) : QBrush());
    QFont font = treeItem->font(0);
    if (font.bold() != marked) {
        font.setBold(marked);
        treeItem->setFont(0, font);
    }
    if (treeItem->treeWidget())
        treeItem->setFirstColumnSpanned(marked);
}

void QtTreePropertyBrowser::slotCurrentTreeItemChanged(QTreeWidgetItem *current)
{
    closeEditor(false);
    QtBrowserItem *item = m_treeToItem.value(current);
    openEditor(item, m_tree->pressing);
    updateCurrentItem(item);
}

void QtTreePropertyBrowser::openEditor(QtBrowserItem *item, bool focus)
{
    QTreeWidgetItem *treeItem = m_itemToTree.value(item);
    if (!treeItem)
        return;
    QWidget *editor = createEditor(item->property(), m_tree->viewport());
    if (!editor)
        return;
    editor->setAutoFillBackground(true);
    // Escape reaches the editor's own field first (a spin box's line edit).
    editor->installEventFilter(this);
    for (QWidget *part : editor->findChildren<QWidget *>())
        part->installEventFilter(this);
    m_tree->setItemWidget(treeItem, 1, editor);
    m_editor = editor;
    m_editorItem = item;
    if (!focus)
        return;
    editor->setFocus(Qt::MouseFocusReason);
    if (auto *spinBox = qobject_cast<QAbstractSpinBox *>(editor))
        spinBox->selectAll();
    else if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
        lineEdit->selectAll();
}

bool QtTreePropertyBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // Escape in a field being typed into drops the typing: the editor opens again on the
    // stored value. An untouched field lets Escape go on (to close a dialog, say).
    if (event->type() != QEvent::KeyPress || !m_editor
        || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape
        || (watched != m_editor && !m_editor->isAncestorOf(qobject_cast<QWidget *>(watched))))
        return QtAbstractPropertyBrowser::eventFilter(watched, event);
    auto *field = qobject_cast<QLineEdit *>(m_editor);
    if (!field)
        field = m_editor->findChild<QLineEdit *>();
    if (!field || !field->isModified())
        return QtAbstractPropertyBrowser::eventFilter(watched, event);
    QtBrowserItem *item = m_editorItem;
    closeEditor(true);
    openEditor(item, true);
    return true;
}

void QtTreePropertyBrowser::closeEditor(bool discard)
{
    QWidget *editor = m_editor;
    QTreeWidgetItem *treeItem = m_itemToTree.value(m_editorItem);
    m_editor = nullptr;
    m_editorItem = nullptr;
    if (!editor)
        return;
    // Hiding takes the focus away, which ends the edit: written when kept, dropped when
    // discarded. The destroyed() signal must still reach the factory, so unblock after.
    const bool wasBlocked = editor->blockSignals(discard);
    editor->hide();
    editor->blockSignals(wasBlocked);
    // The view keeps its item widgets by plain pointer: it must forget the editor before the
    // editor goes, or its next layout shows a deleted widget. The row may have gone meanwhile.
    if (treeItem && m_treeToItem.contains(treeItem) && m_tree->itemWidget(treeItem, 1) == editor)
        m_tree->removeItemWidget(treeItem, 1); // deletes the editor later too
    else
        editor->deleteLater();
}
