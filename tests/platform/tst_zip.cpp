/*
 * Runs the Zip writer and the UnZip reader against each other: archives are written, closed,
 * reopened and compared by listing, bytes, times and error codes. Plain cases go through
 * makeArchive(), while tests that need time stamps, folders or failures drive Zip directly. An
 * archive appears at its path only once closeArchive() succeeds, so writing has to be finished
 * before a reader can see the result. Most archives share one temporary folder, which is why the
 * tests there use file names of their own. Extraction tests also compare folder listings, to show
 * that a refused entry leaves nothing on disk.
 */
#include "testfiles.h"
#include "zip/unzip.h"
#include "zip/zip.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds an archive from (entry name, bytes) pairs; a name ending in "/" is a folder entry.
void makeArchive(const QString &path, const QList<QPair<QString, QByteArray>> &entries,
                 Zip::CompressionLevel level = Zip::AutoFull)
{
    Zip zip;
    QCOMPARE(zip.createArchive(path), Zip::Ok);
    for (const auto &entry : entries) {
        if (entry.first.endsWith(QLatin1Char('/')))
            QCOMPARE(zip.addEmptyDirectory(entry.first), Zip::Ok);
        else
            QCOMPARE(zip.addData(entry.first, entry.second, level), Zip::Ok);
    }
    // Closing is what puts the archive at its path; a Zip destroyed while still open leaves no
    // file, as discardedArchiveLeavesNoFile() checks.
    QCOMPARE(zip.closeArchive(), Zip::Ok);
}

// Patches a little-endian 32-bit field of the first header with the given signature.
void patchHeaderField(QByteArray &data, const QByteArray &signature, int offset, quint32 value)
{
    // Just the first match is patched, which is enough for an archive with a single entry. The
    // bytes are overwritten in place, so the length and all later offsets stay as they were.
    const qsizetype at = data.indexOf(signature);
    QVERIFY(at >= 0);
    // Lowest byte first: the value 10 is written as 0a 00 00 00.
    for (int i = 0; i < 4; ++i)
        data[at + offset + i] = char((value >> (8 * i)) & 0xff);
}

} // namespace

class TestZip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void roundTripListsEntriesByName();
    void extractIntoMemory();
    void extractIntoFolder();
    void extractIntoFolder_replacesLinkAtTarget();
    void hostileEntryNames_data();
    void hostileEntryNames();
    void hostileEntriesAreStillListedAndReadable();
    void folderLinkInsideDestinationIsNotFollowed();
    void safeEntryNames_data();
    void safeEntryNames();
    void sizeCaps();
    void lyingOrDamagedEntries();
    void openFailures();
    void operationsWithoutArchive();
    void addDirectoryLayout();
    void addDirectoryWithRoot();
    void duplicateEntryNamesAreRefused();
    void failedCloseLeavesNoArchive();
    void discardedArchiveLeavesNoFile();
    void existingArchiveIsReplacedOnClose();

private:
    // Lives as long as the test object and is removed with its contents afterwards. Files from one
    // test are still there in the next, so new tests should pick unused names.
    QTemporaryDir m_dir;
};

