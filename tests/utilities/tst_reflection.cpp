/*
 * Exercises helpers that look up protobuf message types, read and write fields as QVariant, and
 * describe field types as text. Messages come from two places: the generated ruravor classes, and
 * a probe type that is parsed from kAllKindsProto, built into its own pool and instantiated
 * through a dynamic factory. Most checks are table driven: a slot ending in _data fills rows, and
 * the slot of the same name without the suffix runs once per row and fetches the columns by name.
 * Read checks compare the variant's type as well as its value. Write checks compare the returned
 * flag and the value read back, and after a refusal the message must be as it was before.
 */
#include "reflection.h"
#include "ruravor.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QtTest>

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::DynamicMessageFactory;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptorProto;
using google::protobuf::Message;
using google::protobuf::TextFormat;

namespace {

// The schema holds no unsigned, double or 64-bit-variant fields, so a type of every value kind
// is built here and used through the same reflection.
const char *const kAllKindsProto = R"(
name: "allkinds.proto" package: "probe" syntax: "proto2"
message_type {
  name: "AllKinds"
  field { name: "i32" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
  field { name: "s32" number: 2 label: LABEL_OPTIONAL type: TYPE_SINT32 }
  field { name: "sf32" number: 3 label: LABEL_OPTIONAL type: TYPE_SFIXED32 }
  field { name: "i64" number: 4 label: LABEL_OPTIONAL type: TYPE_INT64 }
  field { name: "s64" number: 5 label: LABEL_OPTIONAL type: TYPE_SINT64 }
  field { name: "u32" number: 6 label: LABEL_OPTIONAL type: TYPE_UINT32 }
  field { name: "fx32" number: 7 label: LABEL_OPTIONAL type: TYPE_FIXED32 }
  field { name: "u64" number: 8 label: LABEL_OPTIONAL type: TYPE_UINT64 }
  field { name: "fx64" number: 9 label: LABEL_OPTIONAL type: TYPE_FIXED64 }
  field { name: "dbl" number: 10 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
  field { name: "flt" number: 11 label: LABEL_OPTIONAL type: TYPE_FLOAT }
  field { name: "flag" number: 12 label: LABEL_OPTIONAL type: TYPE_BOOL }
  field { name: "color" number: 13 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".probe.Color" }
  field { name: "text" number: 14 label: LABEL_OPTIONAL type: TYPE_STRING }
  field { name: "raw" number: 15 label: LABEL_OPTIONAL type: TYPE_BYTES }
  field { name: "child" number: 16 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".probe.Child" }
  field { name: "grp" number: 17 label: LABEL_OPTIONAL type: TYPE_GROUP type_name: ".probe.AllKinds.Grp" }
  field { name: "withDefault" number: 18 label: LABEL_OPTIONAL type: TYPE_INT32 default_value: "7" }
  field { name: "shade" number: 19 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".probe.Color" default_value: "BLUE" }
  field { name: "ri32" number: 20 label: LABEL_REPEATED type: TYPE_INT32 }
  field { name: "ri64" number: 21 label: LABEL_REPEATED type: TYPE_INT64 }
  field { name: "ru32" number: 22 label: LABEL_REPEATED type: TYPE_UINT32 }
  field { name: "ru64" number: 23 label: LABEL_REPEATED type: TYPE_UINT64 }
  field { name: "rflt" number: 24 label: LABEL_REPEATED type: TYPE_FLOAT }
  field { name: "rdbl" number: 25 label: LABEL_REPEATED type: TYPE_DOUBLE }
  field { name: "rflag" number: 26 label: LABEL_REPEATED type: TYPE_BOOL }
  field { name: "rcolor" number: 27 label: LABEL_REPEATED type: TYPE_ENUM type_name: ".probe.Color" }
  field { name: "rtext" number: 28 label: LABEL_REPEATED type: TYPE_STRING }
  field { name: "rchild" number: 29 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".probe.Child" }
  field { name: "rs32" number: 30 label: LABEL_REPEATED type: TYPE_SINT32 }
  nested_type { name: "Grp" field { name: "a" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 } }
}
message_type {
  name: "Child"
  field { name: "value" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
}
enum_type {
  name: "Color"
  value { name: "RED" number: 0 }
  value { name: "GREEN" number: 1 }
  value { name: "BLUE" number: 4 }
}
)";

// Builds the pool on the first call and returns the same one afterwards. The pool is never
// deleted, so descriptors taken from it stay valid for the factory and for messages until the
// process ends. It is separate from the generated pool, which the "type of another pool" row
// depends on.
DescriptorPool *probePool()
{
    // The lambda runs once, when control first reaches this static, so repeated calls neither
    // parse the text again nor create a second set of descriptors.
    static DescriptorPool *pool = [] {
        FileDescriptorProto file;
        if (!TextFormat::ParseFromString(kAllKindsProto, &file))
            qFatal("the probe type does not parse");
        // BuildFile returns null when the definition is inconsistent, for example when a type_name
        // such as ".probe.Color" has no matching declaration. No test on the probe type could work
        // then, so the run is aborted instead of failing row by row.
        auto *p = new DescriptorPool;
        if (!p->BuildFile(file))
            qFatal("the probe type does not build");
        return p;
    }();
    return pool;
}

// A dynamic message relies on data owned by the factory that made it, so the factory must outlive
// its messages. Keeping one for the whole process meets that and gives all probe messages the same
// prototype.
DynamicMessageFactory *probeFactory()
{
    static auto *factory = new DynamicMessageFactory(probePool());
    return factory;
}

// A message of the probe type with the given content in text form.
std::unique_ptr<Message> probe(const QString &text = QString())
{
    // The lookup needs the full name, so the text here must agree with both the package and the
    // message name in kAllKindsProto.
    const Descriptor *type = probePool()->FindMessageTypeByName("probe.AllKinds");
    // The prototype belongs to the factory, while New() returns a heap object that belongs to the
    // caller, hence the unique_ptr.
    std::unique_ptr<Message> message(probeFactory()->GetPrototype(type)->New());
    // Empty text is valid input and leaves every field unset, which is how the rows for unset
    // fields and defaults get their message.
    if (!TextFormat::ParseFromString(text.toStdString(), message.get()))
        qFatal("probe text does not parse: %s", qPrintable(text));
    return message;
}

// Returns the field's position in the descriptor, which is not its field number: i32 has number 1
// and index 0, ri32 has number 20 and index 19. A misspelt name aborts the run, because it is an
// error in the test table and not a result to check.
int indexOf(const Message &message, const char *name)
{
    const FieldDescriptor *field = message.GetDescriptor()->FindFieldByName(name);
    if (!field)
        qFatal("no field %s", name);
    return field->index();
}

// The printed text lists the fields that are set, so comparing two of these texts notices a change
// of presence as well as a change of value.
QString textOf(const Message &message)
{
    std::string text;
    TextFormat::PrintToString(message, &text);
    return QString::fromStdString(text);
}

} // namespace

// Qt Test finds the private slots through the meta-object and treats those ending in _data as
// table providers. The class has no data members and each test creates its own messages, so a test
// can be run alone or in another order.
class TestReflection : public QObject
{
    Q_OBJECT

private slots:
    void findMessageType_data();
    void findMessageType();
    void singularValues_data();
    void singularValues();
    void repeatedValues_data();
    void repeatedValues();
    void schemaFieldsByNameAndIndex();
    void misuseGivesInvalidVariant();
    void setSingular_data();
    void setSingular();
    void setSingularMarksPresence();
    void setSchemaEnum_data();
    void setSchemaEnum();
    void setRepeated_data();
    void setRepeated();
    void setOutOfRange();
    void fieldTypeName_data();
    void fieldTypeName();
    void schemaFieldTypeNames();
};

// An empty expected name means that the lookup must find nothing. The column types have to match
// the types used by QFETCH in findMessageType.
void TestReflection::findMessageType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("top level") << "ruravor.PropDef"
                               << "ruravor.PropDef";
    QTest::newRow("nested") << "ruravor.TotemList.Entry"
                            << "ruravor.TotemList.Entry";
    // A nested type is addressed through each enclosing message, joined by dots after the package.
    QTest::newRow("two levels deep") << "ruravor.SaveStoryBlock.SavedRandomHire.CurrentRandomState"
                                     << "ruravor.SaveStoryBlock.SavedRandomHire.CurrentRandomState";
    QTest::newRow("bare name") << "PropDef" << QString();
    QTest::newRow("wrong case") << "ruravor.propdef" << QString();
    QTest::newRow("empty") << QString() << QString();
    // QString can hold a zero character in the middle. A lookup that passed the name on as a C
    // string would stop there, see "ruravor.PropDef" and find a type, so this row requires the
    // full length to count.
    QTest::newRow("embedded zero")
        << QStringLiteral("ruravor.PropDef") + QChar(0) + "x" << QString();
    QTest::newRow("type of another pool") << "probe.AllKinds" << QString();
}

void TestReflection::findMessageType()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const Descriptor *type = FindMessageType(name);
    if (expected.isEmpty()) {
        QVERIFY(!type);
    } else {
        QVERIFY(type);
        QCOMPARE(QString::fromStdString(type->full_name()), expected);
    }
    // Compares descriptor addresses, not names: the result must be the same object that the
    // generated class uses, since reflection ties fields to their own descriptor.
    QCOMPARE(FindMessageType("ruravor.PropDef"), ruravor::PropDef::descriptor());
}

