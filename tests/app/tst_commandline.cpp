/*
 * Tests the editor's command line at two levels: the CommandLine class inside the test process,
 * and the editor executable as a child process judged by its exit code, its two output streams and
 * the files it leaves. initTestCase() writes small content packs and an image into one temporary
 * folder, which the later tests share and mostly only read. Table rows name those places by @T and
 * @P, and expand() puts in the real paths just before use. The child process goes through run(),
 * which gives it a home inside the temporary folder and returns a Run. Tests that need the
 * executable skip themselves when its path was not compiled in, and tests that spoil a pack work
 * on their own copy.
 */
#include "cmdline/qtargdefaulthelpprinter.h"
#include "cmdline/qtargexceptions.h"
#include "commandline.h"
#include "ruravor.pb.h"
#include "testfiles.h"
#include "zip/zip.h"

#include <google/protobuf/text_format.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The texts go between the quotes as they are, without escaping, so an id or name with a quote or
// a backslash in it would make a project file that does not parse.
QByteArray projectFile(const QString &id, const QString &name)
{
    // Both values go in with one arg() call, so a percent sign followed by a digit in the id would
    // not be taken for the place of the name.
    return QStringLiteral("project_id: \"%1\"\nproject_name: \"%2\"\nproject_version: \"1.0\"\n")
        .arg(id, name)
        .toUtf8();
}

// A prop whose one view shows art/props/crate.png and carries mesh data.
const QByteArray cratePropDef = R"(ui_name: "Crate"
mapLayer: MAPLAYER_PROPS
views {
  orientation: ORIENTATION_S
  texture { filename: "props/crate.png" }
  mesh {
    meshdata {
      position_x: 0 position_x: 1 position_x: 1
      position_y: 0 position_y: 0 position_y: 1
      position_z: 0 position_z: 0 position_z: 0
      tri_indexes: 0 tri_indexes: 1 tri_indexes: 2
    }
  }
}
)";

// The words of a table row, with @T for the temporary folder and @P for the fixture packs.
QStringList expand(const QStringList &words, const QString &temp, const QString &packs)
{
    // "--srcdir=@P/good" comes back as "--srcdir=", the pack folder and "/good". @T is replaced
    // before @P, so text put in for @T is still searched for @P, but not the other way round.
    QStringList result;
    // The loop takes a copy of the word because replace() changes the string it is called on, and
    // the caller's list is const.
    for (QString word : words)
        result << word.replace(QLatin1String("@T"), temp).replace(QLatin1String("@P"), packs);
    return result;
}

// The same replacement for a single expected text. first() has an element to return because the
// list built here holds exactly one word and the other overload returns as many words as it gets.
QString expand(const QString &word, const QString &temp, const QString &packs)
{
    return expand(QStringList { word }, temp, packs).first();
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the slot of the same name without the ending, which then runs once per
// row. Helpers belong in the plain private section, since as slots they would be run as tests.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. If a check in it fails, Qt Test does not go on to the tests, so
    // they can rely on the fixture folders being there.
    void initTestCase();
    // Runs before every test function and again before each row of a table, which is why per-test
    // state is reset there and not in initTestCase().
    void init();

    // The command line in the process of the test.
    void buildText_data();
    void buildText();
    void choice_data();
    void choice();
    void fullHelp();

    // The executable.
    void executable_data();
    void executable();
    void buildSucceeds();
    void buildFails();
    void validateSwitchesReferenceChecksOn();
    void verbosity_data();
    void verbosity();
    void downsample();
    void linksBesideTheSource_data();
    void linksBesideTheSource();
    void damagedArchive();
    void examplePacks();
    void sceneScriptFaults();
    void sceneScriptsWithoutLibraries();
    void sceneNamesOfConversationsAndInteractions_data();
    void sceneNamesOfConversationsAndInteractions();
    void unreadableProjectFile();
    void archiveEndingInCapitals();
    void loadsNoWindowLibraries_data();
    void loadsNoWindowLibraries();

private:
    struct Run
    {
        // Stays -1 when the process did not finish in time or crashed, so it cannot be mistaken
        // for the codes the tests expect: 0 for success, 1 for an action that failed, 2 for help
        // or a refused command line.
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Variables in extra are added to the inherited environment, but the ones run() sets itself
    // win over them.
    Run run(const QStringList &args, const QProcessEnvironment &extra = {});
    QString executablePath() const;
    // The example story and base packs side by side in a new folder below the temporary one;
    // its path, or empty when they could not be copied.
    QString copyExamplePacks(const QString &folder);

    // Holds the fixtures, the output folders and the home of the child process. QTemporaryDir
    // deletes the folder with its contents when the test object goes, so nothing has to be cleaned
    // up one by one.
    QTemporaryDir m_temp;
    QString m_packs;
    QString m_home;
    // Receives what the help printer prints inside the test process. init() hands its address to
    // the shared printer, so it is a member and not a local: it has to outlive the test that
    // prints. Output of the executable does not come here but in Run.
    QBuffer m_printed;
};

// Writes one pack for each outcome the tests need. Later tests count on the exact contents, down
// to the column of the syntax error and the size of the image.
void TestCommandLine::initTestCase()
{
    // This moves the standard paths for the test process only. The child process does not inherit
    // it, so run() redirects the same places through environment variables.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_temp.isValid());
    m_packs = m_temp.filePath(QStringLiteral("packs"));
    m_home = m_temp.filePath(QStringLiteral("home"));
    // The child process gets this folder as HOME, so it is made before the first run.
    QVERIFY(QDir().mkpath(m_home));

    // good: a prop and its art. broken: a prop file that does not parse.
    // refs: a scene whose map is missing, which only reference validation notices.
    writeFile(m_packs + QStringLiteral("/good/project.cpack.txt"),
              projectFile(QStringLiteral("aaaaaaaaaaaaaaaaaaaa0001"), "Good"));
    // Buildable as it stands because the picture it names, props/crate.png, is written below into
    // the art folder of the same pack.
    writeFile(m_packs + QStringLiteral("/good/data/props/crate.pb.txt"), cratePropDef);
    QImage art(8, 8, QImage::Format_ARGB32);
    art.fill(Qt::darkYellow);
    // QImage::save() does not create missing folders, so the folder has to be there first.
    QVERIFY(QDir().mkpath(m_packs + QStringLiteral("/good/art/props")));
    QVERIFY(art.save(m_packs + QStringLiteral("/good/art/props/crate.png")));

    writeFile(m_packs + QStringLiteral("/broken/project.cpack.txt"),
              projectFile(QStringLiteral("aaaaaaaaaaaaaaaaaaaa0002"), "Broken"));
    writeFile(m_packs + QStringLiteral("/broken/data/props/bad.pb.txt"), "ui_name: [\n");

    writeFile(m_packs + QStringLiteral("/refs/project.cpack.txt"),
              projectFile(QStringLiteral("aaaaaaaaaaaaaaaaaaaa0003"), "Refs"));
    // The name "Harbor" turns up in the expected messages as /data/maps/Harbor.qvm. No such map
    // may be added to this pack, or the reference tests lose their fault.
    writeFile(m_packs + QStringLiteral("/refs/data/scenes/Intro.qvt.txt"), "mapName: \"Harbor\"\n");

    // A 4x source image for the downsample action.
    QImage hirez(16, 8, QImage::Format_ARGB32);
    // At 16 by 8 pixels the image halves evenly twice, to 8 by 4 and 4 by 2, the sizes
    // downsample() checks. The capitals in the file name matter as well, since the results are
    // expected in lower case.
    hirez.fill(Qt::blue);
    QVERIFY(QDir().mkpath(m_temp.filePath(QStringLiteral("hirez"))));
    QVERIFY(hirez.save(m_temp.filePath(QStringLiteral("hirez/Door_A.png"))));
}

void TestCommandLine::init()
{
    // A global flag that processing a command line with an action turns on. Without the reset, a
    // row of choice() that expects no action would still see the value of the row before it.
    CommandLineMode = false;
    // The order counts: QBuffer refuses setData() while it is open, so the buffer is closed,
    // emptied and only then opened again. Otherwise help printed by one test would still be there
    // for the next, and choice() compares against an empty buffer.
    m_printed.close();
    m_printed.setData(QByteArray());
    m_printed.open(QIODevice::WriteOnly);
    QtArgDefaultHelpPrinter::instance().setOutputDevice(&m_printed);
}

// The first three columns are the build stamp; the compile date and time are the same for all rows
// and are passed by buildText().
void TestCommandLine::buildText_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");

    // With the stamp still at its placeholder words, the text falls back to the compile date and
    // time joined by " - ".
    QTest::newRow("placeholders") << "build.commit.branch"
                                  << "build.commit.id"
                                  << "build.time"
                                  << "Jan 22 2015 - 10:11:12";
    // The branch is followed directly by the first seven digits of the commit: "main" and
    // "0123456" give "main0123456", then " - " and the stamped time.
    QTest::newRow("stamped") << "main"
                             << "0123456789abcdef0123456789abcdef01234567"
                             << "2024-03-01 08:00"
                             << "main0123456 - 2024-03-01 08:00";
    // One placeholder is enough for the fallback. The branch and the time are real here, yet
    // neither shows in the result.
    QTest::newRow("one placeholder left") << "main"
                                          << "build.commit.id"
                                          << "2024-03-01 08:00"
                                          << "Jan 22 2015 - 10:11:12";
}

