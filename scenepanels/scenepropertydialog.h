#pragma once

#include "contentpackregistry.h"
#include "forcedhireslots.h"
#include "hiringtables.h"
#include "namechanges.h"
#include "ruravor.pb.h"
#include "scenenamewalk.h"
#include "teamrelations.h"

#include <memory>
#include <vector>

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QComboBox;
class QItemSelection;
class QKeyEvent;
class QMenu;
class QSignalMapper;
class QStandardItem;
class QStandardItemModel;
class QTableWidgetItem;
class PackContext;
class SceneDocument;
class SceneSettings;
struct SceneProperties;

namespace Ui {
class ScenePropertyDialog;
}

// "Scene Properties": the scene-level settings of the open scene (titles, loading image, flags,
// hiring, forced hires and roster overrides, disguises, teams, dimensions) edited on copies.
// initFromScene fills them; applyToScene hands an accepted dialog's results to the scene.
class ScenePropertyDialog : public QDialog
{
    Q_OBJECT

public:
    // The settings of scene, which outlives the dialog. Not owned.
    // Over scene as edited in pack, whose characters, hiring costs and disguises it offers (none
    // without a pack).
    ScenePropertyDialog(SceneDocument *scene, PackContext *pack, QWidget *parent = nullptr);
    ~ScenePropertyDialog() override;

    SceneDocument *scene() const { return m_scene; }
    void initFromScene();
    // Rejecting with changes asks first; a refusal keeps the dialog open.
    void done(int result) override;
    // The scene takes the accepted dialog's results, as one step when the user changed
    // something; what still names a team or dimension gone from the scene is said in a box.
    void applyToScene();

protected:
    // Return in a text or number field commits that field; it does not close the dialog.
    void keyPressEvent(QKeyEvent *event) override;

public:
    // --- Results computed on demand ---
    int hiringSlotCount() const { return m_hiringSlots; }
    // The character roster to hand back, owned by the caller; null without any entry.
    ruravor::CharacterRoster *forcedHiresRoster() const;
    // The roster overrides to hand back, owned by the caller; never null.
    ruravor::CharacterRoster *rosterOverrides() const;
    TeamRelations teamRelations() const;
    // Each team of the scene, by its old index, to its index now; -1 for a removed team.
    QMap<int, int> teamIndexMap() const;
    // The hire-from packs: the scene's in their stored order, then the newly chosen ones.
    QStringList hireFromContentPackIds() const;
    // How the names of teams and dimensions changed, for the objects and scripts that name
    // them. Read before takeSceneDimensions.
    NameChanges teamNameChanges() const;
    NameChanges dimensionNameChanges() const;
    // Hands the dimension copies over to the caller, which then owns them.
    QList<ruravor::DimensionInformation *> takeSceneDimensions();
    // Every result as the scene takes it; the dimension copies go with it.
    SceneProperties takeSceneProperties();

    // --- Uses of teams and dimensions ---
    // Before a team or dimension of the scene goes from its list: when the scene's scripts,
    // objects or conversations still use it, says so and asks; false keeps it. storedName is
    // its name in the scene; an empty name (added in the dialog) is used by nothing.
    bool confirmNameRemoval(SceneNameKind kind, const QString &storedName);
    // A team's name in the scene, by its place there.
    QString storedTeamName(int index) const { return m_storedTeamNames.value(index); }
    // "Find Uses" of a team or dimension of the scene, by its name in the scene.
    void showNameUses(SceneNameKind kind, const QString &storedName);
    // The context menu of a team's title cell or a dimension's row; null elsewhere. The caller
    // owns it.
    QMenu *createTeamMenu(const QModelIndex &index);
    QMenu *createDimensionMenu(const QModelIndex &index);

    // --- Lookups and shared hiring operations ---
    QString contentPackIdByName(const QString &name) const;
    bool isHiringContentPack(const QString &id) const { return m_hiringContentPacks.contains(id); }
    void updateForcedHireCount();
    static int levelForCost(const QMap<int, int> &costs, int cost)
    {
        return HiringTables::levelForCost(costs, cost);
    }
    int averageRosterCost() const;
    void updateAverageRosterCost();
    QString contentPackOfHireable(const QString &id) const { return m_hiring.packOfHireable(id); }
    QString contentPackOfCharacter(const QString &id) const { return m_hiring.packOfCharacter(id); }
    bool isRosterOverride(const QString &id) const;
    QList<QTableWidgetItem *> hiringContentPackItems() const;
    QList<QTableWidgetItem *> hireableRosterRows();
    // Appends one row per character (hireable ones first) for the roster override table.
    void fillRosterOverrideModel(QStandardItemModel *model);
    // Takes an accepted block of hiring prerequisites.
    void setHiringPrerequisites(const ruravor::TsBlock &block);
    const ruravor::CharacterRoster &getOverrideRoster() const { return m_overrideRoster; }

