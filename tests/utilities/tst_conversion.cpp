/*
 * Exercises the conversion of protobuf messages between text and binary files, in both directions
 * and down the failure paths. Each test writes a source into its own temporary folder, calls
 * SaveProtobufAsBinary or SaveProtobufAsText, then judges the call by its return value, the output
 * on disk, the accumulated error log and, where it matters, the warning boxes. The error log, the
 * reporter instance, the file index and the list of packs in use are global, so init and cleanup
 * put them back around each run, and a test that makes several failing calls clears the log
 * between them.
 */
#include "contentfile.h"
#include "contentpackdependencies.h"
#include "contentpackregistry.h"
#include "conversiondispatch.h"
#include "projectfileindex.h"
#include "protobufconverters.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "schemapool.h"
#include "testfiles.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/message_differencer.h>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::util::MessageDifferencer;

namespace {

// Stands in for the real reporter and keeps each warning as "title: text", so that a test can
// compare the exact boxes a conversion raised, including that there were none.
class RecordingReporter : public HeadlessReporter
{
public:
    void warningBox(const QString &title, const QString &text) override
    {
        boxes.append(title + ": " + text);
    }
    QStringList boxes;
};

// The pool gives null for a name it does not know, so a caller that cannot be sure of the name
// checks the result first.
const Descriptor *typeNamed(const QString &fullName)
{
    return SchemaPool()->FindMessageTypeByName(fullName.toStdString());
}

// Sets every field of the message, two elements of every repeated field, enums to their last
// value, texts that need escaping; messages below the third level only get their required fields.
void fill(Message *message, int depth = 0)
{
    const Descriptor *descriptor = message->GetDescriptor();
    const auto *reflection = message->GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor *field = descriptor->field(i);
        // Depth counts from 0, so levels 0 to 2 are filled completely. This stops the recursion
        // for a type that contains itself through optional or repeated fields. Required fields are
        // still set further down, because a message without them is not initialized and could not
        // be parsed back.
        if (depth >= 3 && !field->is_required())
            continue;
        // Two elements with mostly different values make a lost, merged or reordered element show
        // up in the comparison.
        const int count = field->is_repeated() ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            const bool add = field->is_repeated();
            switch (field->cpp_type()) {
            case FieldDescriptor::CPPTYPE_MESSAGE:
                fill(add ? reflection->AddMessage(message, field)
                         : reflection->MutableMessage(message, field),
                     depth + 1);
                break;
            case FieldDescriptor::CPPTYPE_STRING: {
                // The quote, the line break and the two-byte UTF-8 letter must survive escaping in
                // the text form. The last letter, a or b, tells the two elements of a repeated
                // field apart.
                const std::string text =
                    "text \"" + field->name() + "\" \xc3\xbc\n" + char('a' + k);
                add ? reflection->AddString(message, field, text)
                    : reflection->SetString(message, field, text);
                break;
            }
            case FieldDescriptor::CPPTYPE_INT32:
                add ? reflection->AddInt32(message, field, -7 - k)
                    : reflection->SetInt32(message, field, -7);
                break;
            case FieldDescriptor::CPPTYPE_INT64:
                // 1LL << 40 does not fit in 32 bits, so a value cut short on the way would no
                // longer compare equal.
                add ? reflection->AddInt64(message, field, 1LL << 40)
                    : reflection->SetInt64(message, field, 1LL << 40);
                break;
            case FieldDescriptor::CPPTYPE_UINT32:
                add ? reflection->AddUInt32(message, field, 9u + k)
                    : reflection->SetUInt32(message, field, 9u);
                break;
            case FieldDescriptor::CPPTYPE_UINT64:
                add ? reflection->AddUInt64(message, field, 1ULL << 50)
                    : reflection->SetUInt64(message, field, 1ULL << 50);
                break;
            case FieldDescriptor::CPPTYPE_FLOAT:
                add ? reflection->AddFloat(message, field, 1.5f + k)
                    : reflection->SetFloat(message, field, 1.5f);
                break;
            case FieldDescriptor::CPPTYPE_DOUBLE:
                // 0.1 has no exact binary form, so the text only reads back equal if it is printed
                // with enough digits. The float value 1.5 is exact.
                add ? reflection->AddDouble(message, field, 0.1 + k)
                    : reflection->SetDouble(message, field, 0.1);
                break;
            case FieldDescriptor::CPPTYPE_BOOL:
                // A single bool gets the opposite of its default, since a lost field would
                // otherwise read back as the same value. A repeated one gets true, then false.
                add ? reflection->AddBool(message, field, k == 0)
                    : reflection->SetBool(message, field, !field->default_value_bool());
                break;
            case FieldDescriptor::CPPTYPE_ENUM: {
                const auto *values = field->enum_type();
                // Counts back from the last value and stops at the first: with three values the
                // elements get index 2 and then 1, while with a single value both get index 0.
                const auto *value = values->value(std::max(0, values->value_count() - 1 - k));
                add ? reflection->AddEnum(message, field, value)
                    : reflection->SetEnum(message, field, value);
                break;
            }
            }
        }
    }
}

