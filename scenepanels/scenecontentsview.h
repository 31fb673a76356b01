#pragma once

#include <QWidget>

// The open scene's contents tree, in the Scene Contents dock.
class SceneContentsView : public QWidget
{
    Q_OBJECT

public:
    explicit SceneContentsView(QWidget *parent = nullptr);

    // Room for the dock until the panel has contents of its own to size it.
    QSize sizeHint() const override { return QSize(260, 160); }
};
