// Arbitrary bytes as an archive: open, list, read every entry into memory and extract every
// entry into a folder. Nothing may crash, and nothing may land outside the output folder.
#include "fileoperations.h"
#include "fuzzsupport.h"
#include "zip/unzip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

struct Workspace
{
    Workspace()
        : dir(QStringLiteral("fuzz_zip"))
        , archive(dir.filePath(QStringLiteral("input.zip")))
        // The output folder sits two levels down so that "../" names have somewhere to go.
        , out(dir.filePath(QStringLiteral("a/b/out")))
    {
    }
    FuzzScratch dir;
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
    static Workspace *const workspace = new Workspace;
    fuzzWrite(workspace->archive,
              QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QDir().mkpath(workspace->out);
    const QStringList rootBefore = listing(workspace->dir.path());
    const QStringList aBefore = listing(workspace->dir.filePath(QStringLiteral("a")));
    const QStringList bBefore = listing(workspace->dir.filePath(QStringLiteral("a/b")));

    UnZip unzip;
    if (unzip.openArchive(workspace->archive) == UnZip::Ok) {
        const QList<UnZip::ZipEntry> entries = unzip.entryList();
        const QStringList names = unzip.fileList();
        FUZZ_CHECK(names.size() == entries.size());
        for (int i = 1; i < names.size(); ++i)
            FUZZ_CHECK(!(names.at(i) < names.at(i - 1)));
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
            FUZZ_CHECK(code != UnZip::Ok || buffer.size() == firstSize.value(entry.filename));
            ReadFile(&unzip, entry.filename);

            const UnZip::ErrorCode toFolder = unzip.extractFile(entry.filename, workspace->out);
            FUZZ_CHECK(toFolder != UnZip::Ok || UnZip::isSafeEntryName(entry.filename));
            unzip.extractFile(entry.filename, workspace->out, UnZip::SkipPaths);
            unzip.extractFileAs(entry.filename, workspace->out + QStringLiteral("/as-file"));
        }
        unzip.closeArchive();
    }

    // Whatever the names were, the folders above the output folder are as they were.
    FUZZ_CHECK(listing(workspace->dir.path()) == rootBefore);
    FUZZ_CHECK(listing(workspace->dir.filePath(QStringLiteral("a"))) == aBefore);
    FUZZ_CHECK(listing(workspace->dir.filePath(QStringLiteral("a/b"))) == bBefore);
    FUZZ_CHECK(RemoveFolder(workspace->out));
    return 0;
}
