/*
 * Declares the manager that adds a bounded QDimension to the rows, step and decimals of its base
 * class. The base reaches it through the protected overrides: they name and set up the rows and
 * turn a row's edit into a new whole value.
 */
#pragma once

#include "qdimension.h"
#include "qtdoubletriplepropertymanager.h"

#include <QMap>

// QDimension values, each with the rows "Width", "Depth" and "Height" of an inner double
// manager; a step, decimals and a range per property, each bound applying per component.
class QtDimensionPropertyManager : public QtDoubleTriplePropertyManager
{
    Q_OBJECT

public:
    explicit QtDimensionPropertyManager(QObject *parent = nullptr);
    ~QtDimensionPropertyManager() override;

    QDimension value(const QtProperty *property) const;
    QDimension minimum(const QtProperty *property) const;
    QDimension maximum(const QtProperty *property) const;

signals:
    void valueChanged(QtProperty *property, const QDimension &val);
    // Emitted before valueChanged when new bounds also move the value.
    void rangeChanged(QtProperty *property, const QDimension &minVal, const QDimension &maxVal);

public slots:
    void setValue(QtProperty *property, const QDimension &val);
    void setMinimum(QtProperty *property, const QDimension &minVal);
    void setMaximum(QtProperty *property, const QDimension &maxVal);
    void setRange(QtProperty *property, const QDimension &minVal, const QDimension &maxVal);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;
    QString componentName(int index) const override;
    void initializeComponent(QtProperty *component) override;
    void setComponent(QtProperty *property, int index, double value) override;

private:
    // setValue and applyBounds keep minVal <= val <= maxVal in each component.
    struct Data
    {
        QDimension val;
        QDimension minVal;
        // Equals the default maximum of the inner rows, so a new property and its rows agree.
        QDimension maxVal { 2147483647.0, 2147483647.0, 2147483647.0 };
    };
    // Takes null for a bound that is not being set.
    void applyBounds(QtProperty *property, const QDimension *lower, const QDimension *upper);

    QMap<const QtProperty *, Data> m_values;
};
