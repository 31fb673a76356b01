#pragma once

#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct ContentPackBuildOptions;
class BuildRecordListener;

// A command-line build that failed nowhere leaves a record behind: the status of every file and
// folder it read (the pack's files, the output folder's, the folders it looked for packs in, the
// folders of the packs it depends on, the art folder) and what a build with nothing to do would
// say. The same build run again (same arguments, working folder, environment and program) on a
// disk that still matches the record would find every output up to date and write nothing, so
// it says what the record says instead of reading the packs. A build that wrote outputs leaves
// the record of the build that would follow it: its own lines about what it wrote are said
// aside (see Aside), and what the next build would say in their place is told with
// sayOnReplay. Records live in the user's cache folder, one per source and output folder; a
// missing, damaged or outdated record only means a whole build.
//
// A record is kept only when everything it names, but for the outputs the build wrote, was last
// changed before the build began: a change made while the build ran, even within the clock's
// tick, leaves no record. Nor does a build that wrote into a folder it read packs or art from.
class BuildRecord
{
public:
    // Paths as given and as resolved (the output folder exists by now).
    BuildRecord(const QString &srcDir, const QString &outDir, const QString &sourcePath,
                const QString &outputPath, const ContentPackBuildOptions &options);
    ~BuildRecord();
    BuildRecord(const BuildRecord &) = delete;
    BuildRecord &operator=(const BuildRecord &) = delete;

    // When the record of this build still matches the disk: says what that build said, in
    // order, leaves the error log as it did, and returns true.
    bool replay();

    // Gathers what the build says from here on, passing it on as before.
    void startListening();

    // While one lives, what the thread says is passed on but not recorded: a build with nothing
    // to do would not say it.
    class Aside
    {
    public:
        Aside();
        ~Aside();
        Aside(const Aside &) = delete;
        Aside &operator=(const Aside &) = delete;
    };

    // Records a line (of the default category) that a build with nothing to do would say at
    // this point, where this build said something else or nothing; said by a replay only.
    void sayOnReplay(QtMsgType type, const QString &text);

    // The outputs of a build that wrote into its output folder, paths as it formed them.
    struct Outputs
    {
        QStringList written; // written by this build
        QStringList current; // found up to date
    };

    // After a build that succeeded, once it has written all: lists what it read (the folders
    // the discovery looked in and the packs it indexed, besides the pack, the output and the art
    // folder) and begins noting their status on the pool's threads, while the caller goes on
    // (to flush the output, say).
    void startNotes(const QStringList &scannedFolders, const QStringList &indexedRoots);

    // Once the build has said all: takes the notes up and keeps the record. A build that wrote,
    // deleted or made anything in its output folder gives its outputs: the record is then kept
    // only when each of them is there as the build left it, nothing else in the output folder
    // changed since the build began and each manifest is newer than the files below it, so
    // that the next build would find nothing to do. Stops listening.
    void keep(const Outputs *wrote = nullptr);

    // startNotes, then keep.
    void keep(const QStringList &scannedFolders, const QStringList &indexedRoots,
              const Outputs *wrote = nullptr);

    // Where the records are kept.
    static QString folder();

private:
    QString m_file;
    QByteArray m_key;
    QString m_sourcePath;
    QString m_outputPath;
    QString m_artFolder;
    qint64 m_startedAt = 0;
    int m_threads = 0;
    std::unique_ptr<BuildRecordListener> m_listening;
    struct Noting;
    std::unique_ptr<Noting> m_noting; // the notes being taken
};
