#include "commandlinemain.h"
#include "hiresscale.h"

#include <QDebug>
#include <QLibrary>

// The command-line program's own ScaleHiResImage, in place of utilities' one: it loads the
// image scaler, and Qt Gui with it, on the first image, so that other commands never load
// them.
bool ScaleHiResImage(const QString &sourcePath, QByteArray *halfPng, QByteArray *quarterPng)
{
    using Scale = bool (*)(const QString &, QByteArray *, QByteArray *);
    static const Scale scale = []() -> Scale {
        QLibrary library(ProgramFolder() + QStringLiteral("/duskwirel-imagescale"));
        const auto function = reinterpret_cast<Scale>(library.resolve("DuskwirelScaleHiResImage"));
        if (!function)
            qWarning().noquote() << "cannot load the image scaler:" << library.errorString();
        return function;
    }();
    return scale && scale(sourcePath, halfPng, quarterPng);
}
