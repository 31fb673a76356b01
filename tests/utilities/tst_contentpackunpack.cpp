/*
 * Checks that unpacking turns a built pack, from a folder or a zip archive, back into lower-case
 * text files, and that it writes nowhere but below the destination. One sample pack is written and
 * zipped at the start and then serves as read-only input, with its in-memory messages as the
 * expected result. A test registers and indexes its source first, calls UnpackContentPack, and
 * then compares the files on disk, the error log and what the recording reporter received. The
 * registry, file index, reporter and error log are shared by the whole process, so the first three
 * are reset before each test and the log is set where its earlier content matters.
 */
#include "contentfile.h"
#include "contentpackbuildoptions.h"
#include "contentpackregistry.h"
#include "contentpackunpack.h"
#include "editorcontext.h"
#include "fileoperations.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "testfiles.h"
#include "zip/unzip.h"
#include "zip/zip.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using google::protobuf::Message;

// Creates missing parent folders, so callers can name deep paths directly. A failed open ends this
// helper but not the test that called it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file, so compare with
// content that is not empty.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below folder, relative to it, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden files are included so that stray ones show up as well. Links to files are listed, but
    // linked folders are not entered, as the iterator is not told to follow links.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Keeps what the unpacking reports so a test can compare it afterwards. The third text of an error
// box is dropped; the tests compare title and heading, joined by a bar.
struct RecordingReporter : HeadlessReporter
{
    void beginProgress(const QString &label, int maximum, bool cancelable) override
    {
        progressLabel = label;
        progressMaximum = maximum;
        progressCancelable = cancelable;
    }
    void setProgress(int value) override { progressValue = value; }
    void errorBox(const QString &title, const QString &heading, const QString &) override
    {
        errors << title + "|" + heading;
    }

    QString progressLabel;
    // The starting values differ from what a proper run reports (a maximum of zero or more, not
    // cancelable), so a missing call to beginProgress cannot pass for a correct one.
    int progressMaximum = -1;
    bool progressCancelable = true;
    int progressValue = -1;
    QStringList errors;
};

// The content files of a built pack, by their paths in it, with the messages they hold.
struct BuiltPack
{
    // Held by shared pointer, so copying a BuiltPack shares the messages instead of duplicating
    // them.
    QList<QPair<QString, std::shared_ptr<Message>>> contentFiles;
    QMap<QString, QByteArray> otherFiles;
};

// Builds a message of type T from protobuf text. Text that does not parse is a mistake in the test
// itself, so it aborts the run instead of failing one test.
template<class T> std::shared_ptr<Message> message(const char *text)
{
    auto result = std::make_shared<T>();
    if (!google::protobuf::TextFormat::ParseFromString(text, result.get()))
        qFatal("bad fixture: %s", text);
    return result;
}

// Gives the same content at each call: once to write the pack to disk and again as the expected
// result, so the two cannot drift apart.
BuiltPack builtPack()
{
    BuiltPack pack;
    // One path has capitals, Data/Items/Big_Gun.item.bytes, to show that unpacking lower-cases
    // names. The files cover several message types, since each has to be recognised from its name
    // before it can become text.
    pack.contentFiles = {
        { "project.cpack.bytes",
          message<ruravor::ProjectDef>("project_id: \"mine\" project_name: \"Mine\" "
                                       "project_version: \"2\" read_only: true") },
        { "data/props/crate_a.pb.bytes",
          message<ruravor::PropDef>("ui_name: \"Crate\" ui_tag: \"wood\" views { "
                                    "orientation: ORIENTATION_E }") },
        { "data/maps/town.qvm.bytes",
          message<ruravor::MapDef>("name: \"town\" props { name: \"crate_a\" gridPoint { x: 2 "
                                   "y: 0.5 } orientation: ORIENTATION_S }") },
        { "Data/Items/Big_Gun.item.bytes", message<ruravor::ItemDef>("id: \"big_gun\"") },
        { "data/manifest.mf.bytes",
          message<ruravor::Manifest>("entries { name: \"town.qvm.bytes\" size: 40 }") },
    };
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // These files hold no protobuf messages and must come out byte for byte. The length is passed
    // for the second one because its bytes are raw data and not a C string.
    pack.otherFiles = { { "art/props/crate_a.png", png },
                        { "resources/locale/de/strings.mo", QByteArray("\x95\x04\x12\xde", 4) } };
    return pack;
}

// Content files are written in binary form, which is what their .bytes names promise; the other
// files are written unchanged.
void writePack(const QString &root, const BuiltPack &pack)
{
    for (const auto &file : pack.contentFiles)
        writeBytes(root + "/" + file.first,
                   QByteArray::fromStdString(file.second->SerializeAsString()));
    for (auto it = pack.otherFiles.cbegin(); it != pack.otherFiles.cend(); ++it)
        writeBytes(root + "/" + it.key(), it.value());
}

