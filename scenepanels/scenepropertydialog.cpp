// Scene Properties itself: filled from the scene, and its pages' edits of the copies.
#include "scenepropertydialog.h"

#include "closequestion.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackvalidation.h"
#include "editorwindow.h"
#include "fieldkeys.h"
#include "hiringlog.h"
#include "imagedropdowndialog.h"
#include "namefield.h"
#include "namerule.h"
#include "overridereadback.h"
#include "packcontext.h"
#include "rosteroverridetable.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenenameusesdialog.h"
#include "scenesettings.h"
#include "scenewindow.h"
#include "simpletabledialog.h"
#include "stringconversion.h"
#include "teamrelationmatrix.h"
#include "triggereditorpopup.h"
#include "triggermodel.h"
#include "ui_scenepropertydialog.h"
#include "windowhelpers.h"

#include <QAbstractSpinBox>
#include <QDataStream>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QSignalBlocker>
#include <QSignalMapper>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidgetItem>

namespace {

// The numbers are the cells' places in the rows addDimensionRow builds and in the header labels of
// fillDimensions. dimensionDataChanged picks the field to write by them, so all three must change
// together.
enum DimensionColumn { NameColumn = 0, TurnsColumn = 1, HeatColumn = 2 };

// The starting heat is a number: a spin box, so that the cell never shows text the dimension
// does not hold. A cell without a heat stays without one unless the user changes the value.
class HeatDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The "edited" property is how setModelData later tells a value the user set from the 0 an
    // empty cell opens with. The range and the three decimals are the limits of what a cell can
    // take.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setFrame(false);
        spin->setDecimals(3);
        spin->setRange(-1000000.0, 1000000.0);
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin,
                         [spin] { spin->setProperty("edited", true); });
        return spin;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *spin = static_cast<QDoubleSpinBox *>(editor);
        // Without the blocker this setValue would emit valueChanged and mark the editor as edited
        // before the user touched it, and opening and leaving an empty cell would then store a
        // heat.
        const QSignalBlocker blocker(spin);
        spin->setValue(index.data(Qt::EditRole).toDouble());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *spin = static_cast<QDoubleSpinBox *>(editor);
        // Text still being typed is turned into the value first, so that the check and the write
        // below see what the field shows.
        spin->interpretText();
        // A cell without a heat opens at 0.000. Closed as it was, it returns here and the
        // dimension stays without a heat; with 2.5 entered, the property is set and 2.5 goes to
        // the model. A cell that already has a heat is written back in either case.
        if (!index.data(Qt::EditRole).isValid() && !spin->property("edited").toBool())
            return;
        model->setData(index, float(spin->value()), Qt::EditRole);
    }
};

// The one dimension name the table treats as fixed. The checks for renaming, taking the name and
// removing all compare with this text, which is not translated because it is stored in the scene.
const QString &defaultDimensionName()
{
    static const QString name = QStringLiteral("Default");
    return name;
}

} // namespace

// Wires the dialog without filling it: initFromScene does that. The pages edit members and copies,
// not the scene, and each edit raises m_modified; done compares the results with the filled state
// before it drops them, and takeSceneProperties collects them on OK. The scene and pack are kept
// as plain pointers, and the methods that use the pack cope with a null one.
ScenePropertyDialog::ScenePropertyDialog(SceneDocument *scene, PackContext *pack, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ScenePropertyDialog)
    , m_scene(scene)
    , m_pack(pack)
{
    // setupUi also connects the slots named on_<widget>_<signal> by their names. Renaming a widget
    // or such a slot breaks the connection without a compile error, and the slots are live before
    // any filling, which is why the fill methods block signals.
    ui->setupUi(this);
    // The form's numbers 2, 3 and 4 stand for slots 0, 1 and 2. From here on the code uses slot
    // numbers, and the three currentIndexChanged slots further down repeat this mapping.
    m_forcedHireComboBoxes[0] = ui->forcedHiringComboBox_2;
    m_forcedHireComboBoxes[1] = ui->forcedHiringComboBox_3;
    m_forcedHireComboBoxes[2] = ui->forcedHiringComboBox_4;
    m_forcedHireSlotWidgets[0] = ui->forcedHiringWidget_2;
    m_forcedHireSlotWidgets[1] = ui->forcedHiringWidget_3;
    m_forcedHireSlotWidgets[2] = ui->forcedHiringWidget_4;
    ui->forcedCountLabel->hide();
    // A copy by value, so the pack names looked up while the dialog is open all come from one
    // state of the registry.
    m_contentPackRegistryCopy = *ContentPackRegistry();

    // Teams and dimensions have no rows in the Scene Data dock: their uses are found here.
    if (auto *teams =
            ui->teamMatrix->findChild<QTableView *>(QStringLiteral("TeamRelationTable"))) {
        // The table is found by its object name. If the matrix has no such child, the teams simply
        // get no menu.
        teams->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(teams, &QWidget::customContextMenuRequested, this,
                [this, teams](const QPoint &pos) {
                    // The menu is built anew for each request and freed when the lambda ends. exec
                    // returns only after the chosen action has run, so the action can still use
                    // it. A null menu means that the clicked cell has nothing to offer.
                    std::unique_ptr<QMenu> menu(createTeamMenu(teams->indexAt(pos)));
                    if (menu)
                        menu->exec(teams->viewport()->mapToGlobal(pos));
                });
    }
    ui->DimensionTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->DimensionTableView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) {
                std::unique_ptr<QMenu> menu(
                    createDimensionMenu(ui->DimensionTableView->indexAt(pos)));
                if (menu)
                    menu->exec(ui->DimensionTableView->viewport()->mapToGlobal(pos));
            });
}

// m_sceneDimensions holds only what takeSceneDimensions has not handed over, so after OK nothing
// is freed twice. The disguise items are not deleted here, as they belong to the window or to
// m_unresolvedDisguises.
ScenePropertyDialog::~ScenePropertyDialog()
{
    // The model is a child of the dialog and outlives this body. Cutting its signals first keeps
    // dimensionDataChanged from reaching the copies freed below.
    if (m_dimensionModel)
        disconnect(m_dimensionModel, nullptr, this, nullptr);
    qDeleteAll(m_sceneDimensions);
    qDeleteAll(m_overridePrerequisites);
    delete ui;
}

// ---- Filling ----

void ScenePropertyDialog::initFromScene()
{
    // Meant to run once per dialog: the fill methods append rows, names and level choices and make
    // new connections without clearing earlier ones. Without a scene the dialog stays unfilled.
    const SceneDocument *scene = m_scene;
    if (!scene)
        return;
    const SceneSettings &settings = scene->sceneModel()->settings();
    fillGeneralSettings(settings);
    fillDisguises(settings);

    m_allowDrawnWeapons = settings.allowDrawnWeapons;
    m_canUseTeamAdvancement = settings.canUseTeamAdvancement;
    ui->allowWeaponsBox->setChecked(m_allowDrawnWeapons);
    ui->sceneCanUseAdvancement->setChecked(m_canUseTeamAdvancement);

    const TeamRelations teams = scene->sceneModel()->teamRelations();
    // The names as the scene has them now. Later renames change only the matrix, so this list is
    // what an original team index refers to in teamNameChanges, confirmNameRemoval and
    // createTeamMenu.
    m_storedTeamNames = teams.teamNames;
    ui->teamMatrix->setTeamRelations(teams);
    // The matrix gets a way back to this dialog once its relations are set.
    ui->teamMatrix->propertyDialog = this;

    fillDimensions(*scene);
    fillHiring(settings);

    ui->tabWidget->setCurrentIndex(0);
    // Must come after all the filling, since setting widgets can run the edit slots; a computed
    // average cost, for example, goes through the spin box and raises the flag.
    m_modified = false;
    // Taken last, so that it includes what filling derived, such as a slot count raised to the
    // forced hires. Those values then do not count as an edit when the dialog closes.
    m_filledState = resultState();
}

void ScenePropertyDialog::fillGeneralSettings(const SceneSettings &settings)
{
    // Members first, then widgets. The title, subtitle and check boxes need no blocker, because
    // their slots listen to textEdited and clicked, which Qt emits for the user's actions and not
    // for setText or setChecked.
    m_sceneTitle = settings.sceneTitle;
    m_sceneSubtitle = settings.sceneSubtitle;
    m_sceneSynopsis = settings.sceneSynopsis;
    m_sceneImage = settings.sceneImage;
    m_sceneRestoreRunnerHealth = settings.restoreRunnerHealth;
    m_sceneContinueButtonSkip = settings.continueButtonSkip;
    m_canMoveOutsideCameraRegions = settings.canMoveOutsideCameraRegions;
    m_canStartBeforeTriggers = settings.canStartBeforeTriggers;
    m_isPersistantHasValue = settings.isPersistantHasValue;
    m_isPersistant = settings.isPersistant;

    ui->TitleBox->setText(m_sceneTitle);
    ui->SubtitleBox->setText(m_sceneSubtitle);
    {
        // The synopsis has only textChanged, which setPlainText emits too. Unblocked, the fill
        // would run the edit slot and raise m_modified.
        const QSignalBlocker blocker(ui->SynopsisBox);
        ui->SynopsisBox->setPlainText(m_sceneSynopsis);
    }
    ui->restoreRunnerHealthCheckBox->setChecked(m_sceneRestoreRunnerHealth);
    ui->continueButtonCheckBox->setChecked(m_sceneContinueButtonSkip);
    ui->cameraMovementCheckBox->setChecked(m_canMoveOutsideCameraRegions);
    ui->startBeforeTriggersCheckBox->setChecked(m_canStartBeforeTriggers);
    ui->scenePersistentHasValueCheckBox->setChecked(m_isPersistantHasValue);
    ui->scenePersistentGetValueCheckBox->setChecked(m_isPersistant);
    // The persistence override passes through unchanged.
    ui->scenePersistentHasValueCheckBox->hide();
    ui->scenePersistentGetValueCheckBox->hide();
    ui->ImageSelectBox->setText(m_sceneImage);
}