void TestCommandLine::buildText()
{
    QFETCH(QString, branch);
    QFETCH(QString, commit);
    QFETCH(QString, time);
    QFETCH(QString, expected);
    const QString text = MakeBuildText(branch, commit, time, QStringLiteral("Jan 22 2015"),
                                       QStringLiteral("10:11:12"));
    QCOMPARE(text, expected);
    // The description has to open with this line, newline included. executable() recognizes
    // printed help by the same beginning.
    QVERIFY(MakeProgramDescription(text).startsWith(
        QStringLiteral("Duskwirel Editor [Build: %1]\n").arg(expected)));
}

// One row per reading of a command line. Words and expected paths may hold @T and @P. An empty
// options column means that the build options are not compared for that row, not that they are
// expected to be empty.
void TestCommandLine::choice_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("srcDir");
    QTest::addColumn<QString>("outDir");
    QTest::addColumn<QString>("packPaths");
    // validate, fast, deleteStale, noHiRes, noPropArt, verbosity, hiResDir|resizeCommand
    QTest::addColumn<QString>("options");

    // The actions go into the table as plain numbers, so the enum does not have to be made known
    // to Qt's type system for a column.
    const int none = int(CommandLine::Action::None);
    const int downsample = int(CommandLine::Action::Downsample);
    const int build = int(CommandLine::Action::Build);
    const int validate = int(CommandLine::Action::Validate);

    QTest::newRow("no words") << QStringList() << none << ""
                              << ""
                              << ""
                              << ""
                              << "";
    // The comma does not split the value, and the option alone chooses no action, so the command
    // line mode stays off.
    QTest::newRow("pack paths are one text")
        << QStringList { "--packPaths=C:\\a,C:\\b" } << none << ""
        << ""
        << ""
        << "C:\\a,C:\\b"
        << "";
    // Both actions are given and the downsample is the one chosen, although the build has all it
    // needs. downsample() checks the same against the executable.
    QTest::newRow("downsample runs first")
        << QStringList { "--downsample=x.png", "--cp-build", "--srcdir=@P/good", "--outdir=o" }
        << downsample << "x.png"
        << "@P/good"
        << "o"
        << ""
        << "";
    // Together the two switches make one build with its validate option on, not a validation
    // action. Verbosity is 2 because none was given, and the lone "|" at the end stands between an
    // empty high-resolution folder and an empty resize command.
    QTest::newRow("build with reference validation")
        << QStringList { "--cp-build", "--cp-validate", "--srcdir=@P/good", "--outdir=@T/o" }
        << build << ""
        << "@P/good"
        << "@T/o"
        << ""
        << "validate fast=0 delete=0 nohirez=0 nopropart=0 verbosity=2 |";
    // Two traps are in this row. "-1" after --verbosity must be taken as its value and not as an
    // unknown flag, and --resizecmd must be split at its first '=' only, so that "a=b" stays
    // inside the command.
    QTest::newRow("values after '=' and as the next word, any order")
        << QStringList { "--srcdir",
                         "@P/good",
                         "--cp-build",
                         "--outdir=@T/o",
                         "--fast",
                         "--delete",
                         "--no-hirez",
                         "--no-propart",
                         "--hirezdir",
                         "@T/hi",
                         "--resizecmd=convert %{INFILE} -define a=b %{OUTFILE}",
                         "--verbosity",
                         "-1" }
        << build << ""
        << "@P/good"
        << "@T/o"
        << ""
        << "novalidate fast=1 delete=1 nohirez=1 nopropart=1 verbosity=-1 "
           "@T/hi|convert %{INFILE} -define a=b %{OUTFILE}";
    // Text that is no number gives 0, which is not the same as leaving the option out: that gives
    // 2, as in the rows above.
    QTest::newRow("verbosity that is no number")
        << QStringList { "--cp-build", "--srcdir=@P/good", "--outdir=@T/o", "--verbosity=abc" }
        << build << ""
        << "@P/good"
        << "@T/o"
        << ""
        << "novalidate fast=0 delete=0 nohirez=0 nopropart=0 verbosity=0 |";
    // An option that takes a value takes the next word whatever it looks like, so "--fast" becomes
    // the source folder here and does not switch anything on.
    QTest::newRow("the word after a value option is its value")
        << QStringList { "--cp-validate", "--srcdir", "--fast" } << validate << ""
        << "--fast"
        << ""
        << ""
        << "";
    // Reading the command line accepts a folder that does not exist for a validation; the action
    // itself then fails with exit code 1. A build is refused in the same case with exit code 2, as
    // the rows of executable_data() show.
    QTest::newRow("validation does not test srcdir")
        << QStringList { "--cp-validate", "--srcdir=@T/nosuch" } << validate << ""
        << "@T/nosuch"
        << ""
        << ""
        << "";
    QTest::newRow("the last value wins")
        << QStringList { "--cp-validate", "--srcdir=a", "--srcdir=b" } << validate << ""
        << "b"
        << ""
        << ""
        << "";
}

// Processes one command line in this process and compares what the object reports with the row.
// Nothing is run: the chosen action is only read back.
void TestCommandLine::choice()
{
    QFETCH(QStringList, words);
    QFETCH(int, action);
    QFETCH(QString, image);
    QFETCH(QString, srcDir);
    QFETCH(QString, outDir);
    QFETCH(QString, packPaths);
    QFETCH(QString, options);
    const QString temp = m_temp.path();

    CommandLine commandLine(expand(words, temp, m_packs), QStringLiteral("editor"),
                            QStringLiteral("description"));
    try {
        // A refused command line arrives as an exception. Catching it here puts its message into
        // the test failure.
        commandLine.process();
    } catch (const QtArgBaseException &e) {
        QFAIL(qPrintable(QStringLiteral("unexpected error: ") + e.whatAsQString()));
    }
    QCOMPARE(int(commandLine.action()), action);
    // The global flag must be on exactly when an action was chosen.
    QCOMPARE(CommandLineMode, action != int(CommandLine::Action::None));
    QCOMPARE(commandLine.image(), image);
    QCOMPARE(commandLine.srcDir(), expand(srcDir, temp, m_packs));
    QCOMPARE(commandLine.outDir(), expand(outDir, temp, m_packs));
    QCOMPARE(commandLine.packPaths(), packPaths);
    if (!options.isEmpty()) {
        // The options are written out as one line, so a mismatch shows them side by side. For the
        // row with validation the result is "validate fast=0 delete=0 nohirez=0 nopropart=0
        // verbosity=2 |".
        const ContentPackBuildOptions o = commandLine.buildOptions();
        const QString actual = QStringLiteral("%1 fast=%2 delete=%3 nohirez=%4 nopropart=%5 "
                                              "verbosity=%6 %7|%8")
                                   .arg(o.validate ? "validate" : "novalidate")
                                   .arg(int(o.fast))
                                   .arg(int(o.deleteStale))
                                   .arg(int(o.noHiRes))
                                   .arg(int(o.noPropArt))
                                   .arg(o.verbosity)
                                   .arg(o.hiResDir, o.resizeCommand);
        QCOMPARE(actual, expand(options, temp, m_packs));
        // Holds for each row that compares options: a build started from the command line must not
        // open dialogs, as nobody may be there to close them.
        QVERIFY(!o.showDialogs);
    }
    // A command line that is accepted prints no help.
    QCOMPARE(m_printed.data(), QByteArray());
}

