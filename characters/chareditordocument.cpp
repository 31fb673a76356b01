// The character editor as a view over its document: the form shows the document, each edit
// the user makes is one step of its history, and a recovery copy opens it again.
#include "characterinstancedocument.h"
#include "charactersheetlookup.h"
#include "chareditor.h"
#include "chareditorhelpers.h"
#include "closequestion.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "documentcontroller.h"
#include "documentreopen.h"
#include "documentview.h"
#include "editorwindow.h"
#include "openscenefile.h"
#include "packcontext.h"
#include "projectfileindex.h"
#include "recoverystore.h"
#include "stringconversion.h"
#include "ui_chareditor.h"

#include <google/protobuf/util/message_differencer.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUndoStack>

// Keeps the character form and its document in step, and opens and closes the editor around them.
// showInstance fills the widgets from the document; in the other direction a handler changes the
// working characterInstance inside a FieldEdit, and the outermost one hands the result to
// takeEdit, which stores it as an undo step. The filling and committing flags stop either
// direction from setting off the other. A document made here with a pack id has neither an actor
// nor a file path, while one made without is tied to the actor and its scene's file. Closing goes
// through reject and done, where edits may be saved, applied or kept on show.
CharacterInstanceDocument *CharacterDocumentFor(const ruravor::PropInstance &prop,
                                                const QString &contentPackId,
                                                const SceneDocument *scene, const PackContext *pack)
{
    auto *document = new CharacterInstanceDocument;
    if (!contentPackId.isEmpty()) {
        document->setPack(contentPackId);
        document->setOpened(prop.character_instance(), QString());
        return document;
    }
    if (pack)
        document->setPack(pack->getActiveProjectId(), pack->getActiveProjectPath());
    document->setActor(prop.character_instance(), prop, OpenSceneFile(scene));
    return document;
}

