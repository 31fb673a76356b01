// The character editor's equipment: the sheet tree, the item list and the cyberware slots.
#include "chareditor.h"
#include "chareditorhelpers.h"
#include "editorwindow.h"
#include "packcontext.h"
#include "stringconversion.h"
#include "ui_chareditor.h"

#include <QDebug>
#include <QMenu>

using namespace chareditorhelpers;

// --- Building ---

void CharEditor::buildEquipmentItemMenu()
{
    // Emptied before the pack is checked, so without a pack the menu stays empty rather than
    // keeping an earlier build's items.
    equipmentItemMenu->clear();
    PackContext *window = m_pack;
    if (!window)
        return;
    const QMultiMap<QString, ruravor::ItemDef *> items = window->getItemsByCategory();
    // QMultiMap holds one entry per item, so uniqueKeys() is needed to give each category a single
    // submenu.
    for (const QString &category : items.uniqueKeys()) {
        QMenu *submenu = equipmentItemMenu->addMenu(category);
        for (const ruravor::ItemDef *item : items.values(category)) {
            const QString itemId = FromStdString(item->id());
            // Named as the player reads it; the identifier is what the equipment stores.
            const QString shown = FromStdString(item->uirep().name());
            // An item without a display name is listed by its identifier, so that no entry is
            // blank.
            QAction *action = submenu->addAction(shown.isEmpty() ? itemId : shown);
            action->setData(itemId);
            // The lambda holds its own copy of the identifier, so choosing an entry later does not
            // touch the ItemDef.
            connect(action, &QAction::triggered, this,
                    [this, itemId] { on_equipmentItemMenuSelected(itemId); });
        }
    }
}

// Writes the tree and the instance's sheet ids from equipmentSheets in one pass and in the same
// order. Top-level row n is therefore equipmentSheets[n], which on_equipSheetRemove_clicked relies
// on. Without an instance only the tree is filled.
void CharEditor::rebuildEquipmentSheetTree()
{
    ui->equipSheetTree->clear();
    if (characterInstance)
        characterInstance->clear_equipment_sheet_id();
    for (const ruravor::EquipmentSheet *sheet : std::as_const(equipmentSheets)) {
        // The reference the sheet was attached by is stored, and its unique_id only when no
        // reference is recorded: the two may differ.
        if (characterInstance)
            characterInstance->add_equipment_sheet_id(ToStdString(
                equipmentSheetReferences.value(sheet, FromStdString(sheet->unique_id()))));
        QString text = FromStdString(sheet->unique_id());
        // Only the shown text is marked. The instance was given the plain reference above, so a
        // missing sheet is still named there.
        if (missingEquipmentSheets.contains(sheet))
            text = tr("%1 (missing)").arg(text);
        auto *item = new QTreeWidgetItem(ui->equipSheetTree, QStringList(text));
        for (const ruravor::Equipment &entry : sheet->equipment())
            new QTreeWidgetItem(item, QStringList(FromStdString(entry.prefab_name())));
        item->setExpanded(true);
    }
    // What may be added depends on what is attached, so the button is judged again after each
    // rebuild.
    updateEquipmentSheetAdd();
}

// equipmentItems is the source here: the instance's equipment is cleared and copied from it, and
// list row n is equipmentItems[n], which on_equipRemove_clicked uses to pick the entry.
void CharEditor::rebuildEquipmentList()
{
    ui->equipList->clear();
    if (characterInstance)
        characterInstance->clear_equipment();
    for (const ruravor::Equipment *entry : std::as_const(equipmentItems)) {
        // Whole entries, so that their custom properties stay with them.
        if (characterInstance)
            *characterInstance->add_equipment() = *entry;
        ui->equipList->addItem(FromStdString(entry->prefab_name()));
    }
}

// --- Equipment ---

void CharEditor::on_equipSheetComboBox_currentIndexChanged(int)
{
    updateEquipmentSheetAdd();
}

// Lets the chosen sheet be added only while no attached sheet stands for it. It reads the box
// itself, so callers need pass nothing, and an empty box (index -1) disables the button.
void CharEditor::updateEquipmentSheetAdd()
{
    const int index = ui->equipSheetComboBox->currentIndex();
    bool addable = index >= 0 && index < equipmentSheetFiles.size();
    if (addable) {
        const SheetFile &file = equipmentSheetFiles.at(index);
        for (const ruravor::EquipmentSheet *sheet : std::as_const(equipmentSheets)) {
            const QString reference =
                equipmentSheetReferences.value(sheet, FromStdString(sheet->unique_id()));
            // Either match blocks adding: the reference in any letter case, or the sheet's
            // unique_id against the listed name exactly. With "Guard" attached by reference, a
            // file whose reference is "guard" cannot be added.
            if (reference.compare(file.reference, Qt::CaseInsensitive) == 0
                || FromStdString(sheet->unique_id()) == file.name)
                addable = false;
        }
    }
    ui->equipSheetLabel->setText(addable ? tr("<b>Equipment Sheet</b>") : tr("Equipment Sheet"));
    ui->equipSheetLabel->setStyleSheet(addable ? QStringLiteral("QLabel { color : green; }")
                                               : QString());
    ui->equipSheetAdd->setEnabled(addable);
}

