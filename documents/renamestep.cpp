#include "renamestep.h"

#include "contentindex.h"
#include "document.h"
#include "documentregistry.h"
#include "editorcontext.h"
#include "filechangesstep.h"

#include <algorithm>

#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QUndoStack>

namespace {

std::function<bool(const QStringList &)> &putBackQuestion()
{
    static std::function<bool(const QStringList &)> question;
    return question;
}

std::function<void(const SaveResult &)> &failureReport()
{
    static std::function<void(const SaveResult &)> report;
    return report;
}

} // namespace

// What one rename did, shared by its step in the origin document and by the steps it made in
// the other open documents.
struct RenameOperation : DocumentTie
{
    struct Part
    {
        QPointer<Document> document;
        QString filePath; // the document's file, whose names follow once it is closed
        const QUndoCommand *command = nullptr; // null once the part went its own way
        int index = -1;
        // The document let go of its content: its files are among the record's.
        bool letGo = false;
        // Its files as the packs saw them (they may be closed by the time it lets go).
        QList<ContentRename::HeldFile> files;
    };

    ContentRenameRecord record;
    QPointer<Document> origin;
    // The origin holds the renamed file and follows it whole in memory (a rename from a dock
    // of a file open in its editor), rather than being an editor that renamed its own file.
    bool originFollows = false;
    const QUndoCommand *originStep = nullptr;
    // Where the step stands when no document holds it (a dock's rename).
    QPointer<QUndoStack> ownStack;
    QList<Part> parts;
    bool done = true;
    bool running = false;

    // Whether the command of the part is the next the document's stack undoes (back) or
    // redoes.
    static bool nextOnStack(const Part &part, bool back)
    {
        const QUndoStack *stack = part.document->undoStack();
        return part.command && stack->command(part.index) == part.command
            && stack->index() == (back ? part.index + 1 : part.index);
    }

    // Moves the files and every document to the other side of the rename. source: the part
    // whose stack already moved (-1: the origin's step). False when the files could not be
    // moved: everything stays on the side it was, the source's stack put back there.
    bool run(bool back, int source)
    {
        if (running || done == !back)
            return true;
        running = true;
        QStringList closed;
        for (const Part &part : std::as_const(parts)) {
            if (!part.document && !part.letGo)
                closed << part.filePath;
        }
        const ContentRenameResult result =
            ContentRename::replay(record, back, putBackQuestion(), closed);
        if (!result.ok) {
            const SaveResult failure = SaveResult::failure(result.failedPath, result.error);
            if (failureReport())
                failureReport()(failure);
            else
                qWarning().noquote()
                    << "The rename could not be undone:" << failure.path << failure.reason;
            // The part's document moved on its own history: it goes back to the side the
            // files are still on.
            if (source >= 0 && parts.at(source).document) {
                const Part &part = parts.at(source);
                part.document->undoStack()->setIndex(back ? part.index + 1 : part.index);
            }
            running = false;
            return false;
        }
        done = !back;
        // The record as the replay left it: the files whose other changes it kept.
        const ContentRenameRecord &followed = result.record;
        if (origin && originFollows)
            origin->restampRewritten(followed, back);
        EditorContext::refreshContentPackSoon();
        const QString from = back ? record.newIdentifier : record.oldIdentifier;
        const QString to = back ? record.oldIdentifier : record.newIdentifier;
        for (int i = int(parts.size()) - 1; i >= 0; --i) {
            Part &part = parts[i];
            if (i == source || !part.document || part.letGo)
                continue;
            QUndoStack *stack = part.document->undoStack();
            if (nextOnStack(part, back)) {
                back ? stack->undo() : stack->redo();
                continue;
            }
            // Edited since: the names follow as a step of its own.
            part.command = nullptr;
            if (auto *holder = dynamic_cast<NameHolder *>(part.document.data())) {
                const bool unqualified = ContentIndex::instance()->resolvingPack(
                                             part.document->packId(), record.suffix, to)
                    == record.packId;
                holder->renameNames(ContentRename::stepText(from, to), record.suffix, from, to,
                                    record.packId, unqualified);
                if (!record.oldObjectId.isEmpty())
                    holder->renameObjectIds(ContentRename::stepText(from, to), record.suffix,
                                            back ? record.newObjectId : record.oldObjectId,
                                            back ? record.oldObjectId : record.newObjectId);
            }
        }
        if (QUndoStack *stack = origin ? origin->undoStack() : ownStack.data();
            stack && source != -1) {
            const int at = stack->index() - (back ? 1 : 0);
            if (stack->command(at) == originStep)
                back ? stack->undo() : stack->redo();
            else if (origin)
                stack->resetClean(); // what it holds is no longer what its file holds
        }
        if (origin) {
            if (originFollows)
                origin->followOwnRename(followed, back);
            else
                origin->followRename(followed, back);
        }
        running = false;
        return true;
    }

