#pragma once

#include "contentitemfilterproxymodel.h"

// The asset library's filter: the words are never looked for in the "Type" column.
class AssetLibrarySortFilterProxyModel : public ContentItemFilterProxyModel
{
    Q_OBJECT

public:
    explicit AssetLibrarySortFilterProxyModel(QObject *parent);
};
