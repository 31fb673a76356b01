#pragma once

#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ContentPackBuildOptions;
class BuildRecordListener;

// A command-line build that wrote nothing and failed nowhere leaves a record behind: the status
// of every file and folder it read (the pack's files, the output folder's, the folders it looked
// for packs in, the folders of the packs it depends on, the art folder) and what it said. The
// same build run again (same arguments, working folder, environment and program) on a disk that
// still matches the record would find the same and write nothing again, so it says what the
// record says instead of reading the packs. Records live in the user's cache folder, one per
// source and output folder; a missing, damaged or outdated record only means a whole build.
//
// A record is kept only when everything it names was last changed before the build began: a
// change made while the build ran, even within the clock's tick, leaves no record.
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

    // After a build that wrote nothing and succeeded, once it has said all: notes the status of
    // what it read (the folders the discovery looked in and the packs it indexed, besides the
    // pack, the output and the art folder) and keeps the record. Stops listening.
    void keep(const QStringList &scannedFolders, const QStringList &indexedRoots);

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
};
