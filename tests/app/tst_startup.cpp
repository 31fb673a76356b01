/*
 * Checks two things about starting the editor: where a protobuf message is reported, and that the
 * window stays open when no action is asked for. The first runs in this process, calling the log
 * handler directly while standard error goes to a file and a modal driver answers the box. The
 * second starts the built executable as a child process with a home folder of its own. Both take
 * their cases from a _data() table.
 */
#include "commandline.h"
#include "contentfile.h"
#include "modaldriver.h"
#include "protobufloghandler.h"
#include "testfiles.h"

#include <cstdio>
#include <unistd.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

namespace {

// Standard error of this process while a call runs, read back from a file.
class StderrCapture
{
public:
    // Swaps the descriptor under stderr, so that writes through the C stream and straight to the
    // descriptor are both caught. finish() puts the old one back, so it has to be called once for
    // each capture.
    explicit StderrCapture(const QString &path)
        : m_path(path)
    {
        std::fflush(stderr);
        m_saved = dup(fileno(stderr));
        std::FILE *file = std::fopen(qPrintable(path), "w");
        dup2(fileno(file), fileno(stderr));
        // Closes only the descriptor fopen made; the copy made by dup2 keeps the file open for
        // writing.
        std::fclose(file);
    }
    QByteArray finish()
    {
        // Text still buffered must reach the file before the descriptor is switched back.
        std::fflush(stderr);
        dup2(m_saved, fileno(stderr));
        close(m_saved);
        return readFile(m_path);
    }

private:
    QString m_path;
    int m_saved = -1;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logHandler_data();
    void logHandler();
    void windowStaysOpen_data();
    void windowStaysOpen();

private:
    QTemporaryDir m_home;
};

void TestStartup::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestStartup::logHandler_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<bool>("reported"); // on standard error
    QTest::addColumn<bool>("box");

    QTest::newRow("error in the window")
        << int(google::protobuf::LOGLEVEL_ERROR) << false << true << true;
    QTest::newRow("warning in the window")
        << int(google::protobuf::LOGLEVEL_WARNING) << false << false << false;
    QTest::newRow("info in the window")
        << int(google::protobuf::LOGLEVEL_INFO) << false << false << false;
    QTest::newRow("error during a command-line action")
        << int(google::protobuf::LOGLEVEL_ERROR) << true << true << false;
}

void TestStartup::logHandler()
{
    QFETCH(int, level);
    QFETCH(bool, commandLine);
    QFETCH(bool, reported);
    QFETCH(bool, box);

    const QString current = QStringLiteral("/packs/story/data/props/lamp.pb.txt");
    SetCurrentFile(current);
    const QString text = QStringLiteral("ERROR: Protobuf Error in file %1:\n\n%2")
                             .arg(current, "1:5: Expected \"{\".");
    CommandLineMode = commandLine;

    bool boxShown = false;
    QString boxTitle;
    QString boxText;
    // A modal box holds up the handler until it is closed, so it is read and answered from here,
    // inside the call.
    ModalDriver driver([&](QWidget *modal) {
        auto *messageBox = qobject_cast<QMessageBox *>(modal);
        QVERIFY(messageBox);
        boxShown = true;
        boxTitle = messageBox->windowTitle();
        boxText = messageBox->text();
        messageBox->button(QMessageBox::Ok)->click();
    });
    // Also fails the row if the message never comes: every level has to log this text, even those
    // that expect nothing on standard error and no box.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(text));
    StderrCapture capture(m_home.filePath(QStringLiteral("stderr.txt")));
    ProtobufLogHandler(google::protobuf::LogLevel(level), "text_format.cc", 317,
                       "1:5: Expected \"{\".");
    const QByteArray err = capture.finish();
    // Reset before the comparisons, since a failing one returns at once and would leave the mode
    // on for the next row.
    CommandLineMode = false;
    // Give a box that should not come its chance to show.
    if (!box)
        QTest::qWait(100);

    QCOMPARE(err, reported ? ("Duskwirel Editor Error: " + text).toLocal8Bit() : QByteArray());
    QCOMPARE(boxShown, box);
    if (box) {
        QCOMPARE(boxTitle, QStringLiteral("Duskwirel Editor Error"));
        QCOMPARE(boxText, text);
    }
}

void TestStartup::windowStaysOpen_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("only pack paths") << QStringList { "--packPaths=/packs/a,/packs/b" };
}

void TestStartup::windowStaysOpen()
{
#ifndef DUSKWIREL_EDITOR_BINARY
    QSKIP("the editor executable is not built");
#else
    QFETCH(QStringList, args);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // Set as well as HOME, because inherited XDG values would win over it.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setWorkingDirectory(home.path());
    editor.start(QStringLiteral(DUSKWIREL_EDITOR_BINARY), args);
    QVERIFY(editor.waitForStarted());
    // The window runs its event loop until it is closed: it must not end by itself.
    QVERIFY(!editor.waitForFinished(3000));
    // waitForFinished() also returns false for a process that had already ended, so the state has
    // to be checked too.
    QCOMPARE(editor.state(), QProcess::Running);
    QCOMPARE(editor.readAllStandardOutput(), QByteArray());
    editor.terminate();
    if (!editor.waitForFinished(5000)) {
        editor.kill();
        editor.waitForFinished(5000);
    }
    // The user data folder went to the temporary home, nowhere else.
    QVERIFY(QFileInfo::exists(
        home.filePath(QStringLiteral(".local/share/Fennimoth/Duskwirel Cindermoor/ContentPacks"))));
#endif
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
