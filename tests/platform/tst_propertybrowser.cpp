// Values, managers and the variant manager of the property-browser layer, without widgets.
#include "qtpropertybrowser.h"

#include <cmath>
#include <limits>

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Records every report of a manager as one line, in order, so tests can compare sequences.
class Recorder : public QObject
{
public:
    // The recorder is the context object of both connections, so they end when it is destroyed.
    // Tests create it after the manager and after any set-up whose reports they do not want in the
    // log.
    explicit Recorder(QtVariantPropertyManager *manager)
    {
        // The manager reports its component rows through the same signal as the compound rows. The
        // name in each line tells them apart.
        connect(manager, &QtVariantPropertyManager::valueChanged, this,
                [this](QtProperty *p, const QVariant &v) {
                    log << QStringLiteral("value %1 %2").arg(p->propertyName(), text(v));
                });
        connect(manager, &QtVariantPropertyManager::attributeChanged, this,
                [this](QtProperty *p, const QString &a, const QVariant &v) {
                    log << QStringLiteral("attr %1 %2 %3").arg(p->propertyName(), a, text(v));
                });
    }

    // Writes vectors in round brackets and dimensions in square ones, so a log line shows which
    // type was reported. Other values go through QVariant's own conversion to text.
    static QString text(const QVariant &v)
    {
        if (v.metaType().id() == QtVariantPropertyManager::vector3TypeId()) {
            const auto x = v.value<QVector3>();
            return QStringLiteral("(%1,%2,%3)").arg(x.x).arg(x.y).arg(x.z);
        }
        if (v.metaType().id() == QtVariantPropertyManager::dimensionTypeId()) {
            const auto d = v.value<QDimension>();
            // The default of six significant digits would turn the bound 2147483647 into
            // 2.14748e+09. Twelve digits keep it whole, so tests can compare it exactly.
            return QStringLiteral("[%1,%2,%3]")
                .arg(d.width, 0, 'g', 12)
                .arg(d.depth, 0, 'g', 12)
                .arg(d.height, 0, 'g', 12);
        }
        return v.toString();
    }

    // Hands over the log and leaves an empty one, so each check sees only the reports since the
    // last call.
    QStringList take() { return std::exchange(log, {}); }
    QStringList log;
};

// Looks through the direct children only and returns the first with that name, or null if there is
// none.
QtProperty *sub(QtProperty *property, const QString &name)
{
    for (QtProperty *s : property->subProperties()) {
        if (s->propertyName() == name)
            return s;
    }
    return nullptr;
}

} // namespace

// The tests share no state: each one builds its own managers, and the rows die with them. Those on
// compound rows look at two levels, the row itself and its component rows, which an inner manager
// owns. They check that both levels agree and in which order changes are reported.
class TestPropertyBrowser : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs a slot ending in _data to fill the table for the slot of the same name, and then
    // runs that slot once for each row.
    void valueTypes_data();
    void valueTypes();
    void valueTypesStream();

    void vectorDefaultsAndClamping();
    void dimensionBounds_data();
    void dimensionBounds();
    void dimensionRangeReportsBeforeValue();
    void componentRowDeletedKeepsOthers();
    void foreignPropertyIsIgnored();

    void typeIdsAndSupportedTypes();
    void attributeTables();
    void variantDefaults();
    void variantValueConversion_data();
    void variantValueConversion();
    void variantAttributes_data();
    void variantAttributes();
    void reportOrderOfCompoundRows();
    void enumRules();
    void stringRegExp();
    void colourComponents();
    void signalsOnlyOnChange();

    void subPropertiesAndDeletion();
    void managerPropertiesAndClear();
};

// The delta is added to the middle component. The first two rows lie on either side of the
// tolerance within which two components count as equal.
void TestPropertyBrowser::valueTypes_data()
{
    QTest::addColumn<double>("delta");
    QTest::addColumn<bool>("equal");
    QTest::newRow("1e-13 is equal") << 1e-13 << true;
    QTest::newRow("1e-11 differs") << 1e-11 << false;
    QTest::newRow("NaN never equal") << std::numeric_limits<double>::quiet_NaN() << false;
}

void TestPropertyBrowser::valueTypes()
{
    QFETCH(double, delta);
    QFETCH(bool, equal);
    const QVector3 a(1.0, 2.0, 3.0);
    // Doubles near 2 lie about 4e-16 apart, so adding 1e-13 does change the stored number. The two
    // values are equal only through the tolerance.
    const QVector3 b(1.0, 2.0 + delta, 3.0);
    QCOMPARE(a == b, equal);
    QCOMPARE(QDimension(1, 2, 3) == QDimension(1, 2 + delta, 3), equal);
    // QVariant comparison goes through the same test.
    QCOMPARE(QVariant::fromValue(a) == QVariant::fromValue(b), equal);
    QCOMPARE(QVariant::fromValue(QDimension(1, 2, 3))
                 == QVariant::fromValue(QDimension(1, 2 + delta, 3)),
             equal);
    // Both sides hold the same NaN. Any comparison with NaN is false, so an equality written as
    // "not further apart than the tolerance" would wrongly accept them.
    if (std::isnan(delta))
        QVERIFY(!(QVector3(delta, 0, 0) == QVector3(delta, 0, 0)));
}

