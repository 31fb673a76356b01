#pragma once

#include <QWidget>

class QTreeView;

// The open scene's contents tree, in the Scene Contents dock.
class SceneContentsView : public QWidget
{
    Q_OBJECT

public:
    explicit SceneContentsView(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(260, 160); }

    QTreeView *contentsTree = nullptr;
};
