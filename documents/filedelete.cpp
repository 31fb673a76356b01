/*
 * Deletes a content file as one undoable step together with rewrites the caller has already made.
 * remove asks refusal first, then takes the file away and pushes the step. If the file stays, the
 * rewrites are put back, and they become a step only when that fails too. push alone chooses
 * between the caller's history and the one for steps no document holds.
 */
#include "filedelete.h"

#include "contentindex.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "filechangesstep.h"
#include "fileoperations.h"
#include "ruravor.pb.h"

#include <QFileInfo>
#include <QObject>
#include <QUndoStack>

QString FileDelete::refusal(const QString &path)
{
    ContentIndex *index = ContentIndex::instance();
    // Updated before the lookup, so the entry does not rest on an earlier state of the index.
    index->updateFile(path);
    const ContentIndexEntry entry = index->entryForPath(path);
    const QString shown = ContentRename::shownPath(path);
    if (!entry.isValid())
        return QObject::tr("%1 is not a content file of the open packs.").arg(shown);
    // The story's conversations and scenes are the active pack's own.
    const bool storyFile = entry.type == ruravor::Conversation::descriptor()
        || entry.type == ruravor::SceneDef::descriptor();
    if (storyFile && entry.packId != EditorContext::instance()->activeProjectId())
        return QObject::tr("Conversations and scenes can only be deleted from the active "
                           "Content Pack.");
    if (!entry.writable()) {
        const QString pack = ContentPackRegistry()->value(entry.packId).name;
        return QObject::tr("The Content Pack \"%1\" cannot be changed.")
            .arg(pack.isEmpty() ? entry.packId : pack);
    }
    // The folder is resolved, not the file: a link is removed itself, never its target.
    const QString root = ResolvedPath(ContentPackRegistry()->value(entry.packId).rootPath);
    const QString folder = ResolvedPath(QFileInfo(path).path());
    // A path that resolves to nothing counts as outside. With the root /packs/a, a file in
    // /packs/a/maps is refused when maps is a link to /other, since its folder then resolves to
    // /other.
    if (root.isEmpty() || folder.isEmpty() || !PathLiesInside(folder, root))
        return QObject::tr("%1 lies outside its Content Pack.").arg(shown);
    return QString();
}

void FileDelete::push(const QString &text, QList<ContentRenameFileChange> changes,
                      const PushStep &pushInto)
{
    if (!pushInto) {
        FileChangesStep::pushOwn(text, std::move(changes));
        return;
    }
    auto *step = new FileChangesStep(std::move(changes));
    step->setText(text);
    pushInto(step);
}

bool FileDelete::remove(const QString &path, const QString &text,
                        QList<ContentRenameFileChange> changes, QString *problem,
                        const PushStep &pushInto)
{
    const QString why = refusal(path);
    // Written on success as well, as an empty string, so the caller can tell a refusal from a
    // removal that failed.
    if (problem)
        *problem = why;
    QString reason;
    bool removed = false;
    if (!why.isEmpty()) {
        // Told by the caller.
    } else if (QFileInfo(path).isSymLink()) {
        // A link adds nothing to changes, so undo brings back the rewrites alone. Without rewrites
        // the list is empty: pushOwn then pushes no step, while pushInto still receives one.
        removed = RemoveFile(path, &reason);
        if (removed)
            ContentIndex::instance()->removeFile(path);
    } else {
        ContentRenameFileChange gone;
        removed = ContentRename::removeFile(path, &gone, &reason);
        if (removed)
            changes.prepend(gone);
    }
    if (removed) {
        push(text, std::move(changes), pushInto);
        return true;
    }
    // All or nothing: the rewrites made for it are put back (a step only if they cannot be).
    const ContentRenameResult putBack = ContentRename::putBack(changes, true);
    if (!putBack.changedFiles.isEmpty())
        EditorContext::refreshContentPackSoon();
    // A refusal is left out, as *problem carries it. A failed removal and a failed put-back can
    // both be in the list and are told together.
    QList<SaveResult> failures;
    if (why.isEmpty())
        failures << SaveResult::failure(path, reason);
    if (!putBack.ok) {
        failures << SaveResult::failure(putBack.failedPath, putBack.error);
        // Keeps the rewrites that are still on disk within reach of undo.
        push(text, std::move(changes), pushInto);
    }
    if (!failures.isEmpty())
        FileChangesStep::tellFailure(
            failures, QObject::tr("%1 could not be deleted.").arg(ContentRename::shownPath(path)));
    return false;
}
