#pragma once

#include "namechanges.h"
#include "scenenameuses.h"
#include "scenenamewalk.h"
#include "teamrelations.h"

#include <functional>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class ContentPackItem;
class PropInstance;
class SceneDocument;
class SceneModel;
class TriggerData;

namespace google::protobuf {
class Message;
}

namespace ruravor {
class Conversation;
class DimensionInformation;
class PropInstance;
class SceneGoal;
class TsBlock;
class TsFunction;
class TsVariant;
} // namespace ruravor

// One object of the scene or of its conversations that uses a scene-scoped name.
struct SceneNameUse
{
    enum Kind { Trigger, Scene, Object, Conversation };
    Kind kind = Trigger;
    QString label; // as the lists show it
    QString file; // the file that holds it, below its pack's folder
    QString key; // a trigger's object id, an object's unique id, a conversation's id
};

// The scene-scoped names of one scene (variables, events, goals, tags, teams, dimensions): their
// lists, who uses them, and renames and removals where the scene uses them. The scene's model
// holds the names; this walks the scene's triggers, its objects' data and the conversations it
// uses. Owned by its scene (SceneDocument::names()).
class SceneNames
{
public:
    explicit SceneNames(SceneDocument &scene);

    // The model's tag at that place of the list; empty out of range.
    QString getTagAt(int row) const;
    // The first of a name, or the names in the order the scene saves them.
    const ruravor::TsVariant *findVariable(const QString &name) const;
    const ruravor::SceneGoal *findGoal(const QString &name) const;
    QList<const ruravor::TsVariant *> variables() const;
    QStringList events() const;
    QStringList tags() const;
    QList<const ruravor::SceneGoal *> goals() const;
    QString hasTag(const QString &text) const;
    QString hasEvent(const QString &text) const;
    // The model takes the variable or goal given; each gives the new entry's number, 0 for none.
    int addGoal(ruravor::SceneGoal *goal);
    int addVariable(ruravor::TsVariant *variable);
    // By the entry's number in the model.
    void removeVariable(int id);
    void removeEvent(int id);
    void removeGoal(int id);
    // Tags are used by the scene itself (SceneNameUser::scene()) and by placed objects
    // (SceneNameUser::object with the object's unique number). A tag is the model's from its
    // first use to its last (SceneModel::addTagUse), and its row follows.
    void updateTagRefs(const QStringList &oldTags, const QStringList &newTags,
                       ruravor::PropInstance *message, const SceneNameUser &owner);
    // A user as Scene Data's "Used In" list names it: "Scene", an object's row text, a
    // trigger's name, "Conversation: " with a conversation's name.
    QString nameUserLabel(const SceneNameUser &user) const;
    // Renames a tag wherever it is: in the objects that carry it, in the scene's model (its
    // own tags and the tag's users) and in the scripts. A new name that is a tag already takes
    // the renamed tag in. False when nothing is renamed: the names are the same or the new
    // one is empty.
    bool renameTag(const QString &oldName, const QString &newName, QStringList *changes = nullptr);

    // Teams and dimensions. The model's team names and dimensions, in the order the scene saves
    // them; the scene's teams are the libraries' FactionList type.
    QStringList getTeamNames() const;
    QList<const ruravor::DimensionInformation *> getFactionList() const;
    void rebuildFactionListType();
    void remapFactionReferences(const TeamRelations &oldRelations,
                                const TeamRelations &newRelations);
    // indexMap: each old team index to its new one, -1 for a removed team.
    void remapFactionReferences(const QMap<int, int> &indexMap);
    // For each of the team indexes, what names that team by its place (findSceneNameUses):
    // trigger names, objects' rows (their interactions) and "Conversation: " with a
    // conversation's name, each once.
    QMap<int, QStringList> scriptsNamingTeams(const QSet<int> &teams) const;

