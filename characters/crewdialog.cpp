/*
 * Edits copies of a story's crews and writes them back only on acceptance. Each list row stands
 * for the crew, node or variant at the same position, so a row and its data must be added or
 * removed together. Selecting a crew saves the prerequisites held by the trigger editor, then
 * loads the new crew's fields, nodes and prerequisites; selecting a node loads its fields and
 * variants. Property rows are built from the protobuf descriptors and tied to fields by display
 * name. Filling them raises the same signals as typing, so the current pointer is set first.
 */
#include "crewdialog.h"

#include "closequestion.h"
#include "contentfile.h"
#include "contentpackdialoghooks.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "fieldkeys.h"
#include "packcontext.h"
#include "qttreepropertybrowser.h"
#include "qtvarianteditorfactory.h"
#include "qtvariantproperty.h"
#include "qtvariantpropertymanager.h"
#include "reflection.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "triggermodel.h"
#include "ui_crewdialog.h"

#include <google/protobuf/util/message_differencer.h>

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSignalMapper>
#include <QTreeWidget>

using google::protobuf::FieldDescriptor;

namespace {

// The main window while one runs; never made here, so the dialog also works without one.
// "description_bio" gives "Description Bio": words split at "_", each starting upper-case.
QString fieldDisplayName(const FieldDescriptor *field)
{
    QString text =
        FromStdString(field->name()).replace(QLatin1Char('_'), QLatin1Char(' ')).toLower();
    if (text.isEmpty())
        return text;
    text[0] = text.at(0).toUpper();
    static const QRegularExpression wordStart(QStringLiteral("\\W\\w"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatchIterator matches = wordStart.globalMatch(text);
    while (matches.hasNext()) {
        // Each match is a non-word character and the letter after it, hence the + 1: in
        // "description bio" the match starts at 11 and the letter to raise is at 12.
        const qsizetype at = matches.next().capturedStart() + 1;
        text[at] = text.at(at).toUpper();
    }
    return text;
}

// The row of one singular field, named after it; null for messages and for the integer kinds
// the manager has no row for. Every field but a message is entered into the map.
QtVariantProperty *createFieldProperty(QtVariantPropertyManager *manager,
                                       const FieldDescriptor *field, crewdialog::FieldMap *map)
{
    int type = QMetaType::UnknownType;
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        type = QMetaType::Int;
        break;
    case FieldDescriptor::CPPTYPE_INT64:
        type = QMetaType::LongLong;
        break;
    case FieldDescriptor::CPPTYPE_UINT32:
        type = QMetaType::UInt;
        break;
    case FieldDescriptor::CPPTYPE_UINT64:
        type = QMetaType::ULongLong;
        break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
    case FieldDescriptor::CPPTYPE_FLOAT:
        type = QMetaType::Double;
        break;
    case FieldDescriptor::CPPTYPE_BOOL:
        type = QMetaType::Bool;
        break;
    case FieldDescriptor::CPPTYPE_STRING:
        type = QMetaType::QString;
        break;
    case FieldDescriptor::CPPTYPE_ENUM:
        type = QtVariantPropertyManager::enumTypeId();
        break;
    case FieldDescriptor::CPPTYPE_MESSAGE:
        return nullptr;
    }
    const QString name = fieldDisplayName(field);
    // The display name is the only key between a row and its field, so two fields of one message
    // must not give the same name; the later would replace the earlier.
    map->insert(name, field);
    QtVariantProperty *property = manager->addProperty(type, name);
    // Names are listed in declaration order, so an enum row holds a position and not the enum's
    // own number: with A = 0 and B = 5, B is row value 1. rowValue and fieldValue rely on this
    // order.
    if (property && field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
        QStringList names;
        const google::protobuf::EnumDescriptor *values = field->enum_type();
        for (int i = 0; i < values->value_count(); ++i)
            names.append(FromStdString(values->value(i)->name()));
        property->setAttribute(QStringLiteral("enumNames"), names);
    }
    return property;
}

// A field's value as its row holds it: enum rows hold the position of the value's name.
QVariant rowValue(const google::protobuf::Message *message, const FieldDescriptor *field)
{
    const QVariant value = GetFieldValue(message, field);
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_ENUM)
        return value;
    // GetFieldValue gives an enum as its name, which is looked up here to find the position; a
    // name the enum lacks gives -1.
    const google::protobuf::EnumValueDescriptor *named =
        field->enum_type()->FindValueByName(ToStdString(value.toString()));
    return named ? named->index() : -1;
}

// A row's value as the field takes it: enum rows give back the value's name.
QVariant fieldValue(const FieldDescriptor *field, const QVariant &row)
{
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_ENUM)
        return row;
    const int index = row.toInt();
    const google::protobuf::EnumDescriptor *values = field->enum_type();
    return index >= 0 && index < values->value_count()
        ? QVariant(FromStdString(values->value(index)->name()))
        : QVariant();
}