void CharEditor::on_equipSheetRemove_clicked()
{
    const FieldEdit edit(this, ui->equipSheetRemove);
    QTreeWidgetItem *item = ui->equipSheetTree->currentItem();
    // A row below a sheet is one of its equipment entries; climbing to the top level means that
    // removing from there takes the whole sheet.
    while (item && item->parent())
        item = item->parent();
    const int index = item ? ui->equipSheetTree->indexOfTopLevelItem(item) : -1;
    if (index >= 0 && index < equipmentSheets.size()) {
        // The list owns the sheet, so it is deleted here, but last: forgetEquipmentSheet first
        // drops the document whose change handler writes into it, and the lookups keyed by its
        // address are cleared so that no later sheet at that address inherits them.
        ruravor::EquipmentSheet *sheet = equipmentSheets.takeAt(index);
        forgetEquipmentSheet(sheet);
        missingEquipmentSheets.remove(sheet);
        equipmentSheetReferences.remove(sheet);
        delete sheet;
    }
    rebuildEquipmentSheetTree();
}

void CharEditor::on_equipSheetTree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // Equipment rows enable the button as well, since removal climbs from them to their sheet.
    ui->equipSheetRemove->setEnabled(current != nullptr);
}

void CharEditor::on_equipList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
    ui->equipRemove->setEnabled(current != nullptr);
}

void CharEditor::on_equipAdd_clicked()
{
    // Opens the menu at the button's lower left corner. The choice arrives through the action's
    // triggered signal, not through the result of exec().
    equipmentItemMenu->exec(ui->equipAdd->mapToGlobal(QPoint(0, ui->equipAdd->height())));
}

void CharEditor::on_equipmentItemMenuSelected(const QString &itemName)
{
    const FieldEdit edit(this, ui->equipAdd);
    // Only the prefab name is set. The list owns the new entry, and the same item may be added
    // more than once.
    auto *entry = new ruravor::Equipment;
    entry->set_prefab_name(ToStdString(itemName));
    equipmentItems.append(entry);
    rebuildEquipmentList();
}

void CharEditor::on_equipRemove_clicked()
{
    const FieldEdit edit(this, ui->equipRemove);
    // The row is -1 when nothing is selected; then no entry is deleted and the list is merely
    // rebuilt.
    const int row = ui->equipList->currentRow();
    if (row >= 0 && row < equipmentItems.size())
        delete equipmentItems.takeAt(row);
    rebuildEquipmentList();
}

// --- Cyberware ---

QList<CharEditor::CyberwareSlot> CharEditor::cyberwareSlots() const
{
    using I = ruravor::CharacterInstance;
    // The order is a contract: the index slots below and applyCyberware pick entries by position,
    // from 0 for the body to 6 for the right leg. Left and right limbs have fields of their own
    // but share one item category.
    return {
        { ui->cyberwareBodyComboBox, &I::cyberware_body, &I::has_cyberware_body,
          &I::clear_cyberware_body, &I::mutable_cyberware_body, QStringLiteral("CyberwareBody") },
        { ui->cyberwareEyesComboBox, &I::cyberware_eyes, &I::has_cyberware_eyes,
          &I::clear_cyberware_eyes, &I::mutable_cyberware_eyes, QStringLiteral("CyberwareEyes") },
        { ui->cyberwareJackComboBox, &I::cyberware_jack, &I::has_cyberware_jack,
          &I::clear_cyberware_jack, &I::mutable_cyberware_jack, QStringLiteral("CyberwareJack") },
        { ui->cyberwareArmLeftComboBox, &I::cyberware_left_arm, &I::has_cyberware_left_arm,
          &I::clear_cyberware_left_arm, &I::mutable_cyberware_left_arm,
          QStringLiteral("CyberwareArms") },
        { ui->cyberwareArmRightComboBox, &I::cyberware_right_arm, &I::has_cyberware_right_arm,
          &I::clear_cyberware_right_arm, &I::mutable_cyberware_right_arm,
          QStringLiteral("CyberwareArms") },
        { ui->cyberwareLegLeftComboBox, &I::cyberware_left_leg, &I::has_cyberware_left_leg,
          &I::clear_cyberware_left_leg, &I::mutable_cyberware_left_leg,
          QStringLiteral("CyberwareLegs") },
        { ui->cyberwareLegRightComboBox, &I::cyberware_right_leg, &I::has_cyberware_right_leg,
          &I::clear_cyberware_right_leg, &I::mutable_cyberware_right_leg,
          QStringLiteral("CyberwareLegs") },
    };
}