// Checks the complete help text, layout included. The help switch ends the processing with an
// exception of its own, thrown after the text was written into m_printed.
void TestCommandLine::fullHelp()
{
    CommandLine commandLine(QStringList { "--cp-build", "-h" }, QStringLiteral("editor"),
                            QStringLiteral("Title\nSecond line"));
    QVERIFY_THROWS_EXCEPTION(QtArgHelpHasPrintedEx, commandLine.process());
    // --cp-build stands before -h and still no action is chosen, so asking for help cannot start a
    // build.
    QCOMPARE(int(commandLine.action()), int(CommandLine::Action::None));

    const QString printed = QString::fromUtf8(m_printed.data());
    // The options appear in this fixed order however the command line was written. An option added
    // to the editor changes this text and the line count below.
    const QString usage = QStringLiteral(
        "Title\nSecond line\n\nUSAGE: editor [--cp-build] [--cp-validate] [--downsample <arg>] "
        "[--fast] [--delete] [--verbosity <arg>] [--no-hirez] [--no-propart] [--srcdir <arg>] "
        "[--outdir <arg>] [--hirezdir <arg>] [--resizecmd <arg>] [--packPaths <arg>] "
        "[--jobs <arg>] [-h|--help]\n\n");
    QVERIFY2(printed.startsWith(usage), qPrintable(printed));

    // One line per option, its description in one column.
    const QStringList lines = printed.mid(usage.size()).split('\n', Qt::SkipEmptyParts);
    // Fifteen lines for the fifteen entries of the usage: fourteen long options and the help
    // switch.
    QCOMPARE(lines.size(), 15);
    QCOMPARE(lines.first(), QStringLiteral("  --cp-build     Build/Prepare Content Pack bundle"));
    QCOMPARE(lines.last(), QStringLiteral("  -h, --help     Print this help."));
    // The first group takes the short form that only the help line has; the second starts at the
    // first character of the description, after the run of spaces that pads the column.
    const QRegularExpression entry(QStringLiteral("^  (-h, )?--[a-zA-Z-]+ +(\\S.*)$"));
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = entry.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // Counted from 0. The longest name, --cp-validate, has 13 characters: with 2 spaces before
        // it and 2 after it the description starts at 17. "--cp-build" has 10 and gets 5 spaces
        // after it instead.
        QCOMPARE(match.capturedStart(2), 17);
    }
    QVERIFY(lines.contains(
        "  --delete       Delete files in 'outdir' that do not belong (DANGEROUS!)"));
    QVERIFY(printed.endsWith("Print this help.\n"));
}

// The path is fixed when the test is compiled. Without the definition it is empty, and
// REQUIRE_EXECUTABLE() turns that into a skip.
QString TestCommandLine::executablePath() const
{
#ifdef DUSKWIREL_EDITOR_BINARY
    return QStringLiteral(DUSKWIREL_EDITOR_BINARY);
#else
    return QString();
#endif
}

// Starts the editor with the given words, waits for it and returns both streams whole. Callers see
// an exit code of -1 when the process could not be started, crashed or took longer than two
// minutes.
TestCommandLine::Run TestCommandLine::run(const QStringList &args, const QProcessEnvironment &extra)
{
    Run result;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Goes in before the fixed values below, so a test can add variables but cannot undo the
    // redirected home or the log settings by accident.
    env.insert(extra);
    // Home, data, settings and cache all point into the temporary folder. The user's own editor
    // settings then neither change the results nor get changed by them.
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    // Qt may send its log to the system's journal when no terminal is attached. This keeps it on
    // standard error, where the tests read it.
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    // Only the bare message text, since a pattern inherited from the environment would put other
    // text between the words the tests look for.
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{message}"));
    // Inherited rules could silence the debug lines that the tests require, such as "compiling:".
    env.remove(QStringLiteral("QT_LOGGING_RULES"));

    QProcess process;
    process.setProcessEnvironment(env);
    // Relative paths end up inside the temporary folder. The row with an empty outdir uses this
    // and checks that no art folder appeared there.
    process.setWorkingDirectory(m_temp.path());
    process.start(executablePath(), args);
    if (!process.waitForFinished(120 * 1000)) {
        // The second wait lets the killed process end before the QProcess object is destroyed at
        // the return.
        process.kill();
        process.waitForFinished();
        qWarning() << "the editor did not finish:" << args;
        return result;
    }
    // exitCode() means something only after a normal exit, so a crash is reported as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// A macro and not a function because QSKIP returns from the function it stands in, which has to be
// the test itself. The do-while makes it a single statement that takes a semicolon.
#define REQUIRE_EXECUTABLE() \
    do { \
        if (executablePath().isEmpty()) \
            QSKIP("the editor executable is not built"); \
    } while (false)

// Each row is one run of the editor. Exit code 2 stands for help or a refused command line, 1 for
// an action that ran and failed. An empty out or err text checks nothing, since any text contains
// the empty one, and an empty absent column skips the check on the disk.
void TestCommandLine::executable_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // expected on standard output (@X: the executable)
    QTest::addColumn<QString>("err"); // expected on the debug output
    QTest::addColumn<QString>("absent"); // a path that must not exist afterwards

    // Asking for help prints the usage with its options; a refused command line prints it with
    // none after the program name, which leaves the space before the line end in errorUsage.
    const QString fullUsage = QStringLiteral("\n\nUSAGE: @X [--cp-build] [--cp-validate] ");
    const QString errorUsage = QStringLiteral("\n\nUSAGE: @X \n\n");

    QTest::newRow("--help") << QStringList { "--help" } << 2
                            << "  -h, --help     Print this help.\n"
                            << ""
                            << "";
    // The output folder must not appear, which shows that the build before -h was not started.
    QTest::newRow("-h after an action, no action runs")
        << QStringList { "--cp-build", "--srcdir=@P/good", "--outdir=@T/help-out", "-h" } << 2
        << fullUsage << ""
        << "@T/help-out";
    // The option may be named with or without its hyphens; the next row asks with them and gets
    // the same form of answer.
    QTest::newRow("help of one option")
        << QStringList { "--help", "srcdir" } << 2
        << "\n\nUSAGE: @X --srcdir <arg>\n\nDESCRIPTION: Input (Source) Directory\n"
        << ""
        << "";
    QTest::newRow("help of one option with hyphens")
        << QStringList { "-h", "--packPaths" } << 2
        << "USAGE: @X --packPaths <arg>\n\nDESCRIPTION: Additional filepaths for external "
           "content packs\n"
        << ""
        << "";
    QTest::newRow("jobs of none") << QStringList { "--cp-build", "--srcdir=@P/good",
                                                   "--outdir=@T/jobs-out", "--jobs=0" }
                                  << 2 << errorUsage
                                  << "jobs must be a whole number of at least 1: 0"
                                  << "@T/jobs-out";
    QTest::newRow("jobs that are no number")
        << QStringList { "--cp-validate", "--srcdir=@P/good", "--jobs", "all" } << 2 << errorUsage
        << "jobs must be a whole number of at least 1: all"
        << "";
    QTest::newRow("help of an unknown option")
        << QStringList { "--help", "nosuch" } << 2 << errorUsage << "Unknown argument: --nosuch"
        << "";
    QTest::newRow("names match case-sensitively")
        << QStringList { "--packpaths=x" } << 2 << errorUsage << "Unknown argument: --packpaths"
        << "";
    QTest::newRow("unknown flag") << QStringList { "-x" } << 2 << errorUsage
                                  << "Unknown argument: -x"
                                  << "";
    QTest::newRow("loose word")
        << QStringList { "loose" } << 2 << errorUsage
        << "Unexpected option: loose. Argument \"\" doesn't expect any values."
        << "";
    QTest::newRow("value for an option without one")
        << QStringList { "--cp-validate", "--fast=1" } << 2 << errorUsage
        << "Unexpected option: 1. Argument \"--fast\" doesn't expect any values."
        << "";
    QTest::newRow("value missing at the end")
        << QStringList { "--cp-build", "--srcdir" } << 2 << errorUsage
        << "Not defined value of the argument: srcdir"
        << "";
    QTest::newRow("build without srcdir")
        << QStringList { "--cp-build", "--outdir=@T/o" } << 2 << errorUsage
        << "srcdir must be specified for cp-build action"
        << "@T/o";
    QTest::newRow("build without outdir")
        << QStringList { "--cp-build", "--srcdir=@P/good" } << 2 << errorUsage
        << "outdir must be specified for cp-build action"
        << "";
    // The words after "--" would have completed the build. The complaint about a missing srcdir
    // shows that they were not read.
    QTest::newRow("words after -- are ignored")
        << QStringList { "--cp-build", "--", "--srcdir=@P/good", "--outdir=@T/o" } << 2
        << errorUsage << "srcdir must be specified for cp-build action"
        << "@T/o";
    QTest::newRow("srcdir missing on disk")
        << QStringList { "--cp-build", "--srcdir=@T/nosuch", "--outdir=@T/o" } << 2 << errorUsage
        << "srcdir not found: @T/nosuch"
        << "@T/o";
    // The two paths differ as text but lead to the same folder, so a plain comparison of the words
    // would not be enough to refuse them.
    QTest::newRow("srcdir and outdir the same")
        << QStringList { "--cp-build", "--srcdir=@P/good", "--outdir=@P/good/../good" } << 2
        << errorUsage << "srcdir and outdir cannot be the same location"
        << "";
    QTest::newRow("validation without srcdir") << QStringList { "--cp-validate" } << 2 << errorUsage
                                               << "srcdir must be specified for cp-validate action"
                                               << "";
    // This row and the three after it cover both directions of nesting, with and without --delete.
    // The outdir here is the folder of all fixture packs, so a build let through would leave an
    // art folder in it: that is the path checked to be absent.
    QTest::newRow("delete with outdir holding srcdir")
        << QStringList { "--cp-build", "--delete", "--srcdir=@P/good", "--outdir=@P" } << 2
        << errorUsage << "srcdir and outdir cannot lie inside one another"
        << "@P/art";
    QTest::newRow("delete with srcdir holding a new outdir")
        << QStringList { "--cp-build", "--delete", "--srcdir=@P/good", "--outdir=@P/good/out" } << 2
        << errorUsage << "srcdir and outdir cannot lie inside one another"
        << "@P/good/out";
    QTest::newRow("srcdir holding a new outdir")
        << QStringList { "--cp-build", "--srcdir=@P/good", "--outdir=@P/good/out" } << 2
        << errorUsage << "srcdir and outdir cannot lie inside one another"
        << "@P/good/out";
    QTest::newRow("outdir holding srcdir")
        << QStringList { "--cp-build", "--srcdir=@P/good", "--outdir=@P" } << 2 << errorUsage
        << "srcdir and outdir cannot lie inside one another"
        << "@P/art";
    QTest::newRow("empty srcdir") << QStringList { "--cp-build", "--srcdir=", "--outdir=@T/o" } << 2
                                  << errorUsage << "srcdir must be specified for cp-build action"
                                  << "@T/o";
    // An empty path could be read as the working directory, which run() sets to the temporary
    // folder. The check for @T/art would notice a build that went there.
    QTest::newRow("empty outdir") << QStringList { "--cp-build", "--srcdir=@P/good", "--outdir=" }
                                  << 2 << errorUsage
                                  << "outdir must be specified for cp-build action"
                                  << "@T/art";
    QTest::newRow("validation with an empty srcdir")
        << QStringList { "--cp-validate", "--srcdir=" } << 2 << errorUsage
        << "srcdir must be specified for cp-validate action"
        << "";
    // Exit code 1 and no usage text: the command line was fine and the action ran, but found no
    // pack. The same folder is refused with exit code 2 for a build.
    QTest::newRow("validation runs on a missing folder")
        << QStringList { "--cp-validate", "--srcdir=@T/nosuch" } << 1 << QString()
        << "No active content pack!!!"
        << "";
}

