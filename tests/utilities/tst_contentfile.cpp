/*
 * Checks the functions that load, parse and save protobuf messages as text files, binary files and
 * zip archive entries, and the limits on size, nesting and memory. QtTest calls the private slots,
 * and one whose name ends in _data supplies the rows for the test named before that ending. File
 * tests write into one temporary folder, load back through a ContentPackLocation that tells the
 * format and any archive, and look at the message returned. The current file, the error log and
 * the protobuf log handler belong to the whole process, so init() and ProtobufLogCapture reset
 * them around tests.
 */
#include "contentfile.h"
#include "ruravor.pb.h"
#include "zip/unzip.h"
#include "zip/zip.h"

#include <functional>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/text_format.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

using MessagePtr = std::unique_ptr<Message>;

// Sets every required field, recursively, so that the message is initialised.
void fillRequired(Message *message)
{
    const Descriptor *type = message->GetDescriptor();
    const google::protobuf::Reflection *reflection = message->GetReflection();
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor *field = type->field(i);
        if (!field->is_required())
            continue;
        // A required field is singular, so the Set calls of reflection are enough and no Add call
        // is needed. Optional and repeated fields stay unset.
        switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_STRING:
            reflection->SetString(message, field, "x");
            break;
        case FieldDescriptor::CPPTYPE_INT32:
            reflection->SetInt32(message, field, 1);
            break;
        case FieldDescriptor::CPPTYPE_INT64:
            reflection->SetInt64(message, field, 1);
            break;
        case FieldDescriptor::CPPTYPE_BOOL:
            reflection->SetBool(message, field, true);
            break;
        case FieldDescriptor::CPPTYPE_FLOAT:
            reflection->SetFloat(message, field, 1.0f);
            break;
        case FieldDescriptor::CPPTYPE_ENUM:
            // An enum has at least one value, so the first declared one can be taken without a
            // check.
            reflection->SetEnum(message, field, field->enum_type()->value(0));
            break;
        case FieldDescriptor::CPPTYPE_MESSAGE:
            // MutableMessage creates the sub-message inside its parent, which owns it. It counts
            // as present even when it has no required field of its own to fill.
            fillRequired(reflection->MutableMessage(message, field));
            break;
        default:
            // QFAIL marks the test failed and returns from this call only; the callers up the
            // recursion carry on.
            QFAIL("unexpected required field type");
        }
    }
}

// Builds a chain in which each call is the sole argument of the one before: with calls = 3, f0
// holds f1 and f1 holds f2. The loop runs calls - 1 times, so 1 gives f0 alone. The moving pointer
// goes to messages that root owns, so nothing needs freeing.
ruravor::TsCall nestedCall(int calls)
{
    ruravor::TsCall root;
    root.set_functionname("f0");
    ruravor::TsCall *call = &root;
    for (int i = 1; i < calls; ++i) {
        call = call->add_args()->mutable_call_value();
        call->set_functionname("f" + std::to_string(i));
    }
    return root;
}

// WriteOnly truncates, so a test may write the same path again and leave nothing of the longer
// contents before. A short write counts as failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with contents that are not empty.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// For messages with all required fields set. Tests that need an incomplete encoding use
// SerializePartialAsString instead, which leaves out the check for them.
QByteArray binaryOf(const Message &message)
{
    std::string bytes;
    message.SerializeToString(&bytes);
    return QByteArray::fromStdString(bytes);
}

ContentPackLocation binaryLocation()
{
    ContentPackLocation location;
    location.binary = true;
    return location;
}

// Two entries that differ on purpose: one has a size, the other leaves it unset and has a name
// with non-ASCII letters, so a round trip covers both an absent field and UTF-8 text.
ruravor::Manifest sampleManifest()
{
    ruravor::Manifest manifest;
    auto *entry = manifest.add_entries();
    entry->set_name("tiles_crates_big_ne.png");
    entry->set_size(1234);
    manifest.add_entries()->set_name("Übergröße.png");
    return manifest;
}

// One typed loader with its result seen as a plain Message, so that a single test body can drive
// them all. The caller of load owns what it returns.
struct TypedLoader
{
    const char *name;
    std::function<Message *(const QString &, ContentPackLocation)> load;
    const Descriptor *type;
};