void TestZip::initTestCase()
{
    // Sends the standard paths to test locations, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestZip::roundTripListsEntriesByName()
{
    const QString path = m_dir.filePath("roundtrip.cpz");
    makeArchive(path,
                { { "b/z.txt", "zz" },
                  { "a.txt", "alpha" },
                  { "b/", {} },
                  { "B.txt", "upper" },
                  { "img.png", "png" } });

    UnZip unzip;
    QCOMPARE(unzip.openArchive(path), UnZip::Ok);
    QVERIFY(unzip.isOpen());
    QCOMPARE(unzip.archivePath(), path);
    // Order is by character code, not by locale: "B.txt" comes before "a.txt" because capitals
    // have lower codes. "b/" comes before "b/z.txt" because it is a prefix of it.
    QCOMPARE(unzip.fileList(), QStringList({ "B.txt", "a.txt", "b/", "b/z.txt", "img.png" }));

    const QList<UnZip::ZipEntry> entries = unzip.entryList();
    QCOMPARE(entries.size(), 5);
    // The indices follow the sorted list above, not the order of adding: 1 is "a.txt" with its 5
    // bytes, 2 is the folder "b/" and 3 is "b/z.txt".
    QVERIFY(entries.at(1).isFile);
    QCOMPARE(entries.at(1).uncompressedSize, 5);
    QVERIFY(!entries.at(2).isFile);
    QVERIFY(entries.at(3).lastModified.isValid());
    QVERIFY(unzip.contains("b/z.txt"));
    QVERIFY(!unzip.contains("B/z.txt")); // names compare exactly

    unzip.closeArchive();
    QVERIFY(!unzip.isOpen());
    // The list is emptied with the close, so no names of the old archive linger.
    QVERIFY(unzip.fileList().isEmpty());
}

void TestZip::extractIntoMemory()
{
    const QString path = m_dir.filePath("memory.zip");
    QByteArray big(300000, 'x');
    // Every seventh byte gets a letter that moves on by 7: 'a' at 0, 'h' at 7, 'o' at 14. The data
    // still compresses well, but misplaced bytes can show up in the comparison, where a run of one
    // letter would hide them.
    for (int i = 0; i < big.size(); i += 7)
        big[i] = char('a' + i % 26);
    makeArchive(path, { { "data/big.txt", big }, { "data/empty.txt", {} }, { "data/", {} } },
                Zip::Deflate);

    UnZip unzip;
    QCOMPARE(unzip.openArchive(path), UnZip::Ok);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QCOMPARE(unzip.extractFile("data/big.txt", &buffer), UnZip::Ok);
    QCOMPARE(buffer.data(), big);

    QBuffer empty;
    empty.open(QIODevice::WriteOnly);
    // An entry without data is a success with nothing written, which differs from a missing entry.
    QCOMPARE(unzip.extractFile("data/empty.txt", &empty), UnZip::Ok);
    QVERIFY(empty.data().isEmpty());

    QBuffer other;
    other.open(QIODevice::WriteOnly);
    // A missing name, a folder entry and an unusable device each have their own code, so a caller
    // can tell them apart.
    QCOMPARE(unzip.extractFile("data/missing.txt", &other), UnZip::FileNotFound);
    QCOMPARE(unzip.extractFile("data/", &other), UnZip::NotAFile);
    QCOMPARE(unzip.extractFile("data/big.txt", nullptr), UnZip::InvalidDevice);
    // Never opened, so it is refused in the same way as a null device.
    QBuffer closed;
    QCOMPARE(unzip.extractFile("data/big.txt", &closed), UnZip::InvalidDevice);
}

void TestZip::extractIntoFolder()
{
    const QString path = m_dir.filePath("folder.zip");
    // ZIP's basic time field counts in steps of two seconds. An even second can therefore come
    // back exactly.
    const QDateTime stamp(QDate(2020, 5, 17), QTime(10, 30, 0));
    {
        Zip zip;
        QCOMPARE(zip.createArchive(path), Zip::Ok);
        QCOMPARE(zip.addData("Forest/art/tree.png", "tree", Zip::AutoFull, stamp), Zip::Ok);
        // Given without a slash but listed as "Forest/data/": the writer adds the ending that
        // marks a folder entry.
        QCOMPARE(zip.addEmptyDirectory("Forest/data"), Zip::Ok);
        QCOMPARE(zip.closeArchive(), Zip::Ok);
    }
    UnZip unzip;
    QCOMPARE(unzip.openArchive(path), UnZip::Ok);
    QCOMPARE(unzip.fileList(), QStringList({ "Forest/art/tree.png", "Forest/data/" }));

    QTemporaryDir out;
    QCOMPARE(unzip.extractFile("Forest/art/tree.png", out.path()), UnZip::Ok);
    QCOMPARE(unzip.extractFile("Forest/data/", out.path()), UnZip::Ok);
    QCOMPARE(fileTree(out.path()),
             QStringList({ "Forest", "Forest/art", "Forest/art/tree.png", "Forest/data" }));
    QCOMPARE(QFileInfo(out.filePath("Forest/art/tree.png")).lastModified(), stamp);

    // Dropping the entry's folders; an existing file of that name is replaced.
    QTemporaryDir flat;
    writeFile(flat.filePath("tree.png"), "old");
    QCOMPARE(unzip.extractFile("Forest/art/tree.png", flat.path(), UnZip::SkipPaths), UnZip::Ok);
    // With the folders dropped, nothing is left of a folder entry. The call still succeeds and
    // makes nothing, as the tree below shows.
    QCOMPARE(unzip.extractFile("Forest/data/", flat.path(), UnZip::SkipPaths), UnZip::Ok);
    QCOMPARE(fileTree(flat.path()), QStringList({ "tree.png" }));
    QCOMPARE(readFile(flat.filePath("tree.png")), QByteArray("tree"));

    // A missing destination folder is made.
    const QString deep = flat.filePath("x/y");
    QCOMPARE(unzip.extractFile("Forest/art/tree.png", deep, UnZip::SkipPaths), UnZip::Ok);
    QVERIFY(QFileInfo::exists(deep + "/tree.png"));

    // Straight to a file name of the caller's.
    QCOMPARE(unzip.extractFileAs("Forest/art/tree.png", flat.filePath("preview.png")), UnZip::Ok);
    QCOMPARE(readFile(flat.filePath("preview.png")), QByteArray("tree"));
    QCOMPARE(QFileInfo(flat.filePath("preview.png")).lastModified(), stamp);
    // Unlike extractFile(), which makes missing folders under its destination, extractFileAs()
    // expects the parent folder of the given file name to exist.
    QCOMPARE(unzip.extractFileAs("Forest/art/tree.png", flat.filePath("nofolder/p.png")),
             UnZip::CreateDirFailed);
    QCOMPARE(unzip.extractFileAs("Forest/data/", flat.filePath("d")), UnZip::NotAFile);
    QCOMPARE(unzip.extractFile("Forest/none.png", flat.path()), UnZip::FileNotFound);
}

void TestZip::extractIntoFolder_replacesLinkAtTarget()
{
    const QString path = m_dir.filePath("link.zip");
    makeArchive(path, { { "notes.txt", "from archive" } });
    QTemporaryDir outside;
    writeFile(outside.filePath("precious.txt"), "precious");
    QTemporaryDir out;
    // A link already sits where the entry should go. Writing through it would overwrite
    // precious.txt in the other folder, so extraction has to replace the link itself with a new
    // file.
    QVERIFY(QFile::link(outside.filePath("precious.txt"), out.filePath("notes.txt")));

    UnZip unzip;
    QCOMPARE(unzip.openArchive(path), UnZip::Ok);
    QCOMPARE(unzip.extractFile("notes.txt", out.path()), UnZip::Ok);
    // Both ends are checked: the link's old target keeps its bytes, and the name in the
    // destination is now a plain file with the archive's content.
    QCOMPARE(readFile(outside.filePath("precious.txt")), QByteArray("precious"));
    QVERIFY(!QFileInfo(out.filePath("notes.txt")).isSymLink());
    QCOMPARE(readFile(out.filePath("notes.txt")), QByteArray("from archive"));
}

void TestZip::hostileEntryNames_data()
{
    // The names cover different ways to leave the destination or to be read differently between
    // platforms. "x/../../y.txt" starts in a harmless folder but resolves to "../y.txt", one level
    // above the destination, so looking at the first component alone is not enough. The last row
    // shows that folder entries are held to the same rule as files.
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../evil.txt";
    QTest::newRow("absolute") << "/abs.txt";
    QTest::newRow("backslashes") << "a\\..\\b.txt";
    QTest::newRow("climbs out") << "x/../../y.txt";
    QTest::newRow("drive letter") << "C:/evil.txt";
    QTest::newRow("empty component") << "a//b.txt";
    QTest::newRow("dot component") << "./a.txt";
    QTest::newRow("folder climbs out") << "../up/";
}

void TestZip::hostileEntryNames()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    const QString archive = root.filePath("hostile.zip");
    makeArchive(archive, { { name, name.endsWith('/') ? QByteArray() : QByteArray("evil") } });
    // The target lies three levels below the root, so a file that climbed out by one or two levels
    // would still land inside the root and show up in the comparison.
    const QString target = root.filePath("a/b/target");
    QVERIFY(QDir().mkpath(target));
    // Taken after the archive and the target folder exist, so any later difference comes from
    // extraction.
    const QStringList before = fileTree(root.path());

    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    QCOMPARE(unzip.fileList(), QStringList({ name })); // stored and listed as given
    QCOMPARE(unzip.extractFile(name, target), UnZip::UnsafeEntryName);
    // The whole stored name is judged before its folders are dropped. "../evil.txt" is refused
    // here although only "evil.txt" would be left of it.
    QCOMPARE(unzip.extractFile(name, target, UnZip::SkipPaths), UnZip::UnsafeEntryName);
    QCOMPARE(fileTree(root.path()), before);
}