void TestCommandLine::executable()
{
    REQUIRE_EXECUTABLE();
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, absent);
    const QString temp = m_temp.path();

    const Run result = run(expand(args, temp, m_packs));
    QCOMPARE(result.exitCode, exitCode);
    // The program path is put in after the other two, so its own characters are not searched for
    // @T or @P.
    const QString expectedOut =
        expand(out, temp, m_packs).replace(QLatin1String("@X"), executablePath());
    QVERIFY2(result.out.contains(expectedOut), qPrintable(result.out));
    // The help comes with a refused command line alone; an action that ran and failed prints
    // its failures only.
    QCOMPARE(result.out.startsWith(QStringLiteral("Duskwirel Editor [Build: ")), exitCode == 2);
    QVERIFY2(result.err.contains(expand(err, temp, m_packs)), qPrintable(result.err));
    // Checked after the run and for one path only: the place where the refused or skipped action
    // would have written.
    if (!absent.isEmpty())
        QVERIFY(!QFileInfo::exists(expand(absent, temp, m_packs)));
    // Refused command lines leave the sources alone.
    QVERIFY(QFileInfo::exists(m_packs + QStringLiteral("/good/data/props/crate.pb.txt")));
}

// A build with the default settings, with one option given its value as the next word and one
// after '='.
void TestCommandLine::buildSucceeds()
{
    REQUIRE_EXECUTABLE();
    const QString out = m_temp.filePath(QStringLiteral("out-good"));
    // The files checked at the end prove something only if the folder was not there before this
    // build.
    QVERIFY(!QFileInfo::exists(out));

    const Run result =
        run({ "--srcdir", m_packs + QStringLiteral("/good"), "--cp-build", "--outdir=" + out });
    QCOMPARE(result.exitCode, 0);
    // Nothing failed, so nothing is printed: no help and no error.
    QCOMPARE(result.out, QString());
    QVERIFY2(!result.err.contains(QStringLiteral("ERROR")), qPrintable(result.err));
    // Leaving out --verbosity is noted in the log and still gives the progress lines, in line with
    // the default of 2 in choice_data().
    QVERIFY(result.err.contains(QStringLiteral("No verbosity level defined...")));
    QVERIFY(result.err.contains(QStringLiteral("compiling:")));

    // The text files come out with .bytes in place of .txt, the picture keeps its name, and each
    // of the two folders gets a manifest that has no source file. The names are C strings because
    // QVERIFY2 takes its message in that form.
    for (const char *file :
         { "project.cpack.bytes", "data/props/crate.pb.bytes", "art/props/crate.png",
           "art/manifest.mf.bytes", "data/manifest.mf.bytes" })
        QVERIFY2(QFileInfo::exists(out + '/' + file), file);
}

// The fault in the pack is a syntax error, so an ordinary build finds it without --cp-validate.
// The failure goes to standard output with the position, and the log names the failed compile as
// well.
void TestCommandLine::buildFails()
{
    REQUIRE_EXECUTABLE();
    const QString source = m_packs + QStringLiteral("/broken");
    const Run result = run({ "--cp-build", "--srcdir=" + source,
                             "--outdir=" + m_temp.filePath(QStringLiteral("out-broken")) });
    QCOMPARE(result.exitCode, 1);
    // The failures alone: the help is for a command line that could not run.
    QVERIFY2(!result.out.contains(QStringLiteral("USAGE:")), qPrintable(result.out));
    // The file that does not parse is named with the parser's line, column and reason.
    QVERIFY2(result.out.contains(QStringLiteral("Text-to-Binary Could not parse file: ") + source
                                 + QStringLiteral("/data/props/bad.pb.txt, line 1, column 10: ")),
             qPrintable(result.out));
    QVERIFY(result.err.contains(QStringLiteral("ERROR: couldn't compile:")));
}

// Uses one pack with a missing map three times: built plainly, built with validation, and only
// validated. Each build gets its own output folder, so the second does not start from what the
// first left there.
void TestCommandLine::validateSwitchesReferenceChecksOn()
{
    REQUIRE_EXECUTABLE();
    const QString source = m_packs + QStringLiteral("/refs");

    // Without validation the missing map goes unnoticed.
    Run result = run({ "--cp-build", "--srcdir=" + source,
                       "--outdir=" + m_temp.filePath(QStringLiteral("out-refs-1")) });
    // The prop and scene files parse, which is all a plain build asks of them.
    QCOMPARE(result.exitCode, 0);

    // With it, one build checks references; no separate validation runs.
    result = run({ "--cp-build", "--cp-validate", "--srcdir=" + source,
                   "--outdir=" + m_temp.filePath(QStringLiteral("out-refs-2")) });
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(
        result.out.contains(QStringLiteral("File not Found: /data/maps/Harbor.qvm, referred to in ")
                            + source + "/data/"),
        qPrintable(result.out));
    // Guards against doing the work twice: one build line with validation switched on, and not the
    // line that the separate validation action prints.
    QCOMPARE(result.err.count(QStringLiteral("content pack build:")), 1);
    QVERIFY(result.err.contains(QStringLiteral("validate: true")));
    QVERIFY(!result.err.contains(QStringLiteral("Validating Content Pack...")));

    // The validation action finds the same fault.
    result = run({ "--cp-validate", "--srcdir=" + source });
    QCOMPARE(result.exitCode, 1);
    QVERIFY(
        result.out.contains(QStringLiteral("File not Found: /data/maps/Harbor.qvm, referred to in ")
                            + source + "/data/"));
}

// Progress lines tell the two levels apart: 0 gives none, 2 gives them.
void TestCommandLine::verbosity_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("progressLines");

    QTest::newRow("not a number gives 0") << "--verbosity=abc" << false;
    QTest::newRow("2") << "--verbosity=2" << true;
}

void TestCommandLine::verbosity()
{
    REQUIRE_EXECUTABLE();
    QFETCH(QString, option);
    QFETCH(bool, progressLines);
    // The row's name goes into the output folder's name, so neither row sees what the other one
    // built.
    const Run result = run(
        { "--cp-build", "--srcdir=" + m_packs + QStringLiteral("/good"),
          "--outdir=" + m_temp.filePath(QStringLiteral("out-verbosity-") + QTest::currentDataTag()),
          option });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err.contains(QStringLiteral("compiling:")), progressLines);
    // That note is for a missing option. A value that is no number counts as given.
    QVERIFY(!result.err.contains(QStringLiteral("No verbosity level defined...")));
}

