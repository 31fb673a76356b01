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

private:
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path() + "/folder"; }
};

void TestFolderListing::initTestCase()
{
    QVERIFY(m_dir.isValid());
    writeFile(folder() + "/file.pb.txt", "x");
    writeFile(folder() + "/.hidden", "x");
    writeFile(folder() + "/.hiddenfolder/inner.txt", "x");
    writeFile(folder() + "/sub/inner.txt", "x");
    writeFile(folder() + "/Ünïcode name.txt", "x");
    writeFile(m_dir.path() + "/outside.txt", "x");
    QVERIFY(QFile::link(m_dir.path() + "/outside.txt", folder() + "/file-link"));
    QVERIFY(QFile::link(folder() + "/sub", folder() + "/folder-link"));
    QVERIFY(QFile::link(folder() + "/nowhere", folder() + "/dangling"));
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
    QVERIFY(listed.size() >= 5);
}

void TestFolderListing::missingFolder()
{
    QList<FolderEntry> entries { FolderEntry() };
    QVERIFY(!ListFolder(m_dir.path() + "/missing", &entries));
    QVERIFY(entries.isEmpty());
    QVERIFY(!ListFolder(folder() + "/file.pb.txt", &entries));
}

QTEST_GUILESS_MAIN(TestFolderListing)
#include "tst_folderlisting.moc"
