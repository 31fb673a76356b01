#pragma once

#include <QString>
#include <QtGlobal>

class EditorWindow;
class PackContext;
class SceneDocument;

namespace ruravor {
class ScratchpadDef;
}

// A test run of the open scene: the active pack's dependencies and the pack itself built below
// the editor's temporary folder, then one request that tells the game on this machine to load
// the scene. The window's boxes say what stops a run; its status bar says what was sent.
class SceneTestRun
{
public:
    // Run in window, building the pack it edits in (pack).
    SceneTestRun(const SceneDocument *scene, EditorWindow *window, PackContext *pack);

    // Builds and sends; scratchpad (may be null) holds the run's starting values.
    void run(const ruravor::ScratchpadDef *scratchpad, bool validate);

    // Builds the pack at sourceFolder into outputFolder, refusing an output that could destroy
    // sources (buildOutputConflict). keepExisting: what a build wrote before is brought up to
    // date rather than removed first.
    static bool buildContentPack(const QString &sourceFolder, const QString &outputFolder,
                                 bool keepExisting, bool validate);
    // Why building sourceFolder into outputFolder could destroy sources: the two folders are
    // the same or one holds the other, or outputFolder holds a pack's text project file or
    // the project file of another pack. Empty when the build may go ahead.
    static QString buildOutputConflict(const QString &sourceFolder, const QString &outputFolder);
    // The build folder of a pack for test runs: "id-name" made one safe name directly below
    // the editor's temporary folder.
    static QString testOutputFolder(const QString &id, const QString &name);
    // Where a scratchpad too large for one datagram is written for the game.
    static QString scratchFilePath();
    // The game's local port; tests point it at a socket of their own.
    static void setPort(quint16 port);
    static quint16 port();

private:
    const SceneDocument *m_scene = nullptr;
    EditorWindow *m_window = nullptr;
    PackContext *m_pack = nullptr;
};
