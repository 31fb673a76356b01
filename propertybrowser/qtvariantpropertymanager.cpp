/*
 * Presents properties of several value types through one manager that deals in QVariants. Each
 * wrapper property is paired with an inner property in a type-specific manager, which holds the
 * data; m_wrapped leads from wrapper to inner row and m_wrapper back, and the two must stay in
 * step. Reads and writes go down to the inner manager, while its change signals come back through
 * the relay functions, which swap the inner row for its wrapper before emitting. Components of
 * composite rows are wrapped too and follow the inner structure. Wrappers are made through
 * createWrapper, which hands its arguments to the virtual hooks in member variables.
 */
#include "qtvariantpropertymanager.h"

#include "qtboolpropertymanager.h"
#include "qtcolorpropertymanager.h"
#include "qtdimensionpropertymanager.h"
#include "qtdoublepropertymanager.h"
#include "qtenumpropertymanager.h"
#include "qtgrouppropertymanager.h"
#include "qtintpropertymanager.h"
#include "qtstringpropertymanager.h"
#include "qtvariantproperty.h"
#include "qtvector3propertymanager.h"

#include <type_traits>

#include <QPointer>
#include <QRegularExpression>

// Tag types whose meta-type ids stand for the enum and group property types.
class QtEnumPropertyType
{
};
class QtGroupPropertyType
{
};
Q_DECLARE_METATYPE(QtEnumPropertyType)
Q_DECLARE_METATYPE(QtGroupPropertyType)

namespace {

// These names are both the keys of the attribute tables filled by addType and the strings compared
// in the getters and setters, so a new attribute needs an entry in both places.
const QString kMinimum = QStringLiteral("minimum");
const QString kMaximum = QStringLiteral("maximum");
const QString kSingleStep = QStringLiteral("singleStep");
const QString kDecimals = QStringLiteral("decimals");
const QString kRegExp = QStringLiteral("regExp");
const QString kEnumNames = QStringLiteral("enumNames");

// Variant properties are made only by the variant manager.
class VariantProperty : public QtVariantProperty
{
public:
    explicit VariantProperty(QtVariantPropertyManager *manager)
        : QtVariantProperty(manager)
    {
    }
};

// The numeric managers share the names and meaning of whichever of range, step and decimals
// they have.
template<class Manager, class = void> constexpr bool hasRange = false;
// Chosen only when &Manager::minimum is a valid expression; otherwise substitution fails quietly
// and the primary template's false stands. An overloaded minimum would count as absent too,
// because its address is ambiguous.
template<class Manager>
constexpr bool hasRange<Manager, std::void_t<decltype(&Manager::minimum)>> = true;
template<class Manager, class = void> constexpr bool hasDecimals = false;
template<class Manager>
constexpr bool hasDecimals<Manager, std::void_t<decltype(&Manager::decimals)>> = true;

// Used for bounds that are neither int nor double, such as QDimension. A variant that cannot be
// converted gives a default-constructed T.
template<class T> T variantTo(const QVariant &v)
{
    return v.value<T>();
}
template<> int variantTo<int>(const QVariant &v)
{
    return v.toInt();
}
template<> double variantTo<double>(const QVariant &v)
{
    return v.toDouble();
}

// Reads one attribute from any of the numeric managers. The if constexpr blocks keep calls to
// missing members from being compiled, so one template serves managers with and without a range or
// decimals. An unknown name gives an invalid QVariant, which setAttribute takes as "no such
// attribute".
template<class Manager>
QVariant numberAttribute(const Manager *m, const QtProperty *p, const QString &attribute)
{
    if constexpr (hasRange<Manager>) {
        if (attribute == kMinimum)
            return QVariant::fromValue(m->minimum(p));
        if (attribute == kMaximum)
            return QVariant::fromValue(m->maximum(p));
    }
    if (attribute == kSingleStep)
        return QVariant::fromValue(m->singleStep(p));
    if constexpr (hasDecimals<Manager>) {
        if (attribute == kDecimals)
            return m->decimals(p);
    }
    return QVariant();
}

template<class Manager>
void setNumberAttribute(Manager *m, QtProperty *p, const QString &attribute, const QVariant &value)
{
    // Bound follows the manager's own return type: a number for the int and double managers, a
    // QDimension for dimensions, so the variant is unpacked to the type the setter takes.
    if constexpr (hasRange<Manager>) {
        using Bound = decltype(m->minimum(p));
        if (attribute == kMinimum)
            return m->setMinimum(p, variantTo<Bound>(value));
        if (attribute == kMaximum)
            return m->setMaximum(p, variantTo<Bound>(value));
    }
    // The step's type may differ from that of the bounds, as with dimensions, whose bounds are
    // QDimension but whose step is a double; hence its own decltype.
    if (attribute == kSingleStep)
        return m->setSingleStep(p, variantTo<decltype(m->singleStep(p))>(value));
    if constexpr (hasDecimals<Manager>) {
        if (attribute == kDecimals)
            m->setDecimals(p, value.toInt());
    }
}

} // namespace