void CharEditor::showCyberware(const ruravor::CharacterInstance &instance)
{
    for (const CyberwareSlot &slot : cyberwareSlots()) {
        QComboBox *box = slot.comboBox;
        if (!(instance.*slot.hasField)()) {
            // Entry 0 stands for an empty slot; cyberwareChanged clears the field when it is
            // chosen.
            box->setCurrentIndex(0);
            continue;
        }
        const QString id = FromStdString((instance.*slot.getter)());
        // Matched by the identifier in the entry's data, in exact case, because the shown text may
        // be a name or carry the missing mark.
        int index = box->findData(id, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0) {
            // An item the loaded packs lack keeps its place in the instance.
            box->addItem(tr("%1 (missing)").arg(id), id);
            index = box->count() - 1;
        }
        box->setCurrentIndex(index);
    }
}

// Stores one box's choice in the instance and refreshes the essence figure. An index of -1, a box
// without a selection, leaves the field as it was.
void CharEditor::cyberwareChanged(const CyberwareSlot &slot, int index)
{
    const FieldEdit edit(this, slot.comboBox);
    // The entry's own data, not its text: two items may share a name.
    if (!characterInstance || index < 0)
        return;
    // Cleared rather than set to an empty identifier, so that the has-check in showCyberware and
    // applyCyberware reports the slot as empty.
    if (index == 0)
        (characterInstance->*slot.clear)();
    else
        *(characterInstance->*slot.mutableField)() =
            ToStdString(slot.comboBox->itemData(index, Qt::UserRole).toString());
    applyCyberware();
}

// Shows the essence left: the sheet's value, plus the instance's modifier, plus the essence
// modifiers of the fitted items. With 6, -0.5 and one item of -1 the label reads 4.5. Nothing is
// stored.
void CharEditor::applyCyberware()
{
    if (!characterInstance || !characterSheet)
        return;
    float essence = float(double(characterSheet->stats().essence())
                          + characterInstance->character_mod().stats().essence());
    PackContext *window = m_pack;
    // Without a pack the map is empty, so each fitted item counts as not found and adds nothing.
    const QMultiMap<QString, ruravor::ItemDef *> items =
        window ? window->getItemsByCategory() : QMultiMap<QString, ruravor::ItemDef *>();
    const QList<CyberwareSlot> all = cyberwareSlots();
    // Body, jack, eyes, then the arms and legs.
    for (const int i : { 0, 2, 1, 3, 4, 5, 6 }) {
        const CyberwareSlot &slot = all.at(i);
        if (!(characterInstance->*slot.hasField)())
            continue;
        const std::string &id = (characterInstance->*slot.getter)();
        const ruravor::ItemDef *found = nullptr;
        // The search runs on after a match, so of two items with the same identifier the later in
        // the list is used.
        for (const ruravor::ItemDef *item : items.values(slot.category))
            if (item->id() == id)
                found = item;
        if (!found) {
            // Counted without it rather than left showing an older figure.
            qDebug() << QString(QStringLiteral("Could not find cyberware item: ")
                                + FromStdString(id));
            continue;
        }
        // An item may hold several essence modifiers, which add up; its other attributes play no
        // part here.
        for (const ruravor::StatMod &statMod : found->equippedstatuseffects().statmods())
            if (statMod.attribute() == ruravor::Attribute_Magic_Essence)
                essence += statMod.floatmodvalue();
    }
    ui->cyberwareEssenceAfterLabel->setText(QString::number(essence, 'g', 6));
    // Red only below zero: an essence of exactly 0 keeps the normal colour.
    ui->cyberwareEssenceAfterLabel->setStyleSheet(
        essence < 0 ? QStringLiteral("QLabel { color : red; }") : QString());
}

// This slot and the six after it differ only in the position they pass, which must match their
// box's place in cyberwareSlots().
void CharEditor::on_cyberwareBodyComboBox_currentIndexChanged(int index)
{
    cyberwareChanged(cyberwareSlots().at(0), index);
}

void CharEditor::on_cyberwareEyesComboBox_currentIndexChanged(int index)
{
    cyberwareChanged(cyberwareSlots().at(1), index);
}

void CharEditor::on_cyberwareJackComboBox_currentIndexChanged(int index)
{
    cyberwareChanged(cyberwareSlots().at(2), index);
}

void CharEditor::on_cyberwareArmLeftComboBox_currentIndexChanged(int index)
{
    cyberwareChanged(cyberwareSlots().at(3), index);
}

void CharEditor::on_cyberwareArmRightComboBox_currentIndexChanged(int index)
{
    cyberwareChanged(cyberwareSlots().at(4), index);
}

void CharEditor::on_cyberwareLegLeftComboBox_currentIndexChanged(int index)
{
    cyberwareChanged(cyberwareSlots().at(5), index);
}

void CharEditor::on_cyberwareLegRightComboBox_currentIndexChanged(int index)
{
    cyberwareChanged(cyberwareSlots().at(6), index);
}
