#include "documentcontroller.h"

#include "contentindex.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "document.h"
#include "documentquestions.h"
#include "documentregistry.h"
#include "editorcontext.h"
#include "fileoperations.h"
#include "nameservice.h"

#include <algorithm>
#include <google/protobuf/message.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QUndoStack>

namespace {

QPointer<DocumentController> g_controller;

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentController", text);
}

bool contains(const QStringList &paths, const QString &path)
{
    for (const QString &known : paths) {
        if (IsSameFile(known, path) || QDir::cleanPath(known) == QDir::cleanPath(path))
            return true;
    }
    return false;
}

} // namespace

DocumentController::DocumentController(QObject *parent)
    : QObject(parent)
    , m_questions(std::make_unique<DocumentQuestions>())
{
    DocumentRegistry *registry = DocumentRegistry::instance();
    for (Document *document : registry->documents())
        follow(document);
    connect(registry, &DocumentRegistry::documentAdded, this, &DocumentController::follow);
    connect(registry, &DocumentRegistry::documentRemoved, this, [this](Document *document) {
        m_offered.remove(document);
        m_told.remove(document);
        m_gone.remove(document);
        m_heldChanges.remove(document);
    });
    // What another program did while the user was elsewhere is seen on coming back.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        checkFiles();
                });
    }
}

DocumentController::~DocumentController() = default;

DocumentController *DocumentController::instance()
{
    // Goes with the application (a test may make another).
    if (!g_controller)
        g_controller = new DocumentController(QCoreApplication::instance());
    return g_controller;
}

void DocumentController::setQuestions(std::unique_ptr<DocumentQuestions> questions)
{
    m_questions = questions ? std::move(questions) : std::make_unique<DocumentQuestions>();
}

SavePlan::Pack DocumentController::activePack()
{
    SavePlan::Pack pack;
    pack.id = EditorContext::instance()->activeProjectId();
    pack.path = EditorContext::instance()->activeProjectPath();
    pack.binary = ContentPackRegistry()->value(pack.id).binary;
    return pack;
}

void DocumentController::follow(Document *document)
{
    // The watch compares once a burst of events is over, when a rename of the editor's own has
    // long been followed by its documents: a file gone is gone.
    connect(document, &Document::fileChangedOnDisk, this,
            [this, document] { noticeChange(document); });
    // Once written, nothing told of the file holds any more (a deleted one is back).
    connect(document, &Document::saved, this, [this, document] { settle(document); });
}

bool DocumentController::save(Document *document, QWidget *parent, const QString &heading,
                              const std::function<bool()> &confirm)
{
    return document && write(document, QString(), parent, heading, confirm);
}

bool DocumentController::saveAs(Document *document, const QString &target, QWidget *parent,
                                const QString &heading, const std::function<bool()> &confirm)
{
    return document && !target.isEmpty() && write(document, target, parent, heading, confirm);
}

