#include "topiceditordialog.h"

#include "addproperty.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentwritequestion.h"
#include "conversationresources.h"
#include "editorwindow.h"
#include "editorwindowtitle.h"
#include "fieldkeys.h"
#include "fileoperations.h"
#include "plainfilename.h"
#include "propertybrowser.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_topiceditordialog.h"

#include <algorithm>
#include <google/protobuf/util/message_differencer.h>
#include <memory>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalBlocker>

TopicEditorDialog::TopicEditorDialog(ruravor::Topic *topic, const QString &initialId,
                                     QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TopicEditorDialog)
    , topic(topic)
    , initialId(initialId)
{
    InitConversationResources();
    ui->setupUi(this);
    ui->selectedPropertyBrowser->setFilterFrameVisible(false);
    for (QWidget *widget : std::initializer_list<QWidget *> {
             ui->scopedVariablesLabel, ui->addTopicVariableBtn, ui->removeTopicVariableBtn,
             ui->scopedVariablesList, ui->selectedPropertyBrowser })
        widget->hide();
    setFocus(Qt::OtherFocusReason);
    setFocusPolicy(Qt::StrongFocus);
    if (!topic) {
        QMessageBox::warning(this, tr("Topic Editor"), tr("Bad Topic"), QMessageBox::Ok);
        return;
    }
    loadTopic();
    // Unsaved edits outlive a crash as a recovery copy.
    recovery = new RecoverySource(
        tr("Topic"),
        [this] {
            recovery->setTitle(FromStdString(this->topic->title()));
            if (const EditorWindow *window = EditorWindow::instance())
                recovery->setPack(window->getActiveProjectId(), window->getActiveProjectPath());
            return QList<RecoveryPart> { RecoverySource::part(
                QStringLiteral("ruravor.Topic"), openedFile,
                QByteArray::fromStdString(this->topic->SerializePartialAsString())) };
        },
        this);
    recovery->setModifiedCheck([this] { return isModified(); });
    // "Topic Editor - <title>[*]": the topic's title, else its identification.
    titleTracker = new EditorWindowTitle(
        this, tr("Topic Editor"),
        [this] {
            const QString title = FromStdString(this->topic->title());
            return title.isEmpty() ? ui->idLineEdit->text() : title;
        },
        [this] { return isModified(); });
}

int TopicEditorDialog::openRecovered(ruravor::Topic *recovered, const QString &file,
                                     const QString &packId, const std::function<void()> &opened)
{
    const bool exists = !file.isEmpty() && QFileInfo(file).isFile();
    std::unique_ptr<ruravor::Topic> original(
        exists ? LoadTopic(file, ContentPackRegistry()->value(packId)) : nullptr);
    const QString id =
        original ? QFileInfo(file).fileName().section(QLatin1String(".topic"), 0, 0) : QString();
    TopicEditorDialog dialog(recovered, id, EditorWindow::dialogParent());
    if (original)
        dialog.openedFile = file;
    // Compared with the file, or with nothing for a topic never saved: the dialog starts modified.
    dialog.saved = original ? std::move(original) : std::make_unique<ruravor::Topic>();
    dialog.recovery->setPack(packId, ContentPackRegistry()->value(packId).rootPath);
    dialog.recovery->writeNow();
    dialog.titleTracker->refresh();
    if (opened)
        opened();
    return dialog.exec();
}

TopicEditorDialog::~TopicEditorDialog()
{
    delete imageScene;
    delete ui;
}

QString TopicEditorDialog::artFolder() const
{
    return QDir::fromNativeSeparators(EditorWindow::instance()->getActiveProjectPath()
                                      + QStringLiteral("/art"));
}

