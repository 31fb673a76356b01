#pragma once

#include <QWidget>

// The story's data files, listed in the Story Data dock.
class StoryDataView : public QWidget
{
    Q_OBJECT

public:
    explicit StoryDataView(QWidget *parent = nullptr);

    // Room for the dock until the panel has contents of its own to size it.
    QSize sizeHint() const override { return QSize(260, 160); }
};
