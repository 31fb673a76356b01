// The character editor itself: its form, statistics, karma and template, and its close.
#include "chareditor.h"

#include "addproperty.h"
#include "characterinstancedocument.h"
#include "charactersheetdocument.h"
#include "charactersheetlookup.h"
#include "chareditorhelpers.h"
#include "chartemplatesave.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackfiles.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "documentchangebar.h"
#include "documentview.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "fieldkeys.h"
#include "imagecache.h"
#include "imagedropdowndialog.h"
#include "packcontext.h"
#include "projectfileindex.h"
#include "qtpropertybrowser.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "stringinputdialog.h"
#include "ui_chareditor.h"
#include "undoactions.h"
#include "windowhelpers.h"

#include <cmath>
#include <google/protobuf/util/message_differencer.h>
#include <limits>
#include <memory>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>

namespace chareditorhelpers {

// Joins prefix and shown text to the full schema name: "Attitude" and "Aggressive" look up
// AttitudeAggressive. It is the way back from enumText. A name the enum lacks gives -1, and
// callers test for a negative number before they store anything, so an enum used here must not
// have negative values of its own.
int enumNumber(const google::protobuf::EnumDescriptor *type, const QString &prefix,
               const QString &text)
{
    const google::protobuf::EnumValueDescriptor *value =
        type->FindValueByName(ToStdString(prefix + text));
    return value ? value->number() : -1;
}

// Callers have to widen to 64 bits before they add or subtract. The clamp can cut a large result
// to the int range, but it cannot repair an int that has already overflowed.
int clampedInt(qint64 value)
{
    return int(qBound(qint64(std::numeric_limits<int>::min()), value,
                      qint64(std::numeric_limits<int>::max())));
}

// 2147483647 plus 1 gives 2147483647 here, where plain int addition would overflow, which C++
// leaves undefined.
int clampedSum(int a, int b)
{
    return clampedInt(qint64(a) + qint64(b));
}

} // namespace chareditorhelpers

using namespace chareditorhelpers;

