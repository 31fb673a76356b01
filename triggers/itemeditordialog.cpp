/*
 * Builds the dialog from its generated form and deletes the form object with it.
 */
#include "itemeditordialog.h"

#include "ui_itemeditordialog.h"

ItemEditorDialog::ItemEditorDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ItemEditorDialog)
{
    ui->setupUi(this);
}

ItemEditorDialog::~ItemEditorDialog()
{
    delete ui;
}
