/*
 * Checks functions that copy, remove, zip and read files, above all where a path runs through a
 * zip or cpz archive, a folder merely named like one, or a symbolic link. Qt Test runs the private
 * slots; a slot ending in _data fills a table, and its partner runs once per row. The tests share
 * one member, a temporary folder that init() replaces before each run, so no run sees another's
 * files. A typical test builds its files there, calls the function, then checks the return value
 * and also what is left on disk: contents, links and stray temporary files.
 */
#include "fileoperations.h"
#include "savefailure.h"
#include "testfiles.h"
#include "zip/unzip.h"
#include "zip/zip.h"

#include <cerrno>
#include <cstring>

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes the entries to a new archive at path; the folder it goes into must exist already. The
// function has to return void because a failing QCOMPARE executes a plain return. Such a failure
// marks the running test as failed but leaves only this helper, so the caller carries on with its
// next statement.
void makeArchive(const QString &path, const QList<QPair<QString, QByteArray>> &entries,
                 const QDateTime &stamp = QDateTime())
{
    Zip zip;
    QCOMPARE(zip.createArchive(path), Zip::Ok);
    for (const auto &entry : entries) {
        // A trailing slash makes a folder entry, as in "Forest/data/"; the bytes paired with it
        // and the stamp are then ignored.
        if (entry.first.endsWith(QLatin1Char('/')))
            QCOMPARE(zip.addEmptyDirectory(entry.first), Zip::Ok);
        else
            QCOMPARE(zip.addData(entry.first, entry.second, Zip::AutoFull, stamp), Zip::Ok);
    }
    // Closing is checked too, so that an archive that could not be finished shows up here and not
    // as a puzzling result in the test that reads it.
    QCOMPARE(zip.closeArchive(), Zip::Ok);
}

} // namespace

class TestFileOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void removeFile_data();
    void removeFile();
    void removeFile_foldersAndLinks();
    void removeFolder_refusals();
    void removeFolder_removesEverythingInside();
    void removeFolder_leavesLinkTargetsAlone();
    void removeFolder_letsEventsThroughEvery100Entries_data();
    void removeFolder_letsEventsThroughEvery100Entries();

    void copyFile_plain();
    void copyFile_refusesArchiveDestination();
    void copyFile_outOfArchive_data();
    void copyFile_outOfArchive();
    void copyFile_outOfArchiveFailures_data();
    void copyFile_outOfArchiveFailures();

    void replaceWithCopy();
    void writeOutputFile_replacesLinks();
    void liesInsideArchive_data();
    void liesInsideArchive();
    void resolvedPath();

    void findArchivePrefix_data();
    void findArchivePrefix();
    void readFile();
    void readFile_capsEntrySize();

    void zipFolder_layoutAndRoundTrip();
    void zipFolder_failuresKeepTheOldArchive();
    void zipFolder_failureGivesTheSystemsReason_data();
    void zipFolder_failureGivesTheSystemsReason();

    void makeFileFolder();
    void replaceSuffix_data();
    void replaceSuffix();

private:
    // Owned here. It is null until the first init() and again after cleanupTestCase().
    QTemporaryDir *m_dir = nullptr;
    // Gives a full path inside the current temporary folder and creates nothing. It needs m_dir,
    // so it can be used only after init() has run.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
};

void TestFileOperations::initTestCase()
{
    // Points QStandardPaths at test locations, so that code asking it for a folder does not reach
    // the user's real settings and data.
    QStandardPaths::setTestModeEnabled(true);
}

// The last test's folder goes too.
void TestFileOperations::cleanupTestCase()
{
    delete m_dir;
    m_dir = nullptr;
}

