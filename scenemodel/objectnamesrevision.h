#pragma once

#include <atomic>

// Counts changes of the names scene objects show (regions, paths), so that views that keep
// text laid out with those names know to lay it out again.
inline std::atomic<unsigned long long> ObjectNamesRevision { 0 };

inline void ObjectNamesChanged()
{
    ++ObjectNamesRevision;
}
