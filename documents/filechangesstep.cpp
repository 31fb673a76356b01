#include "filechangesstep.h"

#include "documentregistry.h"
#include "editorcontext.h"

#include <QDebug>
#include <QUndoStack>

namespace {

// What the window set: the question before writing over a changed file, and the failure box.
struct Questions
{
    std::function<bool(const QStringList &)> writeOver;
    std::function<void(const SaveResult &)> failed;
};

Questions &questions()
{
    static Questions set;
    return set;
}

} // namespace

void FileChangesStep::setQuestions(std::function<bool(const QStringList &)> writeOver,
                                   std::function<void(const SaveResult &)> failed)
{
    questions() = { std::move(writeOver), std::move(failed) };
}

ContentRenameResult FileChangesStep::putBack(const QList<ContentRenameFileChange> &changes,
                                             bool back)
{
    const ContentRenameResult result = ContentRename::putBack(changes, back, questions().writeOver);
    if (!result.changedFiles.isEmpty())
        EditorContext::refreshContentPackSoon();
    if (!result.ok)
        tellFailure(SaveResult::failure(result.failedPath, result.error));
    return result;
}

void FileChangesStep::tellFailure(const SaveResult &failure)
{
    if (questions().failed)
        questions().failed(failure);
    else
        qWarning().noquote() << "The files could not be put back:" << failure.path
                             << failure.reason;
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
    DocumentRegistry::instance()->fileSteps()->push(step);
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
    putBack(m_changes, back);
}
