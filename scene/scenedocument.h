#pragma once

#include <QMap>
#include <QString>

namespace ruravor {
class TsFunction;
}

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

    // The trigger-function library's definition of a function, by exact name; null when the
    // library has none.
    const ruravor::TsFunction *findLibraryFunction(const QString &name) const;

    // Every library function by its name; the document owns the definitions.
    QMap<QString, ruravor::TsFunction *> libraryFunctions;
};
