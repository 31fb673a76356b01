#pragma once

#include <QDialog>

namespace Ui {
class ItemEditorDialog;
}

// The form of an item definition's fields; it reads and writes nothing.
class ItemEditorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ItemEditorDialog(QWidget *parent = nullptr);
    ~ItemEditorDialog() override;

private:
    Ui::ItemEditorDialog *ui = nullptr;
};
