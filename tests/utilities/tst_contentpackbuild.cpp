/*
 * Runs BuildContentPack on small packs written to a temporary folder and checks what comes out:
 * the output tree, the manifests, modification times, captured log lines and the error log. The
 * program also defines syncfs, fstatat, open and openat itself, so that calls made during a build
 * are counted here and then passed on to the C library. The counters, the captured messages and
 * the temporary home are shared by the whole run, so a test that relies on them resets them first.
 * The work folder, by contrast, is new for each test and data row. Most tests build once, age the
 * trees with agedTrees, change one thing, build again and compare.
 */
#include "buildrecord.h"
#include "contentfile.h"
#include "contentpackbuild.h"
#include "contentpackdiscovery.h"
#include "fileoperations.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "testfiles.h"

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// File-system flushes made by this program, counted on their way to the C library; a build may
// flush on a thread of its own.
std::atomic<int> fileSystemFlushes { 0 };
// Guards flushObserver, which a test sets on its own thread while a build thread may be in syncfs.
// The observer runs with this mutex held, so it must neither flush nor lock the mutex itself.
std::mutex flushObserverMutex;
// Empty except during manyFilesOnSeveralThreads. What is stored there refers to that test's local
// variables, so it has to be emptied before the test returns.
std::function<void()> flushObserver; // called as each flush ends

// A definition with C linkage and the C library's signature in the program itself is found before
// the library's own, which is how calls arrive here. The noexcept follows the system header's
// declaration.
extern "C" int syncfs(int fd) noexcept
{
    // Counted before the real call, so a flush that fails counts as well.
    ++fileSystemFlushes;
    using Flush = int (*)(int);
    // RTLD_NEXT looks for the next definition after this one. An ordinary lookup by name would
    // find this function again and recurse without end. The static is set up once, even when two
    // threads arrive together.
    static const auto flush = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "syncfs"));
    // If no further definition is found, the flush is reported as done, with 0.
    const int result = flush ? flush(fd) : 0;
    // Locked only once the flush has ended: the observer then sees the files as that flush left
    // them, and two flushing threads call it one after the other.
    const std::lock_guard<std::mutex> lock(flushObserverMutex);
    if (flushObserver)
        flushObserver();
    return result;
}

// The files this program looks at by status and opens, counted on their way to the C library
// while callCounting is set: the paths a replayed record may touch.
std::atomic<bool> callCounting { false };
// Guards both hashes while calls are counted. The test reads them without it, after the build has
// returned and callCounting is off.
std::mutex countedCallsMutex;
// A failed status call counts too, since the counting comes before the real call. Only fstatat
// adds to this hash.
QHash<QByteArray, int> statusCalls; // by absolute path
// Filled by open and openat alike, so a file counts as opened whichever of the two was used.
QHash<QByteArray, int> openCalls;

namespace {

// Adds one to the count of a path. The folder is the directory descriptor of an "at" call: with
// descriptor 7 open on /tmp/w/packs/Mine, the path "readme.txt" is counted as
// /tmp/w/packs/Mine/readme.txt.
void countCall(QHash<QByteArray, int> *calls, int folder, const char *path)
{
    // Outside the counted stretch this returns before it allocates or locks anything, as every
    // open in the program passes through here.
    if (!callCounting || !path)
        return;
    QByteArray absolute(path);
    // A path relative to the working folder is left as it is and so is counted under its relative
    // name.
    if (!absolute.startsWith('/') && folder != AT_FDCWD) {
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder);
        // The link under /proc/self/fd gives the folder's path with symbolic links resolved.
        // readlink adds no terminating null, so the array is built from the returned size. If the
        // link cannot be read, the relative path itself becomes the key.
        const ssize_t size = ::readlink(link.constData(), target, sizeof target);
        if (size > 0)
            absolute = QByteArray(target, int(size)) + '/' + absolute;
    }
    // QHash does not allow writes from several threads at once, and a build may open files on
    // threads of its own. The path is worked out before the lock to keep the locked part short.
    const std::lock_guard<std::mutex> lock(countedCallsMutex);
    // A path not seen before is inserted with 0 and then raised to 1.
    ++(*calls)[absolute];
}

} // namespace

// Counts into statusCalls and forwards all four arguments unchanged, so a build gets the same
// result and errno as without the counting.
extern "C" int fstatat(int folder, const char *path, struct stat *status, int flags) noexcept
{
    countCall(&statusCalls, folder, path);
    using Status = int (*)(int, const char *, struct stat *, int);
    static const auto real = reinterpret_cast<Status>(dlsym(RTLD_NEXT, "fstatat"));
    return real(folder, path, status, flags);
}

// The mode is an optional argument that callers pass when a file may be created, which is why the
// function is variadic and the mode is fetched by hand. Counting uses AT_FDCWD because a relative
// path here is relative to the working folder.
extern "C" int open(const char *path, int flags, ...)
{
    countCall(&openCalls, AT_FDCWD, path);
    // Stays 0 when no mode is fetched; the real call ignores the mode unless it creates a file.
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    using Open = int (*)(const char *, int, ...);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}

// Works like open above, except that a relative path is taken from the given folder, which
// countCall turns into a full path.
extern "C" int openat(int folder, const char *path, int flags, ...)
{
    countCall(&openCalls, folder, path);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    using Open = int (*)(int, const char *, int, ...);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "openat"));
    return real(folder, path, flags, mode);
}

namespace {

// Global because a Qt message handler is a plain function without a context argument. The lines
// stay here after a MessageCapture has gone, until the next one is made.
QStringList capturedMessages;
// The handler that was active before the capture; captureMessage passes warnings on to it and the
// destructor of MessageCapture puts it back.
QtMessageHandler previousHandler = nullptr;

// Records each line whatever its type. Debug lines stop here, since a build prints one for each
// file it handles and they would flood the test log.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    capturedMessages << message;
    // Warnings still reach the test log, to explain a failure.
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, message);
}

// Collects every debug and warning line while it lives.
class MessageCapture
{
public:
    // Only one capture may live at a time. A second one would clear the first one's lines and
    // would save captureMessage as the previous handler, so that the next warning would call
    // itself over and over. Tests that need several put them in blocks of their own.
    MessageCapture()
    {
        capturedMessages.clear();
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    ~MessageCapture() { qInstallMessageHandler(previousHandler); }

    // Looks for the text within single lines, with case counting. A text that spans two messages
    // is not found.
    bool contains(const QString &text) const
    {
        return std::any_of(capturedMessages.cbegin(), capturedMessages.cend(),
                           [&](const QString &line) { return line.contains(text); });
    }
};

// A reporter that records what a window-mode build shows.
class RecordingReporter : public Reporter
{
public:
    // Keeps the order of events in calls and the arguments in their own fields, so a test can
    // check the sequence and the values apart.
    void beginProgress(const QString &label, int maximum, bool cancelable) override
    {
        calls << QStringLiteral("begin");
        progressLabel = label;
        progressMaximum = maximum;
        progressCancelable = cancelable;
    }
    // Keeps the latest value only, which after a build is the one the progress ended on. Steps are
    // left out of calls, whose length would otherwise depend on the number of files.
    void setProgress(int value) override { lastProgress = value; }
    void setProgressLabel(const QString &) override { }
    // Answering false lets the build run to its end.
    bool progressCanceled() const override { return false; }
    void endProgress() override { calls << QStringLiteral("end"); }
    void warningBox(const QString &title, const QString &) override
    {
        calls << QStringLiteral("warning ") + title;
    }
    void informationBox(const QString &title, const QString &) override
    {
        calls << QStringLiteral("information ") + title;
    }
    // Only the word "error" goes into the sequence; the three texts are kept apart because the
    // test compares each of them exactly.
    void errorBox(const QString &title, const QString &heading, const QString &detail) override
    {
        calls << QStringLiteral("error");
        boxTitle = title;
        boxHeading = heading;
        boxDetail = detail;
    }
    void statusMessage(const QString &, int) override { }

    // Progress begin and end and the boxes, in the order they came. Progress steps, label changes
    // and status messages are not recorded here.
    QStringList calls;
    QString progressLabel;
    // No real maximum is negative, so -1 shows that progress was never begun.
    int progressMaximum = -1;
    // Starts as the opposite of what the test expects, so that finding false proves that
    // beginProgress was called with false.
    bool progressCancelable = true;
    int lastProgress = -1;
    QString boxTitle;
    QString boxHeading;
    QString boxDetail;
};

// Makes missing folders and writes an image of a single colour, so that a scaled copy can be
// recognised by any inner pixel. A failed QVERIFY here marks the test as failed but returns only
// from this helper; the test itself goes on.
void writeImage(const QString &path, int width, int height, QColor color)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QVERIFY2(image.save(path, "PNG"), qPrintable(path));
}

// Writes the text form of a project file. The id "foo" with the dependency "foocore" gives the
// name "foo pack" and one dependency entry on foocore, version 1.0, which is the version every
// project written here has.
QByteArray projectText(const QString &id, const QStringList &dependencies = {})
{
    QByteArray text = "project_id: \"" + id.toUtf8() + "\"\nproject_name: \"" + id.toUtf8()
        + " pack\"\nproject_version: \"1.0\"\n";
    for (const QString &dependency : dependencies)
        text += "content_pack_dependencies { package_id: \"" + dependency.toUtf8()
            + "\" package_version: \"1.0\" }\n";
    return text;
}

// Maps each file below the folder, by relative path, to its time. Comparing two such hashes
// therefore also notices a file that was added or removed.
QHash<QString, QDateTime> modificationTimes(const QString &folder)
{
    QHash<QString, QDateTime> times;
    for (const QString &file : fileTree(folder, QDir::Files))
        times.insert(file, QFileInfo(folder + "/" + file).lastModified());
    return times;
}

// ReadWrite opens the file without emptying it, which WriteOnly would do. A path that does not
// exist is created as an empty file, so callers pass files that are already there.
void setModificationTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadWrite), qPrintable(path));
    // Nothing is written through this file, so closing it does not move the time again.
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Dates files only; folders keep the times they have.
void setTreeModificationTime(const QString &folder, const QDateTime &time)
{
    for (const QString &file : fileTree(folder, QDir::Files))
        setModificationTime(folder + "/" + file, time);
}

