/*
 * Edits one topic through a dialog whose fields are a view of a TopicDocument. A change in a field
 * goes to the document, whose changed signal runs showDocument, which brings the widgets and the
 * caller's topic up to date; the showing flag keeps that refresh from being written back as an
 * edit. Both constructors call setUp, which fills the fields before connecting them. Saving goes
 * through saveTopic, which closes the dialog as accepted, and closing goes through done, which
 * asks about unsaved changes. openTopic runs the dialog modally for a pack item, while
 * registerDocumentKind reopens recovered topics without blocking.
 */
#include "topiceditordialog.h"

#include "addproperty.h"
#include "closequestion.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentwritequestion.h"
#include "conversationresources.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "documentreopen.h"
#include "documentsave.h"
#include "documentview.h"
#include "editorwindow.h"
#include "fieldkeys.h"
#include "fileoperations.h"
#include "longtextfield.h"
#include "packcontext.h"
#include "plainfilename.h"
#include "propertybrowser.h"
#include "qtpropertybrowser.h"
#include "qtvariantpropertymanager.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "topicdocument.h"
#include "ui_topiceditordialog.h"
#include "undoactions.h"
#include "windowhelpers.h"

#include <algorithm>
#include <memory>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalBlocker>

// The document gets no file path, as the topic has none yet, and the id argument is ignored.
// mirror is set before setUp, whose showDocument already copies into it. A null topic is edited as
// an empty one, after a warning.
TopicEditorDialog::TopicEditorDialog(ruravor::Topic *topic, const QString &, PackContext *pack,
                                     QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TopicEditorDialog)
    , m_document(new TopicDocument(this))
    , m_pack(pack)
    , mirror(topic)
{
    if (pack)
        m_document->setPack(pack->getActiveProjectId(), pack->getActiveProjectPath());
    m_document->setOpened(topic ? *topic : ruravor::Topic(), QString());
    setUp();
    if (!topic)
        QMessageBox::warning(this, tr("Topic Editor"), tr("Bad Topic"), QMessageBox::Ok);
}

TopicEditorDialog::TopicEditorDialog(TopicDocument *document, PackContext *pack, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TopicEditorDialog)
    , m_document(document)
    , m_pack(pack)
{
    // The dialog owns the document from here and destroys it with itself, so a caller must copy
    // what it needs before the dialog goes.
    document->setParent(this);
    setUp();
}

TopicEditorDialog::~TopicEditorDialog()
{
    // A view does not own its scene, and this one has no parent, so it is deleted by hand. ui
    // holds only pointers; the widgets go with the dialog as its children.
    delete imageScene;
    delete ui;
}

void TopicEditorDialog::setUp()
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
    // "Topic Editor - <title>[*]": the topic's title, else its identification. Save Changes
    // saves and closes the dialog itself.
    DocumentView::Options options;
    options.editor = tr("Topic Editor");
    options.save = [this] { return saveTopic(); };
    m_view = new DocumentView(this, m_document, options);
    // A recovered topic's title as saved is not known here: its save refreshes the list.
    savedTitle = m_document->isModified() ? QString() : m_document->field(TopicDocument::Title);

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
    // A fixed scene rectangle centred on the origin, where showImage centres each picture, so the
    // view does not shift with the picture's size.
    view->setSceneRect(-100, -100, 200, 200);

    if (ContentPack *pack = m_pack ? m_pack->getContentPack() : nullptr) {
        QHash<std::string, QString> names;
        const QList<ContentPackItem *> items = pack->getItems(ruravor::Conversation::descriptor());
        for (const ContentPackItem *item : items) {
            if (!item->message)
                continue;
            const auto *conversation = static_cast<const ruravor::Conversation *>(item->message);
            // When several conversations share an id, the first one gives the name.
            if (!names.contains(conversation->idref().id()))
                names.insert(conversation->idref().id(), FromStdString(conversation->ui_name()));
        }
        for (const ruravor::IDRef &related : m_document->content().relatedconversations()) {
            // A related id that matches none of the conversations collected above gets no entry.
            const auto found = names.constFind(related.id());
            if (found != names.constEnd())
                ui->relatedConversationsList->addItem(*found);
        }
    }

    // The fields are filled before their signals are connected, so opening a topic makes no
    // history step.
    showDocument();
    connectFields();
    connect(m_document, &Document::changed, this, &TopicEditorDialog::showDocument);
    connect(m_document, &Document::saved, this,
            [this] { savedTitle = m_document->field(TopicDocument::Title); });

    AddUndoButtons(ui->buttonBox, MakeUndoActions(this, m_document->undoStack()));
    LeaveFieldUndoToHistory(this);
}