// The generated factory only makes messages for descriptors of the compiled-in schema and gives a
// null prototype for others, so the type has to come from there. The caller owns the new message.
std::unique_ptr<Message> newMessage(const Descriptor *type)
{
    return std::unique_ptr<Message>(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
}

// Marks the source of SaveProtobufAsText as binary. A default ContentPackLocation makes the same
// call read its source as text, as binaryToTextOfATextPack shows.
ContentPackLocation binaryLocation()
{
    ContentPackLocation location;
    location.binary = true;
    return location;
}

// Indexes the folder as the content pack "mine", the one pack in use.
void indexPack(const QString &root)
{
    // Both the index and the pack list are emptied first, because textToBinaryValidation calls
    // this a second time in one test and must not see leftovers or add the pack twice.
    ProjectFileIndex::instance()->clearFiles();
    ContentPacksInUse()->clear();
    IndexContentPackFiles(root, root, "mine", false, false);
    AddContentPackInUse(ContentPacksInUse(), "mine", root);
}

} // namespace

// Qt Test runs init and cleanup around every test function, and for functions with a _data partner
// around every row, so rows do not share files or log text.
class TestConversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneTableForEveryDispatch();
    void roundTrip_data();
    void roundTrip();
    void textToBinary();
    void textToBinaryValidation();
    void binaryToTextOfATextPack();
    void failedWrite_data();
    void failedWrite();
    void unknownFields_data();
    void unknownFields();
    void unrecognisedType_data();
    void unrecognisedType();

private:
    // Held by pointer so that init can replace it with a new, empty folder. Resetting it deletes
    // the folder with everything in it.
    std::unique_ptr<QTemporaryDir> dir;
    // Reporter holds a plain pointer to this member between init and cleanup, so it has to be
    // taken back before the object goes.
    RecordingReporter reporter;
};

void TestConversion::initTestCase()
{
    // Redirects the standard locations to test folders, which keeps the user's own settings and
    // data out of the tests.
    QStandardPaths::setTestModeEnabled(true);
}

void TestConversion::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    SetErrorLog(QString());
    reporter.boxes.clear();
    Reporter::setInstance(&reporter);
}

// Undoes the global state that init or the test body set up. It matters for the next row as well
// as the next test: an index left behind would name files of a folder that has been deleted.
void TestConversion::cleanup()
{
    Reporter::setInstance(nullptr);
    ProjectFileIndex::instance()->clearFiles();
    ContentPacksInUse()->clear();
    ClearRequiredContentPackIds();
    SetErrorLog(QString());
    dir.reset();
}

// Every type of the file-type table is converted both ways and validated; string lists,
// which no suffix names, are converted only.
void TestConversion::oneTableForEveryDispatch()
{
    // These are the types that a file suffix can name. They are compared with the conversion table
    // as sets, so the order of the two tables does not matter.
    QSet<const Descriptor *> fileTypes;
    for (const auto &fileType : ProjectFileIndex::instance()->fileTypeTable())
        fileTypes.insert(fileType.type);

    QSet<const Descriptor *> seen;
    for (const ContentType &row : ContentTypeTable()) {
        QVERIFY2(!seen.contains(row.type), row.type->full_name().c_str());
        seen.insert(row.type);
        QVERIFY(row.textToBin && row.binToText);
        // A row has a validator exactly when its type is also in the file-type table, so adding a
        // type to one table but not the other fails here.
        QCOMPARE(row.validate != nullptr, fileTypes.contains(row.type));
        // Compares addresses: the lookup has to return the row in the table itself, not a copy,
        // and the table has to stay in place between calls.
        QCOMPARE(FindContentType(row.type), &row);
    }
    // The two differences together fix the relation: the conversion table holds all the file types
    // plus StringList, and nothing else. A type missing on either side fails one of the two lines.
    QCOMPARE(seen - fileTypes, QSet<const Descriptor *> { ruravor::StringList::descriptor() });
    QVERIFY((fileTypes - seen).isEmpty());
    QVERIFY(!FindContentType(nullptr));
    QVERIFY(!FindContentType(ruravor::ScratchpadDef::descriptor()));
}

