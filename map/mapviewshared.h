#pragma once

#include <QList>

class EditorWindow;
class PropInstance;
class QGraphicsItem;
class SceneDocument;

// What the map view's source files share: the window and the scene document it works with.
namespace MapViewLinks {

EditorWindow *mainWindow();
SceneDocument *sceneDocument();

namespace SceneLink {
void updateActorAppearance(PropInstance *instance);
void removeInteractableProp(PropInstance *instance);
QList<PropInstance *> actors();
QList<PropInstance *> lightProps();
} // namespace SceneLink

bool isTile(const QGraphicsItem *item);

} // namespace MapViewLinks