void ScenePropertyDialog::fillHiring(const SceneSettings &settings)
{
    // The order of this method matters: the level range, the packs, the characters and the forced
    // hires must all be in place before the last call, because the average cost is computed from
    // them.
    m_hiringPrereqConditions = settings.hiringPrereqConditions;
    fillLevelChoices(settings.hiringMinimumKarma, settings.hiringMaximumKarma);

    // The stored list is kept beside the chosen packs, as m_hiringContentPacks has no order of its
    // own and hireFromContentPackIds restores the stored one. A pack missing from the registry
    // copy is still entered by its id, so it is not lost on OK.
    m_storedHirePacks = settings.hireFromContentPacks;
    for (const QString &id : std::as_const(m_storedHirePacks)) {
        if (!id.isEmpty())
            m_hiringContentPacks.insert(id, m_contentPackRegistryCopy.value(id).name);
    }
    m_hiringPrereqDescription = settings.hiringPrereqDescription;
    {
        const QSignalBlocker blocker(ui->HiringDescriptionBox);
        ui->HiringDescriptionBox->setText(m_hiringPrereqDescription);
    }

    // The characters are gathered before the forced hires are loaded, so the tables are filled
    // when the hires' packs are added to them and when refreshForcedHires offers their ids.
    collectCharacters();
    if (settings.characterRoster) {
        const QStringList recorded =
            m_forcedHires.load(*settings.characterRoster,
                               [this](const QString &id) { return contentPackOfHireable(id); });
        for (const QString &pack : recorded)
            m_hiring.addHireablePack(pack);
    }
    // A slot's widgets can be used only while the slot holds a forced hire; the add and remove
    // buttons keep this up afterwards.
    for (int slot = 0; slot < ForcedHireSlots::Count; ++slot)
        m_forcedHireSlotWidgets[slot]->setEnabled(m_forcedHires.isUsed(slot));
    fillOverrides(settings);

    {
        const QSignalBlocker blocker(ui->hiringSlotsSpinBox);
        ui->hiringSlotsSpinBox->setValue(settings.hiringSlotCount);
    }
    // Read back from the box and not from the settings, because the box clamps a value outside its
    // range. The blocker above kept the box's own slot from setting the member.
    m_hiringSlots = ui->hiringSlotsSpinBox->value();
    fillCostSettings(settings);
    // Raises the slot count to the forced hires and computes the average, if it is computed.
    refreshForcedHires();
}

void ScenePropertyDialog::fillLevelChoices(int minimum, int maximum)
{
    // Adding the first item and selecting a level both change the current index. Unblocked,
    // setKarmaFromCombo would overwrite the stored limits and start computing an average before
    // the hiring data is loaded.
    const QSignalBlocker minimumBlocker(ui->karmaMinComboBox);
    const QSignalBlocker maximumBlocker(ui->karmaMaxComboBox);
    // Only the minimum offers 0 from the start. The maximum gets a 0 only when that is the stored
    // value.
    ui->karmaMinComboBox->addItem(QStringLiteral("0"));
    // The keys of a QMap come in ascending order, so both lists are sorted by number, which the
    // insertion below relies on.
    const QList<int> levels = hiringCosts().keys();
    for (int level : levels) {
        ui->karmaMinComboBox->addItem(QString::number(level));
        ui->karmaMaxComboBox->addItem(QString::number(level));
    }
    m_hiringMinimumKarma = minimum;
    m_hiringMaximumKarma = maximum;
    // A stored level the cost table lacks becomes a choice of its own, so that it survives.
    auto select = [](QComboBox *combo, int value) {
        const QString text = QString::number(value);
        int index = combo->findText(text);
        if (index < 0) {
            index = 0;
            // Walks to the first choice that is not smaller, to keep the list sorted. With choices
            // 0, 1, 2, 4 and a stored 3, the walk stops at index 3 and the list becomes 0, 1, 2,
            // 3, 4. A value above all the choices goes to the end.
            while (index < combo->count() && combo->itemText(index).toInt() < value)
                ++index;
            combo->insertItem(index, text);
        }
        combo->setCurrentIndex(index);
    };
    select(ui->karmaMinComboBox, minimum);
    select(ui->karmaMaxComboBox, maximum);
}

// Feeds m_hiring, from which the roster, the override table, the forced hire choices and the
// average cost are all made. Without a window or a content pack it adds nothing, and those lists
// stay empty.
void ScenePropertyDialog::collectCharacters()
{
    PackContext *window = m_pack;
    if (!window || !window->getContentPack())
        return;
    const QList<ContentPackItem *> items =
        window->getContentPack()->getItems(ruravor::CharacterInstance::descriptor());
    for (ContentPackItem *item : items) {
        // An item that does not load has nothing to offer.
        if (!item->ensureLoaded())
            continue;
        // The cast checks the loaded message itself, so an item with another type or no message is
        // passed over.
        if (const auto *character = dynamic_cast<const ruravor::CharacterInstance *>(item->message))
            m_hiring.addCharacter(item->packId, item->id, *character);
    }
}

void ScenePropertyDialog::fillOverrides(const SceneSettings &settings)
{
    if (!settings.rosterOverrides)
        return;
    // Two copies with separate uses: m_overrideRoster goes to the override table and is replaced
    // by what the table returns, while m_storedOverrides stays as loaded and is the base
    // rosterOverrides reads the result back onto.
    m_overrideRoster = *settings.rosterOverrides;
    m_storedOverrides = *settings.rosterOverrides;
    for (const ruravor::CharacterRosterEntry &entry : m_overrideRoster.roster_entries()) {
        // An entry without a reference id cannot be matched with a character, so it gets no row in
        // the id list; it does stay in both roster copies.
        if (!entry.has_reference_id())
            continue;
        const QString id = FromStdString(entry.reference_id());
        if (entry.has_hiring_conditions()) {
            // Should two entries share an id, the later one's conditions win and the earlier block
            // is freed here. The map owns its blocks, and the destructor deletes them.
            delete m_overridePrerequisites.take(id);
            m_overridePrerequisites.insert(id, new ruravor::TsBlock(entry.hiring_conditions()));
        }
        m_rosterOverrideIds.append(id);
    }
}

void ScenePropertyDialog::fillCostSettings(const SceneSettings &settings)
{
    m_showHiringScreenOnSceneLoad = settings.showHiringScreenOnSceneLoad;
    m_showEquipScreenOnSceneLoad = settings.showEquipScreenOnSceneLoad;
    m_overrideHiringAverageCost = settings.overrideHiringAverageCost;
    m_useHiringCostWarning = settings.useHiringCostWarning;
    // The members are set before the widgets because showCostWidgets reads them.
    m_hiringAverageCost = settings.hiringAverageCost;

    // These boxes report through stateChanged and valueChanged, which setChecked and setValue emit
    // as well. Unblocked, restoring the check boxes would call updateAverageRosterCost and could
    // replace the stored cost.
    const QSignalBlocker hiringScreen(ui->showHiringScreenLoadCheckBox);
    const QSignalBlocker equipScreen(ui->showEquipScreenLoadCheckBox);
    const QSignalBlocker override(ui->rosterCostCheckBox);
    const QSignalBlocker cost(ui->rosterCostSpinBox);
    const QSignalBlocker warning(ui->rosterUseCostCheckbox);
    ui->showHiringScreenLoadCheckBox->setChecked(m_showHiringScreenOnSceneLoad);
    ui->showEquipScreenLoadCheckBox->setChecked(m_showEquipScreenOnSceneLoad);
    ui->rosterCostCheckBox->setChecked(m_overrideHiringAverageCost);
    ui->rosterCostSpinBox->setValue(m_hiringAverageCost);
    ui->rosterCostSpinBox->setEnabled(m_overrideHiringAverageCost);
    ui->rosterUseCostCheckbox->setChecked(m_useHiringCostWarning);
    // Called by hand, because the slot that normally shows or hides these widgets is blocked here.
    showCostWidgets();
}

// The cost, its override and the label mean something only with the warning on. Hiding them leaves
// their values as they are, so turning the warning on again brings them back.
void ScenePropertyDialog::showCostWidgets()
{
    ui->rosterCostSpinBox->setVisible(m_useHiringCostWarning);
    ui->rosterCostCheckBox->setVisible(m_useHiringCostWarning);
    ui->rosterCostLabel->setVisible(m_useHiringCostWarning);
}

