/*
 * Drives an item model that shows the fields of a protobuf message as rows, with name, value and
 * type as its three columns. Each test builds its own model on the stack, passes it a pointer to a
 * message through setMessage, and reads back through the ordinary item model calls. The message is
 * declared before the model, so it is still there when the model is destroyed. The field checks
 * run once per row of their data function, each time on a freshly filled PropInstance.
 */
#include "protobufitemmodel.h"
#include "ruravor.pb.h"

#include <QSignalSpy>
#include <QtTest>

class TestProtobufItemModel : public QObject
{
    Q_OBJECT

private slots:
    void withoutMessage();
    void typeWithoutFields();
    void fieldRows_data();
    void fieldRows();
    void outOfRangeRequests();
    void readOnly();
    void setMessageResets();
};

void TestProtobufItemModel::withoutMessage()
{
    ProtobufItemModel model;
    // With no message there are no columns either, unlike a message type without fields, which
    // keeps its three columns and their headers.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QVERIFY(!model.index(0, 0).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());
}

void TestProtobufItemModel::typeWithoutFields()
{
    ruravor::InteractionBehaviorDummy empty;
    ProtobufItemModel model;
    model.setMessage(&empty);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 3);
    QStringList headers;
    // Section 3 is one past the last column: its header is an invalid variant, which toString
    // turns into the empty fourth entry.
    for (int section = 0; section < 4; ++section)
        headers.append(model.headerData(section, Qt::Horizontal).toString());
    QCOMPARE(headers, QStringList({ "Name", "Value", "Type", "" }));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

void TestProtobufItemModel::fieldRows_data()
{
    // The number is the model row that holds the field, so the rows below must be renumbered when
    // fields of PropInstance move.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("type");

    QTest::newRow("string") << 0 << "name" << QVariant("crate_\u00e9") << "string";
    QTest::newRow("set message") << 1 << "gridPoint" << QVariant("[...]") << "Vector";
    QTest::newRow("enum by name") << 2 << "orientation" << QVariant("ORIENTATION_S")
                                  << "enum Orientation";
    QTest::newRow("repeated message")
        << 3 << "properties" << QVariant("[ 2 ]") << "CustomProperty[2]";
    QTest::newRow("empty repeated") << 4 << "aiSightTags" << QVariant("") << "string[0]";
    QTest::newRow("repeated string")
        << 6 << "GeneralTags" << QVariant("guard, night shift") << "string[2]";
    QTest::newRow("unset int32") << 8 << "uniqueId" << QVariant(0) << "int32";
    QTest::newRow("unset message") << 9 << "idRef" << QVariant("[...]") << "IDRef";
    QTest::newRow("set int32") << 12 << "lod" << QVariant(2) << "int32";
    // fieldRows leaves this field unset, so true can only come from the field's declared default,
    // not from a zeroed value.
    QTest::newRow("unset bool takes its default")
        << 13 << "is_render_enabled" << QVariant(true) << "bool";
}

void TestProtobufItemModel::fieldRows()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QString, type);

    ruravor::PropInstance prop;
    // The two bytes c3 a9 are the UTF-8 form of U+00E9, which the expected name spells as a
    // character.
    prop.set_name("crate_\xc3\xa9");
    prop.mutable_gridpoint()->set_x(3);
    prop.set_orientation(ruravor::ORIENTATION_S);
    prop.add_properties()->set_property_id("speed");
    prop.add_properties()->set_property_id("Tags");
    prop.add_generaltags("guard");
    prop.add_generaltags("night shift");
    prop.set_lod(2);

    ProtobufItemModel model;
    model.setMessage(&prop);
    QCOMPARE(model.rowCount(), prop.GetDescriptor()->field_count());
    QCOMPARE(model.index(row, 0).data().toString(), name);
    const QVariant shown = model.index(row, 1).data();
    // QVariant equality may convert between numeric types, so the types are compared before the
    // values.
    QCOMPARE(shown.typeId(), value.typeId());
    QCOMPARE(shown, value);
    QCOMPARE(model.index(row, 2).data().toString(), type);
    // The model is flat: a cell has no parent, and a row has no child rows.
    QVERIFY(!model.parent(model.index(row, 1)).isValid());
    QCOMPARE(model.rowCount(model.index(row, 0)), 0);
}

void TestProtobufItemModel::outOfRangeRequests()
{
    ruravor::ItemDef item;
    item.set_id("pistol");
    ProtobufItemModel model;
    model.setMessage(&item);
    const int fields = item.GetDescriptor()->field_count();
    // The last field's type cell is the furthest valid one; the next lines step one past it each
    // way.
    QVERIFY(model.index(fields - 1, 2).isValid());
    QVERIFY(!model.index(fields, 0).isValid());
    QVERIFY(!model.index(0, 3).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QVERIFY(!model.index(0, 0, model.index(0, 0)).isValid());
    QVERIFY(!model.data(QModelIndex()).isValid());
    QVERIFY(!model.index(0, 1).data(Qt::EditRole).isValid());
    QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("pistol"));
}

void TestProtobufItemModel::readOnly()
{
    ruravor::ItemDef item;
    item.set_id("pistol");
    ProtobufItemModel model;
    model.setMessage(&item);
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemFlags(Qt::ItemIsSelectable));
    // The value cell is flagged editable, yet setData refuses the write and the message keeps its
    // id.
    QCOMPARE(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEditable);
    QCOMPARE(model.flags(model.index(0, 2)), Qt::ItemFlags(Qt::ItemIsSelectable));
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemFlags());
    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("rifle")));
    QVERIFY(!model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Field")));
    QCOMPARE(item.id(), std::string("pistol"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
}

void TestProtobufItemModel::setMessageResets()
{
    ruravor::ItemDef item;
    ProtobufItemModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setMessage(&item);
    QCOMPARE(model.index(0, 1).data().toString(), QString());
    // The same pointer is set again after the message changed. A shortcut for an unchanged pointer
    // would leave the reset count at 2 instead of 3.
    item.set_id("changed elsewhere");
    model.setMessage(&item);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("changed elsewhere"));
    model.setMessage(nullptr);
    QCOMPARE(resets.size(), 3);
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestProtobufItemModel)
#include "tst_protobufitemmodel.moc"
