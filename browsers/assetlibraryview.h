#pragma once

#include "contentbrowserview.h"

#include <QString>

class AssetLibrarySortFilterProxyModel;
class QMimeData;

namespace Ui {
class AssetLibraryView;
}

// The Asset Library dock: the prop definitions and character instances of the loaded packs,
// filtered, opened in their editors and dragged onto the map.
class AssetLibraryView : public ContentBrowserView
{
    Q_OBJECT

public:
    // The one format of the drag data: a data stream holding the item's full id.
    static const QString MimeType;

    explicit AssetLibraryView(QWidget *parent = nullptr);
    ~AssetLibraryView() override;

    // The drag data of an item, as the map view reads them back.
    static QMimeData *createMimeData(const QString &fullId);

    void setContentPack(ContentPack *pack);
    ContentPackItem *getCurrentItem() const { return ContentBrowserView::getCurrentItem(); }
    void editItem(ContentPackItem *item);

public slots:
    void on_actionEdit_Asset_triggered();
    void on_actionNew_Prop_triggered();

private slots:
    void treeViewSelectionModel_selectionChanged(const QModelIndex &current,
                                                 const QModelIndex &previous);
    void on_actionRefresh_triggered();
    void on_treeView_doubleClicked(const QModelIndex &index);
    void on_treeView_pressed(const QModelIndex &index);
    void on_actionLarge_Icons_triggered();
    void on_actionSmall_Icons_triggered();
    void on_actionMedium_Icons_triggered();
    void on_actionGenerateImageMeshes_triggered();

protected:
    bool packShownByDefault(const QString &packId) const override;
    QString prefixText() const override;
    void fillPrefixComboBox() override;
    void addContextActions(QMenu *menu, ContentPackItem *item) override;

private:
    void applyIconSize(int size);
    void fitColumn(int column, int width);

    Ui::AssetLibraryView *ui = nullptr;
};
