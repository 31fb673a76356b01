/*
 * Resets the browser for whatever route is passed; value changes are ignored.
 */
#include "propertybrowser.h"

void PropertyBrowser::showPatrolRoute(PatrolRoute *route)
{
    Q_UNUSED(route)
    resetBrowser();
}

void PropertyBrowser::selectedPathValueChanged(QtProperty *property, const QVariant &value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
}
