#pragma once

class QAbstractItemModel;
class QTreeView;
class QWidget;

namespace SceneTreeView {

// A read-only tree of one of the scene document's models filling panel. Rows are only shown
// and selected here: renaming, moving and deleting go through the document's own operations.
QTreeView *create(QWidget *panel, const char *objectName, QAbstractItemModel *model);

} // namespace SceneTreeView
