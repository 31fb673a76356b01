#include "hiresscale.h"

#include <QtGlobal>

// The image scaler as the command-line program loads it: utilities' ScaleHiResImage, by a name
// that a lookup can find.
extern "C" Q_DECL_EXPORT bool DuskwirelScaleHiResImage(const QString &sourcePath,
                                                       QByteArray *halfPng, QByteArray *quarterPng)
{
    return ScaleHiResImage(sourcePath, halfPng, quarterPng);
}
