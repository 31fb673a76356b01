/*
 * Declares the handle through which callers read and write one row of a variant manager; the data
 * stays with the manager.
 */
#pragma once

#include "qtproperty.h"

#include <QVariant>

class QtVariantPropertyManager;

// A property of a QtVariantPropertyManager: its value and attributes travel as QVariants.
class QtVariantProperty : public QtProperty
{
public:
    ~QtVariantProperty() override;

    QVariant value() const;
    QVariant attributeValue(const QString &attribute) const;
    int valueType() const;
    int propertyType() const;

    void setValue(const QVariant &value);
    void setAttribute(const QString &attribute, const QVariant &value);

protected:
    explicit QtVariantProperty(QtVariantPropertyManager *manager);

private:
    friend class QtVariantPropertyManager;
    // Not owned. Each accessor dereferences it, so the manager must outlive the calls.
    QtVariantPropertyManager *m_variantManager;
};
