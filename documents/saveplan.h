#pragma once

#include "contentindex.h"

#include <QList>
#include <QString>
#include <QStringList>

// Where a save of a document goes and what it may replace, as the document's kind decides
// them: the one document controller asks the questions and writes. Made by
// Document::planSave from the pack the save goes to.
struct SavePlan
{
    // The pack the editor saves into (the active one), and whether it stores binary files.
    struct Pack
    {
        QString id;
        QString path;
        bool binary = false;
    };

    // The file the save writes.
    QString target;
    // Why the document cannot be saved as it is (an identifier that cannot name a file): told
    // under refusalTitle, and nothing is written.
    QString refusal;
    QString refusalTitle;
    // The pack written into; empty for a file outside the packs (the pack is then not asked
    // about).
    QString packId;
    // The thing saved as the replace question names it ("the Topic \"pier\"") and that
    // question's title.
    QString what;
    QString replaceTitle;
    // The kind's conflict rule: what the write would replace (another file that builds to the
    // same output or owns the identifier). Asked about once; those of the pack written into
    // that build to the same output go once the file is written.
    QList<ContentIndexEntry> conflicts;
    // The own file is renamed to this identifier first, through the one rename of identifiers
    // (every reference follows): a rename never replaces another thing, so conflicts refuse it.
    QString renameTo;
    // Files the write makes redundant (the own file in the form the pack no longer keeps): they
    // go once the file is written.
    QStringList supersedes;
    // The other files the save writes with target, all or none (a scene's map): each is checked
    // for changes on disk as target is, and for a save as asked about as target is; the index
    // learns each once written.
    QStringList alsoWritten;

    // Refuses an identifier that names the kind's file but cannot be a plain file name; true
    // when refused.
    bool refuseUnplainIdentifier(const QString &identifier, const QString &kind);
    // Saved back to its own file, a document that overrides another pack's was made so before:
    // only a conflict inside the pack saved into is new.
    void keepConflictsOfPack(const QString &packId);
    // Whether the folder of path lies in the pack's folder.
    static bool liesInPack(const QString &path, const QString &packPath);
};
