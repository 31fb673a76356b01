#pragma once

#include "document.h"

#include <functional>
#include <memory>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QFileSystemWatcher;
class QTimer;
class QUndoStack;
class QUndoGroup;
struct RecoveryCopy;

// How one kind of document opens and how it comes back from a recovery copy. Each kind
// registers one at start-up; the window asks the registry and keeps no list of its own.
struct DocumentKind
{
    // As the user reads it, and as copies record it ("Conversation").
    QString name;
    // The full message type of a copy's first part ("ruravor.Conversation"); empty for a kind
    // of any type, which copies then name by the kind's name.
    QString typeName;
    // Copies are recovered in rank order: the scene first, as its props' editors find their
    // props in it, then the kinds that open beside the window, the modal ones last.
    int recoveryRank = 1;
    // Opens the document of a copy with its content as the copy holds it, showing its view;
    // false with why when it cannot, the copy then being kept.
    std::function<bool(const RecoveryCopy &copy, QString *why)> reopen;
};

// A step that changed open documents in memory only (a rename they took as an edit): once one
// of them lets go of its content unsaved, its files on disk are made to agree with the step.
class DocumentTie
{
public:
    virtual ~DocumentTie();
    // The document is closed or its content dropped; it is not to be changed any more, and its
    // files (Document::files) are read as they were.
    virtual void lettingGo(Document *document) = 0;
    // A step put the content the document let go of back in place (Undo of a reload): the
    // change is the document's again, as before lettingGo.
    virtual void takenBack(Document *document);
};

// Every open document, found by its file; the kinds that can be opened and recovered; one undo
// group that follows the document the user works in; a watch on the documents' files, the
// nearest folder of each that is there and the one above it (a file deleted, or moved aside, and
// written again, or its folder replaced, is still seen); and the steps tied
// to them, whose renames a document that lets go of its content carries into its files.
class DocumentRegistry : public QObject
{
    Q_OBJECT

public:
    static DocumentRegistry *instance();

    void registerKind(const DocumentKind &kind);
    const DocumentKind *kindOf(const RecoveryCopy &copy) const;
    // Opens the copy's document through its kind; why names what went wrong.
    bool recover(const RecoveryCopy &copy, QString *why);
    int recoveryRank(const RecoveryCopy &copy) const;

    QList<Document *> documents() const { return m_documents; }
    // The open document that stands for the file, if any.
    Document *find(const QString &path) const;

    // Edit > Undo and Redo and the Undo History act on the active document's stack.
    QUndoGroup *undoGroup() const { return m_group; }
    Document *activeDocument() const { return m_active; }
    void setActiveDocument(Document *document);
    // A step was made on a document that has no view of its own (a dialog's change of the
    // pack's files): Edit > Undo acts on it until the user works in another document.
    void handUndoTo(Document *document);

    // Watches the document's files again (a save replaces them, which ends a watch).
    void watch(Document *document);
    // Watches every document's files anew, as they are now: a file another program replaced
    // while no event could tell (a folder above moved aside) is watched as the file now there.
    void watchAgain();
    // How long the watch waits after the last event of a burst (a save by rename is several)
    // before it compares the files: one change is told once.
    static constexpr int SettleMs = 100;

    // Remembers that the step changed the document in memory, as long as the step lives.
    void tie(Document *document, const std::shared_ptr<DocumentTie> &tie);
    // Keeps a tie of the document alive once its step is gone from the history (dropped by a
    // later edit, or by the history's limit) while its change still differs from what the
    // document's files hold: it is let go with the document.
    void hold(Document *document, const std::shared_ptr<DocumentTie> &tie);
    // The document drops its content unsaved (closed, discarded, read again from its files):
    // the steps tied to it carry their changes into its files first. Closing calls it itself.
    // Returns the ties it let go of, in their order.
    QList<std::shared_ptr<DocumentTie>> letGo(Document *document);

    // The history of the steps no document holds: a dock's renames of files no open document
    // holds, which Edit > Undo reaches there.
    QUndoStack *fileSteps() const { return m_fileSteps; }

signals:
    void documentAdded(Document *document);
    void documentRemoved(Document *document);
    void activeDocumentChanged(Document *document);
    void undoHandedTo(Document *document);

private:
    friend class Document;
    explicit DocumentRegistry(QObject *parent);
    ~DocumentRegistry() override;
    void add(Document *document);
    void remove(Document *document);
    void pathChanged(const QString &path);
    // The watch follows the documents' files and their folders as they are now.
    void rearm();
    void settled();

    QList<DocumentKind> m_kinds;
    QList<Document *> m_documents;
    QPointer<Document> m_active;
    QUndoGroup *m_group = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_settle = nullptr;
    // The files and folders an event named since the last comparison.
    QSet<QString> m_touched;
    QUndoStack *m_fileSteps = nullptr;
    struct Tied
    {
        std::weak_ptr<DocumentTie> tie;
        std::shared_ptr<DocumentTie> held; // set by hold
    };
    QHash<Document *, QList<Tied>> m_ties;
};
