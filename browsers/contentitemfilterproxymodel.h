#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

namespace google::protobuf {
class Descriptor;
}

class ContentPack;

// The filter both browsing docks put between the content-pack model and their list: message
// types, content packs, tags and words, in that order. The dock that owns it keeps the
// controls and hands their state in here.
class ContentItemFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // firstSearchedColumn: the words are looked for from this column to the last.
    ContentItemFilterProxyModel(int firstSearchedColumn, QObject *parent);

    void setSourceModel(QAbstractItemModel *model) override;
    // Assets are copied onto the map, never moved.
    Qt::DropActions supportedDragActions() const override;

    QSet<const google::protobuf::Descriptor *> typeFilter;
    // While not empty, a row needs one of these tags (its own values lower-cased).
    QSet<QString> tagFilter;
    QStringList filterWords;
    // The pack ids whose rows show; every other pack's rows are hidden.
    QSet<QString> shownPacks;

    // Applies changed filter members to the rows.
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    const int m_firstSearchedColumn;
    QPointer<ContentPack> m_contentPack;
};
