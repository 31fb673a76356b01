#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

// The names a scene gives its own things, which scripts, conversations, interactions and
// placed objects refer to: variables, events, goals, tags, teams and dimensions.
enum class SceneNameKind { Variable, Event, Goal, Tag, Team, Dimension };

// One place in a message that names a scene-scoped thing.
struct SceneNameRef
{
    SceneNameKind kind = SceneNameKind::Variable;
    // The name; empty for a team named only by its index.
    QString name;
    // A team's index in the scene's team list, -1 where the place holds a name.
    int index = -1;
    // The field path from the walked message: "nodes[0].branches[1].conditions.ops[0].args[0]".
    QString where;
    // The scene's own list entry that gives the name (its variables, events, goals, tags, teams
    // and dimensions), rather than a use of it.
    bool declaration = false;
};

// One walk over any content message (scenes with their triggers, conversations with their nodes
// and response links, placed props and their interaction prerequisites, character instances,
// bound trigger functions, single calls and blocks) that finds every scene-scoped name and can
// rewrite them. Everything that counts, lists, renames or renumbers these names reads them here,
// so that none of them can miss a place another one sees.
//
// In scripts the kind follows the called function: "Get Variable (T)", "Get Map Item (Event)",
// "Get Map Item (Goal)", "Get Map Item (SenseTagList)", "Get Map Item (SceneDimension)" (and
// their bare type names) take the name as a text argument; "Get Preset Value (T)" of the
// "FactionList" preset takes a team index. A trigger library's own function list is not a use.
namespace SceneNameWalk {

// The kind of the names a call of that function takes; none for any other function.
std::optional<SceneNameKind> functionKind(const std::string &functionName);

// Every name in the message, declarations included, in field order.
QList<SceneNameRef> references(const google::protobuf::Message &message);

// The same walk without field paths, for counting: name is UTF-8, index as in SceneNameRef.
using Visitor =
    std::function<void(SceneNameKind kind, const std::string &name, int index, bool declaration)>;
void visit(const google::protobuf::Message &message, const Visitor &visitor);

// Rewrites every use of the names of one kind found in renames (old to new, all at once, so a
// swap is no chain); declarations too when asked. The number of places changed.
int rename(google::protobuf::Message *message, SceneNameKind kind,
           const QHash<QString, QString> &renames, bool declarations = false);

// Renumbers the team indices found in indexMap (old to new); indices it does not hold keep
// their value. The number of places changed.
int remapTeams(google::protobuf::Message *message, const QMap<int, int> &indexMap);

// "variable", "event", "goal", "tag", "team", "dimension".
QString kindName(SceneNameKind kind);

} // namespace SceneNameWalk