// Each row gives the message in text form, the field to read and the expected variant. The
// variant's type matters too, so numbers are cast to the exact Qt type where a plain literal would
// give another one.
void TestReflection::singularValues_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("int32") << "i32: -5"
                           << "i32" << QVariant(-5);
    QTest::newRow("sint32") << "s32: -6"
                            << "s32" << QVariant(-6);
    QTest::newRow("sfixed32") << "sf32: 7"
                              << "sf32" << QVariant(7);
    // The value lies outside the 32-bit range, so a read that narrowed it to int would give a
    // different number.
    QTest::newRow("int64") << "i64: -9000000000"
                           << "i64" << QVariant(qlonglong(-9000000000LL));
    QTest::newRow("sint64") << "s64: 9000000000"
                            << "s64" << QVariant(qlonglong(9000000000LL));
    // 4000000000 is above the largest signed 32-bit value, 2147483647. Read as a signed int it
    // would come out as -294967296.
    QTest::newRow("uint32") << "u32: 4000000000"
                            << "u32" << QVariant(uint(4000000000u));
    QTest::newRow("fixed32") << "fx32: 3"
                             << "fx32" << QVariant(uint(3));
    // This is the largest unsigned 64-bit value; passing through a signed type would turn it into
    // -1.
    QTest::newRow("uint64") << "u64: 18446744073709551615"
                            << "u64" << QVariant(qulonglong(18446744073709551615ULL));
    QTest::newRow("fixed64") << "fx64: 5"
                             << "fx64" << QVariant(qulonglong(5));
    QTest::newRow("double") << "dbl: 0.1"
                            << "dbl" << QVariant(0.1);
    // The expected variant holds a float. Widening to double would change the type and expose the
    // rounding of 0.1f, about 0.10000000149.
    QTest::newRow("float stays single precision") << "flt: 0.1"
                                                  << "flt" << QVariant::fromValue(0.1f);
    QTest::newRow("bool") << "flag: true"
                          << "flag" << QVariant(true);
    QTest::newRow("enum by name") << "color: BLUE"
                                  << "color" << QVariant(QStringLiteral("BLUE"));
    // The doubled backslashes leave octal escapes for the text parser, which turns them into the
    // bytes C3 A9, the UTF-8 form of é.
    QTest::newRow("string as UTF-8") << "text: \"caf\\303\\251\""
                                     << "text" << QVariant(QStringLiteral("café"));
    // The field holds five bytes, a, b, zero, c and d, but the value read ends before the zero.
    QTest::newRow("bytes end at a zero byte") << "raw: \"ab\\000cd\""
                                              << "raw" << QVariant(QStringLiteral("ab"));
    // A singular message reads as a fixed placeholder. The next row expects the same for an unset
    // child, so this value cannot show whether the field is present.
    QTest::newRow("message") << "child { value: 1 }"
                             << "child" << QVariant(QStringLiteral("{...}"));
    QTest::newRow("unset message") << ""
                                   << "child" << QVariant(QStringLiteral("{...}"));
    // Text format names a group by its type, "Grp", while the descriptor lookup uses the
    // lower-case field name "grp".
    QTest::newRow("group") << "Grp { a: 1 }"
                           << "grp" << QVariant(QStringLiteral("{...}"));
    QTest::newRow("unset int32") << ""
                                 << "i32" << QVariant(0);
    QTest::newRow("unset with declared default") << ""
                                                 << "withDefault" << QVariant(7);
    // A proto2 enum without a declared default falls back to the first value listed, here RED;
    // shade in the next row declares BLUE and reads as that instead.
    QTest::newRow("unset enum: first value") << ""
                                             << "color" << QVariant(QStringLiteral("RED"));
    QTest::newRow("unset enum: declared default") << ""
                                                  << "shade" << QVariant(QStringLiteral("BLUE"));
    QTest::newRow("unset string") << ""
                                  << "text" << QVariant(QString());
}

