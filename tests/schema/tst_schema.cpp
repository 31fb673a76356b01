/*
 * Checks the generated ruravor classes and the descriptors behind them against fixed expectations:
 * lookup by name, counts, enum numbers, defaults, required fields and bytes on the wire.
 * SchemaPool() finds a type by name, the generated message factory turns its descriptor into an
 * object, and text or binary input then runs through that object. The expected numbers are written
 * out here, so a deliberate schema change has to update them too. The tests share no data of their
 * own, but the first one depends on running before other descriptor accesses.
 */
#include "ruravor.pb.h"
#include "schemapool.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/wire_format_lite.h>

#include <QtTest>

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::MessageFactory;
using google::protobuf::TextFormat;

namespace {

using IsValidFn = bool (*)(int);

// "0-3,20,50-61" -> the set of numbers.
QSet<int> parseRanges(const QString &text)
{
    QSet<int> result;
    for (const QString &piece : text.split(',', Qt::SkipEmptyParts)) {
        // A piece without a dash splits into a single part, so first() and last() are the same
        // text: "20" gives the range 20 to 20. The dash is a separator, which means negative
        // numbers cannot be written in this notation.
        const QStringList ends = piece.split('-');
        const int from = ends.first().toInt();
        const int to = ends.last().toInt();
        // Both ends are included, so "0-3" adds 0, 1, 2 and 3. Overlapping pieces merge in the
        // set, which would lower the size that enumValidity() compares with the value count.
        for (int i = from; i <= to; ++i)
            result.insert(i);
    }
    return result;
}

// A text-format parser that stays quiet about the failures these tests provoke.
class SilentCollector : public google::protobuf::io::ErrorCollector
{
public:
    // Keeps the latest message and drops the position. The parser reports missing required fields
    // after it has read the whole text, so for such input that report is what remains here.
    void AddError(int, int, const std::string &message) override { lastError = message; }
    std::string lastError;
};

// Returns false both for malformed text and for well-formed text that leaves a required field
// unset, because the parser is left in its strict mode. When error is given it is overwritten on
// success too, with an empty string.
bool parseText(const std::string &text, google::protobuf::Message *message,
               std::string *error = nullptr)
{
    SilentCollector collector;
    TextFormat::Parser parser;
    parser.RecordErrorsTo(&collector);
    const bool ok = parser.ParseFromString(text, message);
    if (error)
        *error = collector.lastError;
    return ok;
}

} // namespace

// Makes the function pointer usable in a QVariant, which is how QTest stores the isValid column
// and how QFETCH reads it back. The macro specialises a template of the global namespace and so
// stands outside the anonymous one.
Q_DECLARE_METATYPE(IsValidFn)

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void descriptorBeforeAnythingElse();
    // A slot ending in _data is not a test of its own: it fills the table for the slot of the same
    // name, which then runs once per row.
    void typesFoundByFullName_data();
    void typesFoundByFullName();
    void prototypeIsDefaultInstance();
    void schemaShape();
    void serializedDescriptorSize();
    void enumValidity_data();
    void enumValidity();
    void enumValuesScopedInPackage();
    void defaults();
    void requiredFieldsFailInBothForms_data();
    void requiredFieldsFailInBothForms();
    void packedAndUnpackedAccepted();
    void declarationOrderVersusNumberOrder();
    void misspelledNamesKept();
    void unknownEnumNumberKeptAsUnknownField();
};

// Starts with a type two levels deep, so the first access reaches a nested type before its
// top-level message has been asked for. The class name joins the levels with underscores, while
// the full name joins them with dots.
void TestSchema::descriptorBeforeAnythingElse()
{
    // Must run first: the first access assigns every descriptor.
    const Descriptor *d = ruravor::SaveStoryBlock_SavedRandomHire_CurrentRandomState::descriptor();
    QVERIFY(d);
    QCOMPARE(QString::fromStdString(d->full_name()),
             QStringLiteral("ruravor.SaveStoryBlock.SavedRandomHire.CurrentRandomState"));
    QVERIFY(d->containing_type());
}

void TestSchema::typesFoundByFullName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("full name") << "ruravor.PropDef" << true;
    QTest::newRow("nested full name") << "ruravor.TotemList.Entry" << true;
    QTest::newRow("two levels deep")
        << "ruravor.SaveStoryBlock.SavedRandomHire.CurrentRandomState" << true;
    QTest::newRow("bare name") << "PropDef" << false;
    QTest::newRow("class name of nested type") << "ruravor.TotemList_Entry" << false;
    QTest::newRow("wrong case") << "ruravor.propdef" << false;
}