void TestPropertyBrowser::valueTypesStream()
{
    // QVariant writes a custom type into a stream by its name, so reading it back needs the name
    // to lead to the same type id.
    QCOMPARE(QMetaType::fromName("QVector3").id(), QtVariantPropertyManager::vector3TypeId());
    QCOMPARE(QMetaType::fromName("QDimension").id(), QtVariantPropertyManager::dimensionTypeId());
    QCOMPARE(QVariant::fromValue(QVector3()).typeId(), QtVariantPropertyManager::vector3TypeId());

    // Through QVariant streaming, as settings and drag data carry them.
    QByteArray bytes;
    {
        // The inner block ends the writing stream before the bytes are read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(QVector3(1.5, -2, 3))
            << QVariant::fromValue(QDimension(4, 5, 6));
    }
    QDataStream in(bytes);
    QVariant v, d;
    in >> v >> d;
    // If the types could not be loaded, the stream would carry an error status here, before any
    // value is compared.
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(v.value<QVector3>(), QVector3(1.5, -2, 3));
    QCOMPARE(d.value<QDimension>().depth, 5.0);

    // A truncated stream leaves the target alone.
    QVector3 kept(7, 7, 7);
    QByteArray raw;
    {
        QDataStream out(&raw, QIODevice::WriteOnly);
        out << QVector3(1, 2, 3);
    }
    // Only the last byte is missing, so most of the data can still be read. An operator that
    // filled the target while reading would have changed part of it by the time it met the end.
    QDataStream cut(raw.left(raw.size() - 1));
    cut >> kept;
    QCOMPARE(kept, QVector3(7, 7, 7));
}

void TestPropertyBrowser::vectorDefaultsAndClamping()
{
    QtVector3PropertyManager manager;
    QtProperty *p = manager.addProperty(QStringLiteral("Pos"));
    QCOMPARE(manager.value(p), QVector3());
    QCOMPARE(manager.singleStep(p), 1.0);
    QCOMPARE(manager.decimals(p), 2);
    QCOMPARE(p->valueText(), QStringLiteral("(0.00, 0.00, 0.00)"));
    QStringList names;
    for (QtProperty *s : p->subProperties())
        names << s->propertyName();
    QCOMPARE(names, QStringList({ "X", "Y", "Z" }));
    // The X, Y and Z rows belong to this inner manager, not to the vector manager. Their decimals
    // and steps are asked for here, and must follow those of the vector row.
    QtDoublePropertyManager *inner = manager.subDoublePropertyManager();
    QCOMPARE(inner->decimals(p->subProperties().at(1)), 2);

    QSignalSpy decimals(&manager, &QtVector3PropertyManager::decimalsChanged);
    QSignalSpy step(&manager, &QtVector3PropertyManager::singleStepChanged);
    // Decimals are kept within 0 to 13: 20 becomes 13, and -3 becomes 0. The last call repeats 0
    // and reports nothing, so three calls give two reports.
    manager.setDecimals(p, 20);
    QCOMPARE(manager.decimals(p), 13);
    QCOMPARE(inner->decimals(p->subProperties().at(2)), 13);
    manager.setDecimals(p, -3);
    QCOMPARE(manager.decimals(p), 0);
    manager.setDecimals(p, 0);
    QCOMPARE(decimals.count(), 2);
    // With no decimals the text rounds, and 1.5 is shown as 2.
    manager.setValue(p, QVector3(1.5, 0, -2));
    QCOMPARE(p->valueText(), QStringLiteral("(2, 0, -2)"));
    // A negative step becomes 0, which is one change from the default of 1. Setting 0 after that
    // changes nothing and is not reported.
    manager.setSingleStep(p, -1);
    QCOMPARE(manager.singleStep(p), 0.0);
    manager.setSingleStep(p, 0);
    QCOMPARE(step.count(), 1);
    QCOMPARE(inner->singleStep(p->subProperties().at(0)), 0.0);
}

// The op column says which setters to call with a and b. The value column is the value afterwards,
// and valueReports counts the value reports of the last call alone.
void TestPropertyBrowser::dimensionBounds_data()
{
    QTest::addColumn<QDimension>("start");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QDimension>("a");
    QTest::addColumn<QDimension>("b");
    QTest::addColumn<QDimension>("minimum");
    QTest::addColumn<QDimension>("maximum");
    QTest::addColumn<QDimension>("value");
    QTest::addColumn<int>("valueReports");

    const QDimension big(2147483647, 2147483647, 2147483647);
    // Only the width is out of range: -5 is raised to the minimum of 0, and the other two
    // components are taken as given.
    QTest::newRow("value below minimum")
        << QDimension(1, 1, 1) << "value" << QDimension(-5, 3, 4) << QDimension() << QDimension()
        << big << QDimension(0, 3, 4) << 1;
    // The width of -1 becomes 0, which is what the row already holds. The comparison comes after
    // the clamping, so there is no report.
    QTest::newRow("clamped to the stored value")
        << QDimension(0, 3, 4) << "value" << QDimension(-1, 3, 4) << QDimension() << QDimension()
        << big << QDimension(0, 3, 4) << 0;
    // Each component is put in order on its own: depth gets 8 and 2, which become a range of 2 to
    // 8. The depth of 9 is then lowered to 8, while width and height already fit.
    QTest::newRow("range ordered per component")
        << QDimension(5, 9, 5) << "range" << QDimension(1, 8, 3) << QDimension(7, 2, 9)
        << QDimension(1, 2, 3) << QDimension(7, 8, 9) << QDimension(5, 8, 5) << 1;
    // The minimum of 6 lies above the maximum of 4 set just before. The newer bound wins, so the
    // maximum moves to 6, and the value follows from 3 to 6.
    QTest::newRow("minimum drags maximum up")
        << QDimension(3, 3, 3) << "max-then-min" << QDimension(4, 4, 4) << QDimension(6, 6, 6)
        << QDimension(6, 6, 6) << QDimension(6, 6, 6) << QDimension(6, 6, 6) << 1;
    // The same the other way round: a maximum of 2 pulls the minimum down from 5, and the value
    // with it.
    QTest::newRow("maximum drags minimum down")
        << QDimension(5, 5, 5) << "min-then-max" << QDimension(5, 5, 5) << QDimension(2, 2, 2)
        << QDimension(2, 2, 2) << QDimension(2, 2, 2) << QDimension(2, 2, 2) << 1;
}

