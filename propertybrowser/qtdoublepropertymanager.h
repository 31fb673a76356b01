/*
 * Declares a manager of bounded doubles that keeps its data in two stores, one for the numbers
 * with their range and step, one for the decimals. Editors listen to the four signals and read the
 * current state back through the getters.
 */
#pragma once

#include "qtabstractpropertymanager.h"
#include "qtrangednumbers.h"

#include <QHash>

// Decimal numbers with a range (default +-2147483647), a step (default 1) and a number of
// decimals shown (default 2, at most 13).
class QtDoublePropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    explicit QtDoublePropertyManager(QObject *parent = nullptr);
    ~QtDoublePropertyManager() override;

    double value(const QtProperty *property) const;
    double minimum(const QtProperty *property) const;
    double maximum(const QtProperty *property) const;
    double singleStep(const QtProperty *property) const;
    int decimals(const QtProperty *property) const;

public slots:
    void setValue(QtProperty *property, double val);
    void setMinimum(QtProperty *property, double minVal);
    void setMaximum(QtProperty *property, double maxVal);
    void setRange(QtProperty *property, double minVal, double maxVal);
    void setSingleStep(QtProperty *property, double step);
    // Leaves the stored value unrounded and ignores an unknown property.
    void setDecimals(QtProperty *property, int prec);

signals:
    void valueChanged(QtProperty *property, double val);
    void rangeChanged(QtProperty *property, double minVal, double maxVal);
    void singleStepChanged(QtProperty *property, double step);
    // Carries the number after bounding, which may differ from the one requested.
    void decimalsChanged(QtProperty *property, int prec);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;

private:
    // Built with this manager as its argument, so it is tied to this object.
    QtRangedNumbers<QtDoublePropertyManager, double> m_numbers { this };
    // Its keys mark which properties are managed; setDecimals and valueText rely on that.
    QHash<const QtProperty *, int> m_decimals;
};
