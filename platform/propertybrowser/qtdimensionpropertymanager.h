/*
 * Declares a manager that keeps a three-part record per property and one editable row per
 * component in an inner double manager. The public slots change the record and pass the change to
 * the rows; the private slots carry row edits and row deletions back to the owning property.
 */
#pragma once

#include "qdimension.h"
#include "qtabstractpropertymanager.h"

#include <QMap>

class QtDoublePropertyManager;

// QDimension values, each with the rows "Width", "Depth" and "Height" of an inner double
// manager; a step, decimals and a range per property, each bound applying per component.
class QtDimensionPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    explicit QtDimensionPropertyManager(QObject *parent = nullptr);
    ~QtDimensionPropertyManager() override;

    QtDoublePropertyManager *subDoublePropertyManager() const { return m_doubleManager; }

    QDimension value(const QtProperty *property) const;
    QDimension minimum(const QtProperty *property) const;
    QDimension maximum(const QtProperty *property) const;
    double singleStep(const QtProperty *property) const;
    int decimals(const QtProperty *property) const;

signals:
    void valueChanged(QtProperty *property, const QDimension &val);
    void rangeChanged(QtProperty *property, const QDimension &minVal, const QDimension &maxVal);
    void singleStepChanged(QtProperty *property, double step);
    void decimalsChanged(QtProperty *property, int prec);

public slots:
    void setValue(QtProperty *property, const QDimension &val);
    void setMinimum(QtProperty *property, const QDimension &minVal);
    void setMaximum(QtProperty *property, const QDimension &maxVal);
    void setRange(QtProperty *property, const QDimension &minVal, const QDimension &maxVal);
    void setSingleStep(QtProperty *property, double step);
    void setDecimals(QtProperty *property, int prec);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;

private slots:
    void slotDoubleChanged(QtProperty *property, double value);
    void slotPropertyDestroyed(QtProperty *property);

private:
    // Starting state of a new property; for an unknown one, singleStep() and decimals() report
    // zero instead of these defaults.
    struct Data
    {
        QDimension val;
        QDimension minVal;
        QDimension maxVal { 2147483647.0, 2147483647.0, 2147483647.0 };
        double singleStep = 1.0;
        int decimals = 2;
    };
    // A null bound is not given, yet it can still be pushed: a lower bound above the maximum
    // raises the maximum too.
    void applyBounds(QtProperty *property, const QDimension *lower, const QDimension *upper);

    QtDoublePropertyManager *m_doubleManager;
    QMap<const QtProperty *, Data> m_values;
    // Index 0 is width, 1 depth, 2 height; the row is null once it has been deleted on its own.
    QMap<const QtProperty *, QtProperty *> m_toChild[3];
    // The reverse of m_toChild, used to find the owner of a row that reports a change.
    QMap<const QtProperty *, QtProperty *> m_fromChild[3];
};
