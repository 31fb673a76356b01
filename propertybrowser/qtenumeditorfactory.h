/*
 * Declares the factory that links combo boxes to enum managers. Signals from the manager refresh
 * the boxes, and an activated item is written back, with m_editors holding the property and last
 * shown index of each box.
 */
#pragma once

#include "qtabstracteditorfactory.h"
#include "qteditortracker.h"
#include "qtenumpropertymanager.h"

class QComboBox;

// Combo boxes of the names; a choice writes at once.
class QtEnumEditorFactory : public QtAbstractEditorFactory<QtEnumPropertyManager>
{
    Q_OBJECT

public:
    explicit QtEnumEditorFactory(QObject *parent = nullptr);
    ~QtEnumEditorFactory() override;
    using QtAbstractEditorFactory<QtEnumPropertyManager>::createEditor;

protected:
    void connectPropertyManager(QtEnumPropertyManager *manager) override;
    QWidget *createEditor(QtEnumPropertyManager *manager, QtProperty *property,
                          QWidget *parent) override;
    void disconnectPropertyManager(QtEnumPropertyManager *manager) override;

private:
    void updateEditors(QtProperty *property);
    // Does nothing if the chosen index is the one already shown.
    void commit(QComboBox *editor);

    QtEditorTracker<QComboBox> m_editors;
};
