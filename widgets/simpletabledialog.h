#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QTableWidgetItem;

namespace Ui {
class SimpleTableDialog;
}

// Shows a caption above a table of the caller's items, optionally with check boxes to
// toggle, and hands the items back. An item may ask for its cell with a "row-column" tag in
// its status tip.
class SimpleTableDialog : public QDialog
{
    Q_OBJECT

public:
    // The table takes ownership of the items. headers are shown only when they match the
    // number of columns.
    SimpleTableDialog(QWidget *parent, QString caption, bool showCancel,
                      QList<QTableWidgetItem *> items, const QStringList *headers);
    ~SimpleTableDialog() override;

    // Tags the item for the cell (row, column).
    static void makeRow(QTableWidgetItem *item, int row, int column);
    // Runs the dialog modally over the main window and returns copies, owned by the caller,
    // of the items of column 0. The items in the list go to the dialog and are deleted with
    // it: the caller must not use them afterwards. An empty list gains a placeholder item.
    static QList<QTableWidgetItem *> showTable(const QString &caption, bool showCancel,
                                               QList<QTableWidgetItem *> &items,
                                               const QStringList *headers);

protected slots:
    void accept() override;

private:
    Ui::SimpleTableDialog *ui;
    QList<QTableWidgetItem *> rowItems;
};
