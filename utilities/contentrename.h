#pragma once

#include "contentindex.h"
#include "saveresult.h"

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

// An open document that holds names of content files in memory (a map, a scene, a
// conversation, a character, an editor on one file). A rename reaches it as one edit on its own
// history, marked modified and undoable, instead of a rewrite of its file behind it. Every holder
// hears the renames from its construction to its destruction; of two that hold one file, the one
// made last takes it.
class NameHolder
{
public:
    NameHolder();
    NameHolder(const NameHolder &) = delete;
    NameHolder &operator=(const NameHolder &) = delete;
    virtual ~NameHolder();

    // Whether it holds the file at path open.
    virtual bool holdsFile(const QString &path) const = 0;
    // How a report names it where it holds the file at path ("Map \"town\"").
    virtual QString holderName(const QString &path) const = 0;
    // The files it holds whose names in memory may differ from their files on disk (edits not
    // yet saved): a rename asks it even where the file does not name the renamed one.
    virtual QStringList unsavedFiles() const;
    // Points the names of (suffix, oldIdentifier) at newIdentifier as one step named text.
    // Names qualified with another pack than packId (never empty) stay; so do unqualified names
    // unless unqualified (its pack sees the renamed file under that name). Returns how many it
    // changed; negative when it leaves the change to its file on disk.
    virtual int renameNames(const QString &text, const QString &suffix,
                            const QString &oldIdentifier, const QString &newIdentifier,
                            const QString &packId, bool unqualified) = 0;
    // Points the names by object id of files of the suffix from oldId to newId as one step
    // named text (the renamed file's own object id changed with it). As renameNames returns.
    virtual int renameObjectIds(const QString &text, const QString &suffix, const QString &oldId,
                                const QString &newId);
    // The renamed file itself moved from one path to the other.
    virtual void fileRenamed(const QString &from, const QString &to);
};

// One file as a rename found and left it (exists, and with which bytes).
struct ContentRenameFileChange
{
    QString path;
    bool existedBefore = false;
    QByteArray before;
    bool existsAfter = false;
    QByteArray after;
};

// What one rename did on disk, so that it can be undone and done again.
struct ContentRenameRecord
{
    QString suffix;
    QString packId;
    QString oldIdentifier;
    QString newIdentifier;
    QString oldPath;
    QString newPath;
    QString oldObjectId; // both empty when the object id stayed
    QString newObjectId;
    QList<ContentRenameFileChange> files; // the renamed file first, then the referring files
    // The files of the open document that holds the renamed file: it follows the whole rename
    // in memory itself, so they are written on disk as closed files are.
    QStringList ownerFiles;
    // The files whose changes by another program a replay kept, only their names following (a
    // copy of the record a replay gives back): a document that follows them does not take them
    // as what it holds, so that its next save asks.
    QStringList keptChanges;
};

struct ContentRenameResult
{
    bool ok = false;
    QString error; // why nothing was renamed
    QString newPath; // the renamed file
    QStringList changedFiles; // every file written or removed on disk, the renamed file first
    QStringList changedInOpen; // "changed in the open ..." for each document that took it
    QStringList notChanged; // referring files left alone: read-only packs, archives
    QString failedPath; // the file a failure is about
    ContentRenameRecord record; // what a rename that went through did on disk
};

// The one rename of a file identifier: every reference to it in every writable pack (text and
// binary files, every sub-folder; messages parsed and written again, never searched as bytes)
// and the file itself; when newContent gives the file another object id (a conversation's id
// follows its file name), the references by that object id follow too. The old file goes only once
// every rewrite succeeded; a new name that anything already uses is refused. The index is kept
// current.
class ContentRename
{
public:
    // How the step of a rename is named ("Rename \"guard\" to \"sentry\"").
    static QString stepText(const QString &from, const QString &to);

    // Renames the content file at path to newIdentifier (same folder, suffix and form). With
    // newContent, the renamed file is written with it (an editor's edited message); else the
    // file's message is carried over, with an "id" field that held the old identifier renamed.
    // ownerFiles: the files of the open document that holds the file (ContentRenameRecord).
    static ContentRenameResult renameFile(const QString &path, const QString &newIdentifier,
                                          const google::protobuf::Message *newContent = nullptr,
                                          const QStringList &ownerFiles = {});
    // As renameFile, for the file the game finds for (type, identifier).
    static ContentRenameResult rename(const google::protobuf::Descriptor *type,
                                      const QString &identifier, const QString &newIdentifier);

