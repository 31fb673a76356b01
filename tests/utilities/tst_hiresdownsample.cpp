/*
 * Checks that a large picture is written out at half size under an "@2x" name and at quarter size
 * under the plain name. Each test makes a source below a fresh temporary folder, runs
 * DownsampleHiResImage with Qt's own scaling (an empty command) or with an outside command, and
 * then looks at the exact contents of the output folder. The refusals and failures must return
 * false, log a warning and leave no output behind.
 */
#include "hiresdownsample.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A failed check in here ends only this helper; the calling test goes on, though it is marked as
// failed.
void writeImage(const QString &path, int width, int height)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    QVERIFY2(image.save(path, "PNG"), qPrintable(path));
}

QStringList folderEntries(const QString &folder)
{
    // Hidden entries are included because the temporary outputs have names starting with a dot,
    // and one left behind must show up. Sorting by name lets callers compare whole lists.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A resize tool that writes its arguments, one per line, to a log and then copies its input
// (first argument) to its output (second argument).
QString writeRecordingTool(const QString &folder)
{
    const QString tool = folder + "/record-args";
    QFile file(tool);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // Each run appends its arguments and then a "--" line, so several runs can be told apart in
    // one log. The first "--" given to printf ends its options; without it the text "--\n" could
    // be taken for one.
    file.write("#!/bin/sh\n"
               "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done >> \""
               + (folder + "/args.log").toUtf8()
               + "\"\n"
                 "printf -- '--\\n' >> \""
               + (folder + "/args.log").toUtf8()
               + "\"\n"
                 "cp \"$1\" \"$2\"\n");
    file.close();
    // The script is started as a program, so its owner needs the execute right.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return tool;
}

QString convertCommand()
{
    return QStringLiteral("convert %{INFILE} -resize %{SCALE} %{OUTFILE}");
}

} // namespace

class TestHiResDownsample : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void scalesWithQt_data();
    void scalesWithQt();
    void namesFromTheBaseName_data();
    void namesFromTheBaseName();
    void refusesTheSourceFolder_data();
    void refusesTheSourceFolder();
    void unreadableSourceWritesNothing();

    void scalesWithConvert_data();
    void scalesWithConvert();
    void fileNamesNeverAddArguments();
    void failingCommands_data();
    void failingCommands();
    void hungCommandIsStopped();
    void noFolderIsTheWorkingFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &relative) const { return m_dir->path() + "/" + relative; }
};

// Runs before each test and each data row, so no row sees another's files. Assigning the new
// folder deletes the previous one from disk.
void TestHiResDownsample::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHiResDownsample::scalesWithQt_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("half");
    QTest::addColumn<QSize>("quarter");

    QTest::newRow("1 x 1") << QSize(1, 1) << QSize(1, 1) << QSize(1, 1);
    // Sizes round down but never below one pixel: 5 x 3 halves to 2 x 1, and a quarter of the
    // height, 0.75, becomes 1.
    QTest::newRow("5 x 3") << QSize(5, 3) << QSize(2, 1) << QSize(1, 1);
    QTest::newRow("4096 x 2048") << QSize(4096, 2048) << QSize(2048, 1024) << QSize(1024, 512);
}

void TestHiResDownsample::scalesWithQt()
{
    QFETCH(QSize, source);
    QFETCH(QSize, half);
    QFETCH(QSize, quarter);

    writeImage(path("hirez/door.png"), source.width(), source.height());
    // A missing output folder is made.
    QVERIFY(DownsampleHiResImage(path("hirez/door.png"), path("out/new"), true, QString()));
    QCOMPARE(QImage(path("out/new/door@2x.png")).size(), half);
    QCOMPARE(QImage(path("out/new/door.png")).size(), quarter);
    // A plain fill must come through the scaling with its colour unchanged.
    QCOMPARE(QImage(path("out/new/door.png")).pixelColor(0, 0), QColor(10, 200, 30));
    // The exact list also shows that no temporary file stays behind.
    QCOMPARE(folderEntries(path("out/new")), (QStringList { "door.png", "door@2x.png" }));
}

void TestHiResDownsample::namesFromTheBaseName_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<bool>("lowerCase");
    QTest::addColumn<QStringList>("outputs");

    QTest::newRow("lower-cased") << "Door_A.png" << true
                                 << QStringList { "door_a.png", "door_a@2x.png" };
    QTest::newRow("case kept") << "Door_A.png" << false
                               << QStringList { "Door_A.png", "Door_A@2x.png" };
    // Everything after the first dot is dropped, not just the last suffix, so "door.hirez.png"
    // gives "door".
    QTest::newRow("up to the first dot")
        << "door.hirez.png" << true << QStringList { "door.png", "door@2x.png" };
}

