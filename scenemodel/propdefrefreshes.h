#pragma once

#include <QObject>

// Tells whatever holds props or actors off the map (undo steps, the clipboard) that the
// definitions were loaded again, so they take the new ones. The window announces it; a step
// listens whether or not a window exists.
class PropDefRefreshes : public QObject
{
    Q_OBJECT

public:
    static PropDefRefreshes *instance();
    void announce() { emit refreshed(); }

signals:
    void refreshed();
};