void TestPropertyBrowser::dimensionBounds()
{
    QFETCH(QDimension, start);
    QFETCH(QString, op);
    QFETCH(QDimension, a);
    QFETCH(QDimension, b);
    QtDimensionPropertyManager manager;
    QtProperty *p = manager.addProperty();
    manager.setValue(p, start);
    // Created after the starting value is set, so that this first change is not counted.
    QSignalSpy values(&manager, &QtDimensionPropertyManager::valueChanged);
    if (op == QLatin1String("value")) {
        manager.setValue(p, a);
    } else if (op == QLatin1String("range")) {
        manager.setRange(p, a, b);
    } else if (op == QLatin1String("max-then-min")) {
        manager.setMaximum(p, a);
        // Forgets what the first bound may have reported, so only the second call is counted.
        values.clear();
        manager.setMinimum(p, b);
    } else {
        manager.setMinimum(p, a);
        values.clear();
        manager.setMaximum(p, b);
    }
    // QTEST compares with the column of that name in the current row, so these columns need no
    // QFETCH.
    QTEST(manager.minimum(p), "minimum");
    QTEST(manager.maximum(p), "maximum");
    QTEST(manager.value(p), "value");
    QTEST(int(values.count()), "valueReports");
    // The component rows carry the same numbers and ranges.
    QtDoublePropertyManager *inner = manager.subDoublePropertyManager();
    // The component rows stand in the order width, depth, height, so index 1 is the depth. The
    // name is checked as well, in case that order changes.
    QtProperty *depth = p->subProperties().at(1);
    QCOMPARE(depth->propertyName(), QStringLiteral("Depth"));
    QCOMPARE(inner->value(depth), manager.value(p).depth);
    QCOMPARE(inner->maximum(depth), manager.maximum(p).depth);
    QCOMPARE(inner->minimum(depth), manager.minimum(p).depth);
}

// Follows one change of a bound through all its reports: the range of the compound row comes
// first, then the component rows, and the new compound value last. A listener that gets the value
// already knows the bounds it lies in.
void TestPropertyBrowser::dimensionRangeReportsBeforeValue()
{
    QtVariantPropertyManager manager;
    QtVariantProperty *d =
        manager.addProperty(QtVariantPropertyManager::dimensionTypeId(), QStringLiteral("Size"));
    // Set before the recorder exists, so it leaves no line in the log.
    d->setValue(QVariant::fromValue(QDimension(5, 9, 5)));
    Recorder rec(&manager);

    // Repeating the bounds, in either order, reports nothing.
    QtDimensionPropertyManager *dims = manager.findChild<QtDimensionPropertyManager *>();
    const QtProperty *inner = nullptr;
    // The inner manager has its own property behind the variant one. A single dimension row was
    // added, so the loop ends on the only property there is.
    for (QtProperty *p : dims->properties())
        inner = p;
    // These are the default bounds, 0 and 2147483647, so nothing changes.
    dims->setRange(const_cast<QtProperty *>(inner), QDimension(),
                   QDimension(2147483647, 2147483647, 2147483647));
    QVERIFY(rec.take().isEmpty());

    // Only the width has to move: 5 is below the new minimum of 6, while 9 and 5 are above 1. The
    // value becomes (6, 9, 5).
    d->setAttribute(QStringLiteral("minimum"), QVariant::fromValue(QDimension(6, 1, 1)));
    const QStringList log = rec.take();
    QCOMPARE(log.first(), QStringLiteral("attr Size minimum [6,1,1]"));
    // The maximum is reported along with the minimum although it did not change, since the two go
    // out as one range.
    QCOMPARE(log.at(1), QStringLiteral("attr Size maximum [2147483647,2147483647,2147483647]"));
    QCOMPARE(log.last(), QStringLiteral("value Size [6,9,5]"));
    // Between them, the width row reports its own range and value.
    QVERIFY(log.contains(QStringLiteral("attr Width minimum 6")));
    QVERIFY(log.indexOf(QStringLiteral("value Width 6")) < log.size() - 1);

    // After a maximum of (20, 10, 20), depth 12.5 is stored and shown as 10.
    d->setAttribute(QStringLiteral("maximum"), QVariant::fromValue(QDimension(20, 10, 20)));
    // Drops the reports of the new maximum, so the check at the end sees those of the value alone.
    rec.take();
    d->setValue(QVariant::fromValue(QDimension(6, 12.5, 5)));
    QCOMPARE(d->value().value<QDimension>(), QDimension(6, 10, 5));
    QtVariantProperty *depth = manager.variantProperty(sub(d, QStringLiteral("Depth")));
    QCOMPARE(depth->value().toDouble(), 10.0);
    QCOMPARE(depth->attributeValue(QStringLiteral("maximum")).toDouble(), 10.0);
    // Width and height keep their numbers and stay silent. The depth row reports before the
    // compound row.
    QCOMPARE(rec.take(), QStringList({ "value Depth 10", "value Size [6,10,5]" }));
}