// Parses text into a message whose type is known only at run time: the generated factory supplies
// the prototype for the descriptor, and New makes an empty message that the caller then owns.
// Returns null when the text does not parse. Empty text gives an empty message, not null.
std::unique_ptr<google::protobuf::Message> parseText(const QString &path,
                                                     const google::protobuf::Descriptor *type)
{
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    const QByteArray text = readFile(path);
    if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), message.get()))
        return nullptr;
    return message;
}

// The binary counterpart of parseText, with the same ownership and the same null on failure. Using
// one descriptor for both makes the two results comparable by MessageDifferencer, which wants
// messages of one type.
std::unique_ptr<google::protobuf::Message> parseBinary(const QString &path,
                                                       const google::protobuf::Descriptor *type)
{
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    const QByteArray bytes = readFile(path);
    if (!message->ParseFromArray(bytes.constData(), int(bytes.size())))
        return nullptr;
    return message;
}

// The result of the parse is not reported, so callers also check the entries or that the file
// exists.
ruravor::Manifest readManifest(const QString &path)
{
    ruravor::Manifest manifest;
    const QByteArray bytes = readFile(path);
    manifest.ParseFromArray(bytes.constData(), int(bytes.size()));
    return manifest;
}

// Whether the folder's manifest lists the files below it with their sizes, and nothing else.
bool manifestMatchesFolder(const QString &folder)
{
    const ruravor::Manifest manifest = readManifest(folder + "/manifest.mf.bytes");
    QStringList listed;
    for (const ruravor::Manifest_Entry &entry : manifest.entries()) {
        const QString name = QString::fromStdString(entry.name());
        listed << name;
        // Names in a manifest are relative to the folder that holds it, so the folder is put in
        // front to find the file.
        if (entry.size() != QFileInfo(folder + "/" + name).size())
            return false;
    }
    // Sorted because the order of the entries is not part of what is compared.
    listed.sort();
    QStringList onDisk = fileTree(folder, QDir::Files);
    // A manifest does not list itself.
    onDisk.removeAll("manifest.mf.bytes");
    // The manifest must exist as well: in a folder without other files, two empty lists would
    // compare equal.
    return QFileInfo::exists(folder + "/manifest.mf.bytes") && listed == onDisk;
}

// The starting point of nearly every test, which then changes the fields it is about. Fields not
// set here keep the defaults of ContentPackBuildOptions.
ContentPackBuildOptions commandLineOptions()
{
    ContentPackBuildOptions options;
    options.validate = true;
    // A fast build compares times and leaves alone what is up to date; a test that wants every
    // source built again turns this off.
    options.fast = true;
    options.deleteStale = false;
    // At 2 a build prints the "compiling:" and "copying:" lines that many tests look for. The
    // tests concerned with a line for each file found up to date use 3.
    options.verbosity = 2;
    return options;
}

// Content files of the fixture pack, by path below the pack, with their message types.
struct ContentSource
{
    // Spelled as in the source, capitals and sub-folders included.
    const char *path;
    const google::protobuf::Descriptor *type;
    // The expected place below the output folder: in lower case, without the folders below
    // data/props, and with ".bytes" for ".txt". It is written out by hand so that it does not
    // depend on BuildOutputName.
    const char *output;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with init and cleanup around each
// one and around each row of a test that has a "_data" slot. Each row therefore starts from an
// empty work folder but shares the home, and any build records in it, with the tests before it.
class TestContentPackBuild : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void outputNames_data();
    void outputNames();

    void buildsOutputTreeAndManifests();
    void binaryFileOfATextPackIsBuilt();
    void secondRunRewritesNothing();
    void touchedSourceIsTheOnlyOneRebuilt();
    void plainRebuildRewritesOnlyChangedOutputs();
    void writingBuildLeavesRecord_data();
    void writingBuildLeavesRecord();
    void onlyABuildThatWroteFlushes_data();
    void onlyABuildThatWroteFlushes();
    void manifestSizesAfterARebuild();
    void manyFilesOnSeveralThreads();
    void manifestsFollowTheOutputs_data();
    void manifestsFollowTheOutputs();
    void deletedSourceLosesItsOutput();
    void brokenFileIsCountedAndOthersStillBuild();
    void quietBuildStillReportsItsCount();
    void nameWithMetaFailsTheBuild();
    void windowModeReportsThroughTheReporter();
    void siblingFolderIsNeverBuilt();
    void rebuildIntoOutputBesideTheSource();
    void nestedFoldersAreRefused_data();
    void nestedFoldersAreRefused();
    void missingSourceIsRefused();
    void linksAndArchiveLikeNames_data();
    void linksAndArchiveLikeNames();
    void folderAtAnOutputPathIsNotUpToDate();
    void archiveSourceBuildsAtTheOutputRoot();
    void artFilters_data();
    void artFilters();
    void hiResArtIsGeneratedAndReplacesThePackImage();
    void hiResArtWithResizeCommand();
    void hiResFailureKeepsThePackImage_data();
    void hiResFailureKeepsThePackImage();

private:
    void writeMinePack(const QString &root);
    // The folder of the Mine pack, written below the work folder.
    QString minePack()
    {
        const QString root = workPath("packs/Mine");
        writeMinePack(root);
        return root;
    }
    // Dates the sources a minute before the outputs and the outputs a minute back, so that a
    // later build sees only what a test touches; the outputs' time.
    static QDateTime agedTrees(const QString &source, const QString &output);
    // Joins with a slash and does not clean the path. Valid only between init and cleanup, while
    // m_work exists.
    QString workPath(const QString &relative) const { return m_work->path() + "/" + relative; }

    // One home for the whole run, removed when the test object is destroyed.
    QTemporaryDir m_home;
    QString m_previousFolder;
    // Held by pointer so that init can replace the folder; resetting it deletes the folder and its
    // contents.
    std::unique_ptr<QTemporaryDir> m_work;
};

// Must come before the first build, because the home decides where user folders and build records
// are looked for. Nothing of the real user's home is then read or changed through it.
void TestContentPackBuild::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    // The game's pack folder is looked for below the working folder.
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_home.path()));
}

// Goes back first, as the working folder is the temporary home that is about to be deleted.
void TestContentPackBuild::cleanupTestCase()
{
    QDir::setCurrent(m_previousFolder);
}

void TestContentPackBuild::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
}

// Runs after a failed test too. A check that fails returns from the test early, so the reporter
// set by windowModeReportsThroughTheReporter, a local variable there, has to be unset here before
// another build could use it.
void TestContentPackBuild::cleanup()
{
    Reporter::setInstance(nullptr);
    m_work.reset();
}

// The content files that writeMinePack writes; a change to one list needs the same change to the
// other. Tests walk this table to compare each source with its binary twin.
const ContentSource MineContent[] = {
    { "project.cpack.txt", ruravor::ProjectDef::descriptor(), "project.cpack.bytes" },
    { "data/props/doors/Door_A.pb.txt", ruravor::PropDef::descriptor(),
      "data/props/door_a.pb.bytes" },
    { "data/props/crate.pb.txt", ruravor::PropDef::descriptor(), "data/props/crate.pb.bytes" },
    { "data/items/Pistol.item.txt", ruravor::ItemDef::descriptor(),
      "data/items/pistol.item.bytes" },
    { "data/maps/town.qvm.txt", ruravor::MapDef::descriptor(), "data/maps/town.qvm.bytes" },
};

// Nine of the files written here have an output: the five of MineContent, two images, the readme
// and the catalog. The counts of up-to-date files that the tests expect come from this nine, so
// adding a file here changes them.
void TestContentPackBuild::writeMinePack(const QString &root)
{
    writeFile(root + "/project.cpack.txt", projectText("mine"));
    writeFile(root + "/data/props/doors/Door_A.pb.txt",
              "ui_name: \"Door A\"\nui_tag: \"door\"\nmapLayer: MAPLAYER_WALLS\n");
    // The nested messages and the repeated field give the comparison of text and binary more to
    // carry than single strings.
    writeFile(root + "/data/props/crate.pb.txt",
              "ui_name: \"Crate\"\nviews { orientation: ORIENTATION_E texture { filename: "
              "\"props/crate.png\" } mesh { meshdata { position_x: 1 position_x: 2 } } }\n");
    writeFile(root + "/data/items/Pistol.item.txt",
              "id: \"pistol\"\ntype: ItemType_Pistol\napCost: 2\n");
    writeFile(root + "/data/maps/town.qvm.txt",
              "name: \"Town\"\nnumX: 10\nnumZ: 10\nprops { name: \"crate\" gridPoint { x: 1 z: 2 } "
              "orientation: ORIENTATION_S }\nprops { name: \"door_a\" gridPoint { x: 3 z: 4 } "
              "orientation: ORIENTATION_N }\n");
    // "Art" here and "art" below are two source folders on a file system that tells case apart.
    // Their outputs meet in the one folder "art".
    writeImage(root + "/Art/Props/Crate.png", 8, 8, Qt::red);
    writeImage(root + "/art/portraits/face.png", 4, 4, Qt::green);
    // Companions and files of other kinds that a build leaves alone.
    writeFile(root + "/Art/Props/Crate.png.meta", "guid: 1\n");
    // The suffix in capitals is what keeps this image out: the expected tree of
    // buildsOutputTreeAndManifests has no icon.
    writeImage(root + "/art/ui/Icon.PNG", 2, 2, Qt::blue);
    writeFile(root + "/resources/locale/de/Strings.po", "msgid \"\"\n");
    // Unlike the three before it, this file and the catalog after it are built: the text goes
    // unchanged to readme.bytes and the catalog to strings.mo in lower case.
    writeFile(root + "/readme.txt", "Read me.\n");
    writeFile(root + "/resources/locale/de/Strings.mo", QByteArray("\xde\x12\x04\x95", 4));
}

// Called at 12:00:00, this dates the sources 11:58:00 and the outputs 11:59:00, and returns
// 11:59:00. Whatever a later build writes is dated about 12:00:00, so a rewritten output shows by
// its time.
QDateTime TestContentPackBuild::agedTrees(const QString &source, const QString &output)
{
    const QDateTime built = QDateTime::currentDateTime().addSecs(-60);
    setTreeModificationTime(source, built.addSecs(-60));
    setTreeModificationTime(output, built);
    return built;
}

