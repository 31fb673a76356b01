#pragma once

#include <QHash>
#include <QList>
#include <QString>

class EditorWindow;

namespace ruravor {
class Conversation;
class StoryDef;
class TsParam;
} // namespace ruravor

// What the trigger widgets read of the window and of the loaded packs. Sentences are laid out
// for every painted row, so the tables that cost a walk over the packs (conversations, scenes,
// item categories, other packs' stories, character sheets) are built once and kept until the
// content-pack model, the pack registry or the window's item definitions change.
class TriggerSources
{
public:
    // The main window, or null when the editor runs without one.
    static EditorWindow *window();
    // The trigger widgets' style sheet: white backgrounds and the window's font.
    static QString styleSheet();
    static QString activeProjectName();
    static QString activeProjectId();
    static const ruravor::StoryDef *activeStory();

    // Brings TriggerFunctionWidget's lookup tables up to date with the packs.
    static void refreshTables();
    // The ui_name of the conversation a trigger names: by its file identifier (any letter
    // case), else by the object id an older form held (the last one in the model's order);
    // false when none has it.
    static bool conversationName(const QString &id, QString *name);
    // The file identifier a listed conversation is named by in a trigger.
    static QString conversationFile(const ruravor::Conversation *conversation);

    struct PackStory
    {
        QString packId;
        QString packName;
        QList<ruravor::TsParam> variables;
    };
    // The stories of the loaded packs, in path order; files that do not load are left out.
    static const QList<PackStory> &otherStories();
    // The char_name of a character sheet; empty when it does not load.
    static QString sheetCharacterName(const QString &sheetId);
};
