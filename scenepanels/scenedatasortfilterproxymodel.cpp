#include "scenedatasortfilterproxymodel.h"

#include "scenetreeview.h"

SceneDataSortFilterProxyModel::SceneDataSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(-1);
    // A row renamed under a search must stay until the next filter change: refiltering on
    // every data change would take it, and its editor panel, away mid-edit.
    setDynamicSortFilter(false);
}

bool SceneDataSortFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                     const QModelIndex &sourceParent) const
{
    return SceneTreeView::acceptsRow(sourceModel(), sourceRow, sourceParent, prefixes, searchWords,
                                     filterCaseSensitivity())
        && QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}