// Registers and indexes a pack as the main window does when it opens it.
void loadPack(const QString &root, const QString &id, const QString &prefix = {})
{
    // The ending .zip alone decides whether a reader is opened; without one, the reader stays null
    // and the pack is registered as a folder.
    const bool zipped = root.endsWith(".zip");
    UnZip *reader = nullptr;
    if (zipped) {
        reader = new UnZip;
        QCOMPARE(reader->openArchive(root), UnZip::Ok);
    }
    // For the archive this gives .../Mine.zip/Mine/project.cpack.bytes: the archive's path, the
    // pack's folder inside it and the file. For a folder the prefix is empty and drops out.
    RegisterContentPack(ContentPackRegistry(), id, id, root + "/" + prefix + "project.cpack.bytes",
                        root, prefix, true, false, reader);
    IndexContentPackFiles(root, root, id, true, zipped);
}

} // namespace

class TestContentPackUnpack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void unpackBuiltPack_data();
    void unpackBuiltPack();
    void hostileArchive();
    void linksInTheDestination_data();
    void linksInTheDestination();
    void unreadableText();
    void refused_data();
    void refused();

private:
    QTemporaryDir m_dir;
    RecordingReporter m_reporter;
};

// The sample pack is made once and shared, so no test may change anything in built/Mine or its
// archive. The home and the current directory are moved into the temporary folder to keep files
// that are written by default in there too.
void TestContentPackUnpack::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporaryHome(m_dir.path());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    writePack(m_dir.path() + "/built/Mine", builtPack());
    QVERIFY(ZipFolder(m_dir.path() + "/built/Mine", m_dir.path() + "/built/Mine.zip"));
}

// The reporter is a member of this object, so the global pointer to it must be dropped before the
// object goes away.
void TestContentPackUnpack::cleanupTestCase()
{
    ClearContentPackRegistry(ContentPackRegistry());
    Reporter::setInstance(nullptr);
    EditorContext::setInstance(nullptr);
}

// Starts each row with no packs, no indexed files and a blank reporter. The index needs this
// because the tests load different packs and the progress maximum is compared with its size.
void TestContentPackUnpack::init()
{
    ClearContentPackRegistry(ContentPackRegistry());
    ProjectFileIndex::instance()->clearFiles();
    m_reporter = RecordingReporter();
    Reporter::setInstance(&m_reporter);
}

void TestContentPackUnpack::unpackBuiltPack_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("prefix"); // the pack's folder inside an archive
    // The zipped pack keeps its own folder inside the archive, so its files are unpacked below
    // mine/ in the destination, whereas the plain folder's files land directly in it.
    QTest::newRow("zipped build") << "/built/Mine.zip"
                                  << "Mine/";
    QTest::newRow("built folder") << "/built/Mine"
                                  << "";
}

void TestContentPackUnpack::unpackBuiltPack()
{
    QFETCH(QString, source);
    QFETCH(QString, prefix);
    source.prepend(m_dir.path());
    loadPack(source, "mine", prefix);
    // Another loaded pack whose name begins with the source's stays out of it.
    writePack(
        m_dir.path() + "/built/Mine2",
        { { { "data/items/other.item.bytes", message<ruravor::ItemDef>("id: \"x\"") } }, {} });
    loadPack(m_dir.path() + "/built/Mine2", "mine2");

    const QString destination = m_dir.path() + "/unpacked/" + QTest::currentDataTag();
    ContentPackBuildOptions options;
    options.validate = false;
    options.showDialogs = true;
    options.verbosity = 1;
    const BuiltPack pack = builtPack();
    // A second run replaces what the first wrote.
    for (int run = 0; run < 2; ++run) {
        // Old text in the log must be gone after a successful run, which shows that unpacking
        // clears the log itself.
        SetErrorLog("from an earlier run");
        QVERIFY(UnpackContentPack(source, destination, options));
        QCOMPARE(GetErrorLog(), QString());
        QVERIFY(m_reporter.errors.isEmpty());
    }
    QCOMPARE(m_reporter.progressLabel, "Unpacking Content Pack...\n" + source);
    // Progress counts the entire index, which also holds the files of Mine2, and not just the
    // files that get unpacked.
    QCOMPARE(m_reporter.progressMaximum, ProjectFileIndex::instance()->size());
    QVERIFY(!m_reporter.progressCancelable);
    QCOMPARE(m_reporter.progressValue, m_reporter.progressMaximum);

    const QString root = destination + "/" + prefix.toLower();
    QStringList expected;
    for (const auto &file : pack.contentFiles) {
        // Data/Items/Big_Gun.item.bytes is expected as data/items/big_gun.item.txt. The content is
        // compared as messages, since text and binary forms of one message share no bytes.
        QString name = file.first.toLower();
        name.replace(".bytes", ".txt");
        expected << prefix.toLower() + name;
        const std::unique_ptr<Message> unpacked(
            LoadProtobufFile(root + name, file.second->GetDescriptor()));
        QVERIFY2(unpacked, qPrintable(name));
        QVERIFY2(google::protobuf::util::MessageDifferencer::Equals(*file.second, *unpacked),
                 qPrintable(name));
    }
    for (auto it = pack.otherFiles.cbegin(); it != pack.otherFiles.cend(); ++it) {
        expected << prefix.toLower() + it.key();
        QCOMPARE(readBytes(root + it.key()), it.value());
    }
    expected.sort();
    // Comparing the complete sorted list catches surplus files as well as missing ones.
    QCOMPARE(filesBelow(destination), expected);
    // If the source path were cut off without minding the separator, built/Mine2/data would end up
    // in the destination's name followed by 2/data.
    QVERIFY(!QFileInfo::exists(destination + "2"));
}