// An enum's value is an int, so the enum needs a type id distinct from QMetaType::Int. Ids of
// custom types are handed out at run time and may differ between runs; do not store them.
int QtVariantPropertyManager::enumTypeId()
{
    return qMetaTypeId<QtEnumPropertyType>();
}

int QtVariantPropertyManager::groupTypeId()
{
    return qMetaTypeId<QtGroupPropertyType>();
}

int QtVariantPropertyManager::vector3TypeId()
{
    return qMetaTypeId<QVector3>();
}

int QtVariantPropertyManager::dimensionTypeId()
{
    return qMetaTypeId<QDimension>();
}

// Each block makes one inner manager, describes it with addType and routes its change signals to a
// relay function. The inner managers are children of this object, which is also how
// QtVariantEditorFactory finds them with findChildren.
QtVariantPropertyManager::QtVariantPropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
{
    using QPM = QtAbstractPropertyManager;

    m_intManager = new QtIntPropertyManager(this);
    addType(QMetaType::Int, m_intManager, QMetaType::Int,
            { { kMinimum, QMetaType::Int },
              { kMaximum, QMetaType::Int },
              { kSingleStep, QMetaType::Int } });
    connect(m_intManager, &QtIntPropertyManager::valueChanged, this,
            [this](QtProperty *p, int v) { relayValue(p, v); });
    // One range signal becomes two attribute signals, minimum and then maximum.
    connect(m_intManager, &QtIntPropertyManager::rangeChanged, this,
            [this](QtProperty *p, int lo, int hi) { relayRange(p, lo, hi); });
    connect(m_intManager, &QtIntPropertyManager::singleStepChanged, this,
            [this](QtProperty *p, int v) { relayAttribute(p, kSingleStep, v); });

    m_doubleManager = new QtDoublePropertyManager(this);
    addType(QMetaType::Double, m_doubleManager, QMetaType::Double,
            { { kMinimum, QMetaType::Double },
              { kMaximum, QMetaType::Double },
              { kSingleStep, QMetaType::Double },
              { kDecimals, QMetaType::Int } });
    connect(m_doubleManager, &QtDoublePropertyManager::valueChanged, this,
            [this](QtProperty *p, double v) { relayValue(p, v); });
    connect(m_doubleManager, &QtDoublePropertyManager::rangeChanged, this,
            [this](QtProperty *p, double lo, double hi) { relayRange(p, lo, hi); });
    connect(m_doubleManager, &QtDoublePropertyManager::singleStepChanged, this,
            [this](QtProperty *p, double v) { relayAttribute(p, kSingleStep, v); });
    connect(m_doubleManager, &QtDoublePropertyManager::decimalsChanged, this,
            [this](QtProperty *p, int v) { relayAttribute(p, kDecimals, v); });

    m_boolManager = new QtBoolPropertyManager(this);
    addType(QMetaType::Bool, m_boolManager, QMetaType::Bool, {});
    connect(m_boolManager, &QtBoolPropertyManager::valueChanged, this,
            [this](QtProperty *p, bool v) { relayValue(p, v); });

    m_stringManager = new QtStringPropertyManager(this);
    addType(QMetaType::QString, m_stringManager, QMetaType::QString,
            { { kRegExp, QMetaType::QRegularExpression } });
    connect(m_stringManager, &QtStringPropertyManager::valueChanged, this,
            [this](QtProperty *p, const QString &v) { relayValue(p, v); });
    connect(m_stringManager, &QtStringPropertyManager::regExpChanged, this,
            [this](QtProperty *p, const QRegularExpression &v) { relayAttribute(p, kRegExp, v); });

    // Vector: like a point of doubles, plus a step.
    const int vectorType = vector3TypeId();
    m_vector3Manager = new QtVector3PropertyManager(this);
    addType(vectorType, m_vector3Manager, vectorType,
            { { kDecimals, QMetaType::Int }, { kSingleStep, QMetaType::Double } });
    // Entered in this map alone. Component rows thereby resolve to type Double in wrapSubProperty,
    // while m_typeToManager still leads from Double to m_doubleManager, where stand-alone double
    // properties are made.
    m_managerToType.insert(m_vector3Manager->subDoublePropertyManager(), QMetaType::Double);
    // qOverload is needed because slotValueChanged exists for both QVector3 and QDimension.
    connect(m_vector3Manager, &QtVector3PropertyManager::valueChanged, this,
            qOverload<QtProperty *, const QVector3 &>(&QtVariantPropertyManager::slotValueChanged));
    connect(m_vector3Manager, &QtVector3PropertyManager::decimalsChanged, this,
            [this](QtProperty *p, int v) { relayAttribute(p, kDecimals, v); });
    connect(m_vector3Manager, &QtVector3PropertyManager::singleStepChanged, this,
            [this](QtProperty *p, double v) { relayAttribute(p, kSingleStep, v); });
    connect(m_vector3Manager->subDoublePropertyManager(), &QtDoublePropertyManager::valueChanged,
            this, [this](QtProperty *p, double v) { relayValue(p, v); });
    // Needed for managers whose rows have components, so that wrappers follow when component rows
    // come and go.
    watchStructure(m_vector3Manager);

    // Dimension: like a size of doubles, plus a step; bounds are dimensions themselves.
    const int dimensionType = dimensionTypeId();
    m_dimensionManager = new QtDimensionPropertyManager(this);
    addType(dimensionType, m_dimensionManager, dimensionType,
            { { kDecimals, QMetaType::Int },
              { kMaximum, dimensionType },
              { kMinimum, dimensionType },
              { kSingleStep, QMetaType::Double } });
    QtDoublePropertyManager *dimensionComponents = m_dimensionManager->subDoublePropertyManager();
    m_managerToType.insert(dimensionComponents, QMetaType::Double);
    connect(
        m_dimensionManager, &QtDimensionPropertyManager::valueChanged, this,
        qOverload<QtProperty *, const QDimension &>(&QtVariantPropertyManager::slotValueChanged));
    connect(m_dimensionManager, &QtDimensionPropertyManager::rangeChanged, this,
            &QtVariantPropertyManager::slotRangeChanged);
    connect(m_dimensionManager, &QtDimensionPropertyManager::decimalsChanged, this,
            [this](QtProperty *p, int v) { relayAttribute(p, kDecimals, v); });
    connect(m_dimensionManager, &QtDimensionPropertyManager::singleStepChanged, this,
            [this](QtProperty *p, double v) { relayAttribute(p, kSingleStep, v); });
    connect(dimensionComponents, &QtDoublePropertyManager::valueChanged, this,
            [this](QtProperty *p, double v) { relayValue(p, v); });
    // Component rows have type Double, whose table includes minimum and maximum, so their range
    // changes are passed on like those of a stand-alone double.
    connect(dimensionComponents, &QtDoublePropertyManager::rangeChanged, this,
            [this](QtProperty *p, double lo, double hi) { relayRange(p, lo, hi); });
    watchStructure(m_dimensionManager);

    m_colorManager = new QtColorPropertyManager(this);
    addType(QMetaType::QColor, m_colorManager, QMetaType::QColor, {});
    // As with the vector, this makes each colour component an Int row without changing where
    // stand-alone Int properties are made.
    m_managerToType.insert(m_colorManager->subIntPropertyManager(), QMetaType::Int);
    connect(m_colorManager, &QtColorPropertyManager::valueChanged, this,
            [this](QtProperty *p, const QColor &v) { relayValue(p, v); });
    connect(m_colorManager->subIntPropertyManager(), &QtIntPropertyManager::valueChanged, this,
            [this](QtProperty *p, int v) { relayValue(p, v); });
    watchStructure(m_colorManager);

    const int enumType = enumTypeId();
    m_enumManager = new QtEnumPropertyManager(this);
    // The property type is the enum id but the value type is Int: values go in and out as plain
    // ints, and only the property type tells an enum from a number.
    addType(enumType, m_enumManager, QMetaType::Int, { { kEnumNames, QMetaType::QStringList } });
    connect(m_enumManager, &QtEnumPropertyManager::valueChanged, this,
            [this](QtProperty *p, int v) { relayValue(p, v); });
    connect(m_enumManager, &QtEnumPropertyManager::enumNamesChanged, this,
            [this](QtProperty *p, const QStringList &v) { relayAttribute(p, kEnumNames, v); });

    m_groupManager = new QtGroupPropertyManager(this);
    // UnknownType is 0, which makes setValue return early for groups; they have no attributes
    // either.
    addType(groupTypeId(), m_groupManager, QMetaType::UnknownType, {});

    // An inner row that goes by itself (not through its wrapper) takes its wrapper along.
    for (auto it = m_managerToType.cbegin(); it != m_managerToType.cend(); ++it) {
        connect(it.key(), &QPM::propertyDestroyed, this, [this](QtProperty *p) { dropWrapper(p); });
    }
}

