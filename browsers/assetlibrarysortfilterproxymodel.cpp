/*
 * Hands the shared content filter column number 1, nothing more.
 */
#include "assetlibrarysortfilterproxymodel.h"

AssetLibrarySortFilterProxyModel::AssetLibrarySortFilterProxyModel(QObject *parent)
    : ContentItemFilterProxyModel(1, parent)
{
}
