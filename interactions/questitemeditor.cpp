/*
 * Edits one quest item in a dialog and saves it to a content pack. The constructor copies the
 * message's values into members and widgets; from then on the members hold the last saved state,
 * and hasChanges compares the widgets with them for the title, the recovery copy and the discard
 * question. Accepting the dialog leads through done to saveQuestItem, which asks its questions,
 * writes or renames the file, and only then moves the new values into the message and the members.
 * An item of another pack is saved as a copy in the active one.
 */
#include "questitemeditor.h"

#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "contentwritequestion.h"
#include "editorwindow.h"
#include "editorwindowtitle.h"
#include "fieldkeys.h"
#include "fileoperations.h"
#include "imagedropdowndialog.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_questitemeditor.h"

#include <algorithm>

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Slashes at both ends: a pack's root goes directly before it and a file name directly after.
const QString QuestFolder = QStringLiteral("/data/items/Quest/");

// The identifier becomes a file name: nothing that leaves the quest folder or names it.
bool isUsableFileId(const QString &id)
{
    // These two pass the character test below but name folders. An empty identifier passes here,
    // so saveQuestItem turns it away beforehand.
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    for (const QChar c : id) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// The image's key below the pack's "/art" folder, without the ".png" suffix.
QString imageReference(const ProjectFile &image)
{
    // For example, "key.png" in folder "/art/ui" becomes "ui/key", and the same file in "/art"
    // becomes "key". The suffix is matched by case, so "key.PNG" keeps its ending.
    QString name = QFileInfo(image.path).fileName();
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    QString folder = image.folder;
    // The slash in "/art/" matters: a folder such as "/artwork" is not below "/art" and loses just
    // its leading slash.
    if (folder == QLatin1String("/art"))
        folder.clear();
    else if (folder.startsWith(QLatin1String("/art/")))
        folder = folder.mid(5);
    else if (folder.startsWith(QLatin1Char('/')))
        folder = folder.mid(1);
    if (folder.isEmpty())
        return name;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

} // namespace

// A null item starts a new, empty one. The dialog deletes itself when closed, so it has to be made
// with new, as openRecovered and editQuestItem do.
QuestItemEditor::QuestItemEditor(ruravor::ItemDef *item, const QString &id,
                                 const QString &contentPackId, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestItemEditor)
    , contentPackId(contentPackId)
    , fileId(id)
    , item(item ? item : new ruravor::ItemDef)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocus(Qt::OtherFocusReason);
    setFocusPolicy(Qt::StrongFocus);

    // The parameter of the same name hides the member and may be null; the member is set in either
    // case.
    const ruravor::ItemDef &message = *this->item;
    itemId = FromStdString(message.id());
    itemName = FromStdString(message.uirep().name());
    itemDescription = FromStdString(message.uirep().description());
    credentials = message.credentials();
    if (message.has_closeupimage() && message.closeupimage().has_filename())
        closeupImagePath = FromStdString(message.closeupimage().filename());
    closeupCaption = FromStdString(message.closeupcaption());

    // An item opened by its identifier alone lives in its pack's quest folder.
    const QString root = ContentPackRegistry()->value(contentPackId).rootPath;
    if (!id.isEmpty() && !root.isEmpty()) {
        // The form tried first wins when both files exist. If neither does, sourcePath stays
        // empty, and a save treats the item as one without a file.
        for (const bool binary : { false, true }) {
            const QString candidate = QDir::cleanPath(
                root + QuestFolder + id + QStringLiteral(".item") + DataFileExtension(binary));
            if (QFileInfo(candidate).isFile()) {
                setSourcePath(candidate);
                break;
            }
        }
    }
    // Fills shownName and shownCaption as well, so it has to run before the recovery source and
    // the title tracker below get their checks: hasChanges compares with both.
    updateWidgets();
    // Unsaved edits outlive a crash as a recovery copy.
    recovery = new RecoverySource(
        tr("Quest Item"),
        [this] {
            const Values values = readWidgets();
            recovery->setTitle(values.name.isEmpty() ? values.id : values.name);
            // The member, not the constructor's parameter: saving a copy into the active pack
            // changes it while the dialog is open.
            recovery->setPack(this->contentPackId,
                              ContentPackRegistry()->value(this->contentPackId).rootPath);
            // The part holds the whole message with the form's values in it, not just the edited
            // fields. For an item without a file the path is empty.
            return QList<RecoveryPart> { RecoverySource::part(
                QStringLiteral("ruravor.ItemDef"), sourcePath,
                QByteArray::fromStdString(editedItem(values).SerializePartialAsString())) };
        },
        this);
    recovery->setModifiedCheck([this] { return hasChanges(); });
    // "Quest Item Editor - <name>[*]": the item's name, else its identification.
    titleTracker = new EditorWindowTitle(
        this, tr("Quest Item Editor"),
        [this] {
            const QString name = ui->nameEdit->text();
            return name.isEmpty() ? ui->idEdit->text() : name;
        },
        [this] { return hasChanges(); });
}

