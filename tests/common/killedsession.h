#pragma once

// Recovery copies as a killed editor leaves them: its folder of copies, and a lock that names
// a process that is gone (or this test's own, as an earlier start had it where every start
// gets the same process id), so that the next store offers them.
#include "recoverystore.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QString>

// The folder and lock of an editor killed before it wrote a copy, below root.
inline QString deadSession(const QString &root, const QString &name, bool ownId = false)
{
    const QString folder = root + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    // A lock as this machine writes it, with the process id of none that runs.
    const QString lockPath = folder + QStringLiteral(".lock");
    {
        QLockFile lock(lockPath);
        lock.lock();
        QByteArray contents = readFile(lockPath);
        lock.unlock();
        if (!ownId)
            contents = "2147483646" + contents.mid(contents.indexOf('\n'));
        writeFile(lockPath, contents);
    }
    return folder;
}

// The store's editor killed now: its copies, as they are on disk once every write asked for
// has landed, stay behind in a dead editor's folder beside its own.
inline QString killWithCopies(RecoveryStore *store)
{
    store->flush();
    const QString folder = deadSession(store->root(), QStringLiteral("2147483646-killed"));
    const QDir session(store->sessionFolder());
    for (const QString &copy : session.entryList({ QStringLiteral("*.recovery") }, QDir::Files))
        QFile::copy(session.filePath(copy), folder + QLatin1Char('/') + copy);
    return folder;
}