// A row of the loader table; the message type comes from the loader's own result type.
template<typename Type>
TypedLoader loaderRow(const char *name, Type *(*load)(const QString &, ContentPackLocation))
{
    // The lambda turns Type * into Message *, which a function pointer cannot do by itself.
    // Default arguments do not travel through a pointer either, so both parameters are always
    // passed.
    return { name,
             [load](const QString &path, ContentPackLocation location) -> Message * {
                 return load(path, location);
             },
             Type::descriptor() };
}

// Built on the first call and kept until the process ends, so references to it and the row names
// made by #fn stay valid. The data function passes only an index, which typedLoaders() looks up
// here again; a loader without a row is not covered by that test.
const std::vector<TypedLoader> &typedLoaderTable()
{
#define ROW(fn, Type) loaderRow<ruravor::Type>(#fn, &fn)
    static const std::vector<TypedLoader> table = {
        ROW(LoadPropDef, PropDef),
        ROW(LoadConversation, Conversation),
        ROW(LoadProjectDef, ProjectDef),
        ROW(LoadItemDef, ItemDef),
        ROW(LoadCharacter, Character),
        ROW(LoadCharacterInstance, CharacterInstance),
        ROW(LoadEquipmentSheet, EquipmentSheet),
        ROW(LoadMapDef, MapDef),
        ROW(LoadSceneDef, SceneDef),
        ROW(LoadAbilityDef, AbilityDef),
        ROW(LoadModeDef, ModeDef),
        ROW(LoadTopic, Topic),
        ROW(LoadObjectiveArchetype, ObjectiveArchetype),
        ROW(LoadStoryDef, StoryDef),
        ROW(LoadAmbienceTemplate, AmbienceTemplate),
        ROW(LoadSubMixGroup, SubMixGroup),
        ROW(LoadPortraitList, PortraitList),
        ROW(LoadHiringSet, HiringSet),
        ROW(LoadNameSet, NameSet),
        ROW(LoadPortraitCodeList, PortraitCodeList),
        ROW(LoadTsLibrary, TsLibrary),
        ROW(LoadCharacterPrefabLibrary, CharacterPrefabLibrary),
        ROW(LoadSoundLibrary, SoundLibrary),
        ROW(LoadAnimationModifierList, AnimationModifierList),
        ROW(LoadBackerPCLibrary, BackerPCLibrary),
        ROW(LoadManifest, Manifest),
        ROW(LoadTotemList, TotemList),
        ROW(LoadCharacterVariant, CharacterVariant),
        ROW(LoadStringList, StringList),
    };
#undef ROW
    return table;
}

struct LogRecord
{
    google::protobuf::LogLevel level;
    QString message;
    // Taken while the message is being logged, since the current file may have moved on by the
    // time a test reads the record.
    QString currentFile;
};
// Global because the protobuf library takes a plain function as its log handler, with no room for
// an object to write to.
QList<LogRecord> protobufLog;

void recordProtobufLog(google::protobuf::LogLevel level, const char *, int,
                       const std::string &message)
{
    protobufLog.append({ level, QString::fromStdString(message), GetCurrentFile() });
}

// Captures the protobuf library's log lines for the scope of a test.
class ProtobufLogCapture
{
public:
    // Starts from an empty list. The list is shared, so a second capture inside the scope of a
    // first would wipe what the first had gathered.
    ProtobufLogCapture()
    {
        protobufLog.clear();
        m_previous = google::protobuf::SetLogHandler(recordProtobufLog);
    }
    // Runs also when a failed QVERIFY returns early from the test, so the handler does not leak
    // into the next one. The records stay in the list until the next capture.
    ~ProtobufLogCapture() { google::protobuf::SetLogHandler(m_previous); }

private:
    google::protobuf::LogHandler *m_previous;
};

} // namespace

class TestContentFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void dataFileExtension();
    void errorLogAndCurrentFile();
    void amplifiedBinaryIsRefused_data();
    void amplifiedBinaryIsRefused();
    void largeOrdinaryBinaryParses();
    void emptyPathLoadsNothing();

    void roundTrip_data();
    void roundTrip();
    void typedLoaders_data();
    void typedLoaders();

    void textParseErrorNamesCurrentFile();
    void textMissingRequiredField();
    void textFileMissing();
    void binaryFileMissing();
    void binaryTrailingGarbage();
    void binaryMissingRequiredField();
    void binaryFileReadAsText();
    void parseProtobufBytes();

    void archiveRoad();
    void archiveEntryNameRepeatsRoot();
    void archiveEntryMissing();
    void archiveWithoutReader();

    void sizeLimit_data();
    void sizeLimit();
    void nestingLimit_data();
    void nestingLimit();

    void saveIntoMissingFolder();
    void saveReplacesFile();
    void saveRefusesUninitialised_data();
    void saveRefusesUninitialised();
    void saveRefusesUninitialisedRethrows();

private:
    // One folder for all the tests of a run, removed with the object. Files stay in it from test
    // to test, so each test needs names of its own.
    QTemporaryDir m_dir;
};

void TestContentFile::initTestCase()
{
    // Points QStandardPaths at its test locations, away from the user's real settings and data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// QtTest calls this before each test and before each data row, so no test sees the log or file
// name left by the one before.
void TestContentFile::init()
{
    SetErrorLog(QString());
    SetCurrentFile(QString());
}

void TestContentFile::dataFileExtension()
{
    QCOMPARE(DataFileExtension(true), QStringLiteral(".bytes"));
    QCOMPARE(DataFileExtension(false), QStringLiteral(".txt"));
}

void TestContentFile::errorLogAndCurrentFile()
{
    QVERIFY(GetErrorLog().isEmpty());
    AppendErrorLog("a\n");
    AppendErrorLog("b\n");
    QCOMPARE(GetErrorLog(), QStringLiteral("a\nb\n"));
    SetErrorLog(QString());
    QVERIFY(GetErrorLog().isEmpty());

    SetCurrentFile("one");
    QCOMPARE(GetCurrentFile(), QStringLiteral("one"));
    // Loads, parses and saves all name their file first; loading never touches the log.
    std::unique_ptr<ruravor::Manifest> missing(
        LoadManifest(m_dir.filePath("none.mf.bytes"), binaryLocation()));
    // A failed load still leaves its path as the current file, so that a message can name the file
    // that was at fault.
    QVERIFY(!missing);
    QCOMPARE(GetCurrentFile(), m_dir.filePath("none.mf.bytes"));
    QVERIFY(GetErrorLog().isEmpty());
}

void TestContentFile::emptyPathLoadsNothing()
{
    SetCurrentFile("previous");
    QVERIFY(!LoadProtobufFile(QString(), ruravor::PropDef::descriptor(), ContentPackLocation()));
    // An empty path replaces the earlier name as well; "previous" must not be blamed for a later
    // error.
    QVERIFY(GetCurrentFile().isEmpty());
    QVERIFY(!LoadPropDef(QString(), binaryLocation()));
}

void TestContentFile::roundTrip_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("text") << false;
    QTest::newRow("binary") << true;
}

void TestContentFile::roundTrip()
{
    QFETCH(bool, binary);
    const ruravor::Manifest manifest = sampleManifest();
    // Each row gets its own folder, so the count of files at the end sees nothing but what this
    // save left.
    const QString folder = m_dir.filePath(binary ? "round-binary" : "round-text");
    const QString path = folder + "/manifest.mf" + DataFileExtension(binary);
    QVERIFY(QDir().mkpath(folder));

    // The third argument asks for text, the opposite of the location's binary flag.
    QVERIFY(SaveProtobufFile(manifest, path, !binary));
    QCOMPARE(GetCurrentFile(), path);
    ContentPackLocation location;
    location.binary = binary;
    const MessagePtr loaded(LoadProtobufFile(path, ruravor::Manifest::descriptor(), location));
    QVERIFY(loaded);
    QCOMPARE(loaded->GetDescriptor(), ruravor::Manifest::descriptor());
    // Messages have no equality operator, so their encodings are compared.
    QCOMPARE(loaded->SerializeAsString(), manifest.SerializeAsString());

    // The file holds exactly the message: the library's printer output, or its encoding.
    std::string expected;
    if (binary)
        manifest.SerializeToString(&expected);
    else
        google::protobuf::TextFormat::PrintToString(manifest, &expected);
    QCOMPARE(readBytes(path), QByteArray::fromStdString(expected));
    // Hidden files are counted too: a temporary file left beside the saved one would make this 2.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestContentFile::typedLoaders_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(typedLoaderTable().size()); ++i)
        QTest::newRow(typedLoaderTable()[i].name) << i;
}

