#pragma once

#include <QList>

// A conversation tree view's state carried across a reload: the scroll positions, the current
// row and every row's expanded flag, rows counted in breadth-first order from the view's root.
struct ConversationTreeState
{
    int horizontalScroll = 0;
    int verticalScroll = 0;
    int currentPosition = 0;
    QList<bool> expandedFlags;
};
