#pragma once

#include "qtdoubletriplepropertymanager.h"
#include "qvector3.h"

#include <QMap>

// QVector3 values, each with the rows "X", "Y" and "Z" of an inner double manager; a step and
// decimals per property, no range.
class QtVector3PropertyManager : public QtDoubleTriplePropertyManager
{
    Q_OBJECT

public:
    explicit QtVector3PropertyManager(QObject *parent = nullptr);
    ~QtVector3PropertyManager() override;

    QVector3 value(const QtProperty *property) const;

public slots:
    void setValue(QtProperty *property, const QVector3 &val);

signals:
    void valueChanged(QtProperty *property, const QVector3 &val);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;
    QString componentName(int index) const override;
    void setComponent(QtProperty *property, int index, double value) override;

private:
    QMap<const QtProperty *, QVector3> m_values;
};
