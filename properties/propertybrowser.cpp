/*
 * Hands the parent to QWidget; a parent given here owns the panel.
 */
#include "propertybrowser.h"

PropertyBrowser::PropertyBrowser(QWidget *parent)
    : QWidget(parent)
{
}