// The table's keys are levels, and they make the choices of the level boxes. Without a pack the
// table is empty, and the boxes then offer just the fixed 0 of the minimum and the stored limits.
QMap<int, int> ScenePropertyDialog::hiringCosts() const
{
    PackContext *window = m_pack;
    return window ? window->getHiringCosts() : QMap<int, int>();
}

// ---- Close logic and hand-back ----

void ScenePropertyDialog::done(int result)
{
    // An edit taken back leaves nothing to lose.
    if (result == QDialog::Rejected && m_modified && resultState() != m_filledState) {
        // Reached only with a real difference: a letter typed and deleted again raises m_modified
        // but leaves the same state bytes. The flag is tested first, which spares building the
        // state when nothing was touched.
        const CloseQuestion close(this);
        // Returning without calling the base class leaves the dialog open, here and when the user
        // declines to discard.
        if (!close.mayAsk())
            return;
        QWidget *owner = parentWidget() ? parentWidget() : this;
        if (!ConfirmDiscard(owner))
            return;
    }
    // Checked on OK only, so a clash of names never stands in the way of Cancel. The dialog stays
    // open on the page with the clash.
    if (result == QDialog::Accepted && !dimensionNamesDistinct())
        return;
    QDialog::done(result);
}

bool ScenePropertyDialog::dimensionNamesDistinct()
{
    // The names are taken together: a swap may pass through two rows of one name, but OK
    // takes none twice.
    QSet<QString> seen;
    // Stops at the first row whose name an earlier row has. With Lobby, Roof, Lobby the third row
    // is reported; the comparison is exact, so names that differ in case count as different.
    for (const ruravor::DimensionInformation *dimension : std::as_const(m_sceneDimensions)) {
        const QString name = FromStdString(dimension->dimension_name());
        if (!seen.contains(name)) {
            seen.insert(name);
            continue;
        }
        // The page is switched before the message, so that the user sees the table the message
        // speaks of.
        ui->tabWidget->setCurrentWidget(ui->sceneDimensionsTab);
        // The check passed here answers yes for whatever name it is given, as the clash is already
        // known. The rule's own text is shown, the same source the cell editor uses for its
        // refusals.
        QMessageBox::warning(this, tr("Scene Dimensions"),
                             NameRule::sceneName(SceneNameKind::Dimension, name,
                                                 [](const QString &) { return true; }));
        return false;
    }
    return true;
}

void ScenePropertyDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog treats Return as a press of the default button. Accepting the event here means that
    // Return in a field does not also close the dialog.
    if (IsReturnInField(event, this)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A byte image of what the dialog would hand back, used only to compare two moments of one dialog.
// A new setting must be added here as well as in takeSceneProperties: otherwise an edit of that
// setting alone would be dropped on Cancel without a question.
QByteArray ScenePropertyDialog::resultState() const
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out << m_sceneTitle << m_sceneSubtitle << m_sceneSynopsis << m_sceneImage
        << m_sceneRestoreRunnerHealth << m_sceneContinueButtonSkip << m_canMoveOutsideCameraRegions
        << m_canStartBeforeTriggers << m_isPersistantHasValue << m_isPersistant
        << m_allowDrawnWeapons << m_canUseTeamAdvancement;
    out << m_showHiringScreenOnSceneLoad << m_showEquipScreenOnSceneLoad << m_hiringSlots
        << m_hiringMinimumKarma << m_hiringMaximumKarma << m_overrideHiringAverageCost
        << m_useHiringCostWarning << m_hiringAverageCost << m_hiringPrereqDescription
        << QByteArray::fromStdString(m_hiringPrereqConditions.SerializeAsString())
        << hireFromContentPackIds();
    // A missing message still writes an entry, so the parts after it keep their places in the
    // stream.
    const auto message = [&out](const google::protobuf::Message *stored) {
        out << (stored ? QByteArray::fromStdString(stored->SerializeAsString()) : QByteArray());
    };
    // The roster functions return a new object or null, and the caller owns it; the unique_ptr
    // frees it after it is written.
    const std::unique_ptr<ruravor::CharacterRoster> forced(forcedHiresRoster());
    message(forced.get());
    const std::unique_ptr<ruravor::CharacterRoster> overrides(rosterOverrides());
    message(overrides.get());
    // The id is enough, because the dialog adds and removes disguises but does not edit their
    // definitions.
    for (const ruravor::ItemDef *item : m_disguiseItems)
        out << QByteArray::fromStdString(item->id());
    // Read from the matrix, which holds the edited teams itself. The index map is written too, as
    // names and relations alone do not tell which original team each row came from.
    const TeamRelations teams = teamRelations();
    out << teams.teamNames << teams.relationRows << teamIndexMap();
    for (const ruravor::DimensionInformation *dimension : m_sceneDimensions)
        message(dimension);
    // Needed beside the dimensions themselves: one that was removed and added again with the same
    // name and values has equal bytes, but its origin is now -1, and nameChanges is given that
    // origin.
    out << m_dimensionOrigins;
    return state;
}

ruravor::CharacterRoster *ScenePropertyDialog::forcedHiresRoster() const
{
    return m_forcedHires.toRoster();
}

// Builds the result from the roster as loaded, the ids now checked, their condition blocks and the
// set of ids whose conditions were edited. The caller owns the returned roster, which is null when
// there is nothing to store.
ruravor::CharacterRoster *ScenePropertyDialog::rosterOverrides() const
{
    return overridesReadBack(m_storedOverrides, m_rosterOverrideIds, m_overridePrerequisites,
                             m_editedPrerequisites,
                             [this](const QString &id) { return contentPackOfHireable(id); });
}

TeamRelations ScenePropertyDialog::teamRelations() const
{
    return ui->teamMatrix->teamRelations();
}

QMap<int, int> ScenePropertyDialog::teamIndexMap() const
{
    return ui->teamMatrix->teamIndexMap();
}

// Packs that were stored and are still chosen keep their stored order, and new ones follow sorted.
// With c, a stored, a taken out and d, b added, the result is c, b, d. An unchanged choice
// therefore gives an unchanged list.
QStringList ScenePropertyDialog::hireFromContentPackIds() const
{
    QStringList ids;
    QSet<QString> stored;
    for (const QString &id : m_storedHirePacks) {
        stored.insert(id);
        if (m_hiringContentPacks.contains(id))
            ids.append(id);
    }
    QStringList added;
    for (auto pack = m_hiringContentPacks.cbegin(); pack != m_hiringContentPacks.cend(); ++pack) {
        if (!stored.contains(pack.key()))
            added.append(pack.key());
    }
    // The hash yields its keys in no fixed order. Unsorted, the same choice could produce
    // different lists and count as an edit in resultState.
    added.sort();
    return ids + added;
}

// Pairs each present team with its index in m_storedTeamNames, so that a rename can be told from a
// removal and an addition. With A, B, C stored, B removed and C renamed D, the present teams are A
// with origin 0 and D with origin 2.
NameChanges ScenePropertyDialog::teamNameChanges() const
{
    const TeamRelations teams = teamRelations();
    QList<NamedEntry> now;
    // An origin of -1 marks a team that was not in the scene when the dialog was filled. The loop
    // below replaces it for the others.
    for (const QString &name : teams.teamNames)
        now.append({ -1, name });
    const QMap<int, int> places = teamIndexMap();
    for (auto place = places.cbegin(); place != places.cend(); ++place) {
        // The map goes from original index to present place. A place outside the present list
        // belongs to no team there and is skipped.
        if (place.value() >= 0 && place.value() < now.size())
            now[place.value()].origin = place.key();
    }
    return nameChanges(m_storedTeamNames, now);
}

// Relies on m_dimensionOrigins having one entry per dimension, in the same order. It has to be
// called before takeSceneDimensions, which empties the list it reads.
NameChanges ScenePropertyDialog::dimensionNameChanges() const
{
    QList<NamedEntry> now;
    for (int i = 0; i < m_sceneDimensions.size(); ++i)
        now.append({ m_dimensionOrigins.value(i, -1),
                     FromStdString(m_sceneDimensions.at(i)->dimension_name()) });
    return nameChanges(m_storedDimensionNames, now);
}

// Hands the copies to the caller, who must delete them. The list is left empty, so the destructor
// does not free them again, and whatever reads the dimensions must have done so before.
QList<ruravor::DimensionInformation *> ScenePropertyDialog::takeSceneDimensions()
{
    return std::exchange(m_sceneDimensions, {});
}

// ---- Info and Social settings ----

void ScenePropertyDialog::on_TitleBox_textEdited(const QString &text)
{
    m_sceneTitle = text;
    m_modified = true;
}

void ScenePropertyDialog::on_SubtitleBox_textEdited(const QString &text)
{
    m_sceneSubtitle = text;
    m_modified = true;
}

void ScenePropertyDialog::on_SynopsisBox_textChanged()
{
    m_sceneSynopsis = ui->SynopsisBox->toPlainText();
    m_modified = true;
}

