/*
 * Builds, removes and filters rows of an item tree whose top-level rows are groups. The group
 * names go into a combo box, and the chosen one comes back as a prefix list. That list and the
 * words split from a search text are what acceptsRow tests a source row against. An empty list on
 * either side means no restriction.
 */
#include "scenetreeview.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QRegularExpression>
#include <QStandardItem>
#include <QStringList>

namespace SceneTreeView {

// Each resource path gets one QIcon, kept for the life of the program and shared by later calls.
// The cache has no lock, so call this from the GUI thread only.
QIcon rowIcon(const QString &resource)
{
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(resource);
    if (found == icons.constEnd())
        found = icons.insert(resource, QIcon(resource));
    return *found;
}

QStandardItem *groupRow(const QString &text, SceneDataKind kind, bool acceptsDrops)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    item->setSelectable(false);
    item->setDragEnabled(false);
    item->setDropEnabled(acceptsDrops);
    item->setData(-1, ObjectRole);
    item->setData(int(kind), KindRole);
    item->setData(0, ObjectRowRole);
    return item;
}

// The rows must be distinct: a repeated number would remove the row that moved up into the gap.
void removeRowsOf(QStandardItem *group, QList<int> rows)
{
    if (!group)
        return;
    // From the bottom up, each run of neighbouring rows at once.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Rows 3, 7, 4 sort to 7, 4, 3: first row 7 goes, then two rows from 3. Working upwards keeps
    // the remaining numbers valid.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i + 1;
        while (end < rows.size() && rows.at(end) == rows.at(end - 1) - 1)
            ++end;
        group->removeRows(rows.at(end - 1), int(end - i));
        i = end;
    }
}

namespace {

const QString AllGroups = QStringLiteral("<All>");

QString rowText(const QAbstractItemModel *model, int row, const QModelIndex &parent)
{
    const QModelIndex index = model->index(row, 0, parent);
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

// Looks at the row's own text, then at its direct children, no deeper.
bool matchesWord(const QAbstractItemModel *model, int row, const QModelIndex &parent,
                 const QString &text, const QString &word, Qt::CaseSensitivity caseSensitivity)
{
    if (text.contains(word, caseSensitivity))
        return true;
    const QModelIndex index = model->index(row, 0, parent);
    if (!index.isValid())
        return false;
    const int children = model->rowCount(index);
    for (int child = 0; child < children; ++child) {
        if (rowText(model, child, index).contains(word, caseSensitivity))
            return true;
    }
    return false;
}

} // namespace

bool acceptsRow(const QAbstractItemModel *source, int sourceRow, const QModelIndex &sourceParent,
                const QStringList &prefixes, const QStringList &searchWords,
                Qt::CaseSensitivity caseSensitivity)
{
    if (!source)
        return true;
    const QString text = rowText(source, sourceRow, sourceParent);
    // Only top-level rows are held to the prefixes, by their whole text.
    if (!sourceParent.isValid() && !prefixes.isEmpty() && !prefixes.contains(text))
        return false;
    // Every word must match, but each may do so in a different place: "red door" accepts a row
    // "red" with a child "door". A parent's text does not count for its children.
    for (const QString &word : searchWords) {
        if (!matchesWord(source, sourceRow, sourceParent, text, word, caseSensitivity))
            return false;
    }
    return true;
}

QStringList searchWords(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

void fillPrefixComboBox(QComboBox *box, const QAbstractItemModel *model)
{
    box->setCurrentIndex(-1);
    box->clear();
    box->addItem(AllGroups);
    if (!model)
        return;
    QStringList groups;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString text = rowText(model, row, QModelIndex());
        if (!groups.contains(text))
            groups.append(text);
    }
    // Groups with the same text share one entry, in model order after the entry for all.
    box->addItems(groups);
}

QStringList prefixesOf(const QComboBox *box)
{
    const QString text = box->currentText();
    return text == AllGroups ? QStringList() : QStringList { text };
}

} // namespace SceneTreeView