void TestContentFile::typedLoaders()
{
    QFETCH(int, row);
    const TypedLoader &loader = typedLoaderTable()[row];
    const Descriptor *type = loader.type;

    // GetPrototype gives a default instance that the factory keeps; New() makes a fresh message of
    // the same type, which the caller owns.
    const MessagePtr message(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    // SaveProtobufFile refuses a message with required fields missing, so these must be filled
    // before either save.
    fillRequired(message.get());
    // The type name keeps the rows apart in the shared folder, as in PropDef.x.txt and
    // PropDef.x.bytes.
    const QString textPath = m_dir.filePath(QString::fromStdString(type->name()) + ".x.txt");
    const QString binaryPath = m_dir.filePath(QString::fromStdString(type->name()) + ".x.bytes");
    QVERIFY(SaveProtobufFile(*message, textPath, true));
    QVERIFY(SaveProtobufFile(*message, binaryPath, false));

    const MessagePtr fromText(loader.load(textPath, ContentPackLocation()));
    QVERIFY(fromText);
    QCOMPARE(fromText->GetDescriptor(), type);
    const MessagePtr fromBinary(loader.load(binaryPath, binaryLocation()));
    QVERIFY(fromBinary);
    QCOMPARE(fromBinary->GetDescriptor(), type);
    QCOMPARE(fromBinary->SerializeAsString(), message->SerializeAsString());
}

void TestContentFile::textParseErrorNamesCurrentFile()
{
    const QString path = m_dir.filePath("broken.mf.txt");
    QVERIFY(writeBytes(path, "entries { name: \"a\" }\nentries { nam: \"b\" }\n"));
    ProtobufLogCapture capture;
    QVERIFY(!LoadManifest(path));
    // The reason is kept for the log, with the parser's line and column, not printed apart.
    QVERIFY(protobufLog.isEmpty());
    // The position counts from 1 and is that of the token after the unknown name: in the second
    // line "nam" fills columns 11 to 13 and its colon stands at 14.
    QCOMPARE(LastParseError(),
             QStringLiteral("line 2, column 14: Message type \"ruravor.Manifest.Entry\" has no "
                            "field named \"nam\"."));
    QCOMPARE(GetCurrentFile(), path);
    // A file that is not there is no parse failure.
    QVERIFY(!LoadManifest(m_dir.filePath("none.mf.txt")));
    QVERIFY(LastParseError().isEmpty());
}

void TestContentFile::textMissingRequiredField()
{
    // Equipment's prefab_name has a default, yet is missing when not written.
    const QString path = m_dir.filePath("sheet.eq_sht.txt");
    // The empty block is valid syntax, so the load must fail on the missing field and not on the
    // grammar.
    QVERIFY(writeBytes(path, "unique_id: \"s\"\nequipment { }\n"));
    QVERIFY(!LoadEquipmentSheet(path));
    QVERIFY2(LastParseError().contains("prefab_name"), qPrintable(LastParseError()));

    QVERIFY(writeBytes(path, "unique_id: \"s\"\nequipment { prefab_name: \"Pistol\" }\n"));
    std::unique_ptr<ruravor::EquipmentSheet> sheet(LoadEquipmentSheet(path));
    QVERIFY(sheet);
    QCOMPARE(sheet->equipment(0).prefab_name(), std::string("Pistol"));
}

void TestContentFile::textFileMissing()
{
    const QString path = m_dir.filePath("missing.pb.txt");
    // An expected message that never comes fails the test, so this also checks that the message is
    // said, quotes and double spaces included.
    QTest::ignoreMessage(
        QtDebugMsg,
        qPrintable(QStringLiteral("error loading:  \"%1\"  (file not found?)").arg(path)));
    QVERIFY(!LoadPropDef(path));
    QCOMPARE(GetCurrentFile(), path);
}

void TestContentFile::binaryFileMissing()
{
    // From here to the end of the test any warning is a failure: a missing binary file gives null
    // without one.
    QTest::failOnWarning(QRegularExpression(".*"));
    QVERIFY(!LoadPropDef(m_dir.filePath("missing.pb.bytes"), binaryLocation()));
}

void TestContentFile::binaryTrailingGarbage()
{
    const QString path = m_dir.filePath("trailing.mf.bytes");
    // Each 0xff has the bit that says another byte follows, so the tag starting there runs off the
    // end of the data.
    QVERIFY(writeBytes(path, binaryOf(sampleManifest()) + QByteArray("\xff\xff\xff", 3)));
    QVERIFY(!LoadManifest(path, binaryLocation()));
    // An end-group tag stops a parse early: still not the whole file.
    QVERIFY(writeBytes(path, binaryOf(sampleManifest()) + QByteArray("\x0c", 1)));
    // 0x0c is 12: field 1 (12 >> 3) with wire type 4 (12 & 7), which ends a group that was never
    // begun.
    QVERIFY(!LoadManifest(path, binaryLocation()));
    QVERIFY(writeBytes(path, binaryOf(sampleManifest())));
    // The same bytes without a tail load, so it is the tail that caused both refusals.
    QVERIFY(std::unique_ptr<ruravor::Manifest>(LoadManifest(path, binaryLocation())));
}

void TestContentFile::binaryMissingRequiredField()
{
    ruravor::Manifest manifest;
    manifest.add_entries()->set_size(3); // no name
    const QString path = m_dir.filePath("partial.mf.bytes");
    // The partial form writes the entry although its name is missing, which the ordinary
    // serialiser would treat as an error.
    QVERIFY(writeBytes(path, QByteArray::fromStdString(manifest.SerializePartialAsString())));
    ProtobufLogCapture capture;
    QVERIFY(!LoadManifest(path, binaryLocation()));
}

void TestContentFile::binaryFileReadAsText()
{
    // The ending .bytes does not choose the format; the location passed to the loader does.
    const QString path = m_dir.filePath("twin.mf.bytes");
    QVERIFY(writeBytes(path, binaryOf(sampleManifest())));
    ProtobufLogCapture capture;
    QVERIFY(!LoadManifest(path)); // default location: a text file
}

void TestContentFile::parseProtobufBytes()
{
    ProtobufLogCapture capture;
    // No bytes at all would be a valid encoding of a Manifest without entries, so this null is a
    // deliberate refusal of empty input. The given name becomes the current file even so.
    QVERIFY(!ParseProtobufBytes(QByteArray(), "empty", ruravor::Manifest::descriptor()));
    QCOMPARE(GetCurrentFile(), QStringLiteral("empty"));

    ruravor::ProjectDef project;
    project.set_project_id("mine");
    project.set_project_name("Mine");
    project.set_project_version("1");
    std::unique_ptr<ruravor::ProjectDef> parsed(
        ParseProjectDef(binaryOf(project), "Mine.zip/project.cpack.bytes"));
    QVERIFY(parsed);
    QCOMPARE(parsed->project_id(), std::string("mine"));
    QCOMPARE(GetCurrentFile(), QStringLiteral("Mine.zip/project.cpack.bytes"));

    project.clear_project_version();
    // With the third argument set, missing fields must still come back as null; an exception here
    // would fail the test.
    QVERIFY(
        !ParseProjectDef(QByteArray::fromStdString(project.SerializePartialAsString()), "p", true));
    QVERIFY(!ParseProjectDef("garbage", "p"));
}

void TestContentFile::archiveRoad()
{
    const QString archivePath = m_dir.filePath("Pack.zip");
    const QByteArray crate = binaryOf(sampleManifest());
    {
        // The archive is written and closed before the reader below opens it, as the zip's
        // directory is complete only after closeArchive().
        Zip zip;
        QCOMPARE(zip.createArchive(archivePath), Zip::Ok);
        QCOMPARE(zip.addData("Pack/data/props/crate.mf.bytes", crate), Zip::Ok);
        QCOMPARE(zip.addData("data/maps/town.mf.bytes", crate), Zip::Ok);
        QCOMPARE(zip.closeArchive(), Zip::Ok);
    }
    UnZip reader;
    QCOMPARE(reader.openArchive(archivePath), UnZip::Ok);
    ContentPackLocation location;
    location.rootPath = archivePath;
    location.archivePrefix = "Pack/";
    location.zipped = true;
    // The location borrows the reader, which must stay open and outlive each load made through it.
    location.zip = &reader;
    location.binary = false; // not consulted: archive entries are binary

    // One entry lies under the archive prefix and one does not; both must be found by their full
    // name after the archive's path.
    for (const QString &entry : { QStringLiteral("Pack/data/props/crate.mf.bytes"),
                                  QStringLiteral("data/maps/town.mf.bytes") }) {
        const QString path = archivePath + "/" + entry;
        std::unique_ptr<ruravor::Manifest> manifest(LoadManifest(path, location));
        QVERIFY2(manifest, qPrintable(entry));
        QCOMPARE(manifest->entries_size(), 2);
        QCOMPARE(GetCurrentFile(), path);
    }
    QVERIFY(reader.isOpen()); // the location never closes the registry's reader
}

void TestContentFile::archiveEntryNameRepeatsRoot()
{
    // The archive's own path occurs again inside the entry name: only the leading root is
    // taken off.
    const QString archivePath = m_dir.filePath("Twice.zip");
    // With the archive at /t/Twice.zip the path loaded is
    // /t/Twice.zip/Twice/t/Twice.zip/crate.mf.bytes. Taking the root out wherever it occurs would
    // leave Twice/crate.mf.bytes, which is not in the archive.
    const QString entry = "Twice" + archivePath + "/crate.mf.bytes";
    {
        Zip zip;
        QCOMPARE(zip.createArchive(archivePath), Zip::Ok);
        QCOMPARE(zip.addData(entry, binaryOf(sampleManifest())), Zip::Ok);
        QCOMPARE(zip.closeArchive(), Zip::Ok);
    }
    UnZip reader;
    QCOMPARE(reader.openArchive(archivePath), UnZip::Ok);
    ContentPackLocation location;
    location.rootPath = archivePath;
    location.zipped = true;
    location.zip = &reader;
    QVERIFY(std::unique_ptr<ruravor::Manifest>(LoadManifest(archivePath + "/" + entry, location)));
}

void TestContentFile::archiveEntryMissing()
{
    const QString archivePath = m_dir.filePath("Small.zip");
    {
        Zip zip;
        QCOMPARE(zip.createArchive(archivePath), Zip::Ok);
        QCOMPARE(zip.addData("a.mf.bytes", binaryOf(sampleManifest())), Zip::Ok);
        QCOMPARE(zip.closeArchive(), Zip::Ok);
    }
    UnZip reader;
    QCOMPARE(reader.openArchive(archivePath), UnZip::Ok);
    ContentPackLocation location;
    location.rootPath = archivePath;
    location.zipped = true;
    location.zip = &reader;
    // The archive itself opens, so the warning must name the entry that could not be read.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unable to read file.*b\\.mf\\.bytes"));
    QVERIFY(!LoadManifest(archivePath + "/b.mf.bytes", location));
}

void TestContentFile::archiveWithoutReader()
{
    // The location says zipped but is given no reader, and no archive exists at its path. The load
    // must warn and give null without relying on the zip pointer.
    ContentPackLocation location;
    location.rootPath = m_dir.filePath("Gone.zip");
    location.zipped = true;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unable to read file.*"));
    QVERIFY(!LoadManifest(location.rootPath + "/a.mf.bytes", location));
}

void TestContentFile::sizeLimit_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("text") << false;
    QTest::newRow("binary") << true;
}

