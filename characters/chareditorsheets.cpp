#include "charactersheetdocument.h"
#include "charactersheetlookup.h"
#include "chareditor.h"
#include "chareditorhelpers.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "contentwritequestion.h"
#include "documentsave.h"
#include "editorwindow.h"
#include "editorwindowtitle.h"
#include "equipmentsheetdocument.h"
#include "fileoperations.h"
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
        currentSheetFile = file;
        currentSheetStamp = FileStamp::withHash(file.path);
    }
    return sheet;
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

// --- Character sheets ---

void CharEditor::on_charSheetComboBox_currentIndexChanged(int index)
{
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
    saveCharacterSheet(characterSheet);
    // The save may have changed the sheet the instance names.
    if (titleTracker)
        titleTracker->refresh();
}

bool CharEditor::activePackWritable(const QString &readOnlyText)
{
    EditorWindow *window = mainWindow();
    if (!window || !window->getActiveProjectDef()) {
        QMessageBox::warning(this, tr("No Content Pack"),
                             tr("Open a Content Pack to save sheets into."));
        return false;
    }
    if (window->getActiveProjectDef()->read_only() || window->getActiveProjectArchive()) {
        QMessageBox::warning(this, tr("Read-Only Content Pack"), readOnlyText);
        return false;
    }
    return true;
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

void CharEditor::removeReplacedFiles(const QStringList &replaced)
{
    for (const QString &file : replaced)
        if (RemoveFile(file))
            ContentIndex::instance()->removeFile(file);
}

QString CharEditor::chooseSheetFile(const QString &title, const QString &initialName, bool binary,
                                    const char *typeSuffix, const QString &openedPath,
                                    const FileStamp &openedStamp, QString *typedName,
                                    QStringList *replaced)
{
    replaced->clear();
    const QString folder = mainWindow()->getActiveProjectPath() + QLatin1String("/data/chars/");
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
    const QString target = existing.isEmpty() ? path : QDir::cleanPath(existing);

    // Another editor, or the user, may have renamed, replaced or deleted the sheet that was
    // read: writing would bring the old one back.
    if (!openedPath.isEmpty()
        && (target == QDir::cleanPath(openedPath) || IsSameFile(target, openedPath))
        && !ContentWriteQuestion::askChangedOnDisk(openedPath, openedStamp,
                                                   EditorWindow::dialogParent()))
        return QString();
    const QString fileName = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    // Every existing file is asked about, the sheet's own too: the name is typed anew.
    const QList<ContentIndexEntry> conflicts = ContentIndex::instance()->conflictsForWrite(
        target, nullptr, ContentIndex::identifierOf(fileName), QString());
    const QString kind =
        ContentIndex::kindName(ContentIndex::typeOfSuffix(QString::fromLatin1(typeSuffix).mid(1)));
    if (!ContentWriteQuestion::askReplace(tr("the %1 \"%2\"").arg(kind, sheetId(name, typeSuffix)),
                                          conflicts, tr("Overwrite Existing File"),
                                          EditorWindow::dialogParent()))
        return QString();
    // Replace removes exactly what the new file replaces in the build: nothing of another pack.
    const QString packId = ContentIndex::packOfPath(target);
    const QString output = ContentIndex::outputNameOf(target);
    for (const ContentIndexEntry &other : conflicts)
        if (other.packId == packId && other.outputName == output && other.writable()
            && !IsSameFile(other.path, target))
            replaced->append(other.path);
    return target;
}

void CharEditor::saveCharacterSheet(ruravor::Character *sheet)
{
    EditorWindow *window = mainWindow();
    if (!sheet || !characterInstance
        || !activePackWritable(tr("Saving data is disabled for Read-Only Content Packs.")))
        return;
    if (!IsContentPackWritable(sheetContentPackId, true)
        && QMessageBox::warning(
               EditorWindow::dialogParent(), QObject::tr("External Content Pack"),
               QObject::tr("WARNING: The Character Sheet you are trying to save belongs to an "
                           "external Content Pack.\nSaving will create a local copy in your "
                           "active Content Pack.\nAre you sure you want to save?"),
               QMessageBox::Save | QMessageBox::Cancel)
            == QMessageBox::Cancel)
        return;
    const bool binary = ContentPackRegistry()->value(window->getActiveProjectId()).binary;
    QString name;
    QStringList replaced;
    const QString path = chooseSheetFile(
        tr("Save Character Sheet As:"), FromStdString(characterInstance->char_name()), binary,
        ".ch_sht", currentSheetFile.path, currentSheetStamp, &name, &replaced);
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

    // Written whole or not at all, as a document of its own.
    CharacterSheetDocument written;
    written.setPack(window->getActiveProjectId());
    written.setNew(folded, path);
    const SaveResult result = written.save();
    if (!result) {
        ShowSaveFailure(result, tr("The character sheet could not be saved."), this);
        return;
    }
    ContentIndex::instance()->updateFile(path);
    removeReplacedFiles(replaced);
    // Listed by the file's base name, as typed; an entry of that file or name takes the new file.
    const QString listed = name.section(QLatin1Char('/'), -1);
    const SheetFile saved { listed, listed, path, window->getActiveProjectId() };
    int before = ui->charSheetComboBox->currentIndex();
    // The files the save replaced are no longer listed; one shown gives way to the new file.
    for (int i = int(characterSheetFiles.size()) - 1; i >= 0; --i) {
        if (!replaced.contains(characterSheetFiles.at(i).path))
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
        currentSheetFile = saved;
        currentSheetStamp = FileStamp::withHash(path);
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
    const int index = ui->equipSheetComboBox->currentIndex();
    // A sheet the instance carries already is not attached twice.
    if (!ui->equipSheetAdd->isEnabled() || index < 0 || index >= equipmentSheetFiles.size())
        return;
    const SheetFile file = equipmentSheetFiles.at(index);
    ruravor::EquipmentSheet *sheet = loadEquipmentSheetFile(file);
    if (!sheet)
        return;
    equipmentSheets.append(sheet);
    equipmentSheetReferences.insert(sheet, file.reference);
    rebuildEquipmentSheetTree();
    ui->equipSheetLabel->setText(tr("Equipment Sheet"));
    ui->equipSheetLabel->setStyleSheet(QString());
    ui->equipSheetAdd->setEnabled(false);
}

void CharEditor::on_equipSheetSave_clicked()
{
    ruravor::EquipmentSheet sheet;
    for (const ruravor::Equipment *entry : std::as_const(equipmentItems))
        *sheet.add_equipment() = *entry;
    saveEquipmentSheet(sheet);
}

void CharEditor::saveEquipmentSheet(ruravor::EquipmentSheet &sheet)
{
    if (!activePackWritable(tr("Saving data is disabled for Read-Only Content Pack.")))
        return;
    EditorWindow *window = mainWindow();
    const bool binary = ContentPackRegistry()->value(window->getActiveProjectId()).binary;
    QString name;
    QStringList replaced;
    const QString path = chooseSheetFile(tr("Save Equipment Sheet As:"), QString(), binary,
                                         ".eq_sht", QString(), FileStamp(), &name, &replaced);
    if (path.isEmpty())
        return;
    sheet.set_unique_id(ToStdString(sheetId(name, ".eq_sht")));
    EquipmentSheetDocument written;
    written.setPack(window->getActiveProjectId());
    written.setNew(sheet, path);
    const SaveResult result = written.save();
    if (!result) {
        ShowSaveFailure(result, tr("The equipment sheet could not be saved."), this);
        return;
    }
    ContentIndex::instance()->updateFile(path);
    removeReplacedFiles(replaced);
    for (int i = int(equipmentSheetFiles.size()) - 1; i >= 0; --i) {
        if (replaced.contains(equipmentSheetFiles.at(i).path)) {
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
