#include "recoverystore.h"

#include "filestamp.h"
#include "schemapool.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThreadPool>

namespace {

RecoveryStore *g_store = nullptr;

// "DWRC": a copy starts and ends with it, so a cut-off file never reads as a whole one.
constexpr quint32 kMagic = 0x44575243;
// 2 added the editor's extra texts, 3 the hash of each original; older copies still read.
constexpr quint32 kVersion = 3;
const QLatin1String kSuffix(".recovery");
const QLatin1String kLockSuffix(".lock");

qint64 msecs(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : -1;
}

QDateTime fromMsecs(qint64 value)
{
    return value < 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value);
}

// The lock files the stores of this process hold: each one's own and those of the ended
// editors it took over. A start of its own tells them from the locks of an earlier start that
// had the same process id, as every start has in some containers and sandboxes.
QMutex g_heldLocksMutex;
QSet<QString> g_heldLocks;

// Every source alive (on the main thread): copies turned on again catch up with their edits.
QList<RecoverySource *> g_sources;

void noteHeld(const QString &lockPath, bool held)
{
    const QString path = QDir::cleanPath(QFileInfo(lockPath).absoluteFilePath());
    const QMutexLocker locker(&g_heldLocksMutex);
    if (held)
        g_heldLocks.insert(path);
    else
        g_heldLocks.remove(path);
}

bool heldHere(const QString &lockPath)
{
    const QString path = QDir::cleanPath(QFileInfo(lockPath).absoluteFilePath());
    const QMutexLocker locker(&g_heldLocksMutex);
    return g_heldLocks.contains(path);
}

// A lock that names this process without being one of its stores' was left by an earlier start
// that ended without letting go: it is taken over. Its removal takes the file's own system
// lock first, which a running holder keeps, so that a live editor never loses it.
bool takeOverEarlierStart(QLockFile *lock, const QString &lockPath)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock->error() != QLockFile::LockFailedError || !lock->getLockInfo(&pid, &host, &application)
        || pid != QCoreApplication::applicationPid()
        || (!host.isEmpty() && host != QSysInfo::machineHostName()) || heldHere(lockPath))
        return false;
    return lock->removeStaleLockFile() && lock->tryLock(0);
}

// A list of texts as QDataStream writes one, read a text at a time: the stream's own reading
// makes room for the count first, which a damaged copy can make any size.
void readTexts(QDataStream &in, QStringList *texts)
{
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        in >> text;
        texts->append(text);
    }
}

// Whether the bytes are a message of that type; a snapshot may lack required fields.
QString partDamage(const RecoveryPart &part)
{
    using namespace google::protobuf;
    const Descriptor *type = SchemaPool()->FindMessageTypeByName(part.typeName.toStdString());
    if (!type)
        return QCoreApplication::translate("RecoveryStore", "unknown content type \"%1\"")
            .arg(part.typeName);
    std::unique_ptr<Message> message(
        MessageFactory::generated_factory()->GetPrototype(type)->New());
    if (!message->ParsePartialFromArray(part.bytes.constData(), int(part.bytes.size())))
        return QCoreApplication::translate("RecoveryStore", "the saved %1 does not parse")
            .arg(QFileInfo(part.originalPath).fileName());
    return QString();
}

// A copy as the pieces it is written in: the fields around the parts' bytes, and the bytes
// themselves shared, not copied (a large map's are megabytes).
QList<QByteArray> copyChunks(const QString &kind, const QString &title, const QString &packId,
                             const QString &packPath, const QDateTime &lastEdit,
                             const QList<RecoveryPart> &parts, const QStringList &extra)
{
    QList<QByteArray> chunks;
    QBuffer fields;
    fields.open(QIODevice::WriteOnly);
    QDataStream out(&fields);
    out.setVersion(QDataStream::Qt_6_0);
    const auto take = [&] {
        chunks.append(fields.data());
        fields.buffer().clear();
        fields.seek(0);
    };
    out << kMagic << kVersion << kind << title << packId << packPath << msecs(lastEdit) << extra
        << qint32(parts.size());
    for (const RecoveryPart &part : parts) {
        // A QByteArray as QDataStream writes one: its length, then its bytes.
        out << part.typeName << part.originalPath << part.originalSize
            << msecs(part.originalModified) << part.originalHash
            << quint32(part.lead.size() + part.bytes.size());
        take();
        if (!part.lead.isEmpty())
            chunks.append(part.lead);
        chunks.append(part.bytes);
    }
    out << kMagic;
    take();
    return chunks;
}

} // namespace

