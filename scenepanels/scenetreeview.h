#pragma once

#include <QStringList>
#include <Qt>

class QAbstractItemModel;
class QComboBox;
class QModelIndex;

// What the two scene docks share: the row test of their filter proxies and the filling of their
// group box.
namespace SceneTreeView {

// Row test of both filter proxies. A top-level row shows only when prefixes is empty or holds
// its text exactly. With search words, a row shows when every word occurs (case as given) in
// its own text or in the text of one of its direct children.
bool acceptsRow(const QAbstractItemModel *source, int sourceRow, const QModelIndex &sourceParent,
                const QStringList &prefixes, const QStringList &searchWords,
                Qt::CaseSensitivity caseSensitivity);

// The words of a search text: split at runs of white space, without empty words.
QStringList searchWords(const QString &text);

// "<All>" and then the distinct texts of the model's top-level rows, in row order. Adding
// "<All>" to the emptied box makes it current, which runs the box's filter update once.
void fillPrefixComboBox(QComboBox *box, const QAbstractItemModel *model);

// The group the box chooses: empty for "<All>".
QStringList prefixesOf(const QComboBox *box);

} // namespace SceneTreeView