// A component row can be deleted on its own. The compound value keeps all three numbers, and the
// remaining rows must stay tied to their own components and not move up by one.
void TestPropertyBrowser::componentRowDeletedKeepsOthers()
{
    QtVector3PropertyManager manager;
    QtProperty *p = manager.addProperty();
    QtDoublePropertyManager *inner = manager.subDoublePropertyManager();
    QtProperty *x = p->subProperties().at(0);
    QtProperty *z = p->subProperties().at(2);
    delete p->subProperties().at(1);
    QCOMPARE(p->subProperties(), QList<QtProperty *>({ x, z }));
    // The Y row is gone, but its component is still stored: the value reads back with 2 in the
    // middle.
    manager.setValue(p, QVector3(1, 2, 3));
    QCOMPARE(manager.value(p), QVector3(1, 2, 3));
    QCOMPARE(inner->value(z), 3.0);
    // An edit in the X row changes only the first component, and the 2 without a row survives it.
    inner->setValue(x, 9);
    QCOMPARE(manager.value(p), QVector3(9, 2, 3));
    QCOMPARE(inner->properties().size(), 2);
    // Deleting the compound row takes its remaining component rows with it, so the inner manager
    // ends up empty.
    delete p;
    QVERIFY(inner->properties().isEmpty());
}

// A manager may be handed a property that belongs to another manager, or null. Setters then do
// nothing and report nothing, and getters give a neutral value.
void TestPropertyBrowser::foreignPropertyIsIgnored()
{
    QtVector3PropertyManager vectors;
    QtDimensionPropertyManager dims;
    QtProperty *foreign = vectors.addProperty();
    QSignalSpy any(&dims, &QtDimensionPropertyManager::valueChanged);
    QSignalSpy range(&dims, &QtDimensionPropertyManager::rangeChanged);
    dims.setValue(foreign, QDimension(1, 1, 1));
    dims.setRange(foreign, QDimension(1, 1, 1), QDimension(2, 2, 2));
    dims.setDecimals(foreign, 4);
    dims.setValue(nullptr, QDimension(1, 1, 1));
    QCOMPARE(any.count() + range.count(), 0);
    // A row of this manager would have a maximum of 2147483647 by default. The zero dimension is
    // the answer for a property it does not know, and the same goes for 0 decimals and a step of
    // 0.
    QCOMPARE(dims.maximum(foreign), QDimension());
    QCOMPARE(dims.decimals(foreign), 0);
    QCOMPARE(dims.singleStep(foreign), 0.0);
    QVERIFY(foreign->valueText().startsWith('(')); // its own manager still answers
    // The same in the other direction: the vector manager does not know the dimension row.
    QtProperty *own = dims.addProperty();
    QCOMPARE(vectors.value(own), QVector3());
    QCOMPARE(vectors.decimals(own), 0);
}

// Type ids belong to the types and not to a manager, so they stay the same however many managers
// come and go. Types without a manager of their own are refused when a row is added.
void TestPropertyBrowser::typeIdsAndSupportedTypes()
{
    const int vectorId = QtVariantPropertyManager::vector3TypeId();
    {
        // This manager lives only within the block. The id is asked for before, during and after
        // its life.
        QtVariantPropertyManager one;
        QCOMPARE(QtVariantPropertyManager::vector3TypeId(), vectorId);
    }
    QCOMPARE(vectorId, qMetaTypeId<QVector3>());
    QCOMPARE(QtVariantPropertyManager::dimensionTypeId(), qMetaTypeId<QDimension>());
    QCOMPARE(QMetaType(QtVariantPropertyManager::enumTypeId()).name(),
             QByteArray("QtEnumPropertyType"));
    QVERIFY(QtVariantPropertyManager::groupTypeId() != QtVariantPropertyManager::enumTypeId());

    QtVariantPropertyManager manager;
    // The first four are real Qt types that have no kind of row here. The last three stand for a
    // missing type, a negative id and one far outside the registered ids.
    for (int type : { int(QMetaType::UInt), int(QMetaType::LongLong), int(QMetaType::ULongLong),
                      int(QMetaType::QPointF), 0, -1, 987654 }) {
        QVERIFY2(!manager.addProperty(type, QStringLiteral("x")), QByteArray::number(type));
        QVERIFY(!manager.isPropertyTypeSupported(type));
    }
    QVERIFY(manager.properties().isEmpty());
    // The plain base addProperty makes no variant property without a type.
    QVERIFY(!static_cast<QtAbstractPropertyManager &>(manager).addProperty(QStringLiteral("x")));
}