    // --- The results as they stand ---
    // Whether the user changed anything the dialog hands back.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    QString sceneTitle() const { return m_sceneTitle; }
    int hiringAverageCost() const { return m_hiringAverageCost; }
    const ruravor::TsBlock &hiringPrerequisites() const { return m_hiringPrereqConditions; }
    // The hire-from packs chosen, pack id to pack name.
    const QHash<QString, QString> &hiringContentPacks() const { return m_hiringContentPacks; }
    QStringList rosterOverrideIds() const { return m_rosterOverrideIds; }
    void setRosterOverrideIds(const QStringList &ids) { m_rosterOverrideIds = ids; }
    // The hiring conditions of one override; null when it has none.
    const ruravor::TsBlock *overridePrerequisites(const QString &id) const
    {
        return m_overridePrerequisites.value(id, nullptr);
    }
    // The dialog keeps a copy of block as the override's conditions.
    void setOverridePrerequisites(const QString &id, const ruravor::TsBlock &block);
    // The characters the hiring pages offer, as collected when the dialog was filled.
    HiringTables &hiringTables() { return m_hiring; }
    int selectedDimensionRow() const { return m_selectedDimensionRow; }
    // The menu of the disguise add button.
    QMenu *disguiseMenu() const { return m_disguiseMenu; }

    // --- Forced hires ---
    bool isForcedHireSlotUsed(int slot) const { return m_forcedHires.isUsed(slot); }
    void refreshForcedHires();
    void setForcedHire(int slot, const QString &id);
    void removeDuplicateForcedHires();

private slots:
    void on_TitleBox_textEdited(const QString &text);
    void on_SubtitleBox_textEdited(const QString &text);
    void on_SynopsisBox_textChanged();
    void on_restoreRunnerHealthCheckBox_clicked(bool checked);
    void on_continueButtonCheckBox_clicked(bool checked);
    void on_cameraMovementCheckBox_clicked(bool checked);
    void on_startBeforeTriggersCheckBox_clicked(bool checked);
    void on_scenePersistentHasValueCheckBox_clicked(bool checked);
    void on_scenePersistentGetValueCheckBox_clicked(bool checked);
    void on_allowWeaponsBox_clicked(bool checked);
    void on_sceneCanUseAdvancement_clicked(bool checked);
    void on_imageSelectBtn_clicked();

    void on_showHiringScreenLoadCheckBox_stateChanged(int state);
    void on_showEquipScreenLoadCheckBox_stateChanged(int state);
    void on_HiringDescriptionBox_textChanged(const QString &text);
    void on_karmaMinComboBox_currentIndexChanged(int index);
    void on_karmaMaxComboBox_currentIndexChanged(int index);
    void on_rosterUseCostCheckbox_stateChanged(int state);
    void on_rosterCostCheckBox_stateChanged(int state);
    void on_rosterCostSpinBox_valueChanged(int value);
    void on_hiringPrerequisitesButton_clicked();
    void on_hiringContentPacksButton_clicked();
    void on_hiringOverridesButton_clicked();
    void on_hiringRosterButton_clicked();

    void on_hiringSlotsSpinBox_valueChanged(int value);
    void on_forcedHiringComboBox_2_currentIndexChanged(int index);
    void on_forcedHiringComboBox_3_currentIndexChanged(int index);
    void on_forcedHiringComboBox_4_currentIndexChanged(int index);
    void on_addForcedHiringButton_clicked();
    void on_removeForcedHiringButton_clicked();

    void on_disguiseAdd_clicked();
    void on_disguiseRemove_clicked();
    void refreshDisguiseList();
    void initDisguiseItemMenu();
    void disguiseCurrentRowChanged(int row);

