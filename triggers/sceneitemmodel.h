#pragma once

#include <QStandardItemModel>

// An item model whose rows can only be moved by dragging, never copied.
class SceneItemModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
};