// Starts from a copy of the stored message, so that fields the form does not show survive a save.
// The stored message is left alone, which lets the recovery copy use this method at any time.
ruravor::ItemDef QuestItemEditor::editedItem(const Values &values) const
{
    ruravor::ItemDef saved(*item);
    saved.set_id(ToStdString(values.id));
    // A quest note stays a note; a new item becomes a quest item.
    if (!saved.has_type())
        saved.set_type(ruravor::ItemType_QuestItem);
    saved.set_sorting_group("Quest");
    ruravor::UIRep *uirep = saved.mutable_uirep();
    // An emptied field is cleared rather than set to an empty text, so that the message does not
    // list it as present. Description, image and caption below follow the same rule.
    if (values.name.isEmpty())
        uirep->clear_name();
    else
        uirep->set_name(ToStdString(values.name));
    if (values.description.isEmpty())
        uirep->clear_description();
    else
        uirep->set_description(ToStdString(values.description));
    saved.set_credentials(values.credentials);
    if (values.closeupImagePath.isEmpty())
        saved.clear_closeupimage();
    else
        saved.mutable_closeupimage()->set_filename(ToStdString(values.closeupImagePath));
    if (values.closeupCaption.isEmpty())
        saved.clear_closeupcaption();
    else
        saved.set_closeupcaption(ToStdString(values.closeupCaption));
    return saved;
}

// Opens the editor on a recovery copy. Without a readable original it starts as a new item, and
// the recovered values then stand against empty ones.
QuestItemEditor *QuestItemEditor::openRecovered(const ruravor::ItemDef &recovered,
                                                const QString &file, const QString &packId)
{
    // The editor starts from the original, so that the recovered values show as edits.
    ruravor::ItemDef *original = file.isEmpty() || !QFileInfo(file).isFile()
        ? nullptr
        : LoadItemDef(file, ContentPackRegistry()->value(packId));
    // The identifier used to look for the file comes from the file name, up to ".item":
    // "Badge.item.bytes" gives "Badge". The message's own identifier may differ from it.
    const QString id =
        original ? QFileInfo(file).fileName().section(QLatin1String(".item"), 0, 0) : QString();
    auto *editor = new QuestItemEditor(original, id, packId, EditorWindow::dialogParent());
    if (original)
        editor->sourcePath = QDir::cleanPath(file);
    Ui::QuestItemEditor *ui = editor->ui;
    // Only the widgets take the recovered values. The members keep the original's, which is what
    // makes hasChanges report the difference.
    ui->idEdit->setText(FromStdString(recovered.id()));
    ui->nameEdit->setText(FromStdString(recovered.uirep().name()));
    ui->descriptionEdit->setPlainText(FromStdString(recovered.uirep().description()));
    QComboBox *box = ui->credentialsComboBox;
    const QString credits = QString::number(recovered.credentials());
    // The constructor offered the original's value; the recovered one may be missing from the
    // list, and an entry that is not there cannot be selected.
    if (box->findText(credits, Qt::MatchExactly) < 0)
        box->addItem(credits);
    box->setCurrentIndex(box->findText(credits, Qt::MatchExactly));
    ui->imageLineEdit->setText(recovered.has_closeupimage()
                                   ? FromStdString(recovered.closeupimage().filename())
                                   : QString());
    ui->captionLineEdit->setText(FromStdString(recovered.closeupcaption()));
    // The title was set up with the original's values, so it is brought up to date before the
    // window shows.
    editor->titleTracker->refresh();
    editor->show();
    return editor;
}

