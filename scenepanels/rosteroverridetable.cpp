/*
 * Shows roster overrides as a table of checkable rows whose content comes from the scene dialog.
 * The constructor builds model and delegate, setRoster copies the roster, has the rows filled and
 * fits the dialog to them, and getCheckedIds reads the result from the first column. Edits just
 * raise a flag.
 */
#include "rosteroverridetable.h"

#include "rosteritemdelegate.h"
#include "ruravor.pb.h"
#include "scenepropertydialog.h"
#include "ui_rosteroverridetable.h"

#include <QDebug>
#include <QHeaderView>
#include <QStandardItemModel>

RosterOverrideTable::RosterOverrideTable(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::RosterOverrideTable)
{
    ui->setupUi(this);
    delegate = new RosterItemDelegate(this);
    delegate->table = this;
    model = new QStandardItemModel(this);
    model->setHorizontalHeaderLabels(
        { tr("ID"), tr("Character Name"), tr("Content Pack"), tr("Prerequisites") });
    ui->tableView->setModel(model);
    ui->tableView->resizeColumnsToContents();
    roster = new ruravor::CharacterRoster;
    connect(model, &QStandardItemModel::itemChanged, this, &RosterOverrideTable::onItemChanged);
}

RosterOverrideTable::~RosterOverrideTable()
{
    // Model and delegate are children of the dialog and go with it; these two have no parent.
    delete ui;
    delete roster;
}

void RosterOverrideTable::setRoster(const ruravor::CharacterRoster &source)
{
    // MergeFrom appends to repeated fields, so the old entries are cleared first.
    roster->Clear();
    roster->MergeFrom(source);
    if (sceneDialog)
        sceneDialog->fillRosterOverrideModel(model);

    const QSize current = size();
    QTableView *view = ui->tableView;
    view->resizeColumnsToContents();
    // At least the current size, at most 1024 by 768: columns 700 wide give 760 in a dialog of
    // 640, and columns 1200 wide give 1024.
    const int width = qMin(1024, qMax(view->horizontalHeader()->length() + 60, current.width()));
    const int height = qMin(768, qMax(view->verticalHeader()->length() + 100, current.height()));
    setMinimumSize(width, height);
    view->setItemDelegateForColumn(RosterItemDelegate::PrerequisitesColumn, delegate);
}

QStringList RosterOverrideTable::getCheckedIds() const
{
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem *item = model->item(row, 0);
        if (item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked)
            ids.append(item->data(Qt::WhatsThisRole).toString());
    }
    return ids;
}

void RosterOverrideTable::onItemChanged(QStandardItem *item)
{
    qDebug().noquote() << QStringLiteral("modified: %1 %2").arg(item->row()).arg(item->column());
    modified = true;
}