void TestReflection::singularValues()
{
    QFETCH(QString, content);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    const auto message = probe(content);
    const QVariant value = GetFieldValueByName(message.get(), field);
    // The type is compared separately because QVariant equality converts between numeric types:
    // QVariant(7) equals QVariant(7u), so the value check alone would miss a wrong type.
    QCOMPARE(value.typeId(), expected.typeId());
    QCOMPARE(value, expected);
    // Reading by index must agree with reading by name. The temporary byte array from toLatin1
    // lives until the full expression ends, long enough for indexOf to use its pointer.
    QCOMPARE(GetFieldValueByIndex(message.get(), indexOf(*message, field.toLatin1())), expected);
}

// A repeated field is read as one string: scalar entries are joined with a comma and a space,
// while messages are reduced to their count in braces.
void TestReflection::repeatedValues_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("int32") << "ri32: 1 ri32: -2 ri32: 3"
                           << "ri32"
                           << "1, -2, 3";
    QTest::newRow("sint32") << "rs32: -7"
                            << "rs32"
                            << "-7";
    QTest::newRow("int64") << "ri64: -9000000000"
                           << "ri64"
                           << "-9000000000";
    QTest::newRow("uint32") << "ru32: 4000000000"
                            << "ru32"
                            << "4000000000";
    QTest::newRow("uint64") << "ru64: 18446744073709551615"
                            << "ru64"
                            << "18446744073709551615";
    QTest::newRow("bools as numbers") << "rflag: true rflag: false"
                                      << "rflag"
                                      << "1, 0";
    // 0.1f widened to double is about 0.10000000149, but six significant digits print it as 0.1.
    QTest::newRow("float widened, default precision") << "rflt: 0.5 rflt: 0.1"
                                                      << "rflt"
                                                      << "0.5, 0.1";
    // 1234567 has seven digits, so with six significant digits it is rounded and switches to
    // exponent form.
    QTest::newRow("double, six digits") << "rdbl: 1234567 rdbl: 0.25"
                                        << "rdbl"
                                        << "1.23457e+06, 0.25";
    QTest::newRow("enums by name") << "rcolor: BLUE rcolor: RED"
                                   << "rcolor"
                                   << "BLUE, RED";
    QTest::newRow("strings") << "rtext: \"a\" rtext: \"b\\000c\""
                             << "rtext"
                             << "a, b";
    // One empty entry and no entries both read as an empty string, as this row and the next show,
    // so the text alone does not reveal the number of entries.
    QTest::newRow("one empty string") << "rtext: \"\""
                                      << "rtext" << QString();
    QTest::newRow("no strings") << ""
                                << "rtext" << QString();
    QTest::newRow("no numbers") << ""
                                << "ri32" << QString();
    QTest::newRow("messages are counted") << "rchild {} rchild {} rchild {}"
                                          << "rchild"
                                          << "{ 3 }";
    QTest::newRow("no messages") << ""
                                 << "rchild"
                                 << "{ 0 }";
}

