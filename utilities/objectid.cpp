#include "objectid.h"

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
    m_machinePart.clear();
    m_machinePart.append(digest.left(3));
    m_machinePart.append(char(pid & 0xff));
    m_machinePart.append(char((pid >> 8) & 0xff));
}

void ObjectIdGenerator::nextId(QByteArray *destination)
{
    ++m_counter;
    if (!destination)
        return;

    const quint32 seconds = quint32(QDateTime::currentSecsSinceEpoch());
    destination->clear();
    destination->reserve(12);
    destination->append(char((seconds >> 24) & 0xff));
    destination->append(char((seconds >> 16) & 0xff));
    destination->append(char((seconds >> 8) & 0xff));
    destination->append(char(seconds & 0xff));
    destination->append(m_machinePart);
    destination->append(char((m_counter >> 16) & 0xff));
    destination->append(char((m_counter >> 8) & 0xff));
    destination->append(char(m_counter & 0xff));
}

QString ObjectIdGenerator::newHexId()
{
    QByteArray id;
    nextId(&id);
    return QString::fromLatin1(id.toHex());
}

QString ObjectIdGenerator::newBase64Id()
{
    QByteArray id;
    nextId(&id);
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
