#pragma once

#include <QIcon>
#include <QLineEdit>
#include <QObject>
#include <QSet>

class QtProperty;

// Owns properties of one kind and their values. Signals are direct and fire only on a real
// change. Destroying the manager destroys its properties (subclasses call clear() in their own
// destructor, while their uninitializeProperty still runs).
class QtAbstractPropertyManager : public QObject
{
    Q_OBJECT

public:
    explicit QtAbstractPropertyManager(QObject *parent = nullptr);
    ~QtAbstractPropertyManager() override;

    // Every property of the manager, sub-properties it made included, in no order.
    QSet<QtProperty *> properties() const { return m_properties; }
    void clear() const;

    // Null when the manager makes no property of its own accord (see createProperty).
    QtProperty *addProperty(const QString &name = QString());

signals:
    void propertyInserted(QtProperty *property, QtProperty *parent, QtProperty *after);
    void propertyChanged(QtProperty *property);
    void propertyRemoved(QtProperty *property, QtProperty *parent);
    void propertyDestroyed(QtProperty *property);

protected:
    virtual bool hasValue(const QtProperty *property) const;
    virtual QIcon valueIcon(const QtProperty *property) const;
    virtual QString valueText(const QtProperty *property) const;
    virtual QString displayText(const QtProperty *property) const;
    virtual QLineEdit::EchoMode echoMode(const QtProperty *property) const;
    virtual void initializeProperty(QtProperty *property) = 0;
    virtual void uninitializeProperty(QtProperty *property);
    virtual QtProperty *createProperty();

private:
    friend class QtProperty;
    void propertyGone(QtProperty *property);

    QSet<QtProperty *> m_properties;
};