void ScenePropertyDialog::on_restoreRunnerHealthCheckBox_clicked(bool checked)
{
    m_sceneRestoreRunnerHealth = checked;
    m_modified = true;
}

void ScenePropertyDialog::on_continueButtonCheckBox_clicked(bool checked)
{
    m_sceneContinueButtonSkip = checked;
    m_modified = true;
}

void ScenePropertyDialog::on_cameraMovementCheckBox_clicked(bool checked)
{
    m_canMoveOutsideCameraRegions = checked;
    m_modified = true;
}

void ScenePropertyDialog::on_startBeforeTriggersCheckBox_clicked(bool checked)
{
    m_canStartBeforeTriggers = checked;
    m_modified = true;
}

void ScenePropertyDialog::on_scenePersistentHasValueCheckBox_clicked(bool checked)
{
    m_isPersistantHasValue = checked;
    m_modified = true;
}

void ScenePropertyDialog::on_scenePersistentGetValueCheckBox_clicked(bool checked)
{
    m_isPersistant = checked;
    m_modified = true;
}

void ScenePropertyDialog::on_allowWeaponsBox_clicked(bool checked)
{
    m_allowDrawnWeapons = checked;
    m_modified = true;
}

void ScenePropertyDialog::on_sceneCanUseAdvancement_clicked(bool checked)
{
    m_canUseTeamAdvancement = checked;
    m_modified = true;
}

void ScenePropertyDialog::on_imageSelectBtn_clicked()
{
    const ProjectFile chosen = ImageDropdownDialog::getImage(tr("Select Loading Image"),
                                                             QStringLiteral("/art/loadingImages"),
                                                             QStringLiteral("*.png"), m_sceneImage);
    // An empty path means nothing was chosen, and the old image stays. A chosen harbor.png is
    // stored as harbor.
    if (chosen.path.isEmpty())
        return;
    // Stored as a bare name, whichever pack holds the file.
    m_sceneImage =
        QFileInfo(chosen.path).fileName().remove(QStringLiteral(".png"), Qt::CaseSensitive);
    ui->ImageSelectBox->setText(m_sceneImage);
    m_modified = true;
}

// ---- Hiring settings ----

void ScenePropertyDialog::on_showHiringScreenLoadCheckBox_stateChanged(int state)
{
    m_showHiringScreenOnSceneLoad = state == Qt::Checked;
    m_modified = true;
}

void ScenePropertyDialog::on_showEquipScreenLoadCheckBox_stateChanged(int state)
{
    m_showEquipScreenOnSceneLoad = state == Qt::Checked;
    m_modified = true;
}

void ScenePropertyDialog::on_HiringDescriptionBox_textChanged(const QString &text)
{
    m_hiringPrereqDescription = text;
    m_modified = true;
}

void ScenePropertyDialog::setKarmaFromCombo(int *member, QComboBox *combo, int index)
{
    bool ok = false;
    // An index of -1 has an empty text, which is no number, so the limit becomes 0.
    const int level = combo->itemText(index).toInt(&ok, 10);
    *member = ok ? level : 0;
    m_modified = true;
    // The level range decides who counts in the average, so the computed cost follows each change
    // of a limit.
    updateAverageRosterCost();
}

void ScenePropertyDialog::on_karmaMinComboBox_currentIndexChanged(int index)
{
    setKarmaFromCombo(&m_hiringMinimumKarma, ui->karmaMinComboBox, index);
}

void ScenePropertyDialog::on_karmaMaxComboBox_currentIndexChanged(int index)
{
    setKarmaFromCombo(&m_hiringMaximumKarma, ui->karmaMaxComboBox, index);
}

void ScenePropertyDialog::on_rosterUseCostCheckbox_stateChanged(int state)
{
    m_useHiringCostWarning = state == Qt::Checked;
    showCostWidgets();
    // Must follow the change of the flag, which updateAverageRosterCost tests. Switching the
    // warning on computes the cost at once; switching it off leaves the last cost standing.
    updateAverageRosterCost();
    m_modified = true;
}

void ScenePropertyDialog::on_rosterCostCheckBox_stateChanged(int state)
{
    m_overrideHiringAverageCost = state == Qt::Checked;
    ui->rosterCostSpinBox->setEnabled(m_overrideHiringAverageCost);
    // Clearing the override replaces a typed cost with the computed one, provided the warning is
    // on. Setting it keeps the present number as the starting point for typing.
    updateAverageRosterCost();
    m_modified = true;
}

void ScenePropertyDialog::on_rosterCostSpinBox_valueChanged(int value)
{
    // Runs for typed and computed values alike, as updateAverageRosterCost writes through the spin
    // box. The box's range thus holds for both.
    m_hiringAverageCost = value;
    m_modified = true;
}

// Collects the present choices for the hiring tables, which do the calculation. It changes
// nothing, so it may be called whenever one of these inputs has changed.
int ScenePropertyDialog::averageRosterCost() const
{
    HiringTables::AverageInput input;
    input.costs = hiringCosts();
    for (auto pack = m_hiringContentPacks.cbegin(); pack != m_hiringContentPacks.cend(); ++pack)
        input.hiringPacks.insert(pack.key());
    input.overrideIds = m_rosterOverrideIds;
    input.minimumLevel = m_hiringMinimumKarma;
    input.maximumLevel = m_hiringMaximumKarma;
    // Forced hires already take up slots: with 3 slots and 1 forced hire, 2 are open.
    // m_forcedHireCount must be up to date here, which is why updateForcedHireCount is called
    // before the average is computed.
    input.openSlots = m_hiringSlots - m_forcedHireCount;
    return m_hiring.averageRosterCost(input);
}

void ScenePropertyDialog::updateAverageRosterCost()
{
    // The spin box's slot takes the value, as a typed one.
    if (m_useHiringCostWarning && !m_overrideHiringAverageCost)
        ui->rosterCostSpinBox->setValue(averageRosterCost());
}

// Returns the edited block, owned by the caller, or null when the popup was not accepted. Null
// therefore means no change, while an emptied set of conditions can still come back as a block.
std::unique_ptr<ruravor::TsBlock>
ScenePropertyDialog::runConditionsPopup(const ruravor::TsBlock &block)
{
    // The popup edits a model of its own: Cancel leaves the dialog's copy as it was.
    TriggerEditorPopup popup(m_scene, nullptr, QString(), tr("Prerequisites for a valid team:"),
                             QString(), QString());
    popup.triggerModel->loadBlock(popup.triggerModel->conditionsItem, &block);
    if (popup.exec() != QDialog::Accepted)
        return nullptr;
    return std::unique_ptr<ruravor::TsBlock>(
        popup.triggerModel->toBlock(popup.triggerModel->conditionsItem));
}

void ScenePropertyDialog::setOverridePrerequisites(const QString &id, const ruravor::TsBlock &block)
{
    // take gives null for an id without a block, and deleting null does nothing. The flag
    // m_modified is not raised here: on_hiringOverridesButton_clicked compares the blocks after
    // its table closes and decides then.
    delete m_overridePrerequisites.take(id);
    m_overridePrerequisites.insert(id, new ruravor::TsBlock(block));
}

void ScenePropertyDialog::setHiringPrerequisites(const ruravor::TsBlock &block)
{
    // The popup accepted without an edit gives the block back as it was.
    if (block.SerializeAsString() == m_hiringPrereqConditions.SerializeAsString())
        return;
    m_hiringPrereqConditions = block;
    m_modified = true;
}

void ScenePropertyDialog::on_hiringPrerequisitesButton_clicked()
{
    if (const std::unique_ptr<ruravor::TsBlock> edited =
            runConditionsPopup(m_hiringPrereqConditions))
        setHiringPrerequisites(*edited);
}

// Gives the first pack with this name, or an empty string. Since packs may share a name, this
// serves only as a fallback for a row without an id.
QString ScenePropertyDialog::contentPackIdByName(const QString &name) const
{
    for (auto pack = m_contentPackRegistryCopy.cbegin(); pack != m_contentPackRegistryCopy.cend();
         ++pack) {
        if (pack.value().name == name)
            return pack.key();
    }
    return QString();
}

QList<QTableWidgetItem *> ScenePropertyDialog::hiringContentPackItems() const
{
    const QStringList requiredList = GetRequiredContentPackIds(false);
    const QSet<QString> required(requiredList.cbegin(), requiredList.cend());
    QList<QTableWidgetItem *> items;
    for (auto pack = m_contentPackRegistryCopy.cbegin(); pack != m_contentPackRegistryCopy.cend();
         ++pack) {
        // A pack is offered only if it is required and has hireable characters. A chosen pack that
        // fails either test gets no row, and the caller takes care to keep it.
        if (!required.contains(pack.key()) || !m_hiring.hireableCharacters.contains(pack.key()))
            continue;
        auto *item = new QTableWidgetItem(pack.value().name);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(isHiringContentPack(pack.key()) ? Qt::Checked : Qt::Unchecked);
        // Read back by id: two packs may share a name.
        item->setData(Qt::UserRole, pack.key());
        items.append(item);
    }
    return items;
}