bool RecoveryPart::originalChanged() const
{
    FileStamp stamp;
    stamp.exists = originalSize >= 0;
    stamp.size = originalSize;
    stamp.modified = msecs(originalModified);
    stamp.hash = originalHash;
    return !stamp.stillMatches(originalPath);
}

bool RecoveryCopy::originalChanged() const
{
    for (const RecoveryPart &part : parts) {
        if (part.originalChanged())
            return true;
    }
    return false;
}

RecoverySource::RecoverySource(const QString &kind, std::function<QList<RecoveryPart>()> snapshot,
                               QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_snapshot(std::move(snapshot))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RecoverySource::timerFired);
    // A slice whenever the event loop has nothing else to do.
    m_jobTimer.setInterval(0);
    connect(&m_jobTimer, &QTimer::timeout, this, &RecoverySource::stepJob);
    g_sources.append(this);
}

RecoverySource::~RecoverySource()
{
    g_sources.removeOne(this);
    noteClean();
}

void RecoverySource::setPack(const QString &packId, const QString &packPath)
{
    m_packId = packId;
    m_packPath = packPath;
}

RecoveryPart RecoverySource::part(const QString &typeName, const QString &originalPath,
                                  QByteArray bytes)
{
    RecoveryPart part;
    part.typeName = typeName;
    part.originalPath = originalPath;
    part.bytes = std::move(bytes);
    return part;
}

void RecoverySource::describeOriginals(QList<RecoveryPart> *parts)
{
    for (RecoveryPart &part : *parts) {
        if (part.originalKnown)
            continue;
        auto found = m_originals.constFind(part.originalPath);
        if (found == m_originals.constEnd()) {
            RecoveryPart original;
            const QFileInfo info(part.originalPath);
            if (!part.originalPath.isEmpty() && info.isFile()) {
                original.originalSize = info.size();
                original.originalModified = info.lastModified();
            }
            found = m_originals.insert(part.originalPath, original);
        }
        part.originalSize = found->originalSize;
        part.originalModified = found->originalModified;
    }
}

QList<RecoveryPart> RecoverySource::takeSnapshot()
{
    QList<RecoveryPart> parts = m_snapshot ? m_snapshot() : QList<RecoveryPart>();
    describeOriginals(&parts);
    return parts;
}

void RecoverySource::setSteppedSnapshot(std::function<std::unique_ptr<RecoverySnapshotJob>()> start)
{
    dropJob();
    m_startJob = std::move(start);
}

void RecoverySource::dropJob()
{
    m_jobTimer.stop();
    m_job.reset();
}

void RecoverySource::stepJob()
{
    RecoveryStore *store = RecoveryStore::instance();
    if (!m_job || !store || !store->isActive() || store->interval() <= 0) {
        // Copies turned off meanwhile: the state it was taking is still to be copied.
        m_dirty = m_dirty || bool(m_job);
        dropJob();
        return;
    }
    // Edits that keep restarting it for a whole interval get their copy in one go.
    const bool late = m_jobAge.elapsed() >= qint64(store->interval()) * 1000;
    if (!m_job->step(late ? 0 : m_sliceUs))
        return;
    QList<RecoveryPart> parts = m_job->takeParts();
    dropJob();
    describeOriginals(&parts);
    store->writeParts(this, std::move(parts));
}

void RecoverySource::noteEdit()
{
    m_lastEdit = QDateTime::currentDateTime();
    RecoveryStore *store = RecoveryStore::instance();
    // With copies off the edit still waits for one: turned on again, they catch up.
    if (!store || !store->isActive() || store->interval() <= 0) {
        dropJob();
        m_dirty = true;
        return;
    }
    // A copy being taken starts again from this state; the edit needs no copy of its own.
    if (m_job) {
        m_job = m_startJob();
        if (m_job)
            return;
        dropJob();
    }
    m_dirty = true;
    resume();
}

void RecoverySource::resume()
{
    RecoveryStore *store = RecoveryStore::instance();
    // Counted from the first edit since the last copy: typing on never puts it off.
    if (m_dirty && !m_job && !m_timer.isActive() && store && store->isActive()
        && store->interval() > 0)
        m_timer.start(store->interval() * 1000);
}

void RecoverySource::noteClean()
{
    dropJob();
    m_timer.stop();
    m_dirty = false;
    m_originals.clear();
    RecoveryStore *store = RecoveryStore::instance();
    if (store && m_written)
        store->remove(this);
    m_written = false;
}

