/*
 * Checks folder listings against what Qt itself reports for the same folder. initTestCase builds
 * one temporary tree that the tests share, with plain, hidden, linked, dangling and special
 * entries in it. Single folders are compared with QDirIterator through sorted lines of text, one
 * per entry. The tree listing is then compared, folder by folder, with the single-folder listing.
 */
#include "folderlisting.h"
#include "testfiles.h"

#include <sys/stat.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A folder listing says of each entry what QDirIterator and QFileInfo say, and leaves out what
// their filters leave out.
class TestFolderListing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesAsQtSeesThem_data();
    void entriesAsQtSeesThem();
    void missingFolder();
    void treeListing_data();
    void treeListing();

private:
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path() + "/folder"; }
};

void TestFolderListing::initTestCase()
{
    // Nothing here makes the folders first, so writeFile has to create missing parents.
    QVERIFY(m_dir.isValid());
    writeFile(folder() + "/file.pb.txt", "x");
    writeFile(folder() + "/.hidden", "x");
    writeFile(folder() + "/.hiddenfolder/inner.txt", "x");
    writeFile(folder() + "/sub/inner.txt", "x");
    writeFile(folder() + "/Ünïcode name.txt", "x");
    writeFile(m_dir.path() + "/outside.txt", "x");
    QVERIFY(QFile::link(m_dir.path() + "/outside.txt", folder() + "/file-link"));
    QVERIFY(QFile::link(folder() + "/sub", folder() + "/folder-link"));
    // The target is never made, so this entry is a link that does not exist, neither file nor
    // folder.
    QVERIFY(QFile::link(folder() + "/nowhere", folder() + "/dangling"));
    // A pipe exists but is neither a file nor a folder; Qt lists it only under the System filter.
    QCOMPARE(::mkfifo(QFile::encodeName(folder() + "/pipe").constData(), 0600), 0);
}

void TestFolderListing::entriesAsQtSeesThem_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("filters");
    QTest::newRow("everything but hidden") << false << int(QDir::AllEntries | QDir::System);
    QTest::newRow("everything") << true << int(QDir::AllEntries | QDir::System | QDir::Hidden);
    QTest::newRow("files and folders") << false << int(QDir::Files | QDir::Dirs);
}

void TestFolderListing::entriesAsQtSeesThem()
{
    QFETCH(bool, hidden);
    QFETCH(int, filters);
    // ListFolder is not told about QDir::System, so for rows without it the loop below drops the
    // pipe and the dangling link itself.
    const bool system = filters & QDir::System;

    QStringList expected;
    QDirIterator it(folder(), QDir::Filters(filters) | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        expected << QStringLiteral("%1 dir=%2 file=%3 link=%4 exists=%5")
                        .arg(info.fileName())
                        .arg(info.isDir())
                        .arg(info.isFile())
                        .arg(info.isSymLink())
                        .arg(info.exists());
    }
    expected.sort();

    QList<FolderEntry> entries;
    QVERIFY(ListFolder(folder(), &entries, hidden));
    QStringList listed;
    for (const FolderEntry &entry : entries) {
        if (!system && !entry.isFileOrDir())
            continue;
        listed << QStringLiteral("%1 dir=%2 file=%3 link=%4 exists=%5")
                      .arg(entry.name)
                      .arg(entry.isDir)
                      .arg(entry.isFile)
                      .arg(entry.isSymLink)
                      .arg(entry.exists);
    }
    listed.sort();
    QCOMPARE(listed, expected);
    // Keeps two empty lists from passing as equal. The smallest row has exactly five: two files,
    // one folder and two working links.
    QVERIFY(listed.size() >= 5);
}

void TestFolderListing::missingFolder()
{
    // Starts with one entry, so an empty list afterwards shows that a failed call clears it.
    QList<FolderEntry> entries { FolderEntry() };
    QVERIFY(!ListFolder(m_dir.path() + "/missing", &entries));
    QVERIFY(entries.isEmpty());
    QVERIFY(!ListFolder(folder() + "/file.pb.txt", &entries));
}

void TestFolderListing::treeListing_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("threads");
    QTest::addColumn<QStringList>("folders");
    // Keys are paths below the listed folder, and the empty one is that folder itself. treeListing
    // makes sub/deeper.
    const QStringList visible { "", "sub", "sub/deeper" };
    QTest::newRow("one thread") << false << 1 << visible;
    QTest::newRow("several threads") << false << 4 << visible;
    QTest::newRow("hidden ones too") << true << 4 << (visible + QStringList { ".hiddenfolder" });
}

void TestFolderListing::treeListing()
{
    QFETCH(bool, hidden);
    QFETCH(int, threads);
    QFETCH(QStringList, folders);
    writeFile(folder() + "/sub/deeper/deepest.txt", "x");
    const QHash<QString, QList<FolderEntry>> tree = ListFolderTree(folder(), threads, hidden);
    // The link to a folder is listed and not followed.
    QStringList keys = tree.keys();
    // QHash has no order, so both sides are sorted.
    keys.sort();
    folders.sort();
    QCOMPARE(keys, folders);
    for (const QString &below : folders) {
        QList<FolderEntry> entries;
        QVERIFY(ListFolder(below.isEmpty() ? folder() : folder() + "/" + below, &entries, hidden));
        QStringList expected;
        for (const FolderEntry &entry : entries)
            expected << entry.name;
        QStringList listed;
        for (const FolderEntry &entry : tree.value(below))
            listed << entry.name;
        // Not sorted here: the tree must also keep the order ListFolder gives.
        QCOMPARE(listed, expected);
    }
    // A missing folder gives no key at all, not even the empty one.
    QVERIFY(ListFolderTree(m_dir.path() + "/missing", threads).isEmpty());
}

QTEST_GUILESS_MAIN(TestFolderListing)
#include "tst_folderlisting.moc"
