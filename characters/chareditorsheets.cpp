// The character editor's character and equipment sheets: their files, choice, revert and save.
#include "charactersheetdocument.h"
#include "charactersheetlookup.h"
#include "chareditor.h"
#include "chareditorhelpers.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "documentview.h"
#include "editorwindow.h"
#include "equipmentsheetdocument.h"
#include "fileoperations.h"
#include "packcontext.h"
#include "projectfileindex.h"
#include "stringconversion.h"
#include "stringinputdialog.h"
#include "ui_chareditor.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalBlocker>

using namespace chareditorhelpers;

// --- Sheets by name ---

QString CharEditor::sheetReference(const QString &path, const char *typeSuffix)
{
    // The text after the last "/", as QFileInfo names it, without a file object per sheet.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    for (const QLatin1String suffix : { QLatin1String(".txt"), QLatin1String(".bytes") })
        if (name.endsWith(suffix))
            name.chop(suffix.size());
    if (name.endsWith(QLatin1String(typeSuffix)))
        name.chop(qsizetype(qstrlen(typeSuffix)));
    return name;
}

ruravor::Character *CharEditor::loadCharacterSheet(const QString &name)
{
    ProjectFile record;
    if (!ProjectFileIndex::instance()->find(name + QLatin1String(".ch_sht"), &record)
        || record.path.isEmpty())
        return nullptr;
    return loadCharacterSheetFile({ name, name, record.path, record.packId });
}

ruravor::Character *CharEditor::loadCharacterSheetFile(const SheetFile &file)
{
    // An unregistered pack gives the default location: the path is read as a text file.
    ruravor::Character *sheet = LoadCharacter(file.path, ContentPackRegistry()->value(file.packId));
    if (sheet) {
        sheetContentPackId = file.packId;
        openSheetDocument(*sheet, file);
    }
    return sheet;
}

void CharEditor::openSheetDocument(const ruravor::Character &sheet, const SheetFile &file)
{
    currentSheetFile = file;
    if (!m_sheetDocument)
        return;
    openingSheet = true;
    for (const Document::File &was : m_sheetDocument->files())
        m_sheetDocument->forgetFile(was.path);
    m_sheetDocument->setPack(file.packId);
    // A sheet inside an archive is no file another program writes.
    m_sheetDocument->setOpened(
        sheet, QFileInfo(file.path).isFile() ? QDir::cleanPath(file.path) : QString());
    openingSheet = false;
}

void CharEditor::sheetDocumentChanged()
{
    if (openingSheet || !characterSheet || !characterInstance)
        return;
    // The sheet's values with the instance's overrides over them, as the form opened; no step
    // is taken.
    const ruravor::CharacterInstance instance = *characterInstance;
    filling = true;
    *characterSheet = m_sheetDocument->content();
    resetSheetWidgets();
    refreshFromSheet();
    *characterInstance = instance;
    populateFromInstance(instance, false);
    *characterInstance = instance;
    calculateKarma();
    filling = false;
}

ruravor::EquipmentSheet *CharEditor::loadEquipmentSheetFile(const SheetFile &file)
{
    return LoadEquipmentSheet(file.path, ContentPackRegistry()->value(file.packId));
}

