#include "questitemeditor.h"

#include "closequestion.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "contentwritequestion.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "documentreopen.h"
#include "documentsave.h"
#include "documentview.h"
#include "editorwindow.h"
#include "fieldkeys.h"
#include "fileoperations.h"
#include "imagedropdowndialog.h"
#include "longtextfield.h"
#include "packcontext.h"
#include "projectfilenames.h"
#include "questitemdocument.h"
#include "recoverystore.h"
#include "renamestep.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_questitemeditor.h"
#include "undoactions.h"
#include "windowhelpers.h"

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
#include <QTextEdit>
#include <QUndoStack>

QuestItemEditor::QuestItemEditor(ruravor::ItemDef *item, const QString &id,
                                 const QString &contentPackId, PackContext *pack, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestItemEditor)
    , m_document(new QuestItemDocument(this))
    , m_pack(pack)
    , contentPackId(contentPackId)
{
    const std::unique_ptr<ruravor::ItemDef> owned(item ? item : new ruravor::ItemDef);
    m_document->setPack(contentPackId);
    // An item opened by its identifier alone lives in its pack's quest folder; a new one has
    // no file until its first save, and nothing to save until it is edited.
    m_document->setOpened(
        *owned,
        QuestItemDocument::fileInPack(ContentPackRegistry()->value(contentPackId).rootPath, id));
    setUp();
}

QuestItemEditor::QuestItemEditor(QuestItemDocument *document, PackContext *pack, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestItemEditor)
    , m_document(document)
    , m_pack(pack)
    , contentPackId(document->packId())
{
    document->setParent(this);
    setUp();
}

QuestItemEditor::~QuestItemEditor()
{
    delete ui;
}

void QuestItemEditor::setUp()
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocus(Qt::OtherFocusReason);
    setFocusPolicy(Qt::StrongFocus);
    // "Quest Item Editor - <name>[*]": the item's name, else its identification.
    DocumentView::Options options;
    options.editor = tr("Quest Item Editor");
    options.name = [this] {
        const QString name = m_document->field(QuestItemDocument::Name);
        return name.isEmpty() ? m_document->field(QuestItemDocument::Identification) : name;
    };
    options.save = [this] { return saveQuestItem(); };
    m_view = new DocumentView(this, m_document, options);

    // A line edit holds 32,767 characters at most: a longer name or caption shows its start,
    // and is saved unchanged unless edited.
    QStringList notes;
    const auto noteCut = [&notes](const QString &text, qsizetype stored, qsizetype shown) {
        notes << text.arg(QLocale().toString(stored), QLocale().toString(shown));
    };
    const QString name = m_document->field(QuestItemDocument::Name);
    if (name.size() > ui->nameEdit->maxLength())
        noteCut(tr("The UI name has %1 characters; only the first %2 are shown."), name.size(),
                ui->nameEdit->maxLength());
    const QString caption = m_document->field(QuestItemDocument::CloseupCaption);
    if (caption.size() > ui->captionLineEdit->maxLength())
        noteCut(tr("The close-up caption has %1 characters; only the first %2 are shown."),
                caption.size(), ui->captionLineEdit->maxLength());
    if (!notes.isEmpty()) {
        notes << tr("Such a text is saved unchanged unless you edit it; an edited text keeps "
                    "only what is shown.");
        ui->longTextNoteLabel->setText(notes.join(QLatin1Char(' ')));
        ui->longTextNoteLabel->setVisible(true);
    }
    if (m_pack)
        ui->credentialsComboBox->addItems(m_pack->getCredentialValues());

    showDocument();
    connectFields();
    connect(m_document, &Document::changed, this, &QuestItemEditor::showDocument);

    const UndoActions actions = MakeUndoActions(this, m_document->undoStack());
    AddUndoButtons(ui->buttonBox, actions);
    LeaveFieldUndoToHistory(this);
    // The document holds its state by now (a recovered one is modified): the mark shows with
    // the editor, not one turn of the event loop after it.
    m_view->refreshTitle();
}

void QuestItemEditor::showDocument()
{
    showing = true;
    // A field is set only where it shows another value: the one being typed into keeps its
    // cursor, and a text longer than its field keeps what it shows.
    const auto show = [](QLineEdit *field, const QString &value) {
        if (field->text() != value.left(field->maxLength()))
            field->setText(value);
    };
    show(ui->idEdit, m_document->field(QuestItemDocument::Identification));
    show(ui->nameEdit, m_document->field(QuestItemDocument::Name));
    show(ui->imageLineEdit, m_document->field(QuestItemDocument::CloseupImage));
    show(ui->captionLineEdit, m_document->field(QuestItemDocument::CloseupCaption));
    const QString description = m_document->field(QuestItemDocument::Description);
    if (ui->descriptionEdit->toPlainText() != description)
        ui->descriptionEdit->setPlainText(description);
    // A value that is not among the listed ones is offered too, so that it is kept.
    QComboBox *box = ui->credentialsComboBox;
    const QString credits = m_document->field(QuestItemDocument::Credentials);
    if (box->findText(credits, Qt::MatchExactly) < 0) {
        int index = 0;
        while (index < box->count() && box->itemText(index).toLongLong() < credits.toLongLong())
            ++index;
        box->insertItem(index, credits);
    }
    box->setCurrentIndex(box->findText(credits, Qt::MatchExactly));
    showing = false;
}

