#include "objectid.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

quint32 timeOf(const QByteArray &id)
{
    return (quint32(quint8(id[0])) << 24) | (quint32(quint8(id[1])) << 16)
        | (quint32(quint8(id[2])) << 8) | quint32(quint8(id[3]));
}

quint32 counterOf(const QByteArray &id)
{
    return (quint32(quint8(id[9])) << 16) | (quint32(quint8(id[10])) << 8)
        | quint32(quint8(id[11]));
}

// Three lower-case hexadecimal digits.
bool isMachinePart(const QByteArray &chars)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{3}$"));
    return form.match(QString::fromLatin1(chars)).hasMatch();
}

} // namespace

class TestObjectId : public QObject
{
    Q_OBJECT

private slots:
    void layoutOfOneIdentifier();
    void machineCharsComeFromFirstHardwareAddress();
    void seedReplacesHardwareAddress();
    void counterCountsUpByOne();
    void nullDestinationConsumesACount();
    void counterWrapsWithin24Bits();
    void textForms();
    void uniqueOverManyCalls();
    void baseContentPackId();
};

void TestObjectId::layoutOfOneIdentifier()
{
    ObjectIdGenerator generator(QStringLiteral("seed"));
    QByteArray id;
    const quint32 before = quint32(QDateTime::currentSecsSinceEpoch());
    generator.nextId(&id);
    const quint32 after = quint32(QDateTime::currentSecsSinceEpoch());

    QCOMPARE(id.size(), 12);
    // Seconds since 1970, most significant byte first.
    QVERIFY(timeOf(id) >= before);
    QVERIFY(timeOf(id) <= after);
    // The first three hex digits of the seed's MD5 digest (fe4... for "seed").
    QCOMPARE(id.mid(4, 3), QByteArray("fe4"));
    // The process id's low byte first, then its second byte.
    const qint64 pid = QCoreApplication::applicationPid();
    QCOMPARE(quint8(id[7]), quint8(pid & 0xff));
    QCOMPARE(quint8(id[8]), quint8((pid >> 8) & 0xff));
}

void TestObjectId::machineCharsComeFromFirstHardwareAddress()
{
    // Without a seed the machine part stands for the hardware address: the same for every
    // identifier of the process, and what a generator seeded with that address gives.
    QByteArray first = QByteArray::fromHex(ObjectIdGenerator::instance()->newHexId().toLatin1());
    QByteArray second = QByteArray::fromHex(ObjectIdGenerator::instance()->newHexId().toLatin1());
    QVERIFY(isMachinePart(first.mid(4, 3)));
    QCOMPARE(first.mid(4, 5), second.mid(4, 5));
    QCOMPARE(ObjectIdGenerator::instance(), ObjectIdGenerator::instance());
    const QString address = FirstMacAddress();
    if (!address.isEmpty()) {
        ObjectIdGenerator seeded(address);
        QByteArray id;
        seeded.nextId(&id);
        QCOMPARE(id.mid(4, 3), first.mid(4, 3));
    }
}

void TestObjectId::seedReplacesHardwareAddress()
{
    ObjectIdGenerator a(QStringLiteral("same"));
    ObjectIdGenerator b(QStringLiteral("same"));
    ObjectIdGenerator c(QStringLiteral("other"));
    QByteArray idA, idB, idC;
    a.nextId(&idA);
    b.nextId(&idB);
    c.nextId(&idC);
    QCOMPARE(idA.mid(4, 5), idB.mid(4, 5));
    QCOMPARE(idC.mid(4, 3), QByteArray("795"));
    QVERIFY(idA.mid(4, 3) != idC.mid(4, 3));

    // init() picks the machine part anew.
    a.init(QStringLiteral("other"));
    a.nextId(&idA);
    QCOMPARE(idA.mid(4, 5), idC.mid(4, 5));
}

void TestObjectId::counterCountsUpByOne()
{
    ObjectIdGenerator generator(QStringLiteral("seed"));
    QByteArray first, second;
    generator.nextId(&first);
    generator.nextId(&second);
    // The start lies in 0..32767 and is incremented before the first identifier.
    QVERIFY(counterOf(first) >= 1);
    QVERIFY(counterOf(first) <= 32768);
    QCOMPARE(counterOf(second), counterOf(first) + 1);
    if (timeOf(first) == timeOf(second))
        QCOMPARE(first.left(9), second.left(9));
}

