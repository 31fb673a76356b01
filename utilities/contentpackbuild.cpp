#include "contentpackbuild.h"

#include "buildart.h"
#include "buildrecord.h"
#include "contentfile.h"
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentpackselection.h"
#include "contenttypetable.h"
#include "conversiondispatch.h"
#include "filejobs.h"
#include "fileoperations.h"
#include "filereadlocation.h"
#include "folderfilestatus.h"
#include "manifest.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "stringconversion.h"

#include <ctime>
#include <google/protobuf/stubs/common.h>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QVector>

namespace {

// BuildOutputName's name appended to what the string holds (the output folder, say), so that an
// output's path takes one allocation.
void appendOutputName(QString *into, QStringView relativePath, bool contentFile)
{
    // Asked once per file, also on a rebuild with nothing to do: plain ASCII names are
    // lower-cased here, into room for the longer suffix; others as QString does it.
    const qsizetype begin = into->size();
    const qsizetype size = relativePath.size();
    into->reserve(begin + size + 2);
    into->resize(begin + size);
    const char16_t *in = reinterpret_cast<const char16_t *>(relativePath.constData());
    char16_t *out = reinterpret_cast<char16_t *>(into->data()) + begin;
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i) {
        const char16_t u = in[i];
        ascii = u < 0x80;
        out[i] = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    }
    if (!ascii) {
        into->truncate(begin);
        into->append(relativePath.toString().toLower());
    }
    if (into->endsWith(QLatin1String(".txt"))) {
        into->chop(4);
        into->append(QLatin1String(".bytes"));
    }
    // A content file below a sub-folder of its data folder goes into the data folder itself:
    // "/data/<type folder>/" and the file name, the folders between them dropped.
    if (!contentFile)
        return;
    const qsizetype data = into->indexOf(QLatin1String("/data/"), begin);
    if (data < 0)
        return;
    const qsizetype typeFolderEnd = into->indexOf(QLatin1Char('/'), data + 6);
    const qsizetype fileStart = into->lastIndexOf(QLatin1Char('/')) + 1;
    // A type folder needs a name, and the file one of its own.
    if (typeFolderEnd <= data + 6 || fileStart <= typeFolderEnd + 1 || fileStart >= into->size())
        return;
    into->remove(typeFolderEnd + 1, fileStart - typeFolderEnd - 1);
}

// A path of the form "/a/b": no empty, "." or ".." component.
bool isCleanRelativePath(QStringView path)
{
    return path.startsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('/'))
        && PathPartsAreNames(path.mid(1));
}

// Whether the folder that will hold an output stays inside the output folder once its links
// are followed; answered once per folder.
bool staysInsideOutput(QHash<QString, bool> *checked, const QString &outputFile,
                       const QString &outputPath)
{
    const QString folder = outputFile.left(outputFile.lastIndexOf(QLatin1Char('/')));
    const auto found = checked->constFind(folder);
    if (found != checked->cend())
        return *found;
    const bool inside = PathLiesInside(ResolvedPath(folder), outputPath);
    checked->insert(folder, inside);
    return inside;
}

// What the loop decided for one record of the index before anything is built.
struct PlannedFile
{
    const ProjectFile *file = nullptr;
    bool selected = false; // a file below the source folder
    bool inPack = false; // a file of the pack (not a folder) whose output has a name
    QString relativePath; // of an image or a bad path; others' are not kept
    QString outputFile;
    bool badPath = false;
    bool metaName = false;
    bool outside = false;
    QStringList otherSources; // other files of the pack that build the same output
    bool upToDate = false;
    qint64 outputSize = 0;
    qint64 sourceTime = -1; // the loop's look at the source; -1: none
    bool outputLooked = false; // the output's status taken with the source's
    qint64 outputTime = -1; // -1: no regular file there
    int job = -1; // its compile in the pool; -1: done on the loop's own thread
};