void TestReflection::repeatedValues()
{
    QFETCH(QString, content);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const auto message = probe(content);
    const QVariant value = GetFieldValueByName(message.get(), field);
    // typeId() returns a plain int, and the cast gives QCOMPARE two operands of the same type.
    QCOMPARE(value.typeId(), int(QMetaType::QString));
    QCOMPARE(value.toString(), expected);
}

void TestReflection::schemaFieldsByNameAndIndex()
{
    ruravor::PropDef prop;
    // Nothing has been set yet, so this reads the default of the enum field by its value name.
    QCOMPARE(GetFieldValueByName(&prop, "mapLayer"), QVariant(QStringLiteral("MAPLAYER_GROUND")));
    prop.set_maplayer(ruravor::MAPLAYER_PROPS);
    QCOMPARE(GetFieldValueByName(&prop, "mapLayer"), QVariant(QStringLiteral("MAPLAYER_PROPS")));
    // Names compare exactly.
    QVERIFY(!GetFieldValueByName(&prop, "maplayer").isValid());
    QVERIFY(!GetFieldValueByName(&prop, "").isValid());

    prop.add_ui_tag("");
    QCOMPARE(GetFieldValueByName(&prop, "ui_tag"), QVariant(QString()));
    // The separator is written between entries even when the first one is empty, so "" and "door"
    // give ", door".
    prop.add_ui_tag("door");
    QCOMPARE(GetFieldValueByName(&prop, "ui_tag"), QVariant(QStringLiteral(", door")));

    // The index is taken from the descriptor, so adding or moving fields in the schema does not
    // break the check.
    const int views = ruravor::PropDef::descriptor()->FindFieldByName("views")->index();
    QCOMPARE(GetFieldValueByIndex(&prop, views), QVariant(QStringLiteral("{ 0 }")));
    prop.add_views();
    prop.add_views();
    QCOMPARE(GetFieldValueByIndex(&prop, views), QVariant(QStringLiteral("{ 2 }")));
}