// Runs before each test and also before each row of a table. Deleting the old QTemporaryDir
// removes its folder from disk, so rows may reuse names such as "Forest.zip" without meeting the
// files of the row before.
void TestFileOperations::init()
{
    delete m_dir;
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestFileOperations::removeFile_data()
{
    // archive: a real archive made first (with the entry "Forest/lamp.txt"); file: a plain
    // file written first; path: what is removed.
    QTest::addColumn<QString>("archive");
    // The column gone is compared only in rows that name a file. Rows with an archive check
    // instead that the archive is unchanged.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("gone");
    QTest::newRow("entry of a zip") << "Forest.zip"
                                    << ""
                                    << "Forest.zip/Forest/lamp.txt" << false << false;
    QTest::newRow("entry of a cpz") << "Forest.cpz"
                                    << ""
                                    << "Forest.cpz/Forest/lamp.txt" << false << false;
    QTest::newRow("archive in a folder named like one")
        << "packs.zip.d/Forest.zip"
        << ""
        << "packs.zip.d/Forest.zip/Forest/lamp.txt" << false << false;
    // Here "Forest.zip" is a real folder, so the file below it has to go. Together with the first
    // row, which uses the same target path, it shows that what lies on disk decides and not the
    // name.
    QTest::newRow("folder named like a zip") << ""
                                             << "Forest.zip/Forest/lamp.txt"
                                             << "Forest.zip/Forest/lamp.txt" << true << true;
    QTest::newRow("folder named like a cpz and a zip") << ""
                                                       << "a.cpz/b.zip/lamp.txt"
                                                       << "a.cpz/b.zip/lamp.txt" << true << true;
    QTest::newRow("upper-case suffix") << ""
                                       << "Forest.ZIP/x.txt"
                                       << "Forest.ZIP/x.txt" << true << true;
    // Removing a file that does not exist counts as success, because afterwards it is not there.
    // Below an archive the answer is false even for an entry that does not exist, as the next row
    // shows.
    QTest::newRow("missing") << ""
                             << ""
                             << "missing.txt" << true << true;
    QTest::newRow("missing below an archive") << "Forest.zip"
                                              << ""
                                              << "Forest.zip/none.txt" << false << true;
}

void TestFileOperations::removeFile()
{
    QFETCH(QString, archive);
    QFETCH(QString, file);
    QFETCH(QString, target);
    QFETCH(bool, removed);
    QFETCH(bool, gone);
    QByteArray archiveBytes;
    if (!archive.isEmpty()) {
        // makeArchive does not create folders, and one row puts its archive in "packs.zip.d".
        QVERIFY(QDir().mkpath(QFileInfo(path(archive)).path()));
        makeArchive(path(archive), { { "Forest/lamp.txt", "lamp" } });
        // The leading :: is needed. Inside this class the plain name readFile finds the test slot
        // of that name, which hides the helper function.
        archiveBytes = ::readFile(path(archive));
    }
    if (!file.isEmpty())
        writeFile(path(file), "lamp");

    QCOMPARE(RemoveFile(path(target)), removed);
    if (!file.isEmpty())
        QCOMPARE(!QFileInfo::exists(path(file)), gone);
    if (!archive.isEmpty()) {
        // The archive must be the same byte for byte. Opening it again then shows that it is still
        // readable and lists its one entry.
        QCOMPARE(::readFile(path(archive)), archiveBytes);
        UnZip reader;
        QCOMPARE(reader.openArchive(path(archive)), UnZip::Ok);
        QCOMPARE(reader.fileList(), QStringList({ "Forest/lamp.txt" }));
    }
}

void TestFileOperations::removeFile_foldersAndLinks()
{
    // RemoveFile refuses a folder, even an empty one, and leaves it in place.
    QVERIFY(QDir().mkpath(path("folder")));
    QVERIFY(!RemoveFile(path("folder")));
    QVERIFY(QFileInfo(path("folder")).isDir());

    // A link is removed itself, a dangling one too.
    writeFile(path("target.txt"), "t");
    QVERIFY(QFile::link(path("target.txt"), path("link.txt")));
    QVERIFY(RemoveFile(path("link.txt")));
    // The test asks isSymLink() and not exists(), because exists() follows a link. For a dangling
    // link it would say false even if the link were still there.
    QVERIFY(!QFileInfo(path("link.txt")).isSymLink());
    QCOMPARE(::readFile(path("target.txt")), QByteArray("t"));
    QVERIFY(QFile::link(path("nowhere"), path("dangling")));
    QVERIFY(RemoveFile(path("dangling")));
    QVERIFY(!QFileInfo(path("dangling")).isSymLink());
}

void TestFileOperations::removeFolder_refusals()
{
    // A missing folder is a refusal, unlike a missing file, for which RemoveFile returns true.
    QVERIFY(!RemoveFolder(path("missing")));
    writeFile(path("file.txt"), "f");
    QVERIFY(!RemoveFolder(path("file.txt")));
    QVERIFY(QFileInfo::exists(path("file.txt")));
    makeArchive(path("Forest.zip"), { { "a/b.txt", "b" } });
    QVERIFY(!RemoveFolder(path("Forest.zip")));
    // The folder "a" exists only as part of an entry name inside the archive, so there is nothing
    // on disk to remove and the archive has to stay.
    QVERIFY(!RemoveFolder(path("Forest.zip/a")));
    QVERIFY(QFileInfo(path("Forest.zip")).isFile());
}

void TestFileOperations::removeFolder_removesEverythingInside()
{
    // The tree mixes what a simple walk could miss or treat wrongly: hidden files and folders, an
    // empty folder, a file with an archive ending and folders with such endings. One leftover
    // would keep the root from being removed.
    const QString root = path("Editor Temp");
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/pack.zip", "an archive file is deleted like any other");
    writeFile(root + "/Forest/data/props/lamp.pb.bytes", "lamp");
    QVERIFY(QDir().mkpath(root + "/Forest/empty"));
    writeFile(root + "/.git/config", "c");
    // Folders named like archives are folders like any other.
    writeFile(root + "/old.cpz/y.txt", "y");
    writeFile(root + "/a.zip/b", "b");
    writeFile(root + "/backup.zip.d/a.txt", "a");
    QVERIFY(RemoveFolder(root));
    QVERIFY(!QFileInfo::exists(root));
}

void TestFileOperations::removeFolder_leavesLinkTargetsAlone()
{
    // A second temporary folder, outside the tree being removed, holds the link targets. Anything
    // missing from it afterwards was deleted through a link.
    QTemporaryDir outside;
    writeFile(outside.filePath("keep/precious.txt"), "precious");
    writeFile(outside.filePath("single.txt"), "single");

    const QString root = path("Editor Temp");
    writeFile(root + "/build/a.txt", "a");
    QVERIFY(QFile::link(outside.filePath("keep"), root + "/build/linked-folder"));
    QVERIFY(QFile::link(outside.filePath("single.txt"), root + "/linked-file.txt"));
    QVERIFY(QFile::link(root + "/nowhere", root + "/dangling"));
    // This link leads back to the root, so a walk that followed links would go round in it.
    QVERIFY(QFile::link(root, root + "/build/loop"));
    QVERIFY(RemoveFolder(root));
    QVERIFY(!QFileInfo::exists(root));
    // fileTree lists folders as well as files, so the comparison also shows that the linked folder
    // itself survived.
    QCOMPARE(fileTree(outside.path()), QStringList({ "keep", "keep/precious.txt", "single.txt" }));

    // A link given as the folder itself is removed, not emptied.
    QVERIFY(QFile::link(outside.filePath("keep"), path("link-to-keep")));
    QVERIFY(RemoveFolder(path("link-to-keep")));
    QVERIFY(!QFileInfo(path("link-to-keep")).isSymLink());
    QCOMPARE(::readFile(outside.filePath("keep/precious.txt")), QByteArray("precious"));
}

// passes is the number of files divided by 100, rounded down: 250 files give passes after the
// 100th and the 200th, and the last 50 give none. The row with 99 files also settles that the
// folder itself is not counted, since it would be the 100th entry.
void TestFileOperations::removeFolder_letsEventsThroughEvery100Entries_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("passes");
    QTest::newRow("99") << 99 << 0;
    QTest::newRow("100") << 100 << 1;
    QTest::newRow("250") << 250 << 2;
}

