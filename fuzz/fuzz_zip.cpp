// Arbitrary bytes as an archive: open, list, read every entry into memory and extract every
// entry into a folder. Nothing may crash, and nothing may land outside the output folder.
#include "fileoperations.h"
#include "zip/unzip.h"

#include <cstdint>
#include <cstdlib>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

struct Workspace
{
    Workspace()
        : dir(QFileInfo(QStringLiteral("/dev/shm")).isDir()
                  ? QStringLiteral("/dev/shm/fuzz_zip-XXXXXX")
                  : QDir::tempPath() + QStringLiteral("/fuzz_zip-XXXXXX"))
    {
        // The output folder sits two levels down so that "../" names have somewhere to go.
        archive = dir.filePath(QStringLiteral("input.zip"));
        out = dir.filePath(QStringLiteral("a/b/out"));
    }
    QTemporaryDir dir;
    QString archive;
    QString out;
};

QStringList listing(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                | QDir::NoDotAndDotDot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Workspace *workspace = [] {
        qInstallMessageHandler(quiet);
        return new Workspace;
    }();
    if (!workspace->dir.isValid())
        std::abort();

    {
        QFile file(workspace->archive);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QDir().mkpath(workspace->out);
    const QStringList rootBefore = listing(workspace->dir.path());
    const QStringList aBefore = listing(workspace->dir.filePath(QStringLiteral("a")));
    const QStringList bBefore = listing(workspace->dir.filePath(QStringLiteral("a/b")));

    UnZip unzip;
    if (unzip.openArchive(workspace->archive) == UnZip::Ok) {
        const QList<UnZip::ZipEntry> entries = unzip.entryList();
        const QStringList names = unzip.fileList();
        if (names.size() != entries.size())
            std::abort();
        for (int i = 1; i < names.size(); ++i) {
            if (names.at(i) < names.at(i - 1))
                std::abort();
        }
        FindArchivePrefix(&unzip, QStringLiteral("project.cpack.bytes"));

        QHash<QString, qint64> firstSize;
        for (const UnZip::ZipEntry &entry : entries) {
            if (!firstSize.contains(entry.filename))
                firstSize.insert(entry.filename, entry.uncompressedSize);
        }
        int extracted = 0;
        for (const UnZip::ZipEntry &entry : entries) {
            if (++extracted > 64)
                break;
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            const UnZip::ErrorCode code =
                unzip.extractFile(entry.filename, &buffer, 4 * 1024 * 1024);
            // A name that occurs twice always reads its first entry.
            if (code == UnZip::Ok && buffer.size() != firstSize.value(entry.filename))
                std::abort();
            ReadFile(&unzip, entry.filename);

            const UnZip::ErrorCode toFolder = unzip.extractFile(entry.filename, workspace->out);
            if (toFolder == UnZip::Ok && !UnZip::isSafeEntryName(entry.filename))
                std::abort();
            unzip.extractFile(entry.filename, workspace->out, UnZip::SkipPaths);
            unzip.extractFileAs(entry.filename, workspace->out + QStringLiteral("/as-file"));
        }
        unzip.closeArchive();
    }

    // Whatever the names were, the folders above the output folder are as they were.
    if (listing(workspace->dir.path()) != rootBefore
        || listing(workspace->dir.filePath(QStringLiteral("a"))) != aBefore
        || listing(workspace->dir.filePath(QStringLiteral("a/b"))) != bBefore)
        std::abort();
    if (!RemoveFolder(workspace->out))
        std::abort();
    return 0;
}
