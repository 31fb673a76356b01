#pragma once

#include <QDataStream>
#include <QDebug>
#include <QMetaType>

// Three double components in the order width, depth, height. Messages number their fields
// differently, so conversions go by component name, never by position.
class QDimension
{
public:
    QDimension() = default;
    QDimension(double width, double depth, double height)
        : width(width)
        , depth(depth)
        , height(height)
    {
    }

    double width = 0.0;
    double depth = 0.0;
    double height = 0.0;
};

// The same 1e-12 per-component test as QVector3.
bool operator==(const QDimension &a, const QDimension &b);
inline bool operator!=(const QDimension &a, const QDimension &b)
{
    return !(a == b);
}

QDataStream &operator<<(QDataStream &out, const QDimension &d);
QDataStream &operator>>(QDataStream &in, QDimension &d);
QDebug operator<<(QDebug debug, const QDimension &d);

Q_DECLARE_METATYPE(QDimension)
