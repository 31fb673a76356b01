#pragma once

#include <QString>
#include <QStringList>

class QtProperty;
class QtTreePropertyBrowser;
class QtVariantProperty;
class QWidget;

// Every row of a property browser as the user reads it, "name = value", each indented by its
// depth under the rows above it.
QStringList propertyLines(const QtTreePropertyBrowser *browser);
// The row of that name in a property browser, at any depth; null when it has none.
QtVariantProperty *propertyRow(QtTreePropertyBrowser *browser, const QString &name);
// The same in the property browser of that object name inside a widget.
QtVariantProperty *propertyRow(QWidget *parent, const char *browserName, const QString &name);

// Types into a row's editor as a user does: a click on the row's value opens its editor with the
// focus, then the text is typed over what it shows and Return pressed.
void typeIntoRow(QtTreePropertyBrowser *browser, QtProperty *row, const QString &text);