    void slot_DimensionSelectionChanged(const QItemSelection &selected,
                                        const QItemSelection &deselected);
    void dimensionDataChanged(QStandardItem *item);
    void on_DimensionAddButton_clicked();
    void on_DimensionRemoveButton_clicked();

private:
    // Connected to the disguise mapper, not by name: no widget carries its name.
    void on_disguiseItemMenuSelected(const QString &id);
    void fillGeneralSettings(const SceneSettings &settings);
    void fillDisguises(const SceneSettings &settings);
    void fillDimensions(const SceneDocument &scene);
    void fillHiring(const SceneSettings &settings);
    void fillLevelChoices(int minimum, int maximum);
    void collectCharacters();
    void fillOverrides(const SceneSettings &settings);
    void fillCostSettings(const SceneSettings &settings);
    void showCostWidgets();
    bool defaultDimensionSelected() const;
    void updateDimensionRemoveButton();
    void addDimensionRow(const ruravor::DimensionInformation *dimension);
    void setKarmaFromCombo(int *member, QComboBox *combo, int index);
    // Every result the dialog hands back, in one comparable form.
    QByteArray resultState() const;
    // No two dimensions share a name; else says so, on their page, and false.
    bool dimensionNamesDistinct();
    // Edits a copy of block in the trigger popup; the edited block when the popup is accepted,
    // null when it is not.
    std::unique_ptr<ruravor::TsBlock> runConditionsPopup(const ruravor::TsBlock &block);
    QMap<int, int> hiringCosts() const;

    // --- Results, which takeSceneProperties reads ---
    bool m_modified = false;
    QString m_sceneTitle;
    QString m_sceneSubtitle;
    QString m_sceneSynopsis;
    QString m_sceneImage;
    bool m_sceneRestoreRunnerHealth = false;
    bool m_sceneContinueButtonSkip = false;
    bool m_canMoveOutsideCameraRegions = false;
    bool m_canStartBeforeTriggers = false;
    bool m_isPersistantHasValue = false;
    bool m_isPersistant = false;
    int m_hiringMinimumKarma = 0;
    int m_hiringMaximumKarma = 0;
    bool m_showHiringScreenOnSceneLoad = false;
    bool m_showEquipScreenOnSceneLoad = false;
    bool m_useHiringCostWarning = false;
    bool m_overrideHiringAverageCost = false;
    int m_hiringAverageCost = 0;
    QString m_hiringPrereqDescription;
    ruravor::TsBlock m_hiringPrereqConditions;
    QHash<QString, QString> m_hiringContentPacks; // pack id to pack name
    QStringList m_rosterOverrideIds;
    bool m_allowDrawnWeapons = false;
    bool m_canUseTeamAdvancement = false;
    // One entry per row of the list: a loaded disguise item, or the dialog's copy of a stored
    // definition that no loaded pack has.
    QList<ruravor::ItemDef *> m_disguiseItems;
    QMenu *m_disguiseMenu = nullptr;
    QSignalMapper *m_disguiseMapper = nullptr;
    QList<ruravor::DimensionInformation *> m_sceneDimensions;
    // Item id to the hiring conditions of that override; the blocks are the dialog's.
    QMap<QString, ruravor::TsBlock *> m_overridePrerequisites;

    // --- Working state ---
    QStandardItemModel *m_dimensionModel = nullptr;
    int m_selectedDimensionRow = -1;
    int m_dimensionCount = 0;
    int m_forcedHireCount = 0;
    int m_hiringSlots = 0;
    HiringTables m_hiring; // hireableCharacters, otherCharacters, characterInstances
    ForcedHireSlots m_forcedHires; // forcedHireIds and the slots in use
    bool m_forcedHiresReady = false;
    QComboBox *m_forcedHireComboBoxes[ForcedHireSlots::Count] = {};
    QWidget *m_forcedHireSlotWidgets[ForcedHireSlots::Count] = {};
    ContentPackRegistryTable m_contentPackRegistryCopy;

    Ui::ScenePropertyDialog *ui = nullptr;
    SceneDocument *m_scene = nullptr;
    PackContext *const m_pack;
    ruravor::CharacterRoster m_overrideRoster;
    // The scene's override entries and hire-from packs as stored, for the hand-back.
    ruravor::CharacterRoster m_storedOverrides;
    QStringList m_storedHirePacks;
    // Ids whose prerequisites an accepted override table changed.
    QSet<QString> m_editedPrerequisites;
    QMenu *m_disguiseSubMenu = nullptr;
    // The results as filled: a Cancel asks only when they differ now.
    QByteArray m_filledState;
    QStringList m_storedTeamNames;
    QStringList m_storedDimensionNames;
    // For each entry of sceneDimensions, its place in m_storedDimensionNames; -1 when added.
    QList<int> m_dimensionOrigins;
    std::vector<std::unique_ptr<ruravor::ItemDef>> m_unresolvedDisguises;
    // The window's loaded items that disguiseItems points to, kept across a reload.
    std::vector<std::shared_ptr<const void>> m_keptDataLists;
};