void TestZip::hostileEntriesAreStillListedAndReadable()
{
    // Reading into memory writes nothing to disk, so names play no part there.
    const QString archive = m_dir.filePath("hostile-read.zip");
    makeArchive(archive,
                { { "../evil.txt", "evil" }, { "/abs.txt", "abs" }, { "a\\..\\b.txt", "b" } });
    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    QCOMPARE(unzip.fileList().size(), 3);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(unzip.extractFile("../evil.txt", &buffer), UnZip::Ok);
    QCOMPARE(buffer.data(), QByteArray("evil"));
}

void TestZip::folderLinkInsideDestinationIsNotFollowed()
{
    const QString archive = m_dir.filePath("through-link.zip");
    makeArchive(archive, { { "sub/x.txt", "x" } });
    QTemporaryDir outside;
    QTemporaryDir out;
    // The name "sub/x.txt" is harmless by itself, but "sub" is a link out of the destination. The
    // refusal therefore has to come from looking at what is on disk, not just at the name.
    QVERIFY(QFile::link(outside.path(), out.filePath("sub")));

    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    QCOMPARE(unzip.extractFile("sub/x.txt", out.path()), UnZip::UnsafeEntryName);
    QVERIFY(fileTree(outside.path()).isEmpty());
}

void TestZip::safeEntryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("file") << "Forest/data/props/lamp.pb.bytes" << true;
    QTest::newRow("folder") << "Forest/data/" << true;
    // Dots count only when they make up a whole component, so "a..b" passes while "a/.." further
    // down does not.
    QTest::newRow("dots inside a name") << "a..b/c...txt" << true;
    // A colon is refused after a single leading letter, as in "c:evil", where it reads as a drive.
    // After two letters it is part of an ordinary name.
    QTest::newRow("colon later") << "ab:c.txt" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash only") << "/" << false;
    QTest::newRow("parent") << "../x" << false;
    QTest::newRow("parent at end") << "a/.." << false;
    QTest::newRow("dot") << "a/./b" << false;
    QTest::newRow("double slash") << "a//b" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("drive") << "c:evil" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    // Put together from pieces because a plain string literal would end at the NUL.
    QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
}

