#pragma once

#include "qtabstractpropertybrowser.h"

#include <QColor>
#include <QHash>
#include <QPointer>

class QTreeWidget;
class QTreeWidgetItem;

// A two-column tree (property, value). The current row gets its editor in the value column;
// new rows are expanded. A background colour set on an item also colours the rows below it,
// alternate rows a little lighter.
class QtTreePropertyBrowser : public QtAbstractPropertyBrowser
{
    Q_OBJECT

public:
    enum ResizeMode { Interactive, Stretch, Fixed, ResizeToContents };
    Q_ENUM(ResizeMode)

    explicit QtTreePropertyBrowser(QWidget *parent = nullptr);
    ~QtTreePropertyBrowser() override;

    void setCurrentItem(QtBrowserItem *item) override;

    bool rootIsDecorated() const;
    void setRootIsDecorated(bool show);
    bool alternatingRowColors() const;
    void setAlternatingRowColors(bool enable);
    // Rows without a value (groups) span both columns in a dark colour.
    bool propertiesWithoutValueMarked() const { return m_markPropertiesWithoutValue; }
    void setPropertiesWithoutValueMarked(bool mark);
    ResizeMode resizeMode() const { return m_resizeMode; }
    void setResizeMode(ResizeMode mode);
    int splitterPosition() const;
    void setSplitterPosition(int position);

    void setBackgroundColor(QtBrowserItem *item, const QColor &color);
    QColor backgroundColor(QtBrowserItem *item) const;
    // The item's own colour, else the nearest ancestor's.
    QColor calculatedBackgroundColor(QtBrowserItem *item) const;

    bool isExpanded(QtBrowserItem *item) const;
    void setExpanded(QtBrowserItem *item, bool expanded);
    bool isItemVisible(QtBrowserItem *item) const;
    // A hidden item hides the rows below it too.
    void setItemVisible(QtBrowserItem *item, bool visible);

    QTreeWidget *treeWidget() const;
    QTreeWidgetItem *browserItemToItem(QtBrowserItem *item) const;
    QtBrowserItem *itemToBrowserItem(QTreeWidgetItem *item) const;

protected:
    void itemInserted(QtBrowserItem *item, QtBrowserItem *afterItem) override;
    void itemRemoved(QtBrowserItem *item) override;
    void itemChanged(QtBrowserItem *item) override;
    void factoryChanged(QtAbstractPropertyManager *manager) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TreeWidget;
    class Delegate;

    void updateItem(QTreeWidgetItem *treeItem, QtBrowserItem *item);
    void slotCurrentTreeItemChanged(QTreeWidgetItem *current);
    void openEditor(QtBrowserItem *item, bool focus);
    void closeEditor(bool discard);

    TreeWidget *m_tree;
    QHash<QtBrowserItem *, QTreeWidgetItem *> m_itemToTree;
    QHash<QTreeWidgetItem *, QtBrowserItem *> m_treeToItem;
    QHash<QtBrowserItem *, QColor> m_backgrounds;
    bool m_markPropertiesWithoutValue = false;
    ResizeMode m_resizeMode = Stretch;
    QPointer<QWidget> m_editor;
    QtBrowserItem *m_editorItem = nullptr;
};
