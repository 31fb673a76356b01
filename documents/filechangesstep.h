#pragma once

#include "contentrename.h"

#include <QList>
#include <QUndoCommand>

// Closed files an edit of an open document changed on disk alongside it (a definition deleted
// with the placed props of the maps), as a child of that edit: Undo puts each file back as it
// was before, redo as the edit left it (ContentRename::noteFile, noteAfter). A file changed by
// anything else since is left as it is, so that no later change is lost. Pushed after the files
// changed: its first redo does nothing.
class FileChangesStep : public QUndoCommand
{
public:
    FileChangesStep(QList<ContentRenameFileChange> changes, QUndoCommand *parent = nullptr);
    // The changes as a step of their own (a dock's delete), on the history of the steps no
    // document holds (DocumentRegistry::fileSteps).
    static void pushOwn(const QString &text, QList<ContentRenameFileChange> changes);

    void undo() override;
    void redo() override;

private:
    void put(bool back);

    QList<ContentRenameFileChange> m_changes;
    bool m_first = true;
};