QtVariantPropertyManager::~QtVariantPropertyManager()
{
    // Must happen here and not be left to the base destructor: by then the virtual call to
    // uninitializeProperty would no longer reach this class, and the maps it uses would be gone.
    // The inner managers, being child objects, still exist at this point.
    clear();
}

// Fills the four lookups that describe a property type. The attributes map gives each attribute
// name the type id of its value, and attributeValue refuses names that are not in it.
void QtVariantPropertyManager::addType(int type, QtAbstractPropertyManager *manager, int valueType,
                                       const QMap<QString, int> &attributes)
{
    m_typeToManager.insert(type, manager);
    m_managerToType.insert(manager, type);
    m_typeToValueType.insert(type, valueType);
    m_typeToAttributes.insert(type, attributes);
}

// Mirrors structural changes of a composite manager's rows onto their wrappers. An inserted
// component is wrapped and placed after the wrapper of its predecessor; with no predecessor the
// lookup gives null and so does the position passed on.
void QtVariantPropertyManager::watchStructure(QtAbstractPropertyManager *manager)
{
    connect(manager, &QtAbstractPropertyManager::propertyInserted, this,
            [this](QtProperty *property, QtProperty *parent, QtProperty *after) {
                QtVariantProperty *varParent = m_wrapper.value(parent);
                if (varParent) // while the parent is being made, initializeProperty wraps
                    wrapSubProperty(property, varParent, m_wrapper.value(after));
            });
    connect(manager, &QtAbstractPropertyManager::propertyRemoved, this,
            [this](QtProperty *property, QtProperty *parent) {
                // The wrapper is taken out of its parent before dropWrapper deletes it. If the
                // inner row is destroyed afterwards, the propertyDestroyed handler finds no entry
                // and does nothing.
                QtVariantProperty *var = m_wrapper.value(property);
                QtVariantProperty *varParent = m_wrapper.value(parent);
                if (var && varParent)
                    varParent->removeSubProperty(var);
                dropWrapper(property);
            });
}

