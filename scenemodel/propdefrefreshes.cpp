/*
 * Holds the one shared notice object, created on first use.
 */
#include "propdefrefreshes.h"

PropDefRefreshes *PropDefRefreshes::instance()
{
    static PropDefRefreshes notice;
    return &notice;
}