void TestContentFile::sizeLimit()
{
    QFETCH(bool, binary);
    // A sparse file one byte over the limit is refused before it is read.
    const QString path = m_dir.filePath(binary ? "huge.mf.bytes" : "huge.mf.txt");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize() sets the length without writing any data, so the file takes almost no disk
        // space where sparse files are supported. The cast makes the sum 64-bit.
        QVERIFY(file.resize(qint64(kMaxContentFileBytes) + 1));
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("larger than the limit"));
    ContentPackLocation location;
    location.binary = binary;
    QVERIFY(!LoadManifest(path, location));
    QFile::remove(path);
}

void TestContentFile::nestingLimit_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("loads");
    // Each call below the first adds two levels: its argument and the call itself.
    QTest::newRow("text, 100 levels") << false << 51 << true;
    // The levels are 2 * (calls - 1): 51 calls give 100 and 52 give 102. They rise in twos, so 102
    // is the nearest count above 100 that nestedCall() can make.
    QTest::newRow("text, 102 levels") << false << 52 << false;
    QTest::newRow("binary, 100 levels") << true << 51 << true;
    QTest::newRow("binary, 102 levels") << true << 52 << false;
    QTest::newRow("binary, 2000 levels") << true << 1001 << false;
    QTest::newRow("text, 2000 levels") << false << 1001 << false;
}

