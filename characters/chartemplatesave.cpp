#include "chartemplatesave.h"

#include "characterinstancedocument.h"
#include "closequestion.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "documentcontroller.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "fieldkeys.h"
#include "fileoperations.h"
#include "packcontext.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "stringconversion.h"
#include "ui_chartemplatesave.h"

#include <cstdlib>

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStringListModel>
#include <QUndoStack>

namespace {

// The main window while one runs; never made here.
// The number a text holds in base 10 (sign and surrounding blanks allowed), or nothing.
bool decimal(const QString &text, int *value)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    if (ok && value)
        *value = number;
    return ok;
}

QString hiringTypeName(int number)
{
    const google::protobuf::EnumValueDescriptor *value =
        ruravor::HiringType_descriptor()->FindValueByNumber(number);
    return value ? FromStdString(value->name()) : QString();
}

// What the list shows for a hiring type: its name without the schema's prefix ("Hireable").
QString hiringTypeText(int number)
{
    const QString name = hiringTypeName(number);
    const QLatin1String prefix("HiringType_");
    return name.startsWith(prefix) ? name.mid(prefix.size()) : name;
}

// The hiring type of a list entry, which carries the value's number.
bool hiringTypeValue(const QComboBox *box, int index, int *number)
{
    const QVariant data = box->itemData(index);
    if (!data.isValid() || !ruravor::HiringType_IsValid(data.toInt()))
        return false;
    *number = data.toInt();
    return true;
}

} // namespace

QString CharTemplateSave::listedPath(int entry) const
{
    if (entry < 1 || entry > listedFiles.size())
        return QString();
    const ListedFile &file = listedFiles.at(entry - 1);
    const ListedPlace &place = listedPlaces.at(file.place);
    return QDir::cleanPath(ContentPackItem::filePath(place.root, place.folder, file.fileName));
}

QString CharTemplateSave::listedPack(int entry) const
{
    return entry >= 1 && entry <= listedFiles.size()
        ? listedPlaces.at(listedFiles.at(entry - 1).place).packId
        : QString();
}

QString CharTemplateSave::templateIdentifier(const QString &name)
{
    // Identifiers are lower case and name files: the blanks of a typed name become "_", as in
    // the packs' own identifiers ("dock_guard" for "Dock Guard").
    QString identifier = name.simplified();
    identifier.replace(QLatin1Char(' '), QLatin1Char('_'));
    return ContentIndex::identifierOf(identifier + QStringLiteral(".ch_inst"));
}

int CharTemplateSave::saveAsTemplate(ruravor::CharacterInstance *instance, const QString &name,
                                     PackContext *pack, const OwnFile &own)
{
    if (!instance) {
        qDebug() << "ERROR, Trying to save NULL CharacterInstance as Template";
        return 0;
    }
    auto *dialog = new CharTemplateSave(instance, name, pack, EditorWindow::dialogParent(), own);
    const int result = dialog->exec();
    delete dialog;
    return result;
}

CharTemplateSave::CharTemplateSave(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CharTemplateSave)
{
    ui->setupUi(this);
}

