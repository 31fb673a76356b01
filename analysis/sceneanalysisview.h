#pragma once

#include <QWidget>

// The open scene's estimated cost, in the Scene Analysis dock.
class SceneAnalysisView : public QWidget
{
    Q_OBJECT

public:
    explicit SceneAnalysisView(QWidget *parent = nullptr);

    // Room for the dock until the panel has contents of its own to size it.
    QSize sizeHint() const override { return QSize(260, 160); }
};