// Two rules are covered. A content file keeps its path up to the folder directly below the data
// folder and loses the folders after that; any other file keeps all its folders. Both become lower
// case, and ".txt" becomes ".bytes".
void TestContentPackBuild::outputNames_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("contentFile");
    QTest::addColumn<QString>("expected");

    QTest::newRow("content file in a sub-folder")
        << "/data/props/doors/Door_A.pb.txt" << true << "/data/props/door_a.pb.bytes";
    QTest::newRow("two levels of sub-folders")
        << "/data/props/a/b/c.pb.txt" << true << "/data/props/c.pb.bytes";
    QTest::newRow("capitals everywhere")
        << "/Data/Props/Crate.pb.txt" << true << "/data/props/crate.pb.bytes";
    QTest::newRow("content file directly in its data folder")
        << "/data/items/Pistol.item.txt" << true << "/data/items/pistol.item.bytes";
    // What stands before the data folder is kept: only "a" is dropped, giving
    // /extra/data/props/door.pb.bytes.
    QTest::newRow("data folder below another folder")
        << "/extra/data/props/a/Door.pb.txt" << true << "/extra/data/props/door.pb.bytes";
    // There is no folder below data to keep or drop here, so only case and suffix change.
    QTest::newRow("content file directly in the data folder")
        << "/data/Strings.pb.txt" << true << "/data/strings.pb.bytes";
    // The first data folder decides. Everything between its child "props" and the file goes, the
    // second "data" included.
    QTest::newRow("second data folder below the first")
        << "/data/props/data/x/Y.pb.txt" << true << "/data/props/y.pb.bytes";
    QTest::newRow("project file") << "/project.cpack.txt" << true << "/project.cpack.bytes";
    QTest::newRow("image keeps its folders")
        << "/Art/Props/Door.png" << false << "/art/props/door.png";
    QTest::newRow("plain text file") << "/readme.txt" << false << "/readme.bytes";
    // The same kind of path as in the rows above, but not a content file, so "strings/de" stays.
    QTest::newRow("plain file below a data folder keeps its folders")
        << "/data/strings/de/readme.txt" << false << "/data/strings/de/readme.bytes";
    QTest::newRow("catalog") << "/resources/locale/de/Strings.mo" << false
                             << "/resources/locale/de/strings.mo";
}

// BuildOutputName works on the text of the path alone, so no pack is written for these rows.
void TestContentPackBuild::outputNames()
{
    QFETCH(QString, relative);
    QFETCH(bool, contentFile);
    QFETCH(QString, expected);
    QCOMPARE(BuildOutputName(relative, contentFile), expected);
}

// The basic case: a first build into a folder that does not exist yet, with the whole result
// checked.
void TestContentPackBuild::buildsOutputTreeAndManifests()
{
    const QString source = minePack();
    const QString output = workPath("out");

    MessageCapture capture;
    QVERIFY(BuildContentPack(source, output, commandLineOptions()));
    QCOMPARE(GetErrorLog(), QString());

    const QStringList expected {
        "art/manifest.mf.bytes",
        "art/portraits/face.png",
        "art/props/crate.png",
        "data/items/pistol.item.bytes",
        "data/manifest.mf.bytes",
        "data/maps/town.qvm.bytes",
        "data/props/crate.pb.bytes",
        "data/props/door_a.pb.bytes",
        "project.cpack.bytes",
        "readme.bytes",
        "resources/locale/de/strings.mo",
    };
    // The list is exact, so it also shows what must not appear: the .meta companion, the .po file
    // and the image with the suffix in capitals. Only art and data hold a manifest; the root and
    // the resources folder have none.
    QCOMPARE(fileTree(output, QDir::Files), expected);

    // Binary twins hold what their sources hold.
    for (const ContentSource &content : MineContent) {
        const auto text = parseText(source + "/" + content.path, content.type);
        const auto binary = parseBinary(output + "/" + content.output, content.type);
        QVERIFY2(text && binary, content.output);
        // Compared as messages, not as bytes, because protobuf does not promise one fixed byte
        // sequence for equal messages.
        QVERIFY2(google::protobuf::util::MessageDifferencer::Equals(*text, *binary),
                 content.output);
    }
    // Images, plain text and catalogs are copied byte for byte, so here the raw contents are
    // compared.
    QCOMPARE(readFile(output + "/art/props/crate.png"), readFile(source + "/Art/Props/Crate.png"));
    QCOMPARE(readFile(output + "/readme.bytes"), readFile(source + "/readme.txt"));
    QCOMPARE(readFile(output + "/resources/locale/de/strings.mo"),
             readFile(source + "/resources/locale/de/Strings.mo"));

    // Each manifest lists the files below its folder with their sizes, and nothing else.
    for (const QString &folder : { QStringLiteral("art"), QStringLiteral("data") }) {
        const ruravor::Manifest manifest =
            readManifest(output + "/" + folder + "/manifest.mf.bytes");
        // The digest fields are expected to be absent, not merely empty, and so are those of the
        // entries below.
        QVERIFY(!manifest.has_entries_digest_method());
        QVERIFY(!manifest.has_entries_digest());
        QStringList listed;
        for (const ruravor::Manifest_Entry &entry : manifest.entries()) {
            const QString name = QString::fromStdString(entry.name());
            listed << name;
            QVERIFY(!entry.has_digest());
            QCOMPARE(entry.size(), QFileInfo(output + "/" + folder + "/" + name).size());
        }
        // Both sides are sorted lists of relative paths at the comparison, so the order of the
        // entries does not matter.
        listed.sort();
        QStringList onDisk = fileTree(output + "/" + folder, QDir::Files);
        onDisk.removeAll("manifest.mf.bytes");
        QCOMPARE(listed, onDisk);
    }

    QVERIFY(capture.contains("content pack build:"));
    QVERIFY(capture.contains("compiling:"));
}

void TestContentPackBuild::binaryFileOfATextPackIsBuilt()
{
    // Validation reads a ".bytes" file of a text pack as binary: the build must too.
    const QString source = minePack();
    const QString output = workPath("out");
    // The prop is made in memory and serialised, so the source has no text form at all.
    // Lamp.pb.bytes already ends in ".bytes": only its case changes on the way to lamp.pb.bytes.
    ruravor::PropDef lamp;
    lamp.set_ui_name("Lamp");
    writeFile(source + "/data/props/Lamp.pb.bytes",
              QByteArray::fromStdString(lamp.SerializeAsString()));

    MessageCapture capture;
    QVERIFY(BuildContentPack(source, output, commandLineOptions()));
    QCOMPARE(GetErrorLog(), QString());
    const auto built =
        parseBinary(output + "/data/props/lamp.pb.bytes", ruravor::PropDef::descriptor());
    QVERIFY(built);
    QVERIFY(google::protobuf::util::MessageDifferencer::Equals(*built, lamp));
}

// Ages the trees and builds again with nothing changed. An output written anew would carry the
// present time, a minute away from the one recorded.
void TestContentPackBuild::secondRunRewritesNothing()
{
    const QString source = minePack();
    const QString output = workPath("out");
    QVERIFY(BuildContentPack(source, output, commandLineOptions()));

    agedTrees(source, output);
    const auto before = modificationTimes(output);

    MessageCapture capture;
    ContentPackBuildOptions options = commandLineOptions();
    // With stale files deleted as well, the run also shows that no current output is taken for a
    // stale one.
    options.deleteStale = true;
    QVERIFY(BuildContentPack(source, output, options));
    const auto after = modificationTimes(output);
    QCOMPARE(after.keys().size(), before.keys().size());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // The manifests are written at the end of every build.
        if (it.key().endsWith("manifest.mf.bytes"))
            continue;
        // For a file that has gone, value gives an invalid time, which differs from the recorded
        // one, so a deleted output fails here too.
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    }
    QVERIFY(!capture.contains("compiling:"));
    QVERIFY(!capture.contains("copying:"));
    // Five content files, two images, the readme and the catalog make nine; the two manifests are
    // not counted.
    QVERIFY(capture.contains("9 file(s) are already up to date"));
}

// A build that wrote files leaves the record of the build after it: that build says from the
// record what a whole build would say, reading no source (one status call each, no open).
void TestContentPackBuild::writingBuildLeavesRecord_data()
{
    // Names the state the output is in before the build under test; writingBuildLeavesRecord sets
    // that state up by comparing this text.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("verbosity");
    QTest::newRow("first build, into a new folder") << "new folder" << 2;
    QTest::newRow("a source edited since the last build") << "edited" << 2;
    QTest::newRow("a line for each file found up to date") << "new folder" << 3;
    QTest::newRow("stale outputs deleted") << "stale" << 2;
}

