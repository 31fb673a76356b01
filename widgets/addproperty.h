#pragma once

#include <QDialog>

namespace Ui {
class AddProperty;
}

// Asks for the name and value type of a new named value. The caller's pattern decides which
// names can be typed; whether a name is already in use is the caller's business.
class AddProperty : public QDialog
{
    Q_OBJECT

public:
    // An empty pattern accepts any name.
    AddProperty(QWidget *parent, const QString &pattern);
    ~AddProperty() override;

    QString getPropertyName() const;
    // The chosen value type as a meta-type id: Int, Double, Bool or QString.
    int getPropertyType() const;

private slots:
    void on_nameLineEdit_textChanged(const QString &text);

private:
    Ui::AddProperty *ui;
};
