#pragma once

#include "scenemodel.h"

#include <QHash>
#include <QList>
#include <QObject>

class PlacedObject;
class QStandardItem;
class SceneDocument;

// Scene Contents' rows, made, dropped, moved and relabelled as the scene's model tells: the
// actors in the order the scene saves them, the props that have interactions, the regions and
// the patrol routes in theirs. A row is found by its object's number. Nothing but the view
// reads the rows: what the scene holds is asked of the model.
class SceneContentsRows : public QObject
{
public:
    enum Group { Actors, InteractableProps, Regions, Routes, GroupCount };

    // The groups belong to the Scene Contents model; the rows below them are this class's.
    SceneContentsRows(SceneDocument *document, SceneModel *model, QStandardItem *actors,
                      QStandardItem *interactableProps, QStandardItem *regions,
                      QStandardItem *routes);

    // Null when the object has no row in that group.
    QStandardItem *row(Group group, int id) const { return m_rows[group].value(id); }
    // Every label and icon read again: a character sheet may have changed since.
    void relabelAll();

private:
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
    static Group groupOf(SceneObjectKind kind);

    SceneDocument *m_document;
    SceneModel *m_model;
    QStandardItem *m_groups[GroupCount];
    QHash<int, QStandardItem *> m_rows[GroupCount];
};