void TestCommandLine::downsample()
{
    REQUIRE_EXECUTABLE();
    const QString out = m_temp.filePath(QStringLiteral("downsampled"));
    const QString buildOut = m_temp.filePath(QStringLiteral("downsample-build"));

    // Only the downsample runs, and it prints nothing.
    Run result = run({ "--downsample=" + m_temp.filePath(QStringLiteral("hirez/Door_A.png")),
                       "--outdir=" + out, "--cp-build", "--srcdir=" + m_packs + "/good" });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QString());
    QCOMPARE(QImage(out + QStringLiteral("/door_a@2x.png")).size(), QSize(8, 4));
    QCOMPARE(QImage(out + QStringLiteral("/door_a.png")).size(), QSize(4, 2));
    // The build asked for on the same command line would have made a data folder here, so its
    // absence shows that the downsample ran alone.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/data")));

    result = run({ "--downsample", m_temp.filePath(QStringLiteral("hirez/missing.png")), "--outdir",
                   buildOut });
    // An image that cannot be loaded is a failed action, not a refused command line: code 1, no
    // usage on standard output, and the reason in the log.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY(result.err.contains(QStringLiteral("cannot load input image:")));
}

// A link beside a pack leads to the same pack under a second name. The rows try it from both
// sides, with a good pack that is built and a broken one that is validated.
void TestCommandLine::linksBesideTheSource_data()
{
    // The pack at --srcdir is the active pack, written as the folder or as a link beside it.
    QTest::addColumn<QString>("pack");
    QTest::addColumn<bool>("viaLink");
    QTest::addColumn<bool>("build");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("build, link beside") << "good" << false << true << 0;
    QTest::newRow("build, source as the link") << "good" << true << true << 0;
    QTest::newRow("validation of a broken pack, link beside") << "broken" << false << false << 1;
    QTest::newRow("validation of a broken pack, source as the link")
        << "broken" << true << false << 1;
}

void TestCommandLine::linksBesideTheSource()
{
    REQUIRE_EXECUTABLE();
    QFETCH(QString, pack);
    QFETCH(bool, viaLink);
    QFETCH(bool, build);
    QFETCH(int, exitCode);
    const QString link = m_packs + '/' + pack + "-current";
    // isSymLink() looks at the link itself, not at its target, so a link already in place is used
    // again and not created a second time, which would fail.
    if (!QFileInfo(link).isSymLink())
        QVERIFY(QFile::link(m_packs + '/' + pack, link));
    const QString source = viaLink ? link : m_packs + '/' + pack;
    // The spaces of the row name become hyphens: "build, link beside" builds into
    // "out-link-build,-link-beside".
    const QString out =
        m_temp.filePath("out-link-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    const Run result = build ? run({ "--cp-build", "--srcdir=" + source, "--outdir=" + out })
                             : run({ "--cp-validate", "--srcdir=" + source });
    // Removes the link and not the pack behind it. It stands before the checks because a failed
    // check leaves the function, and the link would then be there as a neighbour for the tests
    // that follow.
    QFile::remove(link);
    QCOMPARE(result.exitCode, exitCode);
    if (build) {
        QVERIFY(QFileInfo(out + "/data/props/crate.pb.bytes").isFile());
        QVERIFY(QFileInfo(out + "/art/props/crate.png").isFile());
    } else {
        // The message must name the file by the path given on the command line, so through the
        // link when the source was the link.
        QVERIFY2(result.out.contains("File could not be parsed: " + source
                                     + "/data/props/bad.pb.txt, line 1, column 10: "),
                 qPrintable(result.out));
    }
}

// Writes a complete archive first and then cuts it, so the start of the file is a proper zip and
// only the end is lost, where the format keeps its directory.
void TestCommandLine::damagedArchive()
{
    REQUIRE_EXECUTABLE();
    // The first half of an archive: no central directory to read.
    const QString archive = m_temp.filePath("damaged/Pack.zip");
    QVERIFY(QDir().mkpath(m_temp.filePath("damaged")));
    Zip zip;
    QCOMPARE(zip.createArchive(archive), Zip::Ok);
    QCOMPARE(zip.addData("project.cpack.bytes", QByteArray(4096, 'x'), Zip::AutoFull, QDateTime()),
             Zip::Ok);
    // The directory is written when the archive is closed, so the file is read only after this.
    QCOMPARE(zip.closeArchive(), Zip::Ok);
    QByteArray bytes = readFile(archive);
    QVERIFY(bytes.size() > 20);
    writeFile(archive, bytes.left(bytes.size() / 2));

    // The archive takes the place of a folder at --srcdir. Failing to open it is a failed action
    // with exit code 1 and a message that names the archive.
    const Run result = run({ "--cp-validate", "--srcdir=" + archive });
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.contains("Could not open the content pack archive " + archive + ": "),
             qPrintable(result.out));
    QVERIFY(!result.err.contains("No archive has been opened yet"));
}

// Runs the example packs of the source tree through validation and build, so a change to the
// editor that breaks them is noticed here. The packs are only read; the output goes to the
// temporary folder.
void TestCommandLine::examplePacks()
{
    REQUIRE_EXECUTABLE();
    const QString examples = QStringLiteral(DUSKWIREL_SOURCE_DIR) + QStringLiteral("/examples");
    const QString storyOut = m_temp.filePath(QStringLiteral("example-story"));
    const QString baseOut = m_temp.filePath(QStringLiteral("example-base"));

    // Each succeeds quietly: no error line, no help, nothing on standard output.
    const auto quietSuccess = [](const Run &result) {
        // Stricter than the exit code: a run that succeeds but prints something on standard
        // output, or logs an error or a usage, counts as failed.
        return result.exitCode == 0 && result.out.isEmpty() && !result.err.contains("ERROR")
            && !result.err.contains("USAGE");
    };
    for (const QString &pack : { QStringLiteral("base"), QStringLiteral("story") }) {
        const Run result = run({ "--cp-validate", "--srcdir=" + examples + '/' + pack });
        QVERIFY2(quietSuccess(result), qPrintable(pack + '\n' + result.out + result.err));
    }
    Run result = run(
        { "--cp-build", "--cp-validate", "--srcdir=" + examples + "/base", "--outdir=" + baseOut });
    QVERIFY2(quietSuccess(result), qPrintable(result.out + result.err));
    // The story pack is built in the fast mode and with --delete, then the same command is given
    // again over its own output. The second run must end as quietly as the first.
    result = run({ "--cp-build", "--cp-validate", "--fast", "--delete",
                   "--srcdir=" + examples + "/story", "--outdir=" + storyOut });
    QVERIFY2(quietSuccess(result), qPrintable(result.out + result.err));
    // Said again from its record, the same.
    result = run({ "--cp-build", "--cp-validate", "--fast", "--delete",
                   "--srcdir=" + examples + "/story", "--outdir=" + storyOut });
    QVERIFY2(quietSuccess(result), qPrintable(result.out + result.err));

    // One file of several kinds for each pack, to show that each kind reached its folder under its
    // compiled name. The story list also shows that its manifest was written.
    for (const char *file :
         { "project.cpack.bytes", "data/props/street_lamp.pb.bytes", "data/items/pistol.item.bytes",
           "data/chars/guard.ch_sht.bytes", "art/props/crate.png", "art/portraits/guard.png" })
        QVERIFY2(QFileInfo::exists(baseOut + '/' + file), file);
    for (const char *file :
         { "project.cpack.bytes", "data/stories/story.story.bytes",
           "data/scenes/dockside.qvt.bytes", "data/maps/dockside.qvm.bytes",
           "data/chars/dock_guard.ch_inst.bytes", "data/convos/dock_guard_greeting.convo.bytes",
           "data/manifest.mf.bytes" })
        QVERIFY2(QFileInfo::exists(storyOut + '/' + file), file);
}

// Gives a test its own copy to spoil, so the packs in the source tree stay as they are. Both packs
// are copied under one folder because the story depends on the base pack and finds it beside
// itself. The folder name must differ between callers and between table rows.
QString TestCommandLine::copyExamplePacks(const QString &folder)
{
    const QString examples = QStringLiteral(DUSKWIREL_SOURCE_DIR) + QStringLiteral("/examples");
    const QString root = m_temp.filePath(folder);
    for (const QString &pack : { QStringLiteral("base"), QStringLiteral("story") }) {
        if (!copyTree(examples + '/' + pack, root + '/' + pack))
            return QString();
    }
    return root;
}