// The look at one record that needs nothing of the others, on whichever thread: whether it
// belongs to the pack, its output's name and, when sources are dated, the status of the source
// and of a content file's output.
void lookAtRecord(PlannedFile *planned, const ProjectFile &file,
                  const ContentPackSelection &selection, const ContentPackRegistryTable &registry,
                  const QString &outputPath, bool datesSources, FolderFileStatus *sources,
                  FolderFileStatus *outputs)
{
    planned->file = &file;
    const qsizetype start = selection.relativeStart(file.path);
    if (start < 0)
        return;
    planned->selected = true;
    QStringView relativePath = QStringView(file.path).mid(start);
    QString withoutPrefix;
    if (file.zipped) {
        withoutPrefix = WithoutArchivePrefix(relativePath.toString(),
                                             registry.value(file.packId).archivePrefix);
        relativePath = withoutPrefix;
    }
    // Index paths are clean; one that is not could lead out of the output folder.
    if (!isCleanRelativePath(relativePath)) {
        planned->inPack = true;
        planned->relativePath = relativePath.toString();
        planned->badPath = true;
        return;
    }
    if (!file.zipped && datesSources) {
        bool folder = false;
        qint64 modified = 0;
        // It dates the source for the up-to-date rule (and passes over a file that became a
        // folder since the index was made).
        if (sources->stat(file.path, &folder, &modified, nullptr)) {
            if (folder)
                return;
            planned->sourceTime = modified;
        }
    }
    planned->inPack = true;
    if (file.image)
        planned->relativePath = relativePath.toString();
    const int nameStart = file.path.lastIndexOf(QLatin1Char('/')) + 1;
    const int baseEnd = file.path.lastIndexOf(QLatin1Char('.'));
    planned->metaName = QStringView(file.path)
                            .mid(nameStart, baseEnd > nameStart ? baseEnd - nameStart : -1)
                            .contains(QLatin1String("meta"), Qt::CaseInsensitive);
    planned->outputFile = outputPath;
    appendOutputName(&planned->outputFile, relativePath, file.type != nullptr);
    if (file.type && planned->sourceTime >= 0) {
        planned->outputLooked = true;
        qint64 outputTime = 0;
        if (outputs->regularFile(planned->outputFile, &outputTime, &planned->outputSize))
            planned->outputTime = outputTime;
    }
}

// Converts one content file, on whichever thread; true when its output was written, with its
// size in writtenSize. The line that names it is said by the loop, as it takes the compile up:
// a compile on another thread would otherwise keep a line for every file until then.
bool compileContentFile(const ContentPackBuildOptions &options, const ProjectFile &file,
                        const QString &outputFile, const ContentPackLocation &location,
                        qint64 *writtenSize)
{
    try {
        if (SaveProtobufAsBinary(file.path, outputFile, options.validate, file.type, location,
                                 writtenSize))
            return true;
        if (options.verbosity >= 0)
            qWarning() << "ERROR: couldn't compile:" << file.path;
    } catch (const google::protobuf::FatalException &exception) {
        if (options.verbosity >= 0)
            qWarning() << "ERROR: couldn't compile:" << file.path
                       << FromStdString(exception.message());
    }
    return false;
}

// The compiles taken in turns from each output folder: threads that write into one folder at
// the same moment wait for each other in the file system, one file after another.
std::vector<int> runOrderAcrossFolders(const QVector<PlannedFile> &plan,
                                       const QVector<int> &jobFiles)
{
    QVector<QVector<int>> folders;
    QHash<QStringView, int> folderOf;
    for (int job = 0; job < jobFiles.size(); ++job) {
        const QString &output = plan.at(jobFiles.at(job)).outputFile;
        const QStringView folder = QStringView(output).left(output.lastIndexOf(QLatin1Char('/')));
        const auto found = folderOf.constFind(folder);
        if (found != folderOf.cend()) {
            folders[*found] << job;
        } else {
            folderOf.insert(folder, int(folders.size()));
            folders.append(QVector<int> { job });
        }
    }
    std::vector<int> order;
    order.reserve(size_t(jobFiles.size()));
    for (int turn = 0; order.size() < size_t(jobFiles.size()); ++turn) {
        for (const QVector<int> &jobs : std::as_const(folders)) {
            if (turn < jobs.size())
                order.push_back(jobs.at(turn));
        }
    }
    return order;
}

