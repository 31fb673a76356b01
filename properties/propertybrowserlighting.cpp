#include "propertybrowser.h"

void PropertyBrowser::showMapLighting(SceneLighting *lighting)
{
    Q_UNUSED(lighting)
    resetBrowser();
}

void PropertyBrowser::selectedMapLightingValueChanged(QtProperty *property, const QVariant &value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
}
