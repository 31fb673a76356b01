/*
 * Builds the controls dialog's form and frees it with the dialog.
 */
#include "controlsdialog.h"

#include "ui_controlsdialog.h"

ControlsDialog::ControlsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ControlsDialog)
{
    ui->setupUi(this);
}

ControlsDialog::~ControlsDialog()
{
    delete ui;
}
