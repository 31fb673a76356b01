// The conversation editor's saving and closing, its recovery through the open documents, and
// renames of the scene's names that reach the open conversations.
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
#include "documentregistry.h"
#include "documentsave.h"
#include "editorwindow.h"
#include "fileoperations.h"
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

// Reopens the conversation a recovery copy holds, over its file as it is now (or an empty
// conversation of the copy's id when the file is gone), and shows it.
bool reopenConversation(const RecoveryCopy &copy, QString *why)
{
    auto document = std::make_unique<ConversationDocument>();
    document->setPack(copy.packId, copy.packPath);
    const QString original = copy.originalPath();
    QString unread;
    if (original.isEmpty() || !QFileInfo(original).isFile() || !document->load(original, &unread)) {
        // Undo goes back to nothing but the id, which stays the file's.
        ruravor::Conversation nothing;
        ruravor::Conversation recovered;
        const QByteArray bytes = copy.parts.first().bytes;
        if (recovered.ParsePartialFromArray(bytes.constData(), int(bytes.size())))
            *nothing.mutable_idref() = recovered.idref();
        document->setNew(nothing, original);
    }
    if (!document->recover(copy, why))
        return false;
    (new ConversationEditor(document.release(), EditorWindow::dialogParent()))->show();
    return true;
}

} // namespace

