#pragma once

#include <memory>

namespace ruravor {
class TsFunction;
}

// The trigger editor's clipboard of one call: the function copied with its arguments and the
// category it was copied from (0 events, 1 conditions, 2 actions, 3 else actions). It is the
// user's, like the system clipboard: a call copied in one trigger pastes into any other.
class TriggerFunctionClipboard
{
public:
    // The copied call; null when nothing was copied.
    static const ruravor::TsFunction *function();
    static int category();
    static void copy(const ruravor::TsFunction &function, int category);
    static void clear();

private:
    static std::unique_ptr<ruravor::TsFunction> &held();
};
