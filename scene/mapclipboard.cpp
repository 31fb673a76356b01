/*
 * Keeps the registered clipboard in one global pointer; a clipboard destroyed while registered
 * clears it, so instance() stops returning it.
 */
#include "mapclipboard.h"

#include "ruravor.pb.h"

namespace {

MapClipboard *g_clipboard = nullptr;

} // namespace

MapClipboard::~MapClipboard()
{
    if (g_clipboard == this)
        g_clipboard = nullptr;
}

MapClipboard *MapClipboard::instance()
{
    return g_clipboard;
}

void MapClipboard::setInstance(MapClipboard *clipboard)
{
    g_clipboard = clipboard;
}

void MapClipboard::clearProps()
{
    m_props.clear();
    m_origin = QVector3();
}
