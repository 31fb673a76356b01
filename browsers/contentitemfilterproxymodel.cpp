/*
 * Decides which rows of a ContentPack model a list shows. The owner changes the public filter
 * members and then calls refilter(), since a change to them alone triggers nothing.
 * filterAcceptsRow rejects at the first failed test, so the set lookups on type and pack spare
 * most of the costlier reading of tags and cell texts.
 */
#include "contentitemfilterproxymodel.h"

#include "contentpack.h"
#include "contentpackitem.h"
#include "stringconversion.h"

#include <google/protobuf/message.h>

#include <QVarLengthArray>

ContentItemFilterProxyModel::ContentItemFilterProxyModel(int firstSearchedColumn, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_firstSearchedColumn(firstSearchedColumn)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Column -1 makes the base class match its own pattern against all columns. The case setting
    // above also governs the word search.
    setFilterKeyColumn(-1);
}

Qt::DropActions ContentItemFilterProxyModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

void ContentItemFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // Set before the base call, which resets the model and lets views ask for rows at once. A
    // model that is no ContentPack leaves this null, and then no row passes.
    m_contentPack = qobject_cast<ContentPack *>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

bool ContentItemFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                   const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *model = sourceModel();
    if (!m_contentPack || !model)
        return false;
    ContentPackItem *item = m_contentPack->itemFromIndex(model->index(sourceRow, 0, sourceParent));
    // An empty typeFilter or shownPacks hides all rows, unlike an empty tagFilter, which skips its
    // test.
    if (!item || !typeFilter.contains(item->type) || !shownPacks.contains(item->packId))
        return false;

    if (!tagFilter.isEmpty()) {
        if (!item->tagField || !item->message)
            return false;
        const google::protobuf::Reflection *reflection = item->message->GetReflection();
        const int count = reflection->FieldSize(*item->message, item->tagField);
        bool tagged = false;
        for (int i = 0; i < count && !tagged; ++i)
            tagged = tagFilter.contains(
                FromStdString(reflection->GetRepeatedString(*item->message, item->tagField, i))
                    .toLower());
        if (!tagged)
            return false;
    }

    const int columns = model->columnCount(sourceParent);
    if (columns <= m_firstSearchedColumn)
        return false;
    // Each column's text is read once, however many words look at it.
    QVarLengthArray<QString, 8> texts(columns);
    QVarLengthArray<bool, 8> read(columns);
    // QVarLengthArray leaves bools uninitialised, so without this a column could count as read
    // with an empty text.
    std::fill(read.begin(), read.end(), false);
    const Qt::CaseSensitivity cs = filterCaseSensitivity();
    for (const QString &word : filterWords) {
        if (word.isEmpty())
            continue;
        bool found = false;
        for (int column = m_firstSearchedColumn; column < columns && !found; ++column) {
            if (!read[column]) {
                texts[column] = model->index(sourceRow, column, sourceParent).data().toString();
                read[column] = true;
            }
            found = texts[column].contains(word, cs);
        }
        if (!found)
            return false;
    }
    // The base class still applies its own pattern, which must match as well.
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}
