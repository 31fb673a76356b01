#pragma once

#include "qtabstracteditorfactory.h"
#include "qtcolorpropertymanager.h"
#include "qteditortracker.h"

class QWidget;

// A swatch with a button that opens the colour dialog (alpha included); an accepted new colour
// is written.
class QtColorEditorFactory : public QtAbstractEditorFactory<QtColorPropertyManager>
{
    Q_OBJECT

public:
    explicit QtColorEditorFactory(QObject *parent = nullptr);
    ~QtColorEditorFactory() override;
    using QtAbstractEditorFactory<QtColorPropertyManager>::createEditor;

protected:
    void connectPropertyManager(QtColorPropertyManager *manager) override;
    QWidget *createEditor(QtColorPropertyManager *manager, QtProperty *property,
                          QWidget *parent) override;
    void disconnectPropertyManager(QtColorPropertyManager *manager) override;

private:
    void updateEditors(QtProperty *property);
    void commit(QWidget *editor);

    QtEditorTracker<QWidget> m_editors;
};
