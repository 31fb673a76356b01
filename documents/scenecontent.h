#pragma once

#include "recoverystore.h"

#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>

class DocumentFileWriter;

namespace ruravor {
class MapDef;
class SceneDef;
} // namespace ruravor

// What the scene document asks of whatever holds the open scene and its map: both as their
// files store them, the map's part of a recovery copy (at once or a slice at a time), and the
// whole put back from its stored form. The document keeps the history, the files, the saves
// and the copies; the content is the scene's objects and nothing else.
class SceneContent
{
public:
    virtual ~SceneContent() = default;

    // The scene as its file stores it.
    virtual std::unique_ptr<ruravor::SceneDef> sceneMessage() = 0;
    // The scene's file added to a save, encoded as sceneMessage() would be.
    virtual void writeScene(DocumentFileWriter &writer, const QString &path, bool asText) = 0;
    // Whether a map is open with the scene.
    virtual bool hasMap() const = 0;
    // The map's file as a save writes it now (text or binary as given); empty without a map.
    virtual QString mapFilePath(bool asText) const = 0;
    virtual void writeMap(ruravor::MapDef *map) = 0;
    // The map's encoding as a copy holds it: the same bytes writeMap's message encodes to.
    virtual QByteArray encodedMap() = 0;
    // A job that takes the map's part a slice at a time; null without a map. Its parts are the
    // map's part alone, with the fields as its lead.
    virtual std::unique_ptr<RecoverySnapshotJob> mapCopyJob() = 0;

    // The numbers the scene's objects are known by, in the order a restore from the stored
    // form makes them. Kept with each stored state, so that putting that state back gives its
    // objects the same numbers and the steps that name them still find them.
    virtual QList<int> objectIds() = 0;
    // Puts the scene and its map (null: no map) in place of what is open, the objects taking
    // the numbers of objectIds where given; made receives the numbers they took. False with
    // why when it cannot: what is open then may be anything, and the caller puts back a state
    // it has.
    virtual bool restore(const ruravor::SceneDef &scene, const ruravor::MapDef *map,
                         const QString &mapPath, const QList<int> &objectIds, QList<int> *made,
                         QString *why) = 0;
};
