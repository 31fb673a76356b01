/*
 * Offers the matching files of the content packs in a modal drop-down and hands back the record of
 * the chosen one. Each row carries its whole record, so the choice is read back from the row
 * without a second lookup. Cancelling and an empty list both give the empty record.
 */
#include "filedropdowndialog.h"

#include "contentpackfiles.h"
#include "pickeritems.h"
#include "ui_filedropdowndialog.h"
#include "windowhelpers.h"

#include <QStandardItemModel>

FileDropdownDialog::FileDropdownDialog(const QString &caption, const QString &folder,
                                       const QString &pattern, const QString &current,
                                       QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FileDropdownDialog)
    , model(new QStandardItemModel)
{
    ui->setupUi(this);
    ui->titleLbl->setText(caption);

    const QMap<QString, ProjectFile> files = GetContentPackFiles(folder, pattern, false);
    // Kept as text because the sort below moves the rows. If several packs have a file of that
    // base name, the last one in the map's order wins.
    QString preselected;
    for (const ProjectFile &file : files) {
        QStandardItem *item = PickerItems::createItem(file);
        model->appendRow(item);
        if (PickerItems::baseName(file) == current)
            preselected = item->text();
    }
    model->sort(0);
    ui->fileDropdown->setModel(model);
    if (!preselected.isEmpty()) {
        const int row =
            ui->fileDropdown->findText(preselected, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row >= 0)
            ui->fileDropdown->setCurrentIndex(row);
    }
}

FileDropdownDialog::~FileDropdownDialog()
{
    // The drop-down lets go of the model before it goes.
    ui->fileDropdown->setModel(new QStandardItemModel(ui->fileDropdown));
    // The model was made without a parent, so nothing else deletes it.
    delete model;
    delete ui;
}

ProjectFile FileDropdownDialog::getSelectedFile() const
{
    // An empty drop-down has current index -1, which gives an invalid model index here.
    const QModelIndex index = model->index(ui->fileDropdown->currentIndex(), 0);
    if (!index.isValid())
        return ProjectFile();
    return PickerItems::recordOf(model->itemFromIndex(index));
}

ProjectFile FileDropdownDialog::getFile(const QString &caption, const QString &folder,
                                        const QString &pattern, const QString &current)
{
    FileDropdownDialog dialog(caption, folder, pattern, current, DialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return ProjectFile();
    return dialog.getSelectedFile();
}