CharTemplateSave::CharTemplateSave(ruravor::CharacterInstance *instance, const QString &name,
                                   PackContext *pack, QWidget *parent, const OwnFile &own)
    : QDialog(parent)
    , ui(new Ui::CharTemplateSave)
    , characterInstance(instance)
    , initialName(name)
    , ownFile(own)
    , m_pack(pack)
{
    ui->setupUi(this);
    PackContext *window = m_pack;

    // The list's own model: thousands of characters are common, and a string each is all the
    // list shows.
    QStringList names { NewEntry };
    if (window) {
        const QList<ContentPackItem *> items =
            window->getContentPack()->getItems(ruravor::CharacterInstance::descriptor());
        names.reserve(items.size() + 1);
        // An item whose file failed to load is listed too: only its place is needed.
        listedFiles.reserve(items.size());
        for (const ContentPackItem *item : items) {
            names.append(item->id);
            if (listedPlaces.isEmpty() || listedPlaces.last().folder != item->folder
                || listedPlaces.last().root != item->rootPath
                || listedPlaces.last().packId != item->packId)
                listedPlaces.append({ item->rootPath, item->folder, item->packId });
            listedFiles.append({ listedPlaces.size() - 1, item->fileName });
        }
    }
    ui->nameComboBox->setModel(new QStringListModel(names, ui->nameComboBox));
    // The caller's own file, else the first entry of the caller's name; the name "New" keeps
    // the new-name entry, whose field stays open for the name.
    const qsizetype byName = initialName == NewEntry ? -1 : names.indexOf(initialName, 1);
    int named = byName > 0 ? int(byName) : 0;
    if (!ownFile.path.isEmpty()) {
        // By name first: asking the file system of every listed file costs two status calls
        // each.
        const QString own = QDir::cleanPath(ownFile.path);
        int found = 0;
        for (int row = 1; row <= listedFiles.size() && !found; ++row)
            if (listedPath(row) == own)
                found = row;
        for (int row = 1; row <= listedFiles.size() && !found; ++row)
            if (IsSameFile(listedPath(row), ownFile.path))
                found = row;
        if (found)
            named = found;
    } else if (named > 0) {
        // The entry of the caller's name is the caller's: it saves back without a question,
        // unless its file changes meanwhile.
        ownFile.path = listedPath(named);
        ownFile.stamp = FileStamp::withHash(ownFile.path);
    }
    if (named > 0) {
        ui->nameComboBox->setCurrentIndex(named);
        ui->nameLineEdit->setEnabled(false);
    }

    for (int number = 0; number <= 3; ++number) {
        const QString typeName = hiringTypeText(number);
        if (!typeName.isEmpty() && number != ruravor::HiringType_NOTUSED)
            ui->hiringTypeComboBox->addItem(typeName, number);
    }
    if (characterInstance) {
        hiringType = characterInstance->hiring_type();
        const int shown = ui->hiringTypeComboBox->findData(hiringType);
        if (shown >= 0)
            ui->hiringTypeComboBox->setCurrentIndex(shown);
        if (characterInstance->has_hiring_tag())
            ui->hiringTagLineEdit->setText(FromStdString(characterInstance->hiring_tag()));
    }

    if (window)
        hiringCosts = window->getHiringCosts();
    // The keys are taken first: showing a cost may add a level to the map while it is filled.
    const QList<int> levels = hiringCosts.keys();
    for (int level : levels)
        ui->karmaLevelComboBox->addItem(QString::number(level));
    const bool hasKarma = characterInstance && characterInstance->has_karma();
    const int wanted = hasKarma ? characterInstance->karma() : 25;
    int shownLevel = ui->karmaLevelComboBox->findText(QString::number(wanted),
                                                      Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (shownLevel < 0 && !levels.isEmpty()) {
        // A karma the table lacks (the character editor stores the karma its statistics add
        // up to) shows the nearest level, the lower of two as near; its cost is what is saved.
        shownLevel = 0;
        const auto distance = [wanted](int level) { return std::abs(qint64(level) - wanted); };
        for (int i = 1; i < levels.size(); ++i)
            if (distance(levels.at(i)) < distance(levels.at(shownLevel)))
                shownLevel = i;
    }
    ui->karmaLevelComboBox->setCurrentIndex(shownLevel);
    // The override is on when the instance's cost is not the table's for the level shown.
    const int comparedLevel = shownLevel >= 0 ? levels.at(shownLevel) : wanted;

    if (hasKarma && characterInstance->has_hiring_cost_override()
        && characterInstance->hiring_cost_override() != tableCost(comparedLevel)) {
        ui->nuyenOverrideCheckBox->setChecked(true);
        overrideCost = QString::number(characterInstance->hiring_cost_override());
        savedOverrideCost = overrideCost;
        ui->nuyenOverrideLineEdit->setText(overrideCost);
    } else {
        ui->nuyenOverrideLineEdit->setEnabled(false);
        overrideCost = showTableCost();
        savedOverrideCost = overrideCost;
    }
    updateCostSection();
}

CharTemplateSave::~CharTemplateSave()
{
    delete ui;
}

void CharTemplateSave::keyPressEvent(QKeyEvent *event)
{
    if (IsReturnInField(event, this)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CharTemplateSave::done(int result)
{
    // A second OK (the rest of a double click, or one while a question of the first is open)
    // would save again and ask again over what the first wrote.
    const CloseQuestion close(this);
    if (!close.mayAsk())
        return;
    if (result == QDialog::Accepted && !saveTemplate())
        return;
    QDialog::done(result);
}

QWidget *CharTemplateSave::boxParent()
{
    QWidget *window = EditorWindow::dialogParent();
    return window ? window : this;
}

bool CharTemplateSave::saveTemplate()
{
    if (!characterInstance)
        return false;
    PackContext *window = m_pack;
    DocumentController *controller = DocumentController::instance();
    const SavePlan::Pack active = DocumentController::activePack();
    // Refused before anything about the name is asked.
    if (!window
        || !controller->mayWriteInto(active.path.isEmpty() ? QString() : active.id,
                                     tr("Character Template"), this))
        return false;

    const QString templatesFolder = active.path + TemplatesFolder;
    // The first entry is the new name's; a character named "New" is listed after it.
    const bool isNew = ui->nameComboBox->currentIndex() <= 0;
    QString name;
    QString path;
    // The pack of the file the template is written over, or copied from.
    QString sourcePack = active.id;
    if (isNew) {
        name = templateIdentifier(ui->nameLineEdit->text());
        if (name.isEmpty()) {
            QMessageBox::warning(this, tr("No Template Name"),
                                 tr("Type a name for the new Character Template."));
            ui->nameLineEdit->setFocus();
            return false;
        }
        // The typed name becomes a file name: it may name no other folder.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || name == QLatin1String(".") || name == QLatin1String("..")) {
            QMessageBox::warning(this, tr("Invalid Template Name"),
                                 tr("The name %1 cannot be used for a Character Template: it may "
                                    "not contain \"/\" or \"\\\", nor be \".\" or \"..\".")
                                     .arg(name));
            return false;
        }
        path = QDir(templatesFolder).absolutePath() + QLatin1Char('/') + name
            + QStringLiteral(".ch_inst") + DataFileExtension(active.binary);
        const QString root =
            QDir::cleanPath(QDir(templatesFolder).absolutePath()) + QLatin1Char('/');
        if (!QDir::cleanPath(path).startsWith(root)) {
            QMessageBox::warning(
                this, tr("Invalid Template Name"),
                tr("The name %1 cannot be used for a Character Template.").arg(name));
            return false;
        }
    } else {
        const int entry = ui->nameComboBox->currentIndex();
        name = ui->nameComboBox->currentText();
        sourcePack = listedPack(entry);
        // The listed file itself, whatever its name's letter case, dots or folder; another
        // pack's is copied into the active pack's templates (the controller asks first).
        if (IsContentPackWritable(sourcePack, true))
            path = listedPath(entry);
        else
            path = QDir(templatesFolder).absolutePath() + QLatin1Char('/') + name
                + QStringLiteral(".ch_inst") + DataFileExtension(active.binary);
    }
    if (name.isEmpty() || path.isEmpty())
        return false;
    path = QDir::cleanPath(path);

    // The caller's instance takes the template's fields only once the file is written.
    ruravor::CharacterInstance edited(*characterInstance);
    edited.clear_id();
    int type = 0;
    if (hiringTypeValue(ui->hiringTypeComboBox, ui->hiringTypeComboBox->currentIndex(), &type)) {
        edited.set_hiring_type(ruravor::HiringType(type));
        if (type == ruravor::HiringType_Hireable) {
            edited.set_id(ToStdString(name));
            int karma = 0;
            if (decimal(ui->karmaLevelComboBox->currentText(), &karma))
                edited.set_karma(karma);
        }
    }
    const QString costText =
        ui->nuyenOverrideCheckBox->isChecked() ? overrideCost : ui->nuyenOverrideLineEdit->text();
    int cost = 0;
    if (decimal(costText, &cost))
        edited.set_hiring_cost_override(cost);
    if (!edited.has_hiring_cost_override()) {
        qDebug() << "Could not find hiring cost for template";
        edited.set_hiring_cost_override(0);
    }
    edited.clear_hiring_tag();
    if (!hiringTag.isEmpty())
        edited.set_hiring_tag(ToStdString(hiringTag));

    // By name too: a file deleted meanwhile is no longer the same file as anything.
    const bool ontoOwn = !ownFile.path.isEmpty()
        && (path == QDir::cleanPath(ownFile.path) || IsSameFile(path, ownFile.path));
    // Over the editor's own file through its document, as one step of its history; anywhere
    // else as a document of that file. The controller asks whether the file changed on disk
    // since it was read, what the write replaces, and tells a failed write.
    CharacterInstanceDocument *own = ontoOwn ? ownFile.document : nullptr;
    CharacterInstanceDocument written;
    Document *saved = own;
    const int stepsBefore = own ? own->undoStack()->index() : 0;
    if (own) {
        own->edit(tr("Save as Template"),
                  [&edited](ruravor::CharacterInstance &content) { content = edited; });
    } else {
        written.setPack(sourcePack.isEmpty() ? active.id : sourcePack);
        if (ontoOwn) {
            // The caller's file as it was when the caller read it.
            written.setOpened(edited, path);
            written.recordFile(path, ownFile.stamp);
        } else {
            written.setNew(edited, path);
            written.forgetFile(path);
        }
        saved = &written;
    }
    if (!controller->save(saved, boxParent(), tr("Error saving Character Template"))) {
        // The editor's document keeps its edits, not the template's fields.
        if (own && own->undoStack()->index() > stepsBefore)
            own->undoStack()->undo();
        return false;
    }
    if (ontoOwn)
        ownFile.stamp = saved->stamp(path);
    characterInstance->CopyFrom(edited);
    // The dialog closes on it: the window says what was written.
    // Named by where it lies in its pack, as the pack's user knows it.
    const QString root = ContentPackRegistry()->value(saved->packId()).rootPath;
    const QString shown = root.isEmpty() ? path : QDir(root).relativeFilePath(path);
    Reporter::instance()->statusMessage(
        tr("Saved the Character Template \"%1\" to %2").arg(name, QDir::toNativeSeparators(shown)),
        10000);
    return true;
}

int CharTemplateSave::tableCost(int level)
{
    auto it = hiringCosts.find(level);
    if (it == hiringCosts.end())
        it = hiringCosts.insert(level, 0);
    return it.value();
}

QString CharTemplateSave::showTableCost()
{
    int level = 0;
    if (ui->nuyenOverrideCheckBox->isChecked()
        || !decimal(ui->karmaLevelComboBox->currentText(), &level))
        return QString();
    const QString cost = QString::number(tableCost(level));
    ui->nuyenOverrideLineEdit->setText(cost);
    return cost;
}

void CharTemplateSave::updateCostSection()
{
    ui->costWidget->setEnabled(hiringType != ruravor::HiringType_None);
}

void CharTemplateSave::showLevelCost(const QString &level)
{
    int number = 0;
    if (ui->nuyenOverrideCheckBox->isChecked() || !decimal(level, &number))
        return;
    ui->nuyenOverrideLineEdit->setText(QString::number(tableCost(number)));
}

void CharTemplateSave::on_nameComboBox_currentIndexChanged(int index)
{
    ui->nameLineEdit->setEnabled(ui->nameComboBox->itemText(index) == NewEntry);
}

void CharTemplateSave::on_hiringTypeComboBox_currentIndexChanged(int index)
{
    int type = 0;
    if (!hiringTypeValue(ui->hiringTypeComboBox, index, &type))
        return;
    hiringType = type;
    updateCostSection();
}

void CharTemplateSave::on_karmaLevelComboBox_currentIndexChanged(int index)
{
    showLevelCost(ui->karmaLevelComboBox->itemText(index));
}

void CharTemplateSave::on_nuyenOverrideCheckBox_stateChanged(int state)
{
    if (state == Qt::Checked) {
        ui->nuyenOverrideLineEdit->setEnabled(true);
        ui->nuyenOverrideLineEdit->setText(savedOverrideCost);
        return;
    }
    savedOverrideCost = overrideCost;
    showLevelCost(ui->karmaLevelComboBox->currentText());
    ui->nuyenOverrideLineEdit->setEnabled(false);
}

void CharTemplateSave::on_nuyenOverrideLineEdit_textChanged(const QString &text)
{
    overrideCost = text;
}

void CharTemplateSave::on_hiringTagLineEdit_textChanged(const QString &text)
{
    hiringTag = text;
}
