#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QThreadPool;
class RecoveryStore;

// One file of a document as a recovery copy holds it: the message's full type name, the
// binary encoding of its unsaved state, and the original it stands in for as it was when the
// document was opened or last saved (a size of -1: there was no file).
struct RecoveryPart
{
    QString typeName;
    QString originalPath;
    qint64 originalSize = -1;
    QDateTime originalModified;
    // The hash of the original's bytes, when the document took one.
    QByteArray originalHash;
    // Set by a document that keeps its files' states itself (as read, saved or recovered): the
    // source then leaves the original as given instead of looking at the file.
    bool originalKnown = false;
    QByteArray bytes;
    // Written before bytes as one encoding, never joined to them in memory: the fields of a
    // large map whose props were taken first. Empty in a copy read back.
    QByteArray lead;

    // Whether the original file is no longer the one the document was opened from.
    bool originalChanged() const;
};

// A recovery copy on disk as the store reads it back.
struct RecoveryCopy
{
    QString path; // the copy's own file
    QString kind; // "Scene", "Conversation", "Quest Item", ...
    QString title;
    QString packId;
    QString packPath;
    QDateTime lastEdit;
    // What the editor needs beside the parts to open the document again (a prop definition's
    // identifier rows, the actor a character belongs to).
    QStringList extra;
    QList<RecoveryPart> parts;
    // Why the copy cannot be used; empty when it reads and every part parses.
    QString damage;
    // Kept by a window that chose Later and then ended cleanly, not left by a crash.
    bool keptForLater = false;

    bool damaged() const { return !damage.isEmpty(); }
    bool originalChanged() const;
    // The first part's original, the file the dialog names.
    QString originalPath() const
    {
        return parts.isEmpty() ? QString() : parts.first().originalPath;
    }
};

// A snapshot of a document too large to take between two key presses, taken a slice at a time
// on the main thread with the event loop running between slices. The source starts it again
// after every edit, so the parts it gives are those of one state of the document.
class RecoverySnapshotJob
{
public:
    virtual ~RecoverySnapshotJob() = default;
    // Does the next slice, stopping once about budgetUs microseconds have passed (0: all that
    // is left); true when the parts are complete.
    virtual bool step(qint64 budgetUs) = 0;
    // The parts, once step has said they are complete; none when there is nothing to copy.
    virtual QList<RecoveryPart> takeParts() = 0;
};

// What an open document tells the store: who it is, how to take a snapshot of its unsaved
// state, and when it was edited or became clean again. The document owns it; the store
// writes a copy at most the store's interval after the first edit since the last copy, and
// removes it when the document is saved, discarded or closed. Without a store, or with copies
// off, it writes nothing, and the copy is due once there is one with copies on.
class RecoverySource : public QObject
{
    Q_OBJECT

public:
    // snapshot: called on the main thread when a copy is due; the parts' originals name the
    // files a save would write.
    RecoverySource(const QString &kind, std::function<QList<RecoveryPart>()> snapshot,
                   QObject *parent = nullptr);
    ~RecoverySource() override;

    void setTitle(const QString &title) { m_title = title; }
    void setPack(const QString &packId, const QString &packPath);
    void setExtra(const QStringList &extra) { m_extra = extra; }
    QString kind() const { return m_kind; }
    QString title() const { return m_title; }
    QString packId() const { return m_packId; }
    QString packPath() const { return m_packPath; }
    QStringList extra() const { return m_extra; }
    QDateTime lastEdit() const { return m_lastEdit; }
    QString copyPath() const { return m_copyPath; }
    QList<RecoveryPart> takeSnapshot();

    // Copies due after an edit are taken in slices by a job of this one's making; writeNow
    // still takes them at once with the snapshot.
    void setSteppedSnapshot(std::function<std::unique_ptr<RecoverySnapshotJob>()> start);
    // How long a slice of a job may take, in microseconds (a test sets a tiny one to take a
    // job over many slices).
    static constexpr qint64 DefaultSliceUs = 4000;
    void setSliceBudget(qint64 us) { m_sliceUs = qMax<qint64>(1, us); }
    // Whether a job is taking a copy now.
    bool copying() const { return bool(m_job); }