    // Script reference counting.
    void recountReferences(bool refreshAnalysis);
    // A rename of a name of that category where the scene uses it; failures lists the
    // conversations that could not be rewritten.
    void rebuildReferenceCounts(int category, const QString &oldName, const QString &newName,
                                QStringList *failures = nullptr);
    void parseTsFunctionForRename(ruravor::TsFunction *function, int category,
                                  const QString &oldName, const QString &newName);
    // Renames, in every script of the scene and of the conversations it uses, the arguments of
    // the category's calls that hold a key of renames, all at once; true when one did.
    bool renameScriptNames(int category, const QHash<QString, QString> &renames);
    // For each of names, the scripts that name it in a call of the category: trigger names
    // and "Conversation: " with a conversation's name, each once.
    QMap<QString, QStringList> scriptsNaming(int category, const QSet<QString> &names) const;
    // Objects and scripts follow renamed teams and dimensions; what still names a removed one
    // is described in the text returned, empty when nothing does.
    // teamScripts: the scripts that named each removed team, found before the references
    // were remapped.
    QString followNameChanges(const NameChanges &teams, const NameChanges &dimensions,
                              const QMap<QString, QStringList> &teamScripts = {});

    // Scene-scoped names where the scene uses them: its triggers, its hiring conditions, its
    // actors' and props' data (interaction prerequisites, teams, dimensions, tags) and every
    // conversation it uses, read and written through SceneNameWalk. A team is found by its
    // name and, when teamIndex is given, by index.
    QList<SceneNameUse> findSceneNameUses(SceneNameKind kind, const QString &name,
                                          int teamIndex = -1) const;
    // Renames the uses (not the scene's own rows) all at once. What it changes outside the
    // scene (an open conversation in its editor, any other on its file) goes into the step the
    // caller makes (SceneDataStep), undone with it. What changed, one line each;
    // failures lists what could not be rewritten.
    QStringList renameSceneNames(SceneNameKind kind, const QHash<QString, QString> &renames,
                                 QStringList *failures = nullptr);
    // Lets edit change the scene's own uses of names (its triggers, its properties, its objects'
    // data), not the conversations: a rename that reaches every conversation of the pack
    // changes them itself. What changed, one line each.
    QStringList editOwnNames(const std::function<int(google::protobuf::Message *)> &edit);
    // Renumbers team indices (old to new, -1 for a removed team) in the same places.
    QStringList remapSceneTeams(const QMap<int, int> &indexMap, QStringList *failures = nullptr);
    // The actors and interactable props, each once.
    QList<PropInstance *> nameCarryingObjects() const;
    // The active pack's conversation of that id, loaded; null when there is none.
    ContentPackItem *findConversationItem(const QString &id) const;

private:
    friend class SceneReferenceCounter;
    // A conversation as the lists of uses name it: "Conversation: " and its name, or its id
    // where it has none (or is not found).
    static QString conversationLabel(const ruravor::Conversation *conversation, const QString &id);
    // The conversation ids named by calls in a bound function, a stored block or call, or a
    // conversation.
    static void collectConversationCalls(const google::protobuf::Message &message,
                                         QStringList *ids);
    // The conversations the scene's props, actors and triggers start, and those they start.
    QStringList sceneConversationIds() const;
    // Ids of the conversations the scene's props and actors open, in counting order.
    QStringList conversationOwners() const;
    // The conversations of conversationOwners(), each once, in that order.
    QList<ruravor::Conversation *> sceneConversations() const;
    // The scene's file below its pack's folder, without the text or binary suffix.
    QString sceneFileLabel() const;
    QString objectRowText(const PropInstance *prop) const;
    QStringList editSceneNames(const std::function<int(google::protobuf::Message *)> &edit,
                               QStringList *failures, bool conversations = true);
    // Lets edit change the calls of the stored trigger, each bound to its library function (a
    // stand-in for one it lacks). edit returns how many places it changed; the total.
    int editTriggerCalls(TriggerData *data, const std::function<int(ruravor::TsFunction *)> &edit);
    // Binds each call of the block to its library function, lets edit change it and writes it
    // back; calls the library lacks stay as they are.
    void rewriteBlockCalls(ruravor::TsBlock *block,
                           const std::function<void(ruravor::TsFunction *)> &edit);
    bool renameFunctionNames(ruravor::TsFunction *function, int category,
                             const QHash<QString, QString> &renames);
    void collectScriptNames(const ruravor::TsFunction *function, int category,
                            const QSet<QString> &names, const QString &owner,
                            QMap<QString, QStringList> *users) const;
    SceneDocument &m_scene;
    // The scene's model, which lives as long as the scene.
    SceneModel *const m_model;
};
