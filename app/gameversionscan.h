#pragma once

#include <functional>

#include <QHash>
#include <QSet>
#include <QString>

namespace ruravor {
class Conversation;
class MapDef;
class ProjectDef;
class SceneDef;
class TsBlock;
class TsFunction;
} // namespace ruravor

// Works out the lowest game version a content pack needs: the versions its dependencies
// require and the versions in which the script functions its scenes, conversations and maps
// call were added. Functions are found through one lookup by exact name, so the scan runs
// against whatever library the caller holds.
class GameVersionScan
{
public:
    using FunctionLookup = std::function<const ruravor::TsFunction *(const QString &name)>;

    explicit GameVersionScan(FunctionLookup lookup);

    // The highest version among the block's calls (1.0 for none). Arguments, and calls
    // nested in them, do not count.
    float blockVersion(const ruravor::TsBlock &block);
    // The function's own version, raised by the functions its parameters default to.
    float functionVersion(const ruravor::TsFunction &function);

    float sceneVersion(const ruravor::SceneDef &scene);
    float conversationVersion(const ruravor::Conversation &conversation);
    float mapVersion(const ruravor::MapDef &map);

    // The whole pack: its dependencies' project files through the content-pack registry, and
    // every scene, conversation and map of the pack in the project file index.
    float requiredGameVersion(const ruravor::ProjectDef &project);

private:
    FunctionLookup m_lookup;
    // Functions under evaluation: a default value that leads back to one of them counts 1.0,
    // so a cycle in the library ends.
    QSet<const ruravor::TsFunction *> m_inProgress;
    int m_cyclesCut = 0;
    // Only results reached without cutting a cycle, which do not depend on where the walk began.
    QHash<const ruravor::TsFunction *, float> m_known;
};
