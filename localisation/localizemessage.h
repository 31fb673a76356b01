#pragma once

#include <QString>

class SceneEditorLibraries;

namespace google::protobuf {
class Message;
}

namespace ruravor {
class AbilityDef;
class Character;
class CharacterInstance;
class Conversation;
class ConversationLink;
class ConversationNode;
class HiringSet;
class InteractionBehaviorRoot;
class ItemDef;
class MapDef;
class NameDescription;
class ProjectDef;
class PropInstance;
class SceneDef;
class SceneGoal;
class StatusEffects;
class StoryDef;
class TsBlock;
class TsCall;
class TsTriggerDef;
class UIRep;
} // namespace ruravor

// The string collectors: each adds the player-visible texts of one message, and of the nested
// messages that lead to such texts, to the localisation catalogue under the file's reference
// prefix followed by the message and field names. libraries: the function library whose
// localisable string parameters a script call's texts are found by; null finds none. The catalogue
// keeps first-added order, so the order of visits is the order of the template.
void localizeMessage(const ruravor::AbilityDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::Character &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::CharacterInstance &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::Conversation &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::ConversationLink &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::ConversationNode &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::HiringSet &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::InteractionBehaviorRoot &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::ItemDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::MapDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::NameDescription &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::ProjectDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::PropInstance &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::SceneDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::SceneGoal &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::StatusEffects &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::StoryDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::TsBlock &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
// A script call: the arguments of the function library's localisable string parameters, then
// the calls nested in its arguments.
void localizeMessage(const ruravor::TsCall &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::TsTriggerDef &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
void localizeMessage(const ruravor::UIRep &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
// Every other message type holds no translatable text.
void localizeMessage(const google::protobuf::Message &message, const QString &prefix,
                     const SceneEditorLibraries *libraries);
