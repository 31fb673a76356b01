/*
 * Estimates the memory a serialized protobuf message would take once parsed, by walking its wire
 * format without building the message. message reads tags and hands each field to value, which
 * charges its cost to a running total and calls message again for nested messages and groups. Both
 * move one shared read position forward, so each must leave it just behind what it has consumed.
 * The walk gives up early once the total exceeds the limit.
 */
#include "parsedsizeestimate.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <QHash>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

namespace {

// What the parser spends beside an element's own bytes: the allocation's header and the
// pointer slot in a repeated field (whose array may be twice the elements).
constexpr qint64 kAllocationOverhead = 32;

// The low three bits of a tag; the values 6 and 7 have no meaning and are refused in value.
enum WireType {
    Varint = 0,
    Fixed64 = 1,
    LengthDelimited = 2,
    StartGroup = 3,
    EndGroup = 4,
    Fixed32 = 5
};

class Estimate
{
public:
    // Only a pointer into the bytes is kept, so the array must outlive this object and stay
    // unchanged.
    Estimate(const QByteArray &bytes, qint64 limit, int maxDepth)
        : m_data(reinterpret_cast<const unsigned char *>(bytes.constData()))
        , m_limit(limit)
        , m_maxDepth(maxDepth)
    {
    }

    // False for input that cannot be followed; stops early (true) once over the limit.
    bool message(const Descriptor *type, const unsigned char *end, int depth, int group)
    {
        // The outermost message has depth 0. The check also bounds the recursion, and with it the
        // stack that deeply nested input can use.
        if (depth > m_maxDepth)
            return false;
        while (m_data < end) {
            if (m_total > m_limit)
                return true;
            quint64 tag = 0;
            if (!varint(end, &tag))
                return false;
            // A tag of 0x12 splits into wire type 2 and field number 2.
            const int wire = int(tag & 7);
            const quint64 number = tag >> 3;
            if (number == 0 || number > quint64(FieldDescriptor::kMaxNumber))
                return false;
            // group is the number of the group being read, or -1 outside one. As numbers start at
            // 1, a stray end tag matches nothing and fails.
            if (wire == EndGroup)
                return group == int(number);
            const FieldDescriptor *field = type ? type->FindFieldByNumber(int(number)) : nullptr;
            if (!value(field, wire, int(number), end, depth))
                return false;
        }
        // A group must finish through its end tag above, so running out of bytes inside one is a
        // failure.
        return group < 0 && m_data == end;
    }

    qint64 total() const { return m_total; }

private:
    bool varint(const unsigned char *end, quint64 *result)
    {
        quint64 value = 0;
        // Seven bits per byte, lowest first, and at most ten bytes for 64 bits: 0xAC 0x02 reads as
        // 44 + 2 * 128 = 300.
        for (int shift = 0; shift < 70; shift += 7) {
            if (m_data >= end)
                return false;
            const unsigned char byte = *m_data++;
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                *result = value;
                return true;
            }
        }
        return false;
    }

    qint64 messageSize(const Descriptor *type)
    {
        // Measuring needs the type's prototype, so each type is measured once and remembered for
        // its later occurrences.
        auto found = m_messageSizes.constFind(type);
        if (found != m_messageSizes.cend())
            return *found;
        const google::protobuf::Message *prototype =
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
        const qint64 size =
            (prototype ? qint64(prototype->SpaceUsedLong()) : 64) + kAllocationOverhead;
        m_messageSizes.insert(type, size);
        return size;
    }

    bool value(const FieldDescriptor *field, int wire, int number, const unsigned char *end,
               int depth)
    {
        switch (wire) {
        case Varint: {
            quint64 ignored;
            // A known scalar is charged 8 bytes whatever its type; an unknown one costs more,
            // since it is kept among the unknown fields.
            m_total += field ? 8 : kAllocationOverhead;
            return varint(end, &ignored);
        }
        case Fixed64:
        case Fixed32: {
            const int size = wire == Fixed64 ? 8 : 4;
            if (end - m_data < size)
                return false;
            m_data += size;
            m_total += field ? 8 : kAllocationOverhead;
            return true;
        }
        case LengthDelimited: {
            quint64 length = 0;
            // The length is compared with the bytes left before it is added to the position, so a
            // huge value cannot carry the pointer past the end.
            if (!varint(end, &length) || length > quint64(end - m_data))
                return false;
            const unsigned char *inner = m_data + length;
            if (field && field->type() == FieldDescriptor::TYPE_MESSAGE) {
                m_total += messageSize(field->message_type());
                if (!message(field->message_type(), inner, depth + 1, -1))
                    return false;
                // The nested walk may have stopped early over the limit; this puts the position
                // back on a field boundary.
                m_data = inner;
                return true;
            }
            if (field && field->is_packable()) {
                // Packed scalars: each varint ends with a byte below 0x80.
                qint64 count = 0;
                if (field->type() == FieldDescriptor::TYPE_DOUBLE
                    || field->type() == FieldDescriptor::TYPE_FIXED64
                    || field->type() == FieldDescriptor::TYPE_SFIXED64
                    || field->type() == FieldDescriptor::TYPE_FLOAT
                    || field->type() == FieldDescriptor::TYPE_FIXED32
                    || field->type() == FieldDescriptor::TYPE_SFIXED32) {
                    count = qint64(length);
                } else {
                    // Counting the final bytes gives the number of elements without decoding them:
                    // AC 02 05 holds two, charged 16 bytes.
                    for (const unsigned char *byte = m_data; byte < inner; ++byte)
                        count += (*byte & 0x80) ? 0 : 1;
                }
                m_total += count * 8;
                m_data = inner;
                return true;
            }
            // Strings, bytes and unknown fields are charged their length plus the overhead and not
            // looked into: 10 bytes of text cost 42.
            m_total += qint64(length) + kAllocationOverhead;
            m_data = inner;
            return true;
        }
        case StartGroup:
            if (field && field->type() == FieldDescriptor::TYPE_GROUP) {
                m_total += messageSize(field->message_type());
                // A group carries no length, so it gets the enclosing end and stops at the end tag
                // with its own number.
                return message(field->message_type(), end, depth + 1, number);
            }
            // An unknown group is kept whole among the unknown fields.
            m_total += kAllocationOverhead;
            // Without a descriptor, each field inside counts as unknown too.
            return message(nullptr, end, depth + 1, number);
        default:
            return false;
        }
    }

    const unsigned char *m_data;
    const qint64 m_limit;
    const int m_maxDepth;
    qint64 m_total = 0;
    QHash<const Descriptor *, qint64> m_messageSizes;
};

} // namespace

qint64 EstimateParsedSize(const QByteArray &bytes, const Descriptor *type, qint64 limit,
                          int maxDepth)
{
    if (!type)
        return -1;
    Estimate estimate(bytes, limit, maxDepth);
    const auto *end = reinterpret_cast<const unsigned char *>(bytes.constData()) + bytes.size();
    // Malformed input gives -1 only while the total is within the limit; once over it, the total
    // is returned, so the caller still sees that the limit was passed.
    if (!estimate.message(type, end, 0, -1) && estimate.total() <= limit)
        return -1;
    return estimate.total();
}
