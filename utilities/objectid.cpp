/*
 * Builds identifiers from the time, a machine and process part, and a running counter. init fixes
 * the middle part and the counter's start; after that each request goes through nextBytes, and the
 * hex and Base64 forms are only renderings of its bytes. The counter is the state that changes
 * between requests, and it keeps identifiers made within one second apart.
 */
#include "objectid.h"

#include <algorithm>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QNetworkInterface>
#include <QRandomGenerator>

ObjectIdGenerator::ObjectIdGenerator(const QString &seed)
{
    init(seed);
}

void ObjectIdGenerator::init(const QString &seed)
{
    m_counter = QRandomGenerator::global()->bounded(32768u);

    const QString machineText = seed.isEmpty() ? FirstMacAddress() : seed;
    const QByteArray digest =
        QCryptographicHash::hash(machineText.toLatin1(), QCryptographicHash::Md5).toHex();

    const qint64 pid = QCoreApplication::applicationPid();
    // Cleared first, so that calling init again replaces the part. It must end up exactly 5 bytes
    // long: three digest characters and two of the process id.
    m_machinePart.clear();
    m_machinePart.append(digest.left(3));
    m_machinePart.append(char(pid & 0xff));
    m_machinePart.append(char((pid >> 8) & 0xff));
}

void ObjectIdGenerator::nextId(QByteArray *destination)
{
    // A null destination still uses up a counter value, so the next identifier skips one.
    if (!destination) {
        ++m_counter;
        return;
    }
    char bytes[IdBytes];
    nextBytes(bytes);
    destination->clear();
    destination->append(bytes, IdBytes);
}

void ObjectIdGenerator::nextBytes(char *bytes)
{
    ++m_counter;
    const quint32 seconds = quint32(QDateTime::currentSecsSinceEpoch());
    bytes[0] = char((seconds >> 24) & 0xff);
    bytes[1] = char((seconds >> 16) & 0xff);
    bytes[2] = char((seconds >> 8) & 0xff);
    bytes[3] = char(seconds & 0xff);
    // Fills bytes 4 to 8, right up to the counter at byte 9; a longer machine part would be partly
    // overwritten by it.
    std::copy(m_machinePart.cbegin(), m_machinePart.cend(), bytes + 4);
    bytes[9] = char((m_counter >> 16) & 0xff);
    bytes[10] = char((m_counter >> 8) & 0xff);
    bytes[11] = char(m_counter & 0xff);
}

void ObjectIdGenerator::nextHex(char *digits)
{
    static constexpr char Digits[] = "0123456789abcdef";
    char bytes[IdBytes];
    nextBytes(bytes);
    for (int i = 0; i < IdBytes; ++i) {
        // The cast to uchar keeps bytes from 0x80 up from turning negative before the shift: 0xAF
        // gives 'a' and 'f'.
        digits[2 * i] = Digits[(uchar(bytes[i]) >> 4) & 0xf];
        digits[2 * i + 1] = Digits[uchar(bytes[i]) & 0xf];
    }
}

QString ObjectIdGenerator::newHexId()
{
    char digits[2 * IdBytes];
    nextHex(digits);
    return QString::fromLatin1(digits, 2 * IdBytes);
}

std::string ObjectIdGenerator::newHexIdStd()
{
    std::string digits(2 * IdBytes, '0');
    nextHex(digits.data());
    return digits;
}

QString ObjectIdGenerator::newBase64Id()
{
    QByteArray id;
    nextId(&id);
    // Twelve bytes make exactly 16 Base64 characters, so there is no '=' padding; the two
    // replacements give the URL-safe alphabet.
    QByteArray text = id.toBase64();
    text.replace('+', '-');
    text.replace('/', '_');
    return QString::fromLatin1(text);
}

ObjectIdGenerator *ObjectIdGenerator::instance()
{
    static ObjectIdGenerator *generator = nullptr;
    if (!generator)
        generator = new ObjectIdGenerator(QString());
    return generator;
}

QString FirstMacAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        if (!networkInterface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return networkInterface.hardwareAddress();
    }
    return QString();
}