namespace {

// An enum value's name with its prefix removed ("AttitudeAggressive" gives "Aggressive");
// empty for a number without a value.
QString enumText(const google::protobuf::EnumDescriptor *type, int number, const QString &prefix)
{
    const google::protobuf::EnumValueDescriptor *value = type->FindValueByNumber(number);
    // With an empty prefix the whole name comes back. The vulnerability levels use that and cut
    // the name at its last underscore themselves.
    return value ? FromStdString(value->name()).remove(prefix) : QString();
}

void selectText(QComboBox *box, const QString &text)
{
    // findText answers -1 for a text that is not listed, and setting index -1 clears the
    // selection. A missing text thus leaves the box without a current entry instead of on its old
    // one, and the slots have to cope with the empty item text that follows.
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QString boldText(const QString &text)
{
    return QStringLiteral("<b>%1</b>").arg(text);
}

QString modifierText(int modifier)
{
    // A negative number brings its own sign, so only the plus is added: 3 gives "(+3)", -2 gives
    // "(-2)" and 0 gives "(+0)".
    return QStringLiteral("(%1%2)")
        .arg(modifier >= 0 ? QStringLiteral("+") : QString())
        .arg(modifier);
}

bool isChecked(int state)
{
    // Qt::Unchecked is 0, so a partly checked box counts as checked too.
    return state > 0;
}

} // namespace

// Held in a variable, so that another function can be put in its place. writeTemplate treats a
// null saver like a cancelled save.
CharEditor::TemplateSaver CharEditor::saveAsTemplate = CharTemplateSave::saveAsTemplate;

// Seeded from the global generator when the program starts, so the sequence differs from run to
// run, and one sequence serves all the editors.
QRandomGenerator CharEditor::portraitCodeRandom(QRandomGenerator::global()->generate());

// Turns the prop into a document and leaves the rest to the other constructor. A null prop becomes
// a null document, which is reported there.
CharEditor::CharEditor(const ruravor::PropInstance *prop, const QString &id, QWidget *parent,
                       const QString &contentPackId, SceneDocument *scene, PackContext *pack)
    : CharEditor(prop ? CharacterDocumentFor(*prop, contentPackId, scene, pack) : nullptr, id,
                 parent, scene, pack)
{
}

// Builds in a fixed order. Sheet lists, combo box entries and statistic rows come first, because
// showing the instance selects among them; then the document is settled and connected, and taking
// is switched on last, so that filling the form does not count as editing. The dialog takes over
// the document and deletes it at its end. sheetContentPackId is initialised from
// isContentPackInstance, so the class has to declare it after that member.
CharEditor::CharEditor(CharacterInstanceDocument *document, const QString &id, QWidget *parent,
                       SceneDocument *scene, PackContext *pack)
    : QDialog(parent)
    , ui(new Ui_CharEditor)
    , m_document(document)
    , m_scene(scene)
    , m_pack(pack)
    , isContentPackInstance(document && !document->isActor())
    , instanceId(id)
    , sheetContentPackId(isContentPackInstance ? document->packId() : QString())
{
    ui->setupUi(this);
    if (!document) {
        QMessageBox::warning(this, tr("Char Editor"), tr("Bad Prop Instance"));
        return;
    }
    document->setParent(this);
    m_sheetDocument = new CharacterSheetDocument(this);
    connect(m_sheetDocument, &Document::changed, this, &CharEditor::sheetDocumentChanged);
    // The working copy of the form: the slots write their values into it and not straight into the
    // document's content.
    characterInstance = new ruravor::CharacterInstance(document->content());
    PackContext *window = m_pack;

    // The sheet lists: each entry keeps its file, so that choosing it loads what is listed
    // whatever the file is named. A character sheet's unique_id comes from the content-pack
    // model, which read every sheet at its last refresh; a file it does not hold (written
    // since, or one it could not read) is loaded here.
    const ContentPackRegistryTable registry = *ContentPackRegistry();
    // By file name, which the listing keys its files by; a listed file is the model's when the
    // whole path agrees. No path is put together for thousands of sheets.
    QMultiHash<QString, const ContentPackItem *> modelSheets;
    if (const ContentPack *pack = window ? window->getContentPack() : nullptr) {
        const QList<ContentPackItem *> items = pack->getItems(ruravor::Character::descriptor());
        modelSheets.reserve(items.size());
        for (const ContentPackItem *item : items) {
            if (item->message)
                modelSheets.insert(item->fileName, item);
        }
    }
    const auto modelSheet = [&modelSheets](const QString &fileName,
                                           const QString &path) -> const ruravor::Character * {
        // Packs may hold files of the same name, so a name can have several entries. They stand
        // next to one another in the hash, and the walk stops at the first other key.
        for (auto it = modelSheets.constFind(fileName);
             it != modelSheets.cend() && it.key() == fileName; ++it) {
            const ContentPackItem *item = it.value();
            // The path has to be root, folder, a slash and the file name, joined without gaps.
            // With a root of 8 characters and a folder of 11, the slash must stand at index 19 and
            // the name must start at 20. The total length is compared first, which keeps at() and
            // mid() within the path.
            const qsizetype folderStart = item->rootPath.size();
            const qsizetype nameStart = folderStart + item->folder.size() + 1;
            const QStringView whole(path);
            if (whole.size() == nameStart + item->fileName.size()
                && whole.startsWith(item->rootPath)
                && whole.mid(folderStart, item->folder.size()) == item->folder
                && whole.at(nameStart - 1) == QLatin1Char('/')
                && whole.mid(nameStart) == item->fileName)
                return static_cast<const ruravor::Character *>(item->message);
        }
        return nullptr;
    };
    const auto displayName = [](const std::string &uniqueId, const char *typeSuffix) {
        QString name = FromStdString(uniqueId);
        // Each removed text starts with a dot: thousands of plain identifiers skip the searches.
        if (uniqueId.find('.') != std::string::npos)
            name.remove(QLatin1String(typeSuffix))
                .remove(QLatin1String(".txt"))
                .remove(QLatin1String(".bytes"));
        return name;
    };
    // Both kinds of sheet share the folder: one walk lists them.
    const QList<QMap<QString, ProjectFile>> sheetLists = GetContentPackFileLists(
        QStringLiteral("/data/chars"),
        { QStringLiteral("*.ch_sht.*"), QStringLiteral("*.eq_sht.*") }, false);
    const QMap<QString, ProjectFile> &sheetFiles = sheetLists.at(0);
    characterSheetFiles.reserve(sheetFiles.size());
    for (auto listed = sheetFiles.cbegin(); listed != sheetFiles.cend(); ++listed) {
        const ProjectFile &file = listed.value();
        // Owns a sheet only when it was loaded here. One found in the model belongs to its pack
        // and must not be freed, so the plain pointer below serves for both kinds.
        std::unique_ptr<ruravor::Character> read;
        const ruravor::Character *sheet = modelSheet(listed.key(), file.path);
        if (!sheet) {
            read.reset(LoadCharacter(file.path, registry.value(file.packId)));
            sheet = read.get();
        }
        if (!sheet)
            continue;
        characterSheetFiles.append({ displayName(sheet->unique_id(), ".ch_sht"),
                                     sheetReference(file.path, ".ch_sht"), file.path,
                                     file.packId });
    }
    // Sorted before the names go into the box, so that entry n of the box is entry n of
    // characterSheetFiles. The sort is stable: sheets with the same name keep the order of the
    // listing.
    std::stable_sort(characterSheetFiles.begin(), characterSheetFiles.end(),
                     [](const SheetFile &a, const SheetFile &b) { return a.name < b.name; });
    // One insertion for the whole list: thousands of single ones each told the view.
    QStringList sheetNames;
    sheetNames.reserve(characterSheetFiles.size());
    for (const SheetFile &file : std::as_const(characterSheetFiles))
        sheetNames << file.name;
    ui->charSheetComboBox->addItems(sheetNames);

    const QMap<QString, ProjectFile> &equipmentFiles = sheetLists.at(1);
    QStringList equipmentNames;
    for (const ProjectFile &file : equipmentFiles) {
        ruravor::EquipmentSheet *sheet = LoadEquipmentSheet(file.path, registry.value(file.packId));
        if (!sheet)
            continue;
        const QString name = displayName(sheet->unique_id(), ".eq_sht");
        delete sheet;
        // The sheet was needed for its name alone and is freed already. File and name are appended
        // together, and unreadable files are skipped for both, so positions in the box and in
        // equipmentSheetFiles agree.
        equipmentSheetFiles.append(
            { name, sheetReference(file.path, ".eq_sht"), file.path, file.packId });
        equipmentNames << name;
    }
    ui->equipSheetComboBox->addItems(equipmentNames);

    characterPrefabMenu = new QMenu(this);
    buildCharacterPrefabMenu();
    equipmentItemMenu = new QMenu(this);
    buildEquipmentItemMenu();

    // Runs over the enum's numbers, so a number without a value between Normal and Avatar would
    // add an empty entry.
    for (int number = ruravor::SpawnType_Normal; number <= ruravor::SpawnType_Avatar; ++number)
        ui->spawnTypeComboBox->addItem(
            enumText(ruravor::SpawnType_descriptor(), number, QStringLiteral("SpawnType_")));
    ui->spawnTypeComboBox->setCurrentIndex(0);
    setRevertEnabled(false, ui->spawnTypeRevert);

    // "None" is no hiring set. It stands for an instance without a randomizer, and choosing it
    // clears the field.
    hiringSetIds << QStringLiteral("None");
    if (window) {
        hiringSetIds << window->getHiringSetIds();
        ui->archetypeComboBox->addItems(window->getAiArchetypeNames());
        ui->attitudeComboBox->addItems(window->getAttitudeNames());
        ui->attackStyleComboBox->addItems(window->getAttackStyleNames());
    }
    ui->archetypeComboBox->setCurrentIndex(ui->archetypeComboBox->count() ? 0 : -1);
    selectText(ui->attitudeComboBox, QStringLiteral("Aggressive"));
    selectText(ui->attackStyleComboBox, QStringLiteral("AllEqual"));

    buildStatisticRows();

    const QMultiMap<QString, ruravor::ItemDef *> items =
        window ? window->getItemsByCategory() : QMultiMap<QString, ruravor::ItemDef *>();
    const QList<CyberwareSlot> cyberware = cyberwareSlots();
    for (const CyberwareSlot &slot : cyberware)
        slot.comboBox->addItem(QStringLiteral("None"));
    for (const CyberwareSlot &slot : cyberware) {
        for (ruravor::ItemDef *item : items.values(slot.category)) {
            const QString name =
                item->has_uirep() ? FromStdString(item->uirep().name()) : QString();
            // The id goes along as the entry's data, because two items may share a name or have
            // none.
            slot.comboBox->addItem(name, FromStdString(item->id()));
        }
    }

    // The instance as the form stands for it: its modifier written out in full and its sheet
    // named (the first listed when it names none).
    ruravor::CharacterInstance start = document->content();
    normaliseCharacterMod(start.mutable_character_mod());
    if (!start.has_character_sheet_id())
        start.set_character_sheet_id(characterSheetFiles.isEmpty()
                                         ? std::string()
                                         : ToStdString(characterSheetFiles.first().reference));
    showInstance(start, true);
    // The document opens at what the form shows.
    document->settle(*characterInstance);
    // Connected after settle, so that a change reported while settling cannot run documentChanged
    // on a half-built dialog.
    connect(document, &Document::changed, this, &CharEditor::documentChanged);

    // "Character Editor - <name>[*]": the character's name, else its file's. Another
    // program's change of the file is told above the form, Reload or Keep Mine while it holds
    // edits; an actor's character has no file of its own. Save writes a file's template, or
    // takes an actor's edits into the scene.
    DocumentView::Options options;
    options.editor = tr("Character Editor");
    options.name = [this] {
        const QString name = FromStdString(characterInstance->char_name());
        return name.isEmpty() ? instanceId : name;
    };
    options.save = [this] { return !isContentPackInstance || writeTemplate(); };
    options.changeBar = isContentPackInstance;
    m_view = new DocumentView(this, document, options);
    // The sheet's own bar, above the statistics it gives.
    m_sheetBar = DocumentChangeBar::addTo(ui->statisitcsTab, m_sheetDocument);
    m_sheetBar->setObjectName(QStringLiteral("sheetChangeBar"));
    const UndoActions undo = MakeUndoActions(this, document->undoStack());
    AddUndoButtons(ui->horizontalLayout_3, ui->saveAsTemplateButton, undo);

    rebuildPropertyBrowser();

    // A character file is saved as a template, so the Save button of the box is taken away.
    // removeButton() takes it out of the box without deleting it, hence the delete.
    if (isContentPackInstance) {
        if (QPushButton *save = ui->buttonBox->button(QDialogButtonBox::Save)) {
            ui->buttonBox->removeButton(save);
            delete save;
        }
    }
    // The vulnerability rows stand at a fixed place on their page: the page asks for that room,
    // so that a narrow tab widget scrolls instead of cutting off the right column.
    const QRect rows = ui->horizontalLayoutWidget->geometry();
    // The left offset is added again on the right to give both sides the same margin.
    // QRect::right() is left + width - 1, so rows with left 10 and width 500 end at 509 and ask
    // for a page 519 wide. bottom() is one short in the same way, hence the + 1.
    ui->vulnerabilitiesTab->setMinimumSize(rows.right() + rows.left(), rows.bottom() + 1);
    if (!RestoreWindowGeometry(QStringLiteral("CharEdit"), this)) {
        // First opening: as wide as the pages need, so that nothing scrolls sideways.
        const QMargins outer = layout()->contentsMargins();
        const QMargins inner = ui->gridLayout_30->contentsMargins();
        const int wanted = outer.left() + 2 * ui->scrollArea->frameWidth() + inner.left()
            + ui->appearanceWidget->minimumSizeHint().width()
            + ui->gridLayout_30->horizontalSpacing() + ui->tabWidget->minimumSizeHint().width()
            + inner.right() + ui->scrollArea->verticalScrollBar()->sizeHint().width()
            + outer.right();
        // And as tall as the pages and the rows beside them need, as far as the screen allows:
        // the last row of check boxes shows without scrolling.
        const int around = layout()->sizeHint().height() - ui->scrollArea->sizeHint().height();
        int tall = around + 2 * ui->scrollArea->frameWidth()
            + ui->scrollAreaWidgetContents->sizeHint().height();
        if (const QScreen *shown = screen())
            tall = qMin(tall, shown->availableGeometry().height() - 40);
        resize(qMax(wanted, width()), tall);
    }
    // From here on each edit in a field is a step.
    taking = true;
}

// Takes things down in the order they lean on one another: the property browser lets go of its
// manager while the widgets still exist, and the equipment sheets are reported as gone before they
// are freed. Both documents are disconnected before their deletion, so that a last signal cannot
// reach a form whose widgets no longer exist.
CharEditor::~CharEditor()
{
    if (variantManager)
        ui->propertyBrowser->unsetFactoryForManager(variantManager);
    delete variantManager;
    delete variantFactory;
    // Is given the sheets' pointers, so it has to run before qDeleteAll frees them.
    for (const ruravor::EquipmentSheet *sheet : std::as_const(equipmentSheets))
        forgetEquipmentSheet(sheet);
    delete ui;
    qDeleteAll(equipmentItems);
    qDeleteAll(equipmentSheets);
    delete characterInstance;
    delete characterSheet;
    // portraitScene is a child of the dialog and still alive here. A graphics item takes itself
    // out of its scene when it is deleted, so the scene will not delete it a second time.
    delete portraitItem;
    // The document goes with the dialog, its recovery copy with it; it tells the form nothing
    // more.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    delete m_document;
    disconnect(m_sheetDocument, nullptr, this, nullptr);
    delete m_sheetDocument;
}

void CharEditor::keyPressEvent(QKeyEvent *event)
{
    // QDialog presses the default button on Return. Accepting the key here keeps a Return meant
    // for a field from saving or closing the editor.
    if (IsReturnInField(event, this)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- Building ---

void CharEditor::buildStatisticRows()
{
// Each of these macros ties a name on the form to its widgets and to accessors of the message.
// CHAR_SKILL("Dodge", dodge, dodge) takes dodgeLabel, dodgeSpinBox, dodgeMod and dodgeRevert
// together with Skills::dodge and Skills::set_dodge. The key is more than a lookup name:
// numericRowChanged writes it into the label, and calculateKarma finds attributes and skills by
// it, so a changed key has to be changed there as well.
#define CHAR_ATTRIBUTE(key, stem, field) \
    attributeRows.insert(QStringLiteral(key), \
                         AttributeRow { ui->stem##Label, ui->stem##SpinBox, ui->stem##Mod, \
                                        ui->stem##Revert, &ruravor::Attributes::field, \
                                        &ruravor::Attributes::set_##field })
#define CHAR_SKILL(key, stem, field) \
    skillRows.insert(QStringLiteral(key), \
                     SkillRow { ui->stem##Label, ui->stem##SpinBox, ui->stem##Mod, \
                                ui->stem##Revert, &ruravor::Skills::field, \
                                &ruravor::Skills::set_##field })
// The blanks in front indent the label, which is rewritten from the key. They are part of the key,
// so a lookup in specializationRows has to include them.
#define CHAR_SPECIALIZATION(key, stem, field) \
    specializationRows.insert(QStringLiteral("     " key), \
                              SpecializationRow { ui->stem##Label, ui->stem##SpinBox, \
                                                  ui->stem##Mod, ui->stem##Revert, \
                                                  &ruravor::Specializations::field, \
                                                  &ruravor::Specializations::set_##field })
// This key is a bare word because names are built from it: Fire gives VulnerabilityType_Fire and
// vulnerabilityFireLabel. The has accessor is kept too, since a level that is not set is treated
// differently from a stored one.
#define CHAR_VULNERABILITY(key, field) \
    vulnerabilityRows.insert( \
        QStringLiteral(#key), \
        VulnerabilityRow { ruravor::VulnerabilityType_##key, ui->vulnerability##key##Label, \
                           ui->vulnerability##key##ComboBox, ui->vulnerability##key##Revert, \
                           &ruravor::Vulnerabilities::field, \
                           &ruravor::Vulnerabilities::set_##field, \
                           &ruravor::Vulnerabilities::has_##field })

    CHAR_ATTRIBUTE("Body", body, body);
    CHAR_ATTRIBUTE("Quickness", quickness, quickness);
    CHAR_ATTRIBUTE("Strength", strength, strength);
    CHAR_ATTRIBUTE("Charisma", charisma, charisma);
    CHAR_ATTRIBUTE("Intelligence", intelligence, intelligence);
    CHAR_ATTRIBUTE("Willpower", willpower, willpower);
    CHAR_ATTRIBUTE("Essence", essence, essence);
    CHAR_ATTRIBUTE("Magic", magic, magic);
    CHAR_ATTRIBUTE("HP", hp, hp);
    CHAR_ATTRIBUTE("AP", ap, ap);
    CHAR_ATTRIBUTE("Armor", armor, armor);
    CHAR_ATTRIBUTE("Force", force, force);
    CHAR_ATTRIBUTE("Morale", morale, morale);
    CHAR_ATTRIBUTE("Awareness", awareness, awareness);
    CHAR_ATTRIBUTE("Protect range", tether, protect_tether_range);
    CHAR_ATTRIBUTE("Move Speed", maxMove, move_speed);
    CHAR_ATTRIBUTE("Vision Peripheral", visionPeripheral, vision_peripheral_distance);
    CHAR_ATTRIBUTE("Vision Cone", visionCone, vision_cone_distance);
    CHAR_ATTRIBUTE("Vision Angle", visionAngle, vision_cone_angle);

    CHAR_SKILL("Ranged Combat", rangedCombat, ranged_combat);
    CHAR_SKILL("Close Combat", closeCombat, close_combat);
    CHAR_SKILL("Throwing Weapons", throwingWeapons, throwing_weapons);
    CHAR_SKILL("Spellcasting", spellcasting, spellcasting);
    CHAR_SKILL("Chi Casting", chiCasting, chi_casting);
    CHAR_SKILL("Decking", decking, decking);
    CHAR_SKILL("Conjuring", conjuring, conjuring);
    CHAR_SKILL("Spirit Summoning", spiritSummoning, spirit_summoning);
    CHAR_SKILL("Drone Control", droneControl, drone_control);
    CHAR_SKILL("BioTech", biotech, biotech);
    CHAR_SKILL("Dodge", dodge, dodge);
    CHAR_SKILL("Corporate", etiquetteCorporate, etiquette_corporate);
    CHAR_SKILL("Security", etiquetteSecurity, etiquette_security);
    CHAR_SKILL("Gang", etiquetteGang, etiquette_gang);
    CHAR_SKILL("Socialite", etiquetteSocialite, etiquette_socialite);
    CHAR_SKILL("Duskwirelner", etiquetteDuskwirelner, etiquette_duskwirelner);
    CHAR_SKILL("Street", etiquetteStreet, etiquette_street);
    CHAR_SKILL("Academic", etiquetteAcademic, etiquette_academic);

    CHAR_SPECIALIZATION("Pistol", pistol, pistol);
    CHAR_SPECIALIZATION("Rifle", rifle, rifle);
    CHAR_SPECIALIZATION("Shotgun", shotgun, shotgun);
    CHAR_SPECIALIZATION("SMG", smg, smg);
    CHAR_SPECIALIZATION("Edged", edged, edged);
    CHAR_SPECIALIZATION("Unarmed", unarmed, unarmed);
    CHAR_SPECIALIZATION("Spirit Control", spiritControl, spirit_control);
    CHAR_SPECIALIZATION("ESP Control", espControl, esp_control);
    CHAR_SPECIALIZATION("Drone Combat", droneCombat, drone_combat);

    CHAR_VULNERABILITY(Normal, normal);
    CHAR_VULNERABILITY(Magic, magic);
    CHAR_VULNERABILITY(Repair, repair);
    CHAR_VULNERABILITY(Heal, heal);
    CHAR_VULNERABILITY(Insecticide, insecticide);
    CHAR_VULNERABILITY(Fire, fire);
    CHAR_VULNERABILITY(Death, death);
    CHAR_VULNERABILITY(Buff, buff);
    CHAR_VULNERABILITY(Debuff, debuff);
    CHAR_VULNERABILITY(Stun, stun);
    CHAR_VULNERABILITY(Crit, crit);
    CHAR_VULNERABILITY(PermaDeath, permadeath);
    CHAR_VULNERABILITY(Bleed, bleed);
    CHAR_VULNERABILITY(ActionPoints, actionpoints);
    CHAR_VULNERABILITY(MoveRange, moverange);
    CHAR_VULNERABILITY(Disarm, disarm);
    CHAR_VULNERABILITY(Poison, poison);
    CHAR_VULNERABILITY(Shock, shock);
    CHAR_VULNERABILITY(Drain, drain);
    CHAR_VULNERABILITY(Mental, mental);

#undef CHAR_ATTRIBUTE
#undef CHAR_SKILL
#undef CHAR_SPECIALIZATION
#undef CHAR_VULNERABILITY

    // Each row's widgets reach their slot with the row's key.
    const auto wire = [this](const auto &rows, auto valueSlot, auto revertSlot) {
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            const QString key = it.key();
            QSpinBox *spinBox = it->spinBox;
            QToolButton *revertButton = it->revertButton;
            // Key and widget are captured by copy, because the iterator is gone when the signal
            // comes. FieldEdit lives from before the slot until after it, so further fields the
            // slot changes, such as HP after Body, fall within its lifetime.
            connect(spinBox, &QSpinBox::valueChanged, this, [this, key, valueSlot, spinBox] {
                const FieldEdit edit(this, spinBox);
                (this->*valueSlot)(key);
            });
            connect(revertButton, &QToolButton::clicked, this,
                    [this, key, revertSlot, revertButton] {
                        const FieldEdit edit(this, revertButton);
                        (this->*revertSlot)(key);
                    });
        }
    };
    wire(attributeRows, &CharEditor::attributeSpinBoxValueChanged,
         &CharEditor::attributeRevertClicked);
    wire(skillRows, &CharEditor::skillSpinBoxValueChanged, &CharEditor::skillRevertClicked);
    wire(specializationRows, &CharEditor::specializationSpinBoxValueChanged,
         &CharEditor::specializationRevertClicked);

    QStringList levels;
    for (int number = ruravor::VulnerabilityLevel_Default;
         number <= ruravor::VulnerabilityLevel_More; ++number) {
        const QString name = enumText(ruravor::VulnerabilityLevel_descriptor(), number, QString());
        // Keeps what follows the last underscore, so VulnerabilityLevel_More is listed as "More".
        // Without an underscore lastIndexOf gives -1, and the name stays whole.
        levels << name.mid(name.lastIndexOf(QLatin1Char('_')) + 1);
    }
    for (auto it = vulnerabilityRows.cbegin(); it != vulnerabilityRows.cend(); ++it) {
        const QString key = it.key();
        // Filled and set before the signals are connected, so that no slot runs for it.
        it->comboBox->addItems(levels);
        selectText(it->comboBox, QStringLiteral("Default"));
        QComboBox *comboBox = it->comboBox;
        QToolButton *revertButton = it->revertButton;
        connect(comboBox, &QComboBox::currentIndexChanged, this, [this, key, comboBox] {
            const FieldEdit edit(this, comboBox);
            vulnerabilityComboBoxValueChanged(key);
        });
        connect(revertButton, &QToolButton::clicked, this, [this, key, revertButton] {
            const FieldEdit edit(this, revertButton);
            vulnerabilityRevertClicked(key);
        });
    }

    if (PackContext *window = m_pack) {
        const QMap<QString, uint> values = window->getAiPerceptionValues();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            perceptionLevels.insert(it.key(), int(it.value()));
    }
    ui->perceptionComboBox->addItems(perceptionLevels.keys());

    portraitScene = new QGraphicsScene(this);
    portraitScene->setBackgroundBrush(QColor(90, 90, 90));
    ui->PortraitView->setScene(portraitScene);
    ui->PortraitView->setUpdatesEnabled(true);
    ui->PortraitView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
}

// Writes out what a modifier leaves unsaid. MutableMessage creates each single sub-record, and an
// absent int32 field whose schema default is not 0 gets an explicit 0. A modifier is a difference
// from the sheet: with a default of 5, an untouched field would otherwise read as 5 more than the
// sheet gives. Fields already set keep their values, and records nested deeper are not entered.
void CharEditor::normaliseCharacterMod(ruravor::CharacterMod *mod)
{
    if (!mod)
        return;
    const google::protobuf::Descriptor *type = mod->GetDescriptor();
    const google::protobuf::Reflection *reflection = mod->GetReflection();
    for (int i = 0; i < type->field_count(); ++i) {
        const google::protobuf::FieldDescriptor *field = type->field(i);
        if (field->is_repeated()
            || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        google::protobuf::Message *record = reflection->MutableMessage(mod, field);
        const google::protobuf::Descriptor *recordType = record->GetDescriptor();
        const google::protobuf::Reflection *recordReflection = record->GetReflection();
        for (int j = 0; j < recordType->field_count(); ++j) {
            const google::protobuf::FieldDescriptor *inner = recordType->field(j);
            if (inner->is_repeated() || recordReflection->HasField(*record, inner))
                continue;
            // The type is tested first because default_value_int32() may be asked only of an int32
            // field.
            if (inner->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_INT32
                && inner->default_value_int32() != 0)
                recordReflection->SetInt32(record, inner, 0);
        }
    }
}

// --- Closing ---

void CharEditor::closeEditor()
{
    // One closing can come here twice, from the button box and from the finished signal. The
    // geometry may well be saved again, but the refresh flag is cleared before the refresh starts,
    // so the content is read again just once for a written template.
    SaveWindowGeometry(QStringLiteral("CharEdit"), this);
    if (!contentRefreshNeeded)
        return;
    contentRefreshNeeded = false;
    qDebug() << "Character Editor requesting content refresh";
    if (PackContext *window = m_pack) {
        window->getContentPack()->refresh();
        window->rebuildStoryRoster();
    }
}

void CharEditor::on_buttonBox_accepted()
{
    // A character file has to be written first. If that works, the slot calls accept(), and the
    // finished handler leads on to closeEditor; if it fails or is cancelled, the dialog stays
    // open.
    if (isContentPackInstance)
        on_saveAsTemplateButton_clicked();
    else
        closeEditor();
}

void CharEditor::on_buttonBox_rejected()
{
    closeEditor();
}

void CharEditor::on_CharEditor_finished(int)
{
    closeEditor();
}

void CharEditor::on_saveAsTemplateButton_clicked()
{
    // A character file's editor saves by writing the template, and is done.
    if (writeTemplate() && isContentPackInstance)
        accept();
}

bool CharEditor::writeTemplate()
{
    // The template dialog writes its hiring fields into what it is given. Over an actor it is
    // given a copy: the template file takes the form's values, while the actor takes nothing
    // until Save, and the editor stays open with its edits.
    ruravor::CharacterInstance copy(*characterInstance);
    // A file's editor writes the template over its own file through its document.
    CharTemplateSave::OwnFile own;
    if (isContentPackInstance) {
        own.path = m_document->filePath();
        own.stamp = m_document->stamp(own.path);
        own.document = m_document;
    }
    const int result = saveAsTemplate
        ? saveAsTemplate(isContentPackInstance ? characterInstance : &copy, instanceId, m_pack, own)
        : 0;
    // A cancelled template dialog leaves the editor open with its edits.
    if (result != 1)
        return false;
    contentRefreshNeeded = true;
    return true;
}

// --- Display ---

ruravor::CharacterMod *CharEditor::mod()
{
    // The mutable accessor creates the record when it is absent, so mere readers use
    // character_mod() instead. characterInstance must not be null here, which the slots test
    // before they call.
    return characterInstance->mutable_character_mod();
}

// With a button, switches that one; with null, switches the listed ones together. The revert
// buttons of perception, spawn type and randomizer are not in the lists and keep their state on a
// null call: refreshFromSheet, which makes one, has perception's button set by
// setPerceptionCombobox.
void CharEditor::setRevertEnabled(bool enabled, QWidget *button)
{
    if (button) {
        button->setEnabled(enabled);
        return;
    }
    for (const AttributeRow &row : std::as_const(attributeRows))
        row.revertButton->setEnabled(enabled);
    for (QWidget *revert : { ui->archetypeRevert, ui->attitudeRevert, ui->attackStyleRevert })
        revert->setEnabled(enabled);
    for (const SkillRow &row : std::as_const(skillRows))
        row.revertButton->setEnabled(enabled);
    for (const SpecializationRow &row : std::as_const(specializationRows))
        row.revertButton->setEnabled(enabled);
    for (const VulnerabilityRow &row : std::as_const(vulnerabilityRows))
        row.revertButton->setEnabled(enabled);
    for (QWidget *revert : { ui->prefabRevert, ui->portraitRevert, ui->characterNameRevert,
                             ui->characterDescriptionRevert })
        revert->setEnabled(enabled);
}

// The hit points before any HP modifier. A sheet value of 1 or more is taken as it is; otherwise
// each point of Body gives 10, the Body modifier included, so Body 4 with a modifier of 2 gives
// 60. Because of that share, the HP row has to be shown anew whenever Body changes.
int CharEditor::defaultHP() const
{
    if (!characterSheet)
        return 0;
    const int sheetHp = characterSheet->stats().hp();
    if (sheetHp >= 1)
        return sheetHp;
    const int modBody = characterInstance ? characterInstance->character_mod().stats().body() : 0;
    return clampedInt(10 * (qint64(characterSheet->stats().body()) + modBody));
}

// The mean of Quickness and Intelligence, modifiers included, with halves rounded up: 4 and 3 give
// floor(7 * 0.5 + 0.5) = 4.
int CharEditor::reactionValue() const
{
    if (!characterSheet)
        return 0;
    // As one branch makes a new object, the expression yields a temporary copy, which the const
    // reference keeps alive to the end of the method. It does not follow later changes of the
    // instance.
    const ruravor::Attributes &modStats =
        characterInstance ? characterInstance->character_mod().stats() : ruravor::Attributes();
    const qint64 sum = qint64(characterSheet->stats().quickness()) + modStats.quickness()
        + characterSheet->stats().intelligence() + modStats.intelligence();
    return clampedInt(qint64(std::floor(double(sum) * 0.5 + 0.5)));
}

// Prices the sheet's values with their modifiers: six attributes, eleven skills and the
// specializations. The etiquette skills and the remaining attributes, HP and AP among them, cost
// nothing. It reads the stored modifier and not the spin boxes, so a slot has to store its value
// before it gets here through updateModifiedState.
void CharEditor::calculateKarma()
{
    if (!characterSheet)
        return;
    const ruravor::CharacterMod &modifier =
        characterInstance ? characterInstance->character_mod() : ruravor::CharacterMod();
    // Each level n costs n (n + 1) / 2, never below 0; the sum stops at the largest int.
    const qint64 most = std::numeric_limits<int>::max();
    qint64 karma = 0;
    const auto add = [&karma, most](int sheet, int modifier) {
        const qint64 n = qint64(sheet) + modifier;
        // Level 4 costs 4 * 5 / 2 = 10, and -3 costs -3 * -2 / 2 = 3. The bound is tested before
        // the multiplication: up to 2147483647 the product stays near 4.6e18 and fits 64 bits, but
        // sheet and modifier together can reach twice that level, whose product would not.
        const qint64 cost = std::abs(n) > most ? most : n * (n + 1) / 2;
        karma = std::min(most, karma + cost);
    };
    for (const char *key :
         { "Body", "Quickness", "Strength", "Charisma", "Intelligence", "Willpower" }) {
        // value() answers an empty row for an unknown key, and its null getter must not be called.
        // The names in this list and the next therefore have to match the keys of
        // buildStatisticRows letter for letter.
        const AttributeRow row = attributeRows.value(QLatin1String(key));
        add((characterSheet->stats().*row.getter)(), (modifier.stats().*row.getter)());
    }
    for (const char *key :
         { "Ranged Combat", "Close Combat", "Throwing Weapons", "Spellcasting", "Chi Casting",
           "Decking", "Conjuring", "Spirit Summoning", "Drone Control", "BioTech", "Dodge" }) {
        const SkillRow row = skillRows.value(QLatin1String(key));
        add((characterSheet->skills().*row.getter)(), (modifier.skills().*row.getter)());
    }
    for (const SpecializationRow &row : std::as_const(specializationRows))
        add((characterSheet->specializations().*row.getter)(),
            (modifier.specializations().*row.getter)());
    ui->karmaLevelLabel->setText(QString::number(karma));
    // For a character marked Hireable only the label follows the sum, and the stored karma is left
    // alone. The cast to int loses nothing, since the sum is capped at the largest int.
    if (characterInstance
        && !(characterInstance->has_hiring_type()
             && characterInstance->hiring_type() == ruravor::HiringType_Hireable))
        characterInstance->set_karma(int(karma));
}

void CharEditor::setSheetModified(bool modified)
{
    ui->charSheetModified->setVisible(modified);
    ui->charSheetRevert->setEnabled(modified);
    ui->charSheetSave->setEnabled(modified);
    ui->charSheetLabel->setText(modified ? tr("<b>Character Sheet</b>") : tr("Character Sheet"));
}

void CharEditor::showRowValue(QSpinBox *spinBox, int value)
{
    // A value outside the form's range would be clamped and stored as another difference.
    if (value < spinBox->minimum())
        spinBox->setMinimum(value);
    if (value > spinBox->maximum())
        spinBox->setMaximum(value);
    // QSpinBox signals a value only when it differs from the one shown. A row that already stands
    // at value does not run its slot here, so nothing is stored for it.
    spinBox->setValue(value);
}

void CharEditor::resetSheetWidgets()
{
    // A box already at its minimum would send no signal if it were only set to the minimum. Going
    // to the maximum first makes sure that the row's slot runs, and with it the update of label,
    // modifier and revert button, whatever the box showed before.
    const auto bounce = [](QSpinBox *spinBox) {
        spinBox->setValue(spinBox->maximum());
        spinBox->setValue(spinBox->minimum());
    };
    for (const AttributeRow &row : std::as_const(attributeRows))
        bounce(row.spinBox);
    // Spawn type and randomizer are the instance's own settings: a sheet leaves them alone.
    ui->attitudeComboBox->setCurrentIndex(0);
    ui->archetypeComboBox->setCurrentIndex(0);
    selectText(ui->attackStyleComboBox, QStringLiteral("AllEqual"));
    selectText(ui->perceptionComboBox, QStringLiteral("Normal"));
    ui->fearlessCheckBox->setChecked(false);
    ui->strictCheckBox->setChecked(false);
    for (const SkillRow &row : std::as_const(skillRows))
        bounce(row.spinBox);
    for (const SpecializationRow &row : std::as_const(specializationRows))
        bounce(row.spinBox);
    for (const VulnerabilityRow &row : std::as_const(vulnerabilityRows))
        selectText(row.comboBox, QStringLiteral("Default"));
}

// Shows the sheet's values with the instance's modifiers on top. characterSheet has to be set, as
// it is used without a test. Setting a widget can run its slot, which writes into
// characterInstance, so the order of reading and setting matters throughout.
void CharEditor::populateFromInstance(const ruravor::CharacterInstance &instance, bool first)
{
    const ruravor::CharacterMod &modifier = instance.character_mod();
    const ruravor::Character &sheet = *characterSheet;

    // The map is walked in key order, and "Body" comes before "HP". If the Body box changes, its
    // slot has stored the new modifier by the time defaultHP() reads it.
    for (auto it = attributeRows.cbegin(); it != attributeRows.cend(); ++it) {
        const int base =
            it.key() == QLatin1String("HP") ? defaultHP() : (sheet.stats().*it->getter)();
        showRowValue(it->spinBox, clampedSum(base, (modifier.stats().*it->getter)()));
    }
    // A missing or empty archetype, and likewise AttitudeNone or a missing attack style below,
    // leaves its box on what it showed before.
    if (modifier.has_archetypename() && !modifier.archetypename().empty())
        showArchetype(FromStdString(modifier.archetypename()));
    if (modifier.has_attitude() && modifier.attitude() != ruravor::AttitudeNone)
        selectText(ui->attitudeComboBox,
                   enumText(ruravor::Attitude_descriptor(), modifier.attitude(),
                            QStringLiteral("Attitude")));
    if (modifier.has_attackrandom())
        selectText(ui->attackStyleComboBox,
                   enumText(ruravor::AttackStyle_descriptor(), modifier.attackrandom(),
                            QStringLiteral("AttackStyle_")));
    setPerceptionCombobox(clampedSum(sheet.stats().perception(), modifier.stats().perception()));
    setSpawnTypeCombobox(instance.has_spawn_type() ? instance.spawn_type()
                                                   : ruravor::SpawnType_Normal);
    // Either side can set the flag: a 1 in the sheet or in the modifier checks the box.
    ui->fearlessCheckBox->setChecked(sheet.stats().is_fearless() >= 1
                                     || modifier.stats().is_fearless() >= 1);
    ui->strictCheckBox->setChecked(sheet.stats().is_strict() >= 1
                                   || modifier.stats().is_strict() >= 1);
    ui->noPickupCheckbox->setChecked(instance.disable_pickups());
    ui->combatShoveCheckbox->setChecked(instance.can_combat_shove());
    ui->revivableOverrideCheckbox->setChecked(instance.revivable_override());
    ui->revivableValueCheckbox->setChecked(instance.revivable_value());
    showRowValue(ui->turnPrioritySpinbox, instance.ready_priority());
    for (auto it = skillRows.cbegin(); it != skillRows.cend(); ++it)
        showRowValue(it->spinBox,
                     clampedSum((sheet.skills().*it->getter)(), (modifier.skills().*it->getter)()));
    for (auto it = specializationRows.cbegin(); it != specializationRows.cend(); ++it)
        showRowValue(it->spinBox,
                     clampedSum((sheet.specializations().*it->getter)(),
                                (modifier.specializations().*it->getter)()));
    // Back to the first entry, then the sheet's level, then the instance's, so the last one set
    // wins. The level's number serves as the index because buildStatisticRows lists the levels in
    // the order of their numbers, which needs the first of them to be 0.
    for (const VulnerabilityRow &row : std::as_const(vulnerabilityRows)) {
        row.comboBox->setCurrentIndex(0);
        if (sheet.has_vulnerabilities() && (sheet.vulnerabilities().*row.hasField)())
            row.comboBox->setCurrentIndex((sheet.vulnerabilities().*row.getter)());
        if (modifier.has_vulnerabilities() && (modifier.vulnerabilities().*row.hasField)())
            row.comboBox->setCurrentIndex((modifier.vulnerabilities().*row.getter)());
    }

    // The second argument is true for a model the instance names itself and false for one that
    // comes from the sheet.
    if (instance.has_prefab_name())
        showPrefab(FromStdString(instance.prefab_name()), true);
    else
        showPrefab(sheetPrefabReference(), false);
    ui->PortraitCodeLineEdit->setText(FromStdString(instance.portrait_code_override()));
    updatePortraitCodeVisibility();
    const ruravor::TextureRef *portrait = instance.has_portrait() ? &instance.portrait()
        : sheet.has_portrait()                                    ? &sheet.portrait()
                                                                  : nullptr;
    showPortraitNamed(portrait ? FromStdString(portrait->filename()) : QString());
    updatePortraitModified();

    // Taken on the first showing alone, so that showing another state later does not move the
    // point the revert buttons return to. The flags keep whether a field was present at all, since
    // an absent one has to become absent again. All this comes before the texts are set below,
    // because the name slot compares with initialName.
    if (first) {
        // What the revert buttons go back to.
        initialNameSet = instance.has_char_name();
        initialName = FromStdString(instance.char_name());
        initialDescriptionSet = instance.has_description_bio();
        initialDescription = FromStdString(instance.description_bio());
    }
    ui->characterNameLineEdit->setText(FromStdString(instance.char_name()));
    {
        // Showing the stored text is no edit of it.
        const QSignalBlocker quiet(ui->characterDescriptionTextEdit);
        ui->characterDescriptionTextEdit->setPlainText(FromStdString(instance.description_bio()));
    }

    // Read before "None" is appended: selecting it clears the field.
    const QString randomizer = FromStdString(instance.hiring_set_randomizer());
    ui->randomizerComboBox->clear();
    ui->randomizerComboBox->addItems(hiringSetIds);
    if (instance.has_hiring_set_randomizer() && !randomizer.isEmpty()) {
        if (ui->randomizerComboBox->findText(randomizer, Qt::MatchExactly | Qt::MatchCaseSensitive)
            < 0)
            ui->randomizerComboBox->addItem(randomizer); // a set the loaded packs lack
        selectText(ui->randomizerComboBox, randomizer);
    }
    updateAppearanceEnabled();
}

// Shows the values of the sheet alone. Where a box changes, its slot works out shown minus sheet
// value, which is 0, and stores that, so the old differences go as the form is filled. As in
// populateFromInstance, Body is set before HP, and defaultHP() sees the Body modifier already
// taken back.
void CharEditor::refreshFromSheet()
{
    const ruravor::Character &sheet = *characterSheet;
    for (auto it = attributeRows.cbegin(); it != attributeRows.cend(); ++it)
        showRowValue(it->spinBox,
                     it.key() == QLatin1String("HP") ? defaultHP() : (sheet.stats().*it->getter)());
    showArchetype(FromStdString(sheet.archetypename()));
    selectText(
        ui->attitudeComboBox,
        enumText(ruravor::Attitude_descriptor(), sheet.attitude(), QStringLiteral("Attitude")));
    selectText(ui->attackStyleComboBox,
               enumText(ruravor::AttackStyle_descriptor(), sheet.attackrandom(),
                        QStringLiteral("AttackStyle_")));
    setPerceptionCombobox(sheet.stats().perception());
    ui->fearlessCheckBox->setChecked(sheet.stats().is_fearless() >= 1);
    ui->strictCheckBox->setChecked(sheet.stats().is_strict() >= 1);
    for (auto it = skillRows.cbegin(); it != skillRows.cend(); ++it)
        showRowValue(it->spinBox, (sheet.skills().*it->getter)());
    for (auto it = specializationRows.cbegin(); it != specializationRows.cend(); ++it)
        showRowValue(it->spinBox, (sheet.specializations().*it->getter)());
    for (const VulnerabilityRow &row : std::as_const(vulnerabilityRows))
        if (sheet.has_vulnerabilities() && (sheet.vulnerabilities().*row.hasField)())
            row.comboBox->setCurrentIndex((sheet.vulnerabilities().*row.getter)());
    if (sheet.has_prefab_name()) {
        // The new sheet's model applies, as its other values do.
        if (characterInstance)
            characterInstance->clear_prefab_name();
        showPrefab(sheetPrefabReference(), false);
    } else if (!characterInstance || !characterInstance->has_prefab_name()) {
        showPrefab(sheetPrefabReference(), false);
    }
    updatePortraitCodeVisibility();
    // A sheet without a portrait leaves the instance's own, if it has one, on show.
    if (sheet.has_portrait())
        showPortraitNamed(FromStdString(sheet.portrait().filename()));
    else if (!characterInstance || !characterInstance->has_portrait())
        showPortraitNamed(QString());
    updatePortraitModified();
    calculateKarma();
    // Has to come last: the slots run by the lines above switch revert buttons on and off by their
    // own comparisons.
    setRevertEnabled(false, nullptr);
}

// The common end of the slots that change a value the sheet also gives, and of several others. It
// renews the karma, then looks for a first difference between form and sheet and shows the result
// beside the sheet's name. For archetype, attitude, attack style, vulnerabilities, model and
// portrait a difference counts only if the sheet sets the field.
void CharEditor::updateModifiedState()
{
    if (!characterSheet)
        return;
    calculateKarma();
    const ruravor::Character &sheet = *characterSheet;
    const auto differs = [&]() {
        for (auto it = attributeRows.cbegin(); it != attributeRows.cend(); ++it) {
            const int base =
                it.key() == QLatin1String("HP") ? defaultHP() : (sheet.stats().*it->getter)();
            if (it->spinBox->value() != base)
                return true;
        }
        for (auto it = skillRows.cbegin(); it != skillRows.cend(); ++it)
            if (it->spinBox->value() != (sheet.skills().*it->getter)())
                return true;
        for (auto it = specializationRows.cbegin(); it != specializationRows.cend(); ++it)
            if (it->spinBox->value() != (sheet.specializations().*it->getter)())
                return true;
        // The stored difference: without a perception table the list shows no level at all.
        if (characterInstance && characterInstance->character_mod().stats().perception() != 0)
            return true;
        const int spawn = enumNumber(ruravor::SpawnType_descriptor(), QStringLiteral("SpawnType_"),
                                     ui->spawnTypeComboBox->currentText());
        // Measured against SpawnType_Normal and not against the sheet. A text the enum lacks gave
        // -1 and does not count as a difference.
        if (spawn >= 0 && spawn != ruravor::SpawnType_Normal)
            return true;
        if (sheet.has_archetypename()
            && ui->archetypeComboBox->currentText() != FromStdString(sheet.archetypename()))
            return true;
        if (sheet.has_attitude()) {
            const int attitude =
                enumNumber(ruravor::Attitude_descriptor(), QStringLiteral("Attitude"),
                           ui->attitudeComboBox->currentText());
            if (attitude >= 0 && attitude != sheet.attitude())
                return true;
        }
        if (sheet.has_attackrandom()) {
            const int style =
                enumNumber(ruravor::AttackStyle_descriptor(), QStringLiteral("AttackStyle_"),
                           ui->attackStyleComboBox->currentText());
            if (style >= 0 && style != sheet.attackrandom())
                return true;
        }
        if (sheet.has_vulnerabilities())
            for (const VulnerabilityRow &row : std::as_const(vulnerabilityRows))
                if ((sheet.vulnerabilities().*row.hasField)()
                    && row.comboBox->currentIndex() != (sheet.vulnerabilities().*row.getter)())
                    return true;
        if (sheet.has_prefab_name() && !shownPrefabReference.isEmpty()
            && shownPrefabReference != FromStdString(sheet.prefab_name()))
            return true;
        if (sheet.has_portrait()
            && ui->PortraitLineEdit->text() != FromStdString(sheet.portrait().filename()))
            return true;
        return false;
    };
    setSheetModified(differs());
}

void CharEditor::showArchetype(const QString &name)
{
    QComboBox *box = ui->archetypeComboBox;
    // A name the loaded packs do not list is added, since selectText would otherwise clear the box
    // and the name would not be shown. It is found on the next call and so is not added twice. An
    // empty name is not added.
    if (!name.isEmpty() && box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        box->addItem(name);
    selectText(box, name);
}

void CharEditor::updateAppearanceEnabled()
{
    // A box without a current entry has an empty text, which is not "None", so it disables the
    // widgets as a chosen hiring set does.
    ui->appearanceSelectionWidget->setEnabled(ui->randomizerComboBox->currentText()
                                              == QLatin1String("None"));
}

// --- Statistic rows ---

template<class Message>
void CharEditor::numericRowChanged(const QMap<QString, StatisticRow<Message>> &rows,
                                   const QString &name, const char *failure,
                                   Message *(ruravor::CharacterMod::*mutableRecord)(),
                                   const Message &(ruravor::Character::*sheetRecord)() const,
                                   bool attributes)
{
    // Turns what the box shows into a modifier: shown value minus sheet value. A sheet value of 3
    // with the box at 5 stores 2, makes the label bold, enables the revert button and writes
    // "(+2)". HP is measured from defaultHP() instead of the sheet's field. The accessors come in
    // as member pointers, so that one body serves attributes, skills and specializations.
    if (!rows.contains(name)) {
        qDebug() << QString(QLatin1String(failure) + name);
        return;
    }
    if (!characterInstance || !characterSheet)
        return;
    const StatisticRow<Message> row = rows.value(name);
    // The attributes flag keeps the special names HP, Body and Essence from matching a row in the
    // skill or specialization tables.
    const bool hp = attributes && name == QLatin1String("HP");
    const int shown = row.spinBox->value();
    const int base = hp ? defaultHP() : (((*characterSheet).*sheetRecord)().*row.getter)();
    const int modifier = clampedInt(qint64(shown) - base);
    row.label->setText(modifier == 0 ? name : boldText(name));
    setRevertEnabled(modifier != 0, row.revertButton);
    row.modifierLabel->setText(modifierText(modifier));
    ((mod()->*mutableRecord)()->*row.setter)(modifier);

    // Body has a share in defaultHP(), so the HP box is set again with its own modifier unchanged.
    // On a sheet without hit points, raising Body from 4 to 5 moves HP from 40 to 50. This works
    // only after the new Body modifier has been stored above, because defaultHP() reads it from
    // the instance.
    if (attributes && name == QLatin1String("Body")) {
        const AttributeRow hpRow = attributeRows.value(QStringLiteral("HP"));
        showRowValue(hpRow.spinBox,
                     clampedSum(defaultHP(), characterInstance->character_mod().stats().hp()));
    } else if (attributes && name == QLatin1String("Essence")) {
        applyCyberware();
    }
    updateModifiedState();
}

template<class Message>
void CharEditor::numericRowReverted(const QMap<QString, StatisticRow<Message>> &rows,
                                    const QString &name, const char *failure,
                                    const Message &(ruravor::Character::*sheetRecord)() const,
                                    bool attributes)
{
    // Moves the box and leaves the rest to its signal: numericRowChanged then finds a difference
    // of 0, stores it, takes the bold type off the label and disables the button. HP goes back to
    // defaultHP(), which still includes a Body modifier.
    if (!rows.contains(name)) {
        qDebug().noquote() << failure;
        return;
    }
    if (!characterSheet)
        return;
    const StatisticRow<Message> row = rows.value(name);
    const bool hp = attributes && name == QLatin1String("HP");
    showRowValue(row.spinBox,
                 hp ? defaultHP() : (((*characterSheet).*sheetRecord)().*row.getter)());
    updateModifiedState();
}

void CharEditor::attributeSpinBoxValueChanged(const QString &name)
{
    numericRowChanged(attributeRows, name, "Bad attribute: ", &ruravor::CharacterMod::mutable_stats,
                      &ruravor::Character::stats, true);
}

void CharEditor::attributeRevertClicked(const QString &name)
{
    numericRowReverted(attributeRows, name, "Bad attribute", &ruravor::Character::stats, true);
}

void CharEditor::skillSpinBoxValueChanged(const QString &name)
{
    numericRowChanged(skillRows, name, "Bad skill: ", &ruravor::CharacterMod::mutable_skills,
                      &ruravor::Character::skills, false);
}

void CharEditor::skillRevertClicked(const QString &name)
{
    numericRowReverted(skillRows, name, "Bad skill", &ruravor::Character::skills, false);
}

void CharEditor::specializationSpinBoxValueChanged(const QString &name)
{
    numericRowChanged(specializationRows, name,
                      "Bad specialization: ", &ruravor::CharacterMod::mutable_specializations,
                      &ruravor::Character::specializations, false);
}

void CharEditor::specializationRevertClicked(const QString &name)
{
    numericRowReverted(specializationRows, name, "Bad specialization",
                       &ruravor::Character::specializations, false);
}

// Default when there is no sheet or it does not set this level, so callers have a level to compare
// with in either case.
int CharEditor::sheetVulnerabilityLevel(const VulnerabilityRow &row) const
{
    if (characterSheet && characterSheet->has_vulnerabilities()
        && (characterSheet->vulnerabilities().*row.hasField)())
        return (characterSheet->vulnerabilities().*row.getter)();
    return ruravor::VulnerabilityLevel_Default;
}

void CharEditor::vulnerabilityComboBoxValueChanged(const QString &name)
{
    if (!vulnerabilityRows.contains(name)) {
        qDebug() << QString(QStringLiteral("Bad vulnerability: ") + name);
        return;
    }
    if (!characterInstance || !characterSheet)
        return;
    const VulnerabilityRow row = vulnerabilityRows.value(name);
    const QString text = row.comboBox->currentText();
    int level = ruravor::VulnerabilityLevel_Default;
    // The box shows the tail of a value's name, so the first value whose name contains that text
    // is taken. An empty text, from a box without a current entry, is contained in the first name
    // and gives Default, as does a text found in none.
    for (int number = ruravor::VulnerabilityLevel_Default;
         number <= ruravor::VulnerabilityLevel_More; ++number) {
        if (enumText(ruravor::VulnerabilityLevel_descriptor(), number, QString()).contains(text)) {
            level = number;
            break;
        }
    }
    // Compared with the sheet's level and not with Default: choosing Default over a sheet that
    // says More is an override too.
    const bool overridden = level != sheetVulnerabilityLevel(row);
    // The words of the key, as the form writes them ("PermaDeath" reads "Perma Death").
    static const QRegularExpression wordStart(QStringLiteral("(?<=[a-z])(?=[A-Z])"));
    const QString words = QString(name).replace(wordStart, QStringLiteral(" "));
    row.label->setText(overridden ? boldText(words) : words);
    setRevertEnabled(overridden, row.revertButton);
    (mod()->mutable_vulnerabilities()->*row.setter)(ruravor::VulnerabilityLevel(level));
    updateModifiedState();
}

void CharEditor::vulnerabilityRevertClicked(const QString &name)
{
    if (!vulnerabilityRows.contains(name)) {
        qDebug().noquote() << "Bad vulnerability";
        return;
    }
    const VulnerabilityRow row = vulnerabilityRows.value(name);
    // Cut at the last underscore just as the entries were in buildStatisticRows, so that
    // selectText finds the entry. If the box moves, its slot stores the sheet's own level in the
    // modifier; the field is not cleared.
    const QString levelName =
        enumText(ruravor::VulnerabilityLevel_descriptor(), sheetVulnerabilityLevel(row), QString());
    selectText(row.comboBox, levelName.mid(levelName.lastIndexOf(QLatin1Char('_')) + 1));
    updateModifiedState();
}

// --- Behaviour and spawn ---

void CharEditor::setPerceptionCombobox(int perception)
{
    // Looks for the name of a level number. If two names share the number, the last one met is
    // used. A number without a name leaves box, label and button as they are, and the value then
    // lives on in the stored modifier alone.
    QString chosen;
    for (auto it = perceptionLevels.cbegin(); it != perceptionLevels.cend(); ++it)
        if (it.value() == perception)
            chosen = it.key();
    if (chosen.isEmpty())
        return;
    selectText(ui->perceptionComboBox, chosen);
    const bool overridden =
        characterSheet && perceptionLevels.value(chosen) != characterSheet->stats().perception();
    ui->perceptionLabel->setText(overridden ? QStringLiteral("<b>Perception</b>")
                                            : QStringLiteral("Perception"));
    setRevertEnabled(overridden, ui->perceptionRevert);
}

// Stores the chosen level as a difference from the sheet's: level 5 over a sheet with 2 stores 3.
// Index -1 gives an empty text, so clearing the selection ends at the test below and stores
// nothing.
void CharEditor::on_perceptionComboBox_currentIndexChanged(int index)
{
    const FieldEdit edit(this, ui->perceptionComboBox);
    const QString text = ui->perceptionComboBox->itemText(index);
    if (!characterInstance || !characterSheet || text.isEmpty())
        return;
    const int level = perceptionLevels.value(text);
    const int sheetPerception = characterSheet->stats().perception();
    mod()->mutable_stats()->set_perception(clampedInt(qint64(level) - sheetPerception));
    const bool overridden = level != sheetPerception;
    ui->perceptionLabel->setText(overridden ? QStringLiteral("<b>Perception</b>")
                                            : QStringLiteral("Perception"));
    setRevertEnabled(overridden, ui->perceptionRevert);
    updateModifiedState();
}

void CharEditor::on_perceptionRevert_clicked()
{
    const FieldEdit edit(this, ui->perceptionRevert);
    if (!characterInstance || !characterSheet)
        return;
    // If the sheet's level has no name in the list, the box does not move and its slot does not
    // run. The difference is therefore set to 0 and the button disabled by the lines that follow,
    // and not left to the slot.
    setPerceptionCombobox(characterSheet->stats().perception());
    // An explicit 0: an absent difference would read as the schema's default.
    mod()->mutable_stats()->set_perception(0);
    setRevertEnabled(false, ui->perceptionRevert);
}

// Sets box, label and button for a type without storing it. The instance is written only if the
// selection changes and so runs the slot of the box.
void CharEditor::setSpawnTypeCombobox(ruravor::SpawnType spawnType)
{
    const QString name =
        enumText(ruravor::SpawnType_descriptor(), spawnType, QStringLiteral("SpawnType_"));
    qDebug() << name;
    selectText(ui->spawnTypeComboBox, name);
    const bool overridden = spawnType != ruravor::SpawnType_Normal;
    ui->spawnTypeLabel->setText(overridden ? QStringLiteral("<b>Spawn Type</b>")
                                           : QStringLiteral("Spawn Type"));
    setRevertEnabled(overridden, ui->spawnTypeRevert);
}

void CharEditor::on_spawnTypeComboBox_currentIndexChanged(int index)
{
    const FieldEdit edit(this, ui->spawnTypeComboBox);
    const QString text = ui->spawnTypeComboBox->itemText(index);
    if (!characterInstance || text.isEmpty())
        return;
    qDebug() << QString(QStringLiteral("SpawnType_") + text);
    const int value =
        enumNumber(ruravor::SpawnType_descriptor(), QStringLiteral("SpawnType_"), text);
    // A text that is no spawn type leaves the instance, the label and the button as they were.
    if (value >= 0) {
        qDebug() << "OK";
        characterInstance->set_spawn_type(ruravor::SpawnType(value));
        const bool overridden = value != ruravor::SpawnType_Normal;
        ui->spawnTypeLabel->setText(overridden ? QStringLiteral("<b>Spawn Type</b>")
                                               : QStringLiteral("Spawn Type"));
        setRevertEnabled(overridden, ui->spawnTypeRevert);
    }
    updateModifiedState();
}

void CharEditor::on_spawnTypeRevert_clicked()
{
    const FieldEdit edit(this, ui->spawnTypeRevert);
    if (!characterInstance)
        return;
    setSpawnTypeCombobox(ruravor::SpawnType_Normal);
    // Has to follow the selection: choosing Normal runs the slot, which writes the field. Cleared
    // afterwards, the field is absent, and populateFromInstance reads that as Normal.
    characterInstance->clear_spawn_type();
    setRevertEnabled(false, ui->spawnTypeRevert);
}

void CharEditor::on_archetypeComboBox_currentIndexChanged(int index)
{
    const FieldEdit edit(this, ui->archetypeComboBox);
    const QString text = ui->archetypeComboBox->itemText(index);
    if (!characterInstance || !characterSheet || text.isEmpty())
        return;
    mod()->set_archetypename(ToStdString(text));
    // Without an archetype in the sheet there is nothing to override: the name is stored, but the
    // label stays plain and the revert button off. Attitude and attack style follow the same rule.
    const bool overridden = characterSheet->has_archetypename()
        && text != FromStdString(characterSheet->archetypename());
    ui->archetypeLabel->setText(overridden ? QStringLiteral("<b>Archetype</b>")
                                           : QStringLiteral("Archetype"));
    setRevertEnabled(overridden, ui->archetypeRevert);
    updateModifiedState();
}

void CharEditor::on_attitudeComboBox_currentIndexChanged(int index)
{
    const FieldEdit edit(this, ui->attitudeComboBox);
    if (!characterInstance || !characterSheet)
        return;
    // An entry that does not belong to the enum, or no entry at all, gives a negative number, and
    // the stored attitude stays as it is.
    const int value = enumNumber(ruravor::Attitude_descriptor(), QStringLiteral("Attitude"),
                                 ui->attitudeComboBox->itemText(index));
    if (value < 0)
        return;
    mod()->set_attitude(ruravor::Attitude(value));
    const bool overridden = characterSheet->has_attitude() && value != characterSheet->attitude();
    ui->attitudeLabel->setText(overridden ? QStringLiteral("<b>Attitude</b>")
                                          : QStringLiteral("Attitude"));
    setRevertEnabled(overridden, ui->attitudeRevert);
    updateModifiedState();
}

void CharEditor::on_attackStyleComboBox_currentIndexChanged(int index)
{
    const FieldEdit edit(this, ui->attackStyleComboBox);
    if (!characterInstance || !characterSheet)
        return;
    const int value = enumNumber(ruravor::AttackStyle_descriptor(), QStringLiteral("AttackStyle_"),
                                 ui->attackStyleComboBox->itemText(index));
    if (value < 0)
        return;
    mod()->set_attackrandom(ruravor::AttackStyle(value));
    const bool overridden =
        characterSheet->has_attackrandom() && value != characterSheet->attackrandom();
    ui->attackStyleLabel->setText(overridden ? QStringLiteral("<b>Attack Style</b>")
                                             : QStringLiteral("Attack Style"));
    setRevertEnabled(overridden, ui->attackStyleRevert);
    updateModifiedState();
}

void CharEditor::on_archetypeRevert_clicked()
{
    const FieldEdit edit(this, ui->archetypeRevert);
    if (!characterInstance || !characterSheet)
        return;
    selectText(ui->archetypeComboBox, FromStdString(characterSheet->archetypename()));
    if (characterSheet->archetypename().empty())
        ui->archetypeComboBox->setCurrentIndex(-1);
    // Cleared after the selection, because its slot has just written the sheet's name into the
    // modifier. In the other order the name would be left there as if it were the instance's own.
    // The attitude and attack style reverts below keep the same order.
    mod()->clear_archetypename();
    setRevertEnabled(false, ui->archetypeRevert);
}

void CharEditor::on_attitudeRevert_clicked()
{
    const FieldEdit edit(this, ui->attitudeRevert);
    if (!characterInstance || !characterSheet)
        return;
    selectText(ui->attitudeComboBox,
               enumText(ruravor::Attitude_descriptor(), characterSheet->attitude(),
                        QStringLiteral("Attitude")));
    mod()->clear_attitude();
    setRevertEnabled(false, ui->attitudeRevert);
}

void CharEditor::on_attackStyleRevert_clicked()
{
    const FieldEdit edit(this, ui->attackStyleRevert);
    if (!characterInstance || !characterSheet)
        return;
    selectText(ui->attackStyleComboBox,
               enumText(ruravor::AttackStyle_descriptor(), characterSheet->attackrandom(),
                        QStringLiteral("AttackStyle_")));
    mod()->clear_attackrandom();
    setRevertEnabled(false, ui->attackStyleRevert);
}

void CharEditor::on_fearlessCheckBox_stateChanged(int state)
{
    const FieldEdit edit(this, ui->fearlessCheckBox);
    if (!characterInstance)
        return;
    // Unchecking stores an explicit 0 and does not clear the field. The flag is an int in the
    // schema, which populateFromInstance reads as set from 1 on.
    mod()->mutable_stats()->set_is_fearless(isChecked(state) ? 1 : 0);
    updateModifiedState();
}

void CharEditor::on_strictCheckBox_stateChanged(int state)
{
    const FieldEdit edit(this, ui->strictCheckBox);
    if (!characterInstance)
        return;
    mod()->mutable_stats()->set_is_strict(isChecked(state) ? 1 : 0);
    updateModifiedState();
}

// This setting and those of the next four slots are fields of the instance itself. They are stored
// as they stand and not as a difference from the sheet, so these slots do not need a sheet to be
// loaded.
void CharEditor::on_noPickupCheckbox_stateChanged(int state)
{
    const FieldEdit edit(this, ui->noPickupCheckbox);
    if (!characterInstance)
        return;
    characterInstance->set_disable_pickups(isChecked(state));
    updateModifiedState();
}

void CharEditor::on_combatShoveCheckbox_stateChanged(int state)
{
    const FieldEdit edit(this, ui->combatShoveCheckbox);
    if (!characterInstance)
        return;
    characterInstance->set_can_combat_shove(isChecked(state));
    updateModifiedState();
}

void CharEditor::on_revivableOverrideCheckbox_stateChanged(int state)
{
    const FieldEdit edit(this, ui->revivableOverrideCheckbox);
    if (!characterInstance)
        return;
    characterInstance->set_revivable_override(isChecked(state));
    updateModifiedState();
}

void CharEditor::on_revivableValueCheckbox_stateChanged(int state)
{
    const FieldEdit edit(this, ui->revivableValueCheckbox);
    if (!characterInstance)
        return;
    characterInstance->set_revivable_value(isChecked(state));
    updateModifiedState();
}

void CharEditor::on_turnPrioritySpinbox_valueChanged(int value)
{
    const FieldEdit edit(this, ui->turnPrioritySpinbox);
    if (!characterInstance)
        return;
    characterInstance->set_ready_priority(value);
    updateModifiedState();
}

void CharEditor::on_randomizerComboBox_currentIndexChanged(int index)
{
    const FieldEdit edit(this, ui->randomizerComboBox);
    const QString text = ui->randomizerComboBox->itemText(index);
    // No current entry says nothing about the instance's randomizer.
    if (!characterInstance || text.isEmpty())
        return;
    // "None" is stored as an absent field, so that no set of that name gets into the file. Other
    // texts are stored as they are, a set the loaded packs lack included.
    if (text == QLatin1String("None")) {
        characterInstance->clear_hiring_set_randomizer();
        setRevertEnabled(false, ui->randomRevert);
    } else {
        characterInstance->set_hiring_set_randomizer(ToStdString(text));
        setRevertEnabled(true, ui->randomRevert);
    }
    updateAppearanceEnabled();
}

void CharEditor::on_randomRevert_clicked()
{
    const FieldEdit edit(this, ui->randomRevert);
    // The slot of the box does the rest: for "None" it clears the field and disables this button.
    selectText(ui->randomizerComboBox, QStringLiteral("None"));
    updateAppearanceEnabled();
}

// --- Name and description ---

void CharEditor::on_characterNameLineEdit_textChanged(const QString &text)
{
    const FieldEdit edit(this, ui->characterNameLineEdit);
    if (!characterInstance)
        return;
    // Typing the loaded name again brings back the loaded state and not just the same text: an
    // instance that came without a name has the field cleared, since an empty text stored there
    // would still differ from an absent field. The return skips the line that enables the revert
    // button.
    if (text == initialName) {
        // Back to what was loaded, field and all.
        if (initialNameSet)
            characterInstance->set_char_name(ToStdString(initialName));
        else
            characterInstance->clear_char_name();
        return;
    }
    characterInstance->set_char_name(ToStdString(text));
    setRevertEnabled(true, ui->characterNameRevert);
}

void CharEditor::on_characterNameRevert_clicked()
{
    const FieldEdit edit(this, ui->characterNameRevert);
    // Runs the slot above with the loaded name, which restores the field. The slot does not
    // disable the button in that case, so it is done here.
    ui->characterNameLineEdit->setText(initialName);
    setRevertEnabled(false, ui->characterNameRevert);
}

void CharEditor::on_characterDescriptionTextEdit_textChanged()
{
    const FieldEdit edit(this, ui->characterDescriptionTextEdit);
    if (!characterInstance)
        return;
    const QString text = ui->characterDescriptionTextEdit->toPlainText();
    // Follows the rule of the name: the loaded text restores the loaded state, a field that was
    // absent included, and leaves before the revert button is enabled.
    if (text == initialDescription) {
        if (initialDescriptionSet)
            characterInstance->set_description_bio(ToStdString(initialDescription));
        else
            characterInstance->clear_description_bio();
        return;
    }
    characterInstance->set_description_bio(ToStdString(text));
    setRevertEnabled(true, ui->characterDescriptionRevert);
}

void CharEditor::on_characterDescriptionRevert_clicked()
{
    const FieldEdit edit(this, ui->characterDescriptionRevert);
    // The signal is not blocked here, unlike in populateFromInstance. The slot has to run, as it
    // is what puts the stored description back to the loaded one.
    ui->characterDescriptionTextEdit->setPlainText(initialDescription);
    setRevertEnabled(false, ui->characterDescriptionRevert);
}