void TopicEditorDialog::loadTopic()
{
    imageScene = new QGraphicsScene;
    QGraphicsView *view = ui->graphicsView;
    view->setScene(imageScene);
    view->setBackgroundBrush(QBrush(QColor(90, 90, 90), Qt::SolidPattern));
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    view->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    view->setTransformationAnchor(QGraphicsView::NoAnchor);
    for (QScrollBar *bar : { view->horizontalScrollBar(), view->verticalScrollBar() }) {
        bar->hide();
        bar->resize(0, 0);
    }
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    view->setSceneRect(-100, -100, 200, 200);

    {
        // Filling the fields is no edit: the topic keeps its fields as they are.
        const QSignalBlocker typeBlocker(ui->typeComboBox);
        const QSignalBlocker descriptionBlocker(ui->descriptionTextEdit);
        ui->idLineEdit->setText(topic->has_idref() ? FromStdString(topic->idref().id())
                                                   : QString());
        ui->titleLineEdit->setText(FromStdString(topic->title()));
        ui->subtitleLineEdit->setText(FromStdString(topic->subtitle()));
        ui->typeComboBox->setCurrentIndex(topic->topictype() - 1);
        QStringList keywords;
        for (const std::string &keyword : topic->keywords())
            keywords.append(FromStdString(keyword));
        ui->keywordsLineEdit->setText(keywords.join(QStringLiteral(", ")));
        // Plain text: a description that looks like markup is shown, and kept, as written.
        ui->descriptionTextEdit->setPlainText(FromStdString(topic->description()));
    }

    if (ContentPack *pack = EditorWindow::instance()->getContentPack()) {
        QHash<std::string, QString> names;
        const QList<ContentPackItem *> items = pack->getItems(ruravor::Conversation::descriptor());
        for (const ContentPackItem *item : items) {
            if (!item->message)
                continue;
            const auto *conversation = static_cast<const ruravor::Conversation *>(item->message);
            if (!names.contains(conversation->idref().id()))
                names.insert(conversation->idref().id(), FromStdString(conversation->ui_name()));
        }
        for (const ruravor::IDRef &related : topic->relatedconversations()) {
            const auto found = names.constFind(related.id());
            if (found != names.constEnd())
                ui->relatedConversationsList->addItem(*found);
        }
    }

    for (int i = 0; i < topic->variables_size(); ++i) {
        auto *entry =
            new QListWidgetItem(FromStdString(topic->variables(i).name()), ui->scopedVariablesList);
        entry->setData(VariableIndexRole, i);
    }
    showImage(currentImage);
    saved = std::make_unique<ruravor::Topic>(*topic);
}

bool TopicEditorDialog::isModified() const
{
    // Compared with the topic as opened: an edit taken back, or a cancelled choice, is no
    // change, and edits made in the property sheet count.
    return topic && saved && !google::protobuf::util::MessageDifferencer::Equals(*topic, *saved);
}

