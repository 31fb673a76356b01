#include "propertybrowser.h"
#include "propertybrowser/qtpropertybrowser.h"

void PropertyBrowser::showPropInstance(PropInstance *prop)
{
    Q_UNUSED(prop)
    resetBrowser();
}

void PropertyBrowser::selectedPropValueChanged(QtProperty *property, const QVariant &value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
}

void PropertyBrowser::on_addProperty_clicked() { }

void PropertyBrowser::on_removeProperty_clicked() { }

void PropertyBrowser::on_propertyBrowser_currentItemChanged(QtBrowserItem *current)
{
    Q_UNUSED(current)
}

// The character and interaction editors are not part of this build; the buttons do nothing.
void PropertyBrowser::on_editChar_clicked() { }

void PropertyBrowser::on_editInteractions_clicked() { }
