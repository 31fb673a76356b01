#pragma once

#include <QDialog>

namespace Ui {
class ProgressDialog;
}

// A text and a progress bar shown while a command runs in the GUI thread; a range of 0 to 0
// shows a busy bar.
class ProgressDialog : public QDialog
{
    Q_OBJECT

public:
    ProgressDialog(const QString &title, const QString &text, int minimum, int maximum, int value,
                   QWidget *parent);
    ~ProgressDialog() override;

    void setRange(int minimum, int maximum);
    void setValue(int value);
    // Fills the bar: the value becomes the maximum.
    void finish();

private:
    Ui::ProgressDialog *ui;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_value = 0;
};