QtVariantProperty *QtVariantPropertyManager::addProperty(int propertyType, const QString &name)
{
    // Keeps unsupported types away from initializeProperty, which dereferences the manager it
    // looks up for the type without a check.
    if (!isPropertyTypeSupported(propertyType))
        return nullptr;
    // The null inner row tells initializeProperty to create one itself.
    return createWrapper(propertyType, name, nullptr);
}

// Makes a wrapper of the given type, around an existing inner row or, if internal is null, a new
// one. The base addProperty takes just a name, so type and inner row travel to createProperty and
// initializeProperty in members.
QtVariantProperty *QtVariantPropertyManager::createWrapper(int type, const QString &name,
                                                           QtProperty *internal)
{
    // Creation nests: making a vector calls this again for each component while the outer call is
    // still running. Saving and restoring the three members gives the outer call its own state
    // back, for instance the vector type after a component has set Double.
    const bool wasCreating = m_creating;
    const int oldType = m_creatingType;
    QtProperty *const oldInternal = m_creatingInternal;
    m_creating = true;
    m_creatingType = type;
    m_creatingInternal = internal;
    QtProperty *property = QtAbstractPropertyManager::addProperty(name);
    m_creating = wasCreating;
    m_creatingType = oldType;
    m_creatingInternal = oldInternal;
    // The cast holds because createProperty makes nothing but VariantProperty objects.
    return static_cast<QtVariantProperty *>(property);
}

