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
    explicit ScenePropertyDialog(SceneDocument *scene, QWidget *parent = nullptr);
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
    int hiringSlotCount() const { return hiringSlots; }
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
    bool isHiringContentPack(const QString &id) const { return hiringContentPacks.contains(id); }
    void updateForcedHireCount();
    static int levelForCost(const QMap<int, int> &costs, int cost)
    {
        return HiringTables::levelForCost(costs, cost);
    }
    int averageRosterCost() const;
    void updateAverageRosterCost();
    QString contentPackOfHireable(const QString &id) const { return hiring.packOfHireable(id); }
    QString contentPackOfCharacter(const QString &id) const { return hiring.packOfCharacter(id); }
    bool isRosterOverride(const QString &id) const;
    QList<QTableWidgetItem *> hiringContentPackItems() const;
    QList<QTableWidgetItem *> hireableRosterRows();
    // Appends one row per character (hireable ones first) for the roster override table.
    void fillRosterOverrideModel(QStandardItemModel *model);
    // Takes an accepted block of hiring prerequisites.
    void setHiringPrerequisites(const ruravor::TsBlock &block);
    const ruravor::CharacterRoster &getOverrideRoster() const { return overrideRoster; }

    // --- Forced hires ---
    bool isForcedHireSlotUsed(int slot) const { return forcedHires.isUsed(slot); }
    void refreshForcedHires();
    void setForcedHire(int slot, const QString &id);
    void removeDuplicateForcedHires();

    // --- Results, which takeSceneProperties reads ---
    bool modified = false;
    QString sceneTitle;
    QString sceneSubtitle;
    QString sceneSynopsis;
    QString sceneImage;
    bool sceneRestoreRunnerHealth = false;
    bool sceneContinueButtonSkip = false;
    bool canMoveOutsideCameraRegions = false;
    bool canStartBeforeTriggers = false;
    bool isPersistantHasValue = false;
    bool isPersistant = false;
    int hiringMinimumKarma = 0;
    int hiringMaximumKarma = 0;
    bool showHiringScreenOnSceneLoad = false;
    bool showEquipScreenOnSceneLoad = false;
    bool useHiringCostWarning = false;
    bool overrideHiringAverageCost = false;
    int hiringAverageCost = 0;
    QString hiringPrereqDescription;
    ruravor::TsBlock hiringPrereqConditions;
    QHash<QString, QString> hiringContentPacks; // pack id to pack name
    QStringList rosterOverrideIds;
    bool allowDrawnWeapons = false;
    bool canUseTeamAdvancement = false;
    // One entry per row of the list: a loaded disguise item, or the dialog's copy of a stored
    // definition that no loaded pack has.
    QList<ruravor::ItemDef *> disguiseItems;
    QMenu *disguiseMenu = nullptr;
    QSignalMapper *disguiseMapper = nullptr;
    QList<ruravor::DimensionInformation *> sceneDimensions;
    // Item id to the hiring conditions of that override; the blocks are the dialog's.
    QMap<QString, ruravor::TsBlock *> overridePrerequisites;

    // --- Working state ---
    QStandardItemModel *dimensionModel = nullptr;
    int selectedDimensionRow = -1;
    int dimensionCount = 0;
    int forcedHireCount = 0;
    int hiringSlots = 0;
    HiringTables hiring; // hireableCharacters, otherCharacters, characterInstances
    ForcedHireSlots forcedHires; // forcedHireIds and the slots in use
    bool forcedHiresReady = false;
    QComboBox *forcedHireComboBoxes[ForcedHireSlots::Count] = {};
    QWidget *forcedHireSlotWidgets[ForcedHireSlots::Count] = {};
    ContentPackRegistryTable contentPackRegistryCopy;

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
    // Edits a copy of block in the trigger popup; the edited block when the popup is accepted,
    // null when it is not.
    std::unique_ptr<ruravor::TsBlock> runConditionsPopup(const ruravor::TsBlock &block);
    static QMap<int, int> hiringCosts();

    Ui::ScenePropertyDialog *ui = nullptr;
    SceneDocument *m_scene = nullptr;
    ruravor::CharacterRoster overrideRoster;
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
