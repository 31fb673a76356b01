#pragma once

#include <QWidget>

// The selected map object's properties, in the Properties dock.
class PropertyBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit PropertyBrowser(QWidget *parent = nullptr);

    // Room for the dock until the panel has contents of its own to size it.
    QSize sizeHint() const override { return QSize(260, 160); }
};
