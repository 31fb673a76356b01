#pragma once

#include <QStringList>
#include <Qt>

class QAbstractItemModel;
class QComboBox;
class QIcon;
class QModelIndex;
class QStandardItem;

// The kind of a row of the two scene trees, held in SceneTreeView::KindRole.
enum class SceneDataKind {
    InteractableProp = 0,
    Actor = 1,
    Region = 2,
    Path = 3,
    Trigger = 4,
    Variable = 5,
    Event = 6,
    Tag = 7,
    Goal = 8,
};

// What the two scene docks share: the roles and headings of their rows, the row test of their
// filter proxies and the filling of their group box.
namespace SceneTreeView {

// Item data roles of the rows of both trees.
enum Role {
    // A contents row's object; a trigger row's identifier; a variable, event, tag or goal
    // row's number in the scene's model; -1 on a group row.
    ObjectRole = 33,
    KindRole = 35, // a SceneDataKind
    ObjectRowRole = 36, // 1 on a row of an object, 0 on a group row
    SceneTagRole = 37, // on a tag row: whether the scene itself uses the tag
};

// The icon of a row kind, made once: rows of large scenes share it.
QIcon rowIcon(const QString &resource);
// A group's heading row: never selected, edited or dragged.
QStandardItem *groupRow(const QString &text, SceneDataKind kind, bool acceptsDrops);
// Takes the rows off the group, each once (any order).
void removeRowsOf(QStandardItem *group, QList<int> rows);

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
