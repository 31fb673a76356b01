#pragma once

#include <QDataStream>
#include <QDebug>
#include <QMetaType>

// Three double components x, y, z: a position or direction in a property sheet.
class QVector3
{
public:
    QVector3() = default;
    QVector3(double x, double y, double z)
        : x(x)
        , y(y)
        , z(z)
    {
    }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Components within 1e-12 count as equal, so values that went through a text form and back
// do not look changed; NaN never compares equal.
bool operator==(const QVector3 &a, const QVector3 &b);
inline bool operator!=(const QVector3 &a, const QVector3 &b)
{
    return !(a == b);
}

QDataStream &operator<<(QDataStream &out, const QVector3 &v);
QDataStream &operator>>(QDataStream &in, QVector3 &v);
QDebug operator<<(QDebug debug, const QVector3 &v);

// Declared after operator== so that QVariant comparison uses the fuzzy test.
Q_DECLARE_METATYPE(QVector3)