void TopicEditorDialog::keyPressEvent(QKeyEvent *event)
{
    // Return in a field only ends the typing there; the dialog closes on its buttons, or on
    // Return where no field has the focus.
    if (IsReturnInField(event, this)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TopicEditorDialog::showImage(int index)
{
    imageScene->clear();
    ui->currentImageLabel->clear();
    const int count = topic ? topic->images_size() : 0;
    // Previous and Next only where there is an image to go to.
    ui->prevImageButton->setEnabled(index > 0 && index < count);
    ui->nextImageButton->setEnabled(index >= 0 && index + 1 < count);
    if (!topic || index < 0 || index >= count) {
        ui->removeImageButton->setEnabled(false);
        return;
    }
    ui->currentImageLabel->setText(
        QStringLiteral("%1/%2").arg(index + 1).arg(topic->images_size()));
    const QString path = EditorWindow::instance()->getActiveProjectPath() + QStringLiteral("/art/")
        + FromStdString(topic->images(index));
    // An image path of the topic is read only inside the pack's art folder.
    if (!PathLiesInside(ResolvedPath(path), ResolvedPath(artFolder())))
        return;
    const QImage image(path);
    if (image.isNull())
        return;
    auto *item = imageScene->addPixmap(QPixmap::fromImage(image));
    item->setOffset(-(image.width() / 2), -(image.height() / 2));
    ui->removeImageButton->setEnabled(true);
}

void TopicEditorDialog::on_idLineEdit_textEdited(const QString &text)
{
    if (!topic)
        return;
    topic->mutable_idref()->set_id(ToStdString(text));
}

void TopicEditorDialog::on_titleLineEdit_textEdited(const QString &text)
{
    if (!topic)
        return;
    topic->set_title(ToStdString(text));
}

void TopicEditorDialog::on_subtitleLineEdit_textEdited(const QString &text)
{
    if (!topic)
        return;
    topic->set_subtitle(ToStdString(text));
}

void TopicEditorDialog::on_typeComboBox_currentIndexChanged(int index)
{
    if (!topic || !ruravor::TopicType_IsValid(index + 1))
        return;
    topic->set_topictype(ruravor::TopicType(index + 1));
}

void TopicEditorDialog::on_keywordsLineEdit_textEdited(const QString &text)
{
    if (!topic)
        return;
    topic->clear_keywords();
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        topic->add_keywords(ToStdString(part.trimmed()));
}

void TopicEditorDialog::on_descriptionTextEdit_textChanged()
{
    if (!topic)
        return;
    topic->set_description(ToStdString(ui->descriptionTextEdit->toPlainText()));
}

void TopicEditorDialog::on_addImageButton_clicked()
{
    if (!topic)
        return;
    const QString art = artFolder();
    const QString file =
        QFileDialog::getOpenFileName(this, tr("Open File"), art, tr("Images (*.png *.jpg)"));
    if (file.isEmpty())
        return;
    // Topics name their images below the pack's art folder: a path of this machine would
    // reach neither the published pack nor the game.
    const QString resolvedArt = ResolvedPath(art);
    const QString resolvedFile = ResolvedPath(file);
    if (resolvedArt.isEmpty() || resolvedFile == resolvedArt
        || !PathLiesInside(resolvedFile, resolvedArt)) {
        QMessageBox::warning(
            this, tr("Add Image"),
            tr("\"%1\" lies outside the Content Pack's art folder \"%2\".\n\n"
               "A topic's images are read from that folder: copy the image "
               "into it, then add it from there.")
                .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(art)));
        return;
    }
    topic->add_images(
        ToStdString(QLatin1Char('/') + QDir(resolvedArt).relativeFilePath(resolvedFile)));
    currentImage = topic->images_size() - 1;
    showImage(currentImage);
}

void TopicEditorDialog::on_removeImageButton_clicked()
{
    if (!topic || currentImage < 0 || currentImage >= topic->images_size())
        return;
    const int last = topic->images_size() - 1;
    topic->mutable_images()->SwapElements(currentImage, last);
    topic->mutable_images()->RemoveLast();
    currentImage = std::max(currentImage - 1, 0);
    showImage(currentImage);
}

void TopicEditorDialog::on_prevImageButton_clicked()
{
    if (!topic)
        return;
    currentImage = std::max(currentImage - 1, 0);
    showImage(currentImage);
}

void TopicEditorDialog::on_nextImageButton_clicked()
{
    if (!topic)
        return;
    currentImage = std::max(std::min(currentImage + 1, topic->images_size() - 1), 0);
    showImage(currentImage);
}

void TopicEditorDialog::on_addTopicVariableBtn_clicked()
{
    if (!topic)
        return;
    std::unique_ptr<AddProperty> dialog(
        new AddProperty(this, QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$")));
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QString name = dialog->getPropertyName();
    ruravor::TsParam *variable = topic->add_variables();
    variable->set_name(ToStdString(name));
    ruravor::TsVariant *value = variable->mutable_defaultvalue();
    switch (dialog->getPropertyType()) {
    case QMetaType::Int:
        variable->set_typename_("int");
        value->set_int_value(0);
        break;
    case QMetaType::Double:
        variable->set_typename_("float");
        value->set_float_value(0);
        break;
    case QMetaType::Bool:
        variable->set_typename_("bool");
        value->set_bool_value(false);
        break;
    default:
        variable->set_typename_("string");
        value->set_string_value(std::string());
        break;
    }
    ruravor::TsVariableRef *ref = value->mutable_variableref_value();
    ref->set_scope(ruravor::TsVariableScope_Story_Topic);
    ref->set_scope_name(topic->idref().id());
    ref->set_name(ToStdString(name));
    auto *entry = new QListWidgetItem(name, ui->scopedVariablesList);
    entry->setData(VariableIndexRole, topic->variables_size() - 1);
    ui->selectedPropertyBrowser->showSingleItem(value, true);
}

void TopicEditorDialog::on_removeTopicVariableBtn_clicked()
{
    if (!topic)
        return;
    const QList<QListWidgetItem *> selected = ui->scopedVariablesList->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem *entry = selected.first();
    const int index = entry->data(VariableIndexRole).toInt();
    const int last = topic->variables_size() - 1;
    if (index < 0 || index > last)
        return;
    // The sheet shows a value of the variables about to move.
    ui->selectedPropertyBrowser->resetBrowser();
    topic->mutable_variables()->SwapElements(index, last);
    topic->mutable_variables()->RemoveLast();
    for (int row = 0; row < ui->scopedVariablesList->count(); ++row) {
        QListWidgetItem *other = ui->scopedVariablesList->item(row);
        if (other != entry && other->data(VariableIndexRole).toInt() == last)
            other->setData(VariableIndexRole, index);
    }
    delete entry;
}

void TopicEditorDialog::on_scopedVariablesList_itemClicked(QListWidgetItem *item)
{
    if (!topic || !item)
        return;
    const int index = item->data(VariableIndexRole).toInt();
    if (index < 0 || index >= topic->variables_size())
        return;
    ui->selectedPropertyBrowser->showSingleItem(
        topic->mutable_variables(index)->mutable_defaultvalue(), true);
}

void TopicEditorDialog::trySave()
{
    if (ui->idLineEdit->text().isEmpty()) {
        QMessageBox box;
        box.setText(tr("Warning: This Topic requires an id before saving."));
        box.exec();
        return;
    }
    saveTopic();
}

void TopicEditorDialog::saveTopic()
{
    if (!topic)
        return;
    EditorWindow *window = EditorWindow::instance();
    const ruravor::ProjectDef *project = window->getActiveProjectDef();
    if (!project) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded to save a Topic."));
        return;
    }
    const ContentPackLocation location = ContentPackRegistry()->value(window->getActiveProjectId());
    if (project->read_only() || window->getActiveProjectArchive() || location.readOnly
        || location.zipped) {
        QMessageBox::warning(this, tr("Read-Only Content Pack"),
                             tr("Saving data is disabled for Read-Only Content Packs."),
                             QMessageBox::Ok);
        return;
    }
    // The id names the topic's file: one plain name in the topics folder, nothing else.
    const QString id = ui->idLineEdit->text();
    if (!IsPlainFileName(id)) {
        QMessageBox::warning(this, tr("Invalid Topic ID"),
                             tr("\"%1\" cannot be used as a topic id, since it names the topic's "
                                "file. Use a plain name without \"/\", \"\\\", \"..\", a leading "
                                "\".\" or control characters.")
                                 .arg(id));
        return;
    }
    // A topic goes back into its own file, whatever that file is named and wherever it lies in
    // the pack, in the pack's form. A topic of another pack is copied under the name of its
    // file, so that the copy stands in for it; a new one is named by its id.
    const QString packPath = window->getActiveProjectPath();
    const QString packRoot = ResolvedPath(packPath);
    const bool ownFileInPack = !openedFile.isEmpty() && !packRoot.isEmpty()
        && PathLiesInside(ResolvedPath(QFileInfo(openedFile).absolutePath()), packRoot);
    const QString ending = QStringLiteral(".topic") + DataFileExtension(location.binary);
    QString target;
    if (ownFileInPack)
        target = QFileInfo(openedFile).absolutePath() + QLatin1Char('/') + topicFileBase(openedFile)
            + ending;
    else
        target = packPath + QStringLiteral("/data/topics/")
            + (openedFile.isEmpty() ? id : topicFileBase(openedFile)) + ending;
    const bool binary = target.endsWith(QLatin1String(".bytes"), Qt::CaseInsensitive);
    const auto failed = [&] {
        QMessageBox::warning(this, tr("Topic Save Error"),
                             tr("The topic could not be saved to \"%1\".\n%2")
                                 .arg(target,
                                      QFileInfo(QFileInfo(target).absolutePath()).isDir()
                                              && !QFileInfo(target).isDir()
                                          ? LastSaveError()
                                          : QFileInfo(target).isDir()
                                          ? tr("A folder of that name is in the way.")
                                          : tr("Its folder could not be made.")));
    };
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder) || QFileInfo(target).isDir()) {
        failed();
        return;
    }
    // Another editor or program may have renamed, replaced or deleted the file since it was
    // opened: writing would bring the old topic back over it.
    if (!openedFile.isEmpty() && !ContentWriteQuestion::askChangedOnDisk(openedFile, openedStamp))
        return;
    // Anything but the topic's own file that builds to the same output (another form, letter
    // case or type) or owns the name in another pack is replaced only when the user says so.
    const QString packId = window->getActiveProjectId();
    QList<ContentIndexEntry> conflicts = ContentIndex::instance()->conflictsForWrite(
        target, ruravor::Topic::descriptor(), topicFileBase(target), openedFile);
    // Saved back to its own file, a topic that overrides another pack's was made so before.
    if (ownFileInPack)
        conflicts.erase(std::remove_if(conflicts.begin(), conflicts.end(),
                                       [&packId](const ContentIndexEntry &other) {
                                           return other.packId != packId;
                                       }),
                        conflicts.end());
    if (!ContentWriteQuestion::askReplace(tr("the Topic \"%1\"").arg(topicFileBase(target)),
                                          conflicts, tr("Replace Topic"), this))
        return;
    if (!SaveProtobufFile(*topic, target, !binary)) {
        failed();
        return;
    }
    // What would build over the file just written goes: the own file in the form the pack no
    // longer keeps, and the files of this pack the user agreed to replace.
    ContentIndex *index = ContentIndex::instance();
    if (ownFileInPack && QFileInfo(openedFile).isFile() && !IsSameFile(openedFile, target)
        && RemoveFile(openedFile))
        index->removeFile(openedFile);
    const QString output = ContentIndex::outputNameOf(target);
    for (const ContentIndexEntry &other : std::as_const(conflicts)) {
        if (other.packId == packId && other.outputName == output && other.writable()
            && !IsSameFile(other.path, target) && RemoveFile(other.path))
            index->removeFile(other.path);
    }
    index->updateFile(target);
    openedStamp = FileStamp::of(target);
    const bool newFile = openedFile.isEmpty() || !IsSameFile(openedFile, target);
    openedFile = target;
    // The Story Data dock lists the topic by its file and its title; it is read again once the
    // dialog has closed, as the reading lets events through.
    const bool refresh = newFile || (saved && saved->title() != topic->title());
    accept();
    if (refresh)
        window->refreshStoryDataView();
}

