#pragma once

#include <QWidget>

// The open scene's data tree, in the Scene Data dock.
class SceneDataView : public QWidget
{
    Q_OBJECT

public:
    explicit SceneDataView(QWidget *parent = nullptr);

    // Room for the dock until the panel has contents of its own to size it.
    QSize sizeHint() const override { return QSize(260, 160); }
};