    // A file the document gained since (Save As) follows the rename as its first files do.
    void noteFiles(Document *document)
    {
        for (Part &part : parts) {
            if (part.document.data() != document || part.letGo)
                continue;
            for (const Document::File &file : document->files()) {
                const bool known = std::any_of(part.files.cbegin(), part.files.cend(),
                                               [&file](const ContentRename::HeldFile &held) {
                                                   return held.path == file.path;
                                               });
                if (known)
                    continue;
                // A new file the index may not know yet.
                ContentIndex::instance()->updateFile(file.path);
                part.files << ContentRename::heldFile(record, file.path);
            }
        }
    }

    // The files of a document that took the rename in memory and lets go of it unsaved get
    // the names of the side the rename stands on; undo and redo then put them as files.
    void lettingGo(Document *document) override
    {
        QStringList recorded;
        for (const ContentRenameFileChange &change : std::as_const(record.files))
            recorded << change.path;
        for (Part &part : parts) {
            if (part.document.data() != document || part.letGo)
                continue;
            part.letGo = true;
            part.command = nullptr;
            for (const ContentRename::HeldFile &file : std::as_const(part.files)) {
                if (recorded.contains(file.path))
                    continue;
                ContentRenameFileChange change;
                QString error;
                if (ContentRename::followInFile(record, !done, file, &change, &error)) {
                    record.files << change;
                    recorded << file.path;
                } else if (!error.isEmpty()) {
                    const SaveResult failure = SaveResult::failure(file.path, error);
                    if (failureReport())
                        failureReport()(failure);
                    else
                        qWarning().noquote()
                            << "The names could not follow the rename:" << failure.path
                            << failure.reason;
                }
            }
        }
    }
};

namespace {

// Undoing or redoing a part in its own document takes the whole rename with it.
void watchPart(const std::shared_ptr<RenameOperation> &operation, int i)
{
    Document *document = operation->parts.at(i).document;
    QUndoStack *stack = document->undoStack();
    QObject::connect(stack, &QUndoStack::indexChanged, document, [operation, i, stack](int index) {
        const RenameOperation::Part &part = operation->parts.at(i);
        if (operation->running || !part.command || stack->command(part.index) != part.command)
            return;
        if (operation->done && index <= part.index)
            operation->run(true, i);
        else if (!operation->done && index > part.index)
            operation->run(false, i);
    });
}

} // namespace

RenameStep::RenameStep(std::shared_ptr<RenameOperation> operation)
    : QUndoCommand(
        ContentRename::stepText(operation->record.oldIdentifier, operation->record.newIdentifier))
    , m_operation(std::move(operation))
{
}

RenameStep::~RenameStep() = default;

void RenameStep::setQuestions(std::function<bool(const QStringList &)> putBackWhole,
                              std::function<void(const SaveResult &)> failed)
{
    putBackQuestion() = std::move(putBackWhole);
    failureReport() = std::move(failed);
}