QuestItemEditor::~QuestItemEditor()
{
    delete ui;
}

// Opens the editor on an item listed in a pack. Anything that is not a loaded quest item message
// is ignored.
void QuestItemEditor::editQuestItem(ContentPackItem *item)
{
    if (!item || item->type != ruravor::ItemDef::descriptor() || !item->message)
        return;
    auto *copy = new ruravor::ItemDef;
    // The dialog works on its own copy, so a discarded edit never reaches the listed item. The
    // type check above matters here: CopyFrom needs both messages to be of the same type.
    copy->CopyFrom(*item->message);
    auto *editor = new QuestItemEditor(copy, item->id, item->packId, EditorWindow::dialogParent());
    // Replaces whatever path the constructor found by identifier, as the item's file may lie
    // outside the quest folder. A zipped item is not given a path here.
    if (!item->zipped)
        editor->setSourcePath(QDir::cleanPath(item->getFilePath()));
    editor->show();
}

// Path and stamp are taken together: before a save, the stamp tells whether the file at that path
// has changed since.
void QuestItemEditor::setSourcePath(const QString &path)
{
    sourcePath = path;
    sourceStamp = FileStamp::of(path);
}

// Fills the form from the members and records what the two line edits really show.
void QuestItemEditor::updateWidgets()
{
    // A line edit holds 32,767 characters at most: what it shows of a longer text is kept, so
    // that an untouched field saves the stored text as it was.
    QStringList notes;
    const auto noteCut = [&notes](const QString &text, qsizetype stored, qsizetype shown) {
        notes << text.arg(QLocale().toString(stored), QLocale().toString(shown));
    };
    ui->idEdit->setText(itemId);
    ui->nameEdit->setText(itemName);
    // Read back from the field because it may have been cut: of a name with 40,000 characters
    // shownName holds the first 32,767, while itemName keeps them all.
    shownName = ui->nameEdit->text();
    if (itemName.size() > ui->nameEdit->maxLength())
        noteCut(tr("The UI name has %1 characters; only the first %2 are shown."), itemName.size(),
                ui->nameEdit->maxLength());
    ui->descriptionEdit->setPlainText(itemDescription);
    ui->imageLineEdit->setText(closeupImagePath);
    ui->captionLineEdit->setText(closeupCaption);
    shownCaption = ui->captionLineEdit->text();
    if (closeupCaption.size() > ui->captionLineEdit->maxLength())
        noteCut(tr("The close-up caption has %1 characters; only the first %2 are shown."),
                closeupCaption.size(), ui->captionLineEdit->maxLength());
    if (!notes.isEmpty()) {
        notes << tr("Such a text is saved unchanged unless you edit it; an edited text keeps "
                    "only what is shown.");
        ui->longTextNoteLabel->setText(notes.join(QLatin1Char(' ')));
        ui->longTextNoteLabel->setVisible(true);
    }
    QComboBox *box = ui->credentialsComboBox;
    box->addItems(EditorWindow::instance()->getCredentialValues());
    // A value that is not among the listed ones is offered too, so that it is kept.
    if (box->findText(QString::number(credentials), Qt::MatchExactly) < 0) {
        // Finds the place that keeps the list in ascending order: with 0, 1, 2 and 5 listed, a
        // value of 3 stops at the 5 and goes in before it, at index 3.
        int index = 0;
        while (index < box->count() && box->itemText(index).toLongLong() < credentials)
            ++index;
        box->insertItem(index, QString::number(credentials));
    }
    // Comes last, since the value can be selected only once its entry is in the list.
    setCredentials(credentials);
}