// The attribute names are compared as whole lists, so their alphabetical order is part of what is
// checked, as is the absence of bounds for vectors.
void TestPropertyBrowser::attributeTables()
{
    QtVariantPropertyManager m;
    const int vec = QtVariantPropertyManager::vector3TypeId();
    const int dim = QtVariantPropertyManager::dimensionTypeId();
    QCOMPARE(m.attributes(vec), QStringList({ "decimals", "singleStep" }));
    QCOMPARE(m.attributes(dim), QStringList({ "decimals", "maximum", "minimum", "singleStep" }));
    QCOMPARE(m.attributeType(dim, QStringLiteral("minimum")), dim);
    QCOMPARE(m.attributeType(vec, QStringLiteral("singleStep")), int(QMetaType::Double));
    QCOMPARE(m.attributes(QMetaType::Int), QStringList({ "maximum", "minimum", "singleStep" }));
    QCOMPARE(m.attributes(QMetaType::Double),
             QStringList({ "decimals", "maximum", "minimum", "singleStep" }));
    QCOMPARE(m.attributes(QMetaType::QString), QStringList({ "regExp" }));
    QCOMPARE(m.attributes(QtVariantPropertyManager::enumTypeId()), QStringList({ "enumNames" }));
    // The value of an enum row is the index of the chosen name, so its value type is int and
    // differs from its property type.
    QCOMPARE(m.valueType(QtVariantPropertyManager::enumTypeId()), int(QMetaType::Int));
    QCOMPARE(m.valueType(vec), vec);
    // A group carries no value, and 0 stands for no type.
    QCOMPARE(m.valueType(QtVariantPropertyManager::groupTypeId()), 0);
}

void TestPropertyBrowser::variantDefaults()
{
    QtVariantPropertyManager m;
    QtVariantProperty *vec = m.addProperty(QtVariantPropertyManager::vector3TypeId(), "V");
    QtVariantProperty *dim = m.addProperty(QtVariantPropertyManager::dimensionTypeId(), "D");
    QtVariantProperty *i = m.addProperty(QMetaType::Int, "I");
    QtVariantProperty *d = m.addProperty(QMetaType::Double, "F");
    QtVariantProperty *e = m.addProperty(QtVariantPropertyManager::enumTypeId(), "E");
    QtVariantProperty *g = m.addProperty(QtVariantPropertyManager::groupTypeId(), "G");

    QCOMPARE(vec->value().value<QVector3>(), QVector3());
    QCOMPARE(vec->attributeValue("singleStep").toDouble(), 1.0);
    QCOMPARE(vec->attributeValue("decimals").toInt(), 2);
    QCOMPARE(dim->attributeValue("maximum").value<QDimension>(),
             QDimension(2147483647, 2147483647, 2147483647));
    QCOMPARE(dim->attributeValue("minimum").value<QDimension>(), QDimension());
    QCOMPARE(dim->valueText(), QStringLiteral("0.00 x 0.00 x 0.00"));
    QStringList names;
    for (QtProperty *s : dim->subProperties()) {
        names << s->propertyName();
        QCOMPARE(m.propertyType(s), int(QMetaType::Double));
        // The component rows are variant properties too, so callers can read and set them through
        // the same interface as the rows they added.
        QVERIFY(m.variantProperty(s));
    }
    QCOMPARE(names, QStringList({ "Width", "Depth", "Height" }));
    // The lower bound is the negative of the upper one, so it is one above the smallest int.
    QCOMPARE(i->attributeValue("minimum").toInt(), -2147483647);
    QCOMPARE(i->attributeValue("maximum").toInt(), 2147483647);
    QCOMPARE(d->attributeValue("decimals").toInt(), 2);
    QCOMPARE(d->valueText(), QStringLiteral("0.00"));
    // An enum row without names has nothing to select, and -1 says so.
    QCOMPARE(e->value().toInt(), -1);
    QVERIFY(!g->value().isValid());
    QVERIFY(!g->hasValue());
    // Component rows count among the manager's properties.
    QCOMPARE(m.properties().size(), 6 + 3 + 3);
    QVERIFY(!m.variantProperty(nullptr));
}

// Each row gives a value to a new property of the stated type. A refused value is dropped whole:
// no report, and the default stays.
void TestPropertyBrowser::variantValueConversion_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("expected"); // invalid: ignored, the value stays the default

    const int vec = QtVariantPropertyManager::vector3TypeId();
    const int dim = QtVariantPropertyManager::dimensionTypeId();
    QTest::newRow("int from text") << int(QMetaType::Int) << QVariant("42") << QVariant(42);
    QTest::newRow("int refuses abc") << int(QMetaType::Int) << QVariant("abc") << QVariant();
    // 1 shifted by 40 is 1099511627776, far above the largest int. It is refused and not cut down
    // to 32 bits.
    QTest::newRow("int refuses out of range")
        << int(QMetaType::Int) << QVariant(qint64(1) << 40) << QVariant();
    QTest::newRow("double from int") << int(QMetaType::Double) << QVariant(2) << QVariant(2.0);
    QTest::newRow("double refuses text") << int(QMetaType::Double) << QVariant("x1") << QVariant();
    QTest::newRow("invalid variant") << int(QMetaType::Double) << QVariant() << QVariant();
    QTest::newRow("string from int") << int(QMetaType::QString) << QVariant(7) << QVariant("7");
    QTest::newRow("vector takes QVector3")
        << vec << QVariant::fromValue(QVector3(1, 2, 3)) << QVariant::fromValue(QVector3(1, 2, 3));
    QTest::newRow("vector refuses QPointF") << vec << QVariant(QPointF(1, 2)) << QVariant();
    QTest::newRow("vector refuses text") << vec << QVariant("(1, 2, 3)") << QVariant();
    // Both types hold three doubles, yet neither is taken for the other.
    QTest::newRow("vector refuses QDimension")
        << vec << QVariant::fromValue(QDimension(1, 2, 3)) << QVariant();
    QTest::newRow("dimension refuses QVector3")
        << dim << QVariant::fromValue(QVector3(1, 2, 3)) << QVariant();
    // With eight digits the first pair is the alpha: ff is opaque, then red 00, green 00 and blue
    // 80.
    QTest::newRow("colour from name")
        << int(QMetaType::QColor) << QVariant("#ff000080") << QVariant(QColor(0, 0, 0x80, 0xff));
    QTest::newRow("group takes nothing")
        << QtVariantPropertyManager::groupTypeId() << QVariant(1) << QVariant();
}

