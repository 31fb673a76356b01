#pragma once

#include <QString>
#include <QStringList>

namespace ruravor {
class SceneDef;
}

// The packs the scene-properties tests open: the two example packs, the story pack depending on
// two more packs that share the name "Mercs", and in the story pack hireable runners, disguise
// items, a cost table, a trigger library and a loading image. The scene "dockside" is rewritten
// with every setting the dialog shows.
namespace ScenePropsFixture {

inline const QString StoryId = QStringLiteral("65f2a1c0643431a51c000102");
inline const QString MercsAId = QStringLiteral("mercs-a");
inline const QString MercsBId = QStringLiteral("mercs-b");

// Writes the packs below folder; the story pack's root.
QString writePacks(const QString &folder);
// The scene written into the story pack.
ruravor::SceneDef scene();
// Writes the scene (back) into the story pack; its path.
QString writeScene(const QString &storyRoot, const ruravor::SceneDef &scene);

} // namespace ScenePropsFixture
