#pragma once

#include <QDialog>
#include <QStringList>

class QStandardItem;
class QStandardItemModel;
class RosterItemDelegate;
class ScenePropertyDialog;

namespace Ui {
class RosterOverrideTable;
}

namespace ruravor {
class CharacterRoster;
}

// "Scene Roster Overrides": one row per character instance of the loaded packs, whose check box
// makes it a roster override of the scene and whose last cell edits its hiring prerequisites.
// The scene properties dialog fills the rows and keeps the prerequisites.
class RosterOverrideTable : public QDialog
{
    Q_OBJECT

public:
    explicit RosterOverrideTable(QWidget *parent = nullptr);
    ~RosterOverrideTable() override;

    // Keeps a copy of the roster, has sceneDialog fill the rows, sizes the dialog to them and
    // installs the prerequisites delegate. Once, after sceneDialog is set.
    void setRoster(const ruravor::CharacterRoster &roster);
    // The item ids of the checked rows, in row order.
    QStringList getCheckedIds() const;
    // The table's copy of the roster; it stays the table's.
    ruravor::CharacterRoster *getRoster() const { return roster; }

    ScenePropertyDialog *sceneDialog = nullptr;
    QStandardItemModel *model = nullptr;
    // Set by every change of a row once filled; never cleared.
    bool modified = false;

private slots:
    void onItemChanged(QStandardItem *item);

private:
    Ui::RosterOverrideTable *ui = nullptr;
    RosterItemDelegate *delegate = nullptr;
    ruravor::CharacterRoster *roster = nullptr;
};
