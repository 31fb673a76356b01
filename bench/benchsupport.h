#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QString>

// Points HOME and the XDG folders below the given folder, so that a benchmark never reads or
// writes the user's own settings and content packs. Call it before the first folder getter.
inline void useBenchHome(const QString &home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
}

template<typename Run> double elapsedMs(Run run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return timer.nsecsElapsed() / 1e6;
}
