#pragma once

#include "contentfile.h"
#include "contentpacklocation.h"
#include "localizedstring.h"
#include "localizemessage.h"

#include <memory>

#include <QDebug>
#include <QObject>
#include <QString>

namespace google::protobuf {
class Descriptor;
}

// Collects the texts of one content file of the pack being localised: the message type picks
// the type's data folder, which with the file's name (".txt" and ".bytes" removed) forms the
// reference prefix. False, with the reason appended to the run's failure text, when the type
// is not one the extraction knows or the file does not load. libraries: the function library
// its script calls are read with.
bool localizeFile(const QString &path, const google::protobuf::Descriptor *type,
                  ContentPackLocation location, const SceneEditorLibraries *libraries);

// Loads one file as a T and hands it to T's collector. False when it does not load.
template<typename T>
bool localizeMessageFile(const QString &path, const QString &fileName, const QString &dataFolder,
                         ContentPackLocation location, const SceneEditorLibraries *libraries)
{
    std::unique_ptr<T> message(
        static_cast<T *>(LoadProtobufFile(path, T::descriptor(), location, false)));
    if (!message) {
        qWarning() << "File could not be loaded: " << path;
        appendLocalizationError(QObject::tr("File could not be loaded: ") + path
                                + QLatin1String("\n\n"));
        return false;
    }
    localizeMessage(*message, dataFolder + QLatin1Char('/') + fileName, libraries);
    return true;
}