// Refills the whole form: sheet, fields, equipment sheets, equipment and cyberware. While filling
// is set, takeEdit and documentChanged return at once, so the widgets' own signals add no steps.
void CharEditor::showInstance(const ruravor::CharacterInstance &shown, bool first)
{
    filling = true;
    *characterInstance = shown;
    // A copy of its own, because slots that run during the fill write into characterInstance; it
    // is restored from here once the fill is done.
    const ruravor::CharacterInstance loaded = shown;
    PackContext *window = m_pack;

    // The sheet it names; one that is not listed is loaded by name, else the first listed
    // stands in for it, while the instance keeps its reference.
    const QString instanceSheetId = FromStdString(loaded.character_sheet_id());
    const int listedSheet = sheetFileIndex(characterSheetFiles, instanceSheetId, ".ch_sht");
    delete characterSheet;
    characterSheet = listedSheet >= 0 ? loadCharacterSheetFile(characterSheetFiles.at(listedSheet))
                                      : loadCharacterSheet(instanceSheetId);
    if (!characterSheet && !characterSheetFiles.isEmpty())
        characterSheet = loadCharacterSheetFile(characterSheetFiles.first());
    // With no sheet to load at all, a blank one stands in, so the code below has a sheet to read.
    // It goes to the active project's pack unless a pack was already set.
    if (!characterSheet) {
        characterSheet = new ruravor::Character;
        if (sheetContentPackId.isEmpty() && window)
            sheetContentPackId = window->getActiveProjectId();
        openSheetDocument(*characterSheet, SheetFile());
    }
    {
        // Without the blocker, moving the index would reach the combo box's slots as if the user
        // had picked a sheet. An unlisted sheet gives a negative index, which leaves nothing
        // selected.
        const QSignalBlocker quiet(ui->charSheetComboBox);
        ui->charSheetComboBox->setCurrentIndex(listedSheet);
    }
    resetSheetWidgets();
    refreshFromSheet();
    setSheetModified(false);
    setRevertEnabled(false, nullptr);

    *characterInstance = loaded;
    populateFromInstance(loaded, first);

    // The sheets are forgotten while their pointers are still valid; the list, the missing set and
    // the reference map hold those same pointers and are emptied right after the delete.
    for (const ruravor::EquipmentSheet *sheet : std::as_const(equipmentSheets))
        forgetEquipmentSheet(sheet);
    qDeleteAll(equipmentSheets);
    equipmentSheets.clear();
    missingEquipmentSheets.clear();
    equipmentSheetReferences.clear();
    for (const std::string &sheetId : loaded.equipment_sheet_id()) {
        const int listed = sheetFileIndex(equipmentSheetFiles, FromStdString(sheetId), ".eq_sht");
        SheetFile file;
        ruravor::EquipmentSheet *sheet = nullptr;
        if (listed >= 0) {
            file = equipmentSheetFiles.at(listed);
            sheet = loadEquipmentSheetFile(file);
        } else {
            ProjectFile record;
            // An unlisted sheet is loaded by name, which also yields its pack. The file index then
            // supplies the path if it knows the file, so that the sheet can be watched with both.
            sheet = loadEquipmentSheetByName(FromStdString(sheetId), &file.packId);
            if (sheet
                && ProjectFileIndex::instance()->find(FromStdString(sheetId) + ".eq_sht", &record))
                file.path = record.path;
        }
        if (sheet)
            watchEquipmentSheet(sheet, file);
        if (!sheet) {
            // Kept in its place, so that a pack that is missing now loses no reference.
            sheet = new ruravor::EquipmentSheet;
            sheet->set_unique_id(sheetId);
            missingEquipmentSheets.insert(sheet);
        }
        equipmentSheets.append(sheet);
        // Remembers the id just as the instance wrote it, whether the sheet was listed, found by
        // name or replaced by a placeholder.
        equipmentSheetReferences.insert(sheet, FromStdString(sheetId));
    }
    rebuildEquipmentSheetTree();
    qDeleteAll(equipmentItems);
    equipmentItems.clear();
    // The list owns copies, so editing an item does not reach into the loaded instance.
    for (const ruravor::Equipment &entry : loaded.equipment())
        equipmentItems.append(new ruravor::Equipment(entry));
    rebuildEquipmentList();
    ui->equipSheetRemove->setEnabled(false);
    ui->equipRemove->setEnabled(false);
    showCyberware(loaded);

    // The fill has shown the instance; whatever its slots wrote on the way is put back.
    *characterInstance = loaded;
    calculateKarma();
    rebuildPropertyBrowser();
    filling = false;
}

// Refills the form after a change made outside it, such as an undo. During a commit the change
// came from the form itself, which already shows it.
void CharEditor::documentChanged()
{
    if (committing || filling || !characterInstance)
        return;
    showInstance(m_document->content(), false);
    if (m_view)
        m_view->refreshTitle();
}

// Scopes can nest when one handler sets a widget whose own slot opens another. The outermost one
// names the field, so the step is credited to the widget the user touched.
CharEditor::FieldEdit::FieldEdit(CharEditor *editor, const QObject *field)
    : m_editor(editor)
{
    if (m_editor->fieldEditDepth++ == 0)
        m_editor->editedField = field;
}

// Depth going 1, 2, 1, 0 ends in a single takeEdit at 0, so whatever the nested handlers wrote
// becomes one step.
CharEditor::FieldEdit::~FieldEdit()
{
    if (--m_editor->fieldEditDepth == 0)
        m_editor->takeEdit(m_editor->editedField.data());
}

