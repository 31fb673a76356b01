#pragma once

#include "filestamp.h"
#include "saveresult.h"

#include <memory>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

class QSaveFile;

namespace google::protobuf {
class Message;
}

// The files of one save, written together: each goes to a temporary file beside its target,
// and only once every one of them is written are they put in place. A failure leaves every
// target as it was and says which file failed and why, in the system's words.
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

    // Writes and puts in place every file added; the first failure stops it.
    SaveResult commit();
    // The files put in place, with their states as written.
    struct Written
    {
        QString path;
        FileStamp stamp;
    };
    QList<Written> written() const { return m_written; }
    bool isEmpty() const { return m_entries.empty(); }

private:
    struct Entry
    {
        QString path;
        QByteArray bytes;
        QString failure; // why the bytes could not be made
    };
    std::vector<Entry> m_entries;
    QList<Written> m_written;
};
