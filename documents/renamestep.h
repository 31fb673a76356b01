#pragma once

#include "contentrename.h"
#include "saveresult.h"

#include <functional>
#include <memory>

#include <QUndoCommand>

class Document;
struct RenameOperation;

// The rename of a content file as one step of the history of the document where the user made
// it, or of the open document that holds the file when the user made it elsewhere (a dock):
// that document follows its file in memory. Undo renames the file back, puts back the closed files
// the rename rewrote and undoes the steps it made in the other open documents; redo does it all
// again. The other documents' steps are tied to it: undoing one of them there undoes the whole
// rename, so that no document is left naming a file that is gone. An undo or redo whose files
// cannot be moved (a read-only folder) is told in the failure box and leaves every history
// where it stood.
class RenameStep : public QUndoCommand
{
public:
    ~RenameStep() override;

    // Renames through ContentRename, noting the steps the open documents took. A rename that
    // went through gives its step, to be pushed on origin once origin was saved (push). Without
    // origin, the open document that holds the file (if any) is the origin and follows it.
    static std::unique_ptr<RenameStep> rename(Document *origin, const QString &path,
                                              const QString &newIdentifier,
                                              const google::protobuf::Message *newContent,
                                              ContentRenameResult *result);
    // Puts the step on its document's history; a document saved since the rename stays
    // unmodified (the rename is part of what it saved).
    static void push(std::unique_ptr<RenameStep> step);

    // How the window asks about files changed since the rename (true: put back their recorded
    // state, losing the later changes; false: follow the names only) and tells of a failure.
    // Without them, only the names follow and failures go to the log.
    static void setQuestions(std::function<bool(const QStringList &changedFiles)> putBackWhole,
                             std::function<void(const SaveResult &failure)> failed);

    void undo() override;
    void redo() override;

private:
    explicit RenameStep(std::shared_ptr<RenameOperation> operation);
    void keepClean(bool back);
    // A failed undo or redo: the history stays where it stood.
    void holdPlace(bool back);

    std::shared_ptr<RenameOperation> m_operation;
    bool m_first = true;
    // Set while the history is put back after a failure: the step does nothing then.
    bool m_holding = false;
};
