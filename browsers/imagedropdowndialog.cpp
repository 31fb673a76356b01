/*
 * Offers the matching images of the content packs as a list of icons with a larger preview, and
 * hands back the record of the chosen one. The rows hold both the file record and the image path;
 * the model makes icons from the path, while the preview reads the image again at full size. The
 * view's current row is the only selection state, shared by the preview and the result.
 */
#include "imagedropdowndialog.h"

#include "contentpackfiles.h"
#include "imagelistviewmodel.h"
#include "pickeritems.h"
#include "ui_imagedropdowndialog.h"
#include "windowhelpers.h"

#include <QPixmap>

ImageDropdownDialog::ImageDropdownDialog(const QString &caption, const QString &folder,
                                         const QString &pattern, const QString &current,
                                         QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ImageDropdownDialog)
    , model(new ImageListViewModel)
{
    ui->setupUi(this);
    ui->fileListView->setIconSize(
        QSize(ImageListViewModel::IconExtent, ImageListViewModel::IconExtent));
    ui->titleLbl->setText(caption);

    const QMap<QString, ProjectFile> files = GetContentPackFiles(folder, pattern, false);
    // "props/crate" gives "crate"; without a slash lastIndexOf returns -1, so the whole string is
    // kept.
    const QString currentName = current.mid(current.lastIndexOf(QLatin1Char('/')) + 1);
    QStandardItem *preselected = nullptr;
    for (const ProjectFile &file : files) {
        QStandardItem *item = PickerItems::createItem(file);
        // The model reads the icon from the path when the view first shows the row.
        item->setData(file.path, Qt::DecorationRole);
        model->appendRow(item);
        if (PickerItems::baseName(file) == currentName)
            preselected = item;
    }
    model->sort(0);
    // Taken after the sort, since the item pointer stays valid while its row changes.
    const QModelIndex index = preselected ? model->indexFromItem(preselected) : QModelIndex();
    ui->fileListView->setModel(model);
    if (index.isValid())
        ui->fileListView->setCurrentIndex(index);
    ui->thumbFrame->adjustSize();
    // Selecting a row in code emits no pressed signal, so the preview is filled by hand. Without a
    // preselected row it stays empty.
    on_fileListView_pressed(index);
    ui->fileListView->scrollTo(ui->fileListView->currentIndex());
}

ImageDropdownDialog::~ImageDropdownDialog()
{
    // Detaches the view first, so that it never refers to the deleted model.
    ui->fileListView->setModel(nullptr);
    delete model;
    delete ui;
}

ProjectFile ImageDropdownDialog::getSelectedImage() const
{
    const QModelIndex index = ui->fileListView->currentIndex();
    if (!index.isValid())
        return ProjectFile();
    return PickerItems::recordOf(model->itemFromIndex(index));
}

// setupUi() connects this slot by its name, so renaming it or the list view breaks the connection.
void ImageDropdownDialog::on_fileListView_pressed(const QModelIndex &)
{
    // The pressed row is already current; the keyboard moves the row but not the preview.
    QPixmap pixmap;
    const QString path = getSelectedImage().path;
    if (!path.isEmpty())
        pixmap.loadFromData(ImageListViewModel::readImageBytes(path));
    if (!pixmap.isNull())
        pixmap = pixmap.scaled(ui->thumbImage->size(), Qt::KeepAspectRatio, Qt::FastTransformation);
    // A null pixmap clears the preview when nothing is selected or the image cannot be read.
    ui->thumbImage->setPixmap(pixmap);
}

ProjectFile ImageDropdownDialog::getImage(const QString &caption, const QString &folder,
                                          const QString &pattern, const QString &current)
{
    ImageDropdownDialog dialog(caption, folder, pattern, current, DialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return ProjectFile();
    return dialog.getSelectedImage();
}
