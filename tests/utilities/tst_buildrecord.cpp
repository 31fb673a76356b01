// The record a build that changed nothing leaves: said again while the disk matches it, and
// never once anything it read has changed.

#include "buildrecord.h"
#include "contentfile.h"
#include "contentpackbuildoptions.h"
#include "testfiles.h"

#include <sys/time.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Sets a file's times back by an hour and a second.
bool setBack(const QString &path)
{
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= 3601;
    times[1] = times[0];
    return utimes(QFile::encodeName(path).constData(), times) == 0;
}

} // namespace

class TestBuildRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void replaysWhatWasSaid();
    void hiddenFilesOfPacksAreNotRead();
    void changeDefeatsRecord_data();
    void changeDefeatsRecord();
    void changeWhileBuildingKeepsNoRecord();
    void writingBuildKeepsItsOutputsAsLeft_data();
    void writingBuildKeepsItsOutputsAsLeft();
    void damagedRecord_data();
    void damagedRecord();
    void fewRecordsKept();

private:
    BuildRecord *record(const ContentPackBuildOptions &options);
    // A build that says two lines and leaves a log, recorded.
    void keepRecord();
    QString path(const QString &relative) const { return m_work->filePath(relative); }

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<BuildRecord> m_record;
    ContentPackBuildOptions m_options;
};

void TestBuildRecord::init()
{
    m_record.reset();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    QVERIFY(QDir(BuildRecord::folder()).removeRecursively());
    for (const char *file :
         { "packs/Pack/project.cpack.txt", "packs/Pack/data/props/a.pb.txt",
           "packs/Pack/data/props/set/b.pb.txt", "packs/Other/project.cpack.txt",
           "packs/Other/data/misc/x.txt", "out/project.cpack.bytes", "out/data/props/a.pb.bytes",
           "out/data/props/b.pb.bytes", "art/props/a.png", "packs/Pack/.git/index" })
        QVERIFY(writeFile(path(file), QByteArray("content of ") + file));
    m_options = ContentPackBuildOptions();
    m_options.fast = true;
    m_options.hiResDir = path("art");
    // What was just written is dated in this tick of the clock; a record is kept only of what
    // was last changed before the build began.
    QThread::msleep(30);
}

BuildRecord *TestBuildRecord::record(const ContentPackBuildOptions &options)
{
    m_record = std::make_unique<BuildRecord>(path("packs/Pack"), path("out"), path("packs/Pack"),
                                             path("out"), options);
    return m_record.get();
}

void TestBuildRecord::keepRecord()
{
    BuildRecord *build = record(m_options);
    build->startListening();
    QTest::ignoreMessage(QtDebugMsg, "parsing directory");
    QTest::ignoreMessage(QtWarningMsg, "1 file(s) are already up to date");
    qDebug() << "parsing directory";
    qWarning() << "1 file(s) are already up to date";
    SetErrorLog(QStringLiteral("the log\n"));
    build->keep({ path("packs") }, { path("packs/Other"), path("packs/Pack") });
    m_record.reset();
    SetErrorLog(QString());
}

void TestBuildRecord::replaysWhatWasSaid()
{
    keepRecord();
    QCOMPARE(QDir(BuildRecord::folder()).entryList(QDir::Files).size(), 1);

    // Said again, in order, with the log as it was; the number of threads is no part of it.
    ContentPackBuildOptions options = m_options;
    options.jobs = 3;
    QTest::ignoreMessage(QtDebugMsg, "parsing directory");
    QTest::ignoreMessage(QtWarningMsg, "1 file(s) are already up to date");
    QVERIFY(record(options)->replay());
    QCOMPARE(GetErrorLog(), QStringLiteral("the log\n"));
    // And again: a replay changes nothing.
    QTest::ignoreMessage(QtDebugMsg, "parsing directory");
    QTest::ignoreMessage(QtWarningMsg, "1 file(s) are already up to date");
    QVERIFY(record(options)->replay());
}

void TestBuildRecord::hiddenFilesOfPacksAreNotRead()
{
    keepRecord();
    // The index leaves hidden entries out, so a version-control folder in a pack may change.
    QVERIFY(writeFile(path("packs/Pack/.git/index"), "another index"));
    QVERIFY(writeFile(path("packs/Pack/.git/HEAD"), "ref"));
    QTest::ignoreMessage(QtDebugMsg, "parsing directory");
    QTest::ignoreMessage(QtWarningMsg, "1 file(s) are already up to date");
    QVERIFY(record(m_options)->replay());
}

