/*
 * Checks which paths the standard-folder getters give, which folders they create and which answers
 * they hold, and the conversion between std::string and QString. main() takes one of two roles by
 * an environment variable: a probe that runs the commands in its arguments, or the Qt test itself.
 * A test hands its commands to probe(), which starts this program again and splits the output into
 * answers from stdout and log text from stderr. The tests of the active pack path and of the
 * strings run in the test process.
 */
#include "editorcontext.h"
#include "standardfolders.h"
#include "stringconversion.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The getters keep their first answer for the life of the process, so each scenario runs in
// a fresh copy of this program (the probe) with its own home, XDG folders and working folder.
// The probe runs a small script of its arguments and prints "Getter=path" lines.
namespace {

const char ProbeVariable[] = "DUSKWIREL_FOLDERS_PROBE";

// Runs the commands in order. An unknown command or getter name ends the run with 3, which probe()
// treats as a failure of the whole run, so earlier answers are dropped too.
int runProbe(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TestOrg"));
    // The data folder that userDataFolders() expects ends in another name, which shows that the
    // getters do not take it from here.
    QCoreApplication::setApplicationName(QStringLiteral("Duskwirel Editor"));
    const QHash<QString, QString (*)()> getters = {
        { "UserDataPath", UserDataPath },
        { "EditorDataTestPath", EditorDataTestPath },
        { "StreamingAssetsPath", StreamingAssetsPath },
        { "DuskwirelDocumentsPath", DuskwirelDocumentsPath },
        { "UserDataContentPackPath", UserDataContentPackPath },
        { "StreamingAssetsContentPackPath", StreamingAssetsContentPackPath },
        { "DuskwirelDocumentsContentPackPath", DuskwirelDocumentsContentPackPath },
    };
    const QStringList args = app.arguments().mid(1);
    for (const QString &arg : args) {
        const QString command = arg.section(QLatin1Char(':'), 0, 0);
        // Everything after the first colon, so a path may contain colons: mkdir:/a:b gives mkdir
        // and /a:b.
        const QString value = arg.section(QLatin1Char(':'), 1);
        if (command == QLatin1String("call") && getters.contains(value))
            std::printf("%s=%s\n", qPrintable(value), qPrintable(getters.value(value)()));
        else if (command == QLatin1String("cd"))
            QDir::setCurrent(value);
        else if (command == QLatin1String("mkdir"))
            QDir().mkpath(value);
        else if (command == QLatin1String("rmdir"))
            QDir(value).removeRecursively();
        else
            return 3;
        std::fflush(stdout);
    }
    return 0;
}

struct ProbeResult
{
    QList<QPair<QString, QString>> answers; // in call order
    QString debugOutput;
    // Gives a marker for an answer that never came, since an empty string is a real answer of
    // StreamingAssetsPath.
    QString answer(int i) const
    {
        return i < answers.size() ? answers.at(i).second : QStringLiteral("<none>");
    }
};

class FakeContext : public HeadlessEditorContext
{
public:
    bool hasWindow() const override { return true; }
    QString activeProjectPath() const override { return path; }
    QString path;
};

} // namespace

class TestStandardFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void userDataFolders();
    void documentsFolder_data();
    void documentsFolder();
    void streamingAssetsMissing();
    void streamingAssetsPresent();
    void activeContentPackPath();

    void fromStdString();
    void toStdString();

private:
    ProbeResult probe(const QStringList &script, const QString &workingDir);
    QString home() const { return m_dir->filePath("home"); }

    QTemporaryDir *m_dir = nullptr;
};

void TestStandardFolders::initTestCase()
{
    // Applies to this process only; a probe is kept apart by the environment it is given.
    QStandardPaths::setTestModeEnabled(true);
}

// The last test's folder goes too.
void TestStandardFolders::cleanupTestCase()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestStandardFolders::init()
{
    delete m_dir;
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(home()));
    QVERIFY(QDir().mkpath(m_dir->filePath("work")));
}

