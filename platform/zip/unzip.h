#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QIODevice;
struct zip;

// Reads zip archives (also ".cpz" content packs). Entries are listed in ascending order of
// their names; entry names are compared exactly. Names are untrusted: nothing is written to
// disk for an entry whose name could leave the destination folder, and every entry is read
// only up to a size cap, so a small archive cannot fill memory or disk.
class UnZip
{
public:
    enum ErrorCode {
        Ok = 0,
        NoOpenArchive, // no archive is open
        OpenFailed, // the archive file could not be opened
        InvalidArchive, // not a zip archive, or its directory is damaged
        FileNotFound, // no entry of that name
        ReadFailed, // reading the archive failed
        WriteFailed, // writing the extracted data failed
        CreateDirFailed, // a folder for the extracted file could not be made
        InvalidDevice, // the output device is null or not open for writing
        CorruptedEntry, // the entry's data is damaged (checksum, compressed data, size)
        UnsupportedEntry, // encrypted, or compressed with a method that is not supported
        EntryTooLarge, // the entry is larger than the cap for its kind
        UnsafeEntryName, // the entry's name could leave the destination folder
        NotAFile, // the entry is a folder
    };

    enum ExtractionOption {
        ExtractPaths = 0x0, // keep the entry's folders below the destination folder
        SkipPaths = 0x1, // drop the entry's folders: the file lands directly in the folder
    };
    Q_DECLARE_FLAGS(ExtractionOptions, ExtractionOption)

    struct ZipEntry
    {
        QString filename; // the stored name, "/"-separated; folders end with "/"
        bool isFile = true; // false for a folder entry
        qint64 uncompressedSize = 0;
        qint64 compressedSize = 0;
        QDateTime lastModified;
    };

    // Caps on the uncompressed size of an entry that is read or extracted.
    static constexpr qint64 MaxContentEntrySize = 64 * 1024 * 1024;
    static constexpr qint64 MaxImageEntrySize = 256 * 1024 * 1024;

    UnZip();
    ~UnZip();
    UnZip(const UnZip &) = delete;
    UnZip &operator=(const UnZip &) = delete;

    ErrorCode openArchive(const QString &path);
    void closeArchive();
    bool isOpen() const;
    QString archivePath() const;

    // Names of all entries (files and folders), ascending.
    QStringList fileList() const;
    // All entries, ascending by name.
    QList<ZipEntry> entryList() const;
    bool contains(const QString &entry) const;

    // Writes the entry's bytes to an open device. A maxSize of 0 or less means the cap for
    // the entry's kind (sizeLimitFor).
    ErrorCode extractFile(const QString &entry, QIODevice *out, qint64 maxSize = 0);
    // Extracts the entry into a folder (made when missing), keeping or dropping the entry's
    // own folders. The file is written to a temporary file and renamed, replaces an existing
    // file of that name and gets the modification time recorded in the archive.
    ErrorCode extractFile(const QString &entry, const QString &dirPath,
                          ExtractionOptions options = ExtractPaths);
    // Extracts the entry to exactly the given file path (its folder must exist), in the same
    // way; the entry's name plays no part in where it lands.
    ErrorCode extractFileAs(const QString &entry, const QString &filePath);

    QString formatError(ErrorCode code) const;
    static QString errorText(ErrorCode code);

    // Whether a name can be turned into a path below a folder: relative, "/"-separated, no
    // backslash, drive letter, NUL, or empty, "." or ".." component (a folder entry may end
    // with "/").
    static bool isSafeEntryName(const QString &name);
    // The size cap for an entry: images get MaxImageEntrySize, everything else
    // MaxContentEntrySize.
    static qint64 sizeLimitFor(const QString &name);

private:
    struct Entry
    {
        ZipEntry info;
        qint64 index = -1; // position in the archive's central directory
    };

    const Entry *findEntry(const QString &name) const;
    // The entry of a file: NoOpenArchive, FileNotFound or NotAFile when there is none.
    ErrorCode findFileEntry(const QString &name, const Entry **entry) const;
    ErrorCode extractToFile(const Entry &entry, const QString &filePath);

    zip *m_archive = nullptr;
    QString m_path;
    QList<Entry> m_entries; // ascending by name
};

Q_DECLARE_OPERATORS_FOR_FLAGS(UnZip::ExtractionOptions)