void TopicEditorDialog::done(int result)
{
    if (result == QDialog::Rejected && isModified()) {
        const QMessageBox::StandardButton answer =
            QMessageBox::warning(EditorWindow::dialogParent(), tr("Confirm Discard"),
                                 tr("Are you sure you want to discard changes?"),
                                 QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes)
            return;
    }
    QDialog::done(result);
}

QString TopicEditorDialog::topicFileBase(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    for (const QLatin1String ending :
         { QLatin1String(".topic.txt"), QLatin1String(".topic.bytes") }) {
        if (name.endsWith(ending, Qt::CaseInsensitive)) {
            name.chop(ending.size());
            return name;
        }
    }
    return QFileInfo(path).completeBaseName();
}

int TopicEditorDialog::openTopic(ContentPackItem *item)
{
    if (!item || item->type != ruravor::Topic::descriptor() || !item->ensureLoaded())
        return 0;
    ruravor::Topic copy(*static_cast<const ruravor::Topic *>(item->message));
    const QString id = item->id;
    const QString packId = item->packId;
    int result = 0;
    {
        TopicEditorDialog dialog(&copy, id, EditorWindow::dialogParent());
        if (!item->zipped) {
            dialog.openedFile = item->getFilePath();
            dialog.openedStamp = FileStamp::of(dialog.openedFile);
        }
        result = dialog.exec();
    }
    if (result != QDialog::Accepted)
        return result;
    // The item is looked up again: the model may have been rebuilt meanwhile.
    if (ContentPack *pack = EditorWindow::instance()->getContentPack()) {
        for (ContentPackItem *candidate : pack->getItems(ruravor::Topic::descriptor())) {
            if (candidate->packId == packId && candidate->id.compare(id, Qt::CaseInsensitive) == 0
                && candidate->ensureLoaded()) {
                candidate->message->CopyFrom(copy);
                break;
            }
        }
    }
    return result;
}
