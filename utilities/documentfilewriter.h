#pragma once

#include "filestamp.h"
#include "saveresult.h"

#include <memory>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QSaveFile;

namespace google::protobuf {
class Message;
}

// The files of one save, written together: each goes to a temporary file beside its target,
// and only once every one of them is written are they put in place, the removals last. A
// failure leaves every target as it was and says which file failed and why, in the system's
// words. A document's save and every rewrite of a closed file (a rename, a scene-name edit, a
// delete and their undo) go through it; a file given with the state its writer last saw of it
// is written or removed only while it still holds that state, so that another program's change
// is never lost without the writer's question.
class DocumentFileWriter
{
public:
    DocumentFileWriter();
    ~DocumentFileWriter();
    DocumentFileWriter(const DocumentFileWriter &) = delete;
    DocumentFileWriter &operator=(const DocumentFileWriter &) = delete;

    // The message encoded as text or binary; a message missing required fields fails the save.
    void add(const QString &path, const google::protobuf::Message &message, bool asText);
    void addBytes(const QString &path, const QByteArray &bytes);
    // A copy of another file (an image taken into the pack at the save).
    void addCopy(const QString &path, const QString &source);
    // Removed once every file is in place.
    void addRemoval(const QString &path);
    // The file is written or removed only while it is as seen (FileStamp::withHash of what was
    // read, FileStamp::holding of recorded bytes, an empty stamp for a file that was not there).
    void expect(const QString &path, const FileStamp &seen);
    // The files given to expect that are no longer as seen: changed, made or deleted since.
    QStringList changedOnDisk() const;

    // Writes and puts in place every file added, then removes the removals; the first failure
    // stops it. Nothing at all is written while a file is no longer as expected.
    SaveResult commit();

    // The files put in place, with their states as written.
    struct Written
    {
        QString path;
        FileStamp stamp;
    };
    QList<Written> written() const { return m_written; }
    // The files removed.
    QStringList removed() const { return m_removed; }
    bool isEmpty() const { return m_entries.empty() && m_removals.isEmpty(); }

private:
    struct Entry
    {
        QString path;
        QByteArray bytes;
        QString failure; // why the bytes could not be made
    };
    std::vector<Entry> m_entries;
    QStringList m_removals;
    QList<QPair<QString, FileStamp>> m_expected;
    QList<Written> m_written;
    QStringList m_removed;
};
