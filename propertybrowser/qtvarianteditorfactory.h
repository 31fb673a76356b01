#pragma once

#include "qtabstracteditorfactory.h"
#include "qtvariantpropertymanager.h"

#include <QHash>

class QtCheckBoxFactory;
class QtColorEditorFactory;
class QtDoubleSpinBoxFactory;
class QtEnumEditorFactory;
class QtLineEditFactory;
class QtSpinBoxFactory;

// Editors for the rows of a QtVariantPropertyManager, made by one sub-factory per value type.
// Vector and dimension rows get none; their component rows get double spin boxes, and colour
// components whole-number ones. Group rows get none.
class QtVariantEditorFactory : public QtAbstractEditorFactory<QtVariantPropertyManager>
{
    Q_OBJECT

public:
    explicit QtVariantEditorFactory(QObject *parent = nullptr);
    ~QtVariantEditorFactory() override;
    using QtAbstractEditorFactory<QtVariantPropertyManager>::createEditor;

protected:
    void connectPropertyManager(QtVariantPropertyManager *manager) override;
    QWidget *createEditor(QtVariantPropertyManager *manager, QtProperty *property,
                          QWidget *parent) override;
    void disconnectPropertyManager(QtVariantPropertyManager *manager) override;

private:
    QtSpinBoxFactory *m_spinBoxFactory;
    QtDoubleSpinBoxFactory *m_doubleSpinBoxFactory;
    QtCheckBoxFactory *m_checkBoxFactory;
    QtLineEditFactory *m_lineEditFactory;
    QtEnumEditorFactory *m_comboBoxFactory;
    QtColorEditorFactory *m_colorEditorFactory;
    QHash<int, QtAbstractEditorFactoryBase *> m_typeToFactory;
};
