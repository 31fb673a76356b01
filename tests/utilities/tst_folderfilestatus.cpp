#include "folderfilestatus.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Lookups relative to an open folder answer as a lookup of the whole path would.
class TestFolderFileStatus : public QObject
{
    Q_OBJECT

private slots:
    void answersAsThePathWould();
};

void TestFolderFileStatus::answersAsThePathWould()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(QDir().mkpath(root + "/a/sub"));
    QFile file(root + "/a/one.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1600000000).addMSecs(250);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(QFile::link(root + "/a", root + "/link"));

    FolderFileStatus status;
    bool folder = true;
    qint64 msecs = 0;
    qint64 size = 0;
    QVERIFY(status.stat(root + "/a/one.txt", &folder, &msecs, &size));
    QVERIFY(!folder);
    QCOMPARE(msecs, time.toMSecsSinceEpoch());
    QCOMPARE(size, qint64(5));
    QVERIFY(status.stat(root + "/a/sub", &folder, nullptr, nullptr));
    QVERIFY(folder);
    QVERIFY(!status.stat(root + "/a/two.txt", &folder, &msecs, &size));
    // Through a link, and in a folder that is made only after a first look.
    QVERIFY(status.stat(root + "/link/one.txt", nullptr, nullptr, &size));
    QCOMPARE(size, qint64(5));
    QVERIFY(!status.stat(root + "/b/three.txt", nullptr, nullptr, nullptr));
    QVERIFY(QDir().mkpath(root + "/b"));
    QFile three(root + "/b/three.txt");
    QVERIFY(three.open(QIODevice::WriteOnly));
    three.close();
    QVERIFY(status.stat(root + "/b/three.txt", nullptr, nullptr, &size));
    QCOMPARE(size, qint64(0));
    // Back in the first folder, and paths with no folder of their own.
    QVERIFY(status.stat(root + "/a/one.txt", nullptr, nullptr, nullptr));
    QVERIFY(status.stat(root + "/a/", &folder, nullptr, nullptr));
    QVERIFY(folder);
    QVERIFY(!status.stat(QString(), nullptr, nullptr, nullptr));
    QVERIFY(!status.stat("relative-name-that-is-not-there", nullptr, nullptr, nullptr));
}

QTEST_GUILESS_MAIN(TestFolderFileStatus)
#include "tst_folderfilestatus.moc"