void TestPropertyBrowser::variantValueConversion()
{
    QFETCH(int, type);
    QFETCH(QVariant, given);
    QFETCH(QVariant, expected);
    QtVariantPropertyManager m;
    QtVariantProperty *p = m.addProperty(type, QStringLiteral("P"));
    const QVariant before = p->value();
    QSignalSpy spy(&m, &QtVariantPropertyManager::valueChanged);
    p->setValue(given);
    // Component rows report too; count the reports of the row itself.
    const auto own = std::count_if(spy.cbegin(), spy.cend(), [p](const QList<QVariant> &args) {
        return args.at(0).value<QtProperty *>() == p;
    });
    if (!expected.isValid()) {
        // Here the total is checked, because a refused value must not reach the component rows
        // either.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(p->value(), before);
    } else {
        QCOMPARE(int(own), 1);
        QCOMPARE(p->value(), expected);
    }
}

// The reports column counts the attribute reports of the whole manager. An attribute the type does
// not have leaves nothing to read and makes no report.
void TestPropertyBrowser::variantAttributes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("stored"); // invalid: the attribute does not exist for the type
    QTest::addColumn<int>("reports");

    const int vec = QtVariantPropertyManager::vector3TypeId();
    QTest::newRow("vector step from int")
        << vec << "singleStep" << QVariant(2) << QVariant(2.0) << 1;
    QTest::newRow("vector decimals") << vec << "decimals" << QVariant(5) << QVariant(5) << 1;
    // 2 is already the default, so nothing changes.
    QTest::newRow("vector decimals repeated")
        << vec << "decimals" << QVariant(2) << QVariant(2) << 0;
    QTest::newRow("vector has no minimum")
        << vec << "minimum" << QVariant::fromValue(QVector3(1, 1, 1)) << QVariant() << 0;
    QTest::newRow("vector has no maximum")
        << vec << "maximum" << QVariant::fromValue(QDimension(1, 1, 1)) << QVariant() << 0;
    QTest::newRow("double step from int")
        << int(QMetaType::Double) << "singleStep" << QVariant(2) << QVariant(2.0) << 1;
    // 99 is cut to 13, and the report must carry the 13 that was stored, not the number that was
    // given.
    QTest::newRow("double decimals clamp")
        << int(QMetaType::Double) << "decimals" << QVariant(99) << QVariant(13) << 1;
    // An invalid variant does not reset the attribute, so the default maximum stays.
    QTest::newRow("invalid value ignored")
        << int(QMetaType::Double) << "maximum" << QVariant() << QVariant(2147483647.0) << 0;
    QTest::newRow("bool has no attributes")
        << int(QMetaType::Bool) << "minimum" << QVariant(1) << QVariant() << 0;
    QTest::newRow("unknown name") << int(QMetaType::Int) << "colour" << QVariant(1) << QVariant()
                                  << 0;
}

void TestPropertyBrowser::variantAttributes()
{
    QFETCH(int, type);
    QFETCH(QString, attribute);
    QFETCH(QVariant, given);
    QFETCH(QVariant, stored);
    QtVariantPropertyManager m;
    QtVariantProperty *p = m.addProperty(type, QStringLiteral("P"));
    QSignalSpy spy(&m, &QtVariantPropertyManager::attributeChanged);
    p->setAttribute(attribute, given);
    const QVariant read = p->attributeValue(attribute);
    // Checked first, so that an attribute missing for the type is told apart from one with a wrong
    // value.
    QCOMPARE(read.isValid(), stored.isValid());
    if (stored.isValid()) {
        QCOMPARE(read, stored);
        // QVariant treats an int 2 and a double 2.0 as equal. Comparing the types as well shows
        // that a step given as int is stored as double.
        QCOMPARE(read.metaType(), stored.metaType());
    }
    // The vector rows expect one report although the new step and decimals also reach X, Y and Z.
    // The component rows take them over silently.
    QTEST(int(spy.count()), "reports");
    if (spy.count() == 1) {
        QCOMPARE(spy.at(0).at(1).toString(), attribute);
        QCOMPARE(spy.at(0).at(2), stored);
    }
}