int CharEditor::sheetFileIndex(const QList<SheetFile> &files, const QString &reference,
                               const char *typeSuffix)
{
    ProjectFile record;
    if (ProjectFileIndex::instance()->find(reference + QLatin1String(typeSuffix), &record)) {
        for (int i = 0; i < files.size(); ++i)
            if (files.at(i).path == record.path)
                return i;
    }
    for (int i = 0; i < files.size(); ++i)
        if (files.at(i).reference.compare(reference, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void CharEditor::fillCharacterSheetBox(const QString &selectedPath)
{
    std::stable_sort(characterSheetFiles.begin(), characterSheetFiles.end(),
                     [](const SheetFile &a, const SheetFile &b) { return a.name < b.name; });
    QStringList names;
    int selected = -1;
    for (int i = 0; i < characterSheetFiles.size(); ++i) {
        names << characterSheetFiles.at(i).name;
        if (!selectedPath.isEmpty() && characterSheetFiles.at(i).path == selectedPath)
            selected = i;
    }
    // Refilling the box switches no sheet: the selection is put back while it is quiet.
    const QSignalBlocker blocker(ui->charSheetComboBox);
    ui->charSheetComboBox->clear();
    ui->charSheetComboBox->addItems(names);
    ui->charSheetComboBox->setCurrentIndex(selected);
}

void CharEditor::watchEquipmentSheet(ruravor::EquipmentSheet *sheet, const SheetFile &file)
{
    // A sheet inside an archive is no file another program writes.
    if (!QFileInfo(file.path).isFile())
        return;
    auto *document = new EquipmentSheetDocument(this);
    document->setPack(file.packId);
    document->setOpened(*sheet, QDir::cleanPath(file.path));
    // Read again, the tree shows it; the instance names the sheet as before.
    connect(document, &Document::changed, this, [this, sheet, document] {
        *sheet = document->content();
        const ruravor::CharacterInstance instance = *characterInstance;
        rebuildEquipmentSheetTree();
        *characterInstance = instance;
    });
    DocumentChangeBar *bar = DocumentChangeBar::addTo(ui->equipSheetWidget, document);
    bar->setObjectName(QStringLiteral("equipmentSheetChangeBar"));
    bar->setToolTip(QDir::toNativeSeparators(file.path));
    watchedEquipmentSheets.insert(sheet, { document, bar });
}

void CharEditor::forgetEquipmentSheet(const ruravor::EquipmentSheet *sheet)
{
    const WatchedSheet watched = watchedEquipmentSheets.take(sheet);
    delete watched.bar;
    if (watched.document)
        disconnect(watched.document, nullptr, this, nullptr);
    delete watched.document;
}

// --- Character sheets ---

void CharEditor::on_charSheetComboBox_currentIndexChanged(int index)
{
    const FieldEdit edit(this, ui->charSheetComboBox);
    if (!characterSheet || index < 0 || index >= characterSheetFiles.size())
        return;
    // The listed file itself: its unique_id, which the list shows, need not be its file name.
    const SheetFile file = characterSheetFiles.at(index);
    ruravor::Character *sheet = loadCharacterSheetFile(file);
    if (!sheet)
        return;
    if (characterInstance)
        characterInstance->set_character_sheet_id(ToStdString(file.reference));
    delete characterSheet;
    characterSheet = sheet;
    resetSheetWidgets();
    refreshFromSheet();
    setSheetModified(false);
}

void CharEditor::on_charSheetRevert_clicked()
{
    const FieldEdit edit(this, ui->charSheetRevert);
    if (!characterSheet || currentSheetFile.path.isEmpty())
        return;
    // The current sheet's own file, read again; its entry is selected first.
    const SheetFile file = currentSheetFile;
    for (int i = 0; i < characterSheetFiles.size(); ++i)
        if (characterSheetFiles.at(i).path == file.path)
            ui->charSheetComboBox->setCurrentIndex(i);
    ruravor::Character *sheet = loadCharacterSheetFile(file);
    if (!sheet)
        return;
    delete characterSheet;
    characterSheet = sheet;
    resetSheetWidgets();
    refreshFromSheet();
    setSheetModified(false);
}

void CharEditor::on_charSheetSave_clicked()
{
    const FieldEdit edit(this, ui->charSheetSave);
    saveCharacterSheet(characterSheet);
    // The save may have changed the sheet the instance names.
    if (m_view)
        m_view->refreshTitle();
}

bool CharEditor::activePackWritable(const QString &kind)
{
    const SavePlan::Pack active = DocumentController::activePack();
    return DocumentController::instance()->mayWriteInto(
        active.path.isEmpty() ? QString() : active.id, kind, this);
}

QString CharEditor::sheetPath(const QString &folder, const QString &name, const QString &suffix)
{
    // The typed name becomes part of a path: it may name an existing sub-folder of the sheets'
    // folder, and nothing outside it.
    const QStringList segments = name.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    bool usable = !name.contains(QLatin1Char('\\'));
    for (const QChar c : name)
        usable = usable && !c.isNull() && c.category() != QChar::Other_Control;
    for (const QString &segment : segments)
        usable = usable && !segment.isEmpty() && segment != QLatin1String(".")
            && segment != QLatin1String("..");
    if (!usable) {
        QMessageBox::warning(this, tr("Invalid Name"),
                             tr("\"%1\" cannot name a file in %2.").arg(name, folder));
        return QString();
    }
    const QString root = QDir(folder).canonicalPath();
    const QString subFolder = QDir(folder).filePath(segments.mid(0, segments.size() - 1).join('/'));
    const QString canonical = QDir(subFolder).canonicalPath();
    if (root.isEmpty() || canonical.isEmpty()
        || !(canonical == root || canonical.startsWith(root + QLatin1Char('/')))) {
        QMessageBox::warning(
            this, tr("Invalid Name"),
            tr("The folder %1 does not exist below %2.").arg(QDir::cleanPath(subFolder), folder));
        return QString();
    }
    return canonical + QLatin1Char('/') + segments.constLast() + suffix;
}

namespace {

// A file of the folder with that name in any letter case: two names that differ only so would
// give one index key.
QString existingFile(const QString &path)
{
    const QFileInfo target(path);
    const QStringList entries = target.dir().entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (entry.compare(target.fileName(), Qt::CaseInsensitive) == 0)
            return target.dir().filePath(entry);
    return QString();
}

// The sheet's id: the last part of the typed name without the form and type suffixes it ends
// with; dots inside the name are kept ("act1.guard" stays whole).
QString sheetId(const QString &name, const char *typeSuffix)
{
    QString id = name.section(QLatin1Char('/'), -1);
    for (const QLatin1String form : { QLatin1String(".txt"), QLatin1String(".bytes") })
        if (id.endsWith(form)) {
            id.chop(form.size());
            break;
        }
    if (id.endsWith(QLatin1String(typeSuffix)))
        id.chop(qsizetype(qstrlen(typeSuffix)));
    return id;
}

bool samePath(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString CharEditor::chooseSheetFile(const QString &title, const QString &initialName, bool binary,
                                    const char *typeSuffix, QString *typedName)
{
    const QString folder =
        (m_pack ? m_pack->getActiveProjectPath() : QString()) + QLatin1String("/data/chars/");
    const QString suffix = QLatin1String(typeSuffix) + DataFileExtension(binary);
    const QMap<int, QString> answer = StringInputDialog::getString(
        true, true, title, initialName, tr("Final File Location:"), folder, suffix);
    const QString name = answer.value(1);
    if (!answer.contains(1) || name.isEmpty())
        return QString();
    QDir().mkpath(folder);
    const QString path = sheetPath(folder, name, suffix);
    if (path.isEmpty())
        return QString();
    *typedName = name;
    // A file of the name in another letter case is written over, keeping its spelling.
    const QString existing = existingFile(path);
    return existing.isEmpty() ? path : QDir::cleanPath(existing);
}

bool CharEditor::saveSheet(MessageDocument *sheet, const QString &path, const Document *read,
                           const QString &heading)
{
    // A name typed anew: the controller asks about every file the write replaces, the
    // sheet's own too, and removes those of the pack once it is written. Over the sheet that
    // was read, it asks first when another program changed the file since.
    sheet->forgetFile(path);
    const QList<Document::File> readFiles = read ? read->files() : QList<Document::File>();
    for (const Document::File &file : readFiles) {
        if (path == file.path || IsSameFile(path, file.path))
            sheet->recordFile(path, file.stamp);
    }
    return DocumentController::instance()->save(sheet, this, heading);
}

void CharEditor::saveCharacterSheet(ruravor::Character *sheet)
{
    PackContext *window = m_pack;
    if (!window || !sheet || !characterInstance
        || !activePackWritable(CharacterSheetDocument::Kind))
        return;
    // The sheet is not read again while its name is asked and it is written: what is written
    // is what was shown, and a change on disk meanwhile is the save's question.
    const DocumentController::ReloadHold hold(m_sheetDocument);
    const bool binary = ContentPackRegistry()->value(window->getActiveProjectId()).binary;
    QString name;
    const QString path =
        chooseSheetFile(tr("Save Character Sheet As:"),
                        FromStdString(characterInstance->char_name()), binary, ".ch_sht", &name);
    if (path.isEmpty())
        return;

    // The shown values, folded into a copy: the dialog's sheet stays until the file is written.
    const QString id = sheetId(name, ".ch_sht");
    ruravor::Character folded(*sheet);
    folded.set_unique_id(ToStdString(id));
    const ruravor::CharacterMod &modifier = characterInstance->character_mod();
    for (auto it = attributeRows.cbegin(); it != attributeRows.cend(); ++it) {
        int value = clampedSum((sheet->stats().*it->getter)(), (modifier.stats().*it->getter)());
        if (it.key() == QLatin1String("HP") && sheet->stats().hp() < 1) {
            // A derived HP stays derived; an HP override is kept as the HP shown.
            if (modifier.stats().hp() == 0)
                continue;
            value = it->spinBox->value();
        }
        (folded.mutable_stats()->*it->setter)(value);
    }
    // The perception the dialog stands for; the list is empty when the packs have no table.
    folded.mutable_stats()->set_perception(
        clampedSum(sheet->stats().perception(), modifier.stats().perception()));
    folded.mutable_stats()->set_is_fearless(ui->fearlessCheckBox->isChecked() ? 1 : 0);
    folded.mutable_stats()->set_is_strict(ui->strictCheckBox->isChecked() ? 1 : 0);
    // What the lists cannot show is kept as the sheet and the instance store it.
    const QString archetype = ui->archetypeComboBox->currentText();
    if (!archetype.isEmpty())
        folded.set_archetypename(ToStdString(archetype));
    else if (modifier.has_archetypename() && !modifier.archetypename().empty())
        folded.set_archetypename(modifier.archetypename());
    const int attitude = enumNumber(ruravor::Attitude_descriptor(), QStringLiteral("Attitude"),
                                    ui->attitudeComboBox->currentText());
    if (attitude >= 0)
        folded.set_attitude(ruravor::Attitude(attitude));
    const int style = enumNumber(ruravor::AttackStyle_descriptor(), QStringLiteral("AttackStyle_"),
                                 ui->attackStyleComboBox->currentText());
    if (style >= 0)
        folded.set_attackrandom(ruravor::AttackStyle(style));
    for (const SkillRow &row : std::as_const(skillRows))
        (folded.mutable_skills()->*row.setter)(
            clampedSum((sheet->skills().*row.getter)(), (modifier.skills().*row.getter)()));
    for (const SpecializationRow &row : std::as_const(specializationRows))
        (folded.mutable_specializations()->*row.setter)(clampedSum(
            (sheet->specializations().*row.getter)(), (modifier.specializations().*row.getter)()));
    for (const VulnerabilityRow &row : std::as_const(vulnerabilityRows)) {
        ruravor::VulnerabilityLevel level = ruravor::VulnerabilityLevel_Default;
        if (modifier.has_vulnerabilities() && (modifier.vulnerabilities().*row.hasField)())
            level = (modifier.vulnerabilities().*row.getter)();
        else if (sheet->has_vulnerabilities() && (sheet->vulnerabilities().*row.hasField)())
            level = (sheet->vulnerabilities().*row.getter)();
        (folded.mutable_vulnerabilities()->*row.setter)(level);
    }
    folded.set_prefab_name(ToStdString(shownPrefabReference));
    // The instance's portrait over the sheet's; a cleared one leaves the sheet without any.
    if (characterInstance->has_portrait()) {
        if (characterInstance->portrait().filename().empty())
            folded.clear_portrait();
        else
            *folded.mutable_portrait() = characterInstance->portrait();
    }

    // Written whole or not at all, as a document of its own. A sheet of another pack is saved
    // as a copy in the active one (the controller asks); one written over the sheet that was
    // read asks when the file changed on disk since.
    CharacterSheetDocument written;
    written.setPack(sheetContentPackId.isEmpty() ? window->getActiveProjectId()
                                                 : sheetContentPackId);
    written.setNew(folded, path);
    if (!saveSheet(&written, path, m_sheetDocument, tr("The character sheet could not be saved.")))
        return;
    // Listed by the file's base name, as typed; an entry of that file or name takes the new file.
    const QString listed = name.section(QLatin1Char('/'), -1);
    const SheetFile saved { listed, listed, path, window->getActiveProjectId() };
    int before = ui->charSheetComboBox->currentIndex();
    // The files the save replaced are no longer listed; one shown gives way to the new file.
    for (int i = int(characterSheetFiles.size()) - 1; i >= 0; --i) {
        if (QFileInfo::exists(characterSheetFiles.at(i).path))
            continue;
        characterSheetFiles.removeAt(i);
        if (i == before)
            before = -2;
        else if (i < before)
            --before;
    }
    int entry = -1;
    for (int i = 0; entry < 0 && i < characterSheetFiles.size(); ++i)
        if (samePath(characterSheetFiles.at(i).path, path))
            entry = i;
    for (int i = 0; entry < 0 && i < characterSheetFiles.size(); ++i)
        if (characterSheetFiles.at(i).name == listed)
            entry = i;
    QString selectedPath = before >= 0 && before < characterSheetFiles.size()
        ? characterSheetFiles.at(before).path
        : QString();
    if (before == -2) {
        selectedPath = path;
        before = entry;
    }
    if (entry >= 0) {
        if (entry == before)
            selectedPath = path;
        characterSheetFiles[entry] = saved;
    } else {
        characterSheetFiles.append(saved);
    }
    fillCharacterSheetBox(selectedPath);
    window->refreshStoryDataView();

    int index = -1;
    for (int i = 0; i < characterSheetFiles.size(); ++i)
        if (characterSheetFiles.at(i).path == path)
            index = i;
    if (index == ui->charSheetComboBox->currentIndex()) {
        // The sheet shown was saved under its own name: it becomes what was written.
        *characterSheet = folded;
        openSheetDocument(folded, saved);
        sheetContentPackId = saved.packId;
        characterInstance->set_character_sheet_id(ToStdString(saved.reference));
    } else {
        ui->charSheetComboBox->setCurrentIndex(index);
    }
    resetSheetWidgets();
    refreshFromSheet();
}

void CharEditor::on_equipSheetAdd_clicked()
{
    const FieldEdit edit(this, ui->equipSheetAdd);
    const int index = ui->equipSheetComboBox->currentIndex();
    // A sheet the instance carries already is not attached twice.
    if (!ui->equipSheetAdd->isEnabled() || index < 0 || index >= equipmentSheetFiles.size())
        return;
    const SheetFile file = equipmentSheetFiles.at(index);
    ruravor::EquipmentSheet *sheet = loadEquipmentSheetFile(file);
    if (!sheet)
        return;
    equipmentSheets.append(sheet);
    watchEquipmentSheet(sheet, file);
    equipmentSheetReferences.insert(sheet, file.reference);
    rebuildEquipmentSheetTree();
    ui->equipSheetLabel->setText(tr("Equipment Sheet"));
    ui->equipSheetLabel->setStyleSheet(QString());
    ui->equipSheetAdd->setEnabled(false);
}

void CharEditor::on_equipSheetSave_clicked()
{
    const FieldEdit edit(this, ui->equipSheetSave);
    ruravor::EquipmentSheet sheet;
    for (const ruravor::Equipment *entry : std::as_const(equipmentItems))
        *sheet.add_equipment() = *entry;
    saveEquipmentSheet(sheet);
}

void CharEditor::saveEquipmentSheet(ruravor::EquipmentSheet &sheet)
{
    PackContext *window = m_pack;
    if (!window || !activePackWritable(EquipmentSheetDocument::Kind))
        return;
    const bool binary = ContentPackRegistry()->value(window->getActiveProjectId()).binary;
    QString name;
    const QString path =
        chooseSheetFile(tr("Save Equipment Sheet As:"), QString(), binary, ".eq_sht", &name);
    if (path.isEmpty())
        return;
    sheet.set_unique_id(ToStdString(sheetId(name, ".eq_sht")));
    EquipmentSheetDocument written;
    written.setPack(window->getActiveProjectId());
    written.setNew(sheet, path);
    if (!saveSheet(&written, path, nullptr, tr("The equipment sheet could not be saved.")))
        return;
    // An attached sheet of that file shows what was written, which is no change from elsewhere.
    for (const WatchedSheet &watched : std::as_const(watchedEquipmentSheets)) {
        if (IsSameFile(watched.document->filePath(), path))
            watched.document->setOpened(sheet, watched.document->filePath());
    }
    // The files the save replaced are no longer listed.
    for (int i = int(equipmentSheetFiles.size()) - 1; i >= 0; --i) {
        if (!QFileInfo::exists(equipmentSheetFiles.at(i).path)) {
            equipmentSheetFiles.removeAt(i);
            ui->equipSheetComboBox->removeItem(i);
        }
    }
    // Listed by the file's base name as typed; the entry loads the file just written, and the
    // file index is told, so that the instance's reference to it is found.
    const QString listed = name.section(QLatin1Char('/'), -1);
    const SheetFile saved { listed, listed, path, window->getActiveProjectId() };
    int entry = -1;
    for (int i = 0; entry < 0 && i < equipmentSheetFiles.size(); ++i)
        if (samePath(equipmentSheetFiles.at(i).path, path))
            entry = i;
    for (int i = 0; entry < 0 && i < equipmentSheetFiles.size(); ++i)
        if (equipmentSheetFiles.at(i).name == listed)
            entry = i;
    if (entry >= 0) {
        equipmentSheetFiles[entry] = saved;
        ui->equipSheetComboBox->setItemText(entry, listed);
    } else {
        equipmentSheetFiles.append(saved);
        ui->equipSheetComboBox->addItem(listed);
    }
    window->refreshStoryDataView();
    updateEquipmentSheetAdd();
}
