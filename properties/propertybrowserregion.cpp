/*
 * Resets the browser for whatever region is passed; value changes are ignored.
 */
#include "propertybrowser.h"

void PropertyBrowser::showRegion(SceneRegion *region)
{
    Q_UNUSED(region)
    resetBrowser();
}

void PropertyBrowser::selectedRegionValueChanged(QtProperty *property, const QVariant &value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
}
