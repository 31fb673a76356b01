/*
 * Sets up one kind of save failure on the real disk in the constructor and takes it down in the
 * destructor. The constructor picks a branch by name, stores the message pattern to expect in
 * m_reason, and adds to m_undo a function for what it changed. When the failure cannot be set up,
 * m_skip gets the reason, and ready() turns false.
 */
#include "savefailure.h"

#include "testfiles.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

bool SaveFailure::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that does not start, runs past 30 seconds or crashes counts as failed, just like a
    // nonzero exit code.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

SaveFailure::SaveFailure(const QString &how, const QString &target)
{
    const QString folder = QFileInfo(target).absolutePath();
    QDir().mkpath(folder);
    if (how == QLatin1String("folder")) {
        m_reason = QStringLiteral("(directory|Is a directory)");
        const bool hadFile = QFileInfo(target).isFile();
        // The old bytes are read before the remove below, since the undo writes them back from
        // memory.
        const QByteArray kept = hadFile ? readFile(target) : QByteArray();
        QFile::remove(target);
        QDir().mkpath(target + QStringLiteral("/inside"));
        m_undo.append([target, hadFile, kept] {
            QDir(target).removeRecursively();
            if (hadFile)
                writeFile(target, kept);
        });
    } else if (how == QLatin1String("read-only")) {
        m_reason = QStringLiteral("(Read-only file system|Permission denied)");
        // Permission bits do not stop the superuser, so that user gets a read-only bind mount
        // instead.
        if (geteuid() != 0) {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            m_undo.append([folder] {
                QFile::setPermissions(folder,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner);
            });
        } else if (run(QStringLiteral("mount"), { "--bind", folder, folder })) {
            // The unmount is queued before the remount is tried, so a failed remount still gets
            // its bind mount removed.
            m_undo.append([folder] { run(QStringLiteral("umount"), { folder }); });
            if (!run(QStringLiteral("mount"), { "-o", "remount,bind,ro", folder }))
                m_skip = QStringLiteral("cannot remount a folder read-only here");
        } else {
            m_skip = QStringLiteral("cannot make a folder read-only for the superuser here "
                                    "(mount is not allowed)");
        }
    } else if (how == QLatin1String("full")) {
        m_reason = QStringLiteral("No space left on device");
        const QString aside = folder + QStringLiteral(".aside");
        QDir().rename(folder, aside);
        QDir().mkpath(folder);
        if (!run(QStringLiteral("mount"), { "-t", "tmpfs", "-o", "size=512k", "tmpfs", folder })) {
            // No undo is queued yet at this point, so the renamed folder is put back here before
            // returning.
            QDir().rmdir(folder);
            QDir().rename(aside, folder);
            m_skip = QStringLiteral("cannot mount a small file system here (mount needs root)");
            return;
        }
        m_undo.append([folder, aside] {
            run(QStringLiteral("umount"), { folder });
            QDir().rmdir(folder);
            QDir().rename(aside, folder);
        });
        copyTree(aside, folder);
        QFile filler(folder + QStringLiteral("/filler"));
        if (filler.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'x');
            // flush pushes each block out of QFile's buffer, so a full file system ends the loop.
            while (filler.write(block) == block.size() && filler.flush()) { }
        }
        if (QStorageInfo(folder).bytesAvailable() >= 4096)
            m_skip = QStringLiteral("the small file system did not fill up");
    } else {
        m_skip = QStringLiteral("unknown failure ") + how;
    }
}

SaveFailure::~SaveFailure()
{
    // Undo runs newest first, so later changes come off before the ones they were built on.
    for (auto it = m_undo.crbegin(); it != m_undo.crend(); ++it)
        (*it)();
}
