/*
 * Hands out ids from a process-wide counter or from the newest live UniqueIdReplay, which links to
 * the one it displaced.
 */
#include "uniqueids.h"

namespace {
int g_uniqueIdCounter = 0;
UniqueIdReplay *g_replay = nullptr;
} // namespace

int NextUniqueId()
{
    UniqueIdReplay *replay = g_replay;
    if (!replay)
        return ++g_uniqueIdCounter;
    const int id = replay->m_next < replay->m_replay.size() ? replay->m_replay.at(replay->m_next++)
                                                            : ++g_uniqueIdCounter;
    replay->m_taken.append(id);
    return id;
}

UniqueIdReplay::UniqueIdReplay(QList<int> replay)
    : m_replay(std::move(replay))
    , m_outer(g_replay)
{
    g_replay = this;
}

UniqueIdReplay::~UniqueIdReplay()
{
    // Replays must end in reverse order of creation, or g_replay would point at a destroyed one.
    g_replay = m_outer;
}