void TestConversion::roundTrip_data()
{
    // Rows carry the type's full name, which also labels the row in the test output. roundTrip
    // turns it back into a descriptor with typeNamed.
    QTest::addColumn<QString>("type");
    for (const ContentType &row : ContentTypeTable()) {
        const QString name = QString::fromStdString(row.type->full_name());
        QTest::newRow(qPrintable(name)) << name;
    }
}

// Text -> binary -> text gives back the message of the source, for every convertible type.
void TestConversion::roundTrip()
{
    QFETCH(QString, type);
    const Descriptor *descriptor = typeNamed(type);
    QVERIFY(descriptor);

    std::unique_ptr<Message> original = newMessage(descriptor);
    fill(original.get());
    // Guards the test itself: if fill missed a required field, the parsing further down would fail
    // for a reason that has nothing to do with the conversion.
    QVERIFY(original->IsInitialized());
    std::string text;
    QVERIFY(google::protobuf::TextFormat::PrintToString(*original, &text));

    const QString source = dir->filePath("src/data/thing.txt");
    // Neither this folder nor the one for the text output exists yet, so the conversions succeed
    // only if they create the missing folders, several levels deep.
    const QString binary = dir->filePath("out/data/deep/er/thing.bytes");
    const QString back = dir->filePath("unpacked/a/b/thing.txt");
    QVERIFY(writeFile(source, QByteArray::fromStdString(text)));

    // Validation is off because the filled-in texts name no indexed files, and a dangling
    // reference would stop the conversion. The binary result is checked on its own before it
    // serves as the source of the way back.
    QVERIFY(SaveProtobufAsBinary(source, binary, false, descriptor, ContentPackLocation()));
    std::unique_ptr<Message> built = newMessage(descriptor);
    const QByteArray bytes = readFile(binary);
    QVERIFY(built->ParseFromArray(bytes.constData(), bytes.size()));
    QVERIFY(MessageDifferencer::Equals(*original, *built));

    QVERIFY(SaveProtobufAsText(binary, back, descriptor, binaryLocation()));
    std::unique_ptr<Message> unpacked = newMessage(descriptor);
    QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(back).toStdString(),
                                                          unpacked.get()));
    // Compare with a string report is used here instead of Equals, so that a failure names the
    // fields that differ.
    MessageDifferencer differencer;
    std::string differences;
    differencer.ReportDifferencesToString(&differences);
    QVERIFY2(differencer.Compare(*original, *unpacked), differences.c_str());
    QCOMPARE(GetErrorLog(), QString());
    QVERIFY(reporter.boxes.isEmpty());
}

