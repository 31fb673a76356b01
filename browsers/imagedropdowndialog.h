#pragma once

#include "projectfile.h"

#include <QDialog>

class ImageListViewModel;
class QModelIndex;

namespace Ui {
class ImageDropdownDialog;
}

// Lets the user choose one image of the loaded packs from a list of icons, with a preview.
class ImageDropdownDialog : public QDialog
{
    Q_OBJECT

public:
    // The images below folder whose paths match pattern; the one whose base name is the part
    // of current after its last "/" starts selected.
    ImageDropdownDialog(const QString &caption, const QString &folder, const QString &pattern,
                        const QString &current, QWidget *parent = nullptr);
    ~ImageDropdownDialog() override;

    // Runs the dialog on the main window: the chosen image, or the empty record.
    static ProjectFile getImage(const QString &caption, const QString &folder,
                                const QString &pattern, const QString &current);

    ProjectFile getSelectedImage() const;

private slots:
    void on_fileListView_pressed(const QModelIndex &index);

private:
    Ui::ImageDropdownDialog *ui = nullptr;
    ImageListViewModel *model = nullptr;
};
