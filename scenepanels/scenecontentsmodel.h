#pragma once

#include "sceneitemmodel.h"
#include "scenemodel.h"
#include "scenetreeview.h"

#include <QHash>
#include <QList>
#include <QPointer>

class PlacedObject;
class SceneDocument;

// Scene Contents' rows over a scene's model: the actors in the order the scene saves them, the
// props that have interactions, the regions and the patrol routes in theirs, each under its
// group. Made from what the model holds, then made, dropped, moved and relabelled as it tells;
// a row is found by its object's number.
class SceneContentsModel : public SceneItemModel
{
    Q_OBJECT

public:
    // The scene names the actors (actorLabel); its model tells what changes.
    explicit SceneContentsModel(SceneDocument *document, QObject *parent = nullptr);

    // The heading row of a group (Actor, InteractableProp, Region, Path); null for another kind.
    QStandardItem *group(SceneDataKind kind) const;
    // The object's row in that group; null when it has none there.
    QStandardItem *row(SceneDataKind kind, int id) const;
    // Every label and icon read again: a character sheet may have changed since.
    void relabelAll();

private:
    enum Group { Actors, InteractableProps, Regions, Routes, GroupCount };
    static Group groupOf(SceneObjectKind kind);
    static Group groupOf(SceneDataKind kind);

    void fill();
    void added(SceneObjectKind kind, const QList<int> &ids);
    void aboutToBeRemoved(SceneObjectKind kind, const QList<int> &ids);
    void changed(SceneObjectKind kind, const QList<int> &ids);
    void moved(SceneObjectKind kind, int id, int position);
    void renumbered(SceneObjectKind kind, int oldId, int newId);

    void addActorRow(PlacedObject *object);
    void showInteractable(PlacedObject *object);
    void addMapObjectRow(SceneObjectKind kind, int id);
    void relabel(Group group, int id);
    void dropRows(Group group, const QList<int> &ids);

    SceneDocument *m_document;
    QPointer<SceneModel> m_model;
    QStandardItem *m_groups[GroupCount];
    QHash<int, QStandardItem *> m_rows[GroupCount];
};
