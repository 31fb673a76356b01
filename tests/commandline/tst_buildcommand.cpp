// The command line's build and validation as whole processes: two sources of one output, and
// a build on several threads against the same build on one.

#include "testfiles.h"

#include <sys/time.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

QByteArray projectFile(const QString &id, const QString &name)
{
    return QStringLiteral("project_id: \"%1\"\nproject_name: \"%2\"\nproject_version: \"1.0\"\n")
        .arg(id, name)
        .toUtf8();
}

QByteArray prop(const QString &name)
{
    return QStringLiteral("ui_name: \"%1\"\n").arg(name).toUtf8();
}

// Every file below root with its bytes, by relative path.
QMap<QString, QByteArray> treeContents(const QString &root)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        contents.insert(path.mid(root.size()), readFile(path));
    }
    return contents;
}

// Sets a file's modification time, seconds from now.
bool touch(const QString &path, int seconds)
{
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec += seconds;
    times[1] = times[0];
    return utimes(QFile::encodeName(path).constData(), times) == 0;
}

} // namespace

class TestBuildCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twoSourcesOfOneOutput_data();
    void twoSourcesOfOneOutput();
    void severalJobsAsOne_data();
    void severalJobsAsOne();
    void interruptedBuild();
    void rebuildAfterUnchangedOne_data();
    void rebuildAfterUnchangedOne();

private:
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run run(const QStringList &args);
    Run start(QProcess *process, const QStringList &args);
    // A pack of many props with a few faulty files among them.
    void writeFaultyPack(const QString &root, int props);

    QTemporaryDir m_temp;
    QString m_home;
};

void TestBuildCommand::initTestCase()
{
#ifndef DUSKWIREL_EDITOR_BINARY
    QSKIP("the editor executable is not built");
#endif
    QVERIFY(m_temp.isValid());
    m_home = m_temp.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(m_home));
}