void TestZip::safeEntryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    // The check is static and works on the text alone, so no archive has to be open.
    QCOMPARE(UnZip::isSafeEntryName(name), safe);
}

void TestZip::sizeCaps()
{
    QCOMPARE(UnZip::MaxContentEntrySize, qint64(64) * 1024 * 1024);
    QCOMPARE(UnZip::MaxImageEntrySize, qint64(256) * 1024 * 1024);
    QCOMPARE(UnZip::sizeLimitFor("a/b.pb.bytes"), UnZip::MaxContentEntrySize);
    // The extension is matched without regard to case, so "PNG" gets the image cap.
    QCOMPARE(UnZip::sizeLimitFor("a/b.PNG"), UnZip::MaxImageEntrySize);

    // A content entry just over its cap is refused before anything is read; the same bytes
    // as an image are within the image cap.
    const QString path = m_dir.filePath("bomb.zip");
    // One byte over 64 MiB, that is 67108865 zeros. Deflate packs such a run about a thousand to
    // one, so both entries together stay below the 1 MiB checked next: the size of an archive says
    // little about what it unpacks to.
    const QByteArray zeros(int(UnZip::MaxContentEntrySize + 1), '\0');
    makeArchive(path, { { "bomb.txt", zeros }, { "bomb.png", zeros } }, Zip::Deflate);
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);

    UnZip unzip;
    QCOMPARE(unzip.openArchive(path), UnZip::Ok);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(unzip.extractFile("bomb.txt", &buffer), UnZip::EntryTooLarge);
    QCOMPARE(buffer.size(), 0);
    QTemporaryDir out;
    // The folder route has the same cap, and the refusal comes before any file is created.
    QCOMPARE(unzip.extractFile("bomb.txt", out.path()), UnZip::EntryTooLarge);
    QVERIFY(fileTree(out.path()).isEmpty());

    QBuffer image;
    image.open(QIODevice::WriteOnly);
    QCOMPARE(unzip.extractFile("bomb.png", &image), UnZip::Ok);
    QCOMPARE(image.size(), zeros.size());

    QBuffer capped;
    capped.open(QIODevice::WriteOnly);
    // A limit passed by the caller takes the place of the one chosen by extension: this entry was
    // just read in full under the image cap, but fails at 1000 bytes.
    QCOMPARE(unzip.extractFile("bomb.png", &capped, 1000), UnZip::EntryTooLarge);
}

