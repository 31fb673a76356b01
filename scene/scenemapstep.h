#pragma once

#include "scenemapstate.h"

#include <functional>

#include <QString>
#include <QStringList>
#include <QUndoCommand>

class RegionData;
class RouteData;
class QRect;
class QVector3;
class SceneDocument;
class SceneMapObjects;

// One change of the scene's regions and patrol routes, made before the change: its first redo
// makes it on the model and keeps the regions and routes it touched, as they were and as they
// became; later redos and every undo put those back under their unique numbers, so that map
// steps before and after still find them. Objects are found by number or route key, never by
// pointer. One that changes nothing is obsolete after its first redo.
class CommandSceneMapChange : public QUndoCommand
{
public:
    using Change = std::function<void(SceneMapObjects &)>;

    static CommandSceneMapChange *addRegion(SceneDocument *document, const QString &text,
                                            const QVector3 &anchor);
    static CommandSceneMapChange *removeRegion(SceneDocument *document, const QString &text,
                                               const RegionData *region);
    // A new route, its first node at cell.
    static CommandSceneMapChange *addRoute(SceneDocument *document, const QString &text,
                                           const QVector3 &cell);
    static CommandSceneMapChange *removeRoute(SceneDocument *document, const QString &text,
                                              const RouteData *route);
    // A node at cell, appended to the route (null: a new route, as the scene makes one).
    static CommandSceneMapChange *addPathNode(SceneDocument *document, const QString &text,
                                              const RouteData *route, const QVector3 &cell);
    // Values of one region or route set by edit; the map view redraws it from its data.
    static CommandSceneMapChange *editRegion(SceneDocument *document, const QString &text,
                                             const RegionData *region,
                                             std::function<void(RegionData &)> edit);
    static CommandSceneMapChange *
    editRoute(SceneDocument *document, const QString &text, const RouteData *route,
              std::function<void(RouteData &, SceneMapObjects &)> edit);

    // Pushes the command on its document as one step, led by the larger map it needs
    // (extent: the map's extent then; the same as now adds nothing).
    static void pushWithExtent(SceneDocument *document, CommandSceneMapChange *command,
                               const QRect &extent);

    void undo() override;
    void redo() override;

private:
    CommandSceneMapChange(SceneDocument *document, const QString &text, Change change);
    void watch(const RegionData *region);
    // Routes that share its id go with it: their keys change with it.
    void watch(const RouteData *route);

    SceneDocument *m_document;
    Change m_change;
    QList<int> m_regionIds;
    QStringList m_routeIds;
    bool m_done = false;
    SceneMapState m_before;
    SceneMapState m_after;
};
