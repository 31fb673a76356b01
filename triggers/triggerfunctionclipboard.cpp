/*
 * Keeps one copy of a trigger call and its category for the whole process; copy replaces both
 * together, clear drops both, and a pointer got from function() dies at the next copy or clear.
 */
#include "triggerfunctionclipboard.h"

#include "ruravor.pb.h"

namespace {

int g_category = 0;

} // namespace

std::unique_ptr<ruravor::TsFunction> &TriggerFunctionClipboard::held()
{
    static std::unique_ptr<ruravor::TsFunction> function;
    return function;
}

const ruravor::TsFunction *TriggerFunctionClipboard::function()
{
    return held().get();
}

int TriggerFunctionClipboard::category()
{
    return g_category;
}

void TriggerFunctionClipboard::copy(const ruravor::TsFunction &function, int category)
{
    held() = std::make_unique<ruravor::TsFunction>(function);
    g_category = category;
}

void TriggerFunctionClipboard::clear()
{
    held().reset();
    g_category = 0;
}
