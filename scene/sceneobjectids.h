#pragma once

#include <QList>

// The numbers the objects of an open scene are known by, kind by kind, each kind in the order
// a load of the stored scene and map makes them. Kept with a stored
// state of the scene, so that putting the state back gives its objects their numbers again.
struct SceneObjectIds
{
    QList<int> props;
    QList<int> triggers;
    QList<int> regions;
    QList<int> nodes;
    QList<int> actors;

    // As one list, and back; a list of another form reads as no numbers.
    QList<int> encoded() const;
    static SceneObjectIds decoded(const QList<int> &list);
};
