// The interaction editor itself: the form of each interaction type and its matrix node rows.
#include "interactioneditor.h"

#include "closequestion.h"
#include "commandcontext.h"
#include "documentcontroller.h"
#include "documentview.h"
#include "fieldkeys.h"
#include "interactiondocument.h"
#include "matrixnodehackableobjectentry.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "triggermodel.h"
#include "ui_interactioneditor.h"
#include "windowhelpers.h"

#include <google/protobuf/util/message_differencer.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Makes current the entry whose text is exactly the given one; none when no entry has it.
void selectByText(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text));
}

} // namespace

// The order of the steps matters: the slots are connected before anything is filled, so form
// follows the values the widgets take, and the opened state is written only after the form has
// been shown. A prop without an interaction leaves form at its defaults and the type at 0.
InteractionEditor::InteractionEditor(SceneDocument *scene, PropInstance *prop, PackContext *pack,
                                     QWidget *parent)
    : QDialog(parent)
    , m_behavior(std::make_unique<ruravor::InteractionBehaviorRoot>())
    , sceneDocument(scene)
    , m_pack(pack)
    , prop(prop)
    , ui(new Ui::InteractionEditor)
{
    // setupUi connects the slots named on_widget_signal by those names, so a slot renamed on its
    // own loses its connection without a compile error.
    ui->setupUi(this);
    followPlainFields();
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Apply"));
    // "Prop Interaction Editor - <prop>[*]", the prop named as the link lists name it. The
    // name is taken once: this editor does not rename the prop.
    const QString propName = prop ? getInteractableName(prop) : QString();

    prerequisitesModel = newPrerequisites();
    prerequisitesEditor = new SceneDataTrigger(prerequisitesModel.get(), true, this);
    ui->gridLayout_7->addWidget(prerequisitesEditor);

    // Loading looks stored identifiers up among the listed objects, so the lists come first.
    populateChoiceLists();
    if (prop && prop->instanceData() && prop->instanceData()->has_interactionroot())
        loadBehavior(prop->instanceData()->interactionroot());
    adoptConversationFileName();

    showLoadedState();

    // Taken once the form shows the state, so that what the form alone does to a value (a
    // spin box's rounding) counts as no change.
    openedType = m_interactionType;
    openedState = std::make_unique<ruravor::InteractionBehaviorRoot>();
    writeState(openedState.get());
    // Stored by object id: the file name differs from what is stored, so Apply writes it.
    if (!conversationStoredAs.isEmpty())
        openedState->mutable_conversationpoint()->set_conversationid(
            ToStdString(conversationStoredAs));
    // With a conversation stored by object id, openedState now holds that id while the form gives
    // the file name, so the two differ and the document opens as changed before any edit. Type 0
    // is left out, as it has no interaction to compare.
    const ruravor::InteractionBehaviorRoot shown = formState();
    openDocument(m_interactionType != 0
                 && !google::protobuf::util::MessageDifferencer::Equals(shown, *openedState));
    DocumentView::Options options;
    options.editor = tr("Prop Interaction Editor");
    options.name = [propName] { return propName; };
    // Read after each edit the user makes: the edit becomes a step first.
    options.modified = [this] { return hasChanges(); };
    // Save is Apply: the interaction goes into the scene.
    options.save = [this] { return !m_mayApply || m_mayApply(); };
    // The interaction has no file of its own; the scene's is the scene's to tell of.
    options.changeBar = false;
    m_view = new DocumentView(this, document, options);
}

void InteractionEditor::showLoadedState()
{
    // Selecting the type runs on_InteractionTypeBox_currentIndexChanged, which shows the tabs, but
    // only when the index changes. The call at the end covers a type that was already selected.
    ui->InteractionTypeBox->setCurrentIndex(m_interactionType);
    ui->EnableAtStartBox->setChecked(form.enabledAtStart);
    ui->InteractionDistanceBox->setValue(form.interactionDistance);
    ui->genericIconComboBox->setCurrentIndex(form.interactionIcon);
    ui->rollOverText->setText(form.rolloverText);
    prerequisitesEditor->setTrigger(prerequisitesModel.get(), true);
    showInteractionTabs();
}