void TestFileOperations::removeFolder_letsEventsThroughEvery100Entries()
{
    QFETCH(int, files);
    QFETCH(int, passes);
    const QString root = path("many");
    // The number is padded to three digits, giving names from f000.txt upwards.
    for (int i = 0; i < files; ++i)
        writeFile(QStringLiteral("%1/f%2.txt").arg(root).arg(i, 3, 10, QLatin1Char('0')), "x");

    // Each pass of processEvents wakes the event dispatcher once.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // A dispatcher exists because the main function at the end creates an application object;
    // without one there would be nothing to count.
    QVERIFY(dispatcher);
    int wakes = 0;
    auto connection =
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [&wakes] { ++wakes; });
    // The result is stored and the connection cut before any check. A failing QVERIFY returns at
    // once, and a connection still in place would go on writing to wakes after that local variable
    // is gone.
    const bool removed = RemoveFolder(root);
    disconnect(connection);
    QVERIFY(removed);
    QCOMPARE(wakes, passes);
}

void TestFileOperations::copyFile_plain()
{
    writeFile(path("src/a.txt"), "source");
    // Missing folders of the destination are made.
    QVERIFY(CopyFile(path("src/a.txt"), path("out/deep/er/a.txt")));
    QCOMPARE(::readFile(path("out/deep/er/a.txt")), QByteArray("source"));

    // An existing destination is never overwritten; the folder is made all the same.
    writeFile(path("out/b.txt"), "existing");
    QVERIFY(!CopyFile(path("src/a.txt"), path("out/b.txt")));
    QCOMPARE(::readFile(path("out/b.txt")), QByteArray("existing"));
    // A missing source fails only after the destination's folder was made. The folder stays behind
    // empty, with no partial file in it.
    QVERIFY(!CopyFile(path("src/missing.txt"), path("made/c.txt")));
    QVERIFY(QFileInfo(path("made")).isDir());
    QVERIFY(fileTree(path("made")).isEmpty());

    // A dangling link at the destination is not written through.
    QVERIFY(QFile::link(path("elsewhere.txt"), path("out/dangling.txt")));
    QVERIFY(!CopyFile(path("src/a.txt"), path("out/dangling.txt")));
    // If the copy had followed the link, elsewhere.txt would now exist.
    QVERIFY(!QFileInfo::exists(path("elsewhere.txt")));
}

// A path that runs through a real archive file cannot be a destination. Both copy functions must
// refuse it without changing the archive or adding anything beside it.
void TestFileOperations::copyFile_refusesArchiveDestination()
{
    writeFile(path("src/a.png"), "png");
    QVERIFY(QDir().mkpath(path("out")));
    makeArchive(path("out/pack.zip"), { { "x.txt", "x" } });
    makeArchive(path("out/pack.cpz"), { { "x.txt", "x" } });
    const QByteArray zipBytes = ::readFile(path("out/pack.zip"));
    QVERIFY(!CopyFile(path("src/a.png"), path("out/pack.zip/a.png")));
    QVERIFY(!CopyFile(path("src/a.png"), path("out/pack.cpz/a.png")));
    QVERIFY(!ReplaceWithCopy(path("src/a.png"), path("out/pack.zip/a.png")));
    QCOMPARE(::readFile(path("out/pack.zip")), zipBytes);
    QCOMPARE(fileTree(path("out")), QStringList({ "pack.cpz", "pack.zip" }));

    // A folder merely named like an archive is a destination like any other.
    QVERIFY(CopyFile(path("src/a.png"), path("my.zip.out/art/a.png")));
    // Neither folder exists yet, so the copy itself makes "out.cpz" and "a.zip" as plain folders.
    QVERIFY(CopyFile(path("src/a.png"), path("out.cpz/a.zip/a.png")));
    QCOMPARE(::readFile(path("out.cpz/a.zip/a.png")), QByteArray("png"));
}