// Collects the form's values as they would be saved. It changes nothing, so the recovery copy can
// call it while the user types.
QuestItemEditor::Values QuestItemEditor::readWidgets() const
{
    Values values;
    values.id = ui->idEdit->text();
    values.name = ui->nameEdit->text();
    // A field that still shows what it was given stands for the full stored text: an untouched
    // name of 40,000 characters comes back whole, not as the 32,767 in the field.
    if (values.name == shownName)
        values.name = itemName;
    values.description = ui->descriptionEdit->toPlainText();
    values.credentials = getCredentials();
    values.closeupImagePath = ui->imageLineEdit->text();
    values.closeupCaption = ui->captionLineEdit->text();
    if (values.closeupCaption == shownCaption)
        values.closeupCaption = closeupCaption;
    return values;
}

// Makes the saved values the new point of comparison, after which hasChanges is false. It may run
// only once the file is written; otherwise a failed save would pass for a finished one.
void QuestItemEditor::commitValues(const Values &values)
{
    previousItemId = itemId;
    itemId = values.id;
    // Stays set after the call: saveQuestItem reads it to decide whether the story view needs a
    // refresh.
    itemIdChanged = itemId != previousItemId;
    itemName = values.name;
    itemDescription = values.description;
    // Taken from the widgets, not from values, because values may hold a longer text than the
    // field shows.
    shownName = ui->nameEdit->text();
    shownCaption = ui->captionLineEdit->text();
    credentials = values.credentials;
    closeupImagePath = values.closeupImagePath;
    closeupCaption = values.closeupCaption;
}

// Name and caption are compared with what was shown, not with the stored text; a text too long for
// its field would otherwise count as changed from the start.
bool QuestItemEditor::hasChanges() const
{
    return ui->idEdit->text() != itemId || ui->nameEdit->text() != shownName
        || ui->descriptionEdit->toPlainText() != itemDescription || getCredentials() != credentials
        || ui->imageLineEdit->text() != closeupImagePath
        || ui->captionLineEdit->text() != shownCaption;
}

// A value that is not listed gives index -1 and leaves nothing selected, which getCredentials
// reads as 0. That is why updateWidgets adds a missing value first.
void QuestItemEditor::setCredentials(int value)
{
    ui->credentialsComboBox->setCurrentIndex(
        ui->credentialsComboBox->findText(QString::number(value), Qt::MatchExactly));
}

int QuestItemEditor::getCredentials() const
{
    if (ui->credentialsComboBox->currentIndex() < 0)
        return 0;
    return ui->credentialsComboBox->currentText().toInt();
}

void QuestItemEditor::on_addImageButton_clicked()
{
    QString current;
    if (item->has_closeupimage() && item->closeupimage().has_filename())
        current = FromStdString(item->closeupimage().filename());
    const ProjectFile image = ImageDropdownDialog::getImage(
        tr("Select Closeup Image"), QStringLiteral("/art"), QStringLiteral("*.png"), current);
    // No image was chosen, so the field keeps its text.
    if (image.path.isEmpty())
        return;
    ui->imageLineEdit->setText(imageReference(image));
}

void QuestItemEditor::on_removeImageButton_clicked()
{
    // Only the field is emptied; editedItem then clears the image from the message on a save.
    ui->imageLineEdit->setText(QString());
}

