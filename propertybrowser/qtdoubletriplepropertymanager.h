#pragma once

#include "qtabstractpropertymanager.h"

#include <QMap>

class QtDoublePropertyManager;

// Values of three double components, each shown as a row of an inner double manager, with a
// step and decimals per property that every row follows. Subclasses own the value itself.
class QtDoubleTriplePropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    ~QtDoubleTriplePropertyManager() override;

    QtDoublePropertyManager *subDoublePropertyManager() const { return m_doubleManager; }

    double singleStep(const QtProperty *property) const;
    int decimals(const QtProperty *property) const;

public slots:
    void setSingleStep(QtProperty *property, double step);
    void setDecimals(QtProperty *property, int prec);

signals:
    void singleStepChanged(QtProperty *property, double step);
    void decimalsChanged(QtProperty *property, int prec);

protected:
    explicit QtDoubleTriplePropertyManager(QObject *parent = nullptr);

    QtProperty *componentProperty(const QtProperty *property, int index) const
    {
        return m_toChild[index].value(property);
    }
    // Copies the components to the rows, then emits propertyChanged; false once a handler has
    // destroyed the manager, so the caller reports nothing more.
    bool showComponents(QtProperty *property, double first, double second, double third);

    virtual QString componentName(int index) const = 0;
    // Called for each new row once it holds its decimals and value.
    virtual void initializeComponent(QtProperty *component);
    // A row was edited: the subclass sets the owner's value with that component replaced.
    virtual void setComponent(QtProperty *property, int index, double value) = 0;

    // Subclasses add their value before calling this, and remove it after uninitializing.
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;

private slots:
    void slotDoubleChanged(QtProperty *property, double value);
    void slotPropertyDestroyed(QtProperty *property);

private:
    struct Data
    {
        double singleStep = 1.0;
        int decimals = 2;
    };

    QtDoublePropertyManager *m_doubleManager;
    QMap<const QtProperty *, Data> m_values;
    QMap<const QtProperty *, QtProperty *> m_toChild[3];
    QMap<const QtProperty *, QtProperty *> m_fromChild[3];
};
