#pragma once

#include "contentrename.h"
#include "document.h"
#include "saveplan.h"

#include <functional>
#include <memory>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class DocumentQuestions;
class QWidget;

// The one place every editor saves, closes, discards and reloads its document
// through, over the documents' registry. It alone asks: the read-only pack, the copy of
// another pack's file, File Changed on Disk from the documents' stamps (a touch, or a change
// put back, is none), replacing other content, a rename onto a used identifier; it keeps the
// content index current after a save and tells a failed save in the one box. A kind gives its
// content (Document::write), where a save goes and what it replaces (Document::planSave).
// It also hears the registry's watch: a document whose file another program changed reloads
// when it holds no changes of its own, and is offered Reload or Keep Mine in its view
// (DocumentChangeBar) when it does; a deletion is told when it happens.
class DocumentController : public QObject
{
    Q_OBJECT

public:
    static DocumentController *instance();
    ~DocumentController() override;

    DocumentQuestions *questions() const { return m_questions.get(); }
    // Null puts the boxes back.
    void setQuestions(std::unique_ptr<DocumentQuestions> questions);

    // The pack an editor saves into: the active one.
    static SavePlan::Pack activePack();

    // Saves the document as the user asked: where its kind decides, or to target for a save
    // as. heading names what was being saved in the failure box. confirm is the kind's own
    // question, asked once the pack may be written and before anything about the document;
    // false stops the save. True once it is written.
    bool save(Document *document, QWidget *parent = nullptr, const QString &heading = QString(),
              const std::function<bool()> &confirm = {});
    bool saveAs(Document *document, const QString &target, QWidget *parent = nullptr,
                const QString &heading = QString(), const std::function<bool()> &confirm = {});
    // Whether a save may go into the pack, refused in the one box when not (no active pack, a
    // read-only or archived one); kind names what was to be saved. For an editor that asks
    // more before it saves (a name): the refusal comes first.
    bool mayWriteInto(const QString &packId, const QString &kind, QWidget *parent = nullptr);
    // Whether a document may close: not modified, saved (Save), or its changes dropped
    // (Discard); false for Cancel or a failed save. save is the view's own save, which saves
    // through the controller and then shows what was written (by default save()).
    bool close(Document *document, QWidget *parent = nullptr,
               const std::function<bool()> &save = {});
    // Drops the unsaved changes: back to the saved step where the history holds it, else the
    // file read again.
    void discard(Document *document);
    // Reads the document's file again as one step over what it held, which Undo puts back;
    // with unsaved edits it asks first (Reload, Keep Mine, Cancel). The box tells why when the
    // file cannot be read. True once it is read.
    bool reload(Document *document, QWidget *parent = nullptr);
    // After a change on disk: the document's content stays, unsaved at every step of its
    // history, and its next save writes over the file without asking again.
    void keepMine(Document *document);
    // Compares every open document's files with their stamps (the window came to the front).
    void checkFiles();
    // What the last save that renamed its document's file changed on disk and in open
    // documents, for an editor that lists it.
    const ContentRenameResult &lastRename() const { return m_lastRename; }

    // While one lives, a change on disk of the document's files is not read in nor offered:
    // a save's own name box or question is open over it, and what the save writes stays what
    // the user was shown (a change meanwhile is that save's File Changed on Disk). Told as
    // usual once the last hold ends.
    class ReloadHold
    {
    public:
        explicit ReloadHold(Document *document);
        ~ReloadHold();
        ReloadHold(const ReloadHold &) = delete;
        ReloadHold &operator=(const ReloadHold &) = delete;

    private:
        Document *m_key;
        QPointer<Document> m_document;
    };

    enum class DiskChange {
        Changed, // changed on disk while the document holds changes: Reload or Keep Mine
        Reloaded, // changed on disk and read again
        Deleted, // gone from disk: a save writes it again
        Settled, // the question is answered (reloaded, kept, saved)
    };
    Q_ENUM(DiskChange)

signals:
    void diskChanged(Document *document, DocumentController::DiskChange change);
    // After a save through the controller wrote the document's file.
    void documentSaved(Document *document);

private:
    explicit DocumentController(QObject *parent);
    void follow(Document *document);
    void noticeChange(Document *document);
    // What was told of the document's files is answered.
    void settle(Document *document);
    bool readAgain(Document *document, QWidget *parent);
    static bool hasOwnEdits(const Document *document);
    // The document's files deleted on disk are back as they were: recorded so again. True
    // when every one is.
    bool takeBack(Document *document);
    bool write(Document *document, const QString &asked, QWidget *parent, const QString &heading,
               const std::function<bool()> &confirm);

    std::unique_ptr<DocumentQuestions> m_questions;
    // The documents offered Reload or Keep Mine, so that one change is offered once.
    QHash<Document *, QStringList> m_offered;
    // The documents whose view tells of a change on disk.
    QSet<Document *> m_told;
    // The documents' files deleted on disk, as they were recorded before.
    QHash<Document *, QList<Document::File>> m_gone;
    ContentRenameResult m_lastRename;
    // The documents under a ReloadHold, how many each, and those told of meanwhile.
    QHash<Document *, int> m_holds;
    QSet<Document *> m_heldChanges;
};
