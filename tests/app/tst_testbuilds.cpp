/*
 * Builds a small content pack into various output folders and checks when the build goes ahead,
 * when it refuses and what it leaves on disk. Before each test init() writes a pack with the id
 * "abc" and one scene into a fresh work folder, installs a recording reporter and registers the
 * pack. The tests then call SceneTestRun::buildContentPack() and judge it by its result, the
 * status messages, the global error log and the files. The reporter, the log and the registry are
 * shared by the whole process, so each test starts by setting them anew.
 */
#include "contentfile.h"
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenetestrun.h"
#include "testfiles.h"

#include <fcntl.h>
#include <google/protobuf/text_format.h>
#include <unistd.h>

#include <QtTest>

namespace {

// Keeps what the build tells the status bar; everything else is dropped.
class StatusRecorder : public HeadlessReporter
{
public:
    void errorBox(const QString &, const QString &, const QString &) override { ++errorBoxes; }
    void statusMessage(const QString &text, int) override { messages.append(text); }
    QStringList messages;
    int errorBoxes = 0;
};

QByteArray projectText(const char *id)
{
    ruravor::ProjectDef project;
    project.set_project_id(id);
    project.set_project_name("Pack");
    project.set_project_version("1.0");
    std::string text;
    google::protobuf::TextFormat::PrintToString(project, &text);
    return QByteArray::fromStdString(text);
}

// Goes through projectText() so that the text and binary forms hold the same project. Two packs
// made here differ in their id alone, which is what tells "own build" from "other build".
QByteArray projectBytes(const char *id)
{
    ruravor::ProjectDef project;
    google::protobuf::TextFormat::ParseFromString(projectText(id).toStdString(), &project);
    return QByteArray::fromStdString(project.SerializeAsString());
}

} // namespace

class TestTestBuilds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buildOutput_data();
    void buildOutput();
    void keptOutputIsBroughtUpToDate();
    void outputThatCannotBeCleared();

private:
    QString path(const QString &relative) const
    {
        return m_work->path() + QLatin1Char('/') + relative;
    }

    // Replaced for each test; the reset deletes the previous folder with all that was built in it.
    QScopedPointer<QTemporaryDir> m_work;
    // Reporter holds a plain pointer to this from init() to cleanup(), so it has to outlive every
    // test.
    StatusRecorder m_reporter;
};

void TestTestBuilds::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
    m_reporter.messages.clear();
    m_reporter.errorBoxes = 0;
    Reporter::setInstance(&m_reporter);
    // The log is global: text left by an earlier row would break the checks on how it starts.
    SetErrorLog(QString());
    writeFile(path("Pack/project.cpack.txt"), projectText("abc"));
    writeFile(path("Pack/data/scenes/intro.qvt.txt"), "senseTags: \"quiet\"");
    // Comes after the files are written, since discovery finds the pack on disk.
    QVERIFY(DiscoverContentPacks(path("Pack")));
}

