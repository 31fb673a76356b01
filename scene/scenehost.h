#pragma once

#include "contentindex.h"
#include "saveresult.h"

#include <QList>
#include <QString>
#include <QStringList>

class ContentPack;

namespace google::protobuf {
class FatalException;
}

// What a scene document asks of the window that shows it: its questions and messages, nothing
// more. What the window shows of the scene (its map view, the names of the scene and map) it
// takes from the document's signals. The window gives its document one (SceneDocument::setHost);
// a document without one (tests, a run without a window) asks nobody and takes the answer a run
// without a user gets, each named where the document asks.
class SceneHost
{
public:
    virtual ~SceneHost();

    // The window's content-pack model; null while no pack is open.
    virtual ContentPack *contentPack() const = 0;
    // Whether the open scene, or its map, is another pack's than the active one.
    virtual bool isSceneLocked() const = 0;
    virtual bool isMapLocked() const = 0;
    // Questions: each true to go ahead.
    // Asked before anything replaces the open scene; the open one is saved if the user says so.
    virtual bool maybeSaveScene() = 0;
    virtual bool confirmDelete() = 0;
    virtual bool confirmSaveExternalMap() = 0;
    // The name Save As writes the scene under, in folder with suffix; empty when cancelled.
    virtual QString askSaveAsName(const QString &name, const QString &folder,
                                  const QString &suffix) = 0;
    // Whether Save As writes a copy of the map under the scene's new name.
    virtual bool askDuplicateMap() = 0;

    // Messages.
    virtual void warning(const QString &title, const QString &text) = 0;
    // Why a map cannot be opened or written.
    virtual void mapFailed(const QString &why) = 0;
    // A block of a scene file the protobuf library could not read; the load goes on.
    virtual void protobufError(const google::protobuf::FatalException &error,
                               const QString &filePath) = 0;
    virtual void statusMessage(const QString &text, int timeoutMs) = 0;
};
