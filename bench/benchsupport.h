#pragma once

#include <cstdio>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <string>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

// Points HOME and the XDG folders below the given folder, so that a benchmark never reads or
// writes the user's own settings and content packs, and leaves nothing behind when the folder
// goes (the runtime folder included, which Qt would otherwise make in the system's temporary
// folder). Call it before the first folder getter.
inline void useBenchHome(const QString &home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    const QString runtime = home + QStringLiteral("/.runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    QStandardPaths::setTestModeEnabled(true);
}

// The editor's settings in the bench home: past the first start, with one working folder.
inline void writeEditorSettings(const QString &workingFolder)
{
    const QString settingsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/Duskwirel Cindermoor");
    QDir().mkpath(settingsDir);
    QSettings settings(settingsDir + QStringLiteral("/DuskwirelEditor.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("options/firstStartup"), false);
    settings.beginWriteArray(QStringLiteral("options/workingContentDirectories"), 1);
    settings.setArrayIndex(0);
    settings.setValue(QStringLiteral("path"), workingFolder);
    settings.endArray();
}

// Runs what the event loop holds, deferred deletes included: processEvents() outside a running
// loop never runs those, so what a step let go of would still count as resident memory.
inline void settleEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template<typename Run> double elapsedMs(Run run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return timer.nsecsElapsed() / 1e6;
}

// Message handler that keeps a benchmark's output to its figures and real errors.
inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtWarningMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Writes a message as text, making its folder.
inline bool writeText(const QString &path, const google::protobuf::Message &message)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(message, &text);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) >= 0;
}

// Each goal a benchmark prints is checked as it prints, so that the benchmark exits non-zero
// when any is missed.
inline bool &goalMissed()
{
    static bool missed = false;
    return missed;
}

inline bool checkGoal(bool met)
{
    if (!met)
        goalMissed() = true;
    return met;
}

// The value, checked against its goal.
inline double atMost(double value, double goal)
{
    checkGoal(value <= goal);
    return value;
}

// The exit code: 1 for a run that failed or any goal missed, which the last line says.
inline int goalsExitCode(bool ranWell = true)
{
    const bool met = ranWell && !goalMissed();
    std::printf(met ? "goals met\n" : "GOALS MISSED\n");
    return met ? 0 : 1;
}