// The names differ in two rows on purpose: copying "tree.png" to "preview.png" needs a rename
// after extraction, while the row with the same name does not.
void TestFileOperations::copyFile_outOfArchive_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<QString>("destination");
    QTest::newRow("zip, renamed") << "Forest.zip"
                                  << "out/art/preview.png";
    QTest::newRow("zip, same name") << "Forest.zip"
                                    << "out/art/tree.png";
    QTest::newRow("cpz") << "Forest.cpz"
                         << "out/art/preview.png";
    QTest::newRow("zip in folders named like archives") << "packs.cpz.d/a.zip.d/Forest.zip"
                                                        << "out/art/preview.png";
}

void TestFileOperations::copyFile_outOfArchive()
{
    QFETCH(QString, archiveName);
    QFETCH(QString, destination);
    // The seconds are even because the usual zip time field counts in steps of two seconds. With
    // an odd number such as 7 the time read back could differ from the one stored.
    const QDateTime stamp(QDate(2021, 3, 4), QTime(5, 6, 8));
    QVERIFY(QDir().mkpath(QFileInfo(path(archiveName)).path()));
    makeArchive(path(archiveName), { { "Forest/art/tree.png", "tree" }, { "Forest/data/", {} } },
                stamp);

    // The message is expected only when the destination's name differs from the entry's. Qt Test
    // fails a test whose announced message never arrives, so announcing it for the row with the
    // same name would break that row.
    if (QFileInfo(destination).fileName() != "tree.png")
        QTest::ignoreMessage(QtDebugMsg, "renamed a thing!");
    QVERIFY(CopyFile(path(archiveName + "/Forest/art/tree.png"), path(destination)));
    QCOMPARE(::readFile(path(destination)), QByteArray("tree"));
    // The copy takes the time stored with the entry, not the time of the copying.
    QCOMPARE(QFileInfo(path(destination)).lastModified(), stamp);
    // Nothing else lands beside it: no file under the entry's own name, no temporary file.
    QCOMPARE(fileTree(path("out")),
             QStringList({ "art", "art/" + QFileInfo(destination).fileName() }));
}

// outAfter is what the folder "out" must hold after the refused copy. When it lists kept.png, the
// test also writes that file beforehand, so a new row with an existing destination has to use this
// name.
void TestFileOperations::copyFile_outOfArchiveFailures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QStringList>("outAfter");
    QTest::newRow("two archives in the path") << "Forest.zip/b.zip/c.png"
                                              << "out/c.png" << QStringList();
    // Only Forest.zip is created by the test. The entry does exist in it, but the path leads there
    // through "old.cpz", which does not exist.
    QTest::newRow("zip and cpz in the path") << "old.cpz/Forest.zip/Forest/art/tree.png"
                                             << "out/c.png" << QStringList();
    QTest::newRow("missing entry") << "Forest.zip/Forest/art/none.png"
                                   << "out/c.png" << QStringList();
    QTest::newRow("folder entry") << "Forest.zip/Forest/data/"
                                  << "out/c.png" << QStringList();
    QTest::newRow("missing archive") << "Other.zip/Forest/art/tree.png"
                                     << "out/c.png" << QStringList();
    // Forest.zip does exist beside this path, and the name begins with the same letters. The
    // ending must be followed by a slash to count, so "Forest.zipper" is not taken for the
    // archive.
    QTest::newRow("not a boundary") << "Forest.zipper/tree.png"
                                    << "out/c.png" << QStringList();
    QTest::newRow("existing destination") << "Forest.zip/Forest/art/tree.png"
                                          << "out/kept.png" << QStringList({ "kept.png" });
}

void TestFileOperations::copyFile_outOfArchiveFailures()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QStringList, outAfter);
    makeArchive(path("Forest.zip"), { { "Forest/art/tree.png", "tree" }, { "Forest/data/", {} } });
    if (outAfter.contains("kept.png"))
        writeFile(path("out/kept.png"), "kept");

    QVERIFY(!CopyFile(path(source), path(destination)));
    QCOMPARE(fileTree(path("out")), outAfter);
    // The existing file must also keep its bytes; the listing above would look the same if it had
    // been overwritten.
    if (outAfter.contains("kept.png"))
        QCOMPARE(::readFile(path("out/kept.png")), QByteArray("kept"));
}