void TestObjectId::nullDestinationConsumesACount()
{
    ObjectIdGenerator generator(QStringLiteral("seed"));
    QByteArray first, second;
    generator.nextId(&first);
    generator.nextId(nullptr);
    generator.nextId(nullptr);
    generator.nextId(&second);
    QCOMPARE(counterOf(second), counterOf(first) + 3);
}

void TestObjectId::counterWrapsWithin24Bits()
{
    ObjectIdGenerator generator(QStringLiteral("seed"));
    QByteArray id;
    generator.nextId(&id);
    for (quint32 n = counterOf(id); n < 0xfffffe; ++n)
        generator.nextId(nullptr);
    generator.nextId(&id);
    QCOMPARE(counterOf(id), quint32(0xffffff));
    QCOMPARE(id.mid(9).toHex(), QByteArray("ffffff"));
    generator.nextId(&id);
    QCOMPARE(counterOf(id), quint32(0));
}

void TestObjectId::textForms()
{
    ObjectIdGenerator generator { QString() };
    const QRegularExpression hexForm(QStringLiteral("\\A[0-9a-f]{24}\\z"));
    const QRegularExpression base64Form(QStringLiteral("\\A[A-Za-z0-9_-]{16}\\z"));
    bool sawReplacedChar = false;
    for (int i = 0; i < 2000; ++i) {
        const QString hex = generator.newHexId();
        QVERIFY2(hexForm.match(hex).hasMatch(), qPrintable(hex));
        const QString base64 = generator.newBase64Id();
        QVERIFY2(base64Form.match(base64).hasMatch(), qPrintable(base64));
        sawReplacedChar = sawReplacedChar || base64.contains('-') || base64.contains('_');

        // The base64 form decodes to an identifier one count after the hex form's.
        const QByteArray fromBase64 =
            QByteArray::fromBase64(base64.toLatin1(), QByteArray::Base64UrlEncoding);
        const QByteArray fromHex = QByteArray::fromHex(hex.toLatin1());
        QCOMPARE(fromBase64.size(), 12);
        QCOMPARE(fromBase64.mid(4, 5), fromHex.mid(4, 5));
        QCOMPARE(counterOf(fromBase64), (counterOf(fromHex) + 1) & 0xffffff);

        // The stored form is the hex form, one count on.
        const QString stored = QString::fromStdString(generator.newHexIdStd());
        QVERIFY2(hexForm.match(stored).hasMatch(), qPrintable(stored));
        const QByteArray fromStored = QByteArray::fromHex(stored.toLatin1());
        QCOMPARE(fromStored.mid(4, 5), fromHex.mid(4, 5));
        QCOMPARE(counterOf(fromStored), (counterOf(fromHex) + 2) & 0xffffff);
    }
    // 2000 random-looking counters cover the url-safe characters.
    QVERIFY(sawReplacedChar);
}

void TestObjectId::uniqueOverManyCalls()
{
    ObjectIdGenerator *generator = ObjectIdGenerator::instance();
    QSet<QString> seen;
    const int count = 200000;
    seen.reserve(count);
    for (int i = 0; i < count; ++i)
        seen.insert(generator->newHexId());
    QCOMPARE(seen.size(), count);
}

void TestObjectId::baseContentPackId()
{
    // An identifier as the generator writes them: 24 lower-case hex digits that read as
    // 2013-05-10 22:36:33 UTC, the machine part of a machine without an address ("d41", the
    // empty text's digest), process id 16304 and counter 16808.
    const QString id = BaseContentPackId;
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(id).hasMatch());
    const QByteArray bytes = QByteArray::fromHex(id.toLatin1());
    QCOMPARE(QDateTime::fromSecsSinceEpoch(timeOf(bytes), Qt::UTC),
             QDateTime(QDate(2013, 5, 10), QTime(22, 36, 33), Qt::UTC));
    QCOMPARE(bytes.mid(4, 3), QByteArray("d41"));
    QCOMPARE(quint8(bytes[7]) | (quint8(bytes[8]) << 8), 16304);
    QCOMPARE(counterOf(bytes), quint32(16808));
}

QTEST_GUILESS_MAIN(TestObjectId)
#include "tst_objectid.moc"
