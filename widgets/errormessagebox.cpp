/*
 * Fills a dialog built from its generated form with a title, a heading and a detail text taken as
 * plain, so tags in it show literally.
 */
#include "errormessagebox.h"

#include "ui_errormessagebox.h"

ErrorMessageBox::ErrorMessageBox(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ErrorMessageBox)
{
    ui->setupUi(this);
}

ErrorMessageBox::~ErrorMessageBox()
{
    delete ui;
}

void ErrorMessageBox::setMessage(const QString &title, const QString &heading,
                                 const QString &detail)
{
    setWindowTitle(title);
    ui->errorTitle->setText(heading);
    ui->errorDetailBox->setPlainText(detail);
}