// Compares the working instance with the document and stores any difference as one step, which may
// merge with the previous one while the user keeps typing in a field.
void CharEditor::takeEdit(const QObject *field)
{
    if (!taking || filling || committing || !m_document || !characterInstance)
        return;
    // Values equal to their defaults count as unset: showing a value is no edit.
    if (google::protobuf::util::MessageDifferencer::Equivalent(*characterInstance,
                                                               m_document->content()))
        return;
    QUndoStack *history = m_document->undoStack();
    const int mergeId = typing.mergeId(field, history);
    // runBase holds the document as it was before the current run of typing. It is renewed when a
    // new run starts and kept while one continues, so it has to be read before the edit below
    // changes the content.
    if (!typing.continuesRun() || !runBase)
        runBase = std::make_unique<ruravor::CharacterInstance>(m_document->content());
    // Typing a letter into an unset name and erasing it leaves the name set but empty. That is
    // equivalent to runBase but not identical, so runBase itself is used and the field becomes
    // unset again.
    ruravor::CharacterInstance edited = *characterInstance;
    // Typed back to where the typing began: the step goes, as the document was.
    if (typing.continuesRun()
        && google::protobuf::util::MessageDifferencer::Equivalent(edited, *runBase))
        edited = *runBase;
    // Storing the step changes the document; with this flag up, documentChanged does not refill
    // the form under the user's cursor.
    committing = true;
    m_document->edit(
        editText(field), [&edited](ruravor::CharacterInstance &content) { content = edited; },
        mergeId);
    committing = false;
    typing.taken(history);
}

bool CharEditor::hasChanges() const
{
    return m_document && m_document->isModified();
}

// Finds the label for an undo step by climbing from the widget through its parents up to the
// editor, so a part inside a larger widget is named after the field around it. Table rows are
// tried first, by their input or revert button, then the name prefixes.
QString CharEditor::editText(const QObject *widget) const
{
    // The fields by the start of their widgets' names, as the form labels them.
    static const QList<QPair<const char *, const char *>> fields {
        { "characterName", QT_TR_NOOP("Name") },
        { "characterDescription", QT_TR_NOOP("Description") },
        { "characterPrefab", QT_TR_NOOP("Model") },
        { "prefab", QT_TR_NOOP("Model") },
        { "Portrait", QT_TR_NOOP("Portrait") },
        { "portrait", QT_TR_NOOP("Portrait") },
        { "charSheet", QT_TR_NOOP("Character Sheet") },
        { "equipSheet", QT_TR_NOOP("Equipment Sheets") },
        { "equip", QT_TR_NOOP("Equipment") },
        { "cyberware", QT_TR_NOOP("Cyberware") },
        { "spawnType", QT_TR_NOOP("Spawn Type") },
        { "perception", QT_TR_NOOP("Perception") },
        { "archetype", QT_TR_NOOP("Archetype") },
        { "attitude", QT_TR_NOOP("Attitude") },
        { "attackStyle", QT_TR_NOOP("Attack Style") },
        { "fearless", QT_TR_NOOP("Fearless") },
        { "strict", QT_TR_NOOP("Strict") },
        { "noPickup", QT_TR_NOOP("Pickups") },
        { "combatShove", QT_TR_NOOP("Combat Shove") },
        { "revivable", QT_TR_NOOP("Revivable") },
        { "turnPriority", QT_TR_NOOP("Turn Priority") },
        { "random", QT_TR_NOOP("Randomizer") },
        { "property", QT_TR_NOOP("Properties") },
        { "saveAsTemplate", QT_TR_NOOP("Hiring Template") },
    };
    const auto rowName = [this](const QObject *at) -> QString {
        for (auto it = attributeRows.cbegin(); it != attributeRows.cend(); ++it)
            if (at == it->spinBox || at == it->revertButton)
                return it.key();
        for (auto it = skillRows.cbegin(); it != skillRows.cend(); ++it)
            if (at == it->spinBox || at == it->revertButton)
                return it.key();
        for (auto it = specializationRows.cbegin(); it != specializationRows.cend(); ++it)
            if (at == it->spinBox || at == it->revertButton)
                return it.key();
        for (auto it = vulnerabilityRows.cbegin(); it != vulnerabilityRows.cend(); ++it)
            if (at == it->comboBox || at == it->revertButton)
                return it.key();
        return QString();
    };
    // A null widget skips the loop and gets the general text at the end. The editor's own object
    // name is not tested.
    for (const QObject *at = widget; at && at != this; at = at->parent()) {
        const QString row = rowName(at);
        if (!row.isEmpty())
            return tr("Change %1").arg(row);
        const QString name = at->objectName();
        // The first matching prefix wins, so a longer one must stand before a shorter one it
        // starts with: "equipSheetRemove" gives "Equipment Sheets" because "equipSheet" comes
        // ahead of "equip". Case counts, hence both "Portrait" and "portrait".
        for (const auto &[prefix, field] : fields) {
            if (name.startsWith(QLatin1String(prefix)))
                return tr("Change %1").arg(tr(field));
        }
    }
    return tr("Edit Character");
}