void TopicEditorDialog::showDocument()
{
    const ruravor::Topic &topic = m_document->content();
    if (mirror)
        mirror->CopyFrom(topic);
    // While this is set, the handlers of connectFields ignore the widgets' signals. It is cleared
    // on the last line, so an early return in between would leave later typing unrecorded.
    showing = true;
    // A field is set only where it shows another value: the one being typed into keeps its
    // cursor and what it holds.
    const QList<QPair<QLineEdit *, TopicDocument::Field>> lines = {
        { ui->idLineEdit, TopicDocument::Identification },
        { ui->titleLineEdit, TopicDocument::Title },
        { ui->subtitleLineEdit, TopicDocument::Subtitle },
    };
    for (const auto &[edit, field] : lines) {
        const QString value = m_document->field(field);
        if (edit->text() != value)
            edit->setText(value);
    }
    // Keywords are compared as parsed: text that keywordsOf reads as the same keywords stays as
    // typed, even where the document would write it differently.
    if (TopicDocument::keywordsOf(ui->keywordsLineEdit->text())
        != TopicDocument::keywordsOf(m_document->field(TopicDocument::Keywords)))
        ui->keywordsLineEdit->setText(m_document->field(TopicDocument::Keywords));
    // The rows start at 0 and the types at 1, so type 3 selects row 2; connectFields adds the 1
    // back.
    ui->typeComboBox->setCurrentIndex(topic.topictype() - 1);
    // Plain text: a description that looks like markup is shown, and kept, as written.
    const QString text = m_document->field(TopicDocument::Description);
    if (ui->descriptionTextEdit->toPlainText() != text)
        ui->descriptionTextEdit->setPlainText(text);

    // The variables' list, each entry naming its variable's index.
    QStringList names;
    for (const ruravor::TsParam &variable : topic.variables())
        names.append(FromStdString(variable.name()));
    QStringList listed;
    for (int row = 0; row < ui->scopedVariablesList->count(); ++row)
        listed.append(ui->scopedVariablesList->item(row)->text());
    // Rebuilt only when the names differ, as clear drops the selection along with the entries. The
    // stored index, not the name, tells the slots which variable is meant.
    if (names != listed) {
        ui->scopedVariablesList->clear();
        for (int i = 0; i < names.size(); ++i) {
            auto *entry = new QListWidgetItem(names.at(i), ui->scopedVariablesList);
            entry->setData(VariableIndexRole, i);
        }
    }
    // The variable shown is gone, for example index 2 when two are left: the browser lets go of
    // the copy before it is freed.
    if (shownVariableIndex >= topic.variables_size()) {
        ui->selectedPropertyBrowser->resetBrowser();
        shownVariable.reset();
        shownVariableIndex = -1;
    } else if (shownVariable && shownVariableIndex >= 0
               && topic.variables(shownVariableIndex).defaultvalue().SerializeAsString()
                   != shownVariable->SerializeAsString()) {
        // The document's value no longer equals the copy, as after an undo, so a new copy is
        // shown. An edit made in the sheet itself changes the copy first, compares equal here and
        // leaves the sheet as it is.
        showVariable(shownVariableIndex);
    }
    // Kept within the images left: position 2 with two images becomes 1. With no images the inner
    // minimum is -1 and the result 0, which showImage treats as out of range.
    currentImage = std::max(std::min(currentImage, topic.images_size() - 1), 0);
    showImage(currentImage);
    showing = false;
}