void TestTestBuilds::cleanup()
{
    Reporter::setInstance(nullptr);
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestTestBuilds::buildOutput_data()
{
    QTest::addColumn<QString>("output"); // relative to the work folder
    QTest::addColumn<QString>("layout"); // what the output holds before
    QTest::addColumn<bool>("built");

    QTest::newRow("new folder") << "out/abc-Pack"
                                << "" << true;
    QTest::newRow("earlier build of the pack") << "out/abc-Pack"
                                               << "own build" << true;
    QTest::newRow("the pack's own folder") << "Pack"
                                           << "" << false;
    QTest::newRow("inside the pack") << "Pack/build"
                                     << "" << false;
    // An empty output means the work folder itself, the parent of Pack.
    QTest::newRow("around the pack") << ""
                                     << "" << false;
    QTest::newRow("holds another pack's sources") << "out/Other"
                                                  << "sources" << false;
    QTest::newRow("holds another pack's build") << "out/Other"
                                                << "other build" << false;
    QTest::newRow("holds an unreadable build") << "out/Other"
                                               << "broken build" << false;
    // Only a marker: the test turns it into "relative/out", which is resolved against the working
    // directory and not the work folder.
    QTest::newRow("relative output") << "relative"
                                     << "" << false;
}

void TestTestBuilds::buildOutput()
{
    QFETCH(QString, output);
    QFETCH(QString, layout);
    QFETCH(bool, built);

    // cleanPath drops the slash that path() leaves behind for an empty name.
    const QString outputPath = output == QLatin1String("relative") ? QStringLiteral("relative/out")
                                                                   : QDir::cleanPath(path(output));
    if (layout == QLatin1String("own build")) {
        writeFile(outputPath + QStringLiteral("/project.cpack.bytes"), projectBytes("abc"));
        writeFile(outputPath + QStringLiteral("/stray.bytes"), "old");
    } else if (layout == QLatin1String("sources")) {
        writeFile(outputPath + QStringLiteral("/project.cpack.txt"), projectText("zzz"));
    } else if (layout == QLatin1String("other build")) {
        writeFile(outputPath + QStringLiteral("/project.cpack.bytes"), projectBytes("zzz"));
    } else if (layout == QLatin1String("broken build")) {
        // Each byte says that another one follows, so the first field tag never ends and the
        // project cannot be parsed.
        writeFile(outputPath + QStringLiteral("/project.cpack.bytes"), "\xff\xff\xff");
    }
    // Taken after the layout is written, so that a refused build must leave the planted files too.
    const QStringList before = fileTree(m_work->path());

    QCOMPARE(SceneTestRun::buildContentPack(path("Pack"), outputPath, false, true), built);
    QCOMPARE(m_reporter.messages.value(0), QStringLiteral("Saving binary representations..."));
    QCOMPARE(m_reporter.messages.last(),
             built ? QStringLiteral("BUILD SUCCEEDED!") : QStringLiteral("BUILD FAILED!"));
    if (built) {
        QVERIFY(QFileInfo::exists(outputPath + QStringLiteral("/data/scenes/intro.qvt.bytes")));
        QVERIFY(!QFileInfo::exists(outputPath + QStringLiteral("/stray.bytes")));
        return;
    }
    // Refused before anything was made, cleared or written.
    QCOMPARE(fileTree(m_work->path()), before);
    // The tree compared above covers the work folder only; a relative output would appear in the
    // working directory.
    QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
    QVERIFY2(GetErrorLog().startsWith(QLatin1String("Refusing to build ") + path("Pack")),
             qPrintable(GetErrorLog()));
    QCOMPARE(m_reporter.errorBoxes, 0);
}

void TestTestBuilds::keptOutputIsBroughtUpToDate()
{
    const QString output = path("out/abc-Pack");
    // Leaves intro.qvt.bytes in the output, which the second build must remove once its source is
    // gone.
    QVERIFY(SceneTestRun::buildContentPack(path("Pack"), output, true, false));
    writeFile(output + QStringLiteral("/data/scenes/gone.qvt.bytes"), "no source");
    writeFile(output + QStringLiteral("/keep.png"), "png");
    QFile::remove(path("Pack/data/scenes/intro.qvt.txt"));
    // An empty text file still parses, as a message with no field set, so it gets a binary file as
    // well.
    writeFile(path("Pack/data/scenes/later.qvt.txt"), "");
    // Discovery is repeated so that the registry knows of the removed and the added scene.
    ClearContentPackRegistry(ContentPackRegistry());
    QVERIFY(DiscoverContentPacks(path("Pack")));

    QVERIFY(SceneTestRun::buildContentPack(path("Pack"), output, true, false));
    QVERIFY(QFileInfo::exists(output + QStringLiteral("/data/scenes/later.qvt.bytes")));
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/data/scenes/gone.qvt.bytes")));
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/data/scenes/intro.qvt.bytes")));
}

void TestTestBuilds::outputThatCannotBeCleared()
{
    const QString output = path("out/abc-Pack");
    // Also creates the output folder, which the open() below needs.
    writeFile(output + QStringLiteral("/old.bytes"), "old");
    // A name that is not valid in the file-name encoding cannot be named back through it, so
    // it cannot be deleted, whoever runs the test.
    const QByteArray stuck = QFile::encodeName(output) + "/\xff\xfe stuck";
    // The system call takes the raw bytes, with no conversion by Qt on the way.
    const int fd = ::open(stuck.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);

    // The result is kept and checked only after the unlink: a failing check returns at once, and
    // the temporary folder could not be deleted with the file still in it.
    const bool built = SceneTestRun::buildContentPack(path("Pack"), output, false, true);
    ::unlink(stuck.constData());
    QVERIFY(!built);
    QCOMPARE(GetErrorLog(),
             QStringLiteral("Failed to remove old temporary files at: ") + output
                 + QStringLiteral("\n\n"));
    // A failed clearing stops the build before it writes the project.
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/project.cpack.bytes")));
    QCOMPARE(m_reporter.messages.last(), QStringLiteral("BUILD FAILED!"));
}

QTEST_MAIN(TestTestBuilds)
#include "tst_testbuilds.moc"
