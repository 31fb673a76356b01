#pragma once

#include "filestamp.h"
#include "recoverystore.h"
#include "saveplan.h"
#include "saveresult.h"

#include <memory>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

class QUndoCommand;
class QUndoStack;
class DocumentFileWriter;
struct ContentRenameRecord;

// One open file (or a few that are saved together, as a scene and its map) with its content,
// its undo history and its recovery copy. Editors are views over a document: they read it,
// push commands on its stack and follow its signals. Every change of the content is a command
// on the stack, so the document is modified exactly when the stack is not at its clean index,
// or the document was never saved. Each kind derives from it and registers how it opens and
// how it comes back from a recovery copy (DocumentRegistry).
class Document : public QObject
{
    Q_OBJECT

public:
    // kind: the kind's name as the user reads it ("Conversation"), recorded in copies.
    explicit Document(const QString &kind, QObject *parent = nullptr);
    ~Document() override;

    QString kind() const { return m_kind; }
    QString packId() const { return m_packId; }
    QString packPath() const { return m_packPath; }
    void setPack(const QString &packId, const QString &packPath = QString());
    // Whether the pack writes binary files: from the pack's registration.
    bool packIsBinary() const;

    // The file the document saves to; empty for one never saved.
    QString filePath() const { return m_filePath; }
    // The name shown in titles and questions; the file's base name by default.
    virtual QString displayName() const;

    QUndoStack *undoStack() const { return m_stack; }
    // Pushes a command: the one way the content changes.
    void push(QUndoCommand *command);
    // Unsaved: never saved, a step since the last save, or the file gone from disk.
    bool isModified() const;
    // Whether the document has no file written by it or read into it yet.
    bool neverSaved() const { return m_neverSaved; }

    // The files the document stands for, each with its state on disk as it was read, last
    // saved, or recorded by the recovery copy it came back from.
    struct File
    {
        QString path;
        FileStamp stamp;
    };
    QList<File> files() const { return m_files; }
    FileStamp stamp(const QString &path) const;
    // Records the state of a file the document reads or writes (with its hash, taken now).
    void recordFile(const QString &path);
    void recordFile(const QString &path, const FileStamp &stamp);
    void forgetFile(const QString &path);
    // The files that are no longer as recorded: changed, made or deleted by another program.
    // A save over them asks first.
    QStringList filesChangedOnDisk() const;
    // A file of the document was renamed on disk (or the rename undone): it stands for to now.
    // heldAsRecorded: the file still held what the document recorded of it right before the
    // rename; only then is it recorded as it is now, else its old record goes with it, so that
    // the next save asks.
    void followRename(const QString &from, const QString &to, bool heldAsRecorded);
    // The same for the document's own file of a rename the document made (back: undone), the
    // record telling what the file held before.
    void followRename(const ContentRenameRecord &record, bool back);
    // The document's own file (or one of its files) was renamed on disk (back: the rename
    // undone): the paths and what the content holds of the names follow in memory, within the
    // rename's step on this document's history, and the files the rename wrote are recorded
    // as they are now.
    virtual void followOwnRename(const ContentRenameRecord &record, bool back);
    // The files of the document a rename it follows (back: its undo) rewrote in place, recorded
    // as written where they held what the document recorded before, at once: the watch then
    // sees no change on disk in the document's own write.
    void restampRewritten(const ContentRenameRecord &record, bool back);

    // Writes the document to path (empty: its own file); a save to another path is a save-as.
    // On success the stack becomes clean, the files' states are those written, the recovery
    // copy goes and fileNameChanged tells of a new path; on failure nothing of the document
    // changes and every file on disk stays as it was.
    SaveResult save(const QString &path = QString());
    // Where a save as the user asks it goes, into pack: asked is a save-as target (empty: the
    // kind decides, by default the document's own file). The kind's target and conflict rules.
    virtual SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const;
    // The message a save that renames the document's own file writes into the renamed file
    // (null: the file's own message is carried over, its names renamed).
    virtual std::unique_ptr<google::protobuf::Message> contentForRename() const;
    // Reads the document's file again, its history cleared; false with why when it cannot (the
    // document is then as it was).
    virtual bool reload(QString *why);
    // The same as one step over the content held until now, which Undo puts back; the file's
    // content is the saved state. The steps tied to the document let go first (their changes
    // follow the files) and are taken back with the Undo. False with why when the file cannot
    // be read.
    bool reloadAsStep(QString *why);
    // The file is gone from disk (deleted by another program): the document is unsaved, so
    // that closing asks and a save writes the file again without asking.
    void markNotOnDisk();
    // The files gone from disk are back as the document recorded them.
    void markOnDisk();