void ScenePropertyDialog::on_hiringContentPacksButton_clicked()
{
    // Only the ids are remembered, as the comparison at the end asks which packs are chosen and
    // not what they are called.
    const QList<QString> beforeKeys = m_hiringContentPacks.keys();
    const QSet<QString> before(beforeKeys.cbegin(), beforeKeys.cend());
    const QList<QTableWidgetItem *> offered = hiringContentPackItems();
    // The placeholder goes into rows only. The code after OK reads offered, so the placeholder
    // cannot be mistaken for a pack.
    QList<QTableWidgetItem *> rows = offered;
    if (rows.isEmpty())
        rows.append(new QTableWidgetItem(tr("There's nothing here")));
    // The table owns the rows and shows them as they are: after OK they hold the user's
    // choice. Cancel, Escape and the close button change nothing.
    const QString caption = tr("Select Hiring Content Packs");
    SimpleTableDialog table(this, caption, true, rows, nullptr);
    table.setWindowTitle(caption);
    if (table.exec() != QDialog::Accepted)
        return;

    // A stored pack the table could not offer (not loaded, not required, failing validation)
    // was not the user's to choose: it stays.
    QHash<QString, QString> chosen;
    // The items belong to the table, so they are read while it still exists, that is, before this
    // function returns.
    QSet<QString> shown;
    for (const QTableWidgetItem *row : offered)
        shown.insert(row->data(Qt::UserRole).toString());
    // With a and x chosen and a, b offered, the user unchecks a and checks b: x was not shown and
    // is carried over here, b is added below, and the choice becomes x, b.
    for (auto pack = m_hiringContentPacks.cbegin(); pack != m_hiringContentPacks.cend(); ++pack) {
        if (!shown.contains(pack.key()))
            chosen.insert(pack.key(), pack.value());
    }
    for (const QTableWidgetItem *row : offered) {
        if (row->checkState() != Qt::Checked)
            continue;
        const QString name = row->text();
        QString id = row->data(Qt::UserRole).toString();
        if (id.isEmpty())
            id = contentPackIdByName(QString(name).remove(QStringLiteral(" (forced)")));
        chosen.insert(id, name);
    }
    m_hiringContentPacks = chosen;

    const QList<QString> afterKeys = m_hiringContentPacks.keys();
    // Compared as sets, because the hash's order means nothing. OK without a changed check mark
    // leaves the dialog unmodified.
    if (QSet<QString>(afterKeys.cbegin(), afterKeys.cend()) != before)
        m_modified = true;
}

// ---- Roster overrides and the roster view ----

bool ScenePropertyDialog::isRosterOverride(const QString &id) const
{
    return m_rosterOverrideIds.contains(id);
}

