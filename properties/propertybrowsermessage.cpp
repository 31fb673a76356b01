/*
 * Resets the browser for whatever message is passed; value changes have no effect.
 */
#include "propertybrowser.h"

void PropertyBrowser::showProtobufMessage(google::protobuf::Message *message)
{
    Q_UNUSED(message)
    resetBrowser();
}

void PropertyBrowser::selectedProtobufChanged(QtProperty *property, const QVariant &value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
}