// Goes through a missing source, two unparsable sources and a good one in turn. The log gathers
// text across calls, so it is emptied before each further step.
void TestConversion::textToBinary()
{
    const Descriptor *topic = ruravor::Topic::descriptor();
    const QString missing = dir->filePath("src/none.topic.txt");
    const QString output = dir->filePath("out/none.topic.bytes");

    QVERIFY(!SaveProtobufAsBinary(missing, output, false, topic, ContentPackLocation()));
    QCOMPARE(GetErrorLog(), "Text-to-Binary Could not load file: " + missing + "\n\n");
    // The output folder is missing too, so a source that cannot be loaded leaves no trace on the
    // output side.
    QVERIFY(!QFileInfo::exists(dir->filePath("out")));

    // A file that does not parse as its type is named with the parser's reason.
    SetErrorLog(QString());
    const QString broken = dir->filePath("src/broken.topic.txt");
    // This is well-formed text whose required idRef is absent, so the reason names the field and
    // gives no line or column.
    QVERIFY(writeFile(broken, "title: \"no id\""));
    QVERIFY(!SaveProtobufAsBinary(broken, output, true, topic, ContentPackLocation()));
    QCOMPARE(GetErrorLog(),
             "Text-to-Binary Could not parse file: " + broken
                 + ", Message missing required fields: idRef\n\n");
    SetErrorLog(QString());
    // The unknown field is on the third line. Two spaces and the six letters of its name take
    // columns 1 to 8, so the parser stops at the colon in column 9. Only the start of the message
    // is compared, as the parser's own wording follows.
    QVERIFY(writeFile(broken, "idRef {\n  id: \"a\"\n  colour: 3\n}\n"));
    QVERIFY(!SaveProtobufAsBinary(broken, output, true, topic, ContentPackLocation()));
    QVERIFY2(GetErrorLog().startsWith("Text-to-Binary Could not parse file: " + broken
                                      + ", line 3, column 9: "),
             qPrintable(GetErrorLog()));

    // An existing output is replaced.
    SetErrorLog(QString());
    const QString good = dir->filePath("src/good.topic.txt");
    QVERIFY(writeFile(good, "idRef { id: \"t1\" }"));
    // The old content is no part of the new message, so the file must be overwritten and not
    // appended to.
    QVERIFY(writeFile(output, "old"));
    QVERIFY(SaveProtobufAsBinary(good, output, false, topic, ContentPackLocation()));
    ruravor::Topic written;
    QVERIFY(written.ParseFromString(readFile(output).toStdString()));
    QCOMPARE(written.idref().id(), std::string("t1"));
    QCOMPARE(GetErrorLog(), QString());
}

// Converts the same item three times: with a reference to a mode that does not exist, without
// validation, and after the mode has been added.
void TestConversion::textToBinaryValidation()
{
    const QString root = dir->filePath("mine");
    const QString item = root + "/data/items/gun.item.txt";
    QVERIFY(writeFile(item, "id: \"gun\" abilityModes: \"Burst\""));
    indexPack(root);
    const QString output = dir->filePath("out/data/items/gun.item.bytes");
    QVERIFY(writeFile(output, "earlier build"));

    QVERIFY(!SaveProtobufAsBinary(item, output, true, ruravor::ItemDef::descriptor(),
                                  ContentPackLocation()));
    // The log runs from the cause outwards: the missing reference, then the file that failed
    // validation, then the conversion that gave up because of it.
    QCOMPARE(GetErrorLog(),
             "File not Found: /data/modes/Burst.mode, referred to in " + item
                 + "\nFile contents validation failed for: " + item
                 + "\n\nText-to-Binary Validation failed for: " + item + "\n\n");
    // Validation has to come before the write, so a refused conversion leaves the earlier output
    // as it was.
    QCOMPARE(readFile(output), QByteArray("earlier build"));

    // Without validation the dangling reference does not matter.
    SetErrorLog(QString());
    QVERIFY(SaveProtobufAsBinary(item, output, false, ruravor::ItemDef::descriptor(),
                                 ContentPackLocation()));
    QCOMPARE(GetErrorLog(), QString());

    // Once the mode exists, validation passes and adds nothing to the log text.
    QVERIFY(writeFile(root + "/data/modes/burst.mode.txt", "abilities: \"\""));
    // Indexes the pack again so that the new mode file is known. The file is burst.mode.txt while
    // the item says "Burst", so passing also shows that the lookup does not depend on capitals.
    indexPack(root);
    // The previous step wrote this file, so it is removed to make its existence proof that the
    // next call wrote it.
    QVERIFY(QFile::remove(output));
    QVERIFY(SaveProtobufAsBinary(item, output, true, ruravor::ItemDef::descriptor(),
                                 ContentPackLocation()));
    QVERIFY(QFileInfo::exists(output));
    QCOMPARE(GetErrorLog(), QString());
}

