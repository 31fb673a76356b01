#pragma once

#include "qdimension.h"
#include "qtabstractpropertymanager.h"
#include "qvector3.h"

#include <QHash>
#include <QMap>
#include <QVariant>

class QtBoolPropertyManager;
class QtColorPropertyManager;
class QtDimensionPropertyManager;
class QtDoublePropertyManager;
class QtEnumPropertyManager;
class QtGroupPropertyManager;
class QtIntPropertyManager;
class QtStringPropertyManager;
class QtVariantProperty;
class QtVector3PropertyManager;

// Properties of several value types behind one QVariant interface. Each type is served by an
// inner manager of its own; every variant property wraps one property of an inner manager, and
// the rows that inner managers add below (vector and colour components) get variant wrappers
// of their own.
//
// Types: Int, Double, Bool, QString, QColor, enumTypeId(), groupTypeId(), vector3TypeId(),
// dimensionTypeId(). addProperty() gives null for any other type.
class QtVariantPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    explicit QtVariantPropertyManager(QObject *parent = nullptr);
    ~QtVariantPropertyManager() override;

    virtual QtVariantProperty *addProperty(int propertyType, const QString &name = QString());

    int propertyType(const QtProperty *property) const;
    int valueType(const QtProperty *property) const;
    QtVariantProperty *variantProperty(const QtProperty *property) const;

    virtual bool isPropertyTypeSupported(int propertyType) const;
    virtual int valueType(int propertyType) const;
    virtual QStringList attributes(int propertyType) const;
    virtual int attributeType(int propertyType, const QString &attribute) const;

    virtual QVariant value(const QtProperty *property) const;
    virtual QVariant attributeValue(const QtProperty *property, const QString &attribute) const;

    static int enumTypeId();
    static int groupTypeId();
    static int vector3TypeId();
    static int dimensionTypeId();

public slots:
    // A value that does not convert to the property's value type is ignored.
    virtual void setValue(QtProperty *property, const QVariant &val);
    // An attribute the type lacks, or an invalid value, is ignored.
    virtual void setAttribute(QtProperty *property, const QString &attribute,
                              const QVariant &value);

signals:
    void valueChanged(QtProperty *property, const QVariant &val);
    void attributeChanged(QtProperty *property, const QString &attribute, const QVariant &val);

protected:
    bool hasValue(const QtProperty *property) const override;
    QString valueText(const QtProperty *property) const override;
    QIcon valueIcon(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;
    QtProperty *createProperty() override;

private slots:
    void slotValueChanged(QtProperty *property, const QVector3 &val);
    void slotValueChanged(QtProperty *property, const QDimension &val);
    void slotRangeChanged(QtProperty *property, const QDimension &minVal, const QDimension &maxVal);

private:
    friend class QtVariantEditorFactory;

    struct Wrapped
    {
        QtProperty *internal = nullptr;
        int type = 0;
    };

    QtProperty *internalProperty(const QtProperty *property) const;
    QtVariantProperty *createWrapper(int type, const QString &name, QtProperty *internal);
    QtVariantProperty *wrapSubProperty(QtProperty *internal, QtVariantProperty *parent,
                                       QtVariantProperty *after);
    void dropWrapper(QtProperty *internal);
    void addType(int type, QtAbstractPropertyManager *manager, int valueType,
                 const QMap<QString, int> &attributes);
    void watchStructure(QtAbstractPropertyManager *manager);
    void relayValue(QtProperty *internal, const QVariant &val);
    void relayAttribute(QtProperty *internal, const QString &attribute, const QVariant &val);
    void relayRange(QtProperty *internal, const QVariant &minVal, const QVariant &maxVal);

    QtIntPropertyManager *m_intManager;
    QtDoublePropertyManager *m_doubleManager;
    QtBoolPropertyManager *m_boolManager;
    QtStringPropertyManager *m_stringManager;
    QtVector3PropertyManager *m_vector3Manager;
    QtDimensionPropertyManager *m_dimensionManager;
    QtColorPropertyManager *m_colorManager;
    QtEnumPropertyManager *m_enumManager;
    QtGroupPropertyManager *m_groupManager;

    QHash<int, QtAbstractPropertyManager *> m_typeToManager;
    // Inner managers, the component managers included, to the type their rows get.
    QHash<const QtAbstractPropertyManager *, int> m_managerToType;
    QHash<int, int> m_typeToValueType;
    QHash<int, QMap<QString, int>> m_typeToAttributes;

    QHash<const QtProperty *, Wrapped> m_wrapped; // variant property -> inner property
    QHash<const QtProperty *, QtVariantProperty *> m_wrapper; // inner property -> variant

    // Set while addProperty() runs, read by createProperty() and initializeProperty().
    bool m_creating = false;
    int m_creatingType = 0;
    QtProperty *m_creatingInternal = nullptr;
};