    // Undoes (back) or does again a rename on disk. A file as the rename (or its undo) left it
    // gets its other state back byte for byte; the files that changed since are listed to
    // putBackWhole: true puts their recorded state back all the same, false (or no question)
    // rewrites only their names and keeps their other changes (the renamed file's too: it goes
    // under the other name as it is; record.keptChanges lists them). namesOnlyIn lists more
    // files whose names follow (documents that took the rename in memory and were saved since).
    // A referring file an open document holds now takes the names in memory, as an edit.
    // Nothing is written when any write fails, or when a file changes on disk meanwhile (error
    // and failedPath then say why).
    static ContentRenameResult
    replay(const ContentRenameRecord &record, bool back,
           const std::function<bool(const QStringList &changedFiles)> &putBackWhole = {},
           const QStringList &namesOnlyIn = {});

    // A file as it is now (exists, and with which bytes), noted before a change of it; noteAfter
    // notes it again once changed.
    static ContentRenameFileChange noteFile(const QString &path);
    static void noteAfter(ContentRenameFileChange *change);
    // Removes a content file (or an image) of a pack, noting it in change so that an undo can
    // put it back (putBack); the index follows. False when it could not be removed.
    static bool removeFile(const QString &path, ContentRenameFileChange *change,
                           QString *reason = nullptr);
    // Puts each file the changes left (back), or found, to its other state byte for byte. The
    // files that anything else changed since are listed to overChanged: true puts them back all
    // the same, false (or no question) leaves them as they are (notChanged lists them). Nothing
    // is written when a write fails, or when a file changes on disk meanwhile.
    static ContentRenameResult
    putBack(const QList<ContentRenameFileChange> &changes, bool back,
            const std::function<bool(const QStringList &changedFiles)> &overChanged = {});
    // Writes message over the closed file the change noted (noteFile), only while the file still
    // holds what was noted, then notes it after; the index follows. The one rewrite of a closed
    // file beside the renames (a scene-name edit, a delete's maps, names carried into a file).
    static SaveResult rewrite(const google::protobuf::Message &message,
                              ContentRenameFileChange *change);

    // A file an open document holds, as the packs saw it when the rename reached the document:
    // its message type (null: no writable content file) and whether its unqualified names
    // mean the renamed file.
    struct HeldFile
    {
        QString path;
        const google::protobuf::Descriptor *type = nullptr;
        bool unqualified = false;
    };
    static HeldFile heldFile(const ContentRenameRecord &record, const QString &path);
    // Gives the file on disk the names of the rename's side (back: as before it), as a closed
    // file has them: the open document that took the names in memory lets go unsaved (the
    // packs may be closed by then). change notes the file on both sides. False when the file
    // names neither side; error says why a write failed.
    static bool followInFile(const ContentRenameRecord &record, bool back, const HeldFile &file,
                             ContentRenameFileChange *change, QString *error);

    // Gives a message the names the rename (back: its undo) gave the files on disk: its
    // references to the renamed file, and when own (the renamed file's own message) its id or
    // name field and its object id. unqualified: the message's unqualified names mean the
    // renamed file. Returns how many it changed.
    static int followNames(google::protobuf::Message *message, const ContentRenameRecord &record,
                           bool back, bool own, bool unqualified);

    // Points every reference of the message that names a file of the suffix by the object id
    // oldId at newId instead; returns how many it changed.
    static int replaceObjectIds(google::protobuf::Message *message, const QString &suffix,
                                const QString &oldId, const QString &newId);

    // Whether the name can be a file identifier: not empty, no path separator or control
    // character, not "." or "..".
    static bool isUsableIdentifier(const QString &identifier);

    // Why renameFile would refuse newIdentifier for the content file at path, as the user reads
    // it (not a content file, a read-only pack, an unusable identifier, a name in use); empty
    // when it would not. Asked before a rename's question, it refuses what the rename would.
    static QString nameRefusal(const QString &path, const QString &newIdentifier);

    // What still refers to the file at path (a content file or an image), which a delete would
    // leave dangling: the uses of its identifier in other files.
    static QList<ContentReference> usesBeforeDelete(const QString &path);

    // A file as every question and list shows it: its path in its pack
    // ("data/maps/dockside.qvm.txt"), or the whole path for a file of no open pack.
    static QString shownPath(const QString &path);

    // A list of changes as the user reads it, one line each.
    static QString describe(const ContentRenameResult &result);
};