void TestHiResDownsample::namesFromTheBaseName()
{
    QFETCH(QString, sourceName);
    QFETCH(bool, lowerCase);
    QFETCH(QStringList, outputs);

    writeImage(path("hirez/" + sourceName), 8, 8);
    QVERIFY(DownsampleHiResImage(path("hirez/" + sourceName), path("out"), lowerCase, QString()));
    QCOMPARE(folderEntries(path("out")), outputs);
}

// The quarter-size output carries the source's own name, door.png, so writing into the source's
// folder would replace the source. The rows spell that same folder in different ways, and
// comparing path texts would miss some of them.
void TestHiResDownsample::refusesTheSourceFolder_data()
{
    QTest::addColumn<QString>("outputFolder"); // relative to the temporary folder

    QTest::newRow("same folder") << "hirez";
    QTest::newRow("through dot-dot") << "hirez/../hirez";
    QTest::newRow("with a trailing slash") << "hirez/";
    QTest::newRow("through a link") << "link";
    // The test turns this empty text into a null QString; path() would make it the temporary
    // folder instead.
    QTest::newRow("no folder, working in the source's") << "";
}

void TestHiResDownsample::refusesTheSourceFolder()
{
    QFETCH(QString, outputFolder);

    writeImage(path("hirez/door.png"), 8, 8);
    QVERIFY(QFile::link(path("hirez"), path("link")));
    QFile source(path("hirez/door.png"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Kept to show that the source is the same, byte for byte, after the refusal.
    const QByteArray before = source.readAll();
    source.close();

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(path("hirez")));
    // Has to be set before the call that logs. The test also fails if the message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^not clobbering existing file\\(s\\):"));
    const bool written = DownsampleHiResImage(
        path("hirez/door.png"), outputFolder.isEmpty() ? QString() : path(outputFolder), true,
        QString());
    // Restored before the checks: a failing QVERIFY returns at once, and the working folder
    // belongs to the whole process.
    QDir::setCurrent(previous);
    QVERIFY(!written);
    QCOMPARE(folderEntries(path("hirez")), QStringList { "door.png" });
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(source.readAll(), before);

    // Also as a path relative to the working folder.
    QVERIFY(QDir::setCurrent(path("hirez")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^not clobbering existing file\\(s\\):"));
    const bool result = DownsampleHiResImage("door.png", ".", true, QString());
    QDir::setCurrent(previous);
    QVERIFY(!result);
}

void TestHiResDownsample::unreadableSourceWritesNothing()
{
    QFile file(path("hirez/door.png"));
    QVERIFY(QDir().mkpath(path("hirez")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a png");
    file.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot load input image:"));
    QVERIFY(!DownsampleHiResImage(path("hirez/door.png"), path("out"), true, QString()));
    // The output folder does not exist beforehand, so its absence shows that a source that cannot
    // be loaded stops the work before the folder is made.
    QVERIFY(!QFileInfo::exists(path("out")));
}

void TestHiResDownsample::scalesWithConvert_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("baseName");

    QTest::newRow("plain names") << "hirez"
                                 << "door.png"
                                 << "door";
    QTest::newRow("blanks and quotes") << "hi res \"4x\""
                                       << "My \"Odd\" Door's Image.png"
                                       << "my \"odd\" door's image";
    // If a shell ever read this name, $(touch pwned) would run and leave a file called pwned,
    // which the test looks for.
    QTest::newRow("shell characters") << "a;b"
                                      << "x $(touch pwned) `id` & y.png"
                                      << "x $(touch pwned) `id` & y";
    QTest::newRow("leading dashes") << "-rf"
                                    << "-resize 1x1.png"
                                    << "-resize 1x1";
}

void TestHiResDownsample::scalesWithConvert()
{
    // Only this test needs ImageMagick; the other command tests use a script of their own or
    // common shell tools.
    if (QStandardPaths::findExecutable("convert").isEmpty())
        QSKIP("ImageMagick's convert is not installed");
    QFETCH(QString, folderName);
    QFETCH(QString, sourceName);
    QFETCH(QString, baseName);

    const QString source = path(folderName + "/" + sourceName);
    writeImage(source, 40, 24);
    const QString output = path("out " + folderName);
    QVERIFY(DownsampleHiResImage(source, output, true, convertCommand()));
    // The 40 x 24 source gives 10 x 6 at a quarter and 20 x 12 at a half.
    QCOMPARE(QImage(output + "/" + baseName + ".png").size(), QSize(10, 6));
    QCOMPARE(QImage(output + "/" + baseName + "@2x.png").size(), QSize(20, 12));
    QCOMPARE(folderEntries(output), (QStringList { baseName + ".png", baseName + "@2x.png" }));
    QCOMPARE(folderEntries(path(folderName)), QStringList { sourceName });
    // A shell would have made the file in its working folder, so both likely places are checked.
    QVERIFY(!QFileInfo::exists(path("pwned")));
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/pwned"));
}

void TestHiResDownsample::fileNamesNeverAddArguments()
{
    const QString tool = writeRecordingTool(m_dir->path());
    QVERIFY(!tool.isEmpty());
    // A name holding blanks, quotes and a placeholder's text stays one argument, verbatim.
    const QString source = path("in \"q\"/a b %{SCALE} 'c'.png");
    writeImage(source, 8, 8);
    // The folder's name is itself placeholder text. Replacing placeholders in an argument that is
    // already filled in would put the source path here.
    const QString output = path("out %{INFILE}");

    // The quotes keep the tool's path whole, and the last argument shows that a placeholder is
    // also replaced inside a longer word.
    QVERIFY(DownsampleHiResImage(source, output, false,
                                 "\"" + tool + "\" %{INFILE} %{OUTFILE} \"size=%{SCALE}\""));
    QFile log(path("args.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.at(0), source);
    // The command gets a hidden name in the output folder, not the final one. It still ends in
    // .png, from which tools such as convert choose the format.
    QVERIFY2(lines.at(1).startsWith(output + "/."), qPrintable(lines.at(1)));
    QVERIFY(lines.at(1).endsWith(".png"));
    QCOMPARE(lines.at(2), QString("size=25%"));
    QCOMPARE(lines.at(3), QString("--"));
    QCOMPARE(lines.at(4), source);
    QCOMPARE(lines.at(6), QString("size=50%"));
    // The tool wrote temporary files; they took the outputs' names.
    QCOMPARE(folderEntries(output),
             (QStringList { "a b %{SCALE} 'c'.png", "a b %{SCALE} 'c'@2x.png" }));
}

void TestHiResDownsample::failingCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("outputs");

    QTest::newRow("exit code 1") << "false %{INFILE}"
                                 << "command exited with 1" << QStringList();
    // The numbers match those of QProcess::execute: -2 for a program that cannot start, -1 for one
    // that crashes.
    QTest::newRow("cannot start") << "/nonexistent/tool %{INFILE} %{OUTFILE}"
                                  << "command exited with -2" << QStringList();
    // $$ is the shell's own process id, so the shell dies by a signal and has no exit code.
    QTest::newRow("crash") << "sh -c \"kill -SEGV $$\""
                           << "command exited with -1" << QStringList();
    // An exit code of 0 is not enough; the image must also be there.
    QTest::newRow("exit 0 but no image") << "true"
                                         << "the command wrote no image" << QStringList();
    // Blanks are not the same as an empty command: they do not fall back to Qt's scaling, and
    // there is no program to start.
    QTest::newRow("only blanks") << "   "
                                 << "command exited with -2" << QStringList();
}

void TestHiResDownsample::failingCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, warning);
    QFETCH(QStringList, outputs);

    writeImage(path("hirez/door.png"), 8, 8);
    // Only the quarter-size attempt is made.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^cannot save output image: \".*/out/door.png\" "
                                            + QRegularExpression::escape(warning)));
    QVERIFY(!DownsampleHiResImage(path("hirez/door.png"), path("out"), true, command));
    // A missing folder lists as empty too, so this shows that no files are left, not whether the
    // folder was made.
    QCOMPARE(folderEntries(path("out")), outputs);
}

void TestHiResDownsample::hungCommandIsStopped()
{
    writeImage(path("hirez/door.png"), 8, 8);
    QElapsedTimer timer;
    timer.start();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("command timed out"));
    // The last argument is the time limit in milliseconds. The bound of 10 seconds below leaves
    // room for a slow machine, yet is well short of the 30 the command would take.
    QVERIFY(!DownsampleHiResImage(path("hirez/door.png"), path("out"), true, "sleep 30", 1000));
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(folderEntries(path("out")), QStringList());

    // What the command started ends with it: the child would otherwise write its mark later.
    const QString mark = path("child-ran");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("command timed out"));
    // The shell starts a child in the background and waits for it. The limit ends the shell after
    // half a second, while the child would make its mark after two.
    QVERIFY(!DownsampleHiResImage(path("hirez/door.png"), path("out"), true,
                                  "sh -c \"(sleep 2; touch '" + mark + "') & wait\"", 500));
    // Waits until about 3.5 seconds after the start, well past the moment when a surviving child
    // would have made the mark.
    QTest::qWait(3000);
    QVERIFY(!QFileInfo::exists(mark));
}

void TestHiResDownsample::noFolderIsTheWorkingFolder()
{
    writeImage(path("hirez/Door.png"), 8, 8);
    QVERIFY(QDir().mkpath(path("work")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(path("work")));
    // The source path is absolute, so it still holds after the change of working folder.
    const bool written = DownsampleHiResImage(path("hirez/Door.png"), QString(), true, QString());
    QDir::setCurrent(previous);
    QVERIFY(written);
    QCOMPARE(folderEntries(path("work")), QStringList({ "door.png", "door@2x.png" }));
}

QTEST_GUILESS_MAIN(TestHiResDownsample)
#include "tst_hiresdownsample.moc"
