#pragma once

#include <QList>

// The next number of the process-wide counter that tells apart the objects of an open scene
// (placed props, regions, route nodes, triggers): 1 first, never reused.
int NextUniqueId();

// While one lives, NextUniqueId hands out the given numbers first, in order, and then new
// ones; every number it hands out meanwhile is recorded. A scene put back from its stored
// form gives its objects the numbers they had the last time it was put back from that form,
// so that the undo steps that name them by number still find them.
class UniqueIdReplay
{
public:
    explicit UniqueIdReplay(QList<int> replay);
    ~UniqueIdReplay();
    UniqueIdReplay(const UniqueIdReplay &) = delete;
    UniqueIdReplay &operator=(const UniqueIdReplay &) = delete;

    // The numbers handed out so far, replayed ones and new ones alike.
    QList<int> taken() const { return m_taken; }

private:
    friend int NextUniqueId();
    QList<int> m_replay;
    qsizetype m_next = 0;
    QList<int> m_taken;
    UniqueIdReplay *m_outer = nullptr;
};
