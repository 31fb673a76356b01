#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

namespace google::protobuf {
class Descriptor;
}

class ContentItemFilterProxyModel;
class ContentPack;
class ContentPackItem;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QSignalMapper;
class QToolButton;
class QTreeView;

// What the two browsing docks share: the content-pack model seen through a filter of their
// own, the gear menu's per-pack entries, the prefix box and the filter line.
class ContentBrowserView : public QWidget
{
    Q_OBJECT

public:
    // Refills the per-pack entries from the active pack and its dependencies; reset forgets
    // every pack's check state.
    void rebuildContentPackFilterMenu(bool reset);
    ContentPack *getContentPackModel() const { return contentPack; }
    // The context menu of a row: the dock's own entries, then "Find Uses"; null for no item.
    // The caller owns it.
    QMenu *createContextMenu(const QModelIndex &proxyIndex);
    // Opens "Find Uses" for the item's file; the dialog does not block the window.
    void findUses(ContentPackItem *item);
    // "Rename..." and "Delete..." of the current row's file, each asking first with the file's
    // uses listed.
    void renameCurrent();
    void deleteCurrent();

signals:
    void itemSelectionChanged(ContentPackItem *item);

protected:
    explicit ContentBrowserView(QWidget *parent);

    // Ties the filter to the dock's form; called once the form is set up.
    void setUpFilters(ContentItemFilterProxyModel *proxy, QTreeView *tree, QComboBox *prefixBox,
                      QLineEdit *filterLine, QToolButton *filterButton);
    // The model shown: the filter's part of setContentPack. The dock lays out its columns.
    void attachContentPack(ContentPack *pack);
    void updateTextFilter();

    // Whether a pack newly offered in the gear menu starts checked.
    virtual bool packShownByDefault(const QString &packId) const = 0;
    // The prefix box's contribution to the words.
    virtual QString prefixText() const = 0;
    // Fills the prefix box; called with its signals blocked.
    virtual void fillPrefixComboBox() = 0;
    // The dock's own entries of a row's context menu.
    virtual void addContextActions(QMenu *menu, ContentPackItem *item) = 0;
    void rebuildPrefixComboBox();

    ContentPackItem *getCurrentItem() const;
    // Asks, with the file's uses listed, and deletes the item's file; an open document of the
    // file is closed first. Refusals (another pack's, an archive's file) come after the question.
    void deleteItem(ContentPackItem *item);
    // Enables Rename... and Delete... for a named file of a pack that may be changed.
    void updateFileActions(const ContentPackItem *item);
    ContentPackItem *itemAt(const QModelIndex &proxyIndex) const;
    // Reads every pack from disk again and puts the current item back by its full id.
    void refreshKeepingCurrent();

    ContentPack *contentPack = nullptr;
    ContentItemFilterProxyModel *proxyModel = nullptr;
    QMenu *filterMenu = nullptr;
    QMap<QString, bool> contentPackFilter;
    QList<QAction *> contentPackFilterActions;
    QSignalMapper *typeFilterMapper = nullptr;
    QSignalMapper *tagFilterMapper = nullptr;
    QTreeView *treeView = nullptr;
    QComboBox *prefixComboBox = nullptr;
    QLineEdit *filterLineEdit = nullptr;

protected slots:
    void typeFilter_stateChanged(const QString &typeName);
    void tagFilter_stateChanged(const QString &tag);
    void toggleContentPackFilter(bool shown);
    void on_filterLineEdit_textEdited(const QString &text);
    void on_prefixComboBox_currentIndexChanged(int index);

private:
    // Removes the item's own file; says why in a box when it may not or could not.
    void removeFile(ContentPackItem *item);
    // Closes the open document of a file to be deleted, asking about its unsaved work as closing
    // it would; false when it stays open.
    bool closeOpenDocument(const QString &path);
    // The delete question's line for a file that is open.
    static QString openNotice(const QString &path, const QString &name);
    void applyPackFilter();
    QAction *renameAction = nullptr;
    QAction *deleteAction = nullptr;
    void showContextMenu(const QPoint &pos);
};