TestBuildCommand::Run TestBuildCommand::run(const QStringList &args)
{
    QProcess process;
    Run result = start(&process, args);
    if (!process.waitForFinished(240 * 1000)) {
        process.kill();
        process.waitForFinished();
        qWarning() << "the editor did not finish:" << args;
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

TestBuildCommand::Run TestBuildCommand::start(QProcess *process, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type}: %{message}"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(m_temp.path());
#ifdef DUSKWIREL_EDITOR_BINARY
    process->start(QStringLiteral(DUSKWIREL_EDITOR_BINARY), args);
#endif
    return Run();
}

void TestBuildCommand::writeFaultyPack(const QString &root, int props)
{
    writeFile(root + "/project.cpack.txt", projectFile("bbbbbbbbbbbbbbbbbbbb0001", "Faulty"));
    for (int i = 0; i < props; ++i) {
        const QString name = QStringLiteral("prop%1").arg(i, 4, 10, QLatin1Char('0'));
        // A few in sub-folders, which the build flattens.
        const QString folder = i % 7 == 0 ? QStringLiteral("/data/props/set%1/").arg(i % 3)
                                          : QStringLiteral("/data/props/");
        writeFile(root + folder + name + ".pb.txt", prop(name));
    }
    // Files that fail, spread among the others: two that do not parse, one whose name holds
    // "meta", two sources of one output, and scenes whose maps are missing (a failure only
    // with reference validation).
    writeFile(root + "/data/props/prop0003.pb.txt", "ui_name: [\n");
    writeFile(root + "/data/props/zz_last.pb.txt", "views { orientation: NOWHERE }\n");
    writeFile(root + "/data/props/metabox.pb.txt", prop("meta"));
    writeFile(root + "/data/props/Twin.pb.txt", prop("twin"));
    writeFile(root + "/data/props/set1/twin.pb.txt", prop("twin"));
    writeFile(root + "/data/scenes/Intro.qvt.txt", "mapName: \"Harbor\"\n");
    writeFile(root + "/data/scenes/Outro.qvt.txt", "mapName: \"Pier\"\n");
    writeFile(root + "/data/misc/notes.txt", "plain text, copied\n");
}

void TestBuildCommand::twoSourcesOfOneOutput_data()
{
    QTest::addColumn<bool>("build");
    QTest::addColumn<QString>("first"); // the two sources, in the order the build meets them
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("output"); // below the output folder

    const struct
    {
        const char *tag;
        const char *first;
        const char *second;
        const char *output;
        bool contentFile;
    } cases[] = {
        { "letter case", "/data/props/ts_crate_SMALL.pb.txt", "/data/props/ts_crate_small.pb.txt",
          "/data/props/ts_crate_small.pb.bytes", true },
        { "sub-folders flattened", "/data/props/docks/Barrel.pb.txt",
          "/data/props/ships/barrel.pb.txt", "/data/props/barrel.pb.bytes", true },
        { "a template beside an instance", "/data/chars/hero.ch_inst.txt",
          "/data/chars/templates/hero.ch_inst.txt", "/data/chars/hero.ch_inst.bytes", true },
        { "images in two letter cases", "/art/props/Crate.png", "/art/props/crate.png",
          "/art/props/crate.png", false },
    };
    for (const auto &row : cases) {
        QTest::addRow("build: %s", row.tag) << true << row.first << row.second << row.output;
        if (row.contentFile)
            QTest::addRow("validation: %s", row.tag)
                << false << row.first << row.second << row.output;
    }
}

void TestBuildCommand::twoSourcesOfOneOutput()
{
    QFETCH(bool, build);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, output);

    const QString pack = m_temp.filePath(QStringLiteral("twins/") + QTest::currentDataTag());
    writeFile(pack + "/project.cpack.txt", projectFile("cccccccccccccccccccc0001", "Twins"));
    writeFile(pack + "/data/props/other.pb.txt", prop("other"));
    for (const QString &source : { first, second }) {
        writeFile(pack + source,
                  source.endsWith(QLatin1String(".png"))       ? QByteArray("not decoded")
                      : source.contains(QLatin1String(".pb.")) ? prop(source)
                                                               : QByteArray());
    }
    const QString out = pack + "-out";

    const Run result = build
        ? run({ "--cp-build", "--srcdir=" + pack, "--outdir=" + out, "--jobs=3" })
        : run({ "--cp-validate", "--srcdir=" + pack, "--jobs=3" });
    QCOMPARE(result.exitCode, 1);
    // One fault, said once with both sources, in the log and in the warnings: the build names
    // the one it meets first first.
    const QString firstLine = QStringLiteral("Two sources of one output: %1 and %2 both build ")
                                  .arg(pack + first, pack + second);
    const QString secondLine = QStringLiteral("Two sources of one output: %1 and %2 both build ")
                                   .arg(pack + second, pack + first);
    QVERIFY2(result.out.contains(firstLine) || (!build && result.out.contains(secondLine)),
             qPrintable(result.out));
    QCOMPARE(result.out.count(QStringLiteral("Two sources of one output: ")), 1);
    QVERIFY2(result.out.contains((build ? out : QString()) + output), qPrintable(result.out));
    QCOMPARE(result.err.count(QStringLiteral("ERROR: two sources of one output: ")), 1);
    QVERIFY2(result.err.contains(QStringLiteral("1 error(s)")), qPrintable(result.err));

    if (build) {
        // Neither is written; the rest of the pack is built as usual.
        QVERIFY(!QFileInfo::exists(out + output));
        QVERIFY(QFileInfo::exists(out + "/data/props/other.pb.bytes"));
        QVERIFY(QFileInfo::exists(out + "/project.cpack.bytes"));
    }
    // The sources are left as they were.
    QVERIFY(QFileInfo::exists(pack + first));
    QVERIFY(QFileInfo::exists(pack + second));
}

void TestBuildCommand::severalJobsAsOne_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("rebuild"); // built once before, some sources changed since

    QTest::newRow("build") << QStringList { "--cp-build" } << 1 << false;
    QTest::newRow("build with validation")
        << QStringList { "--cp-build", "--cp-validate" } << 1 << false;
    QTest::newRow("fast rebuild, up-to-date lines")
        << QStringList { "--cp-build", "--fast", "--verbosity=3" } << 1 << true;
    QTest::newRow("delete stale outputs")
        << QStringList { "--cp-build", "--delete", "--fast" } << 1 << true;
    QTest::newRow("validation") << QStringList { "--cp-validate" } << 1 << false;
}