// Three builds are compared: one that writes and leaves a record, one that should replay it, and
// one with records turned off. The last is the measure for what the replay printed.
void TestContentPackBuild::writingBuildLeavesRecord()
{
    QFETCH(QString, before);
    QFETCH(int, verbosity);
    const QString source = minePack();
    const QString output = workPath("out");
    // Earlier tests share this home and may have left records there, which would upset the count
    // of one file below.
    QVERIFY(QDir(BuildRecord::folder()).removeRecursively());
    // The user's pack folder is made at its first use, in the first build of a home: that build
    // changes a folder it reads.
    UserDataContentPackPath();
    ContentPackBuildOptions options = commandLineOptions();
    options.keepRecord = true;
    options.verbosity = verbosity;
    options.deleteStale = before == "stale";
    // For these rows a first build fills the output. The edited source is dated now and so is
    // newer than its aged output; the stray file has no source and is there to be deleted.
    if (before != "new folder") {
        QVERIFY(BuildContentPack(source, output, options));
        agedTrees(source, output);
        if (before == "edited")
            writeFile(source + "/data/items/Pistol.item.txt", "id: \"pistol\"\napCost: 3\n");
        else
            writeFile(output + "/data/props/stray.pb.bytes", "stray");
    }
    // A record names only what was last changed before its build began.
    QThread::msleep(30);
    {
        MessageCapture capture;
        QVERIFY(BuildContentPack(source, output, options));
        // A new folder needs images copied, an edited content file needs compiling, and the stale
        // row only deletes, so neither line is asked of it.
        QVERIFY(capture.contains(before == "edited" ? "compiling:" : "copying:")
                || before == "stale");
    }
    // In the rows with two recorded builds there is still one file: the second build's record does
    // not pile up beside the first one's.
    QCOMPARE(QDir(BuildRecord::folder()).entryList(QDir::Files).size(), 1);

    // The build again: from the record, with no source read.
    ProjectFileIndex::instance()->clearFiles();
    // The index above and both counts start empty, so whatever they hold afterwards comes from the
    // replay alone.
    statusCalls.clear();
    openCalls.clear();
    QStringList replayed;
    {
        MessageCapture capture;
        // Switched on just around the build, which keeps the test's own file access out of the
        // counts.
        callCounting = true;
        const bool built = BuildContentPack(source, output, options);
        callCounting = false;
        QVERIFY(built);
        // Copied now, because the next MessageCapture clears the shared list.
        replayed = capturedMessages;
    }
    // An index that is still empty shows that the replay did not scan the pack.
    QCOMPARE(ProjectFileIndex::instance()->size(), 0);
    // The temporary folder may itself be reached through a link, so the lookup uses the resolved
    // path, the form in which the counted paths are expected.
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    for (const QString &file : fileTree(source, QDir::Files)) {
        const QByteArray path = QFile::encodeName(canonicalSource + '/' + file);
        // Exactly one: 0 would mean that a change to this source goes unnoticed, 2 that the replay
        // does needless work.
        QVERIFY2(statusCalls.value(path) == 1, path.constData());
        QVERIFY2(!openCalls.contains(path), path.constData());
    }

    // What it said is what the whole build says.
    options.keepRecord = false;
    MessageCapture capture;
    QVERIFY(BuildContentPack(source, output, options));
    QVERIFY(!capture.contains("compiling:") && !capture.contains("copying:")
            && !capture.contains("deleting:"));
    // Compares the whole list, so the order of the lines and the counts in them must agree as
    // well.
    QCOMPARE(replayed, capturedMessages);
}

// Moves four sources to either side of their outputs' time and checks which outputs change. Times
// are compared in milliseconds, and a tie counts as changed.
void TestContentPackBuild::touchedSourceIsTheOnlyOneRebuilt()
{
    const QString source = minePack();
    const QString output = workPath("out");
    QVERIFY(BuildContentPack(source, output, commandLineOptions()));

    const QDateTime built = agedTrees(source, output);
    // Newer within the second its output was written, newer by a millisecond, or of the same
    // time (which cannot say which came first): changed. Older by a millisecond: up to date.
    setModificationTime(source + "/data/props/crate.pb.txt", built.addMSecs(900));
    setModificationTime(source + "/data/props/doors/Door_A.pb.txt", built);
    setModificationTime(source + "/Art/Props/Crate.png", built.addMSecs(1));
    // Replaces the minute that agedTrees put between the two: one millisecond is still enough to
    // count as older.
    setModificationTime(source + "/data/items/Pistol.item.txt", built.addMSecs(-1));

    QHash<QString, QDateTime> after;
    {
        MessageCapture capture;
        QVERIFY(BuildContentPack(source, output, commandLineOptions()));
        after = modificationTimes(output);
        const QStringList rebuilt { "data/props/crate.pb.bytes", "data/props/door_a.pb.bytes",
                                    "art/props/crate.png" };
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (it.key().endsWith("manifest.mf.bytes"))
                continue;
            // Checks both directions at once: a listed output must have a new time, and every
            // other one must still have the old one.
            QVERIFY2((it.value() != built) == rebuilt.contains(it.key()), qPrintable(it.key()));
        }
        // Three of the nine outputs are rebuilt, which leaves six.
        QVERIFY(capture.contains("6 file(s) are already up to date"));
    }

    // The build after it finds all of them up to date: a rebuild that changes nothing is no
    // whole build.
    MessageCapture again;
    QVERIFY(BuildContentPack(source, output, commandLineOptions()));
    // The three rebuilt outputs are dated now, while the newest source lies 900 milliseconds after
    // a time a minute back, so nothing is due any more.
    QVERIFY(again.contains("9 file(s) are already up to date"));
    // This compares the manifests too: with no output written, they are not written again either.
    QCOMPARE(modificationTimes(output), after);
}

// A build without --fast into a folder holding its outputs: an output whose bytes are there
// already is not written again, only dated anew, so that a --fast build right after finds
// everything up to date (the manifests too) and replays that.
void TestContentPackBuild::plainRebuildRewritesOnlyChangedOutputs()
{
    const QString source = minePack();
    const QString output = workPath("out");
    QVERIFY(QDir(BuildRecord::folder()).removeRecursively());
    UserDataContentPackPath();
    ContentPackBuildOptions options = commandLineOptions();
    options.keepRecord = true;
    QVERIFY(BuildContentPack(source, output, options));

    const QDateTime built = agedTrees(source, output);
    // One source changed, one output changed by hand, and a stopped build's temporary file.
    writeFile(source + "/data/items/Pistol.item.txt", "id: \"pistol\"\napCost: 3\n");
    // Dated before its output, so a comparison of times would miss this edit. A build without the
    // fast option has to find it by its contents.
    setModificationTime(source + "/data/items/Pistol.item.txt", built.addSecs(-60));
    // Other bytes under an unchanged date: the rebuild must notice that the output no longer
    // equals its source.
    writeFile(output + "/art/props/crate.png", "not the crate");
    setModificationTime(output + "/art/props/crate.png", built);
    // Hidden by its leading dot and named after the output it was to become. No source accounts
    // for it, so deleting stale files removes it.
    const QString leftOver = output + "/data/items/.pistol.item.bytes-0123abcd.part";
    writeFile(leftOver, "half");
    const QStringList changed { "data/items/pistol.item.bytes", "art/props/crate.png",
                                "data/manifest.mf.bytes", "art/manifest.mf.bytes" };
    // Tells a replaced file from one that was only dated anew: a new file put in its place has
    // another inode number, while setting the time keeps the number.
    const auto inodeOf = [](const QString &path) {
        struct stat status;
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    };
    QHash<QString, ino_t> inodes;
    QHash<QString, QByteArray> bytes;
    for (const QString &file : fileTree(output, QDir::Files)) {
        inodes.insert(file, inodeOf(output + "/" + file));
        bytes.insert(file, readFile(output + "/" + file));
    }

    QThread::msleep(30);
    // Allows a second for file times that lag behind the clock. The aged dates lie a minute back,
    // so an output that was not dated anew still fails the check below.
    const QDateTime rebuilt = QDateTime::currentDateTime().addSecs(-1);
    ContentPackBuildOptions plain = options;
    plain.fast = false;
    plain.deleteStale = true;
    {
        MessageCapture capture;
        QVERIFY(BuildContentPack(source, output, plain));
        QVERIFY(capture.contains("compiling:") && capture.contains("copying:"));
    }
    QVERIFY(!QFileInfo::exists(leftOver));
    for (const QString &file : fileTree(output, QDir::Files)) {
        const QString path = output + "/" + file;
        QVERIFY2(QFileInfo(path).lastModified() >= rebuilt, qPrintable(file));
        // The manifests list sizes: the changed pistol changes the data folder's.
        if (file.endsWith("manifest.mf.bytes"))
            continue;
        // Unchanged outputs keep their inode although their time has moved; the pistol and the
        // crate image must have a new one.
        QCOMPARE(inodeOf(path) == inodes.value(file), !changed.contains(file));
        // The recorded bytes of the crate are those written by hand, so for that file a difference
        // means that it was repaired.
        QCOMPARE(readFile(path) == bytes.value(file), !changed.contains(file));
    }
    QCOMPARE(readFile(output + "/art/props/crate.png"), readFile(source + "/Art/Props/Crate.png"));
    // The repaired crate has the size it had when this manifest was first written, so the
    // manifest's bytes come out the same and the file is kept.
    QCOMPARE(inodeOf(output + "/art/manifest.mf.bytes"), inodes.value("art/manifest.mf.bytes"));

    // The --fast build after it finds nothing to do and keeps the record of that, which the
    // next replays without reading the pack.
    QThread::msleep(30);
    const auto times = modificationTimes(output);
    // The first run examines the pack and keeps its record. The second starts with an empty index,
    // and finding it empty after the loop proves that the record was enough.
    for (int run = 0; run < 2; ++run) {
        if (run == 1)
            ProjectFileIndex::instance()->clearFiles();
        MessageCapture capture;
        QVERIFY(BuildContentPack(source, output, options));
        QVERIFY(!capture.contains("compiling:") && !capture.contains("copying:"));
        QVERIFY(capture.contains("9 file(s) are already up to date"));
        // Neither run writes or dates anything, manifests included.
        QCOMPARE(modificationTimes(output), times);
    }
    QCOMPARE(ProjectFileIndex::instance()->size(), 0);
}

// Each row is one change between two builds, and whether the second build is expected to end in a
// flush.
void TestContentPackBuild::onlyABuildThatWroteFlushes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("flushed");

    QTest::newRow("nothing changed") << QString() << false;
    QTest::newRow("a source touched") << "touch" << true;
    QTest::newRow("a stale output") << "stale" << true;
    QTest::newRow("a manifest missing") << "manifest" << true;
    // This build fails, yet it is expected to flush like one that succeeded.
    QTest::newRow("a broken source") << "broken" << true;
}

void TestContentPackBuild::onlyABuildThatWroteFlushes()
{
    QFETCH(QString, change);
    QFETCH(bool, flushed);
    const QString source = minePack();
    const QString output = workPath("out");
    ContentPackBuildOptions options = commandLineOptions();
    // Needed for the row with the stale output; in the other rows there is nothing to delete.
    options.deleteStale = true;
    // The counter runs on through the whole program, so it is set back before each build that is
    // measured.
    fileSystemFlushes = 0;
    QVERIFY(BuildContentPack(source, output, options));
    // One flush for the whole build, not one for each file.
    QCOMPARE(fileSystemFlushes.load(), 1);

    const QDateTime built = agedTrees(source, output);
    // Manifests are written after the outputs they list.
    for (const QString folder : { "/art", "/data" })
        setModificationTime(output + folder + "/manifest.mf.bytes", built.addSecs(1));
    // Two seconds after the outputs is still in the past, but newer than the pistol's output,
    // which makes it due.
    if (change == "touch")
        setModificationTime(source + "/data/items/Pistol.item.txt", built.addSecs(2));
    else if (change == "stale")
        writeFile(output + "/data/items/old.item.bytes", "x");
    else if (change == "manifest")
        QVERIFY(QFile::remove(output + "/data/manifest.mf.bytes"));
    else if (change == "broken")
        writeFile(source + "/data/items/broken.item.txt", "id: \"broken\"\ntype: NotAType {\n");

    fileSystemFlushes = 0;
    QCOMPARE(BuildContentPack(source, output, options), change != "broken");
    // Reads 0 as well as 1: a build that found nothing to do must not make the user wait for the
    // disk.
    QCOMPARE(fileSystemFlushes.load(), flushed ? 1 : 0);
}