    // A part of a snapshot: the message's type name and encoding, and the file it stands in
    // for, whose size and time are taken when the document was last clean.
    static RecoveryPart part(const QString &typeName, const QString &originalPath,
                             QByteArray bytes);

public slots:
    // The document changed: a copy is due within the store's interval (with copies off, once
    // they are on again).
    void noteEdit();
    // The document is saved, discarded or reloaded: its copy goes.
    void noteClean();
    // Writes the copy now (a recovered document, so that its edits are never without one);
    // nothing with recovery off.
    void writeNow();

private:
    friend class RecoveryStore;
    void timerFired();
    // Edits still without a copy get one within the store's interval.
    void resume();
    void stepJob();
    void dropJob();
    // Fills in each part's original as it was when the document was last clean.
    void describeOriginals(QList<RecoveryPart> *parts);

    QString m_kind;
    QString m_title;
    QString m_packId;
    QString m_packPath;
    QStringList m_extra;
    QDateTime m_lastEdit;
    QString m_copyPath;
    bool m_dirty = false;
    bool m_written = false;
    std::function<QList<RecoveryPart>()> m_snapshot;
    std::function<std::unique_ptr<RecoverySnapshotJob>()> m_startJob;
    std::unique_ptr<RecoverySnapshotJob> m_job;
    // Since the running job was first started, restarts included.
    QElapsedTimer m_jobAge;
    qint64 m_sliceUs = DefaultSliceUs;
    QHash<QString, RecoveryPart> m_originals;
    QTimer m_timer;
    QTimer m_jobTimer;
};

// The recovery copies of every editor running on this machine, below the user's data folder:
// a folder of copies per running editor, held by a lock file, so that two windows never take
// each other's copies. Copies are written through QSaveFile on a thread of the store's own,
// in the order they were asked for; no widget is used. The window makes one and registers it.
class RecoveryStore : public QObject
{
    Q_OBJECT

public:
    // root: the folder that holds every editor's copies (empty: the user's data folder's
    // "recovery"). The store takes the lock of a folder of its own there.
    explicit RecoveryStore(const QString &root = QString(), QObject *parent = nullptr);
    // A clean end: this editor's copies and its lock go.
    ~RecoveryStore() override;

    static RecoveryStore *instance();
    static void setInstance(RecoveryStore *store);
    static QString defaultRoot();

    // Seconds after an edit within which its copy is written; 0 turns copies off.
    static constexpr int DefaultInterval = 30;
    void setInterval(int seconds);
    int interval() const { return m_interval; }
    bool isActive() const { return m_locked; }
    QString root() const { return m_root; }
    QString sessionFolder() const;

    // The copies left by editors that are no longer running; a damaged one is listed with
    // its damage. Their folders stay locked by this store until released.
    QList<RecoveryCopy> orphanedCopies();
    // Reads a copy back; damage says why when it does not read or a part does not parse.
    static RecoveryCopy readCopy(const QString &path);
    // Removes a copy (asked by the user); done in order after any pending write.
    void discardCopy(const QString &path);
    // Lets go of the folders of ended editors, removing those that hold no copy any more.
    void releaseOrphans();

    // Waits until every write and removal asked for so far is done.
    void flush();

    // While a copy is being recovered, the time of its last edit: the copy the recovered
    // document writes at once keeps it, for it holds that edit and no later one.
    void setRecoveredEdit(const QDateTime &time) { m_recoveredEdit = time; }
    QDateTime recoveredEdit() const { return m_recoveredEdit; }

    // The bytes of a copy as written to disk (exposed for the benchmark).
    static QByteArray encodeCopy(const QString &kind, const QString &title, const QString &packId,
                                 const QString &packPath, const QDateTime &lastEdit,
                                 const QList<RecoveryPart> &parts, const QStringList &extra = {});

signals:
    // A copy could not be written; reason is the operating system's.
    void writeFailed(const QString &path, const QString &reason);

private:
    friend class RecoverySource;
    void write(RecoverySource *source);
    void writeParts(RecoverySource *source, QList<RecoveryPart> parts);
    void remove(RecoverySource *source);
    static void resumeSources();

    QString m_root;
    QString m_session;
    std::unique_ptr<QLockFile> m_lock;
    bool m_locked = false;
    int m_interval = DefaultInterval;
    int m_nextKey = 0;
    QList<std::shared_ptr<QLockFile>> m_orphanLocks;
    QStringList m_orphanFolders;
    // The ended editors' folders whose lock was gone: their copies were kept for later.
    QStringList m_keptFolders;
    QDateTime m_recoveredEdit;
    QThreadPool *m_pool = nullptr;
};
