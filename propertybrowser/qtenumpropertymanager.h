#pragma once

#include "qtabstractpropertymanager.h"

#include <QHash>
#include <QStringList>

// A choice among names; the value is an index into them, -1 while there are none.
class QtEnumPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    explicit QtEnumPropertyManager(QObject *parent = nullptr);
    ~QtEnumPropertyManager() override;

    int value(const QtProperty *property) const;
    QStringList enumNames(const QtProperty *property) const;

public slots:
    // An index outside the names is ignored.
    void setValue(QtProperty *property, int val);
    // New names move the value to the first one (-1 for none) and report it.
    void setEnumNames(QtProperty *property, const QStringList &names);

signals:
    void valueChanged(QtProperty *property, int val);
    void enumNamesChanged(QtProperty *property, const QStringList &names);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;

private:
    struct Data
    {
        int val = -1;
        QStringList enumNames;
    };
    QHash<const QtProperty *, Data> m_values;
};