void TopicEditorDialog::connectFields()
{
    const QList<QPair<QLineEdit *, TopicDocument::Field>> lines = {
        { ui->idLineEdit, TopicDocument::Identification },
        { ui->titleLineEdit, TopicDocument::Title },
        { ui->subtitleLineEdit, TopicDocument::Subtitle },
        { ui->keywordsLineEdit, TopicDocument::Keywords },
    };
    for (const auto &[edit, field] : lines) {
        connect(edit, &QLineEdit::textChanged, this, [this, field = field](const QString &text) {
            if (!showing)
                m_document->setField(field, text);
        });
    }
    connect(ui->descriptionTextEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing)
            m_document->setField(TopicDocument::Description,
                                 ui->descriptionTextEdit->toPlainText());
    });
    connect(ui->typeComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!showing && ruravor::TopicType_IsValid(index + 1))
            m_document->setTopicType(ruravor::TopicType(index + 1));
    });
}

bool TopicEditorDialog::isModified() const
{
    return m_document->isModified();
}

void TopicEditorDialog::keyPressEvent(QKeyEvent *event)
{
    // Return in a line of text accepts, as the OK button it shows as the default promises;
    // in another field (the type, the description, a list) it only ends the edit there.
    if (IsReturnInField(event, this) && !qobject_cast<QLineEdit *>(focusWidget())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Shows the image at a position without changing currentImage, which callers set first. Of three
// images, position 0 enables only Next, 1 both and 2 only Previous; the label counts from 1, so
// position 0 reads "1/3".
void TopicEditorDialog::showImage(int index)
{
    imageScene->clear();
    ui->currentImageLabel->clear();
    const ruravor::Topic &topic = m_document->content();
    const int count = topic.images_size();
    // Previous and Next only where there is an image to go to.
    ui->prevImageButton->setEnabled(index > 0 && index < count);
    ui->nextImageButton->setEnabled(index >= 0 && index + 1 < count);
    if (index < 0 || index >= count) {
        ui->removeImageButton->setEnabled(false);
        return;
    }
    ui->currentImageLabel->setText(QStringLiteral("%1/%2").arg(index + 1).arg(count));
    const QString art = artFolder();
    const QString path = art + QLatin1Char('/') + FromStdString(topic.images(index));
    // An image path of the topic is read only inside the pack's art folder.
    if (art.isEmpty() || !PathLiesInside(ResolvedPath(path), ResolvedPath(art)))
        return;
    const QImage image(path);
    if (image.isNull())
        return;
    auto *item = imageScene->addPixmap(QPixmap::fromImage(image));
    // Moves the picture's centre to the scene's origin: one of 300 by 201 pixels is offset by -150
    // and -100.
    item->setOffset(-(image.width() / 2), -(image.height() / 2));
    ui->removeImageButton->setEnabled(true);
}

void TopicEditorDialog::on_addImageButton_clicked()
{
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
    // The count before the addition is the new image's position: with two images it is 2. It is
    // set first because addImage leads to showDocument, which shows currentImage.
    currentImage = m_document->content().images_size();
    // The path is stored relative to the art folder with a leading slash: npc/rat.png below the
    // folder becomes "/npc/rat.png".
    m_document->addImage(QLatin1Char('/') + QDir(resolvedArt).relativeFilePath(resolvedFile));
}

void TopicEditorDialog::on_removeImageButton_clicked()
{
    const int index = currentImage;
    // Steps back before the removal, as removeImage leads to showDocument. Removing position 2
    // shows 1; removing position 0 stays there and shows the image that moved up.
    currentImage = std::max(currentImage - 1, 0);
    m_document->removeImage(index);
}

void TopicEditorDialog::on_prevImageButton_clicked()
{
    currentImage = std::max(currentImage - 1, 0);
    showImage(currentImage);
}

void TopicEditorDialog::on_nextImageButton_clicked()
{
    currentImage = std::max(std::min(currentImage + 1, m_document->content().images_size() - 1), 0);
    showImage(currentImage);
}

void TopicEditorDialog::on_addTopicVariableBtn_clicked()
{
    std::unique_ptr<AddProperty> dialog(
        new AddProperty(this, QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$")));
    if (dialog->exec() != QDialog::Accepted)
        return;
    QString typeName;
    // The dialog's Qt type becomes the type name stored with the variable. Double is written as
    // "float", and anything but the three listed types as "string".
    switch (dialog->getPropertyType()) {
    case QMetaType::Int:
        typeName = QStringLiteral("int");
        break;
    case QMetaType::Double:
        typeName = QStringLiteral("float");
        break;
    case QMetaType::Bool:
        typeName = QStringLiteral("bool");
        break;
    default:
        typeName = QStringLiteral("string");
        break;
    }
    m_document->addVariable(dialog->getPropertyName(), typeName);
    showVariable(m_document->content().variables_size() - 1);
}

void TopicEditorDialog::on_removeTopicVariableBtn_clicked()
{
    const QList<QListWidgetItem *> selected = ui->scopedVariablesList->selectedItems();
    if (selected.isEmpty())
        return;
    // Read before the removal, as showDocument then clears the list and deletes this entry.
    const int index = selected.first()->data(VariableIndexRole).toInt();
    // The sheet shows a value of the variables about to move.
    ui->selectedPropertyBrowser->resetBrowser();
    shownVariable.reset();
    shownVariableIndex = -1;
    m_document->removeVariable(index);
}

void TopicEditorDialog::on_scopedVariablesList_itemClicked(QListWidgetItem *item)
{
    if (item)
        showVariable(item->data(VariableIndexRole).toInt());
}

void TopicEditorDialog::showVariable(int index)
{
    if (index < 0 || index >= m_document->content().variables_size())
        return;
    shownVariableIndex = index;
    shownVariable =
        std::make_unique<ruravor::TsVariant>(m_document->content().variables(index).defaultvalue());
    ui->selectedPropertyBrowser->showSingleItem(shownVariable.get(), true);
    // The sheet writes into the copy first; the copy then becomes the step.
    connect(ui->selectedPropertyBrowser->variantManager(), &QtVariantPropertyManager::valueChanged,
            this, [this, index] {
                // The handler belongs to one index, so one made for a variable shown earlier does
                // nothing once another is shown.
                if (shownVariable && shownVariableIndex == index)
                    m_document->setVariableValue(index, *shownVariable);
            });
}

QString TopicEditorDialog::artFolder() const
{
    // No pack, no art folder: no image path lies inside it.
    if (!m_pack)
        return QString();
    // The paths built from this are joined with forward slashes, so the folder uses them too: on
    // Windows C:\packs\pier gives C:/packs/pier/art.
    return QDir::fromNativeSeparators(m_pack->getActiveProjectPath() + QStringLiteral("/art"));
}

void TopicEditorDialog::trySave()
{
    // A second OK, while the first one's question is open or once it closed the dialog, would
    // save and ask again.
    const CloseQuestion close(this);
    if (!close.mayAsk())
        return;
    saveTopic();
}

// Saves and, on success, closes the dialog and returns true. An empty id or a failed save returns
// false and leaves the dialog open; DocumentView gets the same result through the save option set
// in setUp.
bool TopicEditorDialog::saveTopic()
{
    if (ui->idLineEdit->text().isEmpty()) {
        QMessageBox box;
        box.setText(tr("Warning: This Topic requires an id before saving."));
        box.exec();
        return false;
    }
    // Both values are taken before saving: save can give the document another path, and the saved
    // signal overwrites savedTitle.
    const QString before = m_document->filePath();
    const QString titleBefore = savedTitle;
    if (!DocumentController::instance()->save(m_document, this,
                                              tr("The topic could not be saved.")))
        return false;
    // The Story Data dock lists the topic by its file and its title; it is read again once the
    // dialog has closed, as the reading lets events through.
    const bool refresh = before.isEmpty() || !IsSameFile(before, m_document->filePath())
        || titleBefore != m_document->field(TopicDocument::Title);
    // accept ends in done with Accepted, which skips the question about unsaved changes. The list
    // is then refreshed after a first save, a new file or a new title; a changed description alone
    // needs no refresh.
    accept();
    if (refresh && m_pack)
        m_pack->refreshStoryDataView();
    return true;
}

// Escape and the window's close button arrive here as Rejected. With unsaved changes the user is
// asked first: Kept leaves the dialog open, Saved means saveTopic has already closed it through
// this method, and any other answer goes on to close it as rejected.
void TopicEditorDialog::done(int result)
{
    if (result == QDialog::Rejected && isModified()) {
        const CloseQuestion close(this);
        if (!close.mayAsk())
            return;
        // Save Changes has closed the dialog itself.
        const DocumentView::Closing closing = m_view->close();
        if (closing == DocumentView::Closing::Kept || closing == DocumentView::Closing::Saved)
            return;
    }
    QDialog::done(result);
}

QString TopicEditorDialog::topicFileBase(const QString &path)
{
    return TopicDocument::fileBase(path);
}

namespace {

// The pack's item of the topic takes what was saved. Looked up again: the model may have been
// rebuilt while the editor was open.
void storeIntoItem(PackContext *context, const QString &packId, const QString &id,
                   const ruravor::Topic &saved)
{
    ContentPack *pack = context ? context->getContentPack() : nullptr;
    if (!pack)
        return;
    for (ContentPackItem *candidate : pack->getItems(ruravor::Topic::descriptor())) {
        // Letter case is ignored in ids. ensureLoaded comes last, so only an item that matches is
        // loaded, and one that fails to load is passed over.
        if (candidate->packId == packId && candidate->id.compare(id, Qt::CaseInsensitive) == 0
            && candidate->ensureLoaded()) {
            candidate->message->CopyFrom(saved);
            break;
        }
    }
}

} // namespace

int TopicEditorDialog::openTopic(ContentPackItem *item, PackContext *pack)
{
    if (!item || item->type != ruravor::Topic::descriptor() || !item->ensureLoaded())
        return 0;
    // Copied before the dialog runs, since refreshing the Story Data list after a save may replace
    // the item.
    const QString id = item->id;
    const QString packId = item->packId;
    auto *document = new TopicDocument;
    document->setPack(packId);
    // A zipped item is opened with an empty path, like a topic that has no file yet.
    document->setOpened(*item->message, item->zipped ? QString() : item->getFilePath());
    ruravor::Topic saved;
    int result = 0;
    {
        TopicEditorDialog dialog(document, pack, EditorWindow::dialogParent());
        result = dialog.exec();
        // Copied inside the block, as the dialog's destructor takes the document with it.
        saved.CopyFrom(document->content());
    }
    // saveTopic accepts only after a successful save, so a cancelled dialog leaves the item alone.
    if (result == QDialog::Accepted)
        storeIntoItem(pack, packId, id, saved);
    return result;
}

namespace {

// Registered with the documents' registry as the window starts.
const DocumentViewKind topicEditorDialogKind(&TopicEditorDialog::registerDocumentKind);

} // namespace

// Gives the registry a function that turns a recovery copy back into an open editor. Unlike
// openTopic it does not wait for the dialog to close, so storing the result into the pack's item
// hangs on the accepted signal.
void TopicEditorDialog::registerDocumentKind()
{
    DocumentRegistry::instance()->registerKind(
        { tr("Topic"), QString::fromStdString(ruravor::Topic::descriptor()->full_name()), 1,
          [](const RecoveryCopy &copy, QString *why) {
              // Owned here until the callback releases it to the dialog; if the callback is never
              // run, the document is freed on return.
              auto document = std::make_unique<TopicDocument>();
              return ReopenRecovered(
                  *document, copy,
                  [&document] {
                      // Beside the window, so that no other recovered editor waits for it.
                      QWidget *window = EditorWindow::dialogParent();
                      // A copy reopens as the window starts, in the pack it registered.
                      auto *dialog = new TopicEditorDialog(document.release(),
                                                           PackContext::instance(), window);
                      // No pointer to this dialog is kept once the callback ends, so it deletes
                      // itself when closed, and its document with it.
                      dialog->setAttribute(Qt::WA_DeleteOnClose);
                      dialog->setModal(false);
                      TopicDocument *opened = dialog->document();
                      connect(dialog, &QDialog::accepted, dialog, [dialog, opened] {
                          // accepted is emitted after the save, so the document has its file path
                          // by now; the base name of that file serves as the id to find the item
                          // by.
                          storeIntoItem(dialog->m_pack, opened->packId(),
                                        TopicDocument::fileBase(opened->filePath()),
                                        opened->content());
                      });
                      dialog->m_view->closeBeforeWindow(window);
                      dialog->show();
                  },
                  why);
          } });
}