void TestSchema::typesFoundByFullName()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    const Descriptor *d = SchemaPool()->FindMessageTypeByName(name.toStdString());
    QCOMPARE(d != nullptr, found);
}

void TestSchema::prototypeIsDefaultInstance()
{
    const Descriptor *d = SchemaPool()->FindMessageTypeByName("ruravor.ProjectDef");
    // Compares addresses: a second pool holding an equal schema would still fail here. The pool
    // must hand out the very descriptor the generated class uses, or the generated factory could
    // not map it to a class.
    QCOMPARE(d, ruravor::ProjectDef::descriptor());
    const google::protobuf::Message *proto = MessageFactory::generated_factory()->GetPrototype(d);
    QCOMPARE(
        proto,
        static_cast<const google::protobuf::Message *>(&ruravor::ProjectDef::default_instance()));

    // Every type of the file can be made from its descriptor alone, as a generated class.
    const google::protobuf::FileDescriptor *file = d->file();
    // std::function gives the lambda a name it can call for nested types. A failing check returns
    // from the lambda alone, so the failure is recorded while the walk goes on with the next type.
    std::function<void(const Descriptor *)> check = [&](const Descriptor *type) {
        const google::protobuf::Message *p =
            MessageFactory::generated_factory()->GetPrototype(type);
        QVERIFY2(p, type->full_name().c_str());
        QCOMPARE(p->GetDescriptor(), type);
        std::unique_ptr<google::protobuf::Message> m(p->New());
        QCOMPARE(m->GetReflection(), p->GetReflection());
        for (int i = 0; i < type->nested_type_count(); ++i)
            check(type->nested_type(i));
    };
    for (int i = 0; i < file->message_type_count(); ++i)
        check(file->message_type(i));
}

void TestSchema::schemaShape()
{
    const google::protobuf::FileDescriptor *file = ruravor::ProjectDef::descriptor()->file();
    QCOMPARE(QString::fromStdString(file->name()), QStringLiteral("ruravor.proto"));
    QCOMPARE(QString::fromStdString(file->package()), QStringLiteral("ruravor"));
    QCOMPARE(file->message_type_count(), 130);
    QCOMPARE(file->enum_type_count(), 36);
    QCOMPARE(file->dependency_count(), 0);
    QCOMPARE(file->service_count(), 0);
    QCOMPARE(file->extension_count(), 0);

    int messages = 0, required = 0, packed = 0, defaults = 0, withRequired = 0;
    std::function<void(const Descriptor *)> walk = [&](const Descriptor *type) {
        ++messages;
        bool anyRequired = false;
        // The 36 enums counted above are declared at file level, and this check keeps enums out of
        // the messages.
        QCOMPARE(type->enum_type_count(), 0);
        for (int i = 0; i < type->field_count(); ++i) {
            const google::protobuf::FieldDescriptor *f = type->field(i);
            if (f->is_required()) {
                ++required;
                anyRequired = true;
            }
            if (f->is_packed())
                ++packed;
            if (f->has_default_value())
                ++defaults;
        }
        if (anyRequired)
            ++withRequired;
        for (int i = 0; i < type->nested_type_count(); ++i)
            walk(type->nested_type(i));
    };
    for (int i = 0; i < file->message_type_count(); ++i)
        walk(file->message_type(i));
    // 130 top-level messages plus 18 nested ones. withRequired counts messages, so a type with
    // three required fields adds one.
    QCOMPARE(messages, 148);
    QCOMPARE(withRequired, 68);
    QCOMPARE(packed, 11);
    QCOMPARE(defaults, 250);

    // Top-level order: first, a few in between, last.
    QCOMPARE(file->message_type(0), ruravor::GridData::descriptor());
    QCOMPARE(file->message_type(33), ruravor::PropInstance::descriptor());
    QCOMPARE(file->message_type(129), ruravor::TotemList::descriptor());
    QCOMPARE(file->enum_type(0), ruravor::Orientation_descriptor());
    QCOMPARE(file->enum_type(35), ruravor::TargetPatternType_descriptor());
}