// A visible editor with a view settles its changes first; otherwise the dialog is simply rejected.
// Returning early leaves it open.
void CharEditor::reject()
{
    if (isVisible() && m_view) {
        const CloseQuestion close(this);
        if (!close.mayAsk())
            return;
        // Save writes a file's template, or takes an actor's edits into the scene.
        const DocumentView::Closing closing = m_view->close();
        if (closing == DocumentView::Closing::Kept)
            return;
        // Saved edits must end as Accepted: that result makes done call m_apply, and it is what
        // editActor waits for before it puts the character into the scene.
        if (closing == DocumentView::Closing::Saved) {
            accept();
            return;
        }
    }
    QDialog::reject();
}

// Both accept and reject end here. When m_apply is set and returns false, QDialog::done is not
// reached and the dialog stays open with its edits.
void CharEditor::done(int result)
{
    // Refused, the edits stay on show.
    if (result == QDialog::Accepted && m_apply && m_document && !m_apply(m_document->content()))
        return;
    QDialog::done(result);
}

// Opens a pack's character in a modal editor and returns the dialog's result. An item that is
// null, of another type or not loadable gives 0, the same value as a rejected dialog.
int CharEditor::editCharacterInstance(ContentPackItem *item, const QString &contentPackId,
                                      SceneDocument *scene, PackContext *pack)
{
    if (!item) {
        qDebug() << "ERROR: trying to edit null charinst!";
        return 0;
    }
    // The order matters: the item is loaded before its message is read, and the message's own
    // descriptor is checked because the static_cast below relies on it.
    if (item->type != ruravor::CharacterInstance::descriptor() || !item->ensureLoaded()
        || !item->message
        || item->message->GetDescriptor() != ruravor::CharacterInstance::descriptor()) {
        qDebug() << "Not a character instance:" << item->id;
        return 0;
    }
    const auto *instance = static_cast<const ruravor::CharacterInstance *>(item->message);
    auto *document = new CharacterInstanceDocument;
    document->setPack(contentPackId);
    // A file inside an archive has no file of its own to save to.
    document->setOpened(*instance, item->zipped ? QString() : QDir::cleanPath(item->getFilePath()));
    CharEditor dialog(document, item->id, EditorWindow::dialogParent(), scene, pack);
    return dialog.exec();
}

bool CharEditor::reopenFile(const RecoveryCopy &copy, QString *why, SceneDocument *scene,
                            PackContext *pack)
{
    auto *document = new CharacterInstanceDocument;
    // The id is the file name up to ".ch_inst", so "guard.ch_inst" gives "guard".
    const QString id =
        QFileInfo(copy.originalPath()).fileName().section(QLatin1String(".ch_inst"), 0, 0);
    // The dialog takes the document, and settles what it shows before the copy comes back. It
    // opens beside the window, as the other recovered editors: none waits for another to close.
    CharEditor *dialog = nullptr;
    // The last callback creates the dialog and the first shows it. Both capture the local pointer
    // by reference, which also tells the code below whether a dialog was made.
    const bool reopened = ReopenRecovered(
        *document, copy,
        [&dialog] {
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
        },
        why,
        [&] { dialog = new CharEditor(document, id, EditorWindow::dialogParent(), scene, pack); });
    // Once a dialog exists it owns the document, so deleting the dialog is enough, and deleting
    // both would free the document twice. If it failed before that, the document still belongs to
    // this function.
    if (!reopened) {
        if (dialog)
            delete dialog;
        else
            delete document;
    }
    return reopened;
}