// Runs the script in a child process and returns its answers in call order. After a time-out, a
// crash or a non-zero exit code it prints the child's stderr and returns an empty result, so the
// caller fails at its own comparisons.
ProbeResult TestStandardFolders::probe(const QStringList &script, const QString &workingDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ProbeVariable, "1");
    env.insert("HOME", home());
    env.insert("XDG_DATA_HOME", m_dir->filePath("data"));
    env.insert("XDG_CONFIG_HOME", m_dir->filePath("config"));
    env.insert("XDG_CACHE_HOME", m_dir->filePath("cache"));
    // Inherited settings could change the outcome: the documents folder has to come from
    // user-dirs.dirs, and a message pattern can leave out the text that the tests count.
    env.remove("XDG_DOCUMENTS_DIR");
    env.remove("QT_MESSAGE_PATTERN");
    // The tests count debug lines, which a logging configuration on the machine could have
    // switched off.
    env.insert("QT_LOGGING_RULES", "default.debug=true");

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    process.start(QCoreApplication::applicationFilePath(), script);
    ProbeResult result;
    // The order matters: an exit code means something only after the process has finished, and
    // finished normally.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning() << "probe failed:" << process.readAllStandardError();
        return result;
    }
    // An empty answer still arrives as a line, for example StreamingAssetsPath= with nothing
    // behind it; only the piece after the last line break is dropped.
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines)
        result.answers.append({ line.section('=', 0, 0), line.section('=', 1) });
    result.debugOutput = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void TestStandardFolders::userDataFolders()
{
    const ProbeResult result =
        probe({ "call:UserDataContentPackPath", "call:UserDataContentPackPath",
                "call:EditorDataTestPath", "call:UserDataPath" },
              m_dir->filePath("work"));
    QCOMPARE(result.answers.size(), 4);
    const QString userData = m_dir->filePath("data/TestOrg/Duskwirel Cindermoor");
    QCOMPARE(result.answer(0), userData + "/ContentPacks");
    QCOMPARE(result.answer(1), userData + "/ContentPacks");
    QCOMPARE(result.answer(2), userData + "/Editor Temp");
    QCOMPARE(result.answer(3), userData);
    QVERIFY(QFileInfo(userData + "/ContentPacks").isDir());
    QVERIFY(QFileInfo(userData + "/Editor Temp").isDir());
    QVERIFY(!QFileInfo::exists(m_dir->filePath("data/TestOrg/Duskwirel Editor")));

    // Each getter prints its line on every call; a base getter's line comes once more only
    // with the first call of a getter built on it.
    const QString &out = result.debugOutput;
    QCOMPARE(
        out.count(QStringLiteral("UserDataContentPackPath: \"%1/ContentPacks\"").arg(userData)), 2);
    QCOMPARE(out.count(QStringLiteral("EditorDataTestPath: \"%1/Editor Temp\"").arg(userData)), 1);
    // Three lines: one from the first UserDataContentPackPath call, one from the first
    // EditorDataTestPath call and one from the direct call. The second UserDataContentPackPath
    // call adds none.
    QCOMPARE(out.count(QStringLiteral("UserDataPath: \"%1\"").arg(userData)), 3);
}

// A documents folder whose own name is exactly Documents is used as it is; after another name a
// Documents folder is put in between. The last two rows show that the whole name is compared and
// that case counts.
void TestStandardFolders::documentsFolder_data()
{
    QTest::addColumn<QString>("userDirsEntry"); // XDG_DOCUMENTS_DIR in user-dirs.dirs, or none
    QTest::addColumn<QString>("expected"); // below the home folder
    QTest::newRow("default") << ""
                             << "Documents/Duskwirel Cindermoor";
    QTest::newRow("named Documents") << "$HOME/Stuff/Documents"
                                     << "Stuff/Documents/Duskwirel Cindermoor";
    QTest::newRow("other name") << "$HOME/Docs"
                                << "Docs/Documents/Duskwirel Cindermoor";
    QTest::newRow("merely ends in Documents") << "$HOME/MyDocuments"
                                              << "MyDocuments/Documents/Duskwirel Cindermoor";
    QTest::newRow("lower case") << "$HOME/documents"
                                << "documents/Documents/Duskwirel Cindermoor";
}