// Unlike CopyFile, ReplaceWithCopy may overwrite. The steps build on each other: out/a.png goes
// from "old" to "new" and then to "tree", and each failed call must leave the value of the last
// successful one.
void TestFileOperations::replaceWithCopy()
{
    writeFile(path("src/a.png"), "new");
    writeFile(path("out/a.png"), "old");
    QVERIFY(ReplaceWithCopy(path("src/a.png"), path("out/a.png")));
    QCOMPARE(::readFile(path("out/a.png")), QByteArray("new"));

    // A failed copy keeps the old output and leaves no temporary file.
    QVERIFY(!ReplaceWithCopy(path("src/missing.png"), path("out/a.png")));
    QCOMPARE(::readFile(path("out/a.png")), QByteArray("new"));
    QCOMPARE(fileTree(path("out")), QStringList({ "a.png" }));

    // A link at the destination is replaced; what it pointed to stays as it was.
    writeFile(path("outside/target.png"), "target");
    QVERIFY(QFile::link(path("outside/target.png"), path("out/link.png")));
    QVERIFY(ReplaceWithCopy(path("src/a.png"), path("out/link.png")));
    QVERIFY(!QFileInfo(path("out/link.png")).isSymLink());
    QCOMPARE(::readFile(path("out/link.png")), QByteArray("new"));
    QCOMPARE(::readFile(path("outside/target.png")), QByteArray("target"));

    // Out of an archive, over an older file.
    makeArchive(path("Forest.zip"), { { "Forest/art/tree.png", "tree" } });
    QVERIFY(ReplaceWithCopy(path("Forest.zip/Forest/art/tree.png"), path("out/a.png")));
    QCOMPARE(::readFile(path("out/a.png")), QByteArray("tree"));
    // The failure comes from inside the archive this time, and the output from the call before
    // must survive it.
    QVERIFY(!ReplaceWithCopy(path("Forest.zip/Forest/art/none.png"), path("out/a.png")));
    QCOMPARE(::readFile(path("out/a.png")), QByteArray("tree"));
}

void TestFileOperations::writeOutputFile_replacesLinks()
{
    writeFile(path("outside/target.bytes"), "target");
    QVERIFY(QDir().mkpath(path("out")));
    QVERIFY(QFile::link(path("outside/target.bytes"), path("out/a.bytes")));
    QVERIFY(QFile::link(path("nowhere"), path("out/dangling.bytes")));
    // Both links are replaced by regular files. Writing through them would have changed
    // target.bytes in one case and created "nowhere" in the other, which the checks below rule
    // out.
    QVERIFY(WriteOutputFile(path("out/a.bytes"), "compiled"));
    QVERIFY(WriteOutputFile(path("out/dangling.bytes"), "compiled"));
    QVERIFY(!QFileInfo(path("out/a.bytes")).isSymLink());
    QCOMPARE(::readFile(path("out/a.bytes")), QByteArray("compiled"));
    QCOMPARE(::readFile(path("outside/target.bytes")), QByteArray("target"));
    QVERIFY(!QFileInfo::exists(path("nowhere")));
    // A missing folder is made; a file where the folder should be is not replaced.
    QVERIFY(WriteOutputFile(path("missing/deeper/a.bytes"), "x"));
    QCOMPARE(::readFile(path("missing/deeper/a.bytes")), QByteArray("x"));
    // By now out/a.bytes is a regular file, written a few lines above, so it cannot serve as a
    // folder for b.bytes.
    QVERIFY(!WriteOutputFile(path("out/a.bytes/b.bytes"), "x"));
    QCOMPARE(::readFile(path("out/a.bytes")), QByteArray("compiled"));
    QVERIFY(SyncFileSystem(path("out")));
}

void TestFileOperations::liesInsideArchive_data()
{
    QTest::addColumn<QStringList>("archives"); // real archives made first
    QTest::addColumn<QStringList>("folders"); // plain folders made first
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("archive"); // empty: a plain path
    QTest::addColumn<QString>("entry");
    QTest::newRow("zip entry") << QStringList({ "a.zip" }) << QStringList() << "a.zip/x/y.png"
                               << "a.zip"
                               << "x/y.png";
    QTest::newRow("cpz entry") << QStringList({ "a.cpz" }) << QStringList() << "a.cpz/y.png"
                               << "a.cpz"
                               << "y.png";
    // The path of the archive file itself does not count as inside it, so it is handled as a plain
    // file.
    QTest::newRow("archive itself") << QStringList({ "a.zip" }) << QStringList() << "a.zip"
                                    << ""
                                    << "";
    QTest::newRow("folder named like a zip")
        << QStringList() << QStringList({ "my.zip" }) << "my.zip/art/a.png"
        << ""
        << "";
    QTest::newRow("folder with .zip inside its name")
        << QStringList() << QStringList({ "packs.zip.d/Base" }) << "packs.zip.d/Base/a.png"
        << ""
        << "";
    // "p.cpz" is a folder and "b.zip" below it the archive. The search must pass over the first
    // name with a matching ending and go on, giving "p.cpz/b.zip" and "e/f.txt".
    QTest::newRow("both suffixes, archive in a folder")
        << QStringList({ "p.cpz/b.zip" }) << QStringList({ "p.cpz" }) << "p.cpz/b.zip/e/f.txt"
        << "p.cpz/b.zip"
        << "e/f.txt";
    QTest::newRow("missing archive") << QStringList() << QStringList() << "none.zip/a.png"
                                     << ""
                                     << "";
    QTest::newRow("folder named like a zip in capitals")
        << QStringList() << QStringList({ "A.ZIP" }) << "A.ZIP/a.png"
        << ""
        << "";
    // The ending is told in any letter case.
    QTest::newRow("archive ending in capitals")
        << QStringList({ "Forest.ZIP" }) << QStringList() << "Forest.ZIP/x/y.png"
        << "Forest.ZIP"
        << "x/y.png";
    QTest::newRow("archive ending in mixed case")
        << QStringList({ "Forest.Cpz" }) << QStringList() << "Forest.Cpz/x/y.png"
        << "Forest.Cpz"
        << "x/y.png";
}