bool DocumentController::write(Document *document, const QString &asked, QWidget *parent,
                               const QString &heading, const std::function<bool()> &confirm)
{
    const SavePlan::Pack pack = activePack();
    // The editor's own pack: the documents' target rules place files in it.
    if (pack.path.isEmpty() && asked.isEmpty()) {
        m_questions->refuse(
            tr("No active Content Pack!"),
            tr("You must have a Content Pack loaded to save a %1.").arg(document->kind()), parent);
        return false;
    }
    SavePlan plan = document->planSave(pack, asked);
    if (!asked.isEmpty() && plan.refusal.isEmpty()) {
        // A save as goes where the user said, and replaces what would build over that file.
        plan.target = QDir::cleanPath(asked);
        plan.renameTo.clear();
        plan.supersedes.clear();
        plan.packId = ContentIndex::packOfPath(plan.target);
        plan.conflicts = ContentIndex::instance()->conflictsForWrite(
            plan.target, nullptr, ContentIndex::identifierOf(QFileInfo(plan.target).fileName()),
            document->filePath());
        // The files written beside it are new choices too, but for those the document has.
        for (const QString &path : std::as_const(plan.alsoWritten)) {
            QString own;
            for (const Document::File &file : document->files()) {
                if (contains({ file.path }, path))
                    own = file.path;
            }
            plan.conflicts += ContentIndex::instance()->conflictsForWrite(
                path, nullptr, ContentIndex::identifierOf(QFileInfo(path).fileName()), own);
        }
    }
    // The pack first: nothing about the document matters where it cannot be written.
    if (!plan.packId.isEmpty()) {
        if (!mayWriteInto(plan.packId, document->kind(), parent))
            return false;
        // Another pack's content stays as it is (its file, or its archive's entry): the save
        // makes the pack's own copy.
        if (!document->packId().isEmpty() && document->packId() != plan.packId
            && !m_questions->askCopyIntoPack(*document, parent))
            return false;
    }
    if (confirm && !confirm())
        return false;
    if (!plan.refusal.isEmpty()) {
        m_questions->refuse(plan.refusalTitle, plan.refusal, parent);
        return false;
    }
    if (plan.target.isEmpty()) {
        m_questions->tellSaveFailure(
            SaveResult::failure(QString(), tr("the document has no file to save to")), heading,
            parent);
        return false;
    }

    // The files the save writes over, removes or renames that are no longer as the document
    // read them: asked once, then saved over as they are now.
    const bool ownTarget = QDir::cleanPath(plan.target) == document->filePath();
    QStringList touched { plan.target };
    touched << plan.supersedes << plan.alsoWritten;
    if (!plan.renameTo.isEmpty())
        touched << document->filePath();
    QStringList changed;
    for (const QString &path : document->filesChangedOnDisk()) {
        if ((ownTarget && asked.isEmpty()) || contains(touched, path))
            changed << path;
    }
    if (!changed.isEmpty()) {
        if (!m_questions->askSaveOverChanged(changed, parent))
            return false;
        for (const QString &path : std::as_const(changed))
            document->recordFile(path);
    }

    if (!plan.renameTo.isEmpty()) {
        if (!plan.conflicts.isEmpty()) {
            m_questions->refuseRename(plan.renameTo, plan.conflicts, parent);
            return false;
        }
    } else {
        if (!m_questions->askReplace(plan.what, plan.conflicts, plan.replaceTitle, parent))
            return false;
        const QFileInfo target(plan.target);
        const bool listed = std::any_of(plan.conflicts.cbegin(), plan.conflicts.cend(),
                                        [&plan](const ContentIndexEntry &entry) {
                                            return IsSameFile(entry.path, plan.target);
                                        });
        // A folder in the way is no file to replace: the write tells why it fails.
        if (!asked.isEmpty() && !ownTarget && (target.isFile() || target.isSymLink()) && !listed
            && !m_questions->askOverwrite(plan.target, parent))
            return false;
    }

    ContentIndex *index = ContentIndex::instance();
    QString written = plan.target;
    m_lastRename = ContentRenameResult();
    if (!plan.renameTo.isEmpty()) {
        // A rename plus a save: the rename is a step of the document's history (Undo puts the
        // files back), and the save writes the content where the rename put the file.
        const std::unique_ptr<google::protobuf::Message> content = document->contentForRename();
        NameRename rename = NameService::instance()->rename(
            document, NameRef::file(document->filePath()), plan.renameTo, content.get());
        const ContentRenameResult renamed = rename.file;
        if (!renamed.ok) {
            NameService::push(&rename);
            m_questions->tellSaveFailure(
                SaveResult::failure(plan.target, ContentRename::describe(renamed)), heading,
                parent);
            return false;
        }
        document->followRename(renamed.record, false);
        written = renamed.newPath;
        m_lastRename = renamed;
        const SaveResult result = document->save();
        NameService::push(&rename);
        if (!result) {
            m_questions->tellSaveFailure(result, heading, parent);
            return false;
        }
    } else {
        const SaveResult result = document->save(plan.target);
        if (!result) {
            m_questions->tellSaveFailure(result, heading, parent);
            return false;
        }
        // What would build over the files just written goes, where the user agreed to replace
        // it, and so does what the file makes redundant.
        QStringList allWritten { written };
        allWritten << plan.alsoWritten;
        for (const QString &file : std::as_const(allWritten)) {
            const QString output = ContentIndex::outputNameOf(file);
            for (const ContentIndexEntry &other : plan.conflicts) {
                if (other.packId == plan.packId && other.outputName == output && other.writable()
                    && !allWritten.contains(other.path) && !IsSameFile(other.path, file)
                    && RemoveFile(other.path))
                    index->removeFile(other.path);
            }
        }
        for (const QString &file : std::as_const(plan.alsoWritten))
            index->updateFile(file);
        for (const QString &path : plan.supersedes) {
            if (!IsSameFile(path, written) && RemoveFile(path))
                index->removeFile(path);
        }
    }
    index->updateFile(written);
    // From now on the document is the copy in the pack saved into.
    if (!plan.packId.isEmpty() && plan.packId != document->packId())
        document->setPack(plan.packId);
    emit documentSaved(document);
    return true;
}

bool DocumentController::mayWriteInto(const QString &packId, const QString &kind, QWidget *parent)
{
    if (packId.isEmpty()) {
        m_questions->refuse(tr("No active Content Pack!"),
                            tr("You must have a Content Pack loaded to save a %1.").arg(kind),
                            parent);
        return false;
    }
    if (!IsContentPackWritable(packId, false)) {
        m_questions->refuse(tr("Read-Only Content Pack"),
                            tr("Saving data is disabled for Read-Only Content Packs."), parent);
        return false;
    }
    return true;
}

bool DocumentController::close(Document *document, QWidget *parent,
                               const std::function<bool()> &save)
{
    if (!document || !document->isModified())
        return true;
    switch (m_questions->askClose(*document, parent)) {
    case DocumentQuestions::CloseAnswer::Save:
        return save ? save() : this->save(document, parent);
    case DocumentQuestions::CloseAnswer::Discard:
        return true;
    case DocumentQuestions::CloseAnswer::Cancel:
        break;
    }
    return false;
}

