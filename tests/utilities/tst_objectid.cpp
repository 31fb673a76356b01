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

QByteArray machineCharsFor(const QString &text)
{
    return QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex().left(3);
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
    QCOMPARE(id.mid(4, 3), machineCharsFor(QStringLiteral("seed")));
    // The process id's low byte first, then its second byte.
    const qint64 pid = QCoreApplication::applicationPid();
    QCOMPARE(quint8(id[7]), quint8(pid & 0xff));
    QCOMPARE(quint8(id[8]), quint8((pid >> 8) & 0xff));
}

void TestObjectId::machineCharsComeFromFirstHardwareAddress()
{
    // The first interface in the platform's order that is not a loopback one, whatever else
    // its flags say.
    QString expected;
    for (const QNetworkInterface &networkInterface : QNetworkInterface::allInterfaces()) {
        if (!(networkInterface.flags() & QNetworkInterface::IsLoopBack)) {
            expected = networkInterface.hardwareAddress();
            break;
        }
    }
    QCOMPARE(FirstMacAddress(), expected);
    QCOMPARE(FirstMacAddress().isNull(), expected.isNull());

    const QString hex = ObjectIdGenerator::instance()->newHexId();
    const QByteArray id = QByteArray::fromHex(hex.toLatin1());
    QCOMPARE(id.mid(4, 3), machineCharsFor(expected));
    QCOMPARE(ObjectIdGenerator::instance(), ObjectIdGenerator::instance());

    // Without any non-loopback interface the empty text is hashed.
    QCOMPARE(machineCharsFor(QString()), QByteArray("d41"));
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
    QCOMPARE(idC.mid(4, 3), machineCharsFor(QStringLiteral("other")));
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
    const QString id = BaseContentPackId;
    QCOMPARE(id, QStringLiteral("518d7671643431b03f0041a8"));
    // It reads as an identifier of this form: 2013-05-10 22:36:33 UTC, "d41", pid 16304, 16808.
    const QByteArray bytes = QByteArray::fromHex(id.toLatin1());
    QCOMPARE(QDateTime::fromSecsSinceEpoch(timeOf(bytes), Qt::UTC),
             QDateTime(QDate(2013, 5, 10), QTime(22, 36, 33), Qt::UTC));
    QCOMPARE(bytes.mid(4, 3), QByteArray("d41"));
    QCOMPARE(quint8(bytes[7]) | (quint8(bytes[8]) << 8), 16304);
    QCOMPARE(counterOf(bytes), quint32(16808));
}

QTEST_GUILESS_MAIN(TestObjectId)
#include "tst_objectid.moc"