// Wraps one component row and puts it below its parent's wrapper. The result is the position for
// the next sibling: the new wrapper, or the unchanged after when nothing was inserted.
QtVariantProperty *QtVariantPropertyManager::wrapSubProperty(QtProperty *internal,
                                                             QtVariantProperty *parent,
                                                             QtVariantProperty *after)
{
    // Type 0 means the row's manager is not one of those registered here. A row that already has a
    // wrapper is skipped too, so that no inner row gets a second one.
    const int type = m_managerToType.value(internal->propertyManager(), 0);
    if (!type || m_wrapper.contains(internal))
        return after;
    QtVariantProperty *var = createWrapper(type, internal->propertyName(), internal);
    parent->insertSubProperty(var, after);
    return var;
}

// Deletes the wrapper of an inner row that is being removed or destroyed. Taking the map entry
// first makes a repeated call for the same row harmless. With the inner pointer cleared,
// uninitializeProperty returns early and does not delete the inner row a second time.
void QtVariantPropertyManager::dropWrapper(QtProperty *internal)
{
    QtVariantProperty *var = m_wrapper.take(internal);
    if (!var)
        return;
    m_wrapped[var].internal = nullptr; // the inner row is already going
    delete var;
}

QtProperty *QtVariantPropertyManager::createProperty()
{
    // Outside createWrapper there is no type to give the property, so no property is made.
    return m_creating ? new VariantProperty(this) : nullptr;
}

void QtVariantPropertyManager::initializeProperty(QtProperty *property)
{
    // Both members are copied first, because wrapping the components below runs createWrapper
    // again and changes them.
    const int type = m_creatingType;
    QtProperty *internal = m_creatingInternal;
    m_creatingInternal = nullptr;
    // A top-level property gets a new inner row from its type's manager; a component arrives with
    // the row its composite manager already made.
    if (!internal)
        internal = m_typeToManager.value(type)->addProperty();
    // The pair is registered only once the inner row is there. Components that a composite manager
    // inserts during addProperty thus find no parent wrapper in watchStructure and are left to the
    // loop below.
    m_wrapped.insert(property, { internal, type });
    m_wrapper.insert(internal, static_cast<QtVariantProperty *>(property));

    QtVariantProperty *after = nullptr;
    const QList<QtProperty *> subs = internal->subProperties();
    // Passing the last result back in keeps the inner order: with three components the first goes
    // in after null, the second after the first and the third after the second.
    for (QtProperty *sub : subs)
        after = wrapSubProperty(sub, static_cast<QtVariantProperty *>(property), after);
}