// The order depends on where a change starts: the row that was edited reports last, after the rows
// that follow from it. Code that listens to both levels can rely on this.
void TestPropertyBrowser::reportOrderOfCompoundRows()
{
    QtVariantPropertyManager m;
    QtVariantProperty *v = m.addProperty(QtVariantPropertyManager::vector3TypeId(), "Pos");
    Recorder rec(&m);

    // A component edit reports the compound row first.
    QtVariantProperty *y = m.variantProperty(sub(v, QStringLiteral("Y")));
    y->setValue(4.5);
    QCOMPARE(rec.take(), QStringList({ "value Pos (0,4.5,0)", "value Y 4.5" }));

    // A compound edit reports the changed components first.
    v->setValue(QVariant::fromValue(QVector3(1, 4.5, 2)));
    // Y already holds 4.5 and stays out of the log.
    QCOMPARE(rec.take(), QStringList({ "value X 1", "value Z 2", "value Pos (1,4.5,2)" }));

    // A change below 1e-12 is no change.
    v->setValue(QVariant::fromValue(QVector3(1 + 1e-13, 4.5, 2)));
    QVERIFY(rec.take().isEmpty());
    v->setValue(QVariant::fromValue(QVector3(1 + 1e-11, 4.5, 2)));
    // The new number is far enough away to count, so the X row and the compound row report it.
    QCOMPARE(rec.take().size(), 2);

    // Decimals reach the component rows and the value text.
    v->setAttribute(QStringLiteral("decimals"), 1);
    // The decimals of the Y row change as well, as checked below, but only the compound row
    // reports.
    QCOMPARE(rec.take(), QStringList({ "attr Pos decimals 1" }));
    QCOMPARE(v->valueText(), QStringLiteral("(1.0, 4.5, 2.0)"));
    QCOMPARE(y->attributeValue(QStringLiteral("decimals")).toInt(), 1);
}

// The value is an index into the names. It is -1 while there are none, and otherwise lies between
// 0 and the number of names less one.
void TestPropertyBrowser::enumRules()
{
    QtVariantPropertyManager m;
    QtVariantProperty *e = m.addProperty(QtVariantPropertyManager::enumTypeId(), "E");
    QSignalSpy values(&m, &QtVariantPropertyManager::valueChanged);
    QCOMPARE(e->valueText(), QString());
    e->setValue(0); // no names: nothing to choose
    QCOMPARE(values.count(), 0);

    // The first names move the value from -1 to 0, which counts as the first report.
    e->setAttribute(QStringLiteral("enumNames"), QStringList({ "a", "b", "c" }));
    QCOMPARE(e->value().toInt(), 0);
    QCOMPARE(values.count(), 1);
    e->setValue(2);
    QCOMPARE(e->valueText(), QStringLiteral("c"));
    // An index outside the names is ignored, not clamped: 100 does not become 2.
    for (int outside : { -1, 3, 100 })
        e->setValue(outside);
    QCOMPARE(e->value().toInt(), 2);
    // One report came from the names and one from choosing 2. The three refused values added none.
    QCOMPARE(values.count(), 2);

    // New names move the value to the first one and report it, even from 0.
    e->setValue(0);
    // Going back to 0 was reported as well. It is cleared away here, so that the next count holds
    // only what the new names cause.
    values.clear();
    e->setAttribute(QStringLiteral("enumNames"), QStringList({ "x", "y" }));
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.at(0).at(1).toInt(), 0);
    // Taking all names away leaves nothing to choose, so the value returns to -1, and this is
    // reported too.
    e->setAttribute(QStringLiteral("enumNames"), QStringList());
    QCOMPARE(e->value().toInt(), -1);
    QCOMPARE(values.at(1).at(1).toInt(), -1);
}

// The expression acts as a filter on new values. A text that does not match is dropped, and the
// earlier one stays without a report.
void TestPropertyBrowser::stringRegExp()
{
    QtVariantPropertyManager m;
    QtVariantProperty *s = m.addProperty(QMetaType::QString, "S");
    s->setValue(QStringLiteral("old name"));
    s->setAttribute(QStringLiteral("regExp"), QRegularExpression(QStringLiteral("[a-zA-Z0-9 ]*")));
    QCOMPARE(s->attributeValue(QStringLiteral("regExp")).toRegularExpression().pattern(),
             QStringLiteral("[a-zA-Z0-9 ]*"));
    QSignalSpy spy(&m, &QtVariantPropertyManager::valueChanged);
    s->setValue(QStringLiteral("caf\u00e9")); // the whole text must match
    // The first two letters match the pattern, but the exclamation mark does not, so the whole
    // text is refused.
    s->setValue(QStringLiteral("ok!"));
    QCOMPARE(s->value().toString(), QStringLiteral("old name"));
    QCOMPARE(spy.count(), 0);
    s->setValue(QStringLiteral("New 2"));
    QCOMPARE(spy.count(), 1);
}

// A colour row has four int rows under it, each with a maximum of 255, and changes pass in both
// directions.
void TestPropertyBrowser::colourComponents()
{
    QtVariantPropertyManager m;
    QtVariantProperty *c = m.addProperty(QMetaType::QColor, "C");
    QStringList names;
    for (QtProperty *s : c->subProperties()) {
        names << s->propertyName();
        QCOMPARE(m.variantProperty(s)->attributeValue("maximum").toInt(), 255);
    }
    QCOMPARE(names, QStringList({ "Red", "Green", "Blue", "Alpha" }));
    Recorder rec(&m);
    c->setValue(QColor(10, 20, 30, 40));
    // The name starts with the alpha: 40, 10, 20 and 30 are 28, 0a, 14 and 1e in hexadecimal.
    QCOMPARE(rec.take().last(), QStringLiteral("value C #280a141e"));
    QCOMPARE(m.variantProperty(sub(c, "Alpha"))->value().toInt(), 40);
    // The Green row limits 300 to its maximum of 255 before the number reaches the colour.
    m.variantProperty(sub(c, "Green"))->setValue(300);
    QCOMPARE(c->value().value<QColor>(), QColor(10, 255, 30, 40));
    // As with vectors, an edit in a component row reports the compound row first.
    QCOMPARE(rec.take(), QStringList({ "value C #280aff1e", "value Green 255" }));
}