void RecoverySource::writeNow()
{
    dropJob();
    m_timer.stop();
    m_dirty = false;
    RecoveryStore *store = RecoveryStore::instance();
    const QDateTime recovered = store ? store->recoveredEdit() : QDateTime();
    if (recovered.isValid())
        m_lastEdit = recovered;
    else if (!m_lastEdit.isValid())
        m_lastEdit = QDateTime::currentDateTime();
    // Recovery turned off writes no copy now; turned on again, it writes one.
    if (!store || !store->isActive() || store->interval() <= 0) {
        m_dirty = true;
        return;
    }
    store->writeParts(this, takeSnapshot());
}

void RecoverySource::timerFired()
{
    RecoveryStore *store = RecoveryStore::instance();
    if (!m_dirty || !store || store->interval() <= 0)
        return;
    m_dirty = false;
    if (m_startJob && store->isActive()) {
        m_job = m_startJob();
        m_jobAge.start();
        m_jobTimer.start();
        return;
    }
    store->write(this);
}

RecoveryStore::RecoveryStore(const QString &root, QObject *parent)
    : QObject(parent)
    , m_root(root.isEmpty() ? defaultRoot() : root)
{
    m_pool = new QThreadPool(this);
    // One writer: the copies of one document land in the order they were taken.
    m_pool->setMaxThreadCount(1);
    m_session = QStringLiteral("%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (!QDir().mkpath(m_root))
        return;
    m_lock = std::make_unique<QLockFile>(m_root + QLatin1Char('/') + m_session + kLockSuffix);
    // Stale only when its editor is gone, however long that one has been running.
    m_lock->setStaleLockTime(0);
    m_locked = m_lock->tryLock(0) && QDir().mkpath(sessionFolder());
    if (m_locked)
        noteHeld(m_lock->fileName(), true);
}

RecoveryStore::~RecoveryStore()
{
    m_pool->waitForDone();
    releaseOrphans();
    if (m_locked) {
        QDir(sessionFolder()).removeRecursively();
        m_lock->unlock();
        noteHeld(m_lock->fileName(), false);
    }
    if (g_store == this)
        g_store = nullptr;
}

RecoveryStore *RecoveryStore::instance()
{
    return g_store;
}

void RecoveryStore::setInstance(RecoveryStore *store)
{
    g_store = store;
    resumeSources();
}

void RecoveryStore::resumeSources()
{
    for (RecoverySource *source : std::as_const(g_sources))
        source->resume();
}

QString RecoveryStore::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QLatin1String("/recovery");
}

void RecoveryStore::setInterval(int seconds)
{
    const bool turnedOn = m_interval <= 0 && seconds > 0;
    m_interval = qMax(0, seconds);
    // The edits made while copies were off get theirs within the interval, as a new edit does.
    if (turnedOn && g_store == this)
        resumeSources();
}

QString RecoveryStore::sessionFolder() const
{
    return m_root + QLatin1Char('/') + m_session;
}

QByteArray RecoveryStore::encodeCopy(const QString &kind, const QString &title,
                                     const QString &packId, const QString &packPath,
                                     const QDateTime &lastEdit, const QList<RecoveryPart> &parts,
                                     const QStringList &extra)
{
    QByteArray bytes;
    for (const QByteArray &chunk :
         copyChunks(kind, title, packId, packPath, lastEdit, parts, extra))
        bytes += chunk;
    return bytes;
}

RecoveryCopy RecoveryStore::readCopy(const QString &path)
{
    RecoveryCopy copy;
    copy.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        copy.damage = file.errorString();
        return copy;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    qint64 lastEdit = -1;
    qint32 count = 0;
    in >> magic >> version;
    if (magic != kMagic || version < 1 || version > kVersion) {
        copy.damage = QCoreApplication::translate("RecoveryStore", "not a recovery copy");
        return copy;
    }
    in >> copy.kind >> copy.title >> copy.packId >> copy.packPath >> lastEdit;
    if (version >= 2)
        readTexts(in, &copy.extra);
    in >> count;
    copy.lastEdit = fromMsecs(lastEdit);
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        RecoveryPart part;
        qint64 modified = -1;
        in >> part.typeName >> part.originalPath >> part.originalSize >> modified;
        if (version >= 3)
            in >> part.originalHash;
        in >> part.bytes;
        part.originalModified = fromMsecs(modified);
        part.originalKnown = true;
        copy.parts.append(part);
    }
    in >> magic;
    if (in.status() != QDataStream::Ok || magic != kMagic || count <= 0 || !in.atEnd()) {
        copy.damage =
            QCoreApplication::translate("RecoveryStore", "the copy is cut off or damaged");
        return copy;
    }
    for (const RecoveryPart &part : std::as_const(copy.parts)) {
        copy.damage = partDamage(part);
        if (copy.damaged())
            break;
    }
    return copy;
}

