#pragma once

#include <string>

#include <QByteArray>
#include <QLatin1String>
#include <QString>

// The identifier of the maker's base content pack; the dependency editor always lists it as
// required.
inline constexpr QLatin1String BaseContentPackId("518d7671643431b03f0041a8");

// Hands out 12-byte object identifiers: UTC seconds (big-endian), three hex characters of a
// machine fingerprint, the low 16 bits of the process id (low byte first) and a 24-bit counter
// (big-endian). Editors store them as 24 lower-case hexadecimal digits.
class ObjectIdGenerator
{
public:
    explicit ObjectIdGenerator(const QString &seed);
    ObjectIdGenerator(const ObjectIdGenerator &) = delete;
    ObjectIdGenerator &operator=(const ObjectIdGenerator &) = delete;

    // Picks a new counter start and fixes the machine part; an empty seed takes the first
    // non-loopback hardware address instead.
    void init(const QString &seed);
    // Counts one identifier; writes it into destination unless that is null.
    void nextId(QByteArray *destination);
    QString newHexId();
    // The same, as a message stores it.
    std::string newHexIdStd();
    QString newBase64Id();

    // The process-wide generator, created on first use and never destroyed.
    static ObjectIdGenerator *instance();

private:
    static constexpr int IdBytes = 12;
    // Counts one identifier and writes its IdBytes bytes, or twice as many hex digits.
    void nextBytes(char *bytes);
    void nextHex(char *digits);

    QByteArray m_machinePart;
    quint32 m_counter = 0; // wraps within 32 bits; identifiers carry the low 24
};

// The hardware address of the first network interface that is not a loopback interface, as
// the platform lists them; a null text when there is none.
QString FirstMacAddress();
