#pragma once

#include <QList>
#include <QString>

class SceneDocument;

// The unique numbers of the open map's props and the scene's actors that draw the definition
// identifier (compared without case); none without a scene.
QList<int> PropDefInstances(const SceneDocument *scene, const QString &identifier);

// Every open scene document, in the order they were opened.
QList<SceneDocument *> OpenScenes();
