#pragma once

#include <QString>

// What a save did: the file it wrote or failed to write, and, on failure, why in the operating
// system's words (disk full, permission, a folder in the way) or the content's (required
// fields missing). Every save of a document, a publish or a generated file returns one, so
// that a failure is told the same way everywhere.
struct SaveResult
{
    QString path;
    QString reason; // empty on success

    bool ok() const { return reason.isEmpty(); }
    explicit operator bool() const { return ok(); }

    static SaveResult success(const QString &path) { return { path, QString() }; }
    static SaveResult failure(const QString &path, const QString &reason)
    {
        return { path, reason.isEmpty() ? QStringLiteral("Unknown error") : reason };
    }
};
