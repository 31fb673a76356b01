/*
 * Makes changes to closed files undoable. A step keeps its list of changes and hands it to
 * ContentRename in either direction, while the window's two callbacks, shared by all steps, answer
 * the question and tell of failures. When files cannot be put, holdPlace waits for the history to
 * move past the step and moves it back, with a flag that keeps the step idle meanwhile.
 */
#include "filechangesstep.h"

#include "documentregistry.h"
#include "editorcontext.h"

#include <QDebug>
#include <QUndoGroup>
#include <QUndoStack>

namespace {

// What the window set: the question before writing over a changed file, and the failure box.
struct Questions
{
    std::function<bool(const QStringList &)> writeOver;
    std::function<void(const QList<SaveResult> &, const QString &)> failed;
};

// Built at the first call, with both callbacks empty until setQuestions fills them.
Questions &questions()
{
    static Questions set;
    return set;
}

// Searches depth first: the command itself, then what it carries, then its children, so a step
// inside a carried command's child is found too.
bool holds(const QUndoCommand *command, const QUndoCommand *step)
{
    if (!command)
        return false;
    if (command == step)
        return true;
    if (const auto *carrier = dynamic_cast<const CarriedStep *>(command);
        carrier && holds(carrier->carried(), step))
        return true;
    for (int i = 0; i < command->childCount(); ++i) {
        if (holds(command->child(i), step))
            return true;
    }
    return false;
}

} // namespace

void FileChangesStep::setQuestions(
    std::function<bool(const QStringList &)> writeOver,
    std::function<void(const QList<SaveResult> &, const QString &)> failed)
{
    questions() = { std::move(writeOver), std::move(failed) };
}

ContentRenameResult FileChangesStep::putBack(const QList<ContentRenameFileChange> &changes,
                                             bool back)
{
    const ContentRenameResult result = ContentRename::putBack(changes, back, questions().writeOver);
    // Hangs on changedFiles and not on ok, so files changed before a failure count too.
    if (!result.changedFiles.isEmpty())
        EditorContext::refreshContentPackSoon();
    if (!result.ok)
        tellFailure(SaveResult::failure(result.failedPath, result.error));
    return result;
}

void FileChangesStep::tellFailure(const SaveResult &failure, const QString &heading)
{
    tellFailure(QList<SaveResult> { failure }, heading);
}

void FileChangesStep::tellFailure(const QList<SaveResult> &failures, const QString &heading)
{
    if (questions().failed) {
        questions().failed(failures, heading);
        return;
    }
    for (const SaveResult &failure : failures)
        qWarning().noquote() << (heading.isEmpty()
                                     ? QStringLiteral("The files could not be put back:")
                                     : heading)
                             << failure.path << failure.reason;
}

FileChangesStep::FileChangesStep(QList<ContentRenameFileChange> changes, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_changes(std::move(changes))
{
}

void FileChangesStep::pushOwn(const QString &text, QList<ContentRenameFileChange> changes)
{
    if (changes.isEmpty())
        return;
    auto *step = new FileChangesStep(std::move(changes));
    step->setText(text);
    // The push calls redo at once, which m_first turns into nothing, as the files are already
    // changed. The stack owns the step from here.
    DocumentRegistry::instance()->fileSteps()->push(step);
}

void FileChangesStep::holdPlace(const QUndoCommand *step, bool back, bool *holding)
{
    DocumentRegistry *registry = DocumentRegistry::instance();
    QList<QUndoStack *> stacks = registry->undoGroup()->stacks();
    stacks << registry->fileSteps();
    for (QUndoStack *stack : std::as_const(stacks)) {
        int place = -1;
        for (int i = 0; i < stack->count() && place < 0; ++i) {
            if (holds(stack->command(i), step))
                place = i;
        }
        if (place < 0)
            continue;
        // The stack moves its index once the command returns (a jump of many steps, past
        // it): the history stops where the step still stands as it was.
        const int at = back ? place + 1 : place;
        // With the step at place 2, undoing it moves the index from 3 to 2; at is 3, so
        // setIndex(3) redoes it. Redoing moves the index from 2 to 3; at is 2, so setIndex(2)
        // undoes it. The single shot keeps the signal from setIndex from coming back here. holding
        // must stay valid until the index changes.
        QObject::connect(
            stack, &QUndoStack::indexChanged, stack,
            [stack, at, back, holding](int index) {
                if (back ? index >= at : index <= at)
                    return;
                *holding = true;
                stack->setIndex(at);
                *holding = false;
            },
            Qt::SingleShotConnection);
        return;
    }
}

void FileChangesStep::undo()
{
    put(true);
}

void FileChangesStep::redo()
{
    if (m_first) {
        m_first = false;
        return;
    }
    put(false);
}

void FileChangesStep::put(bool back)
{
    // The run that holdPlace causes only moves the index; without this return it would put the
    // files the other way.
    if (m_holding)
        return;
    if (!putBack(m_changes, back).ok)
        holdPlace(this, back, &m_holding);
}
