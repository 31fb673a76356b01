#pragma once

#include "teamrelations.h"

#include <QMap>
#include <QWidget>

class QStandardItemModel;
class ScenePropertyDialog;
class TeamMatrixDelegate;

namespace Ui {
class TeamRelationMatrix;
}

// The scene's teams as a square table: row and column titles are the team names, the cell of
// row A and column B is how team A regards team B (0 "Neutral", 1 "Enemy"). Row 0 and column 0
// hold the titles; the corner holds 0 and is never shown.
class TeamRelationMatrix : public QWidget
{
    Q_OBJECT

public:
    // On the title cell of column 0: the team's place in the record last set, -1 for a team
    // added since. The old-to-new index map is read from it.
    static constexpr int OriginalIndexRole = Qt::UserRole + 1;

    explicit TeamRelationMatrix(QWidget *parent = nullptr);
    ~TeamRelationMatrix() override;

    void setTeamRelations(const TeamRelations &relations);
    TeamRelations teamRelations() const;
    // Each team of the record last set, by its old place, to its place now; -1 once removed.
    QMap<int, int> teamIndexMap() const;

    // Raises the dialog's modified flag, when the matrix is shown by one.
    void markModified();

    QStandardItemModel *relationModel = nullptr;
    ScenePropertyDialog *propertyDialog = nullptr;

private slots:
    void on_addButton_pressed();
    void on_removeButton_pressed();

private:
    Ui::TeamRelationMatrix *ui = nullptr;
    TeamMatrixDelegate *delegate = nullptr;
    int m_loadedTeams = 0;
};
