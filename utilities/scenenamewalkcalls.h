#pragma once

#include "scenenamewalk.h"

#include <functional>
#include <string>

// The walk of names that also reads which conversations the calls start, for a count that
// reads a block once for both.
namespace SceneNameWalk {

// The text arguments of the calls that start a conversation, in the order they are met.
using ConversationVisitor = std::function<void(const std::string &conversationId)>;
void visit(const google::protobuf::Message &message, const Visitor &visitor,
           const ConversationVisitor &conversations);
// The same walk for a count of the names scripts use only (variables, events and goals): tags,
// teams and dimensions are passed over unread.
void visitScriptNames(const google::protobuf::Message &message, const Visitor &visitor,
                      const ConversationVisitor &conversations);

// Whether a call of that function starts the conversation its text argument names.
bool startsConversation(const std::string &functionName);

} // namespace SceneNameWalk
