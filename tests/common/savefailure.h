#pragma once

#include <functional>

#include <QList>
#include <QString>

// Makes a save to a file fail the way a user's save can, and puts everything back when it
// goes. how: "folder" (a folder stands where the file goes), "read-only" (the file's folder
// cannot be written), "full" (the file's folder is on a full file system, its files copied
// there first). Where this machine cannot do it (a read-only folder or a small file system
// for the superuser need mount), skipReason says why and the test skips.
class SaveFailure
{
public:
    SaveFailure(const QString &how, const QString &target);
    ~SaveFailure();
    SaveFailure(const SaveFailure &) = delete;
    SaveFailure &operator=(const SaveFailure &) = delete;

    bool ready() const { return m_skip.isEmpty(); }
    QString skipReason() const { return m_skip; }
    // A pattern of the system's words for the failure.
    QString expectedReason() const { return m_reason; }

    // Runs a program and waits for it; true when it ends with exit code 0.
    static bool run(const QString &program, const QStringList &arguments);

private:
    QString m_skip;
    QString m_reason;
    QList<std::function<void()>> m_undo;
};