void TestBuildCommand::severalJobsAsOne()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(bool, rebuild);

    const QString root = m_temp.filePath(QStringLiteral("jobs/") + QTest::currentDataTag());
    const QString pack = root + "/Faulty";
    // Enough files that the look at them is shared among threads too.
    writeFaultyPack(pack, 1200);
    const bool builds = args.contains(QStringLiteral("--cp-build"));

    Run results[2];
    QMap<QString, QByteArray> trees[2];
    const QStringList jobs { "--jobs=1", "--jobs=4" };
    for (int i = 0; i < 2; ++i) {
        // Both runs write to the same path, so that the logs can be compared as they are.
        const QString out = root + "/out";
        QDir(out).removeRecursively();
        if (rebuild) {
            QCOMPARE(run({ "--cp-build", "--srcdir=" + pack, "--outdir=" + out }).exitCode, 1);
            // Outputs of files since gone, to delete or keep, and sources changed since.
            writeFile(out + "/data/props/gone.pb.bytes", "stale");
            writeFile(out + "/data/old/gone.pb.bytes", "stale");
            for (const char *changed :
                 { "/data/props/prop0010.pb.txt", "/data/props/set0/prop0021.pb.txt",
                   "/data/scenes/Outro.qvt.txt" })
                QVERIFY(touch(pack + changed, 5));
        }
        QStringList words = args;
        words << "--srcdir=" + pack << jobs.at(i);
        if (builds)
            words << "--outdir=" + out;
        results[i] = run(words);
        if (builds)
            trees[i] = treeContents(out);
    }

    QCOMPARE(results[0].exitCode, exitCode);
    QCOMPARE(results[1].exitCode, exitCode);
    QCOMPARE(results[1].out, results[0].out);
    // Line by line, so that a difference shows where it is.
    const QStringList lines[2] = { results[0].err.split('\n'), results[1].err.split('\n') };
    for (int line = 0; line < qMin(lines[0].size(), lines[1].size()); ++line)
        QCOMPARE(lines[1].at(line), lines[0].at(line));
    QCOMPARE(lines[1].size(), lines[0].size());
    QCOMPARE(trees[1], trees[0]);
    // Lines said in blocks still come out whole and in order: the last is the error count, the
    // note of a validating build that its scenes' scripts were not checked (the pack has no
    // trigger library), or the validation's end.
    const bool validates = args.contains(QStringLiteral("--cp-validate"));
    const QString lastLine = !builds ? QStringLiteral("Faulty\"")
        : validates ? QStringLiteral("holds a trigger library (data/misc/*.tlib.*).")
                    : QStringLiteral("error(s)");
    QVERIFY2(results[0].err.trimmed().endsWith(lastLine), qPrintable(results[0].err.right(200)));

    // The faults are all there, each once, in file order.
    const QString &log = results[0].out;
    const int parseFailure = log.indexOf(pack + "/data/props/prop0003.pb.txt, line 1");
    const int lastFailure = log.indexOf(pack + "/data/props/zz_last.pb.txt, line 1");
    QVERIFY2(parseFailure >= 0 && lastFailure > parseFailure, qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("Two sources of one output: ")), 1);
    QCOMPARE(results[0].err.count(QStringLiteral("cannot contain the word \"meta\"")), 1);
    QCOMPARE(log.contains(QStringLiteral("File not Found: /data/maps/Harbor.qvm")), validates);
    QCOMPARE(log.contains(QStringLiteral("File not Found: /data/maps/Pier.qvm")), validates);
    if (!builds)
        return;

    const QMap<QString, QByteArray> &tree = trees[0];
    QVERIFY(tree.contains("/data/props/prop0021.pb.bytes"));
    QVERIFY(tree.contains("/data/misc/notes.bytes"));
    QVERIFY(!tree.contains("/data/props/prop0003.pb.bytes"));
    QVERIFY(!tree.contains("/data/props/twin.pb.bytes"));
    const bool deletes = args.contains(QStringLiteral("--delete"));
    QCOMPARE(tree.contains("/data/props/gone.pb.bytes"), rebuild && !deletes);
    QCOMPARE(tree.contains("/data/old/gone.pb.bytes"), rebuild && !deletes);
    if (rebuild) {
        // Only the changed sources and the failed ones are compiled again; the rest is said to
        // be up to date only when the verbosity asks for it.
        QCOMPARE(results[0].err.count(QStringLiteral("compiling:")), 5);
        QCOMPARE(results[0].err.count(QStringLiteral("up to date:")) > 100,
                 args.contains(QStringLiteral("--verbosity=3")));
    }
}

