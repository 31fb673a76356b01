/*
 * Keeps the team table in a QStandardItemModel in which team i of the record has its title at both
 * row i + 1 and column i + 1. Loading fills the model, the two buttons add or remove a team's row
 * and column as a pair, and reading back walks the model from row 1. The place stored on each row
 * title survives edits and removals, and teamIndexMap compares it with the present row.
 */
#include "teamrelationmatrix.h"

#include "scenepropertydialog.h"
#include "teammatrixdelegate.h"
#include "ui_teamrelationmatrix.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>

namespace {

// Serves every matrix of the run, so that new teams of later dialogs get new numbers.
int g_newTeamCounter = 0;

QStandardItem *numberItem(int value)
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::EditRole);
    return item;
}

} // namespace

TeamRelationMatrix::TeamRelationMatrix(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TeamRelationMatrix)
{
    ui->setupUi(this);
    delegate = new TeamMatrixDelegate(this);
    relationModel = new QStandardItemModel(this);
    ui->TeamRelationTable->setModel(relationModel);
    ui->TeamRelationTable->setItemDelegate(delegate);
    delegate->tableView = ui->TeamRelationTable;
    delegate->matrix = this;
    // The corner must exist before the first team is added: it makes the row count 1, which is the
    // new team's row and column number.
    relationModel->appendRow(numberItem(0));
}

TeamRelationMatrix::~TeamRelationMatrix()
{
    delete ui;
}

void TeamRelationMatrix::setTeamRelations(const TeamRelations &relations)
{
    relationModel->clear();
    relationModel->appendRow(numberItem(0));
    for (int i = 0; i < relations.teamNames.size(); ++i) {
        const QString &name = relations.teamNames.at(i);
        QList<QStandardItem *> row;
        auto *title = new QStandardItem(name);
        title->setData(i, OriginalIndexRole);
        row.append(title);
        // A team without a relation row gets only its title here, since value(i) yields an empty
        // list.
        for (int value : relations.relationRows.value(i))
            row.append(numberItem(value));
        relationModel->appendRow(row);
        // With 3 teams of 3 values each, the first row already widens the table to 4 columns. A
        // column title is set only where the column exists, so it never widens the table itself.
        if (relationModel->columnCount() > i + 1)
            relationModel->setItem(0, i + 1, new QStandardItem(name));
    }
    m_loadedTeams = int(relations.teamNames.size());
}

TeamRelations TeamRelationMatrix::teamRelations() const
{
    TeamRelations relations;
    for (int row = 1; row < relationModel->rowCount(); ++row) {
        relations.teamNames.append(relationModel->index(row, 0).data().toString());
        QList<int> values;
        // Every row is read to the full column count, and a cell without an item reads as 0, so
        // all rows come out equally long.
        for (int column = 1; column < relationModel->columnCount(); ++column)
            values.append(relationModel->index(row, column).data(Qt::EditRole).toInt());
        relations.relationRows.append(values);
    }
    return relations;
}

QMap<int, int> TeamRelationMatrix::teamIndexMap() const
{
    QMap<int, int> map;
    // Each loaded team starts as removed, and the rows still present overwrite that. If the second
    // of 3 teams was removed, the result is 0 to 0, 1 to -1, 2 to 1. Added teams carry -1 and are
    // passed over.
    for (int i = 0; i < m_loadedTeams; ++i)
        map.insert(i, -1);
    for (int row = 1; row < relationModel->rowCount(); ++row) {
        bool known = false;
        const int original = relationModel->index(row, 0).data(OriginalIndexRole).toInt(&known);
        if (known && original >= 0 && original < m_loadedTeams)
            map.insert(original, row - 1);
    }
    return map;
}

void TeamRelationMatrix::markModified()
{
    if (propertyDialog)
        propertyDialog->setModified(true);
}

void TeamRelationMatrix::on_addButton_pressed()
{
    // With 3 teams the count is 4, corner row included, so the new team takes row 4 and column 4
    // and its row needs 5 items. Older rows get no item in the new column; they read as 0.
    const int k = relationModel->rowCount();
    const QString name = tr("New Team %1").arg(++g_newTeamCounter);
    QList<QStandardItem *> row;
    for (int i = 0; i <= k; ++i)
        row.append(numberItem(0));
    row.first()->setText(name);
    row.first()->setData(-1, OriginalIndexRole);
    relationModel->appendRow(row);
    relationModel->setItem(0, k, new QStandardItem(name));
    markModified();
}

void TeamRelationMatrix::on_removeButton_pressed()
{
    const QModelIndexList selected = ui->TeamRelationTable->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || selected.first().row() == 0)
        return;
    // The team whose row holds the cell goes, whatever the cell's column.
    const int row = selected.first().row();
    // A team the scene still uses is removed only when the user says so.
    if (propertyDialog) {
        bool known = false;
        // The question goes by the team's loaded place, as its title may have been edited since. A
        // team added in this table has no such place and goes without asking.
        const int original = relationModel->index(row, 0).data(OriginalIndexRole).toInt(&known);
        if (known && original >= 0 && original < m_loadedTeams
            && !propertyDialog->confirmNameRemoval(SceneNameKind::Team,
                                                   propertyDialog->storedTeamName(original)))
            return;
    }
    // Column and row of the same number go together, or the titles and the diagonal would no
    // longer line up.
    relationModel->removeColumn(row);
    relationModel->removeRow(row);
    markModified();
}
