/*
 * Builds a table from a flat list of items, runs it as a modal dialog and hands back copies.
 * Callers tag items through makeRow() and pass them to showTable(), whose dialog parses each tag,
 * sizes the grid to the largest row and column, and gives the items to the table. rowItems carries
 * the result: the constructor fills it with the placed items, accept() narrows it to column 0, and
 * showTable() copies it before the dialog is deleted.
 */
#include "simpletabledialog.h"

#include "ui_simpletabledialog.h"
#include "windowhelpers.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidgetItem>

namespace {

// The cell an item's tag names: "row-column", both base-10 integers; anything else is no tag.
bool cellFromTag(const QString &tag, int *row, int *column)
{
    const QStringList parts = tag.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return false;
    bool rowOk = false;
    bool columnOk = false;
    *row = parts.at(0).toInt(&rowOk, 10);
    *column = parts.at(1).toInt(&columnOk, 10);
    return rowOk && columnOk;
}

} // namespace

SimpleTableDialog::SimpleTableDialog(QWidget *parent, QString caption, bool showCancel,
                                     QList<QTableWidgetItem *> items, const QStringList *headers)
    : QDialog(parent)
    , ui(new Ui::SimpleTableDialog)
{
    ui->setupUi(this);
    ui->titleLabel->setText(caption);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setVisible(showCancel);

    struct Placement
    {
        QTableWidgetItem *item;
        int row;
        int column;
    };
    QList<Placement> placements;
    int rows = 1;
    int columns = 1;
    for (int i = 0; i < items.size(); ++i) {
        QTableWidgetItem *item = items.at(i);
        int row = i;
        int column = 0;
        if (cellFromTag(item->data(Qt::StatusTipRole).toString(), &row, &column))
            item->setData(Qt::StatusTipRole, QString());
        else {
            // toInt() writes 0 when it fails, so a tag such as "x-3" has left row 0 and column 3;
            // both go back to the item's place in the list.
            row = i;
            column = 0;
        }
        placements.append({ item, row, column });
        // Tags count from 0, so one item tagged "4-2" makes at least 5 rows and 3 columns.
        rows = qMax(rows, row + 1);
        columns = qMax(columns, column + 1);
    }

    QTableWidget *table = ui->tableWidget;
    table->setRowCount(rows);
    table->setColumnCount(columns);
    rowItems = items;
    for (const Placement &placement : placements) {
        // A second item for one cell replaces the first, which must not stay listed once
        // the table has deleted it.
        if (QTableWidgetItem *old = table->takeItem(placement.row, placement.column)) {
            rowItems.removeAll(old);
            delete old;
        }
        table->setItem(placement.row, placement.column, placement.item);
    }

    if (headers && headers->size() == columns) {
        table->setHorizontalHeaderLabels(*headers);
        table->horizontalHeader()->setVisible(true);
    }

    table->resizeColumnsToContents();
    // The minimum size is no smaller than the present size, up to a cap of 1024 by 768: columns of
    // 1200 pixels together ask for 1260 and get 1024.
    const int width = qMin(1024, qMax(table->horizontalHeader()->length() + 60, this->width()));
    const int height = qMin(768, qMax(table->verticalHeader()->length() + 100, this->height()));
    setMinimumSize(width, height);
}

SimpleTableDialog::~SimpleTableDialog()
{
    delete ui;
}

void SimpleTableDialog::makeRow(QTableWidgetItem *item, int row, int column)
{
    item->setData(Qt::StatusTipRole,
                  QString::number(row) + QLatin1Char('-') + QString::number(column));
}

QList<QTableWidgetItem *> SimpleTableDialog::showTable(const QString &caption, bool showCancel,
                                                       QList<QTableWidgetItem *> &items,
                                                       const QStringList *headers)
{
    if (items.isEmpty())
        items.append(new QTableWidgetItem(tr("There's nothing here")));
    auto *dialog = new SimpleTableDialog(DialogParent(), caption, showCancel, items, headers);
    dialog->exec();
    QList<QTableWidgetItem *> copies;
    copies.reserve(dialog->rowItems.size());
    // The copies must exist before the dialog goes, as its table deletes the items it owns.
    for (const QTableWidgetItem *item : std::as_const(dialog->rowItems))
        copies.append(new QTableWidgetItem(*item));
    delete dialog;
    return copies;
}

// Collects by table row, not by list order: items tagged "1-0" and "0-0" come back with the second
// one first.
void SimpleTableDialog::accept()
{
    QList<QTableWidgetItem *> items;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        // A row without an item in its first cell has nothing to hand back.
        if (QTableWidgetItem *item = ui->tableWidget->item(row, 0))
            items.append(item);
    }
    rowItems = items;
    done(1);
}
