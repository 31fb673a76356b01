/*
 * Brings a recovery copy back into a document over its original file, discards the copy and then
 * shows the view. The general function drives these steps through the callbacks of a
 * RecoveredEditor; the overload for one-message documents fills in those callbacks and hands on.
 * Those callbacks hold the document by reference and all run before the call returns.
 */
#include "documentreopen.h"

#include "messagedocument.h"
#include "recoverystore.h"

#include <google/protobuf/message.h>
#include <memory>

#include <QFileInfo>

bool ReopenRecovered(Document &document, const RecoveryCopy &copy, const RecoveredEditor &editor,
                     QString *why)
{
    document.setPack(copy.packId, copy.packPath);
    const QString original = copy.originalPath();
    QString unread;
    // Tested left to right, so load only sees an existing file. Its reason in unread is dropped: a
    // failed read leads to a new document.
    if (original.isEmpty() || !QFileInfo(original).isFile() || !editor.load
        || !editor.load(original, &unread))
        editor.makeNew(original);
    if (editor.prepare)
        editor.prepare();
    if (!document.recover(copy, why))
        return false;
    // Before the view waits for the user: a crash meanwhile finds the document's own copy.
    if (RecoveryStore *store = RecoveryStore::instance())
        store->discardCopy(copy.path);
    if (editor.show)
        editor.show();
    return true;
}

bool ReopenRecovered(MessageDocument &document, const RecoveryCopy &copy,
                     const std::function<void()> &show, QString *why,
                     const std::function<void()> &prepare)
{
    RecoveredEditor editor;
    editor.load = [&document](const QString &file, QString *unread) {
        return document.load(file, unread);
    };
    editor.makeNew = [&document](const QString &file) {
        const std::unique_ptr<google::protobuf::Message> empty(document.message().New());
        document.setNew(*empty, file);
    };
    editor.prepare = prepare;
    editor.show = show;
    return ReopenRecovered(document, copy, editor, why);
}
