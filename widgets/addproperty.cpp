/*
 * Runs the dialog that asks for a value's name and type, keeping OK disabled while the name is
 * empty.
 */
#include "addproperty.h"

#include "ui_addproperty.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

AddProperty::AddProperty(QWidget *parent, const QString &pattern)
    : QDialog(parent)
    , ui(new Ui::AddProperty)
{
    // setupUi also connects on_nameLineEdit_textChanged by its name, so renaming only the slot or
    // only the widget breaks the link.
    ui->setupUi(this);
    ui->typeComboBox->addItem(QIcon(), tr("Int"), int(QMetaType::Int));
    ui->typeComboBox->addItem(QIcon(), tr("Float"), int(QMetaType::Double));
    ui->typeComboBox->addItem(QIcon(), tr("Bool"), int(QMetaType::Bool));
    ui->typeComboBox->addItem(QIcon(), tr("String"), int(QMetaType::QString));

    QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    // The slot runs only when the text changes, so the starting state is set by hand.
    ok->setEnabled(false);
    ok->setToolTip(tr("Invalid name"));

    // The validator refuses any keystroke that leaves the name unable to match.
    if (!pattern.isEmpty())
        ui->nameLineEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(pattern), this));
}

AddProperty::~AddProperty()
{
    delete ui;
}

QString AddProperty::getPropertyName() const
{
    return ui->nameLineEdit->text();
}

int AddProperty::getPropertyType() const
{
    // Reads the id stored as the chosen item's data, so the items' order and translated labels do
    // not matter; Float gives QMetaType::Double.
    return ui->typeComboBox->currentData(Qt::UserRole).toInt();
}

void AddProperty::on_nameLineEdit_textChanged(const QString &text)
{
    QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setEnabled(!text.isEmpty());
    ok->setToolTip(text.isEmpty() ? tr("Invalid name") : QString());
}
