#pragma once

#include "qtabstractpropertymanager.h"

#include <QColor>
#include <QHash>

class QtIntPropertyManager;

// Colours with alpha; each property gets the whole-number rows "Red", "Green", "Blue" and
// "Alpha" (0 to 255) of an inner manager.
class QtColorPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    explicit QtColorPropertyManager(QObject *parent = nullptr);
    ~QtColorPropertyManager() override;

    QtIntPropertyManager *subIntPropertyManager() const { return m_intManager; }
    QColor value(const QtProperty *property) const;

public slots:
    void setValue(QtProperty *property, const QColor &val);

signals:
    void valueChanged(QtProperty *property, const QColor &val);

protected:
    QString valueText(const QtProperty *property) const override;
    QIcon valueIcon(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;

private:
    void slotIntChanged(QtProperty *property, int value);
    void slotPropertyDestroyed(QtProperty *property);

    QtIntPropertyManager *m_intManager;
    QHash<const QtProperty *, QColor> m_values;
    // Red, green, blue and alpha rows of each property; a row may have gone before its owner.
    QHash<const QtProperty *, QList<QtProperty *>> m_components;
    QHash<const QtProperty *, QtProperty *> m_componentOwner;
};
