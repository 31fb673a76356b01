/*
 * Resets the browser for whatever scratchpad is passed; value changes have no effect.
 */
#include "propertybrowser.h"

void PropertyBrowser::showScratchpad(ruravor::ScratchpadDef *scratchpad)
{
    Q_UNUSED(scratchpad)
    resetBrowser();
}

void PropertyBrowser::selectedScratchpadValueChanged(QtProperty *property, const QVariant &value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
}