// Shows the message's fields in the browser's rows named in the map.
void showFields(QtTreePropertyBrowser *browser, QtVariantPropertyManager *manager,
                const crewdialog::FieldMap &map, const google::protobuf::Message *message)
{
    // setValue makes the manager report changed rows to the dialog's slots, which write into
    // currentCrew or currentNode. The caller must already have pointed that at this message, or
    // the values shown would be stored in the one shown before.
    for (QtProperty *property : browser->properties()) {
        const FieldDescriptor *field = map.value(property->propertyName());
        if (field)
            manager->setValue(property, rowValue(message, field));
    }
}

// Writes an edited row into its field; true when the field changed.
bool storeField(google::protobuf::Message *message, const crewdialog::FieldMap &map,
                QtProperty *property, const QVariant &value)
{
    const FieldDescriptor *field = map.value(property->propertyName());
    if (!field)
        return false;
    const QVariant stored = fieldValue(field, value);
    // Stops the echo of showFields: a value just read from the message compares equal and is not
    // written back, so the slots do nothing more with it.
    if (!stored.isValid() || GetFieldValue(message, field) == stored)
        return false;
    return SetFieldValueByIndex(message, field->index(), stored);
}

void setUpBrowser(QtTreePropertyBrowser *browser, QtVariantPropertyManager *manager,
                  QtVariantEditorFactory *factory, const google::protobuf::Descriptor *type,
                  crewdialog::FieldMap *map)
{
    browser->setFactoryForManager(manager, factory);
    browser->setPropertiesWithoutValueMarked(true);
    // The names take the room they need; the values the rest.
    QHeaderView *header = browser->treeWidget()->header();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor *field = type->field(i);
        // Nodes and variants are repeated fields with lists of their own in the dialog. The
        // prerequisites, a message, get no row either and are edited in the trigger editor.
        if (field->is_repeated())
            continue;
        if (QtVariantProperty *row = createFieldProperty(manager, field, map))
            browser->addProperty(row);
    }
}

void releaseBrowser(QtTreePropertyBrowser *browser, QtVariantPropertyManager *manager,
                    QtVariantEditorFactory *factory)
{
    // The rows go first, then the tie between manager and factory, so that the browser refers to
    // neither when they are deleted.
    browser->clear();
    browser->unsetFactoryForManager(manager);
    delete manager;
    delete factory;
}

} // namespace

bool crewdialog::editStoryCrews(QWidget *parent, ruravor::StoryDef *story, SceneDocument *scene,
                                PackContext *pack)
{
    crewdialog dialog(parent, story, scene, pack);
    return dialog.exec() == QDialog::Accepted;
}