// Puts three faults into a scene: a function no library has, an argument of the wrong type and a
// variable the scene lacks. They must be reported with their exact place, for two scenes, in a
// fixed order, and by validation and build alike.
void TestCommandLine::sceneScriptFaults()
{
    REQUIRE_EXECUTABLE();
    // The story pack beside the base pack it depends on, its scene's scripts spoiled three ways.
    const QString root = copyExamplePacks(QStringLiteral("script-faults"));
    QVERIFY(!root.isEmpty());
    const QString scene = root + QStringLiteral("/story/data/scenes/dockside.qvt.txt");
    QByteArray text = readFile(scene);
    const struct
    {
        // The text must occur in the example scene as written here; only its first occurrence is
        // replaced.
        const char *from;
        const char *to;
    } edits[] = {
        { "functionName: \"On New Round\"", "functionName: \"On Full Moon\"" },
        { "float_value: 1.5", "string_value: \"soon\"" },
        { "string_value: \"guardWarnings\"", "string_value: \"guardWarned\"" },
    };
    for (const auto &edit : edits) {
        // Stops the test if the example scene no longer holds the text. Without this check an edit
        // could silently do nothing, and the missing fault would look like an error of the editor.
        const qsizetype at = text.indexOf(edit.from);
        QVERIFY2(at >= 0, edit.from);
        text.replace(at, qsizetype(qstrlen(edit.from)), edit.to);
    }
    QVERIFY(writeFile(scene, text));
    // A second scene spoiled alike, after the first in the pack's order.
    const QString second = root + QStringLiteral("/story/data/scenes/dockside_night.qvt.txt");
    QVERIFY(writeFile(second, text));

    const Run result = run({ "--cp-validate", "--srcdir=" + root + "/story" });
    QCOMPARE(result.exitCode, 1);
    const QString said = result.out + result.err;
    // Ends in a colon right after the file name, so it does not match messages about
    // dockside_night.qvt.txt. That lets the loop below require each fault of the second scene to
    // come after the last message of the first, in both streams. A missing message gives -1 and
    // fails the comparison too.
    const QString prefix = QStringLiteral("Scene script fault in ") + scene + QStringLiteral(": ");
    const QString secondPrefix =
        QStringLiteral("Scene script fault in ") + second + QStringLiteral(": ");
    // Events, actions and arguments are counted from 1. Nested calls are written as a path:
    // argument 2 of "Add To Counter" is itself a call of "Get Variable (int)", and argument 1 of
    // that call is the name at fault.
    for (const QString &fault :
         { QStringLiteral("Trigger \"Guard Warns\", events 1 \"On Full Moon\": \"On Full "
                          "Moon\" is no function of the trigger libraries"),
           QStringLiteral("Trigger \"Pass Opens The Pier\", actions 2 \"Wait\", argument 1: "
                          "\"Wait\" takes a float for \"seconds\", not the string \"soon\""),
           QStringLiteral("Trigger \"Guard Warns\", actions 2 \"Add To Counter\", argument 2 "
                          "\"Get Variable (int)\", argument 1: the variable \"guardWarned\" is "
                          "not in the scene") }) {
        QVERIFY2(said.contains(prefix + fault), qPrintable(fault + QLatin1String("\n\n") + said));
        // In the log and in the warnings alike.
        for (const QString &stream : { result.out, result.err })
            QVERIFY2(stream.indexOf(secondPrefix + fault) > stream.lastIndexOf(prefix),
                     qPrintable(fault + QLatin1String("\n\n") + stream));
    }

    // The scenes are checked on every core; what is said is what one job says, in its order.
    const Run oneJob = run({ "--cp-validate", "--srcdir=" + root + "/story", "--jobs=1" });
    // Both streams must match to the last character, so faults found in parallel have to be put in
    // order before they are printed.
    QCOMPARE(oneJob.exitCode, result.exitCode);
    QCOMPARE(oneJob.out, result.out);
    QCOMPARE(oneJob.err, result.err);

    // A validating build checks them too, also when it is said again from its record (the
    // second build, which wrote nothing, leaves the one the third says again).
    for (int build = 0; build < 3; ++build) {
        // All three rounds use the same output folder, which is what lets the later ones meet the
        // record of the earlier ones. A fresh folder per round would test only the first case.
        const Run built =
            run({ "--cp-build", "--cp-validate", "--fast", "--srcdir=" + root + "/story",
                  "--outdir=" + m_temp.filePath(QStringLiteral("script-faults-out")) });
        // A repeated build must not turn into a success because there was nothing left to compile.
        QCOMPARE(built.exitCode, 1);
        QVERIFY2(built.out.contains(prefix
                                    + QStringLiteral("Trigger \"Guard Warns\", events 1 "
                                                     "\"On Full Moon\": \"On Full Moon\" "
                                                     "is no function of the trigger "
                                                     "libraries")),
                 qPrintable(built.out));
    }
}

// Goes through three states of the trigger libraries: none at all, one that does not parse, and
// one that lacks a function in use. Only the first lets the validation succeed, and only the last
// reports faults in the scripts.
void TestCommandLine::sceneScriptsWithoutLibraries()
{
    REQUIRE_EXECUTABLE();
    const QString root = copyExamplePacks(QStringLiteral("no-library"));
    QVERIFY(!root.isEmpty());
    const QString library = root + QStringLiteral("/story/data/misc/dockside.tlib.txt");
    // Kept before the file is removed, because the last part of the test writes it back with one
    // name changed.
    const QByteArray libraryText = readFile(library);
    QVERIFY(QFile::remove(library));

    // No pack the validation reaches holds a library: said once on the console, and no error:
    // the log, on standard output, stays without it.
    Run result = run({ "--cp-validate", "--srcdir=" + root + "/story" });
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    const QString note = QStringLiteral("Note: the scenes' scripts were not checked: none of the "
                                        "content packs the validation reaches holds a trigger "
                                        "library");
    // Exactly one note for the run, on standard error.
    QCOMPARE(result.err.count(note), 1);
    QVERIFY2(!result.out.contains(QStringLiteral("Note:")), qPrintable(result.out));
    QVERIFY(!result.out.contains(QStringLiteral("is no function of the trigger libraries")));

    // A library of a dependency that does not parse is named with the parser's line, and the
    // scripts are not checked against the rest.
    const QString broken = root + QStringLiteral("/base/data/misc/base.tlib.txt");
    // The story's own library is still missing at this point, so the broken one in the base pack
    // is the reason for all that follows.
    QVERIFY(writeFile(broken, "functions { name: [\n"));
    result = run({ "--cp-validate", "--srcdir=" + root + "/story" });
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.contains(QStringLiteral("Trigger library could not be parsed: ") + broken
                                 + QStringLiteral(", line 1, column ")),
             qPrintable(result.out));
    QCOMPARE(result.err.count(QStringLiteral("Note: the scenes' scripts were not checked: the "
                                             "trigger library ")
                              + broken),
             1);
    QVERIFY2(!result.out.contains(QStringLiteral("Note:")), qPrintable(result.out));
    // Checking against an incomplete set of functions would report good scripts as faulty, so the
    // broken library is the one failure named.
    QVERIFY(!result.out.contains(QStringLiteral("is no function of the trigger libraries")));

    // With the library back, a function it lacks is an error again.
    QVERIFY(QFile::remove(broken));
    // The broken library has to be gone first, or the scripts would go unchecked again. The copy
    // is there because replace() changes its array and the kept text is const. The scene still
    // calls "On New Round", which the library now knows only under another name.
    QVERIFY(writeFile(
        library,
        QByteArray(libraryText).replace("name: \"On New Round\"", "name: \"On Old Round\"")));
    result = run({ "--cp-validate", "--srcdir=" + root + "/story" });
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.contains(QStringLiteral("\"On New Round\" is no function of the trigger "
                                               "libraries")));
    QVERIFY(!result.out.contains(QStringLiteral("Note: ")));
}

