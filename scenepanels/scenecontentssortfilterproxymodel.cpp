#include "scenecontentssortfilterproxymodel.h"

#include "scenetreeview.h"

SceneContentsSortFilterProxyModel::SceneContentsSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(-1);
    // A row renamed under a search must stay until the next filter change: refiltering on
    // every data change would take it, and its editor panel, away mid-edit.
    setDynamicSortFilter(false);
}

bool SceneContentsSortFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                         const QModelIndex &sourceParent) const
{
    return SceneTreeView::acceptsRow(sourceModel(), sourceRow, sourceParent, prefixes, searchWords,
                                     filterCaseSensitivity())
        && QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}
