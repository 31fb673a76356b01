#pragma once

#include "qtabstracteditorfactory.h"
#include "qteditortracker.h"
#include "qtstringpropertymanager.h"

class QLineEdit;

// Line edits that refuse text the property's regular expression does not allow; the text is
// written when editing ends.
class QtLineEditFactory : public QtAbstractEditorFactory<QtStringPropertyManager>
{
    Q_OBJECT

public:
    explicit QtLineEditFactory(QObject *parent = nullptr);
    ~QtLineEditFactory() override;
    using QtAbstractEditorFactory<QtStringPropertyManager>::createEditor;

protected:
    void connectPropertyManager(QtStringPropertyManager *manager) override;
    QWidget *createEditor(QtStringPropertyManager *manager, QtProperty *property,
                          QWidget *parent) override;
    void disconnectPropertyManager(QtStringPropertyManager *manager) override;

private:
    void updateEditors(QtProperty *property);
    void commit(QLineEdit *editor);

    QtEditorTracker<QLineEdit> m_editors;
};
