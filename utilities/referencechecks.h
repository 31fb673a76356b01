#pragma once

#include "ruravor.pb.h"

// Content checks: every file name that a message refers to must resolve among the loaded
// content packs (ValidateFileNameReference, which writes the failure texts). The references are
// those the content index's walk finds, in every field at any depth (placed props and their
// interactions, triggers, conversation nodes and response links), so that validation sees every
// place a rename or "Find Uses" sees; images: portraits and a scene's picture, and a prop
// view's texture with its mesh. A check stops at the first reference that does not resolve and
// answers false; it never changes the message.

// A map is at most this many cells on a side.
constexpr int MaxMapSide = 4096;

// Checks of whole content files. A map's check also names each placed prop that stands
// outside the bounds the map states, and a map larger than MaxMapSide.
bool ValidateMessageReferences(const ruravor::PropDef &message);
bool ValidateMessageReferences(const ruravor::Conversation &message);
bool ValidateMessageReferences(const ruravor::ItemDef &message);
bool ValidateMessageReferences(const ruravor::Character &message);
bool ValidateMessageReferences(const ruravor::CharacterInstance &message);
bool ValidateMessageReferences(const ruravor::EquipmentSheet &message);
bool ValidateMessageReferences(const ruravor::MapDef &message);
bool ValidateMessageReferences(const ruravor::SceneDef &message);
bool ValidateMessageReferences(const ruravor::ModeDef &message);
bool ValidateMessageReferences(const ruravor::StoryDef &message);
bool ValidateMessageReferences(const ruravor::HiringSet &message);
bool ValidateMessageReferences(const ruravor::PortraitCodeList &message);

// Checks of messages nested in them.
bool ValidateMessageReferences(const ruravor::Equipment &message);
bool ValidateMessageReferences(const ruravor::PropInstance &message);
bool ValidateMessageReferences(const ruravor::CharacterMod &message);
bool ValidateMessageReferences(const ruravor::CharacterRosterEntry &message);
bool ValidateMessageReferences(const ruravor::TsTriggerDef &message);
bool ValidateMessageReferences(const ruravor::ConversationNode &message);
bool ValidateMessageReferences(const ruravor::ConversationLink &message);
bool ValidateMessageReferences(const ruravor::TsBlock &message);
bool ValidateMessageReferences(const ruravor::TsCall &message);