void QuestItemEditor::connectFields()
{
    const auto step = [this](QuestItemDocument::Field field, const QString &value) {
        if (!showing)
            m_document->setField(field, value);
    };
    const QList<QPair<QLineEdit *, QuestItemDocument::Field>> lines = {
        { ui->idEdit, QuestItemDocument::Identification },
        { ui->nameEdit, QuestItemDocument::Name },
        { ui->imageLineEdit, QuestItemDocument::CloseupImage },
        { ui->captionLineEdit, QuestItemDocument::CloseupCaption },
    };
    for (const auto &[edit, field] : lines) {
        connect(edit, &QLineEdit::textChanged, this,
                [step, field = field](const QString &text) { step(field, text); });
    }
    connect(ui->descriptionEdit, &QPlainTextEdit::textChanged, this, [this, step] {
        step(QuestItemDocument::Description, ui->descriptionEdit->toPlainText());
    });
    connect(ui->credentialsComboBox, &QComboBox::currentIndexChanged, this,
            [this, step](int index) {
                if (index >= 0)
                    step(QuestItemDocument::Credentials, ui->credentialsComboBox->itemText(index));
            });
}

void QuestItemEditor::editQuestItem(ContentPackItem *item, PackContext *pack)
{
    if (!item || item->type != ruravor::ItemDef::descriptor() || !item->message)
        return;
    auto *document = new QuestItemDocument;
    document->setPack(item->packId);
    document->setOpened(*item->message,
                        item->zipped ? QString() : QDir::cleanPath(item->getFilePath()));
    (new QuestItemEditor(document, pack, EditorWindow::dialogParent()))->show();
}

namespace {

// Registered with the documents' registry as the window starts.
const DocumentViewKind questItemEditorKind(&QuestItemEditor::registerDocumentKind);

} // namespace

void QuestItemEditor::registerDocumentKind()
{
    DocumentRegistry::instance()->registerKind(
        { tr("Quest Item"), QString::fromStdString(ruravor::ItemDef::descriptor()->full_name()), 1,
          [](const RecoveryCopy &copy, QString *why) {
              auto document = std::make_unique<QuestItemDocument>();
              return ReopenRecovered(
                  *document, copy,
                  [&document] {
                      // A copy reopens as the window starts, in the pack it registered.
                      (new QuestItemEditor(document.release(), PackContext::instance(),
                                           EditorWindow::dialogParent()))
                          ->show();
                  },
                  why);
          } });
}

void QuestItemEditor::on_addImageButton_clicked()
{
    const ProjectFile image = ImageDropdownDialog::getImage(
        tr("Select Closeup Image"), QStringLiteral("/art"), QStringLiteral("*.png"),
        m_document->field(QuestItemDocument::CloseupImage));
    if (image.path.isEmpty())
        return;
    ui->imageLineEdit->setText(ImageReference(image));
}

void QuestItemEditor::on_removeImageButton_clicked()
{
    ui->imageLineEdit->setText(QString());
}

void QuestItemEditor::keyPressEvent(QKeyEvent *event)
{
    if (IsReturnInField(event, this)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QuestItemEditor::done(int result)
{
    const CloseQuestion close(this);
    if (!close.mayAsk())
        return;
    if (result == QDialog::Accepted) {
        if (saveQuestItem())
            QDialog::done(result);
        return;
    }
    if (result == QDialog::Rejected) {
        // Save, Discard or Cancel with unsaved edits; a save made is the dialog accepted.
        const DocumentView::Closing closing = m_view->close();
        if (!DocumentView::mayClose(closing))
            return;
        if (closing == DocumentView::Closing::Saved)
            result = QDialog::Accepted;
    }
    QDialog::done(result);
}

bool QuestItemEditor::saveQuestItem()
{
    PackContext *window = m_pack;
    const QString id = m_document->field(QuestItemDocument::Identification);
    const QString savedId = m_document->savedId();
    const bool idChanged = id != savedId;
    // Asked once the pack may be written, before anything about the item.
    const auto confirmIdChange = [this, idChanged, &savedId] {
        if (!idChanged)
            return true;
        const QMessageBox::StandardButton answer =
            QMessageBox::warning(EditorWindow::dialogParent(), QObject::tr("ID Changed"),
                                 QObject::tr("ID Changed, story view must refresh."),
                                 QMessageBox::Ok | QMessageBox::Cancel);
        if (answer == QMessageBox::Ok)
            return true;
        ui->idEdit->setText(savedId);
        return false;
    };
    const QString source = m_document->filePath();
    if (!DocumentController::instance()->save(
            m_document, this, tr("The Quest Item could not be saved."), confirmIdChange))
        return false;
    const QString path = m_document->filePath();
    contentPackId = m_document->packId();
    // Other files that followed a new name are listed, so that nothing changes unseen.
    const ContentRenameResult &renamed = DocumentController::instance()->lastRename();
    if (renamed.ok) {
        QStringList others;
        for (const QString &file : renamed.changedFiles) {
            if (file != path && file != source)
                others << QDir::toNativeSeparators(file);
        }
        others << renamed.changedInOpen;
        if (!others.isEmpty())
            QMessageBox::information(
                EditorWindow::dialogParent(), tr("Quest Item Renamed"),
                tr("These now name \"%1\":\n%2").arg(id, others.join(QLatin1Char('\n'))));
    }

    // A file the story browser does not know yet (a new item, a rename, a local copy) is
    // listed by a refresh; otherwise its listed copy takes the saved values.
    if (window && (path != source || idChanged)) {
        window->loadItemDefs();
        window->refreshStoryDataView();
    } else if (ContentPack *model = window ? window->getContentPack() : nullptr) {
        for (ContentPackItem *listed : model->getItems(ruravor::ItemDef::descriptor())) {
            if (listed && !listed->zipped && QDir::cleanPath(listed->getFilePath()) == path
                && listed->ensureLoaded())
                listed->message->CopyFrom(m_document->forSave());
        }
    }
    return true;
}
