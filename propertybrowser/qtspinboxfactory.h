/*
 * Declares a factory that gives int properties spin box editors, refreshed from the manager's
 * signals and written back through commit().
 */
#pragma once

#include "qtabstracteditorfactory.h"
#include "qteditortracker.h"
#include "qtintpropertymanager.h"

class QSpinBox;

// Spin boxes for whole numbers; a value is written when editing ends (Return, focus out).
class QtSpinBoxFactory : public QtAbstractEditorFactory<QtIntPropertyManager>
{
    Q_OBJECT

public:
    explicit QtSpinBoxFactory(QObject *parent = nullptr);
    ~QtSpinBoxFactory() override;
    using QtAbstractEditorFactory<QtIntPropertyManager>::createEditor;

protected:
    void connectPropertyManager(QtIntPropertyManager *manager) override;
    QWidget *createEditor(QtIntPropertyManager *manager, QtProperty *property,
                          QWidget *parent) override;
    void disconnectPropertyManager(QtIntPropertyManager *manager) override;

private:
    void updateEditors(QtProperty *property);
    void commit(QSpinBox *editor);

    // Links each editor with its property and the number it last showed; entries go when the
    // editor or the property is destroyed.
    QtEditorTracker<QSpinBox> m_editors;
};
