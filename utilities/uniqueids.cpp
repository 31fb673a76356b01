#include "uniqueids.h"

namespace {
int g_uniqueIdCounter = 0;
}

int NextUniqueId()
{
    return ++g_uniqueIdCounter;
}
