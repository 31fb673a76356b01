/*
 * Declares the factory that edits bool properties with check boxes, following the manager's
 * signals in one direction and the user's clicks in the other.
 */
#pragma once

#include "qtabstracteditorfactory.h"
#include "qtboolpropertymanager.h"
#include "qteditortracker.h"

class QCheckBox;

// Check boxes; a click writes at once.
class QtCheckBoxFactory : public QtAbstractEditorFactory<QtBoolPropertyManager>
{
    Q_OBJECT

public:
    explicit QtCheckBoxFactory(QObject *parent = nullptr);
    ~QtCheckBoxFactory() override;
    using QtAbstractEditorFactory<QtBoolPropertyManager>::createEditor;

protected:
    void connectPropertyManager(QtBoolPropertyManager *manager) override;
    QWidget *createEditor(QtBoolPropertyManager *manager, QtProperty *property,
                          QWidget *parent) override;
    void disconnectPropertyManager(QtBoolPropertyManager *manager) override;

private:
    void updateEditors(QtProperty *property);
    void commit(QCheckBox *editor);

    // Open boxes by property, each with the state it last showed; commit compares against that
    // state to skip a click that changes nothing.
    QtEditorTracker<QCheckBox> m_editors;
};