void QuestItemEditor::keyPressEvent(QKeyEvent *event)
{
    // QDialog would take Return as a press of its default button, so the key is stopped here while
    // a field is being edited.
    if (IsReturnInField(event, this)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Accepting, rejecting and closing the window all end up here, since QDialog routes each of them
// through done. Returning without calling the base method keeps the dialog open.
void QuestItemEditor::done(int result)
{
    if (result == QDialog::Accepted) {
        // A save that fails or is cancelled leaves the dialog open with the edits in it.
        if (saveQuestItem())
            QDialog::done(result);
        return;
    }
    if (result == QDialog::Rejected) {
        if (hasChanges()) {
            const QMessageBox::StandardButton answer =
                QMessageBox::warning(EditorWindow::dialogParent(), tr("Confirm Discard"),
                                     tr("Are you sure you want to discard changes?"),
                                     QMessageBox::Yes | QMessageBox::Cancel);
            if (answer != QMessageBox::Yes)
                return;
        }
        QDialog::done(result);
        return;
    }
    qDebug() << QStringLiteral("QuestItemEditor recieved unkown result %1").arg(result);
    QDialog::done(result);
}

// Returns true once the item is on disk and the members match it. The checks and questions come
// before the first write, so cancelling any of them leaves the files as they were.
bool QuestItemEditor::saveQuestItem()
{
    EditorWindow *window = EditorWindow::instance();
    const ruravor::ProjectDef *project = window->getActiveProjectDef();
    const QString activeId = window->getActiveProjectId();
    const QString activePath = window->getActiveProjectPath();
    // The dialog outlives nothing it needs but the active pack, which may have been closed.
    if (!project || activePath.isEmpty()) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded to save a Quest Item."));
        return false;
    }
    // The pack may be marked read-only in its definition or be opened from an archive; neither can
    // take a file.
    if (project->read_only() || window->getActiveProjectArchive()) {
        QMessageBox::warning(this, tr("Read-Only Content Pack"),
                             tr("Saving data is disabled for Read-Only Content Packs."),
                             QMessageBox::Ok);
        return false;
    }

    // An item of any other pack, an unregistered one included, is saved as a copy into the
    // active pack.
    const ContentPackRegistryTable *registry = ContentPackRegistry();
    // The item's pack counts as its own only while it is registered, has a folder and can be
    // written. If one of these fails, the save becomes a copy.
    const bool ownPack = registry->contains(contentPackId)
        && !registry->value(contentPackId).rootPath.isEmpty()
        && IsContentPackWritable(contentPackId, true);
    QString basePath = ownPack ? registry->value(contentPackId).rootPath : QString();
    if (!ownPack) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            EditorWindow::dialogParent(), QObject::tr("External Content Pack"),
            QObject::tr("WARNING: The Quest Item you are trying to save belongs to an external "
                        "Content Pack.\nSaving will create a local copy in your active Content "
                        "Pack.\nAre you sure you want to save?"),
            QMessageBox::Save | QMessageBox::Cancel);
        if (answer != QMessageBox::Save)
            return false;
        basePath = activePath;
    }
    basePath = QDir::cleanPath(basePath);
    const QString packId = ownPack ? contentPackId : activeId;

    // Read once, after the first questions, and used for all that follows, so that the checks, the
    // file and the members agree on the same values.
    const Values values = readWidgets();
    // Compared with the last saved identifier. A new item has an empty one, so its first
    // identifier counts as a change as well.
    const bool idChanged = values.id != itemId;
    if (idChanged) {
        const QString title = QObject::tr("ID Changed");
        const QMessageBox::StandardButton answer =
            QMessageBox::warning(EditorWindow::dialogParent(), title,
                                 QObject::tr("ID Changed, story view must refresh."),
                                 QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            // Only the identifier goes back to the saved one; the other edits stay in the form.
            ui->idEdit->setText(itemId);
            return false;
        }
    }
    if (values.id.isEmpty()) {
        QMessageBox::warning(EditorWindow::dialogParent(), QObject::tr("Error"),
                             QObject::tr("Quest Items must have an identification."));
        return false;
    }
    if (!isUsableFileId(values.id)) {
        QMessageBox::warning(EditorWindow::dialogParent(), QObject::tr("Error"),
                             QObject::tr("Quest Item identifications cannot hold path "
                                         "separators."));
        return false;
    }

    // An item of the pack goes back to its own file, or beside it under a new identifier, in
    // that file's form; a new item or a copy goes into the quest folder in the active pack's.
    const QString source = ownPack ? sourcePath : QString();
    QString folder;
    bool binary = false;
    if (!source.isEmpty()) {
        folder = QFileInfo(source).absolutePath();
        binary = source.endsWith(QLatin1String(".bytes"));
    } else {
        folder = QDir::cleanPath(basePath + QuestFolder);
        binary = registry->value(activeId).binary;
    }
    const QString extension = QStringLiteral(".item") + DataFileExtension(binary);
    // With the identifier unchanged the file keeps its name, even where that differs from the
    // identifier. Otherwise "Key.item.bytes" with the new identifier "Card" becomes
    // "Card.item.bytes" in the same folder.
    const QString path = !source.isEmpty() && !idChanged
        ? source
        : QDir::cleanPath(folder + QLatin1Char('/') + values.id + extension);
    // Checks the finished path as well as the characters: it has to lie directly in the chosen
    // folder, and that folder inside the pack.
    if (QFileInfo(path).absolutePath() != folder || !PathLiesInside(path, basePath)) {
        QMessageBox::warning(EditorWindow::dialogParent(), QObject::tr("Error"),
                             QObject::tr("Quest Item identifications cannot hold path "
                                         "separators."));
        return false;
    }
    // Another editor may have renamed, replaced or deleted the file since this one read it:
    // writing would bring the old item back.
    const bool sourceKnown = !source.isEmpty();
    // A new item or a copy has no earlier file to compare with, so the question is skipped.
    if (sourceKnown && !ContentWriteQuestion::askChangedOnDisk(source, sourceStamp))
        return false;
    // A rename of the item's own file goes through the one rename of identifiers, which also
    // points every pickup and map-item call at the new name.
    const bool renameSource = sourceKnown && path != source && QFileInfo(source).isFile()
        && ContentIndex::instance()->entryForPath(source).isValid();
    QStringList replaced;
    // Fills replaced with the files to remove later. Nothing is deleted yet, as the save can still
    // fail.
    if (!confirmReplace(values.id, path, packId, renameSource, &replaced))
        return false;

    // The message takes the form's values only once they are on disk.
    const ruravor::ItemDef saved = editedItem(values);

    ContentIndex *index = ContentIndex::instance();
    if (renameSource) {
        // The edited message goes along with the new identifier, so the other changes in the form
        // are saved by the rename too.
        const ContentRenameResult result = ContentRename::renameFile(source, values.id, &saved);
        if (!result.ok) {
            QMessageBox::warning(this, tr("Save Failed"),
                                 tr("The Quest Item could not be saved to:\n%1").arg(path)
                                     + QStringLiteral("\n\n") + result.error);
            // What a failed step may already have written is known to the index.
            return false;
        }
        // Other files that followed the new name are listed, so that nothing changes unseen.
        QStringList others;
        for (const QString &file : result.changedFiles) {
            // The item's own file, under its old and its new name, is expected to change and is
            // left out of the list.
            if (file != path && file != source)
                others << QDir::toNativeSeparators(file);
        }
        others << result.changedInOpen;
        if (!others.isEmpty())
            QMessageBox::information(
                EditorWindow::dialogParent(), tr("Quest Item Renamed"),
                tr("These now name \"%1\":\n%2").arg(values.id, others.join(QLatin1Char('\n'))));
    } else {
        // mkpath also succeeds when the folder is already there. The last argument asks for the
        // text form, hence the negation.
        if (!QDir().mkpath(folder) || !SaveProtobufFile(saved, path, !binary)) {
            qDebug() << QStringLiteral("%1 failed to save!").arg(values.id);
            // A folder that exists means that the write itself failed; otherwise making the folder
            // did.
            const QString reason =
                QFileInfo(folder).isDir() ? LastSaveError() : tr("Its folder could not be made.");
            QMessageBox::warning(
                this, tr("Save Failed"),
                tr("The Quest Item could not be saved to:\n%1\n%2").arg(path, reason));
            return false;
        }
        index->updateFile(path);
    }
    // Replace removes exactly what the new file replaces in the build: nothing of another pack.
    for (const QString &file : std::as_const(replaced)) {
        // Runs after the new file is written, so a failed save costs no old file. The same-file
        // test guards the new file where a path differs only in spelling, such as letter case. The
        // index drops an entry only when its file is really gone.
        if (file != path && !IsSameFile(file, path) && PathLiesInside(file, basePath)
            && RemoveFile(file))
            index->removeFile(file);
    }

    item->CopyFrom(saved);
    commitValues(values);
    fileId = values.id;
    // Has to be worked out before setSourcePath overwrites the old path.
    const bool newFile = path != sourcePath;
    setSourcePath(path);
    // A copy now belongs to the active pack, so the next save goes to the copy's file instead of
    // asking about an external pack again.
    contentPackId = packId;

    // A file the story browser does not know yet (a new item, a rename, a local copy) is
    // listed by a refresh; otherwise its listed copy takes the saved values.
    if (newFile || itemIdChanged) {
        window->loadItemDefs();
        window->refreshStoryDataView();
    } else if (ContentPack *model = window->getContentPack()) {
        for (ContentPackItem *listed : model->getItems(ruravor::ItemDef::descriptor())) {
            // The listed item is matched by its file, not by its identifier. Zipped items are
            // passed over, and the message is loaded before it is written to.
            if (listed && !listed->zipped && QDir::cleanPath(listed->getFilePath()) == path
                && listed->ensureLoaded())
                listed->message->CopyFrom(*item);
        }
    }
    return true;
}

