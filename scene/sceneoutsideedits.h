#pragma once

#include "contentrename.h"
#include "documentregistry.h"

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUndoCommand>

class ConversationDocument;
class ConversationItem;
class Document;
class QUndoStack;

namespace google::protobuf {
class Message;
} // namespace google::protobuf

// What an edit of the scene's names changed outside the scene (conversations open in their
// editors, or on disk). Its step (SceneOutsideEdit, a child of the scene's step) moves it with
// Undo and Redo; it is tied to the scene (DocumentRegistry::tie), so that once the scene lets go
// of its content unsaved (closed, discarded, read again from its files) it takes the side the
// scene's files hold: the one the scene was last saved on, else the side before the edit. It
// outlives its step where they differ (a later edit dropped the step, a saved one among them),
// until the scene lets go.
class SceneOutsideChange : public DocumentTie,
                           public std::enable_shared_from_this<SceneOutsideChange>
{
public:
    // Made after the change: it stands on the side after. False when its files could not be
    // put there: it stays on the side it was.
    bool move(bool after);
    // The scene whose step it is; its saves tell the side its files hold.
    void tieTo(Document *scene);

    void lettingGo(Document *document) override;
    void takenBack(Document *document) override;

protected:
    friend class SceneOutsideEdit;
    // after: as the edit left it; else as it was before. False when nothing could be put.
    virtual bool put(bool after) = 0;
    // Another document than the scene let go (a conversation the change took in memory).
    virtual void otherLettingGo(Document *) { }
    // The change no longer stands where its step could move it: kept until the scene lets go
    // when its side differs from its files'.
    void stepGone();

private:
    QPointer<Document> m_scene;
    bool m_side = true;
    bool m_savedSide = false;
    bool m_sceneLetGo = false;
    bool m_sideBeforeLetGo = true;
};

// The step of an outside change, a child of the scene's step: undone and done again with it.
// Made after the change: its first redo does nothing.
class SceneOutsideEdit : public QUndoCommand
{
public:
    SceneOutsideEdit(Document *scene, std::shared_ptr<SceneOutsideChange> change,
                     QUndoCommand *parent = nullptr);
    ~SceneOutsideEdit() override;

    void undo() override;
    void redo() override;

private:
    std::shared_ptr<SceneOutsideChange> m_change;
    bool m_first = true;
    // Set while the history goes back to where it stood after files that could not be put.
    bool m_holding = false;
};

// A conversation open in its editor, changed in memory. Its own history keeps its steps: the
// edit is this scene step's alone, and the document shows unsaved while it differs from its
// file. An item changed again since is left as it is. Once the document lets go of its content
// (closed, saved or not, or read again from its file), its file takes the side the step stands
// on, and Undo and Redo change the file's items from then on; once a new editor has the file
// open, they change that editor's document in memory instead, never the file behind it.
class SceneConversationEdit : public SceneOutsideChange
{
public:
    // Applies edit to every script and speaker of the document; null when nothing changed.
    // count: the places changed.
    static std::shared_ptr<SceneConversationEdit>
    make(ConversationDocument *document,
         const std::function<int(google::protobuf::Message *)> &edit, int *count);
    // A closed conversation's file as an edit rewrote it (change), to be changed in memory by
    // the editor that opens it; fileAfter: the file stands as the edit left it. Null when the
    // two sides do not read or differ in nothing.
    static std::shared_ptr<SceneConversationEdit> fromFile(const ContentRenameFileChange &change,
                                                           bool fileAfter);
    ~SceneConversationEdit() override;

    // The open conversation of that id: named by its file, or by the object id an older form
    // held. Null when none is open.
    static ConversationDocument *openConversation(const QString &id);

protected:
    bool put(bool after) override;

private:
    struct Change
    {
        std::shared_ptr<ConversationItem> item;
        std::unique_ptr<google::protobuf::Message> before;
        std::unique_ptr<google::protobuf::Message> after;
    };
    // It hands the conversations opened since to edits of this kind.
    friend class SceneFilesEdit;
    SceneConversationEdit() = default;
    void otherLettingGo(Document *document) override;
    // A document opened on the file since it let go takes the changes from now on (after: the
    // side to be put). False when none has it open.
    bool adoptReopened(bool after);
    // The file's items that stand as the other side of the changes take this side (after).
    void putInFile(bool after);

    QPointer<ConversationDocument> m_document;
    std::vector<Change> m_changes;
    // The side the step stands on.
    bool m_after = true;
    // The file the document held once it let go; empty while it is open.
    QString m_file;
    // The document agreed with its file on that side (before the edit, or as the file stood
    // when a new editor opened it), at this place of its history.
    bool m_cleanSide = false;
    bool m_cleanBefore = false;
    int m_indexBefore = -1;
    std::shared_ptr<bool> m_savedSince = std::make_shared<bool>(false);
};

// Closed conversations rewritten on disk (each file put back unless changed since, as
// FileChangesStep does); one an editor opened since takes the change in memory instead
// (SceneConversationEdit::fromFile).
class SceneFilesEdit : public SceneOutsideChange
{
public:
    // followed: called once the files were put to either side (the pack's loaded copies
    // follow them).
    SceneFilesEdit(QList<ContentRenameFileChange> changes, std::function<void()> followed);
    ~SceneFilesEdit() override;

protected:
    bool put(bool after) override;

private:
    QList<ContentRenameFileChange> m_changes;
    std::vector<std::shared_ptr<SceneConversationEdit>> m_opened;
    std::function<void()> m_followed;
};