void TestContentFile::nestingLimit()
{
    QFETCH(bool, binary);
    QFETCH(int, calls);
    QFETCH(bool, loads);
    const ruravor::TsCall call = nestedCall(calls);
    const QString path = m_dir.filePath(QStringLiteral("deep%1%2").arg(calls).arg(binary));
    if (binary) {
        // Written without SaveProtobufFile, so that only the loader can be what refuses the depth.
        // The file name has no ending, and the format comes from the location alone.
        QVERIFY(writeBytes(path, binaryOf(call)));
    } else {
        std::string text;
        QVERIFY(google::protobuf::TextFormat::PrintToString(call, &text));
        QVERIFY(writeBytes(path, QByteArray::fromStdString(text)));
    }
    ContentPackLocation location;
    location.binary = binary;
    ProtobufLogCapture capture;
    const MessagePtr loaded(LoadProtobufFile(path, ruravor::TsCall::descriptor(), location));
    QCOMPARE(bool(loaded), loads);
}

void TestContentFile::saveIntoMissingFolder()
{
    const QString textPath = m_dir.filePath("nowhere/a.mf.txt");
    // A text save that cannot open its file says so as a debug message; the binary save further
    // down must give no warning.
    QTest::ignoreMessage(
        QtDebugMsg, qPrintable(QStringLiteral("\"Error opening %1 for write\"").arg(textPath)));
    QVERIFY(!SaveProtobufFile(sampleManifest(), textPath, true));
    // The operating system's reason, for the box that tells the user.
    QVERIFY2(LastSaveError().contains(QLatin1String("No such file")), qPrintable(LastSaveError()));

    QTest::failOnWarning(QRegularExpression(".*"));
    QVERIFY(!SaveProtobufFile(sampleManifest(), m_dir.filePath("nowhere/a.mf.bytes"), false));
    // A failed save does not create the folder that was missing.
    QVERIFY(!QFileInfo::exists(m_dir.filePath("nowhere")));
}