void TestBuildCommand::interruptedBuild()
{
    const QString root = m_temp.filePath(QStringLiteral("interrupted"));
    const QString pack = root + "/Faulty";
    writeFaultyPack(pack, 1500);
    const QString whole = root + "/whole";
    const QString out = root + "/out";
    QCOMPARE(run({ "--cp-build", "--srcdir=" + pack, "--outdir=" + whole, "--jobs=1" }).exitCode,
             1);

    // Stopped at once, whatever it had done by then: some outputs, or none yet.
    QProcess process;
    start(&process, { "--cp-build", "--srcdir=" + pack, "--outdir=" + out, "--jobs=4" });
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out + "/data/props")
                                 || process.state() == QProcess::NotRunning,
                             60 * 1000);
    process.kill();
    process.waitForFinished();

    // A fast rebuild that deletes what does not belong gives what one whole build gives.
    const Run rebuild = run(
        { "--cp-build", "--fast", "--delete", "--srcdir=" + pack, "--outdir=" + out, "--jobs=4" });
    QCOMPARE(rebuild.exitCode, 1);
    const QMap<QString, QByteArray> expected = treeContents(whole);
    const QMap<QString, QByteArray> actual = treeContents(out);
    QCOMPARE(actual.keys(), expected.keys());
    QVERIFY(actual == expected);
}

void TestBuildCommand::rebuildAfterUnchangedOne_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("source edited") << "source edited";
    QTest::newRow("output deleted") << "output deleted";
    QTest::newRow("stray output, deleted") << "stray output";
}

void TestBuildCommand::rebuildAfterUnchangedOne()
{
    QFETCH(QString, change);
    const QString root = m_temp.filePath(QStringLiteral("unchanged/") + QTest::currentDataTag());
    const QString pack = root + "/Clean";
    const QString out = root + "/out";
    writeFile(pack + "/project.cpack.txt", projectFile("dddddddddddddddddddd0001", "Clean"));
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("prop%1").arg(i, 2, 10, QLatin1Char('0'));
        writeFile(pack + (i % 5 ? "/data/props/" : "/data/props/set/") + name + ".pb.txt",
                  prop(name));
    }
    writeFile(pack + "/data/misc/notes.txt", "plain text, copied\n");
    const QStringList args { "--cp-build",       "--fast",          "--delete",
                             "--srcdir=" + pack, "--outdir=" + out, "--jobs=3" };

    QCOMPARE(run(args).exitCode, 0);
    // The rebuild right after has nothing to do (the manifests are dated after the outputs,
    // however fast they came): it reads the packs and keeps a record; the next says what it
    // said.
    const QDir records(m_home + "/.cache/Fennimoth/Duskwirel Editor/builds");
    QVERIFY(QDir(records).removeRecursively());
    const Run unchanged = run(args);
    QCOMPARE(unchanged.exitCode, 0);
    QVERIFY2(unchanged.err.contains("42 file(s) are already up to date"),
             qPrintable(unchanged.err));
    QVERIFY2(!unchanged.err.contains("deleting:") && !unchanged.err.contains("compiling:"),
             qPrintable(unchanged.err));
    QCOMPARE(records.entryList({ "*.record" }, QDir::Files).size(), 1);
    const Run again = run(args);
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.err, unchanged.err);
    QCOMPARE(again.out, unchanged.out);

    const QString source = pack + "/data/props/set/prop05.pb.txt";
    const QString output = out + "/data/props/prop05.pb.bytes";
    const QString stray = out + "/data/props/stray.pb.bytes";
    if (change == "source edited") {
        // Dated past the second its output was written in, as an edit made later would be.
        QVERIFY(writeFile(source, prop("edited")));
        QVERIFY(touch(source, 5));
    } else if (change == "output deleted") {
        QVERIFY(QFile::remove(output));
    } else if (change == "stray output") {
        QVERIFY(writeFile(stray, "stray"));
    }
    const Run after = run(args);
    QCOMPARE(after.exitCode, 0);
    if (change == "nothing") {
        QCOMPARE(after.err, unchanged.err);
        return;
    }
    // The change is seen as a build without a record would see it.
    QVERIFY(!QFileInfo::exists(stray));
    QVERIFY(readFile(output).contains(change == "source edited" ? "edited" : "prop05"));
    QCOMPARE(after.err.contains(QStringLiteral("compiling: \"%1\"").arg(source)),
             change != "stray output");
    // Nothing to do once more: the same as before, whole and from the record.
    if (change == "source edited")
        QVERIFY(touch(source, -5));
    QCOMPARE(run(args).err, unchanged.err);
    QCOMPARE(run(args).err, unchanged.err);
}

QTEST_GUILESS_MAIN(TestBuildCommand)
#include "tst_buildcommand.moc"
