/*
 * Compares, streams and prints QVector3 values; reading takes the components in the x, y, z order
 * in which writing puts them.
 */
#include "qvector3.h"

#include <cmath>

namespace {

bool componentEqual(double a, double b)
{
    return std::fabs(a - b) <= 1e-12; // false for NaN
}

} // namespace

bool operator==(const QVector3 &a, const QVector3 &b)
{
    return componentEqual(a.x, b.x) && componentEqual(a.y, b.y) && componentEqual(a.z, b.z);
}

QDataStream &operator<<(QDataStream &out, const QVector3 &v)
{
    return out << v.x << v.y << v.z;
}

QDataStream &operator>>(QDataStream &in, QVector3 &v)
{
    QVector3 read;
    in >> read.x >> read.y >> read.z;
    // A short or corrupt stream leaves v as it was.
    if (in.status() == QDataStream::Ok)
        v = read;
    return in;
}

QDebug operator<<(QDebug debug, const QVector3 &v)
{
    // Gives the caller its spacing setting back.
    QDebugStateSaver saver(debug);
    debug.nospace() << "QVector3(" << v.x << ", " << v.y << ", " << v.z << ')';
    return debug;
}
