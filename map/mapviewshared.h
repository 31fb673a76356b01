#pragma once

#include <QList>

class EditorWindow;
class PropInstance;
class QGraphicsItem;
class SceneDocument;

// What the map view's source files share: the window.
namespace MapViewLinks {

EditorWindow *mainWindow();

bool isTile(const QGraphicsItem *item);

} // namespace MapViewLinks
