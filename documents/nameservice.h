#pragma once

#include "contentrename.h"

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUndoCommand>

class Document;
class QUndoStack;

namespace google::protobuf {
class Message;
} // namespace google::protobuf

// A name a rename is about: a content file (by its path), or a name a document holds (the
// scene's variables, events, goals, tags, teams and dimensions; the story's variables).
struct NameRef
{
    enum class Kind {
        File,
        SceneVariable,
        SceneEvent,
        SceneGoal,
        SceneTag,
        SceneTeam,
        SceneDimension,
        StoryVariable
    };
    Kind kind = Kind::File;
    // The name as it is now; a file's path.
    QString name;
    // The document whose name it is (the scene, the story); none for a file.
    QPointer<Document> holder;
    // The entry's number in the holder's model, where names have one (variables, events, goals).
    int id = 0;

    static NameRef file(const QString &path);
};

// What a step that makes its change as it is first done found then: whether it renamed, what
// changed (one line each), what could not follow.
struct NameOutcome
{
    bool renamed = false;
    QStringList changes;
    QStringList failures;
};

// What one rename did: its one step, or why there is none.
struct NameRename
{
    bool ok = false;
    QString error; // why nothing was renamed
    QStringList changes; // what changed, one line each
    QStringList failures; // what could not follow: files that could not be read or written
    ContentRenameResult file; // a file rename's result
    // The step: NameService::push puts it on the history where the user made it (a file's
    // waits for the editor that renamed it to save). A step made before its change (the
    // scene's names) makes it as it is pushed, and tells in outcome what it did.
    std::unique_ptr<QUndoCommand> step;
    QPointer<QUndoStack> history;
    // How its holder pushes a step, where that is not history->push (a scene's macros).
    std::function<void(QUndoCommand *)> pushVia;
    std::shared_ptr<NameOutcome> outcome;
};

// How one kind of name is renamed: its uses everywhere they are (open documents in memory, as
// a part of the step; closed files rewritten through ContentRename::rewrite, put back by its
// Undo), tied to the open documents it changed (DocumentRegistry::tie) so that none of them
// lets go of its content leaving a file naming what is gone.
class NameAdapter
{
public:
    virtual ~NameAdapter();
    virtual bool takes(NameRef::Kind kind) const = 0;
    // origin: the document where the user made it; null for a dock or a dialog without one.
    // newContent: a file's edited message (an editor's).
    virtual NameRename rename(Document *origin, const NameRef &name, const QString &to,
                              const google::protobuf::Message *newContent) = 0;
};

// The one way a name is renamed; each kind plugs in its adapter at start-up (files here, the
// scene's and the story's names with the scene library).
class NameService
{
public:
    static NameService *instance();

    // A later adapter for a kind takes the place of an earlier one.
    bool addAdapter(std::shared_ptr<NameAdapter> adapter);

    NameRename rename(Document *origin, const NameRef &name, const QString &to,
                      const google::protobuf::Message *newContent = nullptr) const;
    // Puts the rename's step on its history (a file's: RenameStep::push); a step made before
    // its change then gives its outcome to rename's ok, changes and failures.
    static void push(NameRename *rename);

private:
    NameService();
    std::vector<std::shared_ptr<NameAdapter>> m_adapters;
};