void TestContentFile::saveReplacesFile()
{
    const QString path = m_dir.filePath("replace.mf.bytes");
    QVERIFY(writeBytes(path, QByteArray(4096, 'x')));
    ruravor::Manifest small;
    small.add_entries()->set_name("a");
    QVERIFY(SaveProtobufFile(small, path, false));
    QCOMPARE(readBytes(path), binaryOf(small)); // nothing of the longer old file is left
    // The pattern keeps out the files of other tests in the shared folder; a leftover whose name
    // starts with "replace" would raise the count.
    QCOMPARE(QDir(m_dir.path()).entryList({ "replace*" }, QDir::Files | QDir::Hidden).size(), 1);
}

void TestContentFile::saveRefusesUninitialised_data()
{
    QTest::addColumn<bool>("asText");
    QTest::newRow("text") << true;
    QTest::newRow("binary") << false;
}

void TestContentFile::saveRefusesUninitialised()
{
    QFETCH(bool, asText);
    const QString path = m_dir.filePath(asText ? "kept.mf.txt" : "kept.mf.bytes");
    QVERIFY(writeBytes(path, "old contents"));

    ruravor::Manifest manifest;
    manifest.add_entries()->set_size(7); // its required name is missing
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not saved.*entries\\[0\\]\\.name"));
    QVERIFY(!SaveProtobufFile(manifest, path, asText));
    // The check for required fields has to come before the target is opened for writing, or the
    // refused save would already have emptied the old file.
    QCOMPARE(readBytes(path), QByteArray("old contents"));
    QCOMPARE(GetCurrentFile(), path);
}