void TestSchema::serializedDescriptorSize()
{
    // A mistyped table almost always changes the size of the serialized schema.
    google::protobuf::FileDescriptorProto proto;
    // CopyTo() writes the descriptor out as a message without source locations, so comments or
    // line breaks in the schema do not alter the size. A swap of equally long names would not
    // either; the tests by name and number cover some of those.
    ruravor::ProjectDef::descriptor()->file()->CopyTo(&proto);
    QCOMPARE(int(proto.ByteSizeLong()), 50232);
}

void TestSchema::enumValidity_data()
{
    QTest::addColumn<IsValidFn>("isValid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("valid");
    QTest::addColumn<QString>("first");
// Builds a row from the bare enum name: for GoalType it takes the address of
// ruravor::GoalType_IsValid and uses "GoalType" as row name and lookup name. The 36 rows match the
// enum count in schemaShape().
#define ENUM_ROW(E, valid, first) \
    QTest::newRow(#E) << IsValidFn(&ruravor::E##_IsValid) << QString(#E) << QString(valid) \
                      << QString(first)
    ENUM_ROW(Orientation, "0-3", "ORIENTATION_N");
    // Single bits are the valid values, so a combination such as 3 is refused as an enum value.
    // The flagmap of GridData can still hold 3 because it is an integer field.
    ENUM_ROW(GridFlags, "1,2,4,8,16", "IMPASSABLE");
    ENUM_ROW(TsVariableScope, "1-6", "TsVariableScope_Local");
    ENUM_ROW(IsoMeshPrefab, "1-8", "ISOMESH_PREFAB_BOX");
    ENUM_ROW(NormalsPreset, "0-8", "NORMALS_PRESET_FLOOR");
    ENUM_ROW(MapLayer, "0-11", "MAPLAYER_GROUND");
    ENUM_ROW(CoverAmount, "0-3", "COVERAMOUNT_NONE");
    ENUM_ROW(InteractionIcon, "0-9", "InteractionIcon_Generic");
    ENUM_ROW(InteractionHackStatus, "0-4", "InteractionHackStatus_NONE");
    ENUM_ROW(LightType, "1-2", "LightType_Point");
    ENUM_ROW(GoalType, "0-1", "GoalType_Primary");
    ENUM_ROW(GoalStatus, "0-3", "GoalStatus_Hidden");
    ENUM_ROW(ConversationNodeType, "1,4,6-8", "ConversationNodeType_Simple");
    ENUM_ROW(ConversationAutoFollowType, "1-4", "ConversationAutoFollowType_None");
    ENUM_ROW(TopicType, "1-6", "TopicType_Person");
    ENUM_ROW(PatrolPathType, "0-2", "LOOP");
    ENUM_ROW(Attribute, "0-17,20-22,50-61,70-71,101-108", "Attribute_None");
    ENUM_ROW(Skill, "0-5,20-21,30-35,50-53,60-63,70,100-108", "Skill_None");
    ENUM_ROW(Specialization, "0-7,21,23,40,60-63,80-83,90,100", "Specialization_None");
    ENUM_ROW(Culture, "1-7", "Culture_Corporate");
    ENUM_ROW(Attitude, "0-4", "AttitudeNone");
    ENUM_ROW(AttackStyle, "0-5", "AttackStyle_NotSet");
    ENUM_ROW(StatusCondition, "1-14,50-55,60-74", "Condition_Blind");
    ENUM_ROW(Gender, "0-2", "Gender_None");
    ENUM_ROW(Race, "0-12", "Race_None");
    ENUM_ROW(SpawnType, "0-2", "SpawnType_Normal");
    ENUM_ROW(HiringType, "0-3", "HiringType_None");
    ENUM_ROW(AnimAction, "1-24", "AnimAction_Null");
    ENUM_ROW(AnimModifier, "1-22", "AnimModifier_Null");
    ENUM_ROW(ItemType, "0-24", "ItemType_None");
    ENUM_ROW(AnimType, "1-13", "AnimType_Null");
    ENUM_ROW(CyberwareType, "0-5", "CyberwareType_None");
    ENUM_ROW(IntendedUser, "0-3", "IntendedUser_Player");
    ENUM_ROW(VulnerabilityType, "0-19", "VulnerabilityType_Normal");
    ENUM_ROW(VulnerabilityLevel, "0-4", "VulnerabilityLevel_Default");
    ENUM_ROW(TargetPatternType, "0-4", "TargetPatternType_Normal");
#undef ENUM_ROW
}

void TestSchema::enumValidity()
{
    QFETCH(IsValidFn, isValid);
    QFETCH(QString, name);
    QFETCH(QString, valid);
    QFETCH(QString, first);

    const QSet<int> expected = parseRanges(valid);
    const int low = *std::min_element(expected.begin(), expected.end());
    const int high = *std::max_element(expected.begin(), expected.end());
    // Probes one number beyond each end as well: for GridFlags, 0 to 17, of which 1, 2, 4, 8 and
    // 16 must pass.
    for (int i = low - 1; i <= high + 1; ++i)
        QVERIFY2(isValid(i) == expected.contains(i), qPrintable(QString::number(i)));

    const google::protobuf::EnumDescriptor *d =
        SchemaPool()->FindEnumTypeByName("ruravor." + name.toStdString());
    QVERIFY(d);
    // value_count() counts names and the set counts numbers, so two names sharing a number would
    // break the equality.
    QCOMPARE(d->value_count(), expected.size());
    QCOMPARE(QString::fromStdString(d->value(0)->name()), first);
    for (int i = 1; i < d->value_count(); ++i)
        QVERIFY(d->value(i - 1)->number() < d->value(i)->number());
}

void TestSchema::enumValuesScopedInPackage()
{
    const google::protobuf::EnumValueDescriptor *v =
        SchemaPool()->FindEnumValueByName("ruravor.TopicType_Clue");
    QVERIFY(v);
    QCOMPARE(QString::fromStdString(v->full_name()), QStringLiteral("ruravor.TopicType_Clue"));
    QCOMPARE(v->type(), ruravor::TopicType_descriptor());
    // Protobuf places enum values beside their enum, not inside it, so the path through the type
    // name finds nothing. Value names therefore have to be unique across the package.
    QVERIFY(!SchemaPool()->FindEnumValueByName("ruravor.TopicType.TopicType_Clue"));
}

void TestSchema::defaults()
{
    const ruravor::ColorValue color;
    QCOMPARE(color.r(), 0.f);
    QCOMPARE(color.g(), 0.f);
    QCOMPARE(color.b(), 0.f);
    QCOMPARE(color.a(), 1.f);

    const ruravor::Equipment equipment;
    QCOMPARE(QString::fromStdString(equipment.prefab_name()), QStringLiteral("Pistol"));
    // The getter returns the default although the field is unset, and a default does not satisfy a
    // required field.
    QVERIFY(!equipment.has_prefab_name());
    QVERIFY(!equipment.IsInitialized());

    const ruravor::InteractionBehaviorMatrixNode node;
    QCOMPARE(QString::fromStdString(node.constant_matrix_fx()),
             QStringLiteral("matrixcontrolnode"));
    const ruravor::DimensionInformation dimension;
    QCOMPARE(QString::fromStdString(dimension.dimension_name()), QStringLiteral("Default"));

    // An enum field without an explicit default reads as the enum's first value.
    const ruravor::Topic topic;
    // TopicType starts at 1, so the unset field reads 1 and not 0; LightType below behaves alike.
    QCOMPARE(int(topic.topictype()), int(ruravor::TopicType_Person));
    const ruravor::Light light;
    QCOMPARE(int(light.light_type()), int(ruravor::LightType_Point));
    QCOMPARE(light.range(), 10.f);

    const ruravor::CharacterInstance instance;
    QVERIFY(instance.GetDescriptor()->FindFieldByName("crew_id")->has_default_value());
}

void TestSchema::requiredFieldsFailInBothForms_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("initialized");
    QTest::newRow("GridData complete") << "ruravor.GridData"
                                       << "width: 2 depth: 3" << true;
    QTest::newRow("GridData without depth") << "ruravor.GridData"
                                            << "width: 2" << false;
    QTest::newRow("GridData without width") << "ruravor.GridData"
                                            << "depth: 2" << false;
    QTest::newRow("Equipment without prefab_name") << "ruravor.Equipment"
                                                   << "" << false;
    QTest::newRow("Equipment with prefab_name") << "ruravor.Equipment"
                                                << "prefab_name: \"Pistol\"" << true;
    // The outer required fields are present; the check descends into the submessage, where
    // package_version is missing.
    QTest::newRow("ProjectDef missing nested required")
        << "ruravor.ProjectDef"
        << "project_id: \"a\" project_name: \"b\" project_version: \"1\" "
           "content_pack_dependencies { package_id: \"c\" }"
        << false;
    QTest::newRow("ProjectDef complete")
        << "ruravor.ProjectDef"
        << "project_id: \"a\" project_name: \"b\" project_version: \"1\" "
           "content_pack_dependencies { package_id: \"c\" package_version: \"1\" }"
        << true;
    QTest::newRow("nested entry missing required") << "ruravor.TotemList"
                                                   << "entries { }" << false;
}

void TestSchema::requiredFieldsFailInBothForms()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(bool, initialized);

    const Descriptor *d = SchemaPool()->FindMessageTypeByName(type.toStdString());
    QVERIFY(d);
    std::unique_ptr<google::protobuf::Message> fromText(
        MessageFactory::generated_factory()->GetPrototype(d)->New());
    std::string error;
    QCOMPARE(parseText(text.toStdString(), fromText.get(), &error), initialized);
    // Makes sure the refusal comes from the required-field check and not from a typing error in
    // the row.
    if (!initialized)
        QVERIFY2(QString::fromStdString(error).contains("missing required fields"), error.c_str());

    // The same content in binary form, written without the initialisation check.
    std::unique_ptr<google::protobuf::Message> partial(fromText->New());
    TextFormat::Parser lenient;
    lenient.AllowPartialMessage(true);
    QVERIFY(lenient.ParseFromString(text.toStdString(), partial.get()));
    // SerializePartialAsString() skips the required-field check, so incomplete rows still yield
    // bytes for the parse below to judge.
    const std::string bytes = partial->SerializePartialAsString();
    std::unique_ptr<google::protobuf::Message> fromBinary(fromText->New());
    QCOMPARE(fromBinary->ParseFromString(bytes), initialized);
}

