#pragma once

#include "document.h"
#include "nameholder.h"

#include <QList>
#include <QString>

class SceneContent;

// The open scene and its map as one document: one undo history for both, saved together (both
// files or neither), one recovery copy holding both. What the scene holds is asked of its
// content (SceneContent); the document keeps the history, the files, the saves and the copies,
// and stays when the content behind it changes.
class SceneMapDocument : public Document, public NameHolder
{
    Q_OBJECT

public:
    // The kind's name, as copies record it.
    static QString kindName();
    explicit SceneMapDocument(QObject *parent = nullptr);
    ~SceneMapDocument() override;

    void setContent(SceneContent *content);
    SceneContent *content() const { return m_content; }

    // Starts over on the scene as its files hold it now (mapPath empty: no map), or on a
    // scene without a file (scenePath empty). created: a scene the user made, unsaved until
    // its first save. The history goes; no copy is left.
    void reset(const QString &scenePath, const QString &mapPath, bool created);
    // The name a scene without a file shows.
    void setNewName(const QString &name) { m_newName = name; }
    QString displayName() const override;

    // Steps: commands pushed between beginMacro and endMacro are one step with the macro's
    // text, put on the stack only with its first command, so that a macro of nothing leaves
    // no step. A macro begun inside another is part of the outer one. A command obsolete
    // before it is pushed (it would change nothing) is dropped.
    void beginMacro(const QString &text);
    void pushStep(QUndoCommand *command);
    void endMacro();
    bool inMacro() const { return m_macroDepth > 0; }
    // The steps go while what they did stays unsaved: an edit that also changed what no undo
    // of the scene reaches (files of other documents) leaves no way back.
    void dropHistory();

    // Makes what changed since before one step with that text that puts the whole scene and
    // map back, for edits that replace most of them (linking another map, clearing the
    // scene's data). before: takeState() as the edit started.
    struct State
    {
        QList<RecoveryPart> parts;
        // The numbers of the objects as they are when the state is in place.
        QList<int> objectIds;
    };
    State takeState() const;
    void pushStateStep(const QString &text, State before);
    // Puts a state in place; its numbers become those its objects took.
    bool putState(State *state, QString *why);

    // Recovery: the copy's scene and map as the first step over what is open, with the saves
    // checked against the originals the copy recorded. False with why when the copy cannot
    // be put in place; what was open is then open again.
    bool recoverCopy(const RecoveryCopy &copy, QString *why);

    // A renamed file named by the scene or its map: one step that changes both in memory.
    int renameNames(const QString &text, const QString &suffix, const QString &oldIdentifier,
                    const QString &newIdentifier, const QString &packId, bool unqualified) override;

    // The scene's file or its map's was renamed: one state with the new paths and names, its
    // objects keeping their numbers.
    void followOwnRename(const ContentRenameRecord &record, bool back) override;

    // An object of the scene is gone: the views that hold its number let go of it.
    void noteRemoved(int objectId) { emit removed(objectId); }
    // The uses of the scene's names were counted again: whatever lists them shows them anew.
    void noteNamesCounted() { emit namesCounted(); }
    // An undo or redo put back the scene's triggers, names or properties whole: the views that
    // show them build what they show again.
    void noteDataRestored() { emit dataRestored(); }

signals:
    void removed(int objectId);
    void namesCounted();
    void dataRestored();

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
    QList<RecoveryPart> recoveryParts() const override;
    bool restoreParts(const QList<RecoveryPart> &parts, QString *why) override;

private:
    QList<RecoveryPart> partsWithMap(QList<RecoveryPart> mapParts) const;

    SceneContent *m_content = nullptr;
    QString m_newName;
    int m_macroDepth = 0;
    QString m_macroText;
    bool m_macroOnStack = false;
};
