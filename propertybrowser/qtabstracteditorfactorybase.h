#pragma once

#include <QObject>

class QtAbstractPropertyManager;
class QtProperty;
class QWidget;

// The part of an editor factory a browser needs without knowing the manager type.
class QtAbstractEditorFactoryBase : public QObject
{
    Q_OBJECT

public:
    // An editor for the property, or null when the factory does not serve its manager.
    virtual QWidget *createEditor(QtProperty *property, QWidget *parent) = 0;
    virtual bool servesManager(const QtAbstractPropertyManager *manager) const = 0;

protected:
    explicit QtAbstractEditorFactoryBase(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
};
