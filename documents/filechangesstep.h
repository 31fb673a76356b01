#pragma once

#include "contentrename.h"

#include <functional>

#include <QList>
#include <QUndoCommand>

// A step that carries another it does not hold as a child (a step pushed while another made its
// change): a history is searched through it as through a parent.
class CarriedStep
{
public:
    virtual ~CarriedStep() = default;
    virtual const QUndoCommand *carried() const = 0;
};

// Closed files an edit of an open document changed on disk alongside it (a definition deleted
// with the placed props of the maps), as a child of that edit: Undo puts each file back as it
// was before, redo as the edit left it (ContentRename::noteFile, noteAfter). A file changed by
// anything else since is asked about first, and left as it is unless the user says to write
// over it. Pushed after the files changed: its first redo does nothing.
class FileChangesStep : public QUndoCommand
{
public:
    FileChangesStep(QList<ContentRenameFileChange> changes, QUndoCommand *parent = nullptr);
    // The changes as a step of their own (a dock's delete), on the history of the steps no
    // document holds (DocumentRegistry::fileSteps).
    static void pushOwn(const QString &text, QList<ContentRenameFileChange> changes);
    // Puts the files to the other side of their changes (back: as they were before), asking
    // about the files changed since and telling of a failure as setQuestions says.
    static ContentRenameResult putBack(const QList<ContentRenameFileChange> &changes, bool back);
    // How the window asks whether to write over files changed since (true: write over them)
    // and tells of a failure. Without them, changed files stay and failures go to the log.
    // failed: the files with their reasons, under heading (empty: the files could not be put
    // back).
    static void setQuestions(
        std::function<bool(const QStringList &changedFiles)> writeOver,
        std::function<void(const QList<SaveResult> &failures, const QString &heading)> failed);
    // Tells of closed files that could not be written (or removed) as a step put them, as
    // setQuestions says.
    static void tellFailure(const SaveResult &failure, const QString &heading = QString());
    static void tellFailure(const QList<SaveResult> &failures, const QString &heading = QString());
    // For a step (or a step's child) whose files could not be put: once its history has moved
    // past it, the history goes back to where it stood, with *holding set meanwhile so that
    // the step does nothing as it is done (or undone) again. back: it was being undone.
    static void holdPlace(const QUndoCommand *step, bool back, bool *holding);

    void undo() override;
    void redo() override;

private:
    void put(bool back);

    QList<ContentRenameFileChange> m_changes;
    bool m_first = true;
    bool m_holding = false;
};
