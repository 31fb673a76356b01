#pragma once

// Registers the pictures the conversation and topic editors show (the static library's
// resources are not registered by themselves). Safe to call any number of times.
void InitConversationResources();
