/*
 * Declares a manager that keeps one vector record per property and an inner double manager for the
 * three coordinate rows. Public slots write to the record and the rows; the private slots bring
 * row edits and deletions back.
 */
#pragma once

#include "qtabstractpropertymanager.h"
#include "qvector3.h"

#include <QMap>

class QtDoublePropertyManager;

// QVector3 values, each with the rows "X", "Y" and "Z" of an inner double manager; a step and
// decimals per property, no range.
class QtVector3PropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    explicit QtVector3PropertyManager(QObject *parent = nullptr);
    ~QtVector3PropertyManager() override;

    QtDoublePropertyManager *subDoublePropertyManager() const { return m_doubleManager; }

    QVector3 value(const QtProperty *property) const;
    double singleStep(const QtProperty *property) const;
    int decimals(const QtProperty *property) const;

public slots:
    void setValue(QtProperty *property, const QVector3 &val);
    void setSingleStep(QtProperty *property, double step);
    void setDecimals(QtProperty *property, int prec);

signals:
    void valueChanged(QtProperty *property, const QVector3 &val);
    void singleStepChanged(QtProperty *property, double step);
    void decimalsChanged(QtProperty *property, int prec);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;

private slots:
    void slotDoubleChanged(QtProperty *property, double value);
    void slotPropertyDestroyed(QtProperty *property);

private:
    // Starting state of a new property; for an unknown one, singleStep() and decimals() report
    // zero instead.
    struct Data
    {
        QVector3 val;
        double singleStep = 1.0;
        int decimals = 2;
    };

    QtDoublePropertyManager *m_doubleManager;
    QMap<const QtProperty *, Data> m_values;
    // Index 0 is x, 1 y, 2 z; the row is null once it has been deleted on its own.
    QMap<const QtProperty *, QtProperty *> m_toChild[3];
    // The reverse of m_toChild; a row without an entry is ignored by the slots.
    QMap<const QtProperty *, QtProperty *> m_fromChild[3];
};