void TestBuildRecord::changeDefeatsRecord_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change :
         { "source rewritten, its times put back", "file added below the pack",
           "file removed from the output", "output's times set back",
           "file added to an output folder", "hidden file added to an output folder",
           "pack added beside", "project file beside changed", "folder added in a dependency",
           "art changed", "verbosity", "working folder", "environment" })
        QTest::newRow(change) << QString::fromLatin1(change);
}

void TestBuildRecord::changeDefeatsRecord()
{
    QFETCH(QString, change);
    keepRecord();

    ContentPackBuildOptions options = m_options;
    const QString current = QDir::currentPath();
    if (change == "source rewritten, its times put back") {
        const QString source = path("packs/Pack/data/props/set/b.pb.txt");
        const QFileInfo before(source);
        QByteArray bytes = readFile(source);
        bytes[0] = 'C';
        QVERIFY(writeFile(source, bytes));
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(before.lastModified(), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(QFileInfo(source).lastModified(), before.lastModified());
    } else if (change == "file added below the pack") {
        QVERIFY(writeFile(path("packs/Pack/data/props/set/c.pb.txt"), "ui_name: \"c\"\n"));
    } else if (change == "file removed from the output") {
        QVERIFY(QFile::remove(path("out/data/props/b.pb.bytes")));
    } else if (change == "output's times set back") {
        QVERIFY(setBack(path("out/data/props/a.pb.bytes")));
    } else if (change == "file added to an output folder") {
        QVERIFY(writeFile(path("out/data/props/stray.pb.bytes"), "stray"));
    } else if (change == "hidden file added to an output folder") {
        // A build with --delete removes hidden outputs too.
        QVERIFY(writeFile(path("out/data/props/.stray"), "stray"));
    } else if (change == "pack added beside") {
        QVERIFY(writeFile(path("packs/New/project.cpack.txt"), "project_id: \"new\"\n"));
    } else if (change == "project file beside changed") {
        QVERIFY(writeFile(path("packs/Other/project.cpack.txt"), "project_id: \"other\"\n"));
    } else if (change == "folder added in a dependency") {
        QVERIFY(QDir().mkpath(path("packs/Other/data/misc/more")));
    } else if (change == "art changed") {
        QVERIFY(writeFile(path("art/props/a.png"), "other art"));
    } else if (change == "verbosity") {
        options.verbosity = 3;
    } else if (change == "working folder") {
        QVERIFY(QDir::setCurrent(path("packs")));
    } else if (change == "environment") {
        qputenv("DUSKWIREL_BUILD_RECORD_TEST", "1");
    }

    // The build must run as a whole and say what it finds: nothing is said from the record.
    const bool replayed = record(options)->replay();
    QDir::setCurrent(current);
    qunsetenv("DUSKWIREL_BUILD_RECORD_TEST");
    QVERIFY(!replayed);
    QCOMPARE(GetErrorLog(), QString());
}

void TestBuildRecord::changeWhileBuildingKeepsNoRecord()
{
    BuildRecord *build = record(m_options);
    build->startListening();
    // Read by the build, then changed before the record was made: the change would be lost.
    QVERIFY(writeFile(path("packs/Pack/data/props/a.pb.txt"), "ui_name: \"changed\"\n"));
    build->keep({ path("packs") }, { path("packs/Other"), path("packs/Pack") });
    QVERIFY(QDir(BuildRecord::folder()).entryList(QDir::Files).isEmpty());
    QThread::msleep(30);
    QVERIFY(!record(m_options)->replay());
}

// A build that wrote outputs keeps the record of the next build only when the output folder is as
// it left it: its outputs there, nothing else changed, the manifests newer than the outputs, and
// no folder it reads packs from around the output.
void TestBuildRecord::writingBuildKeepsItsOutputsAsLeft_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("kept");
    QTest::newRow("as the build left it") << "none" << true;
    QTest::newRow("a written output gone") << "written gone" << false;
    QTest::newRow("an output found current gone") << "current gone" << false;
    QTest::newRow("an output found current rewritten") << "current rewritten" << false;
    QTest::newRow("another file in the output") << "stray" << false;
    QTest::newRow("manifest older than an output") << "manifest first" << false;
    QTest::newRow("no manifest") << "no manifest" << false;
    QTest::newRow("output inside a folder looked in for packs") << "scanned around" << false;
    QTest::newRow("a source changed") << "source" << false;
}

