#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

// The scene data dock's filter: a group chosen in its box and the words of its search box. The
// dock re-runs the filter after changing either list (invalidate(): a layout change that
// moves every index the tree holds; Qt's row by row refilter of an expanded tree can leave the
// tree an index into a mapping it has freed); rows keep the document's order.
class SceneDataSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SceneDataSortFilterProxyModel(QObject *parent = nullptr);

    using QSortFilterProxyModel::invalidateFilter;

    QStringList prefixes; // a top-level row shows only with one of these texts; empty: all
    QStringList searchWords; // every word must be found; empty: no text filter

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