// Bad arguments must give an invalid QVariant, which a caller can tell apart from a field that is
// merely empty.
void TestReflection::misuseGivesInvalidVariant()
{
    ruravor::PropDef prop;
    const FieldDescriptor *mapLayer = ruravor::PropDef::descriptor()->FindFieldByName("mapLayer");
    QVERIFY(!GetFieldValue(nullptr, mapLayer).isValid());
    QVERIFY(!GetFieldValue(&prop, nullptr).isValid());
    QVERIFY(!GetFieldValueByName(nullptr, "mapLayer").isValid());
    QVERIFY(!GetFieldValueByIndex(nullptr, 0).isValid());
    QVERIFY(!GetFieldValueByIndex(&prop, -1).isValid());
    // Valid indexes run from 0 to field_count() - 1, so this is the first one past the end.
    QVERIFY(!GetFieldValueByIndex(&prop, ruravor::PropDef::descriptor()->field_count()).isValid());
    // A field of another type is not read through this message's reflection.
    ruravor::MapDef map;
    // Protobuf treats a field of a foreign type as a fatal usage error, so the helper has to
    // notice the mismatch before it touches the reflection.
    QVERIFY(!GetFieldValue(&map, mapLayer).isValid());
}

// The taken column is the expected return value, and after is what the field must read as
// afterwards. In refused rows after repeats the start text in setSingular, for example 5 for i32,
// so the two have to be changed together.
void TestReflection::setSingular_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QVariant>("after");

    // Every field starts from a set value, so a refused write can be seen to change nothing.
    QTest::newRow("int32 from text") << "i32" << QVariant("-12") << true << QVariant(-12);
    QTest::newRow("int32 from number") << "i32" << QVariant(12) << true << QVariant(12);
    QTest::newRow("int32 from junk keeps the value")
        << "i32" << QVariant("abc") << false << QVariant(5);
    QTest::newRow("int32 from empty text") << "i32" << QVariant("") << false << QVariant(5);
    QTest::newRow("sint32") << "s32" << QVariant("-3") << true << QVariant(-3);
    QTest::newRow("int64") << "i64" << QVariant("-9000000000") << true
                           << QVariant(qlonglong(-9000000000LL));
    // The whole text must be a number; a leading digit followed by other characters is refused
    // instead of being read as 1.
    QTest::newRow("int64 from junk") << "i64" << QVariant("1x") << false << QVariant(qlonglong(6));
    QTest::newRow("uint32") << "u32" << QVariant("4000000000") << true
                            << QVariant(uint(4000000000u));
    // A negative number must be refused and not wrapped around, which would store 4294967295.
    QTest::newRow("uint32 refuses a negative number")
        << "u32" << QVariant("-1") << false << QVariant(uint(7));
    QTest::newRow("uint64") << "u64" << QVariant("18446744073709551615") << true
                            << QVariant(qulonglong(18446744073709551615ULL));
    QTest::newRow("uint64 from junk") << "u64" << QVariant("z") << false << QVariant(qulonglong(8));
    QTest::newRow("float") << "flt" << QVariant("1.5") << true << QVariant::fromValue(1.5f);
    QTest::newRow("float from junk")
        << "flt" << QVariant("one") << false << QVariant::fromValue(2.5f);
    QTest::newRow("double") << "dbl" << QVariant("0.125") << true << QVariant(0.125);
    QTest::newRow("double from junk") << "dbl" << QVariant("") << false << QVariant(3.5);
    // The field starts as true, so writing false here and in the next row is a visible change.
    QTest::newRow("bool from text") << "flag" << QVariant("false") << true << QVariant(false);
    QTest::newRow("bool from number") << "flag" << QVariant(0) << true << QVariant(false);
    QTest::newRow("string") << "text" << QVariant("héllo") << true << QVariant("héllo");
    QTest::newRow("string from number") << "text" << QVariant(42) << true << QVariant("42");
    QTest::newRow("bytes") << "raw" << QVariant("xy") << true << QVariant("xy");
    QTest::newRow("enum by name") << "color" << QVariant("BLUE") << true << QVariant("BLUE");
    // Digits are taken as the declared number, not the position: BLUE is the third value listed
    // but has number 4.
    QTest::newRow("enum by number text") << "color" << QVariant("4") << true << QVariant("BLUE");
    QTest::newRow("enum by number") << "color" << QVariant(0) << true << QVariant("RED");
    QTest::newRow("enum unknown number") << "color" << QVariant("99") << false << QVariant("GREEN");
    QTest::newRow("enum name in other case")
        << "color" << QVariant("blue") << false << QVariant("GREEN");
    // The field reads as "{...}" before and after, so it is the text comparison in setSingular
    // that shows the child's value 9 was kept.
    QTest::newRow("message") << "child" << QVariant("{...}") << false << QVariant("{...}");
}