void TestStandardFolders::documentsFolder()
{
    QFETCH(QString, userDirsEntry);
    QFETCH(QString, expected);
    // Without an entry no user-dirs.dirs exists and the default below HOME applies. The file
    // object closes at the end of the block, which writes the text out before the probe starts.
    if (!userDirsEntry.isEmpty()) {
        QVERIFY(QDir().mkpath(m_dir->filePath("config")));
        QFile dirs(m_dir->filePath("config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(userDirsEntry).toUtf8());
    }
    const ProbeResult result =
        probe({ "call:DuskwirelDocumentsContentPackPath", "call:DuskwirelDocumentsPath" },
              m_dir->filePath("work"));
    const QString documents = home() + "/" + expected;
    QCOMPARE(result.answer(0), documents + "/ContentPacks");
    QCOMPARE(result.answer(1), documents);
    QVERIFY(QFileInfo(documents + "/ContentPacks").isDir());
    QVERIFY(result.debugOutput.contains(
        QStringLiteral("DuskwirelDocumentsPath: \"%1\"").arg(documents)));
}

void TestStandardFolders::streamingAssetsMissing()
{
    // The system reports a working folder with its links resolved, so the expected path has to be
    // resolved too.
    const QString work = QFileInfo(m_dir->filePath("work")).canonicalFilePath();
    const QString assets = work + "/Duskwirel_Data/StreamingAssets";
    const ProbeResult result = probe(
        { "call:StreamingAssetsPath", "call:StreamingAssetsContentPackPath", "mkdir:" + assets,
          "call:StreamingAssetsPath", "call:StreamingAssetsContentPackPath" },
        work);
    QCOMPARE(result.answers.size(), 4);
    QCOMPARE(result.answer(0), QString());
    QCOMPARE(result.answer(1), QString());
    // The asset folder is looked for again on every call; its content-pack folder was decided
    // at the first call.
    QCOMPARE(result.answer(2), assets);
    QCOMPARE(result.answer(3), QString());
    QVERIFY(!QFileInfo::exists(assets + "/ContentPacks"));
    QCOMPARE(result.debugOutput.count("StreamingAssetsPath: "), 1);
    QCOMPARE(result.debugOutput.count("StreamingAssetsContentPackPath: \"\""), 1);
}

void TestStandardFolders::streamingAssetsPresent()
{
    const QString game = QFileInfo(m_dir->filePath("work")).canonicalFilePath();
    const QString assets = game + "/Duskwirel_Data/StreamingAssets";
    QVERIFY(QDir().mkpath(assets));
    const ProbeResult result =
        probe({ "call:StreamingAssetsContentPackPath", "cd:" + home(), "call:StreamingAssetsPath",
                "rmdir:" + game + "/Duskwirel_Data", "call:StreamingAssetsPath",
                "call:StreamingAssetsContentPackPath" },
              game);
    QCOMPARE(result.answers.size(), 4);
    QCOMPARE(result.answer(0), assets + "/ContentPacks");
    QCOMPARE(result.answer(1), assets); // the first working folder holds
    QCOMPARE(result.answer(2), QString());
    // The held answer outlives the folder: Duskwirel_Data is gone by now, and StreamingAssetsPath
    // has noticed it.
    QCOMPARE(result.answer(3), assets + "/ContentPacks");
    QVERIFY(!QFileInfo::exists(home() + "/Duskwirel_Data"));
}

void TestStandardFolders::activeContentPackPath()
{
    QCOMPARE(ActiveContentPackPath(), QString());
    FakeContext context;
    context.path = "/packs/Forest.zip";
    EditorContext::setInstance(&context);
    // The handler is a plain function pointer, so the lambda can capture nothing and needs a
    // static counter. A static keeps its value between calls, hence the reset.
    static int messages = 0;
    messages = 0;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &) { ++messages; });
    const QString first = ActiveContentPackPath();
    context.path = "/packs/Other";
    const QString second = ActiveContentPackPath();
    // Handler and context are put back before the first comparison of their results, because a
    // failing QCOMPARE returns at once and would leave EditorContext with a pointer to the dead
    // local context.
    qInstallMessageHandler(previous);
    EditorContext::setInstance(nullptr);
    QCOMPARE(first, QString("/packs/Forest.zip"));
    QCOMPARE(second, QString("/packs/Other"));
    QCOMPARE(messages, 0);
}

void TestStandardFolders::fromStdString()
{
    QCOMPARE(FromStdString(std::string("caf\xc3\xa9 \xe2\x98\x95")), QString::fromUtf8("café ☕"));
    // The length 12 counts six letters, the zero byte and five more letters, so the zero byte
    // really is in the string; the conversion stops at it.
    QCOMPARE(FromStdString(std::string("before\0after", 12)), QString("before"));
    QCOMPARE(FromStdString(std::string()), QString());
    // The literal is split because \xffb would be read as one hex escape. The byte ff occurs in no
    // valid UTF-8 text and becomes the replacement character.
    QCOMPARE(FromStdString(std::string("a\xff"
                                       "b")),
             QString("a") + QChar(QChar::ReplacementCharacter) + "b");
}

void TestStandardFolders::toStdString()
{
    QCOMPARE(ToStdString(QString::fromUtf8("café ☕")), std::string("caf\xc3\xa9 \xe2\x98\x95"));
    QCOMPARE(ToStdString(QString("before") + QChar(0) + "after"), std::string("before"));
    QCOMPARE(ToStdString(QString()), std::string());
    const QString text = QString::fromUtf8("Ünïcode — text");
    QCOMPARE(FromStdString(ToStdString(text)), text);
}

int main(int argc, char **argv)
{
    // Decided before a QCoreApplication is made, as runProbe() makes its own and a process may
    // have only one.
    if (qEnvironmentVariableIsSet(ProbeVariable))
        return runProbe(argc, argv);
    QCoreApplication app(argc, argv);
    TestStandardFolders test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_standardfolders.moc"
