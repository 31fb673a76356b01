#include "filechangesstep.h"

#include "editorcontext.h"

FileChangesStep::FileChangesStep(QList<ContentRenameFileChange> changes, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_changes(std::move(changes))
{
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
