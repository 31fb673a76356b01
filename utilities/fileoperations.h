#pragma once

#include "saveresult.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

class UnZip;

// File operations that also work with paths into zip content packs. A path inside an archive
// is the archive's path, "/", and the entry name (".../Forest.zip/Forest/art/tree.png"), and
// nothing is ever deleted or written at such a path.

// The one rule for paths into archives, used by every caller: a path lies inside an archive
// when one of its leading parts ending in ".zip" or ".cpz" (any case) is an existing regular
// file. A folder merely named like an archive ("packs.zip.d", "my.zip") is a plain folder.
// On true, archive and entry (when given) receive the archive file's path and the entry name.
bool LiesInsideArchive(const QString &path, QString *archive = nullptr, QString *entry = nullptr);

// The name test alone: ends in ".zip" or ".cpz" (any case). Saved and recent pack paths name
// an archive this way, whether or not the file still exists.
bool HasArchiveSuffix(QStringView name);

// True for an existing regular file whose name ends in ".zip" or ".cpz" (any case).
bool IsArchiveFile(const QString &path);

// The entry name of a path below an archive pack's root ("<root>/Forest/a.png" gives
// "Forest/a.png"); a path not below the root is taken for the entry name itself.
QString ArchiveEntryName(const QString &path, const QString &archiveRoot);

// The canonical form of a path that may not exist yet: its nearest existing ancestor resolved
// (links included), the rest appended. Empty for an empty path.
QString ResolvedPath(const QString &path);

// True when inner is outer or lies below it; both are compared as given (clean, absolute).
bool PathLiesInside(const QString &inner, const QString &outer);

// Whether two paths name one file (a link, or a name differing only in letter case where the
// file system ignores it). False when either does not exist.
bool IsSameFile(const QString &a, const QString &b);

// Whether every part of a path between its slashes is a name: none is empty, "." or "..". Give
// the path without its leading slash.
bool PathPartsAreNames(QStringView parts);

// A file name without its ".txt" and ".bytes", as the project file index keys content files.
QString WithoutContentFileExtensions(const QString &name);

// Deletes a file (a link itself, never its target). True when it is gone or never existed;
// false for a path inside an archive (which is left alone), for a folder, or when the
// deletion fails, with the system's reason in *reason when given.
bool RemoveFile(const QString &path, QString *reason = nullptr);

// Deletes a folder with everything in it. False for a missing folder, a file, a path that
// names an archive, or at the first entry that cannot be deleted. Symbolic links are removed
// themselves, never what they point to. Lets pending events through every 100 entries.
bool RemoveFolder(const QString &path);

// Writes a regenerable output (of a build or an unpacking): through a temporary file beside it
// and a rename, without a flush of its own (SyncFileSystem makes a finished run durable),
// making its folder when that is missing. A link at the path is replaced, never written
// through; the old file stays on any failure. A regular file there that holds the bytes
// already (and has no other name) stays as it is, its modification time brought forward.
bool WriteOutputFile(const QString &path, const QByteArray &bytes);

// Copies a file (the source may lie inside an archive) over the destination the same way:
// the old destination stays until the new one is complete, a link there is replaced, and a
// destination that holds the source's bytes already stays, its modification time brought
// forward.
bool ReplaceWithCopy(const QString &source, const QString &destination);

// Flushes the file system that holds the path to disk, once for a whole run of outputs.
bool SyncFileSystem(const QString &path);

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
// once it is complete. On any failure, a warning and no archive written: the result names the
// archive and the system's reason (with the file that could not be read, when it was one).
SaveResult ZipFolder(const QString &folder, const QString &archivePath);

// Makes the folder that holds the file, with all missing parents. True when it exists.
bool MakeFileFolder(const QString &filePath);

// When text ends with oldSuffix (compared with cs), replaces that ending by newSuffix and
// answers true; otherwise leaves text alone and answers false.
bool ReplaceSuffix(QString &text, const QString &oldSuffix, const QString &newSuffix,
                   Qt::CaseSensitivity cs);
