/*
 * Declares a manager that keeps a text and a pattern for each property; editors can follow both
 * through valueChanged and regExpChanged.
 */
#pragma once

#include "qtabstractpropertymanager.h"

#include <QHash>
#include <QRegularExpression>

// Text, optionally restricted by a regular expression that the whole text must match; an empty
// pattern restricts nothing.
class QtStringPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    explicit QtStringPropertyManager(QObject *parent = nullptr);
    ~QtStringPropertyManager() override;

    QString value(const QtProperty *property) const;
    QRegularExpression regExp(const QtProperty *property) const;

public slots:
    // Refused text leaves the old value in place and sends no signal, so a caller that must know
    // has to compare value() afterwards.
    void setValue(QtProperty *property, const QString &val);
    void setRegExp(QtProperty *property, const QRegularExpression &regExp);

signals:
    void valueChanged(QtProperty *property, const QString &val);
    void regExpChanged(QtProperty *property, const QRegularExpression &regExp);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;

private:
    struct Data
    {
        QString val;
        QRegularExpression regExp;
    };
    // Keyed by address; a property without an entry reads as empty text with an empty pattern.
    QHash<const QtProperty *, Data> m_values;
};