std::unique_ptr<RenameStep> RenameStep::rename(Document *origin, const QString &path,
                                               const QString &newIdentifier,
                                               const google::protobuf::Message *newContent,
                                               ContentRenameResult *result)
{
    // Files another program added or removed while the window stayed active are renamed too.
    ContentIndex::instance()->rescanPacks();
    // The steps the rename adds to the other documents are found on their stacks.
    struct Before
    {
        QPointer<Document> document;
        int index;
    };
    // A file open in a document that did not ask for the rename: that document follows it,
    // and the rename is a step of its history.
    const bool follows = !origin;
    QStringList ownerFiles;
    if (follows) {
        origin = DocumentRegistry::instance()->find(path);
        if (origin) {
            for (const Document::File &file : origin->files())
                ownerFiles << file.path;
        }
    }
    QList<Before> before;
    for (Document *document : DocumentRegistry::instance()->documents()) {
        if (document != origin)
            before.append({ document, document->undoStack()->index() });
    }
    *result = ContentRename::renameFile(path, newIdentifier, newContent, ownerFiles);
    if (result->record.files.isEmpty())
        return nullptr;
    if (follows && origin)
        origin->restampRewritten(result->record, false);

    auto operation = std::make_shared<RenameOperation>();
    operation->record = result->record;
    operation->origin = origin;
    operation->originFollows = follows && origin;
    const std::weak_ptr<RenameOperation> weak = operation;
    for (const Before &was : std::as_const(before)) {
        if (!was.document)
            continue;
        const QUndoStack *stack = was.document->undoStack();
        if (was.index < stack->index()) {
            Document *document = was.document;
            QObject::connect(document, &Document::saved, document, [weak, document] {
                if (const std::shared_ptr<RenameOperation> known = weak.lock())
                    known->noteFiles(document);
            });
        }
        for (int i = was.index; i < stack->index(); ++i) {
            QList<ContentRename::HeldFile> files;
            for (const Document::File &file : was.document->files())
                files << ContentRename::heldFile(result->record, file.path);
            operation->parts.append(
                { was.document, was.document->filePath(), stack->command(i), i, false, files });
            watchPart(operation, int(operation->parts.size()) - 1);
            DocumentRegistry::instance()->tie(was.document, operation);
        }
    }
    return std::unique_ptr<RenameStep>(new RenameStep(std::move(operation)));
}

void RenameStep::push(std::unique_ptr<RenameStep> step)
{
    if (!step)
        return;
    RenameOperation &operation = *step->m_operation;
    Document *origin = operation.origin;
    if (!origin) {
        // A step of its own: no document holds it, and closing them leaves it.
        operation.ownStack = DocumentRegistry::instance()->fileSteps();
        operation.originStep = step.get();
        operation.ownStack->push(step.release());
        return;
    }
    QUndoStack *stack = origin->undoStack();
    const bool saved = stack->isClean() && !origin->neverSaved();
    // The save after the rename may have written the renamed file again: that is the state
    // an undo expects to find.
    if (saved) {
        for (ContentRenameFileChange &change : operation.record.files) {
            QFile file(change.path);
            if (change.path == operation.record.newPath && file.open(QIODevice::ReadOnly)) {
                change.existsAfter = true;
                change.after = file.readAll();
            }
        }
    }
    operation.originStep = step.get();
    stack->push(step.release());
    if (saved)
        stack->setClean();
    // Undo takes the rename back from where it was asked for, a dock (which has no history of
    // its own) too.
    DocumentRegistry::instance()->handUndoTo(origin);
}

void RenameStep::undo()
{
    if (m_holding)
        return;
    if (!m_operation->run(true, -1)) {
        holdPlace(true);
        return;
    }
    keepClean(true);
}

void RenameStep::redo()
{
    // Pushed after the rename was made: a document that follows it takes it now.
    if (m_first) {
        m_first = false;
        if (m_operation->originFollows && m_operation->origin)
            m_operation->origin->followOwnRename(m_operation->record, false);
        return;
    }
    if (m_holding)
        return;
    if (!m_operation->run(false, -1)) {
        holdPlace(false);
        return;
    }
    keepClean(false);
}

void RenameStep::holdPlace(bool back)
{
    // The files did not move: once the history has moved past the step (one step, or a jump of
    // many), it goes back to where the step still stands.
    FileChangesStep::holdPlace(this, back, &m_holding);
}

void RenameStep::keepClean(bool back)
{
    // A document that follows its file agrees with the disk on both sides of the step: one
    // saved on one side is saved on the other.
    Document *document = m_operation->originFollows ? m_operation->origin.data() : nullptr;
    if (!document || m_operation->done == back)
        return;
    QUndoStack *stack = document->undoStack();
    const int at = stack->index();
    if (stack->cleanIndex() != at)
        return;
    // The stack moves its index once the command returns: the clean mark follows it then.
    QObject::connect(
        stack, &QUndoStack::indexChanged, document,
        [stack, at, back](int index) {
            if (index == (back ? at - 1 : at + 1))
                stack->setClean();
        },
        Qt::SingleShotConnection);
}
