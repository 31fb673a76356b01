/*
 * Picks an editor for a variant property by its property type and lets a type-specific sub-factory
 * build it on the inner property that holds the data. The constructor fills the lookup from type
 * id to sub-factory. connectPropertyManager registers the variant manager's inner managers with
 * the matching sub-factories, and disconnectPropertyManager takes them off again. Edits therefore
 * go to the inner managers, whose change signals the variant manager relays.
 */
#include "qtvarianteditorfactory.h"

#include "qtboolpropertymanager.h"
#include "qtcheckboxfactory.h"
#include "qtcoloreditorfactory.h"
#include "qtcolorpropertymanager.h"
#include "qtdimensionpropertymanager.h"
#include "qtdoublepropertymanager.h"
#include "qtdoublespinboxfactory.h"
#include "qtenumeditorfactory.h"
#include "qtenumpropertymanager.h"
#include "qtintpropertymanager.h"
#include "qtlineeditfactory.h"
#include "qtspinboxfactory.h"
#include "qtstringpropertymanager.h"
#include "qtvector3propertymanager.h"

QtVariantEditorFactory::QtVariantEditorFactory(QObject *parent)
    : QtAbstractEditorFactory<QtVariantPropertyManager>(parent)
    , m_spinBoxFactory(new QtSpinBoxFactory(this))
    , m_doubleSpinBoxFactory(new QtDoubleSpinBoxFactory(this))
    , m_checkBoxFactory(new QtCheckBoxFactory(this))
    , m_lineEditFactory(new QtLineEditFactory(this))
    , m_comboBoxFactory(new QtEnumEditorFactory(this))
    , m_colorEditorFactory(new QtColorEditorFactory(this))
{
    // No entry for vector or dimension rows: only their components are edited.
    m_typeToFactory.insert(QMetaType::Int, m_spinBoxFactory);
    m_typeToFactory.insert(QMetaType::Double, m_doubleSpinBoxFactory);
    m_typeToFactory.insert(QMetaType::Bool, m_checkBoxFactory);
    m_typeToFactory.insert(QMetaType::QString, m_lineEditFactory);
    // Enum rows hold an int but need a key of their own: under QMetaType::Int they would get the
    // spin box instead of the combo box.
    m_typeToFactory.insert(QtVariantPropertyManager::enumTypeId(), m_comboBoxFactory);
    m_typeToFactory.insert(QMetaType::QColor, m_colorEditorFactory);
}

QtVariantEditorFactory::~QtVariantEditorFactory() = default;

void QtVariantEditorFactory::connectPropertyManager(QtVariantPropertyManager *manager)
{
    // Inner managers live below the variant manager; component managers below those.
    for (QtIntPropertyManager *m : manager->findChildren<QtIntPropertyManager *>())
        m_spinBoxFactory->addPropertyManager(m);
    for (QtDoublePropertyManager *m : manager->findChildren<QtDoublePropertyManager *>())
        m_doubleSpinBoxFactory->addPropertyManager(m);
    for (QtBoolPropertyManager *m : manager->findChildren<QtBoolPropertyManager *>())
        m_checkBoxFactory->addPropertyManager(m);
    for (QtStringPropertyManager *m : manager->findChildren<QtStringPropertyManager *>())
        m_lineEditFactory->addPropertyManager(m);
    // The component rows belong to the sub-manager, so that is what gets registered here; the
    // vector manager itself goes to no sub-factory, in line with the missing entry in
    // m_typeToFactory.
    for (QtVector3PropertyManager *m : manager->findChildren<QtVector3PropertyManager *>())
        m_doubleSpinBoxFactory->addPropertyManager(m->subDoublePropertyManager());
    for (QtDimensionPropertyManager *m : manager->findChildren<QtDimensionPropertyManager *>())
        m_doubleSpinBoxFactory->addPropertyManager(m->subDoublePropertyManager());
    // A colour is edited in two ways, as a whole with the colour editor and by component with spin
    // boxes, so two managers are registered for it.
    for (QtColorPropertyManager *m : manager->findChildren<QtColorPropertyManager *>()) {
        m_colorEditorFactory->addPropertyManager(m);
        m_spinBoxFactory->addPropertyManager(m->subIntPropertyManager());
    }
    for (QtEnumPropertyManager *m : manager->findChildren<QtEnumPropertyManager *>())
        m_comboBoxFactory->addPropertyManager(m);
}

// Mirrors connectPropertyManager loop by loop. A value type added there needs its removal here, or
// its sub-factory stays registered with a manager this factory has let go.
void QtVariantEditorFactory::disconnectPropertyManager(QtVariantPropertyManager *manager)
{
    for (QtIntPropertyManager *m : manager->findChildren<QtIntPropertyManager *>())
        m_spinBoxFactory->removePropertyManager(m);
    for (QtDoublePropertyManager *m : manager->findChildren<QtDoublePropertyManager *>())
        m_doubleSpinBoxFactory->removePropertyManager(m);
    for (QtBoolPropertyManager *m : manager->findChildren<QtBoolPropertyManager *>())
        m_checkBoxFactory->removePropertyManager(m);
    for (QtStringPropertyManager *m : manager->findChildren<QtStringPropertyManager *>())
        m_lineEditFactory->removePropertyManager(m);
    for (QtVector3PropertyManager *m : manager->findChildren<QtVector3PropertyManager *>())
        m_doubleSpinBoxFactory->removePropertyManager(m->subDoublePropertyManager());
    for (QtDimensionPropertyManager *m : manager->findChildren<QtDimensionPropertyManager *>())
        m_doubleSpinBoxFactory->removePropertyManager(m->subDoublePropertyManager());
    for (QtColorPropertyManager *m : manager->findChildren<QtColorPropertyManager *>()) {
        m_colorEditorFactory->removePropertyManager(m);
        m_spinBoxFactory->removePropertyManager(m->subIntPropertyManager());
    }
    for (QtEnumPropertyManager *m : manager->findChildren<QtEnumPropertyManager *>())
        m_comboBoxFactory->removePropertyManager(m);
}

QWidget *QtVariantEditorFactory::createEditor(QtVariantPropertyManager *manager,
                                              QtProperty *property, QWidget *parent)
{
    // The key is the property type, not the value type, since an enum's value type is plain Int. A
    // vector component has type Double and finds the double spin box factory; the vector row finds
    // no entry and gets a null editor.
    QtAbstractEditorFactoryBase *factory = m_typeToFactory.value(manager->propertyType(property));
    // The sub-factories are registered with the inner managers, so the editor must be made for the
    // inner property, not for the wrapper passed in.
    QtProperty *internal = manager->internalProperty(property);
    return factory && internal ? factory->createEditor(internal, parent) : nullptr;
}
