#pragma once

#include <QStringList>

class QTreeView;

// Double-clicks the first row of a tree that shows one of the texts in any column, as a user
// opens it: the row is expanded to, made current and clicked where it shows. False when no row
// shows any of them or the row cannot be shown.
bool doubleClickRow(QTreeView *view, const QStringList &texts);
