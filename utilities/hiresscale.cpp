#include "hiresscale.h"

#include <QBuffer>
#include <QImage>

// Nothing else may live in this file: the command-line program defines ScaleHiResImage itself,
// and a second symbol here would pull this file in beside it.

namespace {

QByteArray encodePng(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QByteArray();
    return buffer.data();
}

} // namespace

bool ScaleHiResImage(const QString &sourcePath, QByteArray *halfPng, QByteArray *quarterPng)
{
    QImage source;
    if (!source.load(sourcePath))
        return false;
    const int width = source.width();
    const int height = source.height();
    const QSize halfSize(qMax(1, width / 2), qMax(1, height / 2));
    const QSize quarterSize(qMax(1, width / 4), qMax(1, height / 4));
    *halfPng = encodePng(source.scaled(halfSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    *quarterPng =
        encodePng(source.scaled(quarterSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return true;
}
