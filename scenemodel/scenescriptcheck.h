#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ruravor {
class Conversation;
class MapDef;
class SceneDef;
} // namespace ruravor

class SceneScriptLibrary;

// One fault of a scene's script against its trigger libraries and the scene's own names.
struct SceneScriptFault
{
    enum Kind {
        UnknownFunction, // a call of a function no library defines
        ArgumentCount, // more arguments than parameters, or too few with no default to fill in
        ArgumentKind, // a value whose type the parameter does not take
        MissingName, // a variable, event, goal, tag or dimension the scene no longer has, or a
                     // team index past the scene's teams
    };
    Kind kind = UnknownFunction;
    // What holds the script: 'Trigger "Guard Warns"', 'Actor "Dock Guard" (unique id 3)',
    // 'Roster entry "dock_guard"', 'Hiring prerequisite "Bring a decker"'
    QString owner;
    QString place; // where in it: 'actions 2 "Set Flag", argument 1 "Get Variable (int)"'
    QString text; // what is wrong
    bool inMap = false; // the script is a prop's of the scene's map, whose file holds it

    // 'Trigger "Guard Warns", actions 2 "Set Flag": ...'
    QString line() const;
};

// The teams of a scene that stores none.
QStringList DefaultSceneTeamNames();

// The faults of every script the scene holds (its triggers, its actors' interactions, its
// roster's hiring conditions and prerequisites) and, when map is given, its map's props'
// interactions: in the messages' field order, each script's calls in order. Tags that the map's
// objects carry count as the scene's when map is given. Calls of "Nothing Selected" (arguments
// never given a value) are no fault here.
QList<SceneScriptFault> CheckSceneScripts(const ruravor::SceneDef &scene,
                                          const SceneScriptLibrary &library,
                                          const ruravor::MapDef *map = nullptr);

// A conversation a scene uses (by an interaction or a call that starts it), with the file it is
// read from.
struct SceneConversation
{
    const ruravor::Conversation *conversation = nullptr;
    QString file;
};

// The uses of names the scene does not have (variables, events, goals, tags, dimensions, teams
// past its list) in the conversations it uses: owner 'Conversation "Dock Guard Greeting"
// (<file>)', place 'node 1, link 2 conditions 1 "Flag Is Set", argument 1 ...'. Tags as
// CheckSceneScripts counts them.
QList<SceneScriptFault> CheckSceneConversationNames(const ruravor::SceneDef &scene,
                                                    const QList<SceneConversation> &conversations,
                                                    const ruravor::MapDef *map = nullptr);

// The scripts of every scene file of the pack at packPath, checked against the trigger
// libraries of the packs the project index holds, and the conversations the scenes use (and
// those these start in turn) against the scenes' names: each fault a line of the error log and
// a warning, naming the file that holds the script (the scene's, or its map's for a prop of the
// map), in the scenes' order on any number of jobs (0: one per core).
// The number of faults. note receives the line said when the scripts could not be checked at all.
int CheckContentPackSceneScripts(const QString &packPath, int jobCount = 0,
                                 QString *note = nullptr);

// The content pack's validation with its scenes' scripts checked as well: the one check that
// the command line's --cp-validate and the window's Validate run. note as above.
bool ValidateContentPackAndScripts(const QString &packPath, bool showDialogs, int jobCount = 0,
                                   QString *note = nullptr);