void TestContentFile::saveRefusesUninitialisedRethrows()
{
    const QString path = m_dir.filePath("thrown.pb.bytes");
    // Left wholly unset, so its required fields are missing.
    ruravor::ScratchpadDef scratchpad;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not saved.*"));
    bool thrown = false;
    try {
        // The fourth argument turns the refusal into an exception. The warning is still given
        // first, as the expected message above demands.
        SaveProtobufFile(scratchpad, path, false, true);
    } catch (const google::protobuf::FatalException &e) {
        // Set before the check below it, since a failed QVERIFY returns at once. Without the flag,
        // a save that threw nothing would pass unnoticed.
        thrown = true;
        QVERIFY(QString::fromStdString(e.message()).contains("missing required fields"));
    }
    QVERIFY(thrown);
    QVERIFY(!QFileInfo::exists(path));
}

namespace {

// Encodes a number as protobuf does, seven bits to a byte with the lowest first, and 0x80 set on
// each byte but the last. 300 gives ac 02: 300 & 0x7f is 0x2c, with 0x80 it is 0xac, and 300 >> 7
// is 2. Zero skips the loop and still gives one byte, 00.
QByteArray varint(quint64 value)
{
    QByteArray bytes;
    while (value >= 0x80) {
        bytes += char((value & 0x7f) | 0x80);
        value >>= 7;
    }
    bytes += char(value);
    return bytes;
}

} // namespace

void TestContentFile::amplifiedBinaryIsRefused_data()
{
    // Two bytes per message the parser would create: at the size limit, and well below it.
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("bytes");
    // Looked up by name, so the payload follows the schema if the field's number changes.
    const int props = ruravor::MapDef::descriptor()->FindFieldByName("props")->number();
    // The unit is a tag, the field number shifted by 3 with wire type 2 for length-delimited data,
    // and then a length of 0. A field number 5 would give 5 << 3 | 2 = 42, the bytes 2a 00. At two
    // bytes each, 64 MiB holds 33,554,432 such messages.
    QTest::newRow("empty sub-messages, 64 MiB")
        << varint(quint64(props) << 3 | 2) + varint(0) << 64 * 1024 * 1024;
    QTest::newRow("empty sub-messages, 24 MiB")
        << varint(quint64(props) << 3 | 2) + varint(0) << 24 * 1024 * 1024;
}

void TestContentFile::amplifiedBinaryIsRefused()
{
    QFETCH(QByteArray, unit);
    QFETCH(int, bytes);
    // The division rounds down, so the payload holds whole units and cannot fail merely for being
    // cut off in the middle of one.
    const QByteArray payload = unit.repeated(bytes / unit.size());
    std::unique_ptr<google::protobuf::Message> message(
        ParseProtobufBytes(payload, "big.qvm.bytes", ruravor::MapDef::descriptor()));
    QVERIFY(!message);
    QVERIFY2(LastParseError().contains("MiB of memory"), qPrintable(LastParseError()));
    // This is the peak of the process and never falls, so it also counts earlier tests and rows
    // and the payload itself, up to 64 MiB.
    rusage usage;
    QCOMPARE(getrusage(RUSAGE_SELF, &usage), 0);
    // ru_maxrss counts KiB: the whole test process stays well below half a GiB.
    QVERIFY2(usage.ru_maxrss < 512 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
}

// The counterpart of amplifiedBinaryIsRefused(): many small messages with real contents must not
// be taken for an amplified file. Each of the 20000 props brings a gridpoint, so the parser
// creates 40000 sub-messages.
void TestContentFile::largeOrdinaryBinaryParses()
{
    ruravor::MapDef map;
    map.set_name("Big");
    for (int i = 0; i < 20000; ++i) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name("crate_" + std::to_string(i));
        prop->mutable_gridpoint()->set_x(float(i % 100));
        prop->set_orientation(ruravor::ORIENTATION_N);
    }
    const std::string bytes = map.SerializeAsString();
    // Guards the test's own premise that the input is large. The names alone make at least 20000 *
    // 7 = 140000 bytes, against 65536.
    QVERIFY(bytes.size() > 64 * 1024);
    std::unique_ptr<google::protobuf::Message> message(ParseProtobufBytes(
        QByteArray::fromStdString(bytes), "big.qvm.bytes", ruravor::MapDef::descriptor()));
    QVERIFY2(message, qPrintable(LastParseError()));
    QCOMPARE(message->SerializeAsString(), bytes);
}

QTEST_GUILESS_MAIN(TestContentFile)
#include "tst_contentfile.moc"