void TestContentPackBuild::manyFilesOnSeveralThreads()
{
    // Such a build also flushes while it compiles: the flush it ends with still comes after
    // every output and manifest, and the manifests give the sizes on disk.
    const QString source = workPath("packs/Mine");
    const QString output = workPath("out");
    writeFile(source + "/project.cpack.txt", projectText("mine"));
    for (int i = 0; i < 300; ++i) {
        // The seven set folders vanish in the output, so the number in each name keeps the 300
        // outputs apart in data/props. File 41 goes to set6 with a name of 41 % 40 + 1 = 2
        // letters, and the varying lengths give the manifest entries different sizes.
        writeFile(source + QStringLiteral("/data/props/set%1/prop_%2.pb.txt").arg(i % 7).arg(i),
                  "ui_name: \"" + QByteArray(i % 40 + 1, 'x') + "\"\n");
    }
    // Lists hidden files too, so that a temporary file still waiting for its final name at the
    // last flush would show as a difference.
    auto outputTree = [&] {
        QStringList files;
        QDirIterator it(output, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    };
    // Overwritten at each flush, so after the build it holds what the last one saw.
    QStringList lastFlushSaw;
    {
        const std::lock_guard<std::mutex> lock(flushObserverMutex);
        // Runs on whichever thread flushes, with the mutex held, and writes to variables of this
        // test by reference.
        flushObserver = [&] { lastFlushSaw = outputTree(); };
    }
    ContentPackBuildOptions options = commandLineOptions();
    options.jobs = 4;
    fileSystemFlushes = 0;
    // The result is kept and checked later. A QVERIFY that failed at this point would return with
    // the observer still set and its references dead.
    const bool built = BuildContentPack(source, output, options);
    {
        const std::lock_guard<std::mutex> lock(flushObserverMutex);
        flushObserver = nullptr;
    }
    QVERIFY(built);
    // One flush during compiling and one at the end.
    QCOMPARE(fileSystemFlushes.load(), 2);
    const QStringList onDisk = outputTree();
    // Equal lists mean that no file appeared, was renamed or went away after the last flush.
    QCOMPARE(lastFlushSaw, onDisk);

    const ruravor::Manifest manifest = readManifest(output + "/data/manifest.mf.bytes");
    // All 300 are listed, so no two sources ended up under one output name.
    QCOMPARE(manifest.entries_size(), 300);
    for (const ruravor::Manifest_Entry &entry : manifest.entries()) {
        const QString path = output + "/data/" + QString::fromStdString(entry.name());
        QCOMPARE(entry.size(), QFileInfo(path).size());
    }
}

// Changes a data file and leaves the image alone, so one manifest has to give a new size and the
// other the old one.
void TestContentPackBuild::manifestSizesAfterARebuild()
{
    // An output rewritten larger by a rebuild is listed with its new size.
    const QString source = workPath("packs/Mine");
    const QString output = workPath("out");
    writeFile(source + "/project.cpack.txt", projectText("mine"));
    writeFile(source + "/data/props/b/door.pb.txt", "ui_name: \"B\"\n");
    writeImage(source + "/art/props/door.png", 4, 4, Qt::red);
    QVERIFY(BuildContentPack(source, output, commandLineOptions()));

    const QDateTime built = agedTrees(source, output);
    // The name grows from 1 character to 24, so the output gets longer and the size listed before
    // is no longer true.
    writeFile(source + "/data/props/b/door.pb.txt", "ui_name: \"A much longer name for B\"\n");
    setModificationTime(source + "/data/props/b/door.pb.txt", built.addSecs(2));
    QVERIFY(BuildContentPack(source, output, commandLineOptions()));

    for (const QString &folder : { QStringLiteral("art"), QStringLiteral("data") }) {
        const ruravor::Manifest manifest =
            readManifest(output + "/" + folder + "/manifest.mf.bytes");
        // Each of the two folders holds one output, which is why looking at entry 0 covers the
        // whole manifest.
        QCOMPARE(manifest.entries_size(), 1);
        const QString name = QString::fromStdString(manifest.entries(0).name());
        QCOMPARE(manifest.entries(0).size(), QFileInfo(output + "/" + folder + "/" + name).size());
    }
    const auto door =
        parseBinary(output + "/data/props/door.pb.bytes", ruravor::PropDef::descriptor());
    QVERIFY(door);
    QCOMPARE(static_cast<const ruravor::PropDef &>(*door).ui_name(),
             std::string("A much longer name for B"));
}

// The last column says whether both manifests should be written again; deleteStale is set where
// the change is something to be deleted, and once with no change at all.
void TestContentPackBuild::manifestsFollowTheOutputs_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("deleteStale");
    QTest::addColumn<bool>("rewritten");

    QTest::newRow("nothing changed") << "" << false << false;
    QTest::newRow("nothing changed, deleting stale outputs") << "" << true << false;
    QTest::newRow("source touched") << "touch source" << false << true;
    QTest::newRow("output deleted") << "delete output" << false << true;
    QTest::newRow("manifest deleted") << "delete manifest" << false << true;
    // A build stopped after its outputs and before its manifests.
    QTest::newRow("output newer than the manifests") << "newer output" << false << true;
    QTest::newRow("stale output deleted") << "stale output" << true << true;
    QTest::newRow("empty folder removed") << "empty folder" << true << true;
}

// A rebuild writes the manifests again when its outputs changed, and only then; either way
// each manifest lists what its folder holds.
void TestContentPackBuild::manifestsFollowTheOutputs()
{
    QFETCH(QString, change);
    QFETCH(bool, deleteStale);
    QFETCH(bool, rewritten);
    const QString source = minePack();
    const QString output = workPath("out");
    ContentPackBuildOptions options = commandLineOptions();
    options.deleteStale = deleteStale;
    QVERIFY(BuildContentPack(source, output, options));

    const QDateTime built = agedTrees(source, output);
    // The order a finished build leaves behind: sources a minute before the outputs, manifests a
    // second after them.
    const QDateTime manifestTime = built.addSecs(1);
    const QStringList manifests { output + "/art/manifest.mf.bytes",
                                  output + "/data/manifest.mf.bytes" };
    for (const QString &manifest : manifests)
        setModificationTime(manifest, manifestTime);

    if (change == "touch source") {
        writeFile(source + "/data/props/crate.pb.txt", "ui_name: \"A larger crate than before\"\n");
    } else if (change == "delete output") {
        QVERIFY(QFile::remove(output + "/data/maps/town.qvm.bytes"));
    } else if (change == "delete manifest") {
        QVERIFY(QFile::remove(manifests.last()));
    } else if (change == "newer output") {
        // Newer than the manifests by 29 seconds and still in the past. No output is due for
        // building here; the manifests alone are behind.
        setModificationTime(output + "/art/props/crate.png", built.addSecs(30));
    } else if (change == "stale output") {
        writeFile(output + "/data/props/old.pb.bytes", "x");
        // Dated like the other outputs, so that its removal, and not a newer time, is what calls
        // for new manifests.
        setModificationTime(output + "/data/props/old.pb.bytes", built);
    } else if (change == "empty folder") {
        QVERIFY(QDir().mkpath(output + "/data/empty"));
    }

    QVERIFY(BuildContentPack(source, output, options));
    for (const QString &manifest : manifests) {
        QVERIFY2(manifestMatchesFolder(QFileInfo(manifest).path()), qPrintable(manifest));
        // Holds for both manifests in each row, although most changes touch one folder: the two
        // are written together or not at all.
        QCOMPARE(QFileInfo(manifest).lastModified() != manifestTime, rewritten);
    }
    // True in the rows that never made these paths as well, so the check needs no condition.
    QVERIFY(!QFileInfo::exists(output + "/data/props/old.pb.bytes"));
    QVERIFY(!QFileInfo::exists(output + "/data/empty"));
}

// Covers what stale deletion takes and spares: outputs without a source, .meta companions, and
// folders that are empty or become so.
void TestContentPackBuild::deletedSourceLosesItsOutput()
{
    const QString source = minePack();
    const QString output = workPath("out");
    ContentPackBuildOptions options = commandLineOptions();
    options.deleteStale = true;
    QVERIFY(BuildContentPack(source, output, options));

    // Companions of kept outputs stay; an older output and a folder of them go.
    writeFile(output + "/data/props/door_a.pb.bytes.meta", "guid: 2\n");
    // This file and its companion go together, while the companion of door_a stays because door_a
    // does.
    writeFile(output + "/data/props/old.pb.bytes", "x");
    writeFile(output + "/data/props/old.pb.bytes.meta", "guid: 3\n");
    writeFile(output + "/art/old/gone.png", "x");
    // A companion of the folder "old": it has to go with the folder it belongs to.
    writeFile(output + "/art/old.meta", "guid: 4\n");
    // The outer folder holds nothing but another empty one, so both have to go.
    QVERIFY(QDir().mkpath(output + "/art/empty/deeper"));
    QVERIFY(QFile::remove(source + "/data/props/crate.pb.txt"));
    // The pistol is the only item, so its output folder becomes empty and is removed too.
    QVERIFY(QFile::remove(source + "/data/items/Pistol.item.txt"));

    // The town map still names the crate whose source has just been deleted; the build is expected
    // to succeed all the same.
    QVERIFY(BuildContentPack(source, output, options));
    const QStringList expected {
        "art/manifest.mf.bytes",           "art/portraits/face.png",   "art/props/crate.png",
        "data/manifest.mf.bytes",          "data/maps/town.qvm.bytes", "data/props/door_a.pb.bytes",
        "data/props/door_a.pb.bytes.meta", "project.cpack.bytes",      "readme.bytes",
        "resources/locale/de/strings.mo",
    };
    QCOMPARE(fileTree(output, QDir::Files), expected);
    QVERIFY(!QFileInfo::exists(output + "/art/old"));
    QVERIFY(!QFileInfo::exists(output + "/art/empty"));
    QVERIFY(!QFileInfo::exists(output + "/data/items"));
    // The sources are untouched.
    QVERIFY(QFileInfo::exists(source + "/data/props/doors/Door_A.pb.txt"));
    QVERIFY(QFileInfo::exists(source + "/resources/locale/de/Strings.po"));
}