void TestReflection::setSingular()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, taken);
    QFETCH(QVariant, after);

    const QString start = "i32: 5 s32: 1 i64: 6 u32: 7 u64: 8 flt: 2.5 dbl: 3.5 flag: true "
                          "text: \"old\" raw: \"old\" color: GREEN child { value: 9 }";
    const auto message = probe(start);
    // A second message parsed from the same text serves as the reference for refused writes.
    const auto untouched = probe(start);
    const int index = indexOf(*message, field.toLatin1());
    QCOMPARE(SetFieldValueByIndex(message.get(), index, value), taken);
    const QVariant stored = GetFieldValueByIndex(message.get(), index);
    QCOMPARE(stored.typeId(), after.typeId());
    QCOMPARE(stored, after);
    // The whole message is compared, so a refused write that altered or set some other field would
    // be noticed too.
    if (!taken)
        QCOMPARE(textOf(*message), textOf(*untouched));
}

// Proto2 optional fields track presence apart from value: writing 0, the same as the default, must
// still turn the field from unset to set.
void TestReflection::setSingularMarksPresence()
{
    const auto message = probe();
    const FieldDescriptor *field = message->GetDescriptor()->FindFieldByName("i32");
    QVERIFY(!message->GetReflection()->HasField(*message, field));
    QVERIFY(SetFieldValueByIndex(message.get(), field->index(), QVariant(0)));
    QVERIFY(message->GetReflection()->HasField(*message, field));
}

// The layer column holds the enum's number. Refused rows expect 2, the number of MAPLAYER_WALLS,
// which setSchemaEnum stores before the write.
void TestReflection::setSchemaEnum_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("layer");
    QTest::newRow("value name") << QVariant("MAPLAYER_PROPS") << true << 4;
    QTest::newRow("number as text") << QVariant("4") << true << 4;
    QTest::newRow("unknown number") << QVariant("99") << false << 2;
    QTest::newRow("not a name") << QVariant("props") << false << 2;
    // A value is matched by its bare name, so one prefixed with the package is refused.
    QTest::newRow("full name") << QVariant("ruravor.MAPLAYER_PROPS") << false << 2;
}