void TestSchema::packedAndUnpackedAccepted()
{
    using google::protobuf::internal::WireFormatLite;
    ruravor::GridData grid;
    grid.set_width(2);
    grid.set_depth(1);
    grid.add_flagmap(3);
    grid.add_flagmap(0);
    grid.add_heightmap(0.5f);
    const std::string packed = grid.SerializeAsString();

    // Packed: one length-delimited record per array.
    {
        google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t *>(packed.data()),
                                                  int(packed.size()));
        int flagRecords = 0;
        // ReadTag() returns 0 at the end of the input, which is no valid tag, and that ends the
        // loop.
        while (uint32_t tag = in.ReadTag()) {
            if (WireFormatLite::GetTagFieldNumber(tag) == 3) {
                ++flagRecords;
                QCOMPARE(int(WireFormatLite::GetTagWireType(tag)),
                         int(WireFormatLite::WIRETYPE_LENGTH_DELIMITED));
            }
            // The payload has to be skipped, or the next ReadTag() would read array bytes as a
            // tag.
            QVERIFY(WireFormatLite::SkipField(&in, tag));
        }
        QCOMPARE(flagRecords, 1);
    }

    // Unpacked: one record per value.
    std::string unpacked;
    {
        // The inner block matters: the coded stream holds a buffer and trims the string to the
        // written length when it is destroyed, so unpacked is complete only after the brace.
        google::protobuf::io::StringOutputStream raw(&unpacked);
        google::protobuf::io::CodedOutputStream out(&raw);
        WireFormatLite::WriteInt32(1, 2, &out);
        WireFormatLite::WriteInt32(2, 1, &out);
        WireFormatLite::WriteInt32(3, 3, &out);
        WireFormatLite::WriteInt32(3, 0, &out);
        WireFormatLite::WriteFloat(4, 0.5f, &out);
    }
    ruravor::GridData a, b;
    QVERIFY(a.ParseFromString(packed));
    QVERIFY(b.ParseFromString(unpacked));
    QCOMPARE(a.flagmap_size(), 2);
    QCOMPARE(b.flagmap_size(), 2);
    QCOMPARE(b.flagmap(0), 3);
    QCOMPARE(b.heightmap(0), 0.5f);
    // Equal bytes show that unpacked input is written back in packed form.
    QCOMPARE(a.SerializeAsString(), b.SerializeAsString());

    // An empty array writes no record at all.
    ruravor::GridData empty;
    // Setting 0 still marks the fields present, so each is written as a tag byte and a value byte:
    // 2 + 2 = 4. The two arrays add nothing.
    empty.set_width(0);
    empty.set_depth(0);
    QCOMPARE(int(empty.ByteSizeLong()), 4);

    // A field that is not packed writes a record per value: tag 2 (field 2, varint) each time.
    ruravor::TeamAffiliation team;
    QVERIFY(!team.GetDescriptor()->FindFieldByName("affiliation")->is_packed());
    team.add_affiliation(1);
    team.add_affiliation(300);
    team.add_affiliation(3);
    // 300 needs two varint bytes: its low seven bits are 0x2c, sent as 0xac with the continuation
    // bit, and 300 >> 7 leaves 2. The tag byte is 2 << 3 | 0 = 0x10.
    QCOMPARE(QByteArray::fromStdString(team.SerializeAsString()).toHex(),
             QByteArray("1001"
                        "10ac02"
                        "1003"));
}