void TestContentPackBuild::brokenFileIsCountedAndOthersStillBuild()
{
    const QString source = minePack();
    const QString output = workPath("out");
    const QString broken = source + "/data/items/broken.item.txt";
    // An unknown enum value and a brace that is never closed, so the text cannot be parsed.
    writeFile(broken, "id: \"broken\"\ntype: NotAType {\n");
    // Filled beforehand to show that a build starts its error log afresh and does not append to
    // it.
    SetErrorLog("left over from before\n");

    MessageCapture capture;
    QVERIFY(!BuildContentPack(source, output, commandLineOptions()));
    QVERIFY(capture.contains("ERROR: couldn't compile:"));
    QVERIFY(capture.contains("1 error(s)"));
    const QString log = GetErrorLog();
    QVERIFY2(log.contains(broken), qPrintable(log));
    QVERIFY(!log.contains("left over"));
    QVERIFY(!QFileInfo::exists(output + "/data/items/broken.item.bytes"));
    // One broken file makes the result false but stops none of the other five content files.
    for (const ContentSource &content : MineContent)
        QVERIFY2(QFileInfo::exists(output + "/" + content.output), content.output);
    // The manifests are written also after a failed build.
    QVERIFY(QFileInfo::exists(output + "/data/manifest.mf.bytes"));
}

void TestContentPackBuild::quietBuildStillReportsItsCount()
{
    const QString source = minePack();
    writeFile(source + "/data/items/broken.item.txt", "id: \n");
    ContentPackBuildOptions options = commandLineOptions();
    // Below 0 even the line for each error is silent; the closing count is still printed, so a
    // failed build is never without a trace in the log.
    options.verbosity = -1;

    MessageCapture capture;
    QVERIFY(!BuildContentPack(source, workPath("out"), options));
    QVERIFY(!capture.contains("ERROR: couldn't compile:"));
    QVERIFY(!capture.contains("compiling:"));
    QVERIFY(capture.contains("1 error(s)"));
}

void TestContentPackBuild::nameWithMetaFailsTheBuild()
{
    const QString source = minePack();
    const QString output = workPath("out");
    // "metadata" contains "meta", which is not allowed anywhere in the name. The file is compiled
    // all the same, and it is the result of the build that reports the problem.
    writeFile(source + "/data/props/metadata.pb.txt", "ui_name: \"Meta\"\n");

    MessageCapture capture;
    QVERIFY(!BuildContentPack(source, output, commandLineOptions()));
    QVERIFY(capture.contains("ERROR: File cannot contain the word \"meta\":"));
    QVERIFY(QFileInfo::exists(output + "/data/props/metadata.pb.bytes"));
}

void TestContentPackBuild::windowModeReportsThroughTheReporter()
{
    const QString source = minePack();
    const QString output = workPath("out");
    const QString broken = source + "/data/items/broken.item.txt";
    writeFile(broken, "id: \"broken\" apCost: many\n");
    // The editor has discovered and indexed the packs when it opened the active one.
    QVERIFY(DiscoverContentPacks(source));
    // Taken before the build, as this number is expected as the length of the progress.
    const int indexed = ProjectFileIndex::instance()->size();

    RecordingReporter reporter;
    Reporter::setInstance(&reporter);
    ContentPackBuildOptions options = commandLineOptions();
    options.showDialogs = true;
    options.verbosity = 1;
    QVERIFY(!BuildContentPack(source, output, options));

    // The progress has ended before the box opens, and there is one box for the whole build, not
    // one for each error.
    QCOMPARE(reporter.calls, (QStringList { "begin", "end", "error" }));
    QCOMPARE(reporter.progressLabel, "Building Content Pack...\n" + source);
    QCOMPARE(reporter.progressMaximum, indexed);
    QVERIFY(!reporter.progressCancelable);
    // The progress reaches its maximum even though one file failed.
    QCOMPARE(reporter.lastProgress, indexed);
    QCOMPARE(reporter.boxTitle, QString("Content Pack Build Failed"));
    QCOMPARE(reporter.boxHeading,
             "The Content Pack build process for " + source + " failed with 1 error(s).");
    QCOMPARE(reporter.boxDetail, GetErrorLog());
    QVERIFY(reporter.boxDetail.contains(broken));
    QVERIFY(QFileInfo::exists(output + "/data/props/door_a.pb.bytes"));

    // Without showDialogs nothing reaches the reporter.
    reporter.calls.clear();
    options.showDialogs = false;
    // A fresh output folder makes this a complete build that fails on the same file, so the empty
    // list is not due to a lack of anything to report.
    QVERIFY(!BuildContentPack(source, workPath("out2"), options));
    QCOMPARE(reporter.calls, QStringList());
}