crewdialog::crewdialog(QWidget *parent, ruravor::StoryDef *story, SceneDocument *scene,
                       PackContext *pack)
    : QDialog(parent)
    , ui(new Ui::crewdialog)
    , story(story)
    , scene(scene)
    , packContext(pack)
{
    ui->setupUi(this);

    // The managers are connected while currentCrew and currentNode are still null, so signals
    // raised as the rows are built write nothing. Managers and factories have no parent; the
    // destructor frees them.
    crewVariantManager = new QtVariantPropertyManager;
    crewVariantFactory = new QtVariantEditorFactory;
    crewFieldMap = new FieldMap;
    connect(crewVariantManager, &QtVariantPropertyManager::valueChanged, this,
            &crewdialog::crewVariantManager_valueChanged);
    nodeVariantManager = new QtVariantPropertyManager;
    nodeVariantFactory = new QtVariantEditorFactory;
    nodeFieldMap = new FieldMap;
    connect(nodeVariantManager, &QtVariantPropertyManager::valueChanged, this,
            &crewdialog::nodeVariantManager_valueChanged);
    ui->crewProperties->setAlternatingRowColors(true);

    // An empty model gives the trigger editor something to hold until a crew is selected; the
    // frame stays hidden until then.
    triggerModel =
        std::make_unique<TriggerModel>(scene, nullptr, QString(), QString(), QString(), QString());
    triggerEditor = new SceneDataTrigger(triggerModel.get(), true, this);
    ui->TriggerFrame->layout()->addWidget(triggerEditor);
    ui->TriggerFrame->hide();
    ui->removeCrewBtn->setEnabled(false);

    setUpBrowser(ui->crewProperties, crewVariantManager, crewVariantFactory,
                 ruravor::CrewEntry::descriptor(), crewFieldMap);
    setUpBrowser(ui->nodeProperties, nodeVariantManager, nodeVariantFactory,
                 ruravor::CrewNode::descriptor(), nodeFieldMap);

    variantMenu = new QMenu(this);
    variantMapper = new QSignalMapper(this);
    connect(variantMapper, &QSignalMapper::mappedString, this,
            &crewdialog::on_crewVariantMenuSelected);
    initCrewVariantMenu();

    // Copies and list items are added in step, so row i of crewList is crews[i]; crewAt and the
    // removal code depend on it.
    if (story) {
        for (const ruravor::CrewEntry &crew : story->crew_list()) {
            crews.push_back(std::make_unique<ruravor::CrewEntry>(crew));
            ui->crewList->addItem(FromStdString(crew.id()));
        }
    }
    refreshCrewData();
}

crewdialog::~crewdialog()
{
    // The editor lets go of the model before it goes; the browsers before their managers.
    triggerEditor->setTrigger(nullptr, true);
    triggerModel.reset();
    disconnect(crewVariantManager, nullptr, this, nullptr);
    disconnect(nodeVariantManager, nullptr, this, nullptr);
    releaseBrowser(ui->crewProperties, crewVariantManager, crewVariantFactory);
    releaseBrowser(ui->nodeProperties, nodeVariantManager, nodeVariantFactory);
    delete crewFieldMap;
    delete nodeFieldMap;
    delete ui;
}

bool crewdialog::hasChanges()
{
    // The prerequisites shown are part of their crew's copy.
    save_triggers();
    const int stored = story ? story->crew_list_size() : 0;
    // Unequal counts settle it, and the loop below can then index crews up to stored. Crews are
    // compared by position, so removing one and adding another still shows as a change unless the
    // contents match.
    if (int(crews.size()) != stored)
        return true;
    google::protobuf::util::MessageDifferencer differencer;
    // Showing a crew creates an empty prerequisites block in its copy; EQUIVALENT treats that as
    // equal to an unset one in the story, so it does not count as a change by itself.
    differencer.set_message_field_comparison(
        google::protobuf::util::MessageDifferencer::EQUIVALENT);
    for (int i = 0; i < stored; ++i)
        if (!differencer.Compare(story->crew_list(i), *crews[size_t(i)]))
            return true;
    return false;
}

