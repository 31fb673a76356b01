/*
 * Answers status queries through a descriptor of the folder last asked about, so that a run of
 * paths in one folder resolves only their last part. Both public queries go through lookUp, which
 * switches folders when the path's folder text differs. It changes the held folder without a lock,
 * so threads must not share an object.
 */
#include "folderfilestatus.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

FolderFileStatus::~FolderFileStatus()
{
    close();
}

void FolderFileStatus::close()
{
    // Descriptor and folder name are reset together, so a name is never left standing for a closed
    // descriptor.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_folder.clear();
}

bool FolderFileStatus::stat(const QString &path, bool *folder, qint64 *msecs, qint64 *size)
{
    struct stat status;
    if (!lookUp(path, 0, &status))
        return false;
    if (folder)
        *folder = S_ISDIR(status.st_mode);
    // Fractions of a millisecond are cut off: 5 s and 1999999 ns give 5001.
    if (msecs)
        *msecs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    if (size)
        *size = qint64(status.st_size);
    return true;
}

bool FolderFileStatus::regularFile(const QString &path, qint64 *msecs, qint64 *size)
{
    struct stat status;
    if (!lookUp(path, AT_SYMLINK_NOFOLLOW, &status) || !S_ISREG(status.st_mode))
        return false;
    if (msecs)
        *msecs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    if (size)
        *size = qint64(status.st_size);
    return true;
}

bool FolderFileStatus::lookUp(const QString &path, int flags, struct stat *status)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    bool inFolder = false;
    // Bare names, "/name" and paths ending in a slash skip the held folder and are looked up
    // whole.
    if (slash > 0 && slash + 1 < path.size()) {
        const QStringView folderPath = QStringView(path).left(slash);
        if (m_descriptor < 0 || folderPath != m_folder) {
            close();
            // A folder that is not there (yet: an output folder) is not remembered.
            const QString opened = folderPath.toString();
            // O_PATH needs no read permission on the folder, and O_CLOEXEC keeps the descriptor
            // out of programs started later.
            m_descriptor =
                ::open(QFile::encodeName(opened).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (m_descriptor >= 0)
                m_folder = opened;
        }
        inFolder = m_descriptor >= 0;
    }
    if (inFolder)
        return ::fstatat(m_descriptor, QFile::encodeName(path.mid(slash + 1)).constData(), status,
                         flags)
            == 0;
    return ::fstatat(AT_FDCWD, QFile::encodeName(path).constData(), status, flags) == 0;
}

qint64 FileClockNow()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