// A rejected dialog with changes stays open when the question may not be asked or the user keeps
// the dialog; an accepted one stays open when m_mayApply refuses. The base class, which ends
// exec(), is reached only past these returns.
void InteractionEditor::done(int result)
{
    if (result == QDialog::Rejected && hasChanges()) {
        const CloseQuestion close(this);
        if (!close.mayAsk())
            return;
        const DocumentView::Closing closing = m_view->close();
        if (closing == DocumentView::Closing::Kept)
            return;
        // Saving from the question stands for Apply, so the result must become Accepted for the
        // caller to store the interaction. The save option is the m_mayApply check itself, hence
        // no second call here.
        if (closing == DocumentView::Closing::Saved)
            result = QDialog::Accepted;
    } else if (result == QDialog::Accepted && m_mayApply && !m_mayApply()) {
        return;
    }
    QDialog::done(result);
}

void InteractionEditor::keyPressEvent(QKeyEvent *event)
{
    // QDialog answers Return by clicking its default button, which would close the dialog, so the
    // key is taken before the base class sees it. Escape is handled by the base class and ends in
    // done() through reject().
    if (IsReturnInField(event, this)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Left to Qt, the trigger widget would be deleted with the dialog's other children by the base
// class destructor, which runs after the members, the model among them, are gone. That is why it
// is deleted by hand here.
InteractionEditor::~InteractionEditor()
{
    // The trigger widget lets go of the model before the model goes.
    delete prerequisitesEditor;
    prerequisitesEditor = nullptr;
    prerequisitesModel.reset();
    delete ui;
}

void InteractionEditor::showInteractionTabs()
{
    // removeTab() only takes a page out and does not delete it, so the same page can be added
    // again later. Going from the last tab to the first keeps the remaining indexes valid.
    for (int index = ui->typeTabs->count() - 1; index >= 0; --index)
        ui->typeTabs->removeTab(index);
    // Types 0 and 2 have no page, and -1 is what the type box reports with nothing selected.
    // Returning here keeps the index within the table below and a null page away from addTab().
    if (m_interactionType < 0 || m_interactionType > 13 || m_interactionType == 0
        || m_interactionType == 2)
        return;

    // The position in this table is the type number, so its order must match the entries of the
    // type box and the cases of the switch: type 5 takes the matrix node page and is filled by
    // case 5. The null rows hold the places of the types without a page.
    const struct
    {
        QWidget *page;
        QString title;
    } pages[] = {
        { nullptr, QString() },
        { ui->genericTab, tr("Generic") },
        { nullptr, QString() },
        { ui->jackPointTab, tr("Jack Point") },
        { ui->matrixSpawnTab, tr("Matrix Spawn Point") },
        { ui->matrixNodeTab, tr("Matrix Node") },
        { ui->matrixManualHackableLabel, tr("Dummy Matrix Label") },
        { ui->summonPointTab, tr("Shaman Summon Point") },
        { ui->alarmTab, tr("Alarm") },
        { ui->itemPickupTab, tr("Item Pickup") },
        { ui->conversationTab, tr("Conversation") },
        { ui->doorTab, tr("Door") },
        { ui->transitionTab, tr("Scene Transition") },
        { ui->inspectTab, tr("Inspect Interaction") },
    };
    ui->typeTabs->addTab(pages[m_interactionType].page, pages[m_interactionType].title);

    // Filling a widget also runs its change slot, which writes the value back into form. Fields of
    // the other types are not touched, so switching the type away and back finds them as they
    // were.
    switch (m_interactionType) {
    case 3: {
        QComboBox *lans = ui->LANIdentifierBox;
        // An identifier that no entry carries gets an entry of its own, so that the stored link
        // survives being shown. For "lan7" that is "lan7 (missing)" with "lan7" as its data, which
        // the slot writes back unchanged. Without it the index would be -1 and the slot would read
        // an empty identifier. A second visit finds the entry and adds none.
        if (!form.lanIdentifier.isEmpty() && lans->findData(form.lanIdentifier) < 0)
            lans->addItem(tr("%1 (missing)").arg(form.lanIdentifier), form.lanIdentifier);
        lans->setCurrentIndex(lans->findData(form.lanIdentifier));
        selectByText(ui->LANEquipBox, form.lanEquipment);
        break;
    }
    case 4:
        selectByText(ui->dimensionComboBox, form.spawnDimension);
        break;
    case 5:
        showMatrixNodeRows();
        ui->matrixNodeConstantFXBox->setText(form.constantFx);
        ui->matrixNodeOfflineFXBox->setText(form.offlineFx);
        ui->matrixNodeOfflineSoundBox->setText(form.offlineSound);
        ui->matrixNodeOfflineVolumeBox->setValue(double(form.offlineVolume));
        ui->matrixNodeLockedFXBox->setText(form.lockedFx);
        ui->matrixNodeLockedSoundBox->setText(form.lockedSound);
        ui->matrixNodeLockedVolumeBox->setValue(double(form.lockedVolume));
        ui->matrixNodeHackableFXBox->setText(form.hackableFx);
        ui->matrixNodeHackableSoundBox->setText(form.hackableSound);
        ui->matrixNodeHackableVolumeBox->setValue(double(form.hackableVolume));
        ui->matrixNodeHackedFXBox->setText(form.hackedFx);
        ui->matrixNodeHackedSoundBox->setText(form.hackedSound);
        ui->matrixNodeHackedVolumeBox->setValue(double(form.hackedVolume));
        ui->usePreqreqForNodeCheckbox->setChecked(form.usePrereqForNode);
        break;
    case 6:
        ui->matrixLabelTextBox->setText(form.matrixLabelText);
        break;
    case 7:
        ui->SummonIconBox->setText(form.summonIcon);
        ui->MaxSummonForceBox->setValue(form.maxSummonForce);
        showSummonProperties();
        break;
    case 8:
        ui->AlarmRadiusBox->setValue(form.alarmRadius);
        break;
    case 9:
        // An undo back to no item shows the prompt again.
        ui->itemNameButton->setText(form.itemName.isEmpty() ? tr("Select an Item") : form.itemName);
        ui->ItemDestroyOnPickupBox->setChecked(form.destroyOnPickup);
        break;
    case 10:
        showConversationName();
        ui->conversationTurnCheckBox->setChecked(form.turnToFace);
        break;
    case 11:
        ui->doorStateCheckBox->setChecked(form.doorState);
        ui->doorAIOnlyCheckBox->setChecked(form.doorAiOnly);
        // "Silence" is listed without a bundle, while other sounds are looked up as bundle and
        // sound joined by a slash, the form on_doorSoundComboBox_currentIndexChanged takes apart
        // again.
        if (form.doorSound == QLatin1String("Silence"))
            selectByText(ui->doorSoundComboBox, form.doorSound);
        else
            selectByText(ui->doorSoundComboBox,
                         form.doorSoundBundle + QLatin1Char('/') + form.doorSound);
        break;
    case 12:
        selectByText(ui->sceneNameBox, form.transitionScene);
        ui->transitionTextEdit->setPlainText(form.transitionText);
        break;
    case 13:
        ui->fadeTimeBox->setValue(double(form.inspectFadeTime));
        ui->displayTimeBox->setValue(double(form.inspectDisplayTime));
        ui->inspectText->setPlainText(form.inspectText);
        ui->disableAfterInteractingCheckbox->setChecked(form.disableAfterInteracting);
        break;
    default:
        break;
    }
}

void InteractionEditor::showConversationName()
{
    // The map leads from shown name to identifier, so the way back is a search, and the first name
    // in sort order wins if two share an identifier. When none matches, only the button falls back
    // to the prompt; the identifier in form stays.
    for (auto it = conversationIdsByName.cbegin(); it != conversationIdsByName.cend(); ++it) {
        if (it.value().compare(form.conversationId, Qt::CaseInsensitive) == 0) {
            ui->conversationSelectButton->setText(it.key());
            return;
        }
    }
    ui->conversationSelectButton->setText(tr("Select a Conversation"));
}

// The rows stand for the loaded links until the page is first shown; from then on they are
// the user's, and switching the type away and back keeps them.
void InteractionEditor::showMatrixNodeRows()
{
    // Without this check, each return to the page would rebuild the rows from the loaded links and
    // drop the rows the user added, changed or removed.
    if (matrixRowsMade)
        return;
    matrixRowsMade = true;
    ui->matrixNodeLinkedObjectList->clear();
    // A link whose object is not among the interactable ones gets no row.
    for (const QString &id : std::as_const(form.hackingObjects)) {
        if (getPropByID(id.toStdString()))
            addMatrixNodeInteractable(id);
    }
}

// The item must be in the list before setItemWidget(), which finds the widget's place by the item
// and then owns the widget. The row is given its item because removeMatrixNodeInteractable() takes
// an entry away by that pointer.
void InteractionEditor::addMatrixNodeInteractable(const QString &objectId)
{
    auto *item = new QListWidgetItem;
    auto *row = new MatrixNodeHackableObjectEntry(this, objectId, item);
    QListWidget *list = ui->matrixNodeLinkedObjectList;
    list->insertItem(list->count(), item);
    // A list does not size an entry after its widget, so the row's own size is passed on.
    item->setSizeHint(row->sizeHint());
    list->setItemWidget(item, row);
}

void InteractionEditor::on_matrixNodeAddButton_clicked()
{
    addMatrixNodeInteractable();
}

void InteractionEditor::removeMatrixNodeInteractable(QListWidgetItem *item)
{
    QListWidget *list = ui->matrixNodeLinkedObjectList;
    // row() gives -1 for an item this list does not hold, and then nothing is removed. takeItem()
    // hands the item's ownership to the caller, hence the delete.
    const int row = list->row(item);
    if (row < 0)
        return;
    // The row widget is released by the view after its click has been handled.
    delete list->takeItem(row);
}

void InteractionEditor::showSummonProperties()
{
    // The page only displays the prop's properties; read-only keeps edits from reaching the prop
    // outside Apply.
    ui->summonProperties->setReadOnly(true);
    ui->summonProperties->setScene(sceneDocument);
    ui->summonProperties->showPropInstance(prop);
}

// The index is the type number itself. It is stored first because showInteractionTabs() picks the
// page from m_interactionType, not from the box.
void InteractionEditor::on_InteractionTypeBox_currentIndexChanged(int index)
{
    m_interactionType = index;
    showInteractionTabs();
}

void InteractionEditor::on_InteractionDistanceBox_valueChanged(int value)
{
    form.interactionDistance = value;
}

// The check boxes are followed by clicked, which setChecked() does not send, so filling the form
// from code does not run these slots.
void InteractionEditor::on_EnableAtStartBox_clicked(bool checked)
{
    form.enabledAtStart = checked;
}

void InteractionEditor::on_LANIdentifierBox_currentIndexChanged(int index)
{
    // The identifier is the entry's data; its text is only for show and may carry the "(missing)"
    // mark. With nothing selected the data is invalid and gives an empty identifier.
    form.lanIdentifier = ui->LANIdentifierBox->itemData(index).toString();
}

void InteractionEditor::on_LANEquipBox_currentIndexChanged(int index)
{
    form.lanEquipment = ui->LANEquipBox->itemText(index);
}

void InteractionEditor::on_SummonIconBox_textChanged(const QString &text)
{
    form.summonIcon = text;
}

void InteractionEditor::on_MaxSummonForceBox_valueChanged(int value)
{
    form.maxSummonForce = value;
}

void InteractionEditor::on_AlarmRadiusBox_valueChanged(int value)
{
    form.alarmRadius = value;
}

void InteractionEditor::on_ItemDestroyOnPickupBox_clicked(bool checked)
{
    form.destroyOnPickup = checked;
}

void InteractionEditor::on_conversationTurnCheckBox_clicked(bool checked)
{
    form.turnToFace = checked;
}

void InteractionEditor::on_doorStateCheckBox_clicked(bool checked)
{
    form.doorState = checked;
}

void InteractionEditor::on_doorAIOnlyCheckBox_clicked(bool checked)
{
    form.doorAiOnly = checked;
}

// An entry is "bundle/sound", "Silence" (a sound of its own, without a bundle) or empty.
void InteractionEditor::on_doorSoundComboBox_currentIndexChanged(int index)
{
    // An index of -1 means that the stored sound is not in the list. Returning before the fields
    // are cleared keeps that sound in form.
    if (index < 0)
        return;
    // Splitting always gives at least one part, so first() is valid even for the empty entry,
    // which clears both fields. "metal/slam" gives the bundle "metal" here and the sound "slam"
    // below, while "Silence" has one part and becomes the sound with an empty bundle.
    const QStringList parts =
        ui->doorSoundComboBox->currentText().split(QLatin1Char('/'), Qt::KeepEmptyParts);
    form.doorSound.clear();
    form.doorSoundBundle.clear();
    if (parts.first() == QLatin1String("Silence"))
        form.doorSound = parts.first();
    else
        form.doorSoundBundle = parts.first();
    if (parts.size() >= 2)
        form.doorSound = parts.at(1);
}

void InteractionEditor::on_dimensionComboBox_currentIndexChanged(int index)
{
    // A stored dimension that is not listed selects nothing, and ignoring -1 keeps it in form
    // instead of blanking it.
    if (index >= 0)
        form.spawnDimension = ui->dimensionComboBox->currentText();
}

// Ties each listed box to its member of Form through a member pointer, so a further plain field
// needs one table row instead of a slot. It runs before the form is first filled, and from then on
// changes by code and by the user both reach form.
void InteractionEditor::followPlainFields()
{
    const std::pair<QLineEdit *, QString Form::*> texts[] = {
        { ui->matrixNodeConstantFXBox, &Form::constantFx },
        { ui->matrixNodeOfflineFXBox, &Form::offlineFx },
        { ui->matrixNodeOfflineSoundBox, &Form::offlineSound },
        { ui->matrixNodeLockedFXBox, &Form::lockedFx },
        { ui->matrixNodeLockedSoundBox, &Form::lockedSound },
        { ui->matrixNodeHackableFXBox, &Form::hackableFx },
        { ui->matrixNodeHackableSoundBox, &Form::hackableSound },
        { ui->matrixNodeHackedFXBox, &Form::hackedFx },
        { ui->matrixNodeHackedSoundBox, &Form::hackedSound },
        { ui->matrixLabelTextBox, &Form::matrixLabelText },
        { ui->rollOverText, &Form::rolloverText },
    };
    // The member pointer is applied to form at each change, so the connections stay right when
    // form is replaced as a whole. The init-capture copies the pointer, because a structured
    // binding cannot be captured by name before C++20.
    for (const auto &[box, field] : texts)
        connect(box, &QLineEdit::textChanged, this,
                [this, field = field](const QString &text) { form.*field = text; });
    const std::pair<QDoubleSpinBox *, float Form::*> volumes[] = {
        { ui->matrixNodeOfflineVolumeBox, &Form::offlineVolume },
        { ui->matrixNodeLockedVolumeBox, &Form::lockedVolume },
        { ui->matrixNodeHackableVolumeBox, &Form::hackableVolume },
        { ui->matrixNodeHackedVolumeBox, &Form::hackedVolume },
    };
    // A spin box rounds to its decimals and the rounded value comes back here: with two decimals,
    // a loaded 0.127 is shown as 0.13 and form then holds 0.13. The constructor takes the opened
    // state after this has happened.
    for (const auto &[box, field] : volumes)
        connect(box, &QDoubleSpinBox::valueChanged, this,
                [this, field = field](double value) { form.*field = float(value); });
}

void InteractionEditor::on_genericIconComboBox_currentIndexChanged(int index)
{
    // The index is used as the enum value itself, so the entries must stand in the order of the
    // enum's numbers. An index that is no value of the enum leaves the icon as it was.
    if (ruravor::InteractionIcon_IsValid(index))
        form.interactionIcon = index;
}

void InteractionEditor::on_displayTimeBox_valueChanged(double value)
{
    // A negative time is ignored and the last accepted one stays in form; zero is accepted.
    if (value >= 0)
        form.inspectDisplayTime = float(value);
}

void InteractionEditor::on_fadeTimeBox_valueChanged(double value)
{
    if (value >= 0)
        form.inspectFadeTime = float(value);
}

void InteractionEditor::on_inspectText_textChanged()
{
    // The signal carries no text, so the whole field is read back on each change.
    form.inspectText = ui->inspectText->toPlainText();
}

void InteractionEditor::on_disableAfterInteractingCheckbox_clicked(bool checked)
{
    form.disableAfterInteracting = checked;
}

void InteractionEditor::on_sceneNameBox_currentIndexChanged(int index)
{
    // As with the dimension, a stored scene that is not listed selects nothing, and its name stays
    // in form until the user picks another.
    if (index >= 0)
        form.transitionScene = ui->sceneNameBox->itemText(index);
}

void InteractionEditor::on_transitionTextEdit_textChanged()
{
    form.transitionText = ui->transitionTextEdit->toPlainText();
}

void InteractionEditor::on_usePreqreqForNodeCheckbox_clicked(bool checked)
{
    form.usePrereqForNode = checked;
}
