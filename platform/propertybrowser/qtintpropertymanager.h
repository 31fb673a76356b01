/*
 * Declares a manager that keeps an integer record per property and reports changes of value, range
 * and step by signals.
 */
#pragma once

#include "qtabstractpropertymanager.h"

#include <QHash>

// Whole numbers with a range (default +-2147483647) and a step.
class QtIntPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    explicit QtIntPropertyManager(QObject *parent = nullptr);
    ~QtIntPropertyManager() override;

    int value(const QtProperty *property) const;
    int minimum(const QtProperty *property) const;
    int maximum(const QtProperty *property) const;
    int singleStep(const QtProperty *property) const;

public slots:
    void setValue(QtProperty *property, int val);
    void setMinimum(QtProperty *property, int minVal);
    void setMaximum(QtProperty *property, int maxVal);
    void setRange(QtProperty *property, int minVal, int maxVal);
    void setSingleStep(QtProperty *property, int step);

signals:
    void valueChanged(QtProperty *property, int val);
    void rangeChanged(QtProperty *property, int minVal, int maxVal);
    void singleStepChanged(QtProperty *property, int step);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;

private:
    struct Data
    {
        int val = 0;
        // One above the lowest 32-bit int, so the default range is symmetric and a request for
        // -2147483648 is stored as -2147483647.
        int minVal = -2147483647;
        int maxVal = 2147483647;
        int singleStep = 1;
    };
    // Expects minVal not above maxVal; setMinimum, setMaximum and setRange order them first.
    void applyRange(QtProperty *property, int minVal, int maxVal);

    // Holds an entry from initializeProperty to uninitializeProperty; no entry means the property
    // is unknown here.
    QHash<const QtProperty *, Data> m_values;
};
