#pragma once

#include <QMap>
#include <QString>

namespace ruravor {
class ScratchpadDef;
class TsFunction;
} // namespace ruravor

// The open scene with its data and the editor libraries. The window owns one for its whole
// life; it is a plain object, not a Qt object.
class SceneDocument
{
public:
    SceneDocument();
    ~SceneDocument();
    SceneDocument(const SceneDocument &) = delete;
    SceneDocument &operator=(const SceneDocument &) = delete;

    // Builds the pack in sourceFolder into outputFolder with the editor's one set of build
    // options, clearing outputFolder first unless keepExisting. Refuses, without touching
    // anything, an output folder that would put sources at risk (see buildOutputConflict).
    // The outcome goes to the status bar; true when the build reported no error.
    bool buildContentPack(const QString &sourceFolder, const QString &outputFolder,
                          bool keepExisting, bool validate);

    // Why building sourceFolder into outputFolder could destroy sources: the two folders are
    // the same or one holds the other, or outputFolder holds a pack's text project file or
    // the project file of another pack. Empty when the build may go ahead.
    static QString buildOutputConflict(const QString &sourceFolder, const QString &outputFolder);

    // --- Test runs ---
    // Builds the active pack's dependencies and the pack itself below the editor's temporary
    // folder and tells the game on this machine to load the open scene. scratchpad may be null.
    void testScene(const ruravor::ScratchpadDef *scratchpad, bool validate);
    // The build folder of a pack for test runs: "id-name" made one safe name directly below
    // the editor's temporary folder.
    static QString testOutputFolder(const QString &id, const QString &name);
    // Where a scratchpad too large for one datagram is written for the game.
    static QString scratchFilePath();
    // The game's local port; tests point it at a socket of their own.
    static void setTestScenePort(quint16 port);
    static quint16 testScenePort();
    // --- end of test runs ---

    // The trigger-function library's definition of a function, by exact name; null when the
    // library has none.
    const ruravor::TsFunction *findLibraryFunction(const QString &name) const;

    // Every library function by its name; the document owns the definitions.
    QMap<QString, ruravor::TsFunction *> libraryFunctions;
};