// Ends the pair from the wrapper's side and takes the inner row along. A null inner row means
// dropWrapper started the deletion, or the property is not known here.
void QtVariantPropertyManager::uninitializeProperty(QtProperty *property)
{
    const Wrapped wrapped = m_wrapped.take(property);
    if (!wrapped.internal)
        return;
    // The entry must go before the inner row is deleted: that deletion triggers propertyDestroyed,
    // and dropWrapper would otherwise find this wrapper and delete it while it is already being
    // destroyed.
    m_wrapper.remove(wrapped.internal);
    delete wrapped.internal;
}

QtProperty *QtVariantPropertyManager::internalProperty(const QtProperty *property) const
{
    // A property that is not in the map yields a default entry; callers test the result for null.
    return m_wrapped.value(property).internal;
}

int QtVariantPropertyManager::propertyType(const QtProperty *property) const
{
    const auto it = m_wrapped.constFind(property);
    // Returns 0 for a property this manager does not hold, which valueType in turn maps to 0.
    return it == m_wrapped.cend() ? 0 : it->type;
}

int QtVariantPropertyManager::valueType(const QtProperty *property) const
{
    return valueType(propertyType(property));
}

QtVariantProperty *QtVariantPropertyManager::variantProperty(const QtProperty *property) const
{
    // The lookup justifies the cast: keys of m_wrapped are properties made by createWrapper, hence
    // QtVariantProperty objects. Anything else gives null.
    return m_wrapped.contains(property)
        ? static_cast<QtVariantProperty *>(const_cast<QtProperty *>(property))
        : nullptr;
}

bool QtVariantPropertyManager::isPropertyTypeSupported(int propertyType) const
{
    return m_typeToManager.contains(propertyType);
}

int QtVariantPropertyManager::valueType(int propertyType) const
{
    return m_typeToValueType.value(propertyType, 0);
}

QStringList QtVariantPropertyManager::attributes(int propertyType) const
{
    // QMap keeps its keys sorted, so the names come in alphabetical order: decimals, maximum,
    // minimum, singleStep for a double. An unsupported type gives an empty list.
    return m_typeToAttributes.value(propertyType).keys();
}

int QtVariantPropertyManager::attributeType(int propertyType, const QString &attribute) const
{
    return m_typeToAttributes.value(propertyType).value(attribute, 0);
}

QVariant QtVariantPropertyManager::value(const QtProperty *property) const
{
    const QtProperty *internal = internalProperty(property);
    if (!internal)
        return QVariant();
    // Asks the inner row for its manager instead of using m_typeToManager, since a component row
    // lives in a sub-manager. The casts go by class, so a vector component is served by the same
    // branch as a stand-alone double.
    QtAbstractPropertyManager *manager = internal->propertyManager();
    if (auto *m = qobject_cast<QtIntPropertyManager *>(manager))
        return m->value(internal);
    if (auto *m = qobject_cast<QtDoublePropertyManager *>(manager))
        return m->value(internal);
    if (auto *m = qobject_cast<QtBoolPropertyManager *>(manager))
        return m->value(internal);
    if (auto *m = qobject_cast<QtStringPropertyManager *>(manager))
        return m->value(internal);
    // The vector and dimension types are unknown to QVariant's constructors and must be wrapped
    // with fromValue.
    if (auto *m = qobject_cast<QtVector3PropertyManager *>(manager))
        return QVariant::fromValue(m->value(internal));
    if (auto *m = qobject_cast<QtDimensionPropertyManager *>(manager))
        return QVariant::fromValue(m->value(internal));
    if (auto *m = qobject_cast<QtColorPropertyManager *>(manager))
        return m->value(internal);
    if (auto *m = qobject_cast<QtEnumPropertyManager *>(manager))
        return m->value(internal);
    // Groups end up here, as no branch matches their manager.
    return QVariant();
}

