#pragma once

#include "contentrename.h"

#include <functional>

#include <QList>
#include <QString>

class QUndoCommand;

// The one delete of a pack's content file that the docks and editors offer: the rules that
// refuse it, and the one undoable step that takes the file away with the rewrites that go with
// it. Undo puts back what it removed and rewrote, unless something wrote the files since
// (ContentRename's stamps ask first).
class FileDelete
{
public:
    // Why the file cannot be deleted, empty when it can: an archive's or read-only pack's file,
    // a conversation or scene of a pack other than the active one (the story's), a file that
    // lies outside its pack.
    static QString refusal(const QString &path);

    // Where a delete's step goes: pushes the files' step (the caller's own steps beside it, as
    // one macro) on the history where the user made the delete.
    using PushStep = std::function<void(QUndoCommand *filesStep)>;

    // Deletes the file at path, after the rewrites already made (changes, each noted before it
    // was written), as one step named text: through pushInto when given, else on the history
    // of the steps no document holds. A link is removed for good: it is no content to put
    // back. Either the file goes with its rewrites or neither does: refused (*problem says
    // why, for the caller to tell) or not removed (*problem empty: the file and the system's
    // reason were told in the one failed-save box), the rewrites are put back, and stay as a
    // step only where they cannot be (told in that box too).
    static bool remove(const QString &path, const QString &text,
                       QList<ContentRenameFileChange> changes, QString *problem,
                       const PushStep &pushInto = {});

    // The step of rewrites alone (a delete that kept its file), pushed as remove pushes it.
    static void push(const QString &text, QList<ContentRenameFileChange> changes,
                     const PushStep &pushInto = {});
};