void TestSchema::declarationOrderVersusNumberOrder()
{
    const Descriptor *map = ruravor::MapDef::descriptor();
    // field(i) goes by position in the schema, so number 15 stands second, and 6 does not occur.
    const QList<int> expected { 1, 15, 2, 3, 4, 5, 7, 8 };
    QCOMPARE(map->field_count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(map->field(i)->number(), expected.at(i));

    // Printing follows numbers: description (15) comes after minX (2).
    ruravor::MapDef def;
    def.set_name("m");
    def.set_description("d");
    def.set_minx(4);
    std::string text;
    QVERIFY(TextFormat::PrintToString(def, &text));
    QVERIFY(text.find("minX") < text.find("description"));
    QCOMPARE(map->field(1)->index(), 1);

    const QList<int> pathRoute { 1, 2, 3, 10, 4 };
    for (int i = 0; i < pathRoute.size(); ++i)
        QCOMPARE(ruravor::PathRoute::descriptor()->field(i)->number(), pathRoute.at(i));
    const Descriptor *item = ruravor::ItemDef::descriptor();
    QCOMPARE(item->field(item->field_count() - 1)->number(), 16);
    QCOMPARE(ruravor::SaveStoryBlock::descriptor()->field(3)->number(), 11);
}

void TestSchema::misspelledNamesKept()
{
    // Pairs of message name and field name. Text files spell fields by name, so correcting a
    // spelling in the schema would make existing text with the old one unreadable.
    const char *names[][2] = {
        { "ruravor.InteractionBehaviorRoot", "dummyInteraciton" },
        { "ruravor.InteractionBehaviorInspect", "dispalyTime" },
        { "ruravor.RegionDef", "GeneralTags" },
        { "ruravor.InteractionBehaviorJackPoint", "LANIdentifier" },
        { "ruravor.ActiveCharacterState", "__DEPRECATED_current_equipment__" },
    };
    for (const auto &pair : names) {
        const Descriptor *d = SchemaPool()->FindMessageTypeByName(pair[0]);
        QVERIFY2(d, pair[0]);
        QVERIFY2(d->FindFieldByName(pair[1]), pair[1]);
    }
}

void TestSchema::unknownEnumNumberKeptAsUnknownField()
{
    // Orientation 7 in binary: the field stays unset and the number survives as an unknown field.
    std::string bytes;
    {
        google::protobuf::io::StringOutputStream raw(&bytes);
        google::protobuf::io::CodedOutputStream out(&raw);
        google::protobuf::internal::WireFormatLite::WriteInt32(1, 7, &out);
    }
    ruravor::PropView view;
    const google::protobuf::FieldDescriptor *orientation =
        view.GetDescriptor()->FindFieldByName("orientation");
    QVERIFY(orientation);
    QCOMPARE(orientation->number(), 1);
    // The partial parse succeeds whatever required fields are missing, which leaves the enum
    // handling as the thing under test. 7 lies outside Orientation's 0 to 3.
    QVERIFY(view.ParsePartialFromString(bytes));
    QVERIFY(!view.GetReflection()->HasField(view, orientation));
    QCOMPARE(view.GetReflection()->GetUnknownFields(view).field_count(), 1);

    // The text parser refuses a value name the enum does not have.
    ruravor::PropView fromText;
    QVERIFY(!parseText("orientation: ORIENTATION_UP", &fromText));
}

// A core application is enough since no widget is used. The moc include below brings in the
// meta-object code for the Q_OBJECT class defined in this source.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