// A source of a text pack is read as text and written again in the printer's form.
void TestConversion::binaryToTextOfATextPack()
{
    const QString source = dir->filePath("pack/data/topics/a.topic.txt");
    // The odd spacing is deliberate: a plain copy of the bytes would not match the expected
    // output, which has two-space indents and one space after each colon.
    QVERIFY(writeFile(source, "idRef {\n id:   \"t\"\n}\n  title: \"T\""));
    const QString output = dir->filePath("unpacked/data/topics/a.topic.txt");
    QVERIFY(
        SaveProtobufAsText(source, output, ruravor::Topic::descriptor(), ContentPackLocation()));
    QCOMPARE(readFile(output), QByteArray("idRef {\n  id: \"t\"\n}\ntitle: \"T\"\n"));

    // A binary source read with text-form options does not load.
    const QString binary = dir->filePath("pack/data/topics/b.topic.bytes");
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("b");
    QVERIFY(writeFile(binary, QByteArray::fromStdString(topic.SerializeAsString())));
    QVERIFY(!SaveProtobufAsText(binary, dir->filePath("unpacked/b.txt"),
                                ruravor::Topic::descriptor(), ContentPackLocation()));
    // The "line" in the message shows that the text parser was at work on the binary bytes: the
    // options decide how a source is read, not its .bytes suffix.
    QVERIFY2(GetErrorLog().startsWith("Binary-to-Text Could not parse file: " + binary + ", line "),
             qPrintable(GetErrorLog()));
    QVERIFY(!QFileInfo::exists(dir->filePath("unpacked/b.txt")));
}

void TestConversion::failedWrite_data()
{
    QTest::addColumn<bool>("toBinary");
    QTest::newRow("text to binary") << true;
    QTest::newRow("binary to text") << false;
}

// A converted file that cannot be written is named in the log text.
void TestConversion::failedWrite()
{
    QFETCH(bool, toBinary);
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("t");
    const QString source = dir->filePath(toBinary ? "a.topic.txt" : "a.topic.bytes");
    // The source is valid in its own form for either direction, so loading and parsing succeed and
    // the write is the one step left to fail.
    QVERIFY(writeFile(
        source,
        QByteArray::fromStdString(toBinary ? topic.Utf8DebugString() : topic.SerializeAsString())));
    // A file stands where the output folder should be.
    QVERIFY(writeFile(dir->filePath("blocked"), "a file"));
    // The folder would have to be made beneath a regular file, which no file system allows. This
    // fails without depending on permissions.
    const QString output = dir->filePath("blocked/out/a.topic");

    const bool converted = toBinary
        ? SaveProtobufAsBinary(source, output, false, ruravor::Topic::descriptor(),
                               ContentPackLocation())
        : SaveProtobufAsText(source, output, ruravor::Topic::descriptor(), binaryLocation());
    QVERIFY(!converted);
    QCOMPARE(GetErrorLog(),
             (toBinary ? "Text-to-Binary Could not write file: "
                       : "Binary-to-Text Could not write file: ")
                 + output + "\n\n");
    QCOMPARE(readFile(dir->filePath("blocked")), QByteArray("a file"));
}

void TestConversion::unknownFields_data()
{
    // The last column is the expected list inside the error message: message type and field number
    // for each unknown field, joined by commas.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("unknown");

    ruravor::Topic topic;
    topic.mutable_idref()->set_id("t");
    ruravor::Topic withField = topic;
    // One field is a number and the other a length-delimited text, so both wire forms have to be
    // found, and they are reported in this order.
    withField.GetReflection()->MutableUnknownFields(&withField)->AddVarint(999, 5);
    withField.GetReflection()->MutableUnknownFields(&withField)->AddLengthDelimited(1000, "newer");
    QTest::newRow("fields of a newer schema")
        << "ruravor.Topic" << QByteArray::fromStdString(withField.SerializeAsString())
        << "ruravor.Topic 999, ruravor.Topic 1000";

    // An enum number without a value is kept as an unknown field under the enum's number.
    const int topicType = ruravor::Topic::descriptor()->FindFieldByName("topicType")->number();
    // Adding the number as an unknown field puts 77 into the bytes under the real field's number.
    // When parsed, it lands among the unknown fields again, because the enum has no such value.
    ruravor::Topic withEnum = topic;
    withEnum.GetReflection()->MutableUnknownFields(&withEnum)->AddVarint(topicType, 77);
    QTest::newRow("enum number without a value")
        << "ruravor.Topic" << QByteArray::fromStdString(withEnum.SerializeAsString())
        << "ruravor.Topic " + QString::number(topicType);

    // The first view is empty and only the second carries the unknown number, so the search has to
    // go through every element of a repeated field. The error names PropView, the type that holds
    // the field, and not the outer PropDef.
    ruravor::PropDef prop;
    prop.add_views();
    ruravor::PropView *view = prop.add_views();
    const int orientation =
        ruravor::PropView::descriptor()->FindFieldByName("orientation")->number();
    view->GetReflection()->MutableUnknownFields(view)->AddVarint(orientation, 9);
    QTest::newRow("nested message")
        << "ruravor.PropDef" << QByteArray::fromStdString(prop.SerializeAsString())
        << "ruravor.PropView " + QString::number(orientation);
}

