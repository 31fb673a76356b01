#pragma once

#include <memory>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class PropInstance;
class QVector3;
class SceneDocument;
class SceneModel;

namespace ruravor {
class CharacterInstance;
class PropDef;
class PropInstance;
} // namespace ruravor

// A scene's actors (in the order the scene saves its characters) and its interactable and lit
// props, as its model lists them. Owned by its scene (SceneDocument::actors()).
class SceneActorList
{
public:
    explicit SceneActorList(SceneDocument &scene);

    // By place in the saving order.
    PropInstance *getActorAt(int row) const;
    int actorCount() const;
    PropInstance *findActorById(const QString &id) const;
    PropInstance *findInteractablePropById(const QString &id) const;
    // The props with an interaction and those with a light, in the order they were listed.
    QList<PropInstance *> getInteractableProps() const;
    QList<PropInstance *> lightProps() const;

    PropInstance *addActor(const QVector3 &position, ruravor::PropDef *definition,
                           const ruravor::PropInstance *message,
                           const ruravor::CharacterInstance *characterInstance);
    // keepIdentifiers: the copy keeps the source's object id reference (a restored actor).
    PropInstance *cloneActor(PropInstance *source, bool keepIdentifiers = false);
    // Puts the actor at that place of the order the scene saves its characters in (the
    // model's); a place out of range leaves it where it is.
    void moveActorRow(PropInstance *actor, int row);
    // The actor's place in that order; -1 for anything else.
    int actorPosition(const PropInstance *actor) const;
    void removeActor(PropInstance *actor);
    void updateActorAppearance(PropInstance *prop);
    void removeInteractableProp(PropInstance *prop);
    // An actor's name in the lists: its character (from the instance or its sheet) and the
    // name the user gave the prop, "character : name" when they differ; "New Actor", or a
    // player's spawn by its definition's name, when it has neither.
    QString actorLabel(const PropInstance *prop) const;
    // The character sheets' names are read again at the next actorLabel: a sheet may have
    // been edited since.
    void forgetSheetNames() { sheetNames.clear(); }

private:
    // The scene's own parts.
    friend class SceneDocument;
    friend class SceneMapObjects;
    void clearActors();
    void clearInteractableProps();
    // As addActor, but the actor takes message's content, which leaves message empty.
    PropInstance *addTakenActor(const QVector3 &position, ruravor::PropDef *definition,
                                ruravor::PropInstance *message);
    PropInstance *placeActor(const QVector3 &position, ruravor::PropDef *definition,
                             const ruravor::PropInstance *message, ruravor::PropInstance *taken,
                             const ruravor::CharacterInstance *characterInstance);
    // An actor's tags and interactions go, or come; the model, its place in the saving order
    // and the object are the caller's.
    void detachActor(PropInstance *actor);
    void attachActor(PropInstance *actor);
    // What removeInteractableProp and dropping each prop's tags from its contents row do for
    // every prop of a closing map, in one pass over the lists instead of one per prop. tags:
    // the tags each prop that goes with the map carries, by its unique number.
    void forgetMapProps(const QSet<PropInstance *> &props, const QHash<int, QStringList> &tags);
    SceneDocument &m_scene;
    // The scene's model, which lives as long as the scene.
    SceneModel *const m_model;
    mutable QHash<QString, QString> sheetNames; // character name by sheet id, read once per scene
};