void TestFileOperations::liesInsideArchive()
{
    QFETCH(QStringList, archives);
    QFETCH(QStringList, folders);
    QFETCH(QString, target);
    QFETCH(QString, archive);
    QFETCH(QString, entry);
    // Folders come first because an archive may lie in one of them, as "p.cpz/b.zip" does, and
    // makeArchive would fail without it.
    for (const QString &folder : folders)
        QVERIFY(QDir().mkpath(path(folder)));
    // Each archive holds only x/y.png, yet rows ask for "y.png" and "e/f.txt" too. The function
    // tells where a path lies; it does not check that the entry exists.
    for (const QString &name : archives)
        makeArchive(path(name), { { "x/y.png", "y" } });

    QString foundArchive;
    QString foundEntry;
    QCOMPARE(LiesInsideArchive(path(target), &foundArchive, &foundEntry), !archive.isEmpty());
    // The two outputs are compared only when the path lies inside an archive; for a plain path the
    // test says nothing about what they hold.
    if (!archive.isEmpty()) {
        QCOMPARE(foundArchive, path(archive));
        QCOMPARE(foundEntry, entry);
    }
}

void TestFileOperations::resolvedPath()
{
    QVERIFY(QDir().mkpath(path("real/inside")));
    QVERIFY(QFile::link(path("real"), path("link")));
    // The expected paths start from the canonical folder because the temporary folder may itself
    // be reached through a link, as on macOS. The plain path would then not match.
    const QString real = QFileInfo(path("real")).canonicalFilePath();
    QCOMPARE(ResolvedPath(path("link/inside")), real + "/inside");
    // The link is resolved although the rest does not exist, and "yet/.." cancels out:
    // link/not/yet/../made becomes real/not/made.
    QCOMPARE(ResolvedPath(path("link/not/yet/../made")), real + "/not/made");
    QVERIFY(PathLiesInside(ResolvedPath(path("link/new")), real));
    // A shared beginning is not enough: "real2" starts with "real" but is its neighbour. A folder
    // does count as lying inside itself, as the next line shows.
    QVERIFY(!PathLiesInside(real + "2", real));
    QVERIFY(PathLiesInside(real, real));
    QVERIFY(ResolvedPath(QString()).isEmpty());
}

// The prefix is what stands before the searched name in the entry: "Forest/project.cpack.bytes"
// gives "Forest/". An entry at the root and a missing one both give an empty prefix, so the prefix
// alone does not tell whether the file was found.
void TestFileOperations::findArchivePrefix_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("top folder") << QStringList({ "Forest/data/", "Forest/project.cpack.bytes" })
                                << "Forest/";
    QTest::newRow("at the root") << QStringList({ "data/", "project.cpack.bytes" }) << "";
    // Entries are taken in name order, not in the order they were added, and "oldproject" sorts
    // before "project". Only the end of the entry is compared, so the prefix becomes "Forest/old",
    // which is more than a folder.
    QTest::newRow("name order decides")
        << QStringList({ "Forest/project.cpack.bytes", "Forest/oldproject.cpack.bytes" })
        << "Forest/old";
    QTest::newRow("case counts") << QStringList(
        { "A/PROJECT.CPACK.BYTES", "B/project.cpack.bytes" })
                                 << "B/";
    QTest::newRow("missing") << QStringList({ "Forest/project.cpack.txt" }) << "";
}

void TestFileOperations::findArchivePrefix()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, prefix);
    QList<QPair<QString, QByteArray>> content;
    // Entries ending in a slash become folders in makeArchive, which then drops the "x".
    for (const QString &entry : entries)
        content.append({ entry, "x" });
    makeArchive(path("pack.zip"), content);

    UnZip unzip;
    QCOMPARE(FindArchivePrefix(&unzip, "project.cpack.bytes"), QString()); // not open yet
    QCOMPARE(unzip.openArchive(path("pack.zip")), UnZip::Ok);
    QCOMPARE(FindArchivePrefix(&unzip, "project.cpack.bytes"), prefix);
    QCOMPARE(FindArchivePrefix(&unzip, "project.cpack.bytes"), prefix); // the reader stays usable
    QVERIFY(unzip.isOpen());
    QCOMPARE(FindArchivePrefix(nullptr, "project.cpack.bytes"), QString());
}

