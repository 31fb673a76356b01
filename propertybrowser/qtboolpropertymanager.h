/*
 * Keeps a bool for each of its properties and signals real changes; the overrides supply the text
 * and icon shown for the value.
 */
#pragma once

#include "qtabstractpropertymanager.h"

#include <QHash>

class QtBoolPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    explicit QtBoolPropertyManager(QObject *parent = nullptr);
    ~QtBoolPropertyManager() override;

    bool value(const QtProperty *property) const;

public slots:
    void setValue(QtProperty *property, bool val);

signals:
    void valueChanged(QtProperty *property, bool val);

protected:
    QString valueText(const QtProperty *property) const override;
    QIcon valueIcon(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;

private:
    /* An entry lives from initializeProperty to uninitializeProperty; setValue ignores a property
       without one. */
    QHash<const QtProperty *, bool> m_values;
};