// True means that the save may go on, either because nothing is in the way or because the user
// agreed to replace it. In the second case replaced names the files to remove.
bool QuestItemEditor::confirmReplace(const QString &id, const QString &path, const QString &packId,
                                     bool rename, QStringList *replaced)
{
    // Cleared first, so that an early return never leaves paths behind for the caller to delete.
    replaced->clear();
    // Anything but the item's own file (also under another spelling) that has the identifier
    // or builds to the same output, in any pack, any folder, any letter case.
    QList<ContentIndexEntry> conflicts = ContentIndex::instance()->conflictsForWrite(
        path, ruravor::ItemDef::descriptor(), id, sourcePath);
    // Saved back to its own file, an item that overrides another pack's was made so before:
    // only a collision inside its own pack is new.
    if (path == sourcePath)
        conflicts.erase(std::remove_if(conflicts.begin(), conflicts.end(),
                                       [&packId](const ContentIndexEntry &other) {
                                           return other.packId != packId;
                                       }),
                        conflicts.end());
    if (conflicts.isEmpty())
        return true;

    // A rename stops at any conflict that is left, without offering to replace it.
    if (rename) {
        QStringList names;
        for (const ContentIndexEntry &other : std::as_const(conflicts))
            names << ContentWriteQuestion::describe(other);
        QMessageBox::warning(EditorWindow::dialogParent(), tr("Identification In Use"),
                             tr("The identification \"%1\" is already used by:\n%2\n\nA rename "
                                "never replaces another thing: choose another identification.")
                                 .arg(id, names.join(QLatin1Char('\n'))));
        return false;
    }
    if (!ContentWriteQuestion::askReplace(tr("the Quest Item \"%1\"").arg(id), conflicts,
                                          tr("Replace Quest Item")))
        return false;
    const QString output = ContentIndex::outputNameOf(path);
    for (const ContentIndexEntry &other : std::as_const(conflicts)) {
        // Agreeing to replace does not delete every conflict: only writable files of the target
        // pack that build to the same output are removed. Others, such as an item in another pack,
        // stay where they are.
        if (other.packId == packId && other.outputName == output && other.writable())
            replaced->append(other.path);
    }
    return true;
}