// ReadFile returns empty bytes both for an empty entry and for a failure. Only the warning tells
// them apart, so each failing call below has its warning announced first.
void TestFileOperations::readFile()
{
    makeArchive(path("pack.zip"),
                { { "Forest/project.cpack.bytes", "project bytes" }, { "Forest/empty.txt", {} } });
    UnZip unzip;
    QCOMPARE(unzip.openArchive(path("pack.zip")), UnZip::Ok);
    const QString prefix = FindArchivePrefix(&unzip, "project.cpack.bytes");
    QCOMPARE(ReadFile(&unzip, prefix + "project.cpack.bytes"), QByteArray("project bytes"));
    QVERIFY(ReadFile(&unzip, "Forest/empty.txt").isEmpty());
    QVERIFY(unzip.isOpen());

    // Entry names are matched by letter case: "forest/" does not find "Forest/". The error text is
    // escaped so that its punctuation is not read as part of the pattern.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^Unable to read file: \"forest/project.cpack.bytes\", "
                           + QRegularExpression::escape(UnZip::errorText(UnZip::FileNotFound))));
    QVERIFY(ReadFile(&unzip, "forest/project.cpack.bytes").isEmpty());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unable to read file: \"a\""));
    // A null reader gives a warning and an empty result, as does the closed one below.
    QVERIFY(ReadFile(nullptr, "a").isEmpty());
    unzip.closeArchive();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Unable to read file: \"Forest/empty.txt\""));
    QVERIFY(ReadFile(&unzip, "Forest/empty.txt").isEmpty());
}

void TestFileOperations::readFile_capsEntrySize()
{
    // One byte above the limit. Both entries hold the same bytes, so only their names can explain
    // why one is refused and the other is read in full.
    const QByteArray zeros(int(UnZip::MaxContentEntrySize + 1), '\0');
    makeArchive(path("bomb.zip"),
                { { "data/props/bomb.pb.bytes", zeros }, { "art/bomb.png", zeros } });
    UnZip unzip;
    QCOMPARE(unzip.openArchive(path("bomb.zip")), UnZip::Ok);
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^Unable to read file: \"data/props/bomb.pb.bytes\", "
                           + QRegularExpression::escape(UnZip::errorText(UnZip::EntryTooLarge))));
    QVERIFY(ReadFile(&unzip, "data/props/bomb.pb.bytes").isEmpty());
    QCOMPARE(ReadFile(&unzip, "art/bomb.png").size(), zeros.size());
}

void TestFileOperations::zipFolder_layoutAndRoundTrip()
{
    const QString forest = path("Editor Temp/Forest");
    writeFile(forest + "/project.cpack.bytes", "project");
    writeFile(forest + "/data/props/lamp.pb.bytes", "lamp");
    writeFile(forest + "/art/tree.png", "tree");
    // The hidden file and the link below are there to be left out; neither appears in the expected
    // list of entries.
    writeFile(forest + "/.hidden", "hidden");
    QVERIFY(QDir().mkpath(forest + "/empty"));
    QVERIFY(QFile::link(forest + "/art/tree.png", forest + "/link.png"));

    // The archive's folder is made, and an existing archive is replaced.
    const QString archive = path("Publish/Forest.zip");
    writeFile(archive, "an older, unrelated file");
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression("^zipping: \".*/Forest\" to: \".*/Publish/Forest.zip\"$"));
    QVERIFY(ZipFolder(forest, archive));
    QCOMPARE(fileTree(path("Publish")), QStringList({ "Forest.zip" }));

    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    // A folder gets its own entry only when no packed file lies directly in it. "Forest/empty/"
    // holds nothing and "Forest/data/" only a subfolder, so both are listed, while "Forest/art/"
    // follows from tree.png.
    QCOMPARE(unzip.fileList(),
             QStringList({ "Forest/art/tree.png", "Forest/data/", "Forest/data/props/lamp.pb.bytes",
                           "Forest/empty/", "Forest/project.cpack.bytes" }));
    const QString prefix = FindArchivePrefix(&unzip, "project.cpack.bytes");
    QCOMPARE(prefix, QString("Forest/"));
    QCOMPARE(ReadFile(&unzip, prefix + "project.cpack.bytes"), QByteArray("project"));
    unzip.closeArchive();

    // The publish removes the build folder afterwards; the archive stands on its own.
    QVERIFY(RemoveFolder(path("Editor Temp/Forest")));
    QVERIFY(CopyFile(archive + "/Forest/art/tree.png", path("copy/tree.png")));
    QCOMPARE(::readFile(path("copy/tree.png")), QByteArray("tree"));
}

// Three failures at different stages: the source is missing, the finished archive cannot take its
// place, and the archive cannot be created. Each must give a false result with a reason and
// announce its own messages before the call.
void TestFileOperations::zipFolder_failuresKeepTheOldArchive()
{
    const QString archive = path("Publish/Forest.zip");
    QVERIFY(QDir().mkpath(path("Publish")));
    makeArchive(archive, { { "Forest/project.cpack.bytes", "old" } });
    const QByteArray before = ::readFile(archive);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^zipping:"));
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^Unable to add directory: +"
                           + QRegularExpression::escape(Zip::errorText(Zip::FileNotFound))));
    SaveResult result = ZipFolder(path("missing"), archive);
    QVERIFY(!result);
    QCOMPARE(result.path, archive);
    // The reason names the missing source folder, while result.path names the archive that was to
    // be written.
    QCOMPARE(result.reason,
             QDir::toNativeSeparators(path("missing")) + ": "
                 + QString::fromLocal8Bit(std::strerror(ENOENT)));
    QCOMPARE(::readFile(archive), before);
    QCOMPARE(fileTree(path("Publish")), QStringList({ "Forest.zip" }));

    // The target cannot be replaced (it is a folder with content): the finished archive is
    // not left lying about under its temporary name.
    writeFile(path("Build/Forest/a.txt"), "a");
    writeFile(path("Blocked/Forest.zip/keep.txt"), "keep");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^zipping:"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unable to close the archive: "));
    result = ZipFolder(path("Build/Forest"), path("Blocked/Forest.zip"));
    QVERIFY(!result);
    // The reason is the system's text for a target that is a folder, with no path in front, unlike
    // in the case above.
    QCOMPARE(result.reason, QString::fromLocal8Bit(std::strerror(EISDIR)));
    QCOMPARE(fileTree(path("Blocked")), QStringList({ "Forest.zip", "Forest.zip/keep.txt" }));

    // No folder can be made for the archive.
    writeFile(path("plain-file"), "f");
    // The parent, "plain-file", is a regular file, so no folder can be made at that path. The
    // exact system error is left open here; the check only demands some text other than the
    // library's own.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^zipping:"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unable to create archive: "));
    result = ZipFolder(path("Build/Forest"), path("plain-file/Forest.zip"));
    QVERIFY(!result);
    // The system's words, not the archive library's.
    QVERIFY2(!result.reason.isEmpty() && result.reason != Zip::errorText(Zip::OpenFailed),
             qPrintable(result.reason));
}