void TestReflection::setSchemaEnum()
{
    QFETCH(QVariant, value);
    QFETCH(bool, taken);
    QFETCH(int, layer);
    ruravor::PropDef prop;
    prop.set_maplayer(ruravor::MAPLAYER_WALLS);
    const int index = ruravor::PropDef::descriptor()->FindFieldByName("mapLayer")->index();
    QCOMPARE(SetFieldValueByIndex(&prop, index, value), taken);
    // The generated accessor is used here, so the result does not depend on the read helper.
    QCOMPARE(int(prop.maplayer()), layer);
}

// A write replaces the whole list or changes nothing. Refused rows therefore repeat the start
// content from setRepeated, such as "7, 8" for ri32.
void TestReflection::setRepeated_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("after");

    QTest::newRow("int32 text list")
        << "ri32" << QVariant(QStringList { "1", "2" }) << true << "1, 2";
    // The entries of a variant list are converted one by one, so a number and a numeric text may
    // be mixed.
    QTest::newRow("int32 variant list")
        << "ri32" << QVariant(QVariantList { 3, "4" }) << true << "3, 4";
    // The first entry is valid and the second is not. The old 7 and 8 must survive, so the field
    // may not be cleared or partly filled before the full list has converted.
    QTest::newRow("int32 list with junk keeps all")
        << "ri32" << QVariant(QStringList { "1", "x" }) << false << "7, 8";
    QTest::newRow("empty list clears") << "ri32" << QVariant(QStringList()) << true << QString();
    // Qt 6 would convert a single text to a list of one; it is refused.
    QTest::newRow("plain text") << "ri32" << QVariant("1") << false << "7, 8";
    QTest::newRow("plain number") << "ri32" << QVariant(1) << false << "7, 8";
    QTest::newRow("int64") << "ri64" << QVariant(QStringList { "-9000000000" }) << true
                           << "-9000000000";
    QTest::newRow("uint32 refuses negative")
        << "ru32" << QVariant(QStringList { "1", "-1" }) << false << "9";
    QTest::newRow("uint64") << "ru64" << QVariant(QStringList { "18446744073709551615" }) << true
                            << "18446744073709551615";
    QTest::newRow("float") << "rflt" << QVariant(QStringList { "0.5", "2" }) << true << "0.5, 2";
    QTest::newRow("float with junk")
        << "rflt" << QVariant(QStringList { "0.5", "half" }) << false << "1.5";
    QTest::newRow("double") << "rdbl" << QVariant(QVariantList { 0.25 }) << true << "0.25";
    // Three forms of input, a bool, a number and the text "false", are converted to bool and read
    // back as 1 or 0.
    QTest::newRow("bool") << "rflag" << QVariant(QVariantList { true, 0, "false" }) << true
                          << "1, 0, 0";
    QTest::newRow("strings") << "rtext" << QVariant(QStringList { "a", "", "c" }) << true
                             << "a, , c";
    QTest::newRow("enum names") << "rcolor" << QVariant(QStringList { "BLUE", "RED" }) << true
                                << "BLUE, RED";
    // Unlike a singular enum, which accepts "4" for BLUE, a list takes value names alone, and one
    // number in it refuses the valid name as well.
    QTest::newRow("enum numbers are refused")
        << "rcolor" << QVariant(QStringList { "BLUE", "4" }) << false << "GREEN";
    QTest::newRow("messages") << "rchild" << QVariant(QStringList { "x" }) << false << "{ 1 }";
}

void TestReflection::setRepeated()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, taken);
    QFETCH(QString, after);

    const QString start = "ri32: 7 ri32: 8 ru32: 9 rflt: 1.5 rtext: \"old\" rcolor: GREEN "
                          "rflag: true ri64: 1 ru64: 2 rdbl: 3 rchild {}";
    const auto message = probe(start);
    const auto untouched = probe(start);
    const int index = indexOf(*message, field.toLatin1());
    QCOMPARE(SetFieldValueByIndex(message.get(), index, value), taken);
    QCOMPARE(GetFieldValueByIndex(message.get(), index).toString(), after);
    // Comparing the texts also catches changes that the joined string hides, such as an added
    // empty string or altered content inside a message.
    if (!taken)
        QCOMPARE(textOf(*message), textOf(*untouched));
}