bool ConversationEditor::openConversation(ContentPackItem *item)
{
    if (!item || item->type != ruravor::Conversation::descriptor() || !item->ensureLoaded())
        return false;
    auto *document = new ConversationDocument;
    document->setPack(item->packId);
    // The item's message is lent while the tree is built, and left as it was.
    document->setOpened(*static_cast<ruravor::Conversation *>(item->message),
                        item->zipped ? QString() : item->getFilePath(), item->id);
    (new ConversationEditor(document, EditorWindow::dialogParent()))->show();
    return false;
}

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
    QString name = m_document ? m_document->displayName() : tr("New Conversation");
    // "[*]" is where the modified mark goes; one in the name itself is shown as it is.
    name.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(tr("Conversation Editor - %1[*]").arg(name));
    setWindowModified(isModified());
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
    EditorWindow *window = EditorWindow::instance();
    const ruravor::ProjectDef *project = window->getActiveProjectDef();
    if (!project) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded to save a Conversation."));
        return false;
    }
    const QString activeId = window->getActiveProjectId();
    const ContentPackLocation location = ContentPackRegistry()->value(activeId);
    if (project->read_only() || window->getActiveProjectArchive() || location.readOnly
        || location.zipped) {
        QMessageBox::warning(this, tr("Read-Only Content Pack"),
                             tr("Saving data is disabled for Read-Only Content Packs."),
                             QMessageBox::Ok);
        return false;
    }
    if (!IsContentPackWritable(m_document->packId(), true)
        && QMessageBox::warning(
               EditorWindow::dialogParent(), tr("External Content Pack"),
               tr("WARNING: The Conversation you are trying to save belongs to an external "
                  "Content Pack.\nSaving will create a local copy in your active Content "
                  "Pack.\nAre you sure you want to save?"),
               QMessageBox::Save | QMessageBox::Cancel)
            == QMessageBox::Cancel)
        return false;

    // The id may name the file: one plain name in its folder, nothing else.
    const QString id = m_document->id();
    if (!IsPlainFileName(id)) {
        QMessageBox::warning(this, tr("Invalid Conversation ID"),
                             tr("\"%1\" cannot be used as a conversation id, since it names the "
                                "conversation's file. Use a plain name without \"/\", \"\\\", "
                                "\"..\", a leading \".\" or control characters.")
                                 .arg(id));
        return false;
    }
    // The file the conversation lives in: the one it was opened from, or last written.
    const QString ownFile = m_document->filePath();
    const QString packRoot = ResolvedPath(window->getActiveProjectPath());
    const bool ownFileInPack = !ownFile.isEmpty() && !packRoot.isEmpty()
        && PathLiesInside(ResolvedPath(QFileInfo(ownFile).path()), packRoot);
    const bool idChanged = id != m_document->fileId();
    const QString target = m_document->saveTarget(window->getActiveProjectPath(), location.binary);
    const QString base = ConversationDocument::fileBase(target);
    const QFileInfo targetInfo(target);
    const bool targetExisted = targetInfo.exists() || targetInfo.isSymLink();
    // The own file, or its twin in the other form.
    const bool isOwnTarget = !ownFile.isEmpty()
        && (IsSameFile(ownFile, target)
            || (ownFileInPack && !idChanged && ConversationDocument::fileBase(ownFile) == base));
    // Anything that builds to the same output (another letter case, form or type), or owns
    // the name in another pack, the target file included; the own file, under any spelling,
    // is not listed.
    QList<ContentIndexEntry> conflicts = ContentIndex::instance()->conflictsForWrite(
        target, ruravor::Conversation::descriptor(), base, ownFile);
    // A new id for the conversation's own file of the pack renames that file through the one
    // rename of identifiers: whatever names it follows, and a used name is refused.
    ContentIndex *index = ContentIndex::instance();
    const bool renaming = idChanged && ownFileInPack && QFileInfo(ownFile).isFile()
        && index->entryForPath(ownFile).isValid();
    if (renaming) {
        if (!conflicts.isEmpty()) {
            ContentWriteQuestion::refuseRename(
                tr("Identifier In Use"),
                tr("The identifier \"%1\" is already used by:\n%2\n\nA rename never replaces "
                   "another thing: choose another identifier."),
                id, conflicts, EditorWindow::dialogParent());
            return false;
        }
    } else {
        if (targetExisted && !targetInfo.isDir() && !isOwnTarget) {
            // Another conversation's file under this id is replaced only when the user says so.
            QString other = targetInfo.fileName();
            if (ContentPackItem *item = packItemOfFile(window->getContentPack(), target);
                item && item->ensureLoaded()) {
                const auto *message = static_cast<const ruravor::Conversation *>(item->message);
                if (!message->ui_name().empty())
                    other = QStringLiteral("%1 (%2)").arg(FromStdString(message->ui_name()), other);
            }
            if (QMessageBox::question(EditorWindow::dialogParent(), tr("Replace Conversation"),
                                      tr("The conversation %1 already uses the id \"%2\". Saving "
                                         "replaces it with this conversation. Are you sure?")
                                          .arg(other, id),
                                      QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
                != QMessageBox::Yes)
                return false;
        }
        // The target file itself was asked about above, and a file changed on disk is asked
        // about by the save.
        const bool backToOwnFile = isOwnTarget && ownFileInPack;
        conflicts.erase(std::remove_if(conflicts.begin(), conflicts.end(),
                                       [&](const ContentIndexEntry &other) {
                                           return IsSameFile(other.path, target)
                                               || (backToOwnFile && other.packId != activeId);
                                       }),
                        conflicts.end());
        if (!ContentWriteQuestion::askReplace(tr("the Conversation \"%1\"").arg(base), conflicts,
                                              tr("Replace Conversation")))
            return false;
    }

    const QString heading = tr("The conversation could not be saved.");
    QString saveTo = target;
    // The rename is a step of the conversation's history: Undo puts the files back.
    std::unique_ptr<RenameStep> renameStep;
    if (renaming) {
        const ruravor::Conversation content = m_document->conversation();
        ContentRenameResult result;
        renameStep = RenameStep::rename(m_document, ownFile, base, &content, &result);
        if (!result.ok) {
            RenameStep::push(std::move(renameStep));
            ShowSaveFailure(SaveResult::failure(target, ContentRename::describe(result)), heading,
                            this);
            return false;
        }
        // The rename wrote the file in the form the old one had; the save writes it there too.
        saveTo = result.newPath;
    }
    const bool savedDocument = SaveDocument(m_document, saveTo, heading, this);
    RenameStep::push(std::move(renameStep));
    if (!savedDocument)
        return false;
    const std::unique_ptr<ruravor::Conversation> written = m_document->takeSaved();
    // What would build over the file just written goes, where the user agreed to replace it.
    const QString output = ContentIndex::outputNameOf(saveTo);
    for (const ContentIndexEntry &other : std::as_const(conflicts)) {
        if (other.packId == activeId && other.outputName == output && other.writable()
            && RemoveFile(other.path))
            index->removeFile(other.path);
    }
    index->updateFile(saveTo);
    // From now on the document is the copy in the active pack.
    m_document->setPack(activeId);
    const bool removedOld = renaming && !QFileInfo::exists(ownFile);
    SaveWindowGeometry(QString::fromLatin1(GeometryGroup), this);

    // The story browser's item of this file shows what was written; one not loaded yet reads
    // the file when it is first needed.
    if (ContentPackItem *item = packItemOfFile(window->getContentPack(), saveTo);
        item && item->message && written)
        static_cast<ruravor::Conversation *>(item->message)->Swap(written.get());
    if (SceneDocument *scene = window->getActiveScene())
        scene->recountReferences(false);
    // The dock lists files: it follows a new file, a removed one and a new name.
    if (!targetExisted || removedOld || m_document->name() != loadedName)
        window->refreshStoryDataView();
    return true;
}

bool ConversationEditor::confirmDiscard()
{
    if (!isModified())
        return true;
    QMessageBox box(QMessageBox::NoIcon, tr("Confirm Discard"),
                    tr("Are you sure you want to discard unsaved changes to the conversation "
                       "\"%1\"?")
                        .arg(m_document ? m_document->displayName() : tr("New Conversation")),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.button(QMessageBox::Save)->setText(tr("Save Changes"));
    box.setDefaultButton(QMessageBox::Cancel);
    const int answer = box.exec();
    if (answer == QMessageBox::Save)
        return saveConversation();
    return answer != QMessageBox::Cancel;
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
