/*
 * Settles ties in the sort column by the columns to its right, so that rows with equal text there
 * still get a fixed order.
 */
#include "storydatasortfilterproxymodel.h"

StoryDataSortFilterProxyModel::StoryDataSortFilterProxyModel(QObject *parent)
    : ContentItemFilterProxyModel(0, parent)
{
}

bool StoryDataSortFilterProxyModel::lessThan(const QModelIndex &left,
                                             const QModelIndex &right) const
{
    const QAbstractItemModel *model = sourceModel();
    if (!model)
        return false;
    const int columns = model->columnCount();
    for (int column = left.column(); column < columns; ++column) {
        if (column == 1)
            continue;
        const int order =
            QString::localeAwareCompare(model->index(left.row(), column).data().toString(),
                                        model->index(right.row(), column).data().toString());
        if (order != 0)
            return order < 0;
    }
    // Rows equal in the compared columns are not less than one another, as sorting demands.
    return false;
}
