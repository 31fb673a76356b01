#pragma once

#include <functional>

#include <QHash>
#include <QString>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

// The scene's names (variables, events, goals, tags, teams, dimensions) and the story's variables
// as kinds of the name service (NameService): registered with the scene library, so that every
// program that opens a scene renames them one way.
void RegisterSceneNameAdapters();

// Lets edit change each message directly below message (its message fields, every element of
// the repeated ones); the sum of what edit returns.
int EditNestedMessages(google::protobuf::Message *message,
                       const std::function<int(google::protobuf::Message *)> &edit);

// Points the story variables of renames (old to new, all at once) in every call that reads one
// ("Get Story Variable (T)", stored or bound to its library function) below message at the new
// names: each text argument of such a call that holds one. The number of places changed.
int RenameStoryVariableUses(google::protobuf::Message *message,
                            const QHash<QString, QString> &renames);
