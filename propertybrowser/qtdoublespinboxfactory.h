/*
 * Declares the factory that links spin boxes to double managers. The manager's signals refresh the
 * editors and a finished edit is written back, with m_editors linking each editor to its property.
 */
#pragma once

#include "qtabstracteditorfactory.h"
#include "qtdoublepropertymanager.h"
#include "qteditortracker.h"

class QDoubleSpinBox;

// Spin boxes for decimal numbers; a value is written when editing ends (Return, focus out).
class QtDoubleSpinBoxFactory : public QtAbstractEditorFactory<QtDoublePropertyManager>
{
    Q_OBJECT

public:
    explicit QtDoubleSpinBoxFactory(QObject *parent = nullptr);
    ~QtDoubleSpinBoxFactory() override;
    using QtAbstractEditorFactory<QtDoublePropertyManager>::createEditor;

protected:
    void connectPropertyManager(QtDoublePropertyManager *manager) override;
    QWidget *createEditor(QtDoublePropertyManager *manager, QtProperty *property,
                          QWidget *parent) override;
    void disconnectPropertyManager(QtDoublePropertyManager *manager) override;

private:
    void updateEditors(QtProperty *property);
    // Writes only if the editor's value differs from the one last recorded as shown.
    void commit(QDoubleSpinBox *editor);

    QtEditorTracker<QDoubleSpinBox> m_editors;
};