// Only passes the value down. The signals of this manager follow when the inner manager reports
// the change to relayValue.
void QtVariantPropertyManager::setValue(QtProperty *property, const QVariant &val)
{
    QtProperty *internal = internalProperty(property);
    const int type = valueType(property);
    if (!internal || !type || !val.isValid())
        return;
    // convert works in place, hence the copy. The text "12" for an Int property becomes 12 and is
    // stored; a failed conversion leaves the property as it was.
    QVariant v = val;
    // canConvert answers per type, not per value ("abc" to int): trust only the conversion.
    if (v.metaType().id() != type && !v.convert(QMetaType(type)))
        return;
    QtAbstractPropertyManager *manager = internal->propertyManager();
    if (auto *m = qobject_cast<QtIntPropertyManager *>(manager))
        m->setValue(internal, v.toInt());
    else if (auto *m = qobject_cast<QtDoublePropertyManager *>(manager))
        m->setValue(internal, v.toDouble());
    else if (auto *m = qobject_cast<QtBoolPropertyManager *>(manager))
        m->setValue(internal, v.toBool());
    else if (auto *m = qobject_cast<QtStringPropertyManager *>(manager))
        m->setValue(internal, v.toString());
    else if (auto *m = qobject_cast<QtVector3PropertyManager *>(manager))
        m->setValue(internal, v.value<QVector3>());
    else if (auto *m = qobject_cast<QtDimensionPropertyManager *>(manager))
        m->setValue(internal, v.value<QDimension>());
    else if (auto *m = qobject_cast<QtColorPropertyManager *>(manager))
        m->setValue(internal, v.value<QColor>());
    else if (auto *m = qobject_cast<QtEnumPropertyManager *>(manager))
        m->setValue(internal, v.toInt());
}

QVariant QtVariantPropertyManager::attributeValue(const QtProperty *property,
                                                  const QString &attribute) const
{
    const QtProperty *internal = internalProperty(property);
    // The table of the property type decides which names count, before any inner manager is asked.
    // A vector asked for "minimum" stops here, while its component rows, being of type Double, go
    // on.
    if (!internal || !m_typeToAttributes.value(propertyType(property)).contains(attribute))
        return QVariant();
    QtAbstractPropertyManager *manager = internal->propertyManager();
    if (auto *m = qobject_cast<QtIntPropertyManager *>(manager))
        return numberAttribute(m, internal, attribute);
    if (auto *m = qobject_cast<QtDoublePropertyManager *>(manager))
        return numberAttribute(m, internal, attribute);
    if (auto *m = qobject_cast<QtVector3PropertyManager *>(manager))
        return numberAttribute(m, internal, attribute);
    if (auto *m = qobject_cast<QtDimensionPropertyManager *>(manager))
        return numberAttribute(m, internal, attribute);
    if (auto *m = qobject_cast<QtStringPropertyManager *>(manager)) {
        if (attribute == kRegExp)
            return m->regExp(internal);
    } else if (auto *m = qobject_cast<QtEnumPropertyManager *>(manager)) {
        if (attribute == kEnumNames)
            return m->enumNames(internal);
    }
    return QVariant();
}