void TestPropertyBrowser::signalsOnlyOnChange()
{
    QtVariantPropertyManager m;
    QtVariantProperty *i = m.addProperty(QMetaType::Int, "I");
    i->setValue(5); // before anyone listens: reaches no slot
    QSignalSpy values(&m, &QtVariantPropertyManager::valueChanged);
    QSignalSpy changed(&m, &QtAbstractPropertyManager::propertyChanged);
    i->setValue(5);
    QCOMPARE(values.count(), 0);
    // The new maximum lies below the value, so 5 is lowered to 3 and reported once.
    i->setAttribute(QStringLiteral("maximum"), 3);
    QCOMPARE(i->value().toInt(), 3);
    QCOMPARE(values.count(), 1);
    // Maximum and value both stood at 3, and both move to 10 with the new minimum. The value is
    // reported once for this.
    i->setAttribute(QStringLiteral("minimum"), 10); // drags the maximum up
    QCOMPARE(i->attributeValue("maximum").toInt(), 10);
    QCOMPARE(i->value().toInt(), 10);
    QCOMPARE(values.count(), 2);
    // Only a lower bound, since this general signal may also be sent for changes other than those
    // of the value.
    QVERIFY(changed.count() >= 2);
}

// Adding a row under another does not hand over ownership. It only links the two, and deleting
// either one undoes the link and leaves the other alive.
void TestPropertyBrowser::subPropertiesAndDeletion()
{
    QtVariantPropertyManager m;
    QtVariantProperty *group = m.addProperty(QtVariantPropertyManager::groupTypeId(), "G");
    QtVariantProperty *a = m.addProperty(QMetaType::Int, "a");
    QtVariantProperty *b = m.addProperty(QMetaType::Int, "b");
    QSignalSpy inserted(&m, &QtAbstractPropertyManager::propertyInserted);
    QSignalSpy removed(&m, &QtAbstractPropertyManager::propertyRemoved);
    QSignalSpy destroyed(&m, &QtAbstractPropertyManager::propertyDestroyed);
    group->addSubProperty(a);
    group->addSubProperty(b);
    group->addSubProperty(a); // already there
    group->addSubProperty(group); // itself
    a->addSubProperty(group); // a cycle
    QCOMPARE(group->subProperties(), QList<QtProperty *>({ a, b }));
    // Only the first two calls added something. The repeated child, the group under itself and the
    // cycle are ignored without a report.
    QCOMPARE(inserted.count(), 2);
    // The third argument is the sibling after which the new row was put.
    QCOMPARE(inserted.at(1).at(2).value<QtProperty *>(), a); // appended after a

    // Deleting a child directly also takes it out of its parent and out of the manager, each with
    // one report.
    delete a;
    QCOMPARE(group->subProperties(), QList<QtProperty *>({ b }));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(destroyed.count(), 1);
    QVERIFY(!m.properties().contains(a));

    // Deleting the parent leaves the child alone, without a parent.
    delete group;
    QVERIFY(b->parentProperties().isEmpty());
    // The child is still a working property of the manager: it keeps its value and can be changed.
    QCOMPARE(b->value().toInt(), 0);
    b->setEnabled(false);
    QVERIFY(!b->isEnabled());
}

// Clearing the manager deletes component rows along with the rows that were added, and empties the
// inner managers too. The manager can be used again afterwards.
void TestPropertyBrowser::managerPropertiesAndClear()
{
    // Created on the heap, so that the test decides when it is deleted.
    auto *m = new QtVariantPropertyManager;
    m->addProperty(QtVariantPropertyManager::vector3TypeId(), "V");
    m->addProperty(QMetaType::QColor, "C");
    QtDoublePropertyManager *inner =
        m->findChild<QtVector3PropertyManager *>()->subDoublePropertyManager();
    // Only the X, Y and Z rows of the vector are here. The colour's rows belong to another
    // manager.
    QCOMPARE(inner->properties().size(), 3);
    QSignalSpy destroyed(m, &QtAbstractPropertyManager::propertyDestroyed);
    m->clear();
    // The vector with its three components and the colour with its four make nine, each reported
    // once.
    QCOMPARE(destroyed.count(), 1 + 3 + 1 + 4);
    QVERIFY(m->properties().isEmpty());
    QVERIFY(inner->properties().isEmpty());
    // Gives the manager a row with components again, so that it is destroyed below while
    // properties still exist.
    m->addProperty(QtVariantPropertyManager::dimensionTypeId(), "D");
    delete m; // with live properties
}

// Runs on a QCoreApplication, so no display is needed. QColor is a plain value type and works
// without one.
QTEST_GUILESS_MAIN(TestPropertyBrowser)
#include "tst_propertybrowser.moc"