    RecoverySource *recovery() const { return m_recovery; }
    // Puts a recovery copy's content in place as the first step over what the document holds
    // (its file, or nothing when that is gone), so that Undo goes back to the file. The files'
    // states become those the copy recorded, so that a save asks when they changed since. A
    // kind whose copy holds more than its parts (the extra) puts that back too.
    virtual bool recover(const RecoveryCopy &copy, QString *why);

    // The document among the object and its parents.
    static Document *of(const QObject *object);
    // Whether two states, as the parts of a copy hold them, are the same content.
    static bool sameParts(const QList<RecoveryPart> &a, const QList<RecoveryPart> &b);

signals:
    void modifiedChanged(bool modified);
    void fileNameChanged(const QString &newPath, const QString &oldPath);
    // After a save has written every file.
    void saved(const QString &path);
    // Something of the content changed, by a command, an undo or a redo: views read it again.
    void changed();
    // A file the document stands for changed on disk, and is no longer as recorded.
    void fileChangedOnDisk(const QString &path);

protected:
    // Writes the content to the files of a save to mainPath, through the writer, which the
    // document commits once every file is written.
    virtual void write(const QString &mainPath, DocumentFileWriter &writer) = 0;
    // The unsaved content as the parts of a recovery copy, each naming the file it stands for.
    virtual QList<RecoveryPart> recoveryParts() const = 0;
    // Puts the content of a copy's parts (or of recoveryParts) in place; false with why when
    // they do not fit this document.
    virtual bool restoreParts(const QList<RecoveryPart> &parts, QString *why) = 0;
    // What the copy needs beside its parts to open the document again.
    virtual QStringList recoveryExtra() const { return {}; }
    // How reloadAsStep reads the file again: by default reload, whose history goes. A kind
    // whose every step puts a whole state back reads it over its content and keeps the
    // history, so that Undo goes on past the reload into the edits before it.
    virtual bool reloadUnderHistory(QString *why) { return reload(why); }

    void setFilePath(const QString &path);
    void setNeverSaved(bool neverSaved);
    // What every copy is written with beside its parts: the title, the pack, the extra texts.
    void prepareCopy();
    // Gives each part the state of its original as the document read, saved or recovered it,
    // not as the disk has it now.
    void describeOriginals(QList<RecoveryPart> *parts) const;
    // The files' states become those a copy's parts recorded, so that a save asks when they
    // changed since.
    void recordOriginals(const QList<RecoveryPart> &parts);
    // Gives the parts the names of a rename (followOwnRename): the renamed file's part takes
    // its own names and its new path. False when none changed.
    bool followInParts(QList<RecoveryPart> *parts, const ContentRenameRecord &record,
                       bool back) const;
    // The paths of followOwnRename, and the files' states as the rename left them.
    void followRenamedFiles(const ContentRenameRecord &record, bool back);

public:
    // Emits changed: commands call it after they change the content.
    void noteChanged();

private:
    friend class DocumentRegistry;
    friend class ContentStepCommand;
    void updateModified();
    // Whether the file, before the rename (back: its undo) changed it, held what the document
    // recorded of it; a file the rename did not touch did.
    bool heldAsRecorded(const QString &path, const ContentRenameRecord &record, bool back) const;
    QList<RecoveryPart> snapshot();
    void checkFile(const QString &path);

    QString m_kind;
    QString m_packId;
    QString m_packPath;
    QString m_filePath;
    bool m_neverSaved = false;
    bool m_notOnDisk = false;
    bool m_modified = false;
    QList<File> m_files;
    QUndoStack *m_stack = nullptr;
    RecoverySource *m_recovery = nullptr;
};
