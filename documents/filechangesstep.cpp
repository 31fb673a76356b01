#include "filechangesstep.h"

#include "documentregistry.h"
#include "editorcontext.h"

#include <QUndoStack>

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
    if (!ContentRename::putBack(m_changes, back).changedFiles.isEmpty())
        EditorContext::refreshContentPackSoon();
}
