#pragma once

#include <QDialog>

namespace Ui {
class ControlsDialog;
}

// A small dialog that shows "Controls" above OK and Cancel; it carries no data.
class ControlsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ControlsDialog(QWidget *parent = nullptr);
    ~ControlsDialog() override;

private:
    Ui::ControlsDialog *ui;
};
