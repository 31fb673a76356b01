#pragma once

#include <QWidget>

class QTreeView;

// The open scene's data tree, in the Scene Data dock.
class SceneDataView : public QWidget
{
    Q_OBJECT

public:
    explicit SceneDataView(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(260, 160); }

    QTreeView *sceneDataTree = nullptr;
};