void QtVariantPropertyManager::setAttribute(QtProperty *property, const QString &attribute,
                                            const QVariant &value)
{
    // Reading the attribute first checks the property and the name in one go: an unknown one of
    // either gives an invalid variant. After this test the inner row cannot be null.
    if (!attributeValue(property, attribute).isValid() || !value.isValid())
        return;
    QtProperty *internal = internalProperty(property);
    QtAbstractPropertyManager *manager = internal->propertyManager();
    if (auto *m = qobject_cast<QtIntPropertyManager *>(manager)) {
        setNumberAttribute(m, internal, attribute, value);
    } else if (auto *m = qobject_cast<QtDoublePropertyManager *>(manager)) {
        setNumberAttribute(m, internal, attribute, value);
    } else if (auto *m = qobject_cast<QtStringPropertyManager *>(manager)) {
        // A plain string is taken as the pattern; values of other types than these two are
        // ignored.
        if (value.metaType().id() == QMetaType::QString)
            m->setRegExp(internal, QRegularExpression(value.toString()));
        else if (value.metaType().id() == QMetaType::QRegularExpression)
            m->setRegExp(internal, value.toRegularExpression());
    } else if (auto *m = qobject_cast<QtVector3PropertyManager *>(manager)) {
        setNumberAttribute(m, internal, attribute, value);
    } else if (auto *m = qobject_cast<QtDimensionPropertyManager *>(manager)) {
        setNumberAttribute(m, internal, attribute, value);
    } else if (auto *m = qobject_cast<QtEnumPropertyManager *>(manager)) {
        // No name test is needed, since enumNames is the only attribute that gets past the check
        // at the top for this type.
        m->setEnumNames(internal, value.toStringList());
    }
}

bool QtVariantPropertyManager::hasValue(const QtProperty *property) const
{
    const QtProperty *internal = internalProperty(property);
    // Answered by the inner row, so the wrapper shows a value exactly when its inner row does.
    return internal && internal->hasValue();
}

QString QtVariantPropertyManager::valueText(const QtProperty *property) const
{
    const QtProperty *internal = internalProperty(property);
    return internal ? internal->valueText() : QString();
}

QIcon QtVariantPropertyManager::valueIcon(const QtProperty *property) const
{
    const QtProperty *internal = internalProperty(property);
    return internal ? internal->valueIcon() : QIcon();
}

// Turns an inner row's change into signals about its wrapper. Rows without a wrapper are passed
// over, among them a new row whose manager reports a value before initializeProperty has
// registered it.
void QtVariantPropertyManager::relayValue(QtProperty *internal, const QVariant &val)
{
    QtVariantProperty *var = m_wrapper.value(internal);
    if (!var)
        return;
    const QPointer<QtVariantPropertyManager> alive(this);
    emit valueChanged(var, val);
    if (alive)
        emit propertyChanged(var);
}

void QtVariantPropertyManager::relayAttribute(QtProperty *internal, const QString &attribute,
                                              const QVariant &val)
{
    if (QtVariantProperty *var = m_wrapper.value(internal))
        emit attributeChanged(var, attribute, val);
}

// Reports both bounds even if just one has moved: a range going from 0..10 to 0..20 is announced
// as minimum 0, then maximum 20.
void QtVariantPropertyManager::relayRange(QtProperty *internal, const QVariant &minVal,
                                          const QVariant &maxVal)
{
    QtVariantProperty *var = m_wrapper.value(internal);
    if (!var)
        return;
    const QPointer<QtVariantPropertyManager> alive(this);
    emit attributeChanged(var, kMinimum, minVal);
    // A slot connected to the first signal may have deleted the manager or this row. The manager
    // is tested first, because m_wrapper may be read only while it exists; the lookup then shows
    // whether the row still has the same wrapper.
    if (alive && m_wrapper.value(internal) == var)
        emit attributeChanged(var, kMaximum, maxVal);
}

void QtVariantPropertyManager::slotValueChanged(QtProperty *property, const QVector3 &val)
{
    relayValue(property, QVariant::fromValue(val));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty *property, const QDimension &val)
{
    relayValue(property, QVariant::fromValue(val));
}

// The bounds are whole dimensions, so minimum and maximum each carry a QDimension, matching the
// attribute types registered in the constructor.
void QtVariantPropertyManager::slotRangeChanged(QtProperty *property, const QDimension &minVal,
                                                const QDimension &maxVal)
{
    relayRange(property, QVariant::fromValue(minVal), QVariant::fromValue(maxVal));
}
