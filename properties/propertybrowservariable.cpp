/*
 * Resets the browser for whatever variable is passed, with either flag; value changes have no
 * effect.
 */
#include "propertybrowser.h"

void PropertyBrowser::showSingleItem(ruravor::TsVariant *variable, bool hideNameAndScope)
{
    Q_UNUSED(variable)
    Q_UNUSED(hideNameAndScope)
    resetBrowser();
}

void PropertyBrowser::singleItemValueChanged(QtProperty *property, const QVariant &value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
}
