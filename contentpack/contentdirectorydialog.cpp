/*
 * Shows the search folders in a list widget and lets the user add, remove, reorder or reset them.
 * The same paths are held a second time in directories, which serves the duplicate check and the
 * picker's starting folder. Adding, removing and resetting must therefore change both, while
 * moving a row changes the widget alone, and for that reason the result is read from the widget.
 */
#include "contentdirectorydialog.h"

#include "standardfolders.h"
#include "ui_contentdirectorydialog.h"

#include <QFileDialog>
#include <QPushButton>

ContentDirectoryDialog::ContentDirectoryDialog(const QStringList &directories, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ContentDirectoryDialog)
{
    ui->setupUi(this);
    ui->projectDirectoryListWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const QString &directory : directories)
        appendDirectory(directory);
}

ContentDirectoryDialog::~ContentDirectoryDialog()
{
    delete ui;
}

QStringList ContentDirectoryDialog::getDirectories() const
{
    QStringList result;
    const QListWidget *list = ui->projectDirectoryListWidget;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->text());
    return result;
}

void ContentDirectoryDialog::appendDirectory(const QString &directory)
{
    ui->projectDirectoryListWidget->addItem(directory);
    directories.append(directory);
}

void ContentDirectoryDialog::on_addDirectoryButton_clicked()
{
    const QString start =
        directories.isEmpty() ? DuskwirelDocumentsContentPackPath() : directories.constLast();
    const QString chosen = QFileDialog::getExistingDirectory(
        this, tr("Please select an additional location to search for Content Packs."), start,
        QFileDialog::ShowDirsOnly);
    // The picker returns an empty string when it is cancelled.
    if (chosen.isEmpty())
        return;
    // Paths are case-sensitive here: Packs and packs are two folders.
    if (directories.contains(chosen, Qt::CaseSensitive))
        return;
    appendDirectory(chosen);
}

void ContentDirectoryDialog::on_removeDirectoryButton_clicked()
{
    const QList<QListWidgetItem *> selected = ui->projectDirectoryListWidget->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem *item = selected.constFirst();
    // Copied first, because the text goes with the item. Deleting a QListWidgetItem also takes it
    // out of its list.
    const QString text = item->text();
    delete item;
    directories.removeOne(text);
}

void ContentDirectoryDialog::moveCurrent(int offset)
{
    QListWidget *list = ui->projectDirectoryListWidget;
    const int row = list->currentRow();
    const int target = row + offset;
    // The current row is -1 when there is none. In a list of three, row 2 moved down would give 3
    // and is refused.
    if (row < 0 || target < 0 || target >= list->count())
        return;
    // Taking the item out shifts the rows after it, and the target still fits: A, B, C with A
    // moved down becomes B, C and then B, A, C.
    QListWidgetItem *item = list->takeItem(row);
    list->insertItem(target, item);
    // Keeps the moved folder current, so that pressing the button again moves it further.
    list->setCurrentItem(item);
}

void ContentDirectoryDialog::on_upButton_clicked()
{
    moveCurrent(-1);
}

void ContentDirectoryDialog::on_downButton_clicked()
{
    moveCurrent(1);
}

void ContentDirectoryDialog::on_buttonBox_clicked(QAbstractButton *button)
{
    // Recognised by role, not by its (translatable) text.
    if (ui->buttonBox->standardButton(button) != QDialogButtonBox::RestoreDefaults)
        return;
    ui->projectDirectoryListWidget->clear();
    directories.clear();
    appendDirectory(UserDataContentPackPath());
    appendDirectory(StreamingAssetsContentPackPath());
}