void TestContentPackBuild::siblingFolderIsNeverBuilt()
{
    // "Foo-Core" begins with "Foo": it is a pack of its own, which Foo depends on.
    const QString source = workPath("packs/Foo");
    const QString sibling = workPath("packs/Foo-Core");
    // Kept in a folder of its own, so that a wrongly placed neighbour would show. Replacing the
    // beginning "packs/Foo" in "packs/Foo-Core" with "build/out" would give "build/out-Core".
    const QString output = workPath("build/out");
    writeFile(source + "/project.cpack.txt", projectText("foo", { "foocore" }));
    writeFile(source + "/data/items/knife.item.txt", "id: \"knife\"\n");
    writeFile(sibling + "/project.cpack.txt", projectText("foocore"));
    writeFile(sibling + "/data/items/core_gun.item.txt", "id: \"core_gun\"\n");
    writeFile(sibling + "/readme.txt", "core\n");
    writeImage(sibling + "/art/props/core.png", 2, 2, Qt::red);

    QVERIFY(BuildContentPack(source, output, commandLineOptions()));
    // Foo-Core was indexed as a dependency, yet none of it is built, anywhere.
    QVERIFY(ProjectFileIndex::instance()->contains("core_gun.item"));
    // None of the sibling's gun, image or readme is here; its project file would have landed under
    // the same name as Foo's own.
    QCOMPARE(fileTree(output, QDir::Files),
             (QStringList { "data/items/knife.item.bytes", "data/manifest.mf.bytes",
                            "project.cpack.bytes" }));
    // Only "out" itself: this is the check that would find "out-Core".
    QCOMPARE(QDir(workPath("build")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList { "out" });
    QCOMPARE(QDir(workPath("packs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList { "Foo", "Foo-Core" }));
    // The sibling's own files are still just its sources, with no built files among them.
    QCOMPARE(fileTree(sibling, QDir::Files),
             (QStringList { "art/props/core.png", "data/items/core_gun.item.txt",
                            "project.cpack.txt", "readme.txt" }));
}

void TestContentPackBuild::rebuildIntoOutputBesideTheSource()
{
    // The output lies in the folder that discovery scans, so the next build also finds the
    // built project there, with the source's id.
    const QString source = minePack();
    // The name also begins with the source's name, as in siblingFolderIsNeverBuilt, but here it is
    // the output.
    const QString output = workPath("packs/Mine-out");
    QVERIFY(BuildContentPack(source, output, commandLineOptions()));
    QVERIFY(QFileInfo::exists(output + "/project.cpack.bytes"));

    const QDateTime built = agedTrees(source, output);
    setModificationTime(source + "/data/items/Pistol.item.txt", built.addSecs(2));

    MessageCapture capture;
    QVERIFY2(BuildContentPack(source, output, commandLineOptions()), qPrintable(GetErrorLog()));
    QCOMPARE(GetErrorLog(), QString());
    // One line in all, and it names the text file in the source folder, not its binary twin in the
    // output.
    QCOMPARE(capturedMessages.filter("compiling:"),
             QStringList { "compiling: \"" + source + "/data/items/Pistol.item.txt\"" });
    const auto text =
        parseText(source + "/data/items/Pistol.item.txt", ruravor::ItemDef::descriptor());
    const auto binary =
        parseBinary(output + "/data/items/pistol.item.bytes", ruravor::ItemDef::descriptor());
    // Had the text been read as binary because of the built project with the same id, the parse or
    // the comparison would fail.
    QVERIFY(text && binary);
    QVERIFY(google::protobuf::util::MessageDifferencer::Equals(*text, *binary));

    // A full build compiles every source as text as well.
    ContentPackBuildOptions options = commandLineOptions();
    options.fast = false;
    QVERIFY2(BuildContentPack(source, output, options), qPrintable(GetErrorLog()));
}

void TestContentPackBuild::nestedFoldersAreRefused_data()
{
    QTest::addColumn<QString>("sourceFolder");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<QString>("message");

    const QString nested = "lie inside one another";
    const QString same = nested;
    QTest::newRow("output inside the source") << "packs/Mine"
                                              << "packs/Mine/build" << nested;
    QTest::newRow("output deep inside the source") << "packs/Mine"
                                                   << "packs/Mine/data/new/out" << nested;
    QTest::newRow("source inside the output") << "packs/Mine"
                                              << "packs" << nested;
    // The empty name stands for the work folder itself, which holds packs and so the source two
    // levels down.
    QTest::newRow("source deep inside the output") << "packs/Mine"
                                                   << "" << nested;
    // The link points to the source, so the output lies inside it although the two paths as
    // written share nothing below the work folder.
    QTest::newRow("output inside the source through a link") << "packs/Mine"
                                                             << "link/build" << nested;
    QTest::newRow("same folder") << "packs/Mine"
                                 << "packs/Mine" << same;
    QTest::newRow("same folder through a link") << "packs/Mine"
                                                << "link" << same;
    QTest::newRow("same folder with a trailing slash") << "packs/Mine"
                                                       << "packs/Mine/" << same;
}

void TestContentPackBuild::nestedFoldersAreRefused()
{
    QFETCH(QString, sourceFolder);
    QFETCH(QString, outputFolder);
    QFETCH(QString, message);

    const QString source = workPath(sourceFolder);
    writeMinePack(source);
    // Made in every row, though only the rows that go through "link" use it.
    QVERIFY(QFile::link(source, workPath("link")));
    // Uses the folder's path directly, because workPath with an empty name would add a slash at
    // the end.
    const QString output = outputFolder.isEmpty() ? m_work->path() : workPath(outputFolder);
    const bool outputExisted = QFileInfo::exists(output);
    const QStringList sourcesBefore = fileTree(source, QDir::Files);

    ContentPackBuildOptions options = commandLineOptions();
    // With stale files deleted and everything rebuilt, a build that went ahead would do the most
    // damage to the sources, so the refusal has to come before any write.
    options.deleteStale = true;
    options.fast = false;
    MessageCapture capture;
    QVERIFY(!BuildContentPack(source, output, options));
    QVERIFY2(capture.contains(message), qPrintable(capturedMessages.join('\n')));
    QCOMPARE(fileTree(source, QDir::Files), sourcesBefore);
    // An output folder that did not exist must not have been created by the refused build.
    QCOMPARE(QFileInfo::exists(output), outputExisted);
}

void TestContentPackBuild::linksAndArchiveLikeNames_data()
{
    // packAt: where the pack is written; source, output: what the build is given. Before the
    // build, "outside/..." files are written with "outside", folders made and links made
    // ("link=>target", both below the work folder). After it, every kept file must be a regular
    // file of the output, every outside file unchanged and every gone path absent (links too).
    QTest::addColumn<QString>("packAt");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<bool>("deleteStale");
    QTest::addColumn<bool>("built");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("gone");

    const QString pack = "packs/Mine";
    const QStringList all = { "data/props/door_a.pb.bytes", "data/items/pistol.item.bytes",
                              "art/props/crate.png", "data/manifest.mf.bytes" };
    // The link leads to a second view of the same pack beside it, which the build must not trip
    // over.
    QTest::newRow("link to the source beside it")
        << pack << pack << "out" << QStringList({ "packs/Mine-current=>packs/Mine" }) << false
        << true << all << QStringList();
    QTest::newRow("source given as a link beside it")
        << pack << "packs/Mine-current"
        << "out" << QStringList({ "packs/Mine-current=>packs/Mine" }) << false << true << all
        << QStringList();
    // A link at an output path must be replaced by a regular file. Writing through it would change
    // target.bytes, which has to keep its contents.
    QTest::newRow("link at an output file")
        << pack << pack << "out"
        << QStringList({ "outside/target.bytes",
                         "out/data/props/crate.pb.bytes=>outside/target.bytes",
                         "out/art/props/crate.png=>outside/target.bytes" })
        << false << true << (all + QStringList({ "data/props/crate.pb.bytes" })) << QStringList();
    // The link itself is stale and is removed without being followed: the kept file, the empty
    // folder and its companion behind it must all survive.
    QTest::newRow("linked folder in the output with delete")
        << pack << pack << "out"
        << QStringList({ "outside/keep.bytes", "outside/empty/", "outside/empty.meta",
                         "out/data/linked=>outside" })
        << true << true << all << QStringList({ "out/data/linked" });
    QTest::newRow("dangling link in the output with delete")
        << pack << pack << "out" << QStringList({ "out/art/ui/gone.png=>nowhere" }) << true << true
        << all << QStringList({ "out/art/ui/gone.png" });
    // Here a whole output folder is a link that leads out of the output. The build fails and
    // writes no props folder outside, while the data folder is still built.
    QTest::newRow("linked output folder leading outside")
        << pack << pack << "out" << QStringList({ "outside/keep.bytes", "out/art=>outside" })
        << false << false << QStringList({ "data/props/door_a.pb.bytes" })
        << QStringList({ "outside/props" });
    // ".zip" and ".cpz" within the name of a folder must not make the build take the path for one
    // inside an archive; the two rows after this one try it on the output and on both sides.
    QTest::newRow("source below a folder named like an archive")
        << "packs.zip.d/Mine"
        << "packs.zip.d/Mine"
        << "out" << QStringList() << false << true << all << QStringList();
    QTest::newRow("output folder named like an archive")
        << pack << pack << "my.zip.out" << QStringList() << false << true << all << QStringList();
    QTest::newRow("both suffixes")
        << "a.cpz/b.zip/Mine"
        << "a.cpz/b.zip/Mine"
        << "c.zip.cpz/d.cpz" << QStringList() << true << true << all << QStringList();
}

void TestContentPackBuild::linksAndArchiveLikeNames()
{
    QFETCH(QString, packAt);
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(QStringList, before);
    QFETCH(bool, deleteStale);
    QFETCH(bool, built);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, gone);

    writeMinePack(workPath(packAt));
    QStringList outsideFiles;
    for (const QString &step : before) {
        // A step with "=>" splits into two parts, the place of the link and its target; without it
        // there is one part, a folder if it ends in a slash and a file otherwise.
        const QStringList link = step.split("=>");
        if (link.size() == 2) {
            // The link may lie in an output folder that no build has made yet, so its parent is
            // made first.
            QVERIFY(QDir().mkpath(QFileInfo(workPath(link[0])).path()));
            QVERIFY(QFile::link(workPath(link[1]), workPath(link[0])));
        } else if (step.endsWith('/')) {
            QVERIFY(QDir().mkpath(workPath(step)));
        } else {
            writeFile(workPath(step), "outside");
            outsideFiles << step;
        }
    }

    ContentPackBuildOptions options = commandLineOptions();
    options.deleteStale = deleteStale;
    const QString outputPath = workPath(output);
    // Twice: a later run must find what the first one left in order.
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(BuildContentPack(workPath(source), outputPath, options), built);
        for (const QString &file : kept) {
            const QFileInfo info(outputPath + "/" + file);
            // isFile follows links and would accept a link to a file, so the link is ruled out
            // separately.
            QVERIFY2(info.isFile() && !info.isSymLink(), qPrintable(file));
        }
        for (const QString &file : outsideFiles)
            QCOMPARE(readFile(workPath(file)), QByteArray("outside"));
        for (const QString &path : gone) {
            const QFileInfo info(workPath(path));
            // exists is false for a dangling link, so isSymLink is needed to see that the link
            // itself has gone.
            QVERIFY2(!info.exists() && !info.isSymLink(), qPrintable(path));
        }
    }
    // Deleting stale files also removes empty folders and lone companions, so these two are what
    // would vanish if the link were followed.
    if (before.contains("outside/empty/"))
        QCOMPARE(fileTree(workPath("outside")),
                 QStringList({ "empty", "empty.meta", "keep.bytes" }));
}

void TestContentPackBuild::folderAtAnOutputPathIsNotUpToDate()
{
    const QString source = minePack();
    const QString output = workPath("out");
    // The inner folder keeps the one at the output path from being empty, so it cannot simply be
    // replaced by a file.
    QVERIFY(QDir().mkpath(output + "/data/items/pistol.item.bytes/inner"));

    ContentPackBuildOptions options = commandLineOptions();
    options.fast = true;
    options.verbosity = 3;
    MessageCapture capture;
    QVERIFY(!BuildContentPack(source, output, options));
    QVERIFY(capture.contains("text to binary write failed:"));
    // At verbosity 3 an output found up to date gets a line of its own; the folder must not pass
    // as one just because something newer than the source exists at that path.
    QVERIFY(!capture.contains("up to date: \"" + output + "/data/items/pistol.item.bytes"));
}

// The refusal comes before the output folder is made, so a mistyped source leaves nothing behind.
void TestContentPackBuild::missingSourceIsRefused()
{
    MessageCapture capture;
    QVERIFY(!BuildContentPack(workPath("packs/Nowhere"), workPath("out"), commandLineOptions()));
    QVERIFY(capture.contains("error: cannot read input directory"));
    QVERIFY(!QFileInfo::exists(workPath("out")));
}

void TestContentPackBuild::artFilters_data()
{
    QTest::addColumn<bool>("noPropArt");
    QTest::addColumn<bool>("noHiRes");
    QTest::addColumn<QStringList>("art");

    QTest::newRow("all art") << false << false
                             << QStringList { "loadingimages/splash.png", "portraits/face.png",
                                              "props/crate.png", "props/crate@2x.png" };
    // Drops everything below props, in both sizes, and leaves the other art folders alone.
    QTest::newRow("no prop art") << true << false
                                 << QStringList { "loadingimages/splash.png",
                                                  "portraits/face.png" };
    // Drops the images with "@2x" in their name and keeps the normal ones.
    QTest::newRow("no hi-res") << false << true
                               << QStringList { "loadingimages/splash.png", "portraits/face.png",
                                                "props/crate.png" };
}

void TestContentPackBuild::artFilters()
{
    QFETCH(bool, noPropArt);
    QFETCH(bool, noHiRes);
    QFETCH(QStringList, art);

    const QString source = workPath("packs/Mine");
    const QString output = workPath("out");
    writeFile(source + "/project.cpack.txt", projectText("mine"));
    writeImage(source + "/art/portraits/face.png", 2, 2, Qt::red);
    writeImage(source + "/art/loadingImages/Splash.png", 2, 2, Qt::red);
    writeImage(source + "/art/props/crate.png", 2, 2, Qt::red);
    writeImage(source + "/art/props/crate@2x.png", 4, 4, Qt::red);
    // An older build's prop art goes when it is no longer built.
    writeFile(output + "/art/props/crate.png", "old");
    writeFile(output + "/art/props/crate@2x.png", "old");

    ContentPackBuildOptions options = commandLineOptions();
    options.noPropArt = noPropArt;
    options.noHiRes = noHiRes;
    options.deleteStale = true;
    QVERIFY(BuildContentPack(source, output, options));
    // The manifest belongs to the art folder in every row; sorting then puts it after
    // loadingimages, in the order that fileTree returns.
    art.prepend("manifest.mf.bytes");
    art.sort();
    QCOMPARE(fileTree(output + "/art", QDir::Files), art);
}

void TestContentPackBuild::hiResArtIsGeneratedAndReplacesThePackImage()
{
    const QString source = workPath("packs/Mine");
    const QString hiRes = workPath("hirez");
    const QString output = workPath("out");
    writeFile(source + "/project.cpack.txt", projectText("mine"));
    writeImage(source + "/art/props/Crate.png", 4, 4, Qt::red);
    // Four times the intended size: 16 by 12 gives 4 by 3 for the normal image and 8 by 6 for the
    // "@2x" one. It is blue where the pack's own image is red, so the origin of a result can be
    // seen.
    writeImage(hiRes + "/art/props/Crate.png", 16, 12, Qt::blue);
    // Has no larger version. It is copied as it is, gets no "@2x" twin and is mentioned in the
    // log.
    writeImage(source + "/art/portraits/face.png", 4, 4, Qt::green);

    ContentPackBuildOptions options = commandLineOptions();
    options.hiResDir = hiRes;
    options.deleteStale = true;
    MessageCapture capture;
    QVERIFY(BuildContentPack(source, output, options));

    const QImage quarter(output + "/art/props/crate.png");
    const QImage half(output + "/art/props/crate@2x.png");
    QCOMPARE(quarter.size(), QSize(4, 3));
    QCOMPARE(half.size(), QSize(8, 6));
    QCOMPARE(quarter.pixelColor(1, 1), QColor(Qt::blue));
    // The pack's own image now is the generated one.
    QCOMPARE(readFile(source + "/art/props/Crate.png"), readFile(output + "/art/props/crate.png"));
    QVERIFY(capture.contains("updating reference image:"));
    QVERIFY(capture.contains("missing hi-rez version of asset:"));
    QCOMPARE(fileTree(output + "/art", QDir::Files),
             (QStringList { "manifest.mf.bytes", "portraits/face.png", "props/crate.png",
                            "props/crate@2x.png" }));
    // The normal size is written back into the pack; the "@2x" image is left in the output only.
    QCOMPARE(fileTree(source + "/art", QDir::Files),
             (QStringList { "portraits/face.png", "props/Crate.png" }));

    // Up to date with its 4x source: nothing is generated again, even with a newer pack image.
    const QDateTime built = agedTrees(hiRes, output);
    // Written now, so the pack image is newer than its output, while the 4x source was dated
    // before it. Only the latter may decide.
    writeImage(source + "/art/props/Crate.png", 4, 4, Qt::yellow);
    const QByteArray packImage = readFile(source + "/art/props/Crate.png");
    // The same capture is still alive, so the lines of the first build are cleared by hand.
    capturedMessages.clear();
    QVERIFY(BuildContentPack(source, output, options));
    QVERIFY(!capture.contains("generating from hirez:"));
    QCOMPARE(QFileInfo(output + "/art/props/crate@2x.png").lastModified(), built);
    // Still the yellow image: when nothing is generated, the pack's image is not replaced.
    QCOMPARE(readFile(source + "/art/props/Crate.png"), packImage);
}

void TestContentPackBuild::hiResArtWithResizeCommand()
{
    if (QStandardPaths::findExecutable("convert").isEmpty())
        QSKIP("ImageMagick's convert is not installed");
    const QString source = workPath("packs/Mine");
    const QString hiRes = workPath("hi res");
    const QString output = workPath("out dir");
    // Double quotes, an apostrophe and spaces in the name, and spaces in two of the folders, break
    // any command that does not quote its arguments properly.
    const QString name = "Crate \"Big\" it's.png";
    writeFile(source + "/project.cpack.txt", projectText("mine"));
    writeImage(source + "/art/props/" + name, 4, 4, Qt::red);
    writeImage(hiRes + "/art/props/" + name, 40, 20, Qt::blue);

    ContentPackBuildOptions options = commandLineOptions();
    options.hiResDir = hiRes;
    options.resizeCommand = "convert %{INFILE} -resize %{SCALE} %{OUTFILE}";
    QVERIFY(BuildContentPack(source, output, options));

    // A quarter and a half of 40 by 20. The pack's image was 4 by 4 and takes on the quarter size
    // too.
    QCOMPARE(QImage(output + "/art/props/crate \"big\" it's.png").size(), QSize(10, 5));
    QCOMPARE(QImage(output + "/art/props/crate \"big\" it's@2x.png").size(), QSize(20, 10));
    QCOMPARE(QImage(source + "/art/props/" + name).size(), QSize(10, 5));
    QCOMPARE(fileTree(output + "/art", QDir::Files),
             (QStringList { "manifest.mf.bytes", "props/crate \"big\" it's.png",
                            "props/crate \"big\" it's@2x.png" }));
}

void TestContentPackBuild::hiResFailureKeepsThePackImage_data()
{
    QTest::addColumn<QString>("imageName");
    QTest::addColumn<QString>("resizeCommand");

    // "false" ends with an error code, whereas "true" in the next row reports success without
    // making a file, so the exit code alone is not enough to judge by.
    QTest::newRow("resize command fails") << "crate.png"
                                          << "false";
    QTest::newRow("resize command writes nothing") << "crate.png"
                                                   << "true";
    QTest::newRow("resize command cannot start") << "crate.png"
                                                 << "/nonexistent/resize-tool";
    // The empty command leaves the scaling to the build itself. For this tag the test writes a
    // text file in place of the image.
    QTest::newRow("4x source does not load") << "crate.png"
                                             << "";
    // Cutting this name at its first dot would give door.png, which is another image of the same
    // pack.
    QTest::newRow("further dot before .png") << "door.a.png"
                                             << "";
}

void TestContentPackBuild::hiResFailureKeepsThePackImage()
{
    QFETCH(QString, imageName);
    QFETCH(QString, resizeCommand);

    const QString source = workPath("packs/Mine");
    const QString hiRes = workPath("hirez");
    const QString output = workPath("out");
    writeFile(source + "/project.cpack.txt", projectText("mine"));
    writeImage(source + "/art/props/" + imageName, 4, 4, Qt::red);
    writeImage(source + "/art/props/door.png", 4, 4, Qt::green);
    // The row is recognised by its tag, so renaming the tag means changing it here as well.
    if (QTest::currentDataTag() == QByteArray("4x source does not load"))
        writeFile(hiRes + "/art/props/" + imageName, "not an image");
    else
        writeImage(hiRes + "/art/props/" + imageName, 16, 16, Qt::blue);
    // Kept to compare byte for byte later: a failed attempt must not replace the pack's image with
    // a partial one.
    const QByteArray packImage = readFile(source + "/art/props/" + imageName);

    ContentPackBuildOptions options = commandLineOptions();
    options.hiResDir = hiRes;
    options.resizeCommand = resizeCommand;
    MessageCapture capture;
    QVERIFY(!BuildContentPack(source, output, options));
    QVERIFY(capture.contains("error generating from:"));
    QVERIFY(capture.contains("1 error(s)"));
    QCOMPARE(readFile(source + "/art/props/" + imageName), packImage);
    // The output is left out altogether; the pack's small image is not copied in its place.
    QVERIFY(!QFileInfo::exists(output + "/art/props/" + imageName));
    // Nothing else was written over: door.png is the pack's own door, copied.
    QCOMPARE(readFile(output + "/art/props/door.png"), readFile(source + "/art/props/door.png"));
    // In the order of fileTree: both "crate.png" and "door.a.png" sort before "door.png".
    QCOMPARE(fileTree(source + "/art/props", QDir::Files), (QStringList { imageName, "door.png" }));
    // No temporary file is left behind.
    QCOMPARE(QDir(output + "/art/props").entryList(QDir::Files | QDir::Hidden),
             (QStringList { "door.png" }));
}

// Builds a pack, zips the result and builds the archive, so the sources of the second build are
// binary files.
void TestContentPackBuild::archiveSourceBuildsAtTheOutputRoot()
{
    // A built pack, zipped below a folder of its own name, is built again from the archive.
    const QString staged = workPath("stage/Mine");
    writeMinePack(workPath("packs/Mine"));
    QVERIFY(BuildContentPack(workPath("packs/Mine"), staged, commandLineOptions()));
    // Entries well older than the archive file: each file is dated by its own entry.
    setTreeModificationTime(staged, QDateTime::currentDateTime().addSecs(-3600));
    QVERIFY(ZipFolder(staged, workPath("zips/Mine.zip")));
    const QString output = workPath("out");

    ContentPackBuildOptions options = commandLineOptions();
    options.deleteStale = true;
    QVERIFY(BuildContentPack(workPath("zips/Mine.zip"), output, options));
    // Paths are compared from the root of each tree, so the folder inside the archive must not
    // appear in the output.
    QStringList expected = fileTree(staged, QDir::Files);
    // Plain files of a built pack are no longer ".txt" files, so they are not taken along.
    expected.removeAll("readme.bytes");
    QCOMPARE(fileTree(output, QDir::Files), expected);
    // The second build reads binary content and writes it again; the messages have to survive that
    // unchanged.
    for (const ContentSource &content : MineContent) {
        const auto before = parseBinary(staged + "/" + content.output, content.type);
        const auto after = parseBinary(output + "/" + content.output, content.type);
        QVERIFY2(before && after, content.output);
        QVERIFY(google::protobuf::util::MessageDifferencer::Equals(*before, *after));
    }
    QCOMPARE(readFile(output + "/art/props/crate.png"), readFile(staged + "/art/props/crate.png"));

    // Up to date by the archive's own time: a second run writes nothing.
    MessageCapture capture;
    QVERIFY(BuildContentPack(workPath("zips/Mine.zip"), output, options));
    QVERIFY(!capture.contains("compiling:"));
    QVERIFY(!capture.contains("copying:"));

    // An archive inside the output folder is refused like a source folder.
    QVERIFY(!BuildContentPack(workPath("zips/Mine.zip"), workPath("zips"), options));
    QVERIFY(capture.contains("lie inside one another"));
    QVERIFY(QFileInfo::exists(workPath("zips/Mine.zip")));
}

// Runs the tests without a graphical application, which QImage does not need. The moc file has to
// be included after this because the class with Q_OBJECT is declared in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestContentPackBuild)
#include "tst_contentpackbuild.moc"
