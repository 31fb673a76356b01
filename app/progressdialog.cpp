/*
 * Keeps its own copy of the range beside the bar's, so that finish() can fill the bar from the
 * last maximum given.
 */
#include "progressdialog.h"

#include "ui_progressdialog.h"

ProgressDialog::ProgressDialog(const QString &title, const QString &text, int minimum, int maximum,
                               int value, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ProgressDialog)
{
    ui->setupUi(this);
    setWindowTitle(title);
    ui->progressDetails->setText(text);
    // The range goes first because QProgressBar ignores a value outside its current range.
    setRange(minimum, maximum);
    setValue(value);
}

ProgressDialog::~ProgressDialog()
{
    delete ui;
}

void ProgressDialog::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    ui->progressBar->setRange(minimum, maximum);
}

void ProgressDialog::setValue(int value)
{
    m_value = value;
    ui->progressBar->setValue(value);
}

void ProgressDialog::finish()
{
    setValue(m_maximum);
}