// The millisecond a file written now could be dated at the latest.
qint64 fileClockMark()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Returns once a file written from now on is dated a later millisecond than the mark. A manifest
// dated in the millisecond of an output reads as older than it at the next build (as after a
// build stopped before its manifests) and is written again, with a flush.
void waitPastFileClock(qint64 written)
{
    for (int wait = 0; wait < 100 && FileClockNow() / 1000000 <= written; ++wait) {
        struct timespec pause;
        pause.tv_sec = 0;
        pause.tv_nsec = 500 * 1000;
        ::nanosleep(&pause, nullptr);
    }
}

// A flush of the output's file system on a thread of its own, begun while the compiles still
// run: the disk takes what is written while the rest is made, and the flush that ends the build
// (which alone says whether the build is on disk) finds little left to wait for.
class EarlyFlush
{
public:
    EarlyFlush() = default;
    EarlyFlush(const EarlyFlush &) = delete;
    EarlyFlush &operator=(const EarlyFlush &) = delete;
    ~EarlyFlush() { finish(); }

    void start(const QString &folder)
    {
        if (m_thread.joinable())
            return;
        try {
            m_thread = std::thread([folder] { SyncFileSystem(folder); });
        } catch (const std::system_error &) {
            // No thread to be had: the last flush does it all.
        }
    }

    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

} // namespace

QString BuildOutputName(QStringView relativePath, bool contentFile)
{
    QString name;
    appendOutputName(&name, relativePath, contentFile);
    return name;
}

SharedOutputNames::SharedOutputNames(qsizetype expectedNames)
{
    m_first.reserve(expectedNames);
}

void SharedOutputNames::add(const QString &outputName, int source)
{
    const auto first = m_first.constFind(outputName);
    if (first == m_first.cend()) {
        m_first.insert(outputName, source);
        return;
    }
    QVector<int> &sources = m_shared[outputName];
    if (sources.isEmpty())
        sources << *first;
    sources << source;
}

QString WithoutArchivePrefix(const QString &relativePath, const QString &archivePrefix)
{
    if (archivePrefix.isEmpty() || !relativePath.startsWith(QLatin1Char('/') + archivePrefix))
        return relativePath;
    return relativePath.mid(archivePrefix.size());
}