void TestZip::lyingOrDamagedEntries()
{
    const QString good = m_dir.filePath("good.zip");
    const QByteArray text(1000, 'q');
    // Stored without compression, so the text stands in the file as it is. The search for "qqqq"
    // below needs that, and changing one byte of it leaves the rest of the structure intact.
    makeArchive(good, { { "a.txt", text } }, Zip::Store);
    const QByteArray bytes = readFile(good);

    // The directory says 10 bytes; the data holds 1000. Never more than declared is read.
    QByteArray lying = bytes;
    // In the ZIP layout the uncompressed size is at offset 24 of a central directory header and at
    // offset 22 of a local header. Both are patched so that they agree with each other and only
    // the data contradicts them.
    patchHeaderField(lying, QByteArray("PK\x01\x02", 4), 24, 10);
    patchHeaderField(lying, QByteArray("PK\x03\x04", 4), 22, 10);
    const QString lyingPath = m_dir.filePath("lying.zip");
    writeFile(lyingPath, lying);

    // One byte of the stored data changed: the checksum no longer matches.
    QByteArray damaged = bytes;
    // Position 500 is well inside the 1000 bytes of text, so no header is touched.
    damaged[damaged.indexOf("qqqq") + 500] = 'r';
    const QString damagedPath = m_dir.filePath("damaged.zip");
    writeFile(damagedPath, damaged);

    for (const QString &path : { lyingPath, damagedPath }) {
        UnZip unzip;
        QCOMPARE(unzip.openArchive(path), UnZip::Ok);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const UnZip::ErrorCode code = unzip.extractFile("a.txt", &buffer);
        QVERIFY2(code == UnZip::CorruptedEntry, qPrintable(path + ": " + UnZip::errorText(code)));
        // Some data may already have reached the buffer when the error is noticed, so only an
        // upper bound is checked. Callers must not use the buffer's content unless the result is
        // Ok.
        QVERIFY(buffer.size() <= 1000);
        QTemporaryDir out;
        // Here any error will do; what matters is that the destination stays empty.
        QVERIFY(unzip.extractFile("a.txt", out.path()) != UnZip::Ok);
        QVERIFY(fileTree(out.path()).isEmpty()); // nothing half-written is left
    }
}

void TestZip::openFailures()
{
    UnZip unzip;
    // A missing file, an empty path and a folder can't be opened as files and give OpenFailed. A
    // file that opens but doesn't hold a ZIP structure gives InvalidArchive.
    QCOMPARE(unzip.openArchive(m_dir.filePath("missing.zip")), UnZip::OpenFailed);
    QCOMPARE(unzip.openArchive(QString()), UnZip::OpenFailed);
    QCOMPARE(unzip.openArchive(m_dir.path()), UnZip::OpenFailed);
    writeFile(m_dir.filePath("text.zip"), "this is not an archive, only a few words of text");
    QCOMPARE(unzip.openArchive(m_dir.filePath("text.zip")), UnZip::InvalidArchive);
    QVERIFY(!unzip.isOpen());

    // A truncated archive.
    const QString good = m_dir.filePath("truncate-me.zip");
    makeArchive(good, { { "a.txt", QByteArray(5000, 'a') }, { "b.txt", "b" } });
    // A ZIP file keeps its directory and end record at the end, so the first 200 bytes alone have
    // lost what the reader needs to list the entries.
    writeFile(m_dir.filePath("truncated.zip"), readFile(good).left(200));
    QCOMPARE(unzip.openArchive(m_dir.filePath("truncated.zip")), UnZip::InvalidArchive);

    // Both loops count on the codes being consecutive, with NotAFile and InvalidEntryName as the
    // last ones. A code added after those would escape the check until the bound is moved.
    for (int code = UnZip::Ok; code <= UnZip::NotAFile; ++code)
        QVERIFY(!UnZip::errorText(UnZip::ErrorCode(code)).isEmpty());
    for (int code = Zip::Ok; code <= Zip::InvalidEntryName; ++code)
        QVERIFY(!Zip::errorText(Zip::ErrorCode(code)).isEmpty());
}

