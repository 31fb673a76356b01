#pragma once

#include <QWidget>

// The placeable assets of the loaded content packs, in the Asset Library dock.
class AssetLibraryView : public QWidget
{
    Q_OBJECT

public:
    explicit AssetLibraryView(QWidget *parent = nullptr);

    // Room for the dock until the panel has contents of its own to size it.
    QSize sizeHint() const override { return QSize(260, 160); }
};
