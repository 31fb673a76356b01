#pragma once

#include <QByteArray>
#include <QString>

class UnZip;

// File operations that also work with paths into zip content packs. A path inside an archive
// is the archive's path, "/", and the entry name (".../Forest.zip/Forest/art/tree.png"); such
// paths are recognised by ".zip" or ".cpz" occurring in them (case-sensitive), and nothing is
// ever deleted or written at such a path.

// Deletes a file. True when it is gone or never existed; false for a path into an archive,
// for a folder, or when the deletion fails.
bool RemoveFile(const QString &path);

// Deletes a folder with everything in it. False for a missing folder, a file, a path that
// names an archive, or at the first entry that cannot be deleted. Symbolic links are removed
// themselves, never what they point to. Lets pending events through every 100 entries.
bool RemoveFolder(const QString &path);

// Copies a file, making the destination's folder first. The source may lie inside a ".zip"
// or ".cpz" archive. Never overwrites an existing destination; the destination is written
// to a temporary file and renamed, so a failed copy leaves nothing behind. True when the
// destination was written.
bool CopyFile(const QString &source, const QString &destination);

// The part before the suffix of the first entry name (ascending) that ends with it
// (case-sensitive): "Forest/" for Forest/project.cpack.bytes. Empty when the entry lies at
// the archive's top, when none matches, and for a reader that is null or not open.
QString FindArchivePrefix(UnZip *archive, const QString &suffix);

// The bytes of the entry of exactly this name, read into memory up to the size cap of its
// kind. Empty, with a warning, when it cannot be read.
QByteArray ReadFile(UnZip *archive, const QString &entryPath);

// Zips a folder into an archive whose entries all lie below the folder's own name. The
// archive is written beside the target under a temporary name and replaces the target only
// once it is complete. False, with a warning and no archive written, on any failure.
bool ZipFolder(const QString &folder, const QString &archivePath);

// Makes the folder that holds the file, with all missing parents. True when it exists.
bool MakeFileFolder(const QString &filePath);

// When text ends with oldSuffix (compared with cs), replaces that ending by newSuffix and
// answers true; otherwise leaves text alone and answers false.
bool ReplaceSuffix(QString &text, const QString &oldSuffix, const QString &newSuffix,
                   Qt::CaseSensitivity cs);
