#pragma once

#include "contentitemfilterproxymodel.h"

// The story browser's filter: every column is searched, and rows are ordered column by column
// from the sort column on, as the user's language orders text, the "ID" column left out.
class StoryDataSortFilterProxyModel : public ContentItemFilterProxyModel
{
    Q_OBJECT

public:
    explicit StoryDataSortFilterProxyModel(QObject *parent);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
