#include "scenetreeview.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QRegularExpression>
#include <QStringList>

namespace SceneTreeView {

namespace {

const QString AllGroups = QStringLiteral("<All>");

QString rowText(const QAbstractItemModel *model, int row, const QModelIndex &parent)
{
    const QModelIndex index = model->index(row, 0, parent);
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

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
    if (!sourceParent.isValid() && !prefixes.isEmpty() && !prefixes.contains(text))
        return false;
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
    box->addItems(groups);
}

QStringList prefixesOf(const QComboBox *box)
{
    const QString text = box->currentText();
    return text == AllGroups ? QStringList() : QStringList { text };
}

} // namespace SceneTreeView
