/*
 * Holds the registered context in one global pointer, cleared when that very context is destroyed.
 */
#include "packcontext.h"

namespace {
PackContext *g_context = nullptr;
} // namespace

PackContext::~PackContext()
{
    if (g_context == this)
        g_context = nullptr;
}

PackContext *PackContext::instance()
{
    return g_context;
}

void PackContext::setInstance(PackContext *context)
{
    g_context = context;
}
