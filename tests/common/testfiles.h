#pragma once

#include <string>

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// File helpers shared by every test. A failed write fails the running test as well as
// returning false, so a call may ignore the result.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// Everything below the folder that passes the filters, as sorted paths relative to it; hidden
// and system entries included.
QStringList fileTree(const QString &root, QDir::Filters filters = QDir::AllEntries);

// Checks what a library of the editor links, all the way down, as its build declares it (the
// names in the file the test build writes for it, tests/CMakeLists.txt; "Qt6::Core" for Qt's):
// each of among is there, and nothing of Qt Widgets or that links it. Fails the running test
// otherwise.
void verifyNoWidgetsLinked(const QString &linksFile, const QStringList &among);

// Copies every file below from to the same place below to, making folders; false at the
// first file that does not copy.
bool copyTree(const QString &from, const QString &to);

// Points HOME and the XDG data, config and cache folders at the given folder and turns on the
// standard paths' test mode, so that a test never touches the user's own folders.
void useTemporaryHome(const QString &home);

namespace google::protobuf {
class Message;
}
namespace ruravor {
class ProjectDef;
class TsVariant;
} // namespace ruravor

// A pack's project file: version 1.0, each dependency wanted at version 1.0.
ruravor::ProjectDef packProject(const QString &id, const QString &name,
                                const QStringList &dependencies = {}, bool readOnly = false,
                                bool hasStory = false);

// A scene-scoped integer variable as a scene stores it.
ruravor::TsVariant sceneVariable(const std::string &name, int value);

// A message in its text and binary forms (missing required fields allowed).
QByteArray textOf(const google::protobuf::Message &message);
QByteArray binaryOf(const google::protobuf::Message &message);
// A zip archive of the given entries, making its folders; a name ending in "/" is a folder entry.
bool writeArchive(const QString &path, const QList<QPair<QString, QByteArray>> &entries);
