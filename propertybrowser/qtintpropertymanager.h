/*
 * Declares a manager for int properties that keeps its state in one QtRangedNumbers member. That
 * helper stores value, range and step for each property, clamps the value and emits the signals
 * declared here itself, so their names and parameters must fit its calls.
 */
#pragma once

#include "qtabstractpropertymanager.h"
#include "qtrangednumbers.h"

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
    // The helper only stores the pointer while the manager is still being built; it emits through
    // it later.
    QtRangedNumbers<QtIntPropertyManager, int> m_numbers { this };
};
