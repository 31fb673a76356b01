#pragma once

#include <QList>
#include <QObject>

// The kinds of object a scene holds; an id is unique within its kind for the scene's life.
enum class SceneObjectKind {
    PlacedObject, // a prop or an actor on the map
    Region,
    Route,
    RouteNode,
    Trigger,
    Variable,
    Event,
    Goal,
    Tag,
    Team,
    Dimension,
};

// The open scene's data below every view. Views make and drop what they show from its
// signals and keep ids, never pointers they were not told about.
class SceneModel : public QObject
{
    Q_OBJECT
public:
    explicit SceneModel(QObject *parent = nullptr);
    ~SceneModel() override;

signals:
    void objectsAdded(SceneObjectKind kind, const QList<int> &ids);
    // Sent while the objects still exist: a view lets go of what it shows of them.
    void objectsAboutToBeRemoved(SceneObjectKind kind, const QList<int> &ids);
    void objectsRemoved(SceneObjectKind kind, const QList<int> &ids);
    void objectsChanged(SceneObjectKind kind, const QList<int> &ids);
    // The scene's settings (name, title, hiring, lighting...) changed.
    void settingsChanged();
};
