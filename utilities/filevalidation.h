#pragma once

#include "contentfile.h"
#include "contentpacklocation.h"

#include <memory>

#include <QDebug>
#include <QObject>
#include <QString>
#include <QStringList>

namespace google::protobuf {
class Descriptor;
}

// Validates one content file of a known message type: its own name must be in the project file
// index, it must load, and the references it holds must resolve. Failures are written to the
// warning output and appended to the log text. The project file is only loaded; a type that has
// no validator fails, unless the file is a scratch file.
bool ValidateProtobufFile(const QString &path, const google::protobuf::Descriptor *type,
                          ContentPackLocation location);

// Checks one file-name reference as content files store it: a plain name (looked up with the
// extension through the project file index, whatever the letter case and the folder) or
// "pack id||name" (the pack must be in use). Records the pack that supplies it among the
// required content packs. The folder only appears in the failure texts. An empty name passes.
bool ValidateFileNameReference(const QString &name, const QString &folder,
                               const QString &extension);

// What ValidateFileNameReference finds for a reference, quietly: whether it resolves, and the
// pack it names among the required ones (namesPack: the pack that supplies it, or the pack a
// "pack id||name" reference names, in use or not). invalid: a name of nothing but "||".
struct FileNameLookup
{
    bool resolves = false;
    bool invalid = false;
    bool namesPack = false;
    QString packId;
};
FileNameLookup LookUpFileNameReference(const QString &name, const QString &extension);

// While one lives, reference failures name the file that holds the reference ("File not
// Found: /data/ai/Player.ai, referred to in <path>"). Scopes nest; an inner one starts afresh.
class ReferringFile
{
public:
    explicit ReferringFile(const QString &path);
    ~ReferringFile();
    ReferringFile(const ReferringFile &) = delete;
    ReferringFile &operator=(const ReferringFile &) = delete;

private:
    QString m_previousFile;
    QStringList m_previousObjects;
};

// While one lives inside a ReferringFile, failures also name the object in the file that
// holds the reference, the innermost one: "referred to by the actor "Player 1" (...) in".
class ReferringObject
{
public:
    explicit ReferringObject(const QString &description);
    ~ReferringObject();
    ReferringObject(const ReferringObject &) = delete;
    ReferringObject &operator=(const ReferringObject &) = delete;
};

// Reports a content file that did not load: as not found, with notLoadedText, or, when it was
// there but did not parse, with notParsedText, its path and the parser's reason.
void ReportUnloadedContentFile(const QString &path, const QString &notLoadedText,
                               const QString &notParsedText);

// The content check of the types that have none.
template<class T> bool NoContentCheck(const T &)
{
    return true;
}

// The validation of one file of type T, loaded as LoadProtobufFile loads it and content-checked
// with Check. The table of content types holds one instance per validated type.
template<class T, bool (*Check)(const T &) = NoContentCheck<T>>
bool ValidateProtobufFileOfType(const QString &path, const QString &fileName, QString dataFolder,
                                ContentPackLocation location)
{
    if (!ValidateFileNameReference(fileName, dataFolder, QString())) {
        qWarning() << "protobuf dependency validation failed:" << path;
        AppendErrorLog(QObject::tr("File validation failed for: ") + path + "\n\n");
        return false;
    }

    // Read, checked and let go: it lives on the thread's scratch arena.
    const ScratchArena scratch;
    const T *message =
        static_cast<const T *>(LoadProtobufFile(path, T::descriptor(), location, false, scratch));
    SetCurrentFile(path);
    if (!message) {
        // A file that does not load is a failed file: callers count it.
        ReportUnloadedContentFile(path, QObject::tr("File could not be loaded: "),
                                  QObject::tr("File could not be parsed: "));
        return false;
    }

    const ReferringFile referrer(path);
    if (!Check(*message)) {
        qWarning() << "protobuf contents validation failed:" << path;
        AppendErrorLog(QObject::tr("File contents validation failed for: ") + path + "\n\n");
        return false;
    }
    return true;
}
