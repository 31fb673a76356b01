#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QtAbstractPropertyManager;

// One row of a property sheet. Its value lives in its manager; the property holds its name,
// its enabled state and its sub-properties. Deleting it detaches it from every parent and child
// and lets its manager forget it.
class QtProperty
{
public:
    virtual ~QtProperty();

    QtAbstractPropertyManager *propertyManager() const { return m_manager; }

    QString propertyName() const { return m_name; }
    void setPropertyName(const QString &name);

    // A disabled property is shown greyed and gets no editor.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enable);

    bool hasValue() const;
    QIcon valueIcon() const;
    QString valueText() const;
    QString displayText() const;

    QList<QtProperty *> subProperties() const { return m_subProperties; }
    QList<QtProperty *> parentProperties() const { return m_parents; }

    // Appends after the last sub-property; a property already below, itself or one of its own
    // ancestors is ignored.
    void addSubProperty(QtProperty *property);
    // Inserts after afterProperty, or first when that is null or no sub-property.
    void insertSubProperty(QtProperty *property, QtProperty *afterProperty);
    void removeSubProperty(QtProperty *property);

protected:
    explicit QtProperty(QtAbstractPropertyManager *manager);
    void propertyChanged();

private:
    friend class QtAbstractPropertyManager;
    bool isOrContains(const QtProperty *property) const;

    QtAbstractPropertyManager *m_manager;
    QString m_name;
    bool m_enabled = true;
    QList<QtProperty *> m_subProperties;
    QList<QtProperty *> m_parents;
};
