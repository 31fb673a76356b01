#include "scenetreeview.h"

#include <QAbstractItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace SceneTreeView {

QTreeView *create(QWidget *panel, const char *objectName, QAbstractItemModel *model)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tree = new QTreeView(panel);
    tree->setObjectName(QString::fromLatin1(objectName));
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // An in-place rename would bypass the reference tables the document keeps by name.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    layout->addWidget(tree);
    if (model) {
        tree->setModel(model);
        // The group rows live as long as the model, so they stay open as rows come and go.
        tree->expandAll();
    }
    return tree;
}

} // namespace SceneTreeView