// Appends one row per known character: id with check mark, display name, pack and conditions. The
// first and last cells carry the lookup id under WhatsThisRole, and
// on_hiringOverridesButton_clicked reads the first back, since the text of that cell may be only a
// placeholder.
void ScenePropertyDialog::fillRosterOverrideModel(QStandardItemModel *model)
{
    // A set, because each character is tested against it and a search through the list for each
    // one would add up in large packs.
    const QSet<QString> overrides(m_rosterOverrideIds.cbegin(), m_rosterOverrideIds.cend());
    QSet<QString> withConditions;
    for (auto entry = m_overridePrerequisites.cbegin(); entry != m_overridePrerequisites.cend();
         ++entry) {
        // An empty block stores nothing, so it does not earn the icon that marks a character with
        // conditions.
        if (entry.value() && entry.value()->ops_size() > 0)
            withConditions.insert(entry.key());
    }
    const QIcon script(QStringLiteral(":images/resources/script.png"));
    const QIcon scriptBlock(QStringLiteral(":images/resources/script-block.png"));
    const QString idNotSet = tr("ID not set");
    // Each cell starts as a copy of one of these, which shares their roles until the cell's own
    // values go in: a cell's roles are then copied once, instead of growing with every role set.
    QStandardItem idPrototype;
    idPrototype.setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    idPrototype.setText(QString());
    idPrototype.setCheckState(Qt::Unchecked);
    idPrototype.setData(QString(), Qt::WhatsThisRole);
    QStandardItem fixedPrototype;
    fixedPrototype.setText(QString());
    // The name and pack cells are for reading only: they can be neither edited nor selected.
    fixedPrototype.setFlags(fixedPrototype.flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
    QStandardItem prerequisitesPrototype(script, tr("Click to Edit"));
    prerequisitesPrototype.setData(QString(), Qt::WhatsThisRole);
    auto addRows = [&](const QMap<QString, QStringList> &table) {
        for (auto pack = table.cbegin(); pack != table.cend(); ++pack) {
            const QString packName = m_contentPackRegistryCopy.value(pack.key()).name;
            for (const QString &id : pack.value()) {
                const ruravor::CharacterInstance *character = m_hiring.character(id);
                if (!character)
                    continue;
                QStandardItem *idCell = idPrototype.clone();
                // The text is the character's own id, or a note when it has none. The id the
                // tables know the character by goes into the role below, whatever the text says.
                idCell->setText(character->id().empty() ? idNotSet
                                                        : FromStdString(character->id()));
                if (overrides.contains(id))
                    idCell->setCheckState(Qt::Checked);
                idCell->setData(id, Qt::WhatsThisRole);
                QStandardItem *name = fixedPrototype.clone();
                name->setText(m_hiring.displayName(id));
                QStandardItem *packCell = fixedPrototype.clone();
                packCell->setText(packName);
                QStandardItem *prerequisites = prerequisitesPrototype.clone();
                if (withConditions.contains(id))
                    prerequisites->setIcon(scriptBlock);
                prerequisites->setData(id, Qt::WhatsThisRole);
                model->appendRow({ idCell, name, packCell, prerequisites });
            }
        }
    };
    // Hireable characters come first, then the others. getCheckedIds returns ids in row order, so
    // this order also shapes a changed override list.
    addRows(m_hiring.hireableCharacters);
    addRows(m_hiring.otherCharacters);
}

void ScenePropertyDialog::on_hiringOverridesButton_clicked()
{
    // The table's delegate replaces blocks as the popup is accepted; Cancel must drop them.
    QMap<QString, ruravor::TsBlock> before;
    for (auto entry = m_overridePrerequisites.cbegin(); entry != m_overridePrerequisites.cend();
         ++entry)
        before.insert(entry.key(), *entry.value());

    RosterOverrideTable table;
    table.sceneDialog = this;
    table.setRoster(m_overrideRoster);
    if (table.exec() != QDialog::Accepted) {
        // Puts back the conditions as they were before the table opened, with new blocks made from
        // the copies. Pointers to blocks taken before this point are no longer valid.
        qDeleteAll(m_overridePrerequisites);
        m_overridePrerequisites.clear();
        for (auto entry = before.cbegin(); entry != before.cend(); ++entry)
            m_overridePrerequisites.insert(entry.key(), new ruravor::TsBlock(entry.value()));
        return;
    }
    // The checked rows in row order, then the overrides the table could not list (their
    // characters not loaded), which were not the user's to uncheck. With the same rows checked
    // as before, nothing changes, not even the order.
    const QStringList checked = table.getCheckedIds();
    QSet<QString> listed;
    // Collects the ids the table really showed. An override missing from this set could not be
    // unchecked by the user and must not be taken for an unchecked one.
    for (int row = 0; row < table.model->rowCount(); ++row) {
        if (const QStandardItem *item = table.model->item(row, 0))
            listed.insert(item->data(Qt::WhatsThisRole).toString());
    }
    QSet<QString> checkedBefore;
    QStringList unlisted;
    // With overrides a, x, b, where x has no row, checkedBefore holds a and b and unlisted holds
    // x. If the user unchecks a and checks c, the new list is b, c in row order, followed by x.
    for (const QString &id : std::as_const(m_rosterOverrideIds)) {
        if (listed.contains(id))
            checkedBefore.insert(id);
        else
            unlisted.append(id);
    }
    // A comparison of sets: the table's row order may differ from the stored order, and that alone
    // must not rewrite the list or mark an edit.
    if (QSet<QString>(checked.cbegin(), checked.cend()) != checkedBefore) {
        m_rosterOverrideIds = checked + unlisted;
        m_modified = true;
    }
    // The table's flag alone is not enough, as an edit may have been taken back; the serialised
    // rosters settle it.
    if (table.modified
        && table.getRoster()->SerializeAsString() != m_overrideRoster.SerializeAsString()) {
        m_overrideRoster = *table.getRoster();
        m_modified = true;
    }
    // Ids from before and after are joined, so that a block that was added and one that was
    // removed are both compared.
    QSet<QString> ids(before.keyBegin(), before.keyEnd());
    for (auto entry = m_overridePrerequisites.cbegin(); entry != m_overridePrerequisites.cend();
         ++entry)
        ids.insert(entry.key());
    for (const QString &id : std::as_const(ids)) {
        const ruravor::TsBlock *now = m_overridePrerequisites.value(id, nullptr);
        const auto old = before.constFind(id);
        // No block and an empty one store the same.
        const bool same = (now ? now->SerializeAsString() : std::string())
            == (old != before.cend() ? old.value().SerializeAsString() : std::string());
        if (!same) {
            // The ids collected here go to overridesReadBack through rosterOverrides, and tell it
            // which conditions were changed in this dialog.
            m_editedPrerequisites.insert(id);
            m_modified = true;
        }
    }
}

// Returns loose cells, each marked with its row and column, for the runners the current settings
// would offer: first those of the chosen packs, then the overrides. The level range applies to
// both groups. An empty list means that nobody is offered.
QList<QTableWidgetItem *> ScenePropertyDialog::hireableRosterRows()
{
    qCDebug(lcHiring).noquote() << "Min Karma " + QString::number(m_hiringMinimumKarma);
    qCDebug(lcHiring).noquote() << "Max Karma " + QString::number(m_hiringMaximumKarma);
    const QMap<int, int> costs = hiringCosts();
    QList<QTableWidgetItem *> cells;
    int row = 0;
    auto addCell = [&](const QString &text, int column) {
        auto *cell = new QTableWidgetItem(text);
        cell->setFlags(Qt::ItemIsEnabled);
        SimpleTableDialog::makeRow(cell, row, column);
        cells.append(cell);
    };
    auto inRange = [&](const ruravor::CharacterInstance &runner) {
        const int level = levelForCost(costs, runner.hiring_cost_override());
        qCDebug(lcHiring).noquote() << "Testing runner level " + QString::number(level);
        // With limits 2 and 4, a runner of level 3 is offered and one of level 5 is not. A level
        // of -1 is let through without a test against the range.
        const bool offered =
            level == -1 || (level >= m_hiringMinimumKarma && level <= m_hiringMaximumKarma);
        if (!offered)
            qCDebug(lcHiring) << "Continuing";
        return offered;
    };
    const QString forcedHire = tr(" Forced Hire");
    const QString hireable = tr(" Hireable");
    const QString overrideHire = tr("Override Hire");
    auto costText = [](const ruravor::CharacterInstance &runner) {
        return QStringLiteral("\u00A5") + QString::number(runner.hiring_cost_override());
    };

    for (auto pack = m_hiring.hireableCharacters.cbegin();
         pack != m_hiring.hireableCharacters.cend(); ++pack) {
        // The tables also hold packs that are not chosen for hiring; their runners reach the list
        // only as overrides.
        if (!isHiringContentPack(pack.key()))
            continue;
        for (const QString &id : pack.value()) {
            const ruravor::CharacterInstance *runner = m_hiring.character(id);
            if (!runner || !inRange(*runner))
                continue;
            addCell(id, 0);
            addCell(costText(*runner), 1);
            addCell(runner->hiring_type() == ruravor::HiringType_Forced ? forcedHire : hireable, 2);
            addCell(m_hiringContentPacks.value(pack.key()), 3);
            // Counted only for runners that get a row, so the ones left out make no gaps in the
            // table.
            ++row;
        }
    }
    for (const QString &id : std::as_const(m_rosterOverrideIds)) {
        const ruravor::CharacterInstance *runner = m_hiring.character(id);
        // Such an override has no cost to test or show, so it skips the level check and fills the
        // first column only.
        if (!runner) {
            // A character no loaded pack has: its id alone.
            addCell(id, 0);
            ++row;
            continue;
        }
        if (!inRange(*runner))
            continue;
        addCell(m_hiring.displayName(id), 0);
        addCell(costText(*runner), 1);
        addCell(overrideHire, 2);
        addCell(m_contentPackRegistryCopy.value(contentPackOfCharacter(id)).name, 3);
        ++row;
    }
    return cells;
}

void ScenePropertyDialog::on_hiringRosterButton_clicked()
{
    QList<QTableWidgetItem *> cells = hireableRosterRows();
    // The placeholder keeps the table from opening empty. Nothing is read back, as the table is
    // only for looking.
    if (cells.isEmpty())
        cells.append(new QTableWidgetItem(tr("There's nothing here")));
    const QStringList headers = { tr("Runner"), tr("Cost"), tr("Hiring Type"), tr("Content Pack") };
    const QString caption = tr("Current Hireable Roster");
    SimpleTableDialog table(this, caption, false, cells, &headers);
    table.setWindowTitle(caption);
    table.exec();
}

// ---- Forced hires ----

void ScenePropertyDialog::on_hiringSlotsSpinBox_valueChanged(int value)
{
    // Set before the check below, so that the member also follows a value set by the code itself.
    m_hiringSlots = qMin(value, ForcedHireSlots::Count);
    // The flag is down while the dialog sets the box itself. The new count is then neither an edit
    // nor a reason to start another round of updates.
    if (!m_forcedHiresReady)
        return;
    m_modified = true;
    // May raise the count again: with 2 forced hires and 1 entered, it sets the box to 2, this
    // slot runs a second time, stores 2 and returns early. The average below is then computed from
    // 2 slots, both of them forced.
    updateForcedHireCount();
    updateAverageRosterCost();
}

void ScenePropertyDialog::refreshForcedHires()
{
    // While the flag is down, setForcedHire refuses and the slot count box does not report an
    // edit, so the rebuilding cannot start itself again. It is raised once everything agrees.
    m_forcedHiresReady = false;
    QStringList offered;
    // All slots are offered the hireable characters of all packs in the table, not just those of
    // the packs chosen for hiring.
    for (const QStringList &ids : std::as_const(m_hiring.hireableCharacters))
        offered += ids;
    for (int slot = 0; slot < ForcedHireSlots::Count; ++slot) {
        QComboBox *combo = m_forcedHireComboBoxes[slot];
        const QSignalBlocker blocker(combo);
        // One shared list of texts: a pack's thousands of runners cost one copy, not items.
        combo->setModel(new QStringListModel(offered, combo));
        // The chosen ids live in m_forcedHires, and the boxes are rebuilt from them. An id that is
        // not offered leaves the box on its first choice, while the id itself stays until another
        // is picked.
        const int index =
            m_forcedHires.id(slot).isEmpty() ? -1 : combo->findText(m_forcedHires.id(slot));
        combo->setCurrentIndex(index >= 0 ? index : 0);
    }
    // Runs after all boxes are filled, as it removes each box's choice from the others. The count
    // comes before the average, which needs it.
    removeDuplicateForcedHires();
    updateForcedHireCount();
    updateAverageRosterCost();
    m_forcedHiresReady = true;
}

// Keeps one runner out of two slots. With A, B, C offered, slot 0 on A and a new slot 1 also
// starting on A, slot 1 loses A and moves to B; then slot 0 loses B. The boxes end with A, C and
// B, C. Lower slots go first, so they keep their choice.
void ScenePropertyDialog::removeDuplicateForcedHires()
{
    for (int used = 0; used < ForcedHireSlots::Count; ++used) {
        if (!m_forcedHires.isUsed(used))
            continue;
        const QString chosen = m_forcedHireComboBoxes[used]->currentText();
        for (int other = 0; other < ForcedHireSlots::Count; ++other) {
            if (other == used || !m_forcedHires.isUsed(other))
                continue;
            QComboBox *combo = m_forcedHireComboBoxes[other];
            const int index = combo->findText(chosen);
            if (index >= 0) {
                // Removing the current item moves the box to another one. The blocker keeps that
                // from being taken for the user's pick.
                const QSignalBlocker blocker(combo);
                combo->removeItem(index);
            }
        }
    }
}

// Brings the button, the label and the slot count in line with the used slots. The count in the
// box is only ever raised here, so removing a forced hire leaves it as it is.
void ScenePropertyDialog::updateForcedHireCount()
{
    m_forcedHireCount = m_forcedHires.usedCount();
    ui->addForcedHiringButton->setEnabled(m_forcedHires.firstFree() >= 0);
    if (m_forcedHireCount == 0) {
        ui->forcedCountLabel->hide();
        return;
    }
    if (ui->hiringSlotsSpinBox->value() < m_forcedHireCount) {
        // The slot count follows without counting as an edit.
        const bool ready = std::exchange(m_forcedHiresReady, false);
        ui->hiringSlotsSpinBox->setValue(m_forcedHireCount);
        // Restores the earlier value instead of setting true, because refreshForcedHires calls
        // this method with the flag already down and must find it so afterwards.
        m_forcedHiresReady = ready;
    }
    ui->forcedCountLabel->setText(tr("(%1 forced)").arg(m_forcedHireCount));
    ui->forcedCountLabel->show();
}

void ScenePropertyDialog::setForcedHire(int slot, const QString &id)
{
    // Refuses while the boxes are being rebuilt, for a slot out of range and for the id the slot
    // already has. The last check also keeps a repeated choice from counting as an edit.
    if (!m_forcedHiresReady || slot < 0 || slot >= ForcedHireSlots::Count
        || m_forcedHires.id(slot) == id)
        return;
    m_forcedHires.setId(slot, id);
    // All boxes are rebuilt, since the new runner must disappear from the other slots and the one
    // given up must return to them.
    refreshForcedHires();
    m_modified = true;
}

void ScenePropertyDialog::on_forcedHiringComboBox_2_currentIndexChanged(int index)
{
    setForcedHire(0, m_forcedHireComboBoxes[0]->itemText(index));
}

void ScenePropertyDialog::on_forcedHiringComboBox_3_currentIndexChanged(int index)
{
    setForcedHire(1, m_forcedHireComboBoxes[1]->itemText(index));
}

void ScenePropertyDialog::on_forcedHiringComboBox_4_currentIndexChanged(int index)
{
    setForcedHire(2, m_forcedHireComboBoxes[2]->itemText(index));
}

void ScenePropertyDialog::on_addForcedHiringButton_clicked()
{
    const int slot = m_forcedHires.firstFree();
    // Every slot holds a forced hire already: there is nothing to add.
    if (slot < 0)
        return;
    // The slot counts as used before the refresh, so that the refresh includes it when it removes
    // duplicates and counts the hires.
    m_forcedHires.setUsed(slot, true);
    m_forcedHireSlotWidgets[slot]->setEnabled(true);
    refreshForcedHires();
    // Takes over the runner the box shows after the refresh. If slot 0 has A and A, B are offered,
    // the new slot shows B and B becomes its id. Before the refresh it could still have been A.
    setForcedHire(slot, m_forcedHireComboBoxes[slot]->currentText());
}

void ScenePropertyDialog::on_removeForcedHiringButton_clicked()
{
    // Slots are emptied from the last used one, whichever box the user worked in last.
    const int slot = m_forcedHires.lastUsed();
    if (slot < 0)
        return;
    m_forcedHires.setUsed(slot, false);
    m_forcedHireSlotWidgets[slot]->setEnabled(false);
    setForcedHire(slot, QString());
    // Not superfluous after setForcedHire: that returns early when the slot's id was already
    // empty, and the other boxes and the count must be updated in that case too.
    refreshForcedHires();
}

// ---- Disguises ----

void ScenePropertyDialog::fillDisguises(const SceneSettings &settings)
{
    PackContext *window = m_pack;
    // m_disguiseItems holds bare pointers to items of the window, so what keepDataLists returns is
    // held beside them for as long as the dialog lives.
    if (window)
        m_keptDataLists.push_back(window->keepDataLists());
    for (const ruravor::ItemDef &stored : settings.sceneDisguises) {
        const QString id = FromStdString(stored.id());
        // Row n of the list and entry n of m_disguiseItems are the same disguise. Remove goes by
        // the row, so both must be filled and rebuilt in the same order.
        ui->disguiseList->addItem(id);
        ruravor::ItemDef *item = window ? window->findDisguiseItem(id) : nullptr;
        if (!item) {
            // No loaded pack has it: the scene's own definition stays, shown by its id.
            m_unresolvedDisguises.push_back(std::make_unique<ruravor::ItemDef>(stored));
            // The pointer stays good when more entries are added: the container holds owning
            // pointers, and the items themselves do not move.
            item = m_unresolvedDisguises.back().get();
        }
        m_disguiseItems.append(item);
    }
    m_disguiseMenu = new QMenu(this);
    m_disguiseMapper = new QSignalMapper(this);
    connect(m_disguiseMapper, &QSignalMapper::mappedString, this,
            &ScenePropertyDialog::on_disguiseItemMenuSelected);
    connect(ui->disguiseList, &QListWidget::currentRowChanged, this,
            &ScenePropertyDialog::disguiseCurrentRowChanged);
    // Sets the first state of the Remove button, as no signal has arrived since the connection was
    // made.
    disguiseCurrentRowChanged(ui->disguiseList->currentRow());
    initDisguiseItemMenu();
}

void ScenePropertyDialog::initDisguiseItemMenu()
{
    // The menu may be rebuilt from its own entry's trigger: the old one goes once it returns.
    if (m_disguiseSubMenu)
        m_disguiseSubMenu->deleteLater();
    m_disguiseMenu->clear();
    m_disguiseSubMenu = m_disguiseMenu->addMenu(tr("Disguises"));
    PackContext *window = m_pack;
    // Without a pack the submenu stays empty, but it exists, so the Add button still has a menu to
    // open.
    if (!window)
        return;
    const QList<ruravor::ItemDef *> loaded = window->getDisguiseItems();
    for (ruravor::ItemDef *item : loaded) {
        // Disguises already in the list are left out by comparing pointers, which is why this menu
        // must be rebuilt after each addition and removal.
        if (m_disguiseItems.contains(item))
            continue;
        const QString id = FromStdString(item->id());
        QAction *action = m_disguiseSubMenu->addAction(id);
        // An action's triggered signal does not say which disguise it stands for. The mapper adds
        // the id and passes it to on_disguiseItemMenuSelected.
        m_disguiseMapper->setMapping(action, id);
        connect(action, &QAction::triggered, m_disguiseMapper, qOverload<>(&QSignalMapper::map));
    }
}

void ScenePropertyDialog::on_disguiseAdd_clicked()
{
    m_disguiseMenu->exec(ui->disguiseAdd->mapToGlobal(QPoint(ui->disguiseAdd->width(), -2)));
}

void ScenePropertyDialog::on_disguiseItemMenuSelected(const QString &id)
{
    PackContext *window = m_pack;
    ruravor::ItemDef *item = window ? window->findDisguiseItem(id) : nullptr;
    if (!item)
        return;
    // Taken again with each addition, because the new item may come from lists loaded after the
    // ones already held.
    m_keptDataLists.push_back(window->keepDataLists());
    m_disguiseItems.append(item);
    m_modified = true;
    refreshDisguiseList();
}

void ScenePropertyDialog::refreshDisguiseList()
{
    ui->disguiseList->clear();
    for (const ruravor::ItemDef *item : std::as_const(m_disguiseItems))
        ui->disguiseList->addItem(FromStdString(item->id()));
    initDisguiseItemMenu();
}

void ScenePropertyDialog::on_disguiseRemove_clicked()
{
    const int row = ui->disguiseList->currentRow();
    if (row >= 0 && row < m_disguiseItems.size()) {
        // Only the pointer goes. The item still belongs to the window or to m_unresolvedDisguises.
        m_disguiseItems.removeAt(row);
        m_modified = true;
    }
    refreshDisguiseList();
}

void ScenePropertyDialog::disguiseCurrentRowChanged(int row)
{
    ui->disguiseRemove->setEnabled(row >= 0);
}

// ---- Dimensions ----

void ScenePropertyDialog::fillDimensions(const SceneDocument &scene)
{
    // Three lists run in step from here on: the model's rows, m_sceneDimensions and
    // m_dimensionOrigins share one index. m_storedDimensionNames does not follow them; it keeps
    // the names in load order, and the origins point into it.
    m_dimensionModel = new QStandardItemModel(this);
    m_dimensionModel->setHorizontalHeaderLabels(
        { tr("Scene Dimension"), tr("Turns Per Round"), tr("Starting Scene Heat") });
    ui->DimensionTableView->setModel(m_dimensionModel);
    ui->DimensionTableView->setItemDelegateForColumn(HeatColumn,
                                                     new HeatDelegate(ui->DimensionTableView));
    // A dimension's name follows the scene names' rule. The table's names are taken together
    // at OK, so a swap of two names may pass through two rows of one name: no row is taken.
    ui->DimensionTableView->setItemDelegateForColumn(
        NameColumn,
        new NameRuleDelegate(
            [](const QModelIndex &) -> NameRefusal {
                return [](const QString &name) {
                    return NameRule::sceneName(SceneNameKind::Dimension, name, {});
                };
            },
            ui->DimensionTableView));
    // Has to come after setModel, which gives the view a new selection model; a connection to the
    // earlier one would stay silent.
    connect(ui->DimensionTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ScenePropertyDialog::slot_DimensionSelectionChanged);
    for (const ruravor::DimensionInformation *dimension : scene.names().getFactionList()) {
        // The table edits this copy. The scene's own dimension stays as it is until the result is
        // applied.
        auto *copy = new ruravor::DimensionInformation(*dimension);
        // The size before the name is appended is the name's index: the first dimension gets
        // origin 0, the second 1.
        m_dimensionOrigins.append(int(m_storedDimensionNames.size()));
        m_storedDimensionNames.append(FromStdString(dimension->dimension_name()));
        m_sceneDimensions.append(copy);
        addDimensionRow(copy);
    }
    // Used only to number the names of added dimensions.
    m_dimensionCount = int(m_sceneDimensions.size());
    ui->DimensionTableView->resizeColumnsToContents();
    connect(m_dimensionModel, &QStandardItemModel::itemChanged, this,
            &ScenePropertyDialog::dimensionDataChanged);
    updateDimensionRemoveButton();
}

void ScenePropertyDialog::updateDimensionRemoveButton()
{
    // Remove acts on a selected row only, and never on "Default".
    ui->DimensionRemoveButton->setEnabled(m_selectedDimensionRow >= 0
                                          && m_selectedDimensionRow < m_sceneDimensions.size()
                                          && !defaultDimensionSelected());
}

void ScenePropertyDialog::addDimensionRow(const ruravor::DimensionInformation *dimension)
{
    QList<QStandardItem *> row;
    row.append(new QStandardItem(FromStdString(dimension->dimension_name())));
    auto *turns = new QStandardItem;
    // An unset turn count is shown as 1 but not written to the dimension, which stays without one
    // until the cell is edited.
    turns->setData(dimension->has_turns_per_round() ? dimension->turns_per_round() : 1,
                   Qt::EditRole);
    row.append(turns);
    // An unset heat gets no cell, so that it stays unset until edited.
    if (dimension->has_initial_alarm_state()) {
        auto *heat = new QStandardItem;
        heat->setData(dimension->initial_alarm_state(), Qt::EditRole);
        row.append(heat);
    }
    m_dimensionModel->appendRow(row);
}

bool ScenePropertyDialog::defaultDimensionSelected() const
{
    if (m_selectedDimensionRow < 0 || m_selectedDimensionRow >= m_sceneDimensions.size())
        return false;
    return FromStdString(m_sceneDimensions.at(m_selectedDimensionRow)->dimension_name())
        == defaultDimensionName();
}

void ScenePropertyDialog::slot_DimensionSelectionChanged(const QItemSelection &selected,
                                                         const QItemSelection &)
{
    const QModelIndexList indexes = selected.indexes();
    if (!indexes.isEmpty()) {
        // The signal lists only what was newly selected, so its first index names the row the user
        // just went to.
        m_selectedDimensionRow = indexes.first().row();
    } else {
        // With nothing selected any more, no row is Remove's.
        const QModelIndexList still = ui->DimensionTableView->selectionModel()->selectedIndexes();
        m_selectedDimensionRow = still.isEmpty() ? -1 : still.first().row();
    }
    updateDimensionRemoveButton();
}

void ScenePropertyDialog::dimensionDataChanged(QStandardItem *item)
{
    const int row = item->row();
    // A row without a dimension behind it is ignored, so callers must add the dimension before
    // they add its row.
    if (row < 0 || row >= m_sceneDimensions.size())
        return;
    ruravor::DimensionInformation *dimension = m_sceneDimensions.at(row);
    // QStandardItem keeps the display and edit roles as one value, so this reads what a delegate
    // wrote under EditRole.
    const QVariant value = item->data(Qt::DisplayRole);
    switch (item->column()) {
    case TurnsColumn:
        dimension->set_turns_per_round(value.toInt());
        break;
    case HeatColumn:
        // From here on the dimension has a heat, even if it is 0. HeatDelegate keeps this from
        // happening to a cell that was merely opened.
        dimension->set_initial_alarm_state(value.toFloat());
        break;
    case NameColumn: {
        // The edited row's own name decides, whichever row is selected.
        const QString stored = FromStdString(dimension->dimension_name());
        if (stored == defaultDimensionName()) {
            // Setting the text back emits itemChanged and runs this slot once more. The second run
            // sets the same text, which QStandardItem does not report, so it ends there. Returning
            // instead of breaking leaves m_modified alone.
            item->setText(defaultDimensionName());
            return;
        }
        // "Default" is the one dimension that cannot be renamed or removed: another row
        // taking its name would be locked too.
        if (item->text() == defaultDimensionName()) {
            // This also runs the slot again; the text then equals the stored name and the check
            // below returns.
            item->setText(stored);
            return;
        }
        if (item->text() == stored)
            return;
        dimension->set_dimension_name(ToStdString(item->text()));
        break;
    }
    default:
        return;
    }
    m_modified = true;
}

void ScenePropertyDialog::on_DimensionAddButton_clicked()
{
    auto *dimension = new ruravor::DimensionInformation;
    // With three dimensions the new one is called New Dimension 3. The name is not compared with
    // the others here; dimensionNamesDistinct does that on OK.
    dimension->set_dimension_name(ToStdString(tr("New Dimension %1").arg(m_dimensionCount)));
    dimension->set_turns_per_round(1);
    // Setting the field, even to 0, makes it present, so the new row gets a heat cell, unlike a
    // loaded dimension without a heat.
    dimension->set_initial_alarm_state(0);
    // The dimension and its origin go in before the row, so that the row has its data behind it
    // from the start. An origin of -1 marks it as new to the scene.
    m_sceneDimensions.append(dimension);
    m_dimensionOrigins.append(-1);
    addDimensionRow(dimension);
    ++m_dimensionCount;
    m_modified = true;
}

void ScenePropertyDialog::on_DimensionRemoveButton_clicked()
{
    const int row = m_selectedDimensionRow;
    if (row < 0 || row >= m_sceneDimensions.size() || defaultDimensionSelected())
        return;
    const int origin = m_dimensionOrigins.value(row, -1);
    // Asks under the name the scene knows, so a dimension renamed in this dialog is still found in
    // use. For one added here the origin is -1, the name comes out empty and nothing is asked.
    if (!confirmNameRemoval(SceneNameKind::Dimension, m_storedDimensionNames.value(origin)))
        return;
    // The copy, its origin and its row must go together. If one were left, each later row would be
    // read and written as its neighbour.
    delete m_sceneDimensions.takeAt(row);
    m_dimensionOrigins.removeAt(row);
    m_dimensionModel->removeRow(row);
    // The remembered row no longer names the removed dimension, and another has moved into its
    // place. Clearing it means that Remove needs a new selection.
    m_selectedDimensionRow = -1;
    updateDimensionRemoveButton();
    --m_dimensionCount;
    m_modified = true;
}

// ---- Uses of teams and dimensions ----

bool ScenePropertyDialog::confirmNameRemoval(SceneNameKind kind, const QString &storedName)
{
    const SceneDocument *scene = m_scene;
    // True means go ahead. A name that is new in this dialog is passed as empty; the scene cannot
    // be using it yet.
    if (storedName.isEmpty() || !scene)
        return true;
    // Taken from the names as loaded, because the scene still has its teams in that order while
    // the dialog is open.
    const int teamIndex =
        kind == SceneNameKind::Team ? int(m_storedTeamNames.indexOf(storedName)) : -1;
    const QList<SceneNameUse> uses = scene->names().findSceneNameUses(kind, storedName, teamIndex);
    if (uses.isEmpty())
        return true;
    QStringList lines;
    for (const SceneNameUse &use : uses)
        lines << QStringLiteral("%1 \u2014 %2").arg(use.label, use.file);
    // The two-argument form of arg fills both places in one pass, so a team named with a %2 is
    // shown as it is and not filled in.
    const QString text = (kind == SceneNameKind::Team
                              ? tr("The team \"%1\" is still used by:\n%2\n\nRemove it anyway?")
                              : tr("The dimension \"%1\" is still used by:\n%2\n\nRemove it "
                                   "anyway?"))
                             .arg(storedName, lines.join(QLatin1Char('\n')));
    QMessageBox box(QMessageBox::Warning,
                    kind == SceneNameKind::Team ? tr("Remove Team") : tr("Remove Dimension"), text,
                    QMessageBox::Yes | QMessageBox::Cancel, this);
    // The names are the content creator's text, not markup.
    box.setTextFormat(Qt::PlainText);
    // Return keeps the name, and only an explicit Yes removes it.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

void ScenePropertyDialog::showNameUses(SceneNameKind kind, const QString &storedName)
{
    if (storedName.isEmpty())
        return;
    // The list is not waited for: show returns at once, so both dialogs stay usable. This dialog
    // is the parent and destroys the list at the latest with itself.
    auto *dialog = new SceneNameUsesDialog(m_scene, kind, storedName, this);
    dialog->show();
}

QMenu *ScenePropertyDialog::createTeamMenu(const QModelIndex &index)
{
    // A team's title: the first column below the corner. Its name in the scene is found by its
    // place when loaded, so a team renamed here still finds its uses.
    if (!index.isValid() || index.row() < 1 || index.column() != 0)
        return nullptr;
    bool known = false;
    // A title without an original index, or with a negative one, has no stored name. The menu
    // still opens for it, with Find Uses disabled.
    const int original = index.data(TeamRelationMatrix::OriginalIndexRole).toInt(&known);
    const QString storedName =
        known && original >= 0 ? m_storedTeamNames.value(original) : QString();
    // The caller is expected to delete the menu; the parent only catches one that was left over.
    auto *menu = new QMenu(this);
    QAction *findUses = menu->addAction(tr("Find Uses"));
    findUses->setObjectName(QStringLiteral("actionFind_Uses"));
    findUses->setEnabled(!storedName.isEmpty());
    connect(findUses, &QAction::triggered, this,
            [this, storedName] { showNameUses(SceneNameKind::Team, storedName); });
    return menu;
}

QMenu *ScenePropertyDialog::createDimensionMenu(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_dimensionOrigins.size())
        return nullptr;
    // The row leads to the origin and the origin to the stored name, so a renamed dimension is
    // looked up as the scene has it. An added one has origin -1, which gives an empty name and a
    // disabled entry.
    const QString storedName =
        m_storedDimensionNames.value(m_dimensionOrigins.at(index.row()), QString());
    auto *menu = new QMenu(this);
    QAction *findUses = menu->addAction(tr("Find Uses"));
    findUses->setObjectName(QStringLiteral("actionFind_Uses"));
    findUses->setEnabled(!storedName.isEmpty());
    connect(findUses, &QAction::triggered, this,
            [this, storedName] { showNameUses(SceneNameKind::Dimension, storedName); });
    return menu;
}