void TestZip::operationsWithoutArchive()
{
    UnZip unzip;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The missing archive is reported first, whatever the name or the destination, and closing
    // without an archive is an error too rather than a silent success.
    QCOMPARE(unzip.extractFile("a", &buffer), UnZip::NoOpenArchive);
    QCOMPARE(unzip.extractFile("a", m_dir.path()), UnZip::NoOpenArchive);
    QCOMPARE(unzip.extractFileAs("a", m_dir.filePath("a")), UnZip::NoOpenArchive);
    QVERIFY(unzip.fileList().isEmpty());

    Zip zip;
    QCOMPARE(zip.addData("a", "a"), Zip::NoOpenArchive);
    QCOMPARE(zip.addDirectory(m_dir.path()), Zip::NoOpenArchive);
    QCOMPARE(zip.closeArchive(), Zip::NoOpenArchive);
    // The writer doesn't make missing folders for its archive, and a path that is itself a folder
    // is refused.
    QCOMPARE(zip.createArchive(m_dir.filePath("no/such/folder/a.zip")), Zip::OpenFailed);
    QCOMPARE(zip.createArchive(m_dir.path()), Zip::OpenFailed);
}

void TestZip::addDirectoryLayout()
{
    QTemporaryDir src;
    const QString forest = src.filePath("Forest");
    writeFile(forest + "/project.cpack.bytes", "project");
    writeFile(forest + "/data/props/lamp.pb.bytes", "lamp");
    writeFile(forest + "/data/props/chair.pb.bytes", "chair");
    writeFile(forest + "/art/tree.png", "tree");
    writeFile(forest + "/.hidden", "hidden");
    writeFile(forest + "/.cache/x.txt", "hidden folder");
    QVERIFY(QDir().mkpath(forest + "/empty"));
    // Neither link appears in the expected list. Following "linkdir" would add everything under
    // "data" a second time. The hidden file and the hidden folder are left out as well.
    QVERIFY(QFile::link(forest + "/art/tree.png", forest + "/link.png"));
    QVERIFY(QFile::link(forest + "/data", forest + "/linkdir"));
    writeFile(src.filePath("outside.txt"), "outside");

    const QString path = m_dir.filePath("layout.zip");
    Zip zip;
    QCOMPARE(zip.createArchive(path), Zip::Ok);
    // The trailing slash must not cost the root its name: entries still start with "Forest/".
    QCOMPARE(zip.addDirectory(forest + "/"), Zip::Ok);
    QCOMPARE(zip.closeArchive(), Zip::Ok);

    UnZip unzip;
    QCOMPARE(unzip.openArchive(path), UnZip::Ok);
    // In this list a folder has an entry of its own just where it holds no file directly: "data"
    // has only a subfolder and "empty" has nothing. "art" and "props" are implied by the paths of
    // their files.
    QCOMPARE(unzip.fileList(),
             QStringList({ "Forest/art/tree.png", "Forest/data/",
                           "Forest/data/props/chair.pb.bytes", "Forest/data/props/lamp.pb.bytes",
                           "Forest/empty/", "Forest/project.cpack.bytes" }));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(unzip.extractFile("Forest/data/props/lamp.pb.bytes", &buffer), UnZip::Ok);
    QCOMPARE(buffer.data(), QByteArray("lamp"));

    // The same Zip object can start another archive after a close. The refused calls that follow
    // leave it open, so each one reports its own error instead of NoOpenArchive.
    QCOMPARE(zip.createArchive(m_dir.filePath("x.zip")), Zip::Ok);
    QCOMPARE(zip.addDirectory(src.filePath("missing")), Zip::FileNotFound);
    QCOMPARE(zip.addFile(src.filePath("missing.txt"), "m.txt"), Zip::FileNotFound);
    // The source file exists here, so it is the empty entry name that is refused.
    QCOMPARE(zip.addFile(src.filePath("outside.txt"), QString()), Zip::InvalidEntryName);
    zip.discardArchive();
}

