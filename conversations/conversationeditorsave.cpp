// The conversation editor's saving and closing, its recovery through the open documents, and
// renames of the scene's names that reach the open conversations.
#include "closequestion.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "contentwritequestion.h"
#include "conversationdisplaytree.h"
#include "conversationdocument.h"
#include "conversationeditor.h"
#include "conversationmodel.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "documentreopen.h"
#include "documentsave.h"
#include "documentview.h"
#include "editorwindow.h"
#include "fileoperations.h"
#include "packcontext.h"
#include "plainfilename.h"
#include "recoverystore.h"
#include "renamestep.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "ui_conversationeditor.h"
#include "windowhelpers.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>

namespace {

const char *const GeometryGroup = "ConversationEdit";

// The conversation item of the pack read from that file, or null.
ContentPackItem *packItemOfFile(ContentPack *pack, const QString &path)
{
    if (!pack)
        return nullptr;
    const QString name = QFileInfo(path).fileName();
    for (ContentPackItem *item : pack->getItems(ruravor::Conversation::descriptor())) {
        if (!item->zipped && item->fileName.compare(name, Qt::CaseInsensitive) == 0
            && IsSameFile(item->getFilePath(), path))
            return item;
    }
    return nullptr;
}

// Reopens the conversation a recovery copy holds as every kind does, over its file as it is
// now, or an empty conversation of the copy's id when the file is gone.
bool reopenConversation(const RecoveryCopy &copy, QString *why)
{
    auto document = std::make_unique<ConversationDocument>();
    ConversationDocument *opened = document.get();
    RecoveredEditor editor;
    editor.load = [opened](const QString &file, QString *unread) {
        return opened->load(file, unread);
    };
    editor.makeNew = [opened, &copy](const QString &file) {
        // Undo goes back to nothing but the id, which stays the file's.
        ruravor::Conversation nothing;
        ruravor::Conversation recovered;
        const QByteArray bytes = copy.parts.first().bytes;
        if (recovered.ParsePartialFromArray(bytes.constData(), int(bytes.size())))
            *nothing.mutable_idref() = recovered.idref();
        opened->setNew(nothing, file);
    };
    editor.show = [&document] {
        // The window hands it its scene once the copies are back.
        // A copy reopens as the window starts, in the pack it registered.
        (new ConversationEditor(document.release(), nullptr, PackContext::instance(),
                                EditorWindow::dialogParent()))
            ->show();
    };
    return ReopenRecovered(*opened, copy, editor, why);
}

} // namespace

bool ConversationEditor::openConversation(ContentPackItem *item, SceneDocument *scene,
                                          PackContext *pack)
{
    if (!item || item->type != ruravor::Conversation::descriptor() || !item->ensureLoaded())
        return false;
    auto *document = new ConversationDocument;
    document->setPack(item->packId);
    // The item's message is lent while the tree is built, and left as it was.
    document->setOpened(*static_cast<ruravor::Conversation *>(item->message),
                        item->zipped ? QString() : item->getFilePath(), item->id);
    (new ConversationEditor(document, scene, pack, EditorWindow::dialogParent()))->show();
    return false;
}

namespace {

// Registered with the documents' registry as the window starts.
const DocumentViewKind conversationEditorKind(&ConversationEditor::registerDocumentKind);

} // namespace

void ConversationEditor::registerDocumentKind()
{
    DocumentRegistry::instance()->registerKind(
        { tr("Conversation"),
          QString::fromStdString(ruravor::Conversation::descriptor()->full_name()), 1,
          &reopenConversation });
}

// --- Saving and closing ---

void ConversationEditor::updateTitle()
{
    if (m_view)
        m_view->refreshTitle();
    else
        setWindowTitle(tr("Conversation Editor - %1[*]").arg(tr("New Conversation")));
}

void ConversationEditor::on_saveButton_clicked()
{
    if (!model)
        return;
    if (saveConversation())
        afterSave();
}

void ConversationEditor::afterSave()
{
    loadedName = m_document->name();
    // The editors show the current item again; the view stays where the user left it.
    ConversationDisplayTree *tree = ui->nodesTreeView;
    const int horizontal = tree->horizontalScrollBar()->value();
    const int vertical = tree->verticalScrollBar()->value();
    const QModelIndex current = tree->currentIndex();
    if (current.isValid())
        showItem(current);
    else
        clearItemEditors();
    tree->horizontalScrollBar()->setValue(horizontal);
    tree->verticalScrollBar()->setValue(vertical);
    tree->viewport()->update();
}

bool ConversationEditor::saveConversation()
{
    if (!m_document || !model)
        return false;
    PackContext *window = m_pack;
    const QString before = m_document->filePath();
    if (!DocumentController::instance()->save(m_document, this,
                                              tr("The conversation could not be saved.")))
        return false;
    const QString saved = m_document->filePath();
    const std::unique_ptr<ruravor::Conversation> written = m_document->takeSaved();
    SaveWindowGeometry(QString::fromLatin1(GeometryGroup), this);

    // The story browser's item of this file shows what was written; one not loaded yet reads
    // the file when it is first needed.
    if (ContentPackItem *item = packItemOfFile(window ? window->getContentPack() : nullptr, saved);
        item && item->message && written)
        static_cast<ruravor::Conversation *>(item->message)->Swap(written.get());
    if (SceneDocument *scene = m_scene)
        scene->names().recountReferences(false);
    // The dock lists files: it follows a new file, a removed one and a new name.
    if (window
        && (before.isEmpty() || !IsSameFile(before, saved) || m_document->name() != loadedName))
        window->refreshStoryDataView();
    return true;
}

bool ConversationEditor::confirmDiscard()
{
    if (!m_view)
        return true;
    // A second close while the question is open stays open: the first one decides.
    const CloseQuestion close(this, false);
    return close.mayAsk() && DocumentView::mayClose(m_view->close());
}

void ConversationEditor::closeEvent(QCloseEvent *event)
{
    if (!confirmDiscard()) {
        event->ignore();
        return;
    }
    SaveWindowGeometry(QString::fromLatin1(GeometryGroup), this);
    QDockWidget::closeEvent(event);
}