namespace {

// One text put in place of another in a file of the story pack.
struct PackEdit
{
    // Path below the story pack. Left empty it means that there is nothing to change, which is how
    // the row without a fault is written.
    QString file;
    // The first occurrence is the one replaced. Empty means that the file is new and gets the
    // other text as its whole content.
    QByteArray from;
    QByteArray to;
};

// The story's scene uses every kind of its names in the guard's conversation, in the one that
// conversation starts by its object id, in the guard's interaction and in a barrel's on the map.
const QList<PackEdit> &namesInUse()
{
    // The edits are applied from top to bottom, and several change the same file, so a search text
    // must still be found after the ones before it. Each keeps the text it searched for and adds
    // to it. The search minds letter case: "index: 0" does not hit "nextNodeIndex: 0". The names
    // used in the scripts are put into the scene and map here too: the event, the goal and the two
    // tags. The raw strings end in )q" because the function names contain )" themselves.
    static const QList<PackEdit> edits {
        { "data/misc/dockside.tlib.txt", "name: \"Dockside Trigger Library\"\n",
          R"q(name: "Dockside Trigger Library"
functions { name: "Get Map Item (Event)" returnTypeName: "Event" params { name: "name" typeName: "string" } }
functions { name: "Get Map Item (Goal)" returnTypeName: "Goal" params { name: "name" typeName: "string" } }
functions { name: "Get Map Item (SenseTagList)" returnTypeName: "SenseTagList" params { name: "name" typeName: "string" } }
functions { name: "Raise Event" params { name: "event" typeName: "Event" } }
functions { name: "Complete Goal" params { name: "goal" typeName: "Goal" } }
functions { name: "Alert Tag" params { name: "tag" typeName: "SenseTagList" } }
functions { name: "Conversation" params { name: "conversation" typeName: "string" } }
)q" },
        { "data/scenes/dockside.qvt.txt", "displayName: \"Dock Guard\"\n",
          R"q(displayName: "Dock Guard"
  interactionRoot { isEnabled: true conversationPoint { conversationID: "dock_guard_greeting" }
    prerequisites { ops { functionName: "Is At Least" args { call_value { functionName: "Get Variable (int)" args { string_value: "guardWarnings" } } } args { int_value: 2 } } } }
)q" },
        { "data/scenes/dockside.qvt.txt", "mapName: \"dockside\"\n",
          "mapName: \"dockside\"\nmapEvents: \"Alarm\"\nsenseTags: \"Watchers\"\n"
          "goals { name: \"Reach The Pier\" type: GoalType_Primary status: GoalStatus_Hidden }\n" },
        { "data/maps/dockside.qvm.txt", "uniqueId: 1\n",
          "uniqueId: 1\n  GeneralTags: \"Cargo\"\n" },
        { "data/maps/dockside.qvm.txt", "uniqueId: 3\n",
          R"q(uniqueId: 3
  interactionRoot { isEnabled: true prerequisites { ops { functionName: "Alert Tag" args { call_value { functionName: "Get Map Item (SenseTagList)" args { string_value: "Cargo" } } } } } }
)q" },
        { "data/convos/dock_guard_greeting.convo.txt", "nextNodeIndex: 0\n",
          R"q(nextNodeIndex: 0
    conditions { ops { functionName: "Flag Is Set" args { call_value { functionName: "Get Variable (bool)" args { string_value: "pierOpen" } } } } }
)q" },
        { "data/convos/dock_guard_greeting.convo.txt", "nextNodeIndex: 1\n",
          R"q(nextNodeIndex: 1
    actions { ops { functionName: "Alert Tag" args { call_value { functionName: "Get Map Item (SenseTagList)" args { string_value: "Watchers" } } } } }
)q" },
        { "data/convos/dock_guard_greeting.convo.txt", "index: 0\n",
          "index: 0\n  sourceWithTagInScene: \"Cargo\"\n" },
        { "data/convos/dock_guard_greeting.convo.txt", "text: \"Fine. Don't make me regret it.\"\n",
          R"q(text: "Fine. Don't make me regret it."
  actions {
    ops { functionName: "Raise Event" args { call_value { functionName: "Get Map Item (Event)" args { string_value: "Alarm" } } } }
    ops { functionName: "Complete Goal" args { call_value { functionName: "Get Map Item (Goal)" args { string_value: "Reach The Pier" } } } }
    ops { functionName: "Conversation" args { string_value: "65f2a1c0643431a51c0001f0" } }
  }
)q" },
        { "data/convos/pier_talk.convo.txt", QByteArray(),
          R"q(idRef { id: "65f2a1c0643431a51c0001f0" }
ui_name: "Pier Talk"
nodes { idRef { id: "65f2a1c0643431a51c0001f1" } index: 0 text: "The pier is open."
  actions { ops { functionName: "Set Flag" args { call_value { functionName: "Get Variable (bool)" args { string_value: "pierOpen" } } } args { bool_value: false } } } }
)q" },
    };
    return edits;
}

} // namespace

// Lets a PackEdit be a column of a test table. The macro specializes a template of Qt, so it
// stands at global scope and not in the unnamed namespace with the struct.
Q_DECLARE_METATYPE(PackEdit)

void TestCommandLine::sceneNamesOfConversationsAndInteractions_data()
{
    // One further edit per row, made on top of namesInUse(), that turns a single name into one the
    // scene does not have. The fault column is the whole expected message after the file name.
    QTest::addColumn<PackEdit>("edit");
    QTest::addColumn<QString>("fault");
    // The file the fault is said in: the one that holds the script.
    QTest::addColumn<QString>("holder");

    // @S stands for the folder of the copied story pack, which is known only when the row runs.
    const QString greeting = QStringLiteral("Conversation \"Dock Guard Greeting\" (@S/data/convos/"
                                            "dock_guard_greeting.convo.txt), ");
    const QString convo = QStringLiteral("data/convos/dock_guard_greeting.convo.txt");
    // The control row: with all the names in use and none misspelt, validation must succeed.
    // Without it, the other rows could fail for a fault that namesInUse() itself brought in.
    QTest::newRow("every name the scene has") << PackEdit() << QString() << QString();
    // The conversation is where the wrong name is written, but the fault is reported for the scene
    // that uses it. The name is looked for in the scene, and the conversation's path is part of
    // the message instead.
    QTest::newRow("conversation, variable") << PackEdit { convo, "\"pierOpen\"", "\"nightfall\"" }
                                            << greeting
            + R"q(start link 1 conditions 1 "Flag Is Set", argument 1 "Get Variable (bool)", argument 1: the variable "nightfall" is not in the scene)q"
                                            << QStringLiteral("data/scenes/dockside.qvt.txt");
    QTest::newRow("conversation, event") << PackEdit { convo, "\"Alarm\"", "\"Alarms\"" }
                                         << greeting
            + R"q(node 2 actions 1 "Raise Event", argument 1 "Get Map Item (Event)", argument 1: the event "Alarms" is not in the scene)q"
                                         << QStringLiteral("data/scenes/dockside.qvt.txt");
    QTest::newRow("conversation, goal") << PackEdit { convo, "\"Reach The Pier\"", "\"Escape\"" }
                                        << greeting
            + R"q(node 2 actions 2 "Complete Goal", argument 1 "Get Map Item (Goal)", argument 1: the goal "Escape" is not in the scene)q"
                                        << QStringLiteral("data/scenes/dockside.qvt.txt");
    QTest::newRow("conversation, tag") << PackEdit { convo, "\"Watchers\"", "\"Dogs\"" }
                                       << greeting
            + R"q(node 1, link 1 actions 1 "Alert Tag", argument 1 "Get Map Item (SenseTagList)", argument 1: the tag "Dogs" is not in the scene)q"
                                       << QStringLiteral("data/scenes/dockside.qvt.txt");
    QTest::newRow("conversation, speaker tag")
        << PackEdit { convo, "sourceWithTagInScene: \"Cargo\"", "sourceWithTagInScene: \"Crates\"" }
        << greeting + R"q(node 1, speaker tag: the tag "Crates" is not in the scene)q"
        << QStringLiteral("data/scenes/dockside.qvt.txt");
    // Nothing in the scene names this conversation. It is reached only through the guard's, which
    // calls "Conversation" with the id that the new file carries, so the row fails if such calls
    // are not followed.
    QTest::newRow("conversation started by another by its object id")
        << PackEdit { QStringLiteral("data/convos/pier_talk.convo.txt"), "\"pierOpen\"",
                      "\"nightfall\"" }
        << QStringLiteral(
               R"q(Conversation "Pier Talk" (@S/data/convos/pier_talk.convo.txt), node 1 actions 1 "Set Flag", argument 1 "Get Variable (bool)", argument 1: the variable "nightfall" is not in the scene)q")
        << QStringLiteral("data/scenes/dockside.qvt.txt");
    // The search text is this long on purpose: the scene uses "guardWarnings" elsewhere too, and
    // only the use in the interaction is followed by the number 2. The next row does likewise and
    // searches for the argument, so the tag list that holds "Cargo" stays as it is.
    QTest::newRow("actor's interaction, variable")
        << PackEdit { QStringLiteral("data/scenes/dockside.qvt.txt"),
                      "\"guardWarnings\" } } } args { int_value: 2",
                      "\"guardWarned\" } } } args { int_value: 2" }
        << QStringLiteral(
               R"q(Actor "Dock Guard", interaction prerequisites 1 "Is At Least", argument 1 "Get Variable (int)", argument 1: the variable "guardWarned" is not in the scene)q")
        << QStringLiteral("data/scenes/dockside.qvt.txt");
    // A tag another prop carries is the scene's; one nothing carries is not.
    QTest::newRow("prop's interaction, tag")
        << PackEdit { QStringLiteral("data/maps/dockside.qvm.txt"),
                      "args { string_value: \"Cargo\" }", "args { string_value: \"Crates\" }" }
        << QStringLiteral(
               R"q(Prop "barrel" (unique id 3), interaction prerequisites 1 "Alert Tag", argument 1 "Get Map Item (SenseTagList)", argument 1: the tag "Crates" is not in the scene)q")
        << QStringLiteral("data/maps/dockside.qvm.txt");
}