// Null messages and indexes outside the descriptor must return false. The name set first gives the
// message some content, so the serialized bytes compared at the end would show a loss as well as
// an addition.
void TestReflection::setOutOfRange()
{
    ruravor::PropDef prop;
    prop.set_ui_name("crate");
    const std::string before = prop.SerializeAsString();
    QVERIFY(!SetFieldValueByIndex(nullptr, 0, QVariant("x")));
    QVERIFY(!SetFieldValueByIndex(&prop, -1, QVariant("x")));
    QVERIFY(
        !SetFieldValueByIndex(&prop, ruravor::PropDef::descriptor()->field_count(), QVariant("x")));
    QCOMPARE(prop.SerializeAsString(), before);
}

// With withMessage false the field is described without a message. This matters for repeated
// fields, which show their entry count when a message is given and empty brackets when not.
void TestReflection::fieldTypeName_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("withMessage");
    QTest::addColumn<QString>("expected");

    // Names follow the value kind, not the declared type.
    QTest::newRow("int32") << "i32" << true << "int32";
    QTest::newRow("sint32") << "s32" << true << "int32";
    QTest::newRow("sfixed32") << "sf32" << true << "int32";
    QTest::newRow("sint64") << "s64" << true << "int64";
    QTest::newRow("fixed32") << "fx32" << true << "uint32";
    QTest::newRow("fixed64") << "fx64" << true << "uint64";
    QTest::newRow("double") << "dbl" << false << "double";
    QTest::newRow("float") << "flt" << false << "float";
    QTest::newRow("bool") << "flag" << false << "bool";
    // An enum is shown as the word enum and its short name, without the package; messages and
    // groups show the short type name alone.
    QTest::newRow("enum") << "color" << false << "enum Color";
    QTest::newRow("bytes") << "raw" << false << "string";
    QTest::newRow("message") << "child" << false << "Child";
    QTest::newRow("group") << "grp" << false << "Grp";
    QTest::newRow("repeated with message") << "ri32" << true << "int32[2]";
    QTest::newRow("repeated without message") << "ri32" << false << "int32[]";
    QTest::newRow("empty repeated") << "rtext" << true << "string[0]";
    QTest::newRow("repeated enum") << "rcolor" << true << "enum Color[1]";
    QTest::newRow("repeated message") << "rchild" << true << "Child[3]";
}

void TestReflection::fieldTypeName()
{
    QFETCH(QString, field);
    QFETCH(bool, withMessage);
    QFETCH(QString, expected);
    // The counts in the table come from this text: two ri32 entries, one rcolor, three rchild and
    // no rtext. Changing it means changing those rows.
    const auto message = probe("ri32: 1 ri32: 2 rcolor: BLUE rchild {} rchild {} rchild {}");
    const FieldDescriptor *descriptor =
        message->GetDescriptor()->FindFieldByName(field.toStdString());
    QCOMPARE(FieldTypeName(descriptor, withMessage ? message.get() : nullptr), expected);
}

void TestReflection::schemaFieldTypeNames()
{
    ruravor::PropDef prop;
    const Descriptor *type = ruravor::PropDef::descriptor();
    const FieldDescriptor *views = type->FindFieldByName("views");
    QCOMPARE(FieldTypeName(type->FindFieldByName("mapLayer"), &prop),
             QStringLiteral("enum MapLayer"));
    QCOMPARE(FieldTypeName(views, &prop), QStringLiteral("PropView[0]"));
    QCOMPARE(FieldTypeName(views, nullptr), QStringLiteral("PropView[]"));
    prop.add_views();
    prop.add_views();
    prop.add_views();
    // The count is taken from the message at the time of the call, so three added views turn [0]
    // into [3] for the same descriptor.
    QCOMPARE(FieldTypeName(views, &prop), QStringLiteral("PropView[3]"));
    // A null field gives an empty string, even with a valid message.
    QCOMPARE(FieldTypeName(nullptr, &prop), QString());
}

// Supplies main() with a QCoreApplication, so the tests run without a display. The moc output is
// included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestReflection)
#include "tst_reflection.moc"