void TestContentPackUnpack::linksInTheDestination_data()
{
    // A link made in the destination before the unpacking (below it, to a file or a folder
    // outside it), the files it must refuse and the files it must write as plain files.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("linked content file")
        << "data/props/crate_a.pb.txt"
        << "outside/keep.txt" << 0 << QStringList({ "data/props/crate_a.pb.txt" });
    QTest::newRow("linked plain file")
        << "art/props/crate_a.png"
        << "outside/keep.txt" << 0 << QStringList({ "art/props/crate_a.png" });
    // The crate's path leads through the link, so that one file is refused, while the map in
    // data/maps is still written.
    QTest::newRow("linked folder") << "data/props"
                                   << "outside" << 1 << QStringList({ "data/maps/town.qvm.txt" });
    // Here the link stands two levels above art/props/crate_a.png, so checking just the file's own
    // folder would not be enough.
    QTest::newRow("linked folder above")
        << "art"
        << "outside" << 1 << QStringList({ "data/props/crate_a.pb.txt" });
}

// A link in the place of a file is replaced by a plain file; a link in the place of a folder makes
// the files below it refused. In both cases the link's target must keep its content.
void TestContentPackUnpack::linksInTheDestination()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(int, refused);
    QFETCH(QStringList, written);
    const QString source = m_dir.path() + "/built/Mine";
    loadPack(source, "mine");
    const QString work = m_dir.path() + "/links/" + QTest::currentDataTag();
    const QString destination = work + "/unpacked";
    writeBytes(work + "/outside/keep.txt", "outside");
    // Just the parent of the link is created, because QFile::link fails if something already has
    // the link's name.
    QVERIFY(QDir().mkpath(QFileInfo(destination + "/" + link).path()));
    QVERIFY(QFile::link(work + "/" + target, destination + "/" + link));

    ContentPackBuildOptions options;
    options.verbosity = -1;
    SetErrorLog(QString());
    // One refusal makes the whole call return false, yet the remaining files are still unpacked,
    // as the checks on written show.
    QCOMPARE(UnpackContentPack(source, destination, options), refused == 0);
    QCOMPARE(GetErrorLog().count("Refused to unpack"), refused);
    QCOMPARE(filesBelow(work + "/outside"), QStringList({ "keep.txt" }));
    QCOMPARE(readBytes(work + "/outside/keep.txt"), QByteArray("outside"));
    for (const QString &file : written) {
        const QFileInfo info(destination + "/" + file);
        // isFile follows links, so it would be true for a link to a file as well; the second
        // condition is what tells a plain file apart.
        QVERIFY2(info.isFile() && !info.isSymLink(), qPrintable(file));
    }
}