void TestZip::addDirectoryWithRoot()
{
    QTemporaryDir src;
    writeFile(src.filePath("project.cpack.bytes"), "p");
    writeFile(src.filePath("sub/a.txt"), "a");
    const QString path = m_dir.filePath("rooted.zip");
    Zip zip;
    QCOMPARE(zip.createArchive(path), Zip::Ok);
    // An empty root puts the content at the top level, where leaving the argument out would use
    // the folder's own name. The second call adds sub/a.txt again under "other/place", which is
    // allowed because only entry names have to be unique, not source files.
    QCOMPARE(zip.addDirectory(src.path(), QString()), Zip::Ok);
    QCOMPARE(zip.addDirectory(src.filePath("sub"), "other/place"), Zip::Ok);
    QCOMPARE(zip.closeArchive(), Zip::Ok);
    UnZip unzip;
    QCOMPARE(unzip.openArchive(path), UnZip::Ok);
    QCOMPARE(unzip.fileList(),
             QStringList({ "other/place/a.txt", "project.cpack.bytes", "sub/a.txt" }));
}

void TestZip::duplicateEntryNamesAreRefused()
{
    Zip zip;
    QCOMPARE(zip.createArchive(m_dir.filePath("dup.zip")), Zip::Ok);
    QCOMPARE(zip.addData("a.txt", "1"), Zip::Ok);
    // A refused entry doesn't spoil the archive: the first "a.txt" stays, the close succeeds, and
    // the listing holds that one name.
    QCOMPARE(zip.addData("a.txt", "2"), Zip::InvalidEntryName);
    QCOMPARE(zip.addData(QString(), "2"), Zip::InvalidEntryName);
    QCOMPARE(zip.addEmptyDirectory("/"), Zip::InvalidEntryName);
    QCOMPARE(zip.closeArchive(), Zip::Ok);
    UnZip unzip;
    QCOMPARE(unzip.openArchive(m_dir.filePath("dup.zip")), UnZip::Ok);
    QCOMPARE(unzip.fileList(), QStringList({ "a.txt" }));
}

void TestZip::failedCloseLeavesNoArchive()
{
    // The file to add disappears before the archive is completed.
    QTemporaryDir src;
    writeFile(src.filePath("gone.txt"), "soon gone");
    const QString path = m_dir.filePath("failed-close.zip");
    Zip zip;
    QCOMPARE(zip.createArchive(path), Zip::Ok);
    // Adding a file succeeds here, and its absence is reported only at closeArchive(). Source
    // files therefore have to stay in place until the archive is closed.
    QCOMPARE(zip.addFile(src.filePath("gone.txt"), "gone.txt"), Zip::Ok);
    QVERIFY(QFile::remove(src.filePath("gone.txt")));
    QCOMPARE(zip.closeArchive(), Zip::WriteFailed);
    // A failed close still ends the session, so the object doesn't hold on to a broken archive.
    QVERIFY(!zip.isOpen());
    QVERIFY(!QFileInfo::exists(path));
    // The pattern and the Hidden flag also find temporary files whose names extend the archive's
    // name.
    const QStringList leftovers =
        QDir(m_dir.path()).entryList({ "failed-close.zip*" }, QDir::Files | QDir::Hidden);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(", ")));
}

void TestZip::discardedArchiveLeavesNoFile()
{
    const QString path = m_dir.filePath("discarded.zip");
    {
        Zip zip;
        QCOMPARE(zip.createArchive(path), Zip::Ok);
        QCOMPARE(zip.addData("a.txt", "a"), Zip::Ok);
    } // destroyed without closing
    QVERIFY(!QFileInfo::exists(path));
}

void TestZip::existingArchiveIsReplacedOnClose()
{
    const QString path = m_dir.filePath("replace.zip");
    makeArchive(path, { { "old.txt", "old" } });
    Zip zip;
    QCOMPARE(zip.createArchive(path), Zip::Ok);
    QCOMPARE(zip.addData("new.txt", "new"), Zip::Ok);
    {
        UnZip before; // the old archive stays whole until the new one is complete
        QCOMPARE(before.openArchive(path), UnZip::Ok);
        QCOMPARE(before.fileList(), QStringList({ "old.txt" }));
    }
    // The reader has gone out of scope by now, so no open handle is in the way when the file is
    // replaced, which matters on Windows.
    QCOMPARE(zip.closeArchive(), Zip::Ok);
    UnZip after;
    QCOMPARE(after.openArchive(path), UnZip::Ok);
    // The old entry is gone: creating an archive at an existing path replaces it and doesn't add
    // to it.
    QCOMPARE(after.fileList(), QStringList({ "new.txt" }));
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestZip)
#include "tst_zip.moc"
