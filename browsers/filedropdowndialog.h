#pragma once

#include "projectfile.h"

#include <QDialog>

class QStandardItemModel;

namespace Ui {
class FileDropdownDialog;
}

// Lets the user choose one data file of the loaded packs from a drop-down list.
class FileDropdownDialog : public QDialog
{
    Q_OBJECT

public:
    // The files below folder whose paths match pattern; the one whose base name is current
    // starts selected.
    FileDropdownDialog(const QString &caption, const QString &folder, const QString &pattern,
                       const QString &current, QWidget *parent = nullptr);
    ~FileDropdownDialog() override;

    // Runs the dialog on the main window: the chosen file, or the empty record.
    static ProjectFile getFile(const QString &caption, const QString &folder,
                               const QString &pattern, const QString &current);

    ProjectFile getSelectedFile() const;

private:
    Ui::FileDropdownDialog *ui = nullptr;
    QStandardItemModel *model = nullptr;
};