// Text printed with unknown fields could never be read back: nothing is written.
void TestConversion::unknownFields()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, unknown);

    const QString source = dir->filePath("built/data/thing.bytes");
    QVERIFY(writeFile(source, bytes));
    const QString output = dir->filePath("unpacked/data/thing.txt");

    QVERIFY(!SaveProtobufAsText(source, output, typeNamed(type), binaryLocation()));
    QCOMPARE(GetErrorLog(),
             "Binary-to-Text Unknown fields (" + unknown + ") in file: " + source + "\n\n");
    // Unknown fields are found before anything is created, so not even the output folder exists,
    // and the source keeps its bytes.
    QVERIFY(!QFileInfo::exists(dir->filePath("unpacked")));
    QCOMPARE(readFile(source), bytes);
}

void TestConversion::unrecognisedType_data()
{
    // In the box and log columns, %1 stands for the full source path, which is not known until the
    // row has its temporary folder. An empty type means that a null descriptor is passed.
    QTest::addColumn<bool>("toBinary");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("validate");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("log");

    // A scratch file without a type counts as success although nothing is converted. The row in
    // capitals that follows shows that the name is matched case-sensitively.
    QTest::newRow("to binary: scratch file") << true << ""
                                             << "notes.scratch.txt" << true << true << ""
                                             << "";
    QTest::newRow("to binary: scratch file in capitals")
        << true << ""
        << "notes.scratch.TXT" << true << false << "Binary File Write: Unrecognized file format: %1"
        << "SaveProtobufAsBinary error: unrecognized format: %1\n";
    // Here the unrecognized type is logged but no box is expected, unlike the row before it, which
    // asks for validation.
    QTest::newRow("to binary: without validation")
        << true << "ruravor.ScratchpadDef"
        << "pad.sp.txt" << false << false << ""
        << "SaveProtobufAsBinary error: unrecognized format: %1\n";
    QTest::newRow("to text: scratch file") << false << ""
                                           << "notes.scratch.txt" << false << true << ""
                                           << "";
    QTest::newRow("to text: scratch file in capitals")
        << false << ""
        << "notes.Scratch.txt" << false << false
        << "TEMP_SAVEFILEASTEXT: Unrecognized file format: %1"
        << "TEMP_SAVEFILEASTEXT ERROR: unrecognized format: %1\n";
    // SaveProtobufAsText takes no validate argument, so that column has no effect in the text
    // rows. These refusals expect both a box and a log line.
    QTest::newRow("to text: unknown type")
        << false << "ruravor.ScratchpadDef"
        << "pad.sp.bytes" << false << false << "TEMP_SAVEFILEASTEXT: Unrecognized file format: %1"
        << "TEMP_SAVEFILEASTEXT ERROR: unrecognized format: %1\n";
}

void TestConversion::unrecognisedType()
{
    QFETCH(bool, toBinary);
    QFETCH(QString, type);
    QFETCH(QString, source);
    QFETCH(bool, validate);
    QFETCH(bool, result);
    QFETCH(QString, box);
    QFETCH(QString, log);

    const QString path = dir->filePath(source);
    // The file exists, so a missing source cannot be the reason for a refusal.
    QVERIFY(writeFile(path, "anything"));
    const QString output = dir->filePath("out/file");
    const Descriptor *descriptor = type.isEmpty() ? nullptr : typeNamed(type);
    const bool converted = toBinary
        ? SaveProtobufAsBinary(path, output, validate, descriptor, ContentPackLocation())
        : SaveProtobufAsText(path, output, descriptor, ContentPackLocation());

    QCOMPARE(converted, result);
    QCOMPARE(reporter.boxes, box.isEmpty() ? QStringList() : QStringList { box.arg(path) });
    // arg prints a Qt warning when the text has no %1, so the path is only filled in where the
    // marker is present.
    QCOMPARE(GetErrorLog(), log.contains("%1") ? log.arg(path) : log);
    // Holds for the successful scratch rows as well: returning true there means the file was
    // skipped, not that an output was written.
    QVERIFY(!QFileInfo::exists(dir->filePath("out")));
}

// Runs with a QCoreApplication only, so no display is needed. The .moc include that follows is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestConversion)
#include "tst_conversion.moc"
