#pragma once

#include "projectfile.h"

#include <QList>
#include <QString>
#include <QStringList>

// The files of one content pack among the records of the project file index: a file belongs
// to the pack when its path lies below the pack's root (a folder or an archive), written as
// given, as an absolute path or as its canonical path. A sibling whose name merely begins
// with the root's name ("Mine2" beside "Mine") does not.
class ContentPackSelection
{
public:
    explicit ContentPackSelection(const QString &rootPath);

    // The path below the root, beginning with "/"; empty for a file outside the pack.
    QString relativePath(const QString &path) const;
    // Where that path begins in path; -1 for a file outside the pack.
    qsizetype relativeStart(const QString &path) const;

private:
    QStringList m_prefixes; // each ending with "/"
};

// Every record of the project file index in a fixed order (by the file-type table's order of
// types, files of no type last; within a type by name), so that a walk over the index reports
// in the same order in every run. With contentFilesOnly, the records of a message type only.
QList<ProjectFile> IndexedFiles(bool contentFilesOnly = false);

// Every record of the project file index, in path order.
QList<ProjectFile> IndexedFilesByPath();