void DocumentController::discard(Document *document)
{
    if (!document || !document->isModified())
        return;
    QUndoStack *stack = document->undoStack();
    if (!document->neverSaved() && stack->cleanIndex() >= 0) {
        stack->setIndex(stack->cleanIndex());
        return;
    }
    QString why;
    if (!document->filePath().isEmpty()) {
        DocumentRegistry::instance()->letGo(document);
        document->reload(&why);
    }
}

bool DocumentController::reload(Document *document, QWidget *parent)
{
    if (!document)
        return false;
    // Unsaved edits are the user's: asked about first.
    if (hasOwnEdits(document)) {
        switch (m_questions->askReload(*document, parent)) {
        case DocumentQuestions::ReloadAnswer::Reload:
            break;
        case DocumentQuestions::ReloadAnswer::KeepMine:
            keepMine(document);
            return false;
        case DocumentQuestions::ReloadAnswer::Cancel:
            return false;
        }
    }
    return readAgain(document, parent);
}

bool DocumentController::readAgain(Document *document, QWidget *parent)
{
    QString why;
    // One step over the edits, which Undo brings back; the renames tied to it reach its files
    // first, as a closed document's do.
    if (!document->reloadAsStep(&why)) {
        m_questions->refuse(tr("Reload"),
                            tr("%1 could not be read again: %2\nWhat is open stays as it was.")
                                .arg(ContentRename::shownPath(document->filePath()), why),
                            parent);
        return false;
    }
    settle(document);
    return true;
}

bool DocumentController::hasOwnEdits(const Document *document)
{
    // A file gone from disk alone makes no edits.
    return document->neverSaved() || !document->undoStack()->isClean();
}

void DocumentController::keepMine(Document *document)
{
    for (const QString &path : document->filesChangedOnDisk())
        document->recordFile(path);
    // No step of the history is what the file holds now: every one is unsaved.
    document->undoStack()->resetClean();
    settle(document);
}

void DocumentController::settle(Document *document)
{
    m_offered.remove(document);
    m_gone.remove(document);
    if (m_told.remove(document))
        emit diskChanged(document, DiskChange::Settled);
}

void DocumentController::checkFiles()
{
    DocumentRegistry::instance()->watchAgain();
    for (Document *document : DocumentRegistry::instance()->documents())
        noticeChange(document);
}

bool DocumentController::takeBack(Document *document)
{
    const auto found = m_gone.find(document);
    if (found == m_gone.end())
        return false;
    found->removeIf([document](const Document::File &file) {
        if (!file.stamp.stillMatches(file.path))
            return false;
        document->recordFile(file.path, file.stamp);
        return true;
    });
    if (!found->isEmpty())
        return false;
    m_gone.erase(found);
    return true;
}

DocumentController::ReloadHold::ReloadHold(Document *document)
    : m_key(document)
    , m_document(document)
{
    if (m_key)
        ++instance()->m_holds[m_key];
}

DocumentController::ReloadHold::~ReloadHold()
{
    if (!m_key)
        return;
    DocumentController *controller = instance();
    const auto held = controller->m_holds.find(m_key);
    if (held == controller->m_holds.end() || --held.value() > 0)
        return;
    controller->m_holds.erase(held);
    if (controller->m_heldChanges.remove(m_key) && m_document)
        controller->noticeChange(m_document);
}

void DocumentController::noticeChange(Document *document)
{
    if (m_holds.contains(document)) {
        m_heldChanges.insert(document);
        return;
    }
    // Deleted, and written again as it was (a checkout, a save by delete and write): the
    // deletion is taken back, and nothing else happened.
    if (takeBack(document) && document->filesChangedOnDisk().isEmpty()) {
        document->markOnDisk();
        settle(document);
        return;
    }
    // A touch, or a change put back, is no change.
    const QStringList changed = document->filesChangedOnDisk();
    if (changed.isEmpty())
        return;
    const bool gone = std::none_of(changed.cbegin(), changed.cend(),
                                   [](const QString &path) { return QFileInfo::exists(path); });
    if (gone) {
        // As they were, should they come back so.
        QList<Document::File> &kept = m_gone[document];
        for (const Document::File &file : document->files()) {
            if (file.stamp.exists && changed.contains(file.path))
                kept.append(file);
        }
        document->markNotOnDisk();
        m_offered.remove(document);
        m_told.insert(document);
        emit diskChanged(document, DiskChange::Deleted);
        return;
    }
    if (!hasOwnEdits(document)) {
        QString why;
        DocumentRegistry::instance()->letGo(document);
        if (document->reload(&why)) {
            m_offered.remove(document);
            m_gone.remove(document);
            m_told.insert(document);
            emit diskChanged(document, DiskChange::Reloaded);
            return;
        }
    }
    // The same change is offered once.
    if (m_offered.value(document) == changed)
        return;
    m_offered.insert(document, changed);
    m_told.insert(document);
    emit diskChanged(document, DiskChange::Changed);
}
