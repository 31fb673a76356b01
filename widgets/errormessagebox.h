#pragma once

#include <QDialog>

namespace Ui {
class ErrorMessageBox;
}

// Reports a failed long operation: a heading line and a read-only box of detail text.
class ErrorMessageBox : public QDialog
{
    Q_OBJECT

public:
    explicit ErrorMessageBox(QWidget *parent);
    ~ErrorMessageBox() override;

    void setMessage(const QString &title, const QString &heading, const QString &detail);

private:
    Ui::ErrorMessageBox *ui;
};
