/*
 * Compares, streams and prints three-part sizes; writing and reading use the same component order
 * and must be changed together.
 */
#include "qdimension.h"

#include "qvector3.h"

bool operator==(const QDimension &a, const QDimension &b)
{
    return QVector3(a.width, a.depth, a.height) == QVector3(b.width, b.depth, b.height);
}

QDataStream &operator<<(QDataStream &out, const QDimension &d)
{
    return out << d.width << d.depth << d.height;
}

QDataStream &operator>>(QDataStream &in, QDimension &d)
{
    QDimension read;
    in >> read.width >> read.depth >> read.height;
    // A short or damaged stream leaves d untouched, because the components are read into a local
    // first.
    if (in.status() == QDataStream::Ok)
        d = read;
    return in;
}

QDebug operator<<(QDebug debug, const QDimension &d)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "QDimension(" << d.width << ", " << d.depth << ", " << d.height << ')';
    return debug;
}