void TestBuildRecord::writingBuildKeepsItsOutputsAsLeft()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);
    BuildRecord *build = record(m_options);
    build->startListening();
    QTest::ignoreMessage(QtDebugMsg, "compiling: a");
    {
        const BuildRecord::Aside aside;
        qDebug() << "compiling: a";
    }
    const QString manifest = path("out/data/manifest.mf.bytes");
    if (change == "manifest first")
        QVERIFY(writeFile(manifest, "manifest"));
    QThread::msleep(5);
    QVERIFY(writeFile(path("out/data/props/a.pb.bytes"), "written again"));
    if (change == "written gone")
        QVERIFY(QFile::remove(path("out/data/props/a.pb.bytes")));
    else if (change == "current gone")
        QVERIFY(QFile::remove(path("out/data/props/b.pb.bytes")));
    else if (change == "current rewritten")
        QVERIFY(writeFile(path("out/data/props/b.pb.bytes"), "another's"));
    else if (change == "stray")
        QVERIFY(writeFile(path("out/data/props/c.pb.bytes"), "another's"));
    else if (change == "source")
        QVERIFY(writeFile(path("packs/Pack/data/props/a.pb.txt"), "ui_name: \"changed\"\n"));
    QThread::msleep(5);
    if (change != "manifest first" && change != "no manifest")
        QVERIFY(writeFile(manifest, "manifest"));
    build->sayOnReplay(QtDebugMsg, QStringLiteral("2 file(s) are already up to date"));

    BuildRecord::Outputs outputs;
    outputs.written << path("out/data/props/a.pb.bytes");
    outputs.current << path("out/project.cpack.bytes") << path("out/data/props/b.pb.bytes");
    const QStringList scanned { change == "scanned around" ? m_work->path() : path("packs") };
    build->keep(scanned, { path("packs/Other"), path("packs/Pack") }, &outputs);
    m_record.reset();
    QCOMPARE(QDir(BuildRecord::folder()).entryList(QDir::Files).size(), kept ? 1 : 0);
    if (!kept)
        return;
    // What the next build would have said, not what this one said.
    static QStringList said;
    said.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { said << text; });
    const bool replayed = record(m_options)->replay();
    qInstallMessageHandler(previous);
    QVERIFY(replayed);
    QCOMPARE(said, QStringList { "2 file(s) are already up to date" });
}

void TestBuildRecord::damagedRecord_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("last byte gone") << "truncated";
    QTest::newRow("a byte changed") << "changed";
    QTest::newRow("empty") << "empty";
    QTest::newRow("another file") << "other";
}

void TestBuildRecord::damagedRecord()
{
    QFETCH(QString, damage);
    keepRecord();
    const QStringList records = QDir(BuildRecord::folder()).entryList(QDir::Files);
    QCOMPARE(records.size(), 1);
    const QString file = BuildRecord::folder() + '/' + records.first();
    QByteArray bytes = readFile(file);
    if (damage == "truncated")
        bytes.chop(1);
    else if (damage == "changed")
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    else if (damage == "empty")
        bytes.clear();
    else
        bytes = QByteArray(4096, 'x');
    QVERIFY(writeFile(file, bytes));
    QVERIFY(!record(m_options)->replay());
}

// Records pile up one per pair of folders built: past a few dozen, those least recently kept
// or replayed go, and one replayed a moment ago stays however old its build.
void TestBuildRecord::fewRecordsKept()
{
    keepRecord();
    const QDir folder(BuildRecord::folder());
    const QStringList first = folder.entryList(QDir::Files);
    QCOMPARE(first.size(), 1);
    const QString replayed = folder.filePath(first.first());
    QVERIFY(setBack(replayed));
    // Forty others, each a second older than the one before, all newer than that one.
    for (int i = 0; i < 40; ++i) {
        const QString other =
            folder.filePath(QStringLiteral("other%1.record").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(writeFile(other, "another pair's record"));
        struct timeval times[2];
        gettimeofday(&times[0], nullptr);
        times[0].tv_sec -= 10 + i;
        times[1] = times[0];
        QCOMPARE(utimes(QFile::encodeName(other).constData(), times), 0);
    }
    QTest::ignoreMessage(QtDebugMsg, "parsing directory");
    QTest::ignoreMessage(QtWarningMsg, "1 file(s) are already up to date");
    QVERIFY(record(m_options)->replay());
    m_record.reset();

    // A record of another output folder is kept: the oldest others go.
    m_record = std::make_unique<BuildRecord>(path("packs/Pack"), path("out/data"),
                                             path("packs/Pack"), path("out/data"), m_options);
    m_record->startListening();
    m_record->keep({ path("packs") }, { path("packs/Pack") });
    m_record.reset();
    const QStringList left = folder.entryList(QDir::Files);
    QCOMPARE(left.size(), 32);
    QVERIFY(left.contains(first.first()));
    QVERIFY(left.contains(QStringLiteral("other29.record")));
    QVERIFY(!left.contains(QStringLiteral("other30.record")));
    QVERIFY(!left.contains(QStringLiteral("other39.record")));
}

QTEST_GUILESS_MAIN(TestBuildRecord)
#include "tst_buildrecord.moc"