void crewdialog::reject()
{
    if (isVisible() && hasChanges()) {
        const CloseQuestion close(this);
        if (!close.mayAsk())
            return;
        QMessageBox box(QMessageBox::Warning, tr("Confirm Discard"),
                        tr("Are you sure you want to discard your changes to the crews?"),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        box.button(QMessageBox::Save)->setText(tr("Keep Changes"));
        box.setDefaultButton(QMessageBox::Cancel);
        const int answer = box.exec();
        if (answer == QMessageBox::Save) {
            // As OK does: the crews replace the story's.
            on_buttonBox_accepted();
            accept();
            return;
        }
        if (answer != QMessageBox::Discard)
            return;
    }
    QDialog::reject();
}

void crewdialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog answers Return by pressing its default button, so Return typed in a field is
    // consumed here and does not end the dialog.
    if (IsReturnInField(event, this)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

ruravor::CrewEntry *crewdialog::crewAt(int row) const
{
    return row >= 0 && row < int(crews.size()) ? crews[size_t(row)].get() : nullptr;
}

void crewdialog::refreshCrewData()
{
    if (!currentCrewItem) {
        ui->crewFrame->setEnabled(false);
        ui->nodeFrame->setEnabled(false);
        currentCrew = nullptr;
        currentNode = nullptr;
        return;
    }
    ui->crewFrame->setEnabled(true);
    // currentCrew is switched before showFields, whose signals would otherwise write the new
    // crew's values into the old one.
    currentCrew = crewAt(ui->crewList->row(currentCrewItem));
    if (currentCrew)
        showFields(ui->crewProperties, crewVariantManager, *crewFieldMap, currentCrew);
    ui->removeNodeBtn->setEnabled(false);
    // Clearing a selected node re-enters the node selection slot for the crew now shown.
    ui->crewNodeList->clear();
    if (!currentCrew)
        return;
    for (const ruravor::CrewNode &node : currentCrew->active_nodes())
        ui->crewNodeList->addItem(FromStdString(node.name()));
}

void crewdialog::refreshNodeData()
{
    const int row = currentNodeItem ? ui->crewNodeList->row(currentNodeItem) : -1;
    if (!currentCrew || row < 0 || row >= currentCrew->active_nodes_size()) {
        ui->nodeFrame->setEnabled(false);
        currentNode = nullptr;
        return;
    }
    ui->nodeFrame->setEnabled(true);
    // Points into the crew's repeated field: adding nodes leaves it valid, deleting this node does
    // not, which is why on_removeNodeBtn_clicked clears it first.
    currentNode = currentCrew->mutable_active_nodes(row);
    showFields(ui->nodeProperties, nodeVariantManager, *nodeFieldMap, currentNode);
    ui->removeVariantBtn->setEnabled(false);
    ui->variantList->clear();
    for (const std::string &variant : currentNode->crew_variants())
        ui->variantList->addItem(FromStdString(variant));
}

void crewdialog::update_trigger_list(ruravor::TsBlock *block)
{
    const QString caption =
        tr("Prerequisites for Crew: ") + (currentCrewItem ? currentCrewItem->text() : QString());
    auto model = std::make_unique<TriggerModel>(scene.data(), nullptr, QString(), caption,
                                                QString(), QString());
    model->loadBlock(model->conditionsItem, block);
    // The editor takes the new model before the old one is destroyed by the move below; the other
    // order would leave it holding a deleted model.
    triggerEditor->setTrigger(model.get(), true);
    triggerModel = std::move(model);
    prerequisitesCrew = currentCrew;
    ui->TriggerFrame->show();
    triggerEditor->update();
    ui->TriggerFrame->update();
}

void crewdialog::showCrewPrerequisites()
{
    if (currentCrew)
        update_trigger_list(currentCrew->mutable_prerequisites());
}

void crewdialog::save_triggers()
{
    // Runs first in the crew and node selection slots, in hasChanges and before the crews are
    // written to the story. While refreshCrewData switches crews, clearing the node list can call
    // it with currentCrew already new but prerequisitesCrew still old; the check then keeps the
    // old crew's block out of the new crew.
    if (!currentCrew || prerequisitesCrew != currentCrew || !triggerModel)
        return;
    // toBlock hands over a block to own, freed here after the copy. Null leaves the crew's stored
    // prerequisites as they were.
    const std::unique_ptr<ruravor::TsBlock> block(
        triggerModel->toBlock(triggerModel->conditionsItem));
    if (block)
        currentCrew->mutable_prerequisites()->CopyFrom(*block);
}

void crewdialog::on_crewList_itemSelectionChanged()
{
    // Saved first, while currentCrew is still the crew being left.
    save_triggers();
    const QList<QListWidgetItem *> selected = ui->crewList->selectedItems();
    if (!selected.isEmpty()) {
        if (selected.first() == currentCrewItem)
            return;
        currentCrewItem = selected.first();
        ui->removeCrewBtn->setEnabled(true);
        refreshCrewData();
        showCrewPrerequisites();
        return;
    }
    currentCrewItem = nullptr;
    ui->TriggerFrame->hide();
    ui->removeCrewBtn->setEnabled(false);
    refreshCrewData();
}

void crewdialog::on_addCrewBtn_clicked()
{
    // bounded(999) gives 0 to 998. Two new crews may get the same identifier; the dialog tells
    // crews apart by row, not by identifier.
    const QString id =
        QStringLiteral("New Crew Member %1").arg(QRandomGenerator::global()->bounded(999));
    ui->crewList->addItem(id);
    auto crew = std::make_unique<ruravor::CrewEntry>();
    crew->set_id(ToStdString(id));
    crew->set_scale_variable("CharacterScaleAmount");
    crews.push_back(std::move(crew));
}

void crewdialog::on_removeCrewBtn_clicked()
{
    if (!currentCrewItem)
        return;
    const int row = ui->crewList->row(currentCrewItem);
    // The crew goes with whatever the editor holds of it; no other crew may receive that.
    prerequisitesCrew = nullptr;
    currentCrew = nullptr;
    currentNode = nullptr;
    {
        // With signals blocked, the selection slot cannot run while the list and crews differ in
        // length; it is called by hand once both agree.
        const QSignalBlocker blocker(ui->crewList);
        delete ui->crewList->takeItem(row);
        currentCrewItem = nullptr;
        if (row >= 0 && row < int(crews.size()))
            crews.erase(crews.begin() + row);
        // Selects the crew that moved into the row, or the new last one: after removing row 2 of
        // 3, qMin(2, 1) gives row 1.
        if (ui->crewList->count() > 0)
            ui->crewList->setCurrentRow(qMin(row, ui->crewList->count() - 1));
        else
            ui->crewList->clearSelection();
    }
    on_crewList_itemSelectionChanged();
}

void crewdialog::on_crewNodeList_itemSelectionChanged()
{
    // Saved before the branch without a selection rebuilds the trigger model from the crew's copy,
    // which would lose edits still in the editor.
    save_triggers();
    const QList<QListWidgetItem *> selected = ui->crewNodeList->selectedItems();
    if (!selected.isEmpty()) {
        currentNodeItem = selected.first();
        ui->removeNodeBtn->setEnabled(true);
        refreshNodeData();
        return;
    }
    currentNodeItem = nullptr;
    if (currentCrewItem)
        showCrewPrerequisites();
    else
        ui->TriggerFrame->hide();
    ui->removeNodeBtn->setEnabled(false);
    refreshNodeData();
}

void crewdialog::renumberNodes()
{
    if (!currentCrew)
        return;
    // Keeps node_idx equal to the node's position: deleting the middle of 0, 1, 2 leaves 0, 2,
    // which become 0, 1. Names and scale levels are not touched.
    for (int i = 0; i < currentCrew->active_nodes_size(); ++i)
        currentCrew->mutable_active_nodes(i)->set_node_idx(i);
}

void crewdialog::on_addNodeBtn_clicked()
{
    if (!currentCrew)
        return;
    PackContext *window = packContext;
    const QString start =
        (window ? window->getActiveProjectPath() : QString()) + QStringLiteral("/data/chars");
    const QString path = ContentPackDialogHooks::pickFile(
        this, tr("Select Character Sheet"), start,
        tr("Duskwirel Character Sheet File (*.ch_sht.txt *.ch_sht.bytes)"));
    if (path.isEmpty())
        return;
    // The file is read in the form its name gives, whatever the active pack's form.
    ContentPackLocation location;
    location.binary = path.endsWith(QLatin1String(".bytes"), Qt::CaseInsensitive);
    // The cast relies on Character's own descriptor being passed in. The sheet is freed on return;
    // only its unique_id is kept in the node.
    const std::unique_ptr<ruravor::Character> sheet(static_cast<ruravor::Character *>(
        LoadProtobufFile(path, ruravor::Character::descriptor(), location)));
    if (!sheet) {
        QMessageBox::warning(
            this, tr("Invalid Character Sheet"),
            tr("%1 could not be read as a character sheet.").arg(QFileInfo(path).fileName()));
        return;
    }
    // The name counts from 1 before the node is added, the scale level from 0 after: with two
    // nodes present the third is "LV3" with scale level 2.
    const QString name = QStringLiteral("LV%1").arg(currentCrew->active_nodes_size() + 1);
    ui->crewNodeList->addItem(name);
    ruravor::CrewNode *node = currentCrew->add_active_nodes();
    node->set_name(ToStdString(name));
    node->set_associated_char_sheet(sheet->unique_id());
    node->set_scale_level(currentCrew->active_nodes_size() - 1);
    renumberNodes();
}

void crewdialog::on_removeNodeBtn_clicked()
{
    if (!currentNodeItem || !currentCrew)
        return;
    const int row = ui->crewNodeList->row(currentNodeItem);
    currentNode = nullptr;
    {
        const QSignalBlocker blocker(ui->crewNodeList);
        delete ui->crewNodeList->takeItem(row);
        currentNodeItem = nullptr;
        if (row >= 0 && row < currentCrew->active_nodes_size())
            currentCrew->mutable_active_nodes()->DeleteSubrange(row, 1);
        renumberNodes();
        if (ui->crewNodeList->count() > 0)
            ui->crewNodeList->setCurrentRow(qMin(row, ui->crewNodeList->count() - 1));
        else
            ui->crewNodeList->clearSelection();
    }
    on_crewNodeList_itemSelectionChanged();
}

void crewdialog::on_buttonBox_accepted()
{
    save_triggers();
    if (!story)
        return;
    // The whole list is replaced, in the order of the rows; pointers to the story's former crew
    // entries must not be used afterwards.
    story->clear_crew_list();
    for (const std::unique_ptr<ruravor::CrewEntry> &crew : crews)
        story->add_crew_list()->CopyFrom(*crew);
}

void crewdialog::crewVariantManager_valueChanged(QtProperty *property, const QVariant &value)
{
    // Also runs when showFields fills the rows; storeField returns false for values that match the
    // copy, so only real edits go on to the list.
    if (!currentCrew || !storeField(currentCrew, *crewFieldMap, property, value))
        return;
    // The list follows the identifier while it is typed.
    if (property->propertyName() == QLatin1String("Id") && currentCrewItem)
        currentCrewItem->setText(value.toString());
}

void crewdialog::nodeVariantManager_valueChanged(QtProperty *property, const QVariant &value)
{
    if (!currentNode || !storeField(currentNode, *nodeFieldMap, property, value))
        return;
    if (property->propertyName() == QLatin1String("Name") && currentNodeItem)
        currentNodeItem->setText(value.toString());
}

void crewdialog::on_crewVariantMenuSelected(const QString &itemName)
{
    if (!currentNode)
        return;
    // Item and field value are appended together, so a variant's row is its index in
    // crew_variants, as removal needs.
    ui->variantList->addItem(itemName);
    currentNode->add_crew_variants(ToStdString(itemName));
}

void crewdialog::initCrewVariantMenu()
{
    variantMenu->clear();
    PackContext *window = packContext;
    if (!window)
        return;
    const QMultiMap<QString, ruravor::CharacterVariant *> variants =
        window->getCharacterVariantsByCrew();
    for (const QString &crew : variants.uniqueKeys()) {
        QMenu *submenu = variantMenu->addMenu(crew);
        for (const ruravor::CharacterVariant *variant : variants.values(crew)) {
            const QString id = FromStdString(variant->id());
            QAction *action = submenu->addAction(id);
            // The mapper passes the variant's id on as text, so one slot serves all actions. map()
            // without arguments finds the action by its sender, hence the overload chosen below.
            variantMapper->setMapping(action, id);
            connect(action, &QAction::triggered, variantMapper, qOverload<>(&QSignalMapper::map));
        }
    }
}

void crewdialog::on_addVariantBtn_clicked()
{
    // Opens at the button's right edge, two pixels above its top. exec waits for the menu to
    // close; a choice arrives through variantMapper in on_crewVariantMenuSelected.
    variantMenu->exec(ui->addVariantBtn->mapToGlobal(QPoint(ui->addVariantBtn->width(), -2)));
}

void crewdialog::on_removeVariantBtn_clicked()
{
    if (!currentVariantItem || !currentNode)
        return;
    // Read before the item is taken, since that can change the selection and currentVariantItem
    // with it; the same row then names the entry to delete.
    const int row = ui->variantList->row(currentVariantItem);
    delete ui->variantList->takeItem(row);
    if (row >= 0 && row < currentNode->crew_variants_size())
        currentNode->mutable_crew_variants()->DeleteSubrange(row, 1);
}

void crewdialog::on_variantList_itemSelectionChanged()
{
    const QList<QListWidgetItem *> selected = ui->variantList->selectedItems();
    // Reset with the selection, so the pointer does not outlive a selected item that is cleared or
    // taken.
    currentVariantItem = selected.isEmpty() ? nullptr : selected.first();
    ui->removeVariantBtn->setEnabled(currentVariantItem != nullptr);
}