QList<RecoveryCopy> RecoveryStore::orphanedCopies()
{
    QList<RecoveryCopy> copies;
    if (!m_locked)
        return copies;
    const QStringList folders =
        QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &folder : folders) {
        if (folder == m_session)
            continue;
        if (!m_orphanFolders.contains(folder)) {
            const QString lockPath = m_root + QLatin1Char('/') + folder + kLockSuffix;
            // A crash leaves its lock behind; a window that took the copies over and kept them
            // for later let go of it when it ended.
            const bool kept = !QFileInfo::exists(lockPath);
            auto lock = std::make_shared<QLockFile>(lockPath);
            lock->setStaleLockTime(0);
            // Held: that editor is still running, and its copies are its own.
            if (!lock->tryLock(0) && !takeOverEarlierStart(lock.get(), lockPath))
                continue;
            noteHeld(lockPath, true);
            m_orphanLocks.append(lock);
            m_orphanFolders.append(folder);
            if (kept)
                m_keptFolders.append(folder);
        }
        const QDir dir(m_root + QLatin1Char('/') + folder);
        const QFileInfoList files =
            dir.entryInfoList({ QLatin1Char('*') + kSuffix }, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            copies.append(readCopy(file.filePath()));
            copies.last().keptForLater = m_keptFolders.contains(folder);
        }
    }
    return copies;
}

void RecoveryStore::discardCopy(const QString &path)
{
    m_pool->start([path] { QFile::remove(path); });
}

void RecoveryStore::releaseOrphans()
{
    m_pool->waitForDone();
    for (const QString &folder : std::as_const(m_orphanFolders)) {
        QDir dir(m_root + QLatin1Char('/') + folder);
        // Copies kept for later keep their folder; an empty one goes.
        if (dir.entryList(QDir::Files | QDir::Hidden).isEmpty())
            dir.removeRecursively();
    }
    for (const auto &lock : std::as_const(m_orphanLocks)) {
        lock->unlock();
        noteHeld(lock->fileName(), false);
    }
    m_orphanLocks.clear();
    m_orphanFolders.clear();
    m_keptFolders.clear();
}

void RecoveryStore::flush()
{
    m_pool->waitForDone();
}

void RecoveryStore::write(RecoverySource *source)
{
    if (m_locked)
        writeParts(source, source->takeSnapshot());
}

void RecoveryStore::writeParts(RecoverySource *source, QList<RecoveryPart> parts)
{
    if (!m_locked || parts.isEmpty())
        return;
    source->m_written = true;
    // A source that outlives a window (the scratchpad's) writes into the store it has now.
    if (source->m_copyPath.isEmpty()
        || !source->m_copyPath.startsWith(sessionFolder() + QLatin1Char('/')))
        source->m_copyPath =
            sessionFolder() + QLatin1Char('/') + QString::number(m_nextKey++) + kSuffix;
    const QString path = source->m_copyPath;
    const QString kind = source->kind(), title = source->title();
    const QString packId = source->packId(), packPath = source->packPath();
    const QDateTime lastEdit = source->lastEdit();
    const QStringList extra = source->extra();
    // The store waits for its writer before it goes, so this outlives the task.
    m_pool->start([=, parts = std::move(parts)] {
        QSaveFile file(path);
        QString reason;
        // Unbuffered, and every byte checked: a full disk never leaves a cut-off copy.
        if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            bool whole = true;
            const QList<QByteArray> chunks =
                copyChunks(kind, title, packId, packPath, lastEdit, parts, extra);
            for (const QByteArray &chunk : chunks) {
                qint64 written = 0;
                while (written < chunk.size()) {
                    const qint64 step =
                        file.write(chunk.constData() + written, chunk.size() - written);
                    if (step <= 0)
                        break;
                    written += step;
                }
                whole = whole && written == chunk.size();
                if (!whole)
                    break;
            }
            if (whole && file.commit())
                return;
        }
        reason = file.errorString();
        file.cancelWriting();
        QMetaObject::invokeMethod(
            this, [this, path, reason] { emit writeFailed(path, reason); }, Qt::QueuedConnection);
    });
}

void RecoveryStore::remove(RecoverySource *source)
{
    const QString path = source->m_copyPath;
    m_pool->start([path] { QFile::remove(path); });
}