// Of the five entries one is ordinary. The others try a leading "..", an absolute path, a climb
// that begins inside the pack's folder, and the same climb with backslashes; each must be refused
// and counted by itself.
void TestContentPackUnpack::hostileArchive()
{
    const QString archive = m_dir.path() + "/hostile/Evil.zip";
    QVERIFY(QDir().mkpath(m_dir.path() + "/hostile"));
    Zip zip;
    QCOMPARE(zip.createArchive(archive), Zip::Ok);
    for (const char *name : { "Evil/art/ok.png", "../evil.txt", "/abs.txt", "Evil/../../up.txt",
                              "Evil/..\\..\\back.txt" })
        QCOMPARE(zip.addData(name, "payload"), Zip::Ok);
    QCOMPARE(zip.closeArchive(), Zip::Ok);
    loadPack(archive, "evil", "Evil/");

    const QString destination = m_dir.path() + "/hostile/out/dest";
    // Taken after the archive is written and before unpacking, so that the one permitted file is
    // the sole difference afterwards.
    const QStringList before = filesBelow(m_dir.path());
    ContentPackBuildOptions options;
    options.showDialogs = true;
    QVERIFY(!UnpackContentPack(archive, destination, options));

    // Only the harmless entry is written, and nothing at all outside the destination.
    QCOMPARE(filesBelow(destination), QStringList { "evil/art/ok.png" });
    QStringList after = filesBelow(m_dir.path());
    after.removeAll("hostile/out/dest/evil/art/ok.png");
    QCOMPARE(after, before);
    // The root folder lies outside the temporary folder and is not part of the file lists, so it
    // needs its own check.
    QVERIFY(!QFile::exists("/abs.txt"));

    QCOMPARE(GetErrorLog().count("Refused to unpack a file whose name leads outside the "
                                 "destination folder: "),
             4);
    QVERIFY(GetErrorLog().contains(archive + "/../evil.txt"));
    // Four refusals lead to a single box at the end that gives their number.
    QCOMPARE(m_reporter.errors,
             QStringList { "Content Pack Unpack Failed|The Content Pack unpacking process for "
                           + archive + " failed with 4 error(s)." });
}

// Binary parsing keeps unknown fields, but there is no name for them in text form. Such a file
// must be reported and left out, not written in a form that loses the field or cannot be read
// back.
void TestContentPackUnpack::unreadableText()
{
    // A topic written by a newer schema: a field this editor does not know.
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("lore");
    QByteArray bytes = QByteArray::fromStdString(topic.SerializeAsString());
    // The key is 101 * 8 + 0 = 808. As a varint its low seven bits are 0x28, sent as 0xa8 with the
    // continuation bit, followed by 808 / 128 = 6.
    bytes += QByteArray("\xa8\x06\x07", 3); // field 101, varint 7
    const QString source = m_dir.path() + "/newer";
    writeBytes(source + "/data/topics/lore.topic.bytes", bytes);
    writeBytes(source + "/data/topics/known.topic.bytes",
               QByteArray::fromStdString(topic.SerializeAsString()));
    // No project file was written for this pack; registering and indexing it is enough for its
    // topics to be unpacked.
    loadPack(source, "newer");

    const QString destination = m_dir.path() + "/unpacked/newer";
    ContentPackBuildOptions options;
    SetErrorLog(QString());
    QVERIFY(!UnpackContentPack(source, destination, options));
    // The topic that can be read is still written, and the failed one leaves no file behind.
    QCOMPARE(filesBelow(destination), QStringList { "data/topics/known.topic.txt" });
    QVERIFY(GetErrorLog().contains(source + "/data/topics/lore.topic.bytes"));
}

void TestContentPackUnpack::refused_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("warning");
    QTest::newRow("missing source") << "/missing"
                                    << "/unpacked/refused"
                                    << "error: cannot read input directory \"<source>\"";
    // The destination differs from the source by a trailing slash, and the expected warning shows
    // both without it, so the paths are brought to one form before they are compared.
    QTest::newRow("destination is the source") << "/built/Mine"
                                               << "/built/Mine/"
                                               << "error determining paths for build process, "
                                                  "inpath = \"<source>\" outpath = \"<source>\"";
    // project.cpack.bytes is a file, so no folder can be created below it.
    QTest::newRow("destination cannot be made")
        << "/built/Mine"
        << "/built/Mine/project.cpack.bytes/x"
        << "error: cannot create output directory: \"<destination>\"";
}

// These calls are turned down before any work starts: no file appears or changes its name, and
// even the earlier error log stays, unlike in a run that begins and then fails.
void TestContentPackUnpack::refused()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, warning);
    source.prepend(m_dir.path());
    destination.prepend(m_dir.path());
    loadPack(m_dir.path() + "/built/Mine", "mine");
    const QStringList before = filesBelow(m_dir.path());

    // The placeholders are filled in after both paths have got the temporary folder in front,
    // because the warning contains the full paths.
    warning.replace("<source>", source).replace("<destination>", destination);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    SetErrorLog("kept");
    QVERIFY(!UnpackContentPack(source, destination, ContentPackBuildOptions()));
    QCOMPARE(filesBelow(m_dir.path()), before);
    QCOMPARE(GetErrorLog(), QString("kept"));
}

// QImage works without a GUI application, so the PNG in the sample pack does not need one.
QTEST_GUILESS_MAIN(TestContentPackUnpack)
#include "tst_contentpackunpack.moc"
