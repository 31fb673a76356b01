#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct zip;
struct zip_source;

// Writes zip archives. Nothing reaches the archive file before closeArchive(), which
// completes it; an archive that is discarded or fails to close leaves no file behind.
class Zip
{
public:
    enum ErrorCode {
        Ok = 0,
        NoOpenArchive, // no archive is being written
        OpenFailed, // the archive file could not be created
        FileNotFound, // the file or folder to add does not exist
        ReadFailed, // a file or folder to add could not be read
        WriteFailed, // the archive could not be written or completed
        InvalidEntryName, // an empty entry name, or one already in the archive
    };

    enum CompressionLevel {
        Store, // no compression
        Deflate, // deflate every file
        AutoFull // store files that are compressed already (images, archives), deflate the rest
    };

    Zip();
    ~Zip(); // discards an archive that was not closed
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;

    // Starts a new archive at the path; an existing file there is replaced when the archive
    // is closed.
    ErrorCode createArchive(const QString &path);
    bool isOpen() const;
    QString archivePath() const;

    // Adds the folder and everything below it under an entry folder of the folder's own name
    // ("Forest/..."). Folders come before files, each in name order; a folder that holds no
    // file directly gets a folder entry of its own; hidden files, system files and symbolic
    // links are left out.
    ErrorCode addDirectory(const QString &path, CompressionLevel level = AutoFull);
    // The same below the entry folder root ("" for the top of the archive).
    ErrorCode addDirectory(const QString &path, const QString &root,
                           CompressionLevel level = AutoFull);
    // Adds one file under the given entry name, with the file's modification time.
    ErrorCode addFile(const QString &path, const QString &entryName,
                      CompressionLevel level = AutoFull);
    // Adds bytes under the given entry name. The name is stored as given.
    ErrorCode addData(const QString &entryName, const QByteArray &data,
                      CompressionLevel level = AutoFull,
                      const QDateTime &lastModified = QDateTime());
    // Adds a folder entry; a missing trailing "/" is added.
    ErrorCode addEmptyDirectory(const QString &entryName);

    // Completes the archive. On failure nothing is written at the path.
    ErrorCode closeArchive();
    // Drops the archive being written without writing anything.
    void discardArchive();

    QString formatError(ErrorCode code) const;
    // The operating system's reason for the last failed create or close; empty when unknown.
    QString systemReason() const { return m_reason; }
    static QString errorText(ErrorCode code);

private:
    ErrorCode addTree(const QString &dirPath, const QString &entryDir, CompressionLevel level);
    ErrorCode addSource(const QString &entryName, zip_source *source, CompressionLevel level,
                        const QDateTime &lastModified);

    zip *m_archive = nullptr;
    QString m_path;
    QString m_reason;
};
