#pragma once

#include "contentpacklocation.h"
#include "projectfile.h"

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class UnZip;

// A Unix wildcard ("*" any run, "/" included; "?" one character; "[...]" a set, "[!...]" or
// "[^...]" its complement; "\" makes the next character literal) as an anchored,
// case-sensitive expression that must match the whole text.
QRegularExpression WildcardExpression(const QString &pattern);

// Every data file below folder (pack-relative, leading "/") of each pack in play (the pack
// path list, then the active pack when it is missing from it) whose path matches the
// wildcard pattern. Keyed by file name (later packs win) or, with keyByPath, by path.
QMap<QString, ProjectFile> GetContentPackFiles(const QString &folder, const QString &pattern,
                                               bool keyByPath);

// The listings of several patterns from one walk of the folder: one map per pattern, in the
// patterns' order, each what GetContentPackFiles gives for that pattern alone.
QList<QMap<QString, ProjectFile>>
GetContentPackFileLists(const QString &folder, const QStringList &patterns, bool keyByPath);

// The matching file entries of one archive pack below its archive prefix and folder.
QMap<QString, ProjectFile> ListArchiveFiles(const ContentPackLocation &location, UnZip *archive,
                                            const QString &folder, const QString &pattern,
                                            bool keyByPath);

// The text after the last "||" of a cross-pack reference; the text itself without one.
QString StripContentPackPrefix(const QString &reference);

// The reference with its pack part (up to the last "||") set to packId; a reference without
// one gains it: "old||Core/Item" and "Core/Item" both give "packId||Core/Item".
QString ReplaceContentPackPrefix(const QString &reference, const QString &packId);