bool BuildContentPack(const QString &srcDir, const QString &outDir,
                      const ContentPackBuildOptions &options)
{
    qDebug() << "content pack build:" << srcDir
             << "validate:" << (options.validate ? "true" : "false");

    QString archiveFile = srcDir;
    const bool archive = IsArchiveFile(srcDir) || LiesInsideArchive(srcDir, &archiveFile);
    if (!archive && !QFileInfo(srcDir).isDir()) {
        if (options.verbosity >= 0)
            qWarning() << "error: cannot read input directory" << srcDir;
        return false;
    }

    // Refused before the output folder is made: a build into its own source (or around it)
    // would write into the pack and, with deleteStale, delete its sources.
    const QString sourceLocation = ResolvedPath(archiveFile);
    const QString plannedOutput = ResolvedPath(outDir);
    if (PathLiesInside(plannedOutput, sourceLocation)
        || PathLiesInside(sourceLocation, plannedOutput)) {
        qWarning() << "error: the source and output folders lie inside one another, inpath ="
                   << sourceLocation << "outpath =" << plannedOutput;
        return false;
    }

    const bool outputFolderMade = !QFileInfo(outDir).isDir();
    if (outputFolderMade && !QDir().mkpath(outDir)) {
        if (options.verbosity >= 0)
            qWarning() << "error: cannot create output directory:" << outDir;
        return false;
    }

    const QString sourcePath = archive ? srcDir : QFileInfo(srcDir).canonicalFilePath();
    const QString outputPath = QFileInfo(outDir).canonicalFilePath();
    if (sourcePath.isEmpty() || outputPath.isEmpty() || sourcePath == outputPath) {
        qWarning() << "error determining paths for build process, inpath =" << sourcePath
                   << "outpath =" << outputPath;
        return false;
    }

    // The threads come up while the record or the pack is read.
    FileJobs::startThreads(options.jobs);

    // A rebuild with nothing to do, as the build before left it to be: said again, nothing
    // read. A new output folder has no record yet.
    std::optional<BuildRecord> record;
    if (options.keepRecord && !options.showDialogs && !archive) {
        record.emplace(srcDir, outDir, sourcePath, outputPath, options);
        if (!outputFolderMade && record->replay())
            return true;
        record->startListening();
    }

    ContentPackBuildState state(options);
    if (record)
        state.record = &*record;
    Reporter *reporter = options.showDialogs ? Reporter::instance() : nullptr;
    const int indexSize = ProjectFileIndex::instance()->size();
    if (reporter) {
        // A build cannot be cancelled.
        reporter->beginProgress(QObject::tr("Building Content Pack...\n") + srcDir, indexSize,
                                false);
        reporter->setProgress(0);
        SetErrorLog(QString());
    } else {
        if (!DiscoverContentPacks(srcDir, options.jobs))
            return false;
        SetErrorLog(QString());
    }

    FolderEntryCounts entryCounts;
    if (options.deleteStale)
        CollectStaleOutputs(outputPath, &state.staleSet, &entryCounts);

    // Only files below the source folder: a sibling such as "Mine2" beside "Mine" is not
    // part of it, and every relative path stays inside the output folder.
    const ContentPackSelection selection(srcDir);

    const ContentPackRegistryTable registry = *ContentPackRegistry();
    // The index's own records, which stand until the process ends.
    const std::vector<const ProjectFile *> files = ProjectFileIndex::instance()->recordsByPath();
    QHash<QString, bool> checkedFolders;
    int selectedCount = 0;

    // First a silent look at every record: what it is, where its output goes and whether that
    // is up to date. Nothing is written or said yet, so that what is said below comes in the
    // order of the files, however many are compiled at once.
    // Sources are dated for the up-to-date rule only: in an output folder this build made
    // nothing can be up to date yet.
    const bool datesSources = options.fast && !outputFolderMade;
    QVector<PlannedFile> plan(qsizetype(files.size()));
    // The look at each file on its own runs on every core: on a rebuild with nothing to do it
    // is most of the work, two file status calls per file.
    FileJobs::forEachRun(int(files.size()), options.jobs, [&](int begin, int end) {
        FolderFileStatus sources;
        FolderFileStatus outputs;
        for (int i = begin; i < end; ++i)
            lookAtRecord(&plan[i], *files[size_t(i)], selection, registry, outputPath, datesSources,
                         &sources, &outputs);
    });

    SharedOutputNames outputNames(qsizetype(files.size()));
    state.outputSizes.reserve(qsizetype(files.size()));
    for (int i = 0; i < plan.size(); ++i) {
        PlannedFile &planned = plan[i];
        if (!planned.selected)
            continue;
        ++selectedCount;
        if (planned.badPath || planned.outputFile.isEmpty())
            continue;
        if (planned.file->zipped)
            NoteArchiveEntryTimes(&state, registry.value(planned.file->packId));
        // A linked folder in the output must not carry a write out of it.
        if (!staysInsideOutput(&checkedFolders, planned.outputFile, outputPath)) {
            planned.outside = true;
            continue;
        }
        outputNames.add(planned.outputFile, i);
    }

    // Output names ignore letter case and a content file's sub-folders: two sources of one
    // output would each overwrite the other, so neither is built.
    for (const QVector<int> &owners : outputNames.shared()) {
        for (const int owner : owners) {
            for (const int other : owners) {
                if (other != owner)
                    plan[owner].otherSources << files[size_t(other)]->path;
            }
        }
    }
    outputNames = SharedOutputNames(0);

    if (datesSources) {
        for (PlannedFile &planned : plan) {
            if (!planned.file->type || planned.outputFile.isEmpty() || planned.outside
                || !planned.otherSources.isEmpty())
                continue;
            if (planned.outputLooked) {
                planned.upToDate = planned.outputTime >= 0
                    && IsOutputNewerThanSource(planned.sourceTime, planned.outputTime);
                if (planned.outputTime >= 0)
                    state.newestOutputTime = std::max(state.newestOutputTime, planned.outputTime);
                continue;
            }
            // An archive's entry, or a source the look could not date.
            state.sourcePath = planned.sourceTime >= 0 ? planned.file->path : QString();
            state.sourceTime = planned.sourceTime;
            planned.upToDate = IsBuildOutputUpToDate(state, planned.file->path, planned.outputFile,
                                                     &planned.outputSize);
        }
        state.sourcePath.clear();
    }

    // The compiles that may run on other threads: files on disk of a known type. An archive's
    // entries are read through one handle, so they are compiled here, in turn.
    QVector<int> jobFiles;
    for (int i = 0; i < plan.size(); ++i) {
        PlannedFile &planned = plan[i];
        if (planned.file->type && planned.inPack && !planned.badPath && !planned.outside
            && planned.otherSources.isEmpty() && !planned.upToDate && !planned.file->zipped
            && FindContentType(planned.file->type)) {
            planned.job = int(jobFiles.size());
            jobFiles << i;
        }
    }
    // Each job's output size, for the manifest, which need not ask for it again.
    std::vector<qint64> writtenSizes(size_t(jobFiles.size()), -1);
    // Ended before the record stops listening: the jobs hand what they say to its listener.
    std::optional<FileJobs> jobs;
    jobs.emplace(
        int(jobFiles.size()), options.jobs,
        [&](int job) {
            const PlannedFile &planned = plan.at(jobFiles.at(job));
            return compileContentFile(
                       options, *planned.file, planned.outputFile,
                       FileReadLocation(registry.value(planned.file->packId), planned.file->path),
                       &writtenSizes[size_t(job)])
                ? 1
                : 0;
        },
        runOrderAcrossFolders(plan, jobFiles));

    // A build of many files on several threads begins a flush once a tenth of its compiles
    // are taken.
    EarlyFlush earlyFlush;
    const int earlyFlushAt = FileJobs::threadCount(options.jobs) > 1 && jobFiles.size() >= 200
        ? int(jobFiles.size() / 10)
        : -1;
    int progress = 0;
    QSet<QString> sharedSaid; // sources named with another one that was said first
    for (const PlannedFile &planned : std::as_const(plan)) {
        const ProjectFile &file = *planned.file;
        if (reporter)
            reporter->setProgress(++progress);
        if (!planned.inPack)
            continue;
        if (planned.badPath) {
            if (options.verbosity >= 0)
                qWarning() << "error: not a path inside the content pack:" << file.path;
            ++state.errorCount;
            continue;
        }
        if (planned.metaName) {
            if (options.verbosity >= 0)
                qWarning() << "ERROR: File cannot contain the word \"meta\":" << file.path;
            ++state.errorCount;
        }
        if (planned.outside) {
            if (options.verbosity >= 0)
                qWarning() << "error: refused to write outside the output folder:"
                           << planned.outputFile;
            AppendErrorLog(QObject::tr("Refused to write outside the output folder: ")
                           + planned.outputFile + "\n\n");
            ++state.errorCount;
            continue;
        }
        if (!planned.otherSources.isEmpty()) {
            // One fault of the sources together, said at the first of them.
            if (sharedSaid.contains(file.path))
                continue;
            for (const QString &other : planned.otherSources)
                sharedSaid.insert(other);
            const QString others = planned.otherSources.join(QLatin1String(", "));
            if (options.verbosity >= 0)
                qWarning().noquote() << "ERROR: two sources of one output:" << file.path << "and"
                                     << others << "both build" << planned.outputFile;
            AppendErrorLog(QObject::tr("Two sources of one output: %1 and %2 both build %3; "
                                       "neither was built.")
                               .arg(file.path, others, planned.outputFile)
                           + "\n\n");
            ++state.errorCount;
            continue;
        }
        if (file.type) {
            if (planned.upToDate) {
                MarkBuildOutputUpToDate(&state, planned.outputFile, planned.outputSize);
                continue;
            }
            ForgetBuildOutputSize(&state, planned.outputFile);
            qint64 writtenSize = -1;
            bool built = false;
            {
                // What a compile says is this build's alone: the next finds its output current.
                const BuildRecord::Aside aside;
                if (options.verbosity >= 2)
                    qDebug() << "compiling:" << file.path;
                built = planned.job >= 0
                    ? jobs->take(planned.job) == 1
                    : compileContentFile(options, file, planned.outputFile,
                                         FileReadLocation(registry.value(file.packId), file.path),
                                         &writtenSize);
            }
            if (planned.job >= 0)
                writtenSize = writtenSizes[size_t(planned.job)];
            if (planned.job >= 0 && planned.job == earlyFlushAt)
                earlyFlush.start(outputPath);
            if (built) {
                KeepBuildOutput(options.deleteStale, &state.staleSet, planned.outputFile);
                if (writtenSize >= 0)
                    state.outputSizes.insert(planned.outputFile, writtenSize);
                NoteBuildOutputWritten(&state, planned.outputFile);
            } else {
                ++state.errorCount;
            }
        } else if (file.image) {
            BuildArtFile(&state, file.path, planned.relativePath, planned.outputFile, file.zipped);
        } else if (file.path.endsWith(QLatin1String(".txt"))
                   || file.path.endsWith(QLatin1String(".mo"))) {
            CopyBuildFile(&state, file.path, planned.outputFile);
        }
    }

    // A pack with files of its own that selects none was not the pack indexed: nothing built is
    // a failure, not a success.
    if (selectedCount == 0 && !files.empty()) {
        qWarning() << "error: no file of the content pack was selected:" << srcDir;
        AppendErrorLog(QObject::tr("No file of the content pack was selected for the build: ")
                       + srcDir + "\n\n");
        ++state.errorCount;
    }

    // A manifest lists the files below its folder. When the build wrote and deleted nothing it
    // would be written again as it is, unless it is missing or older than an output (a build
    // stopped before its manifests). Without deleteStale nothing walks the output folder, so a
    // file put there by hand joins the manifest at the next change.
    const QString manifestFolders[] = { outputPath + QLatin1String("/art"),
                                        outputPath + QLatin1String("/data") };
    bool manifestsCurrent = !state.outputsChanged;
    for (const QString &folder : manifestFolders)
        manifestsCurrent = manifestsCurrent && !ManifestOutdated(folder, state.newestOutputTime);

    if (options.deleteStale && selectedCount > 0) {
        // Current manifests stay rather than go as stale and come back the same, as long as
        // no folder could be left empty (which their deletion might make it).
        const bool folderMayEmpty = FolderMayBeLeftEmpty(state.staleSet, entryCounts);
        if (manifestsCurrent && !folderMayEmpty) {
            for (const QString &folder : manifestFolders)
                state.staleSet.remove(ManifestPath(folder));
        }
        // What goes now is not there for the next build to delete.
        const BuildRecord::Aside aside;
        if (!state.staleSet.isEmpty()) {
            manifestsCurrent = false;
            DeleteStaleOutputs(state.staleSet, outputPath, options.verbosity, &state.errorCount);
        }
        if (folderMayEmpty) {
            manifestsCurrent = false;
            RemoveEmptyFolders(QFileInfo(outputPath), true, options.verbosity, &state.errorCount);
        }
    }

    if (reporter) {
        reporter->setProgress(indexSize);
        reporter->endProgress();
    }

    {
        // The next build finds what this one wrote up to date too.
        const BuildRecord::Aside aside;
        if (state.upToDateCount != 0)
            qDebug().noquote() << UpToDateCountLine(state.upToDateCount);
    }
    if (record && state.upToDateCount + state.writtenCount != 0)
        record->sayOnReplay(QtDebugMsg,
                            UpToDateCountLine(state.upToDateCount + state.writtenCount));
    if (state.errorCount > 0) {
        qWarning() << state.errorCount << "error(s)";
        if (reporter) {
            reporter->errorBox(QObject::tr("Content Pack Build Failed"),
                               QObject::tr("The Content Pack build process for %1 failed with "
                                           "%2 error(s).")
                                   .arg(srcDir, QString::number(state.errorCount)),
                               GetErrorLog());
        }
    }

    // The plan is done with: its memory goes before the manifests' lists are made, the build's
    // largest at once.
    jobs.reset();
    plan = {};
    if (!manifestsCurrent) {
        const BuildRecord::Aside aside;
        // The wait for the file clock mostly passes while the manifests are made.
        const qint64 lastOutput = fileClockMark();
        ruravor::Manifest manifests[std::size(manifestFolders)];
        bool made[std::size(manifestFolders)];
        for (size_t i = 0; i < std::size(manifestFolders); ++i) {
            made[i] = MakeManifest(manifestFolders[i], QString(), &manifests[i], &state.outputSizes,
                                   options.jobs);
        }
        waitPastFileClock(lastOutput);
        for (size_t i = 0; i < std::size(manifestFolders); ++i) {
            if (made[i])
                SaveProtobufOutput(manifests[i], ManifestPath(manifestFolders[i]), false);
        }
    }
    // A build that wrote leaves the record of the one that would follow it, which finds every
    // output up to date: only a build that leaves outputs up to date (--fast) can have one. Its
    // notes are taken while the output is flushed, in the room the plan leaves.
    state.outputSizes = {};
    const bool wroteSomething = outputFolderMade || state.outputsChanged || !manifestsCurrent;
    const bool keepRecord = record && state.errorCount == 0 && (!wroteSomething || options.fast);
    // The outputs are written without a flush each: one flush makes the finished build durable.
    // A build that wrote, deleted and made nothing has nothing to flush (a build stopped before
    // its flush left its manifests behind its outputs, so the next one writes them again).
    earlyFlush.finish();
    bool flushed = true;
    std::unique_ptr<FileJobs::Background> flush;
    if (wroteSomething) {
        flush = FileJobs::startInBackground(
            [&flushed, &outputPath] { flushed = SyncFileSystem(outputPath); });
    }
    if (keepRecord) {
        const DiscoveredPlaces places = LastDiscoveredPlaces();
        record->startNotes(places.scannedFolders, places.indexedRoots);
    }
    if (flush)
        flush->wait();
    if (!flushed) {
        qWarning() << "error: cannot flush the output folder to disk:" << outputPath;
        return false;
    }
    if (keepRecord) {
        BuildRecord::Outputs outputs;
        if (wroteSomething) {
            outputs.written = std::move(state.writtenOutputs);
            outputs.current = std::move(state.currentOutputs);
        }
        record->keep(wroteSomething ? &outputs : nullptr);
    }
    return state.errorCount == 0;
}
