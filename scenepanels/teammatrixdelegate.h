#pragma once

#include "namefield.h"

class QTableView;
class TeamRelationMatrix;

// Draws and edits the cells of the team relation matrix: nothing on the diagonal, plain text
// with a line edit for the team names, an icon with a Neutral/Enemy combo box for relations.
// A team's name follows the scene names' rule; the names are taken together at OK, so no
// cell is refused for a name another row has meanwhile.
class TeamMatrixDelegate : public NameRuleDelegate
{
public:
    explicit TeamMatrixDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    QTableView *tableView = nullptr;
    TeamRelationMatrix *matrix = nullptr;

    static QString neutralIcon()
    {
        return QStringLiteral(":/images/resources/user-silhouette-question.png");
    }
    static QString enemyIcon() { return QStringLiteral(":/images/resources/target.png"); }
};