void TestCommandLine::sceneNamesOfConversationsAndInteractions()
{
    REQUIRE_EXECUTABLE();
    QFETCH(PackEdit, edit);
    QFETCH(QString, fault);
    QFETCH(QString, holder);
    // The row's name is part of the folder name, so each row starts from an unspoiled copy.
    const QString root = copyExamplePacks(QStringLiteral("names-") + QTest::currentDataTag());
    QVERIFY(!root.isEmpty());
    const QString story = root + QStringLiteral("/story");
    QList<PackEdit> edits = namesInUse();
    // Comes last because it changes text that the edits before it put in.
    if (!edit.file.isEmpty())
        edits << edit;
    for (const PackEdit &change : edits) {
        const QString path = story + QLatin1Char('/') + change.file;
        // For a new file both the content and the search text are empty. The search then gives 0,
        // and the replacement at 0 with length 0 puts in the whole new text.
        QByteArray text = change.from.isEmpty() ? QByteArray() : readFile(path);
        const qsizetype at = text.indexOf(change.from);
        QVERIFY2(at >= 0, change.from.constData());
        text.replace(at, change.from.size(), change.to);
        QVERIFY(writeFile(path, text));
    }

    const Run result = run({ "--cp-validate", "--srcdir=" + story });
    const QString said = result.out + result.err;
    if (fault.isEmpty()) {
        QVERIFY2(result.exitCode == 0, qPrintable(said));
        return;
    }
    QCOMPARE(result.exitCode, 1);
    // With the line end added in the check below, the message must stop exactly where the expected
    // one does, so a longer message does not pass.
    const QString line = QStringLiteral("Scene script fault in ") + story + QLatin1Char('/')
        + holder + QStringLiteral(": ") + fault.replace("@S", story);
    QVERIFY2(result.out.contains(line + QLatin1Char('\n')), qPrintable(line + "\n\n" + said));
    // That one fault, and no other.
    QCOMPARE(result.out.count(QStringLiteral("Scene script fault in ")), 1);
}

// A project file that does not parse must be reported as such by both actions, with its position,
// and not be passed over as if no pack were there.
void TestCommandLine::unreadableProjectFile()
{
    REQUIRE_EXECUTABLE();
    const QString pack = m_temp.filePath(QStringLiteral("bad-project"));
    QVERIFY(writeFile(pack + QStringLiteral("/project.cpack.txt"), "project_id: [\n"));
    for (const QStringList &args :
         { QStringList { "--cp-validate", "--srcdir=" + pack },
           QStringList { "--cp-build", "--srcdir=" + pack,
                         "--outdir=" + m_temp.filePath(QStringLiteral("bad-project-out")) } }) {
        const Run result = run(args);
        // The command line itself is in order, as the folder exists, so the code is 1 and not 2.
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.out.contains(QStringLiteral("File could not be parsed: ") + pack
                                     + QStringLiteral("/project.cpack.txt, line 1, column ")),
                 qPrintable(result.out + result.err));
        QVERIFY(!result.err.contains(QStringLiteral("No active content pack")));
    }
}

void TestCommandLine::archiveEndingInCapitals()
{
    REQUIRE_EXECUTABLE();
    // Found at the source and beside it, whatever the letter case of its ending.
    ruravor::ProjectDef project;
    // The archive has a folder of its own, so no other pack lies beside it.
    const QString archive = m_temp.filePath(QStringLiteral("capitals/Forest.ZIP"));
    QVERIFY(QDir().mkpath(m_temp.filePath(QStringLiteral("capitals"))));
    Zip zip;
    QCOMPARE(zip.createArchive(archive), Zip::Ok);
    const QByteArray text = projectFile(QStringLiteral("aaaaaaaaaaaaaaaaaaaa0009"), "Forest");
    // The pack in the archive is in compiled form, so the text is parsed into the message here and
    // stored below as serialized bytes under the .bytes name.
    QVERIFY(google::protobuf::TextFormat::ParseFromString(text.toStdString(), &project));
    QCOMPARE(zip.addData("project.cpack.bytes",
                         QByteArray::fromStdString(project.SerializeAsString()), Zip::AutoFull,
                         QDateTime()),
             Zip::Ok);
    // Closing writes the archive's directory; before that the editor could not open it.
    QCOMPARE(zip.closeArchive(), Zip::Ok);
    const Run result = run({ "--cp-validate", "--srcdir=" + archive });
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    // The opening quote is part of the text, so the path must be reported from its beginning and
    // with the capitals as given.
    QVERIFY2(result.err.contains(QStringLiteral("active Content Pack found: \"") + archive),
             qPrintable(result.err));
}

// The rows cover help, a refused command line and the three actions. Only the downsample works on
// images here, so it alone may load Qt Gui.
void TestCommandLine::loadsNoWindowLibraries_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("scalesImages"); // loads Qt Gui, for QImage, when it scales

    QTest::newRow("help") << QStringList { "--help" } << 2 << false;
    QTest::newRow("malformed") << QStringList { "--nosuch" } << 2 << false;
    QTest::newRow("validate") << QStringList { "--cp-validate", "--srcdir=@P/good" } << 0 << false;
    QTest::newRow("build") << QStringList { "--cp-build", "--srcdir=@P/good", "--outdir=@T/ld-out" }
                           << 0 << false;
    QTest::newRow("downsample") << QStringList { "--downsample=@T/hirez/Door_A.png",
                                                 "--outdir=@T/ld-downsampled" }
                                << 0 << true;
}

void TestCommandLine::loadsNoWindowLibraries()
{
    REQUIRE_EXECUTABLE();
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(bool, scalesImages);
    // The same replacement as expand(), done in place on the fetched list.
    for (QString &arg : args)
        arg.replace(QStringLiteral("@P"), m_packs).replace(QStringLiteral("@T"), m_temp.path());

    // The dynamic loader names every library it loads, needed or opened later, in its log.
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    QProcessEnvironment debug;
    // With this setting the loader of glibc logs each library file it deals with. The second
    // variable sends that log to files whose names start with the given path; without it the lines
    // would mix with the editor's own messages on standard error.
    debug.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    debug.insert(QStringLiteral("LD_DEBUG_OUTPUT"), logs.filePath(QStringLiteral("ld")));
    const Run result = run(args, debug);
    QCOMPARE(result.exitCode, exitCode);

    QStringList loaded;
    // Takes the text after "file=" up to the next space. That is a bare name or a full path, so
    // the loop below keeps only the file name.
    const QRegularExpression fileLine(QStringLiteral("file=(\\S+)"));
    // The loader adds the process id to the file name, so a run that starts further processes
    // leaves several logs. All of them are read.
    for (const QFileInfo &log : QDir(logs.path()).entryInfoList(QDir::Files)) {
        const QString text = QString::fromUtf8(readFile(log.filePath()));
        for (auto match = fileLine.globalMatch(text); match.hasNext();)
            loaded << QFileInfo(match.next().captured(1)).fileName();
    }
    loaded.removeDuplicates();
    // Shows that the logs were written and understood. With an empty list the checks for unwanted
    // libraries below would pass without having looked at anything.
    QVERIFY2(loaded.contains(QStringLiteral("libQt6Core.so.6")), qPrintable(loaded.join(' ')));

    // Compared as beginnings of file names, so the version at the end does not matter:
    // "libQt6Widgets" matches libQt6Widgets.so.6.
    QStringList forbidden { QStringLiteral("libQt6Widgets"), QStringLiteral("libQt6Network"),
                            QStringLiteral("libqxcb"),       QStringLiteral("libQt6XcbQpa"),
                            QStringLiteral("libQt6OpenGL"),  QStringLiteral("libhunspell") };
    if (!scalesImages) {
        // Qt Gui needs these: without it, none of them.
        forbidden << QStringLiteral("libQt6Gui") << QStringLiteral("libQt6DBus")
                  << QStringLiteral("libdbus-1") << QStringLiteral("libX11")
                  << QStringLiteral("libxcb") << QStringLiteral("libGL")
                  << QStringLiteral("libOpenGL") << QStringLiteral("libEGL");
    }
    for (const QString &library : std::as_const(loaded)) {
        for (const QString &name : std::as_const(forbidden))
            QVERIFY2(!library.startsWith(name), qPrintable(library));
    }
    // Works in both directions: the downsample must load Qt Gui, which shows that the check can
    // see a library opened late, and the other rows must not.
    QCOMPARE(loaded.contains(QStringLiteral("libQt6Gui.so.6")), scalesImages);
}

// Starts the tests with a QCoreApplication, so they need no display. QImage, which the fixtures
// use, works without a GUI application. The class is declared in this source file, so its
// generated meta-object code is included after it.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