// The strings are handed to SaveFailure, which sets up the condition, so they must be ones it
// knows.
void TestFileOperations::zipFolder_failureGivesTheSystemsReason_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("full file system") << "full";
}

void TestFileOperations::zipFolder_failureGivesTheSystemsReason()
{
    QFETCH(QString, how);
    const QString archive = path("Publish/Forest.zip");
    QVERIFY(QDir().mkpath(path("Publish")));
    makeArchive(archive, { { "Forest/project.cpack.bytes", "old" } });
    const QByteArray before = ::readFile(archive);
    // More than a full file system has room for.
    writeFile(path("Build/Forest/project.cpack.bytes"), "new");
    // Random bytes hardly compress, so the new archive stays close to 256 KiB. A block of equal
    // bytes would shrink to almost nothing and might still fit.
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char(QRandomGenerator::global()->bounded(256));
    writeFile(path("Build/Forest/art/noise.bin"), noise);

    // Set up only after the old archive has been written and read, because from here on writing
    // beside it is meant to fail. Where the condition cannot be produced, the row is skipped and
    // not failed.
    SaveFailure failure(how, archive);
    if (!failure.ready())
        QSKIP(qPrintable(failure.skipReason()));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^zipping:"));
    // The pattern is kept loose because the two rows need not fail at the same step, and each step
    // has its own wording.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unable to "));
    const SaveResult result = ZipFolder(path("Build/Forest"), archive);
    QVERIFY(!result);
    QCOMPARE(result.path, archive);
    QVERIFY2(result.reason.contains(QRegularExpression(failure.expectedReason())),
             qPrintable(result.reason));
    QCOMPARE(::readFile(archive), before);
    // Nothing left under a temporary name (the full file system's filler aside).
    QStringList left = QDir(QFileInfo(archive).path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("filler"));
    QVERIFY2(left == QStringList({ "Forest.zip" }), qPrintable(left.join(", ")));
}

void TestFileOperations::makeFileFolder()
{
    QVERIFY(QDir().mkpath(path("exists")));
    QVERIFY(MakeFileFolder(path("exists/file.txt")));
    QCOMPARE(fileTree(path("exists")), QStringList());
    QVERIFY(MakeFileFolder(path("a/b/c/file.txt")));
    QVERIFY(QFileInfo(path("a/b/c")).isDir());
    QVERIFY(!QFileInfo::exists(path("a/b/c/file.txt")));
    writeFile(path("blocker"), "f");
    QVERIFY(!MakeFileFolder(path("blocker/x/file.txt")));
}

// The text is changed in place and the return value tells whether it was. In the row that ignores
// case, "art/DOOR.PNG" loses its last four characters and gains "@2x.png", so the rest of the name
// keeps its capitals.
void TestFileOperations::replaceSuffix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldSuffix");
    QTest::addColumn<QString>("newSuffix");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("png") << "art/door.png"
                         << ".png"
                         << "@2x.png" << true << "art/door@2x.png" << true;
    QTest::newRow("capital, sensitive") << "art/DOOR.PNG"
                                        << ".png"
                                        << "@2x.png" << true << "art/DOOR.PNG" << false;
    QTest::newRow("capital, insensitive") << "art/DOOR.PNG"
                                          << ".png"
                                          << "@2x.png" << false << "art/DOOR@2x.png" << true;
    QTest::newRow("not at the end") << "a.png.txt"
                                    << ".png"
                                    << "@2x.png" << true << "a.png.txt" << false;
}

void TestFileOperations::replaceSuffix()
{
    QFETCH(QString, text);
    QFETCH(QString, oldSuffix);
    QFETCH(QString, newSuffix);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, expected);
    QFETCH(bool, replaced);
    QCOMPARE(ReplaceSuffix(text, oldSuffix, newSuffix,
                           caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive),
             replaced);
    // Compared for refused rows as well, where the text must come back unchanged.
    QCOMPARE(text, expected);
}

// Creates a QCoreApplication without any GUI, so the tests run without a display and still have
// the event dispatcher that the counting test needs. The moc file is included below because the
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFileOperations)
#include "tst_fileoperations.moc"
