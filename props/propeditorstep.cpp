/*
 * Undo and redo hand the editor a whole saved state, and consecutive edits of one row fold into a
 * single step.
 */
#include "propeditorstep.h"

#include "propeditor.h"

#include <utility>

namespace {

const int RowEditId = 0x70726f70;

} // namespace

PropEditorStep::PropEditorStep(PropEditor *editor, const QString &text, const QString &field,
                               State before, State after)
    : QUndoCommand(text)
    , m_editor(editor)
    , m_field(field)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
}

int PropEditorStep::id() const
{
    return m_field.isEmpty() ? -1 : RowEditId;
}

bool PropEditorStep::mergeWith(const QUndoCommand *other)
{
    // The stack merges only equal ids other than -1, so the cast needs RowEditId unique within it.
    const auto *next = static_cast<const PropEditorStep *>(other);
    if (next->m_editor != m_editor || next->m_field != m_field)
        return false;
    // m_before stays, so one undo reverts the whole run of typing.
    m_after = next->m_after;
    // Typed back to what it was: the step takes nothing back any more.
    setObsolete(m_after == m_before);
    return true;
}

void PropEditorStep::undo()
{
    m_editor->restoreState(m_before);
}

void PropEditorStep::redo()
{
    // push() calls redo() at once; clearing the flag lets later calls restore.
    if (std::exchange(m_done, false))
        return;
    m_editor->restoreState(m_after);
}
