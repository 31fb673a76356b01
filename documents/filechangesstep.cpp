#include "filechangesstep.h"

#include "contentindex.h"
#include "editorcontext.h"
#include "fileoperations.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QByteArray contentOf(const QString &path, bool *exists)
{
    QFile file(path);
    *exists = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
    return *exists ? file.readAll() : QByteArray();
}

} // namespace

FileChangesStep::FileChangesStep(QList<ContentRenameFileChange> changes, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_changes(std::move(changes))
{
}

ContentRenameFileChange FileChangesStep::before(const QString &path)
{
    ContentRenameFileChange change;
    change.path = path;
    change.before = contentOf(path, &change.existedBefore);
    return change;
}

void FileChangesStep::after(ContentRenameFileChange *change)
{
    change->after = contentOf(change->path, &change->existsAfter);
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
    ContentIndex *index = ContentIndex::instance();
    bool changed = false;
    for (const ContentRenameFileChange &change : std::as_const(m_changes)) {
        const bool leftExists = back ? change.existsAfter : change.existedBefore;
        const QByteArray &left = back ? change.after : change.before;
        const bool wantExists = back ? change.existedBefore : change.existsAfter;
        const QByteArray &want = back ? change.before : change.after;
        bool exists = false;
        const QByteArray now = contentOf(change.path, &exists);
        if (exists != leftExists || (exists && now != left))
            continue;
        if (wantExists) {
            QSaveFile file(change.path);
            if (!file.open(QIODevice::WriteOnly) || file.write(want) != want.size()
                || !file.commit())
                continue;
        } else if (!RemoveFile(change.path)) {
            continue;
        }
        index->updateFile(change.path);
        changed = true;
    }
    if (changed)
        EditorContext::refreshContentPackSoon();
}
