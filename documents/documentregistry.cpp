#include "documentregistry.h"

#include "contentindex.h"
#include "document.h"
#include "recoverystore.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>

namespace {

DocumentRegistry *g_registry = nullptr;

} // namespace

DocumentRegistry::DocumentRegistry(QObject *parent)
    : QObject(parent)
    , m_group(new QUndoGroup(this))
    , m_fileSteps(new QUndoStack(this))
{
    // Files another program added or removed meanwhile are seen when the user comes back.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        ContentIndex::instance()->rescanPacks();
                });
    }
}

DocumentTie::~DocumentTie() = default;

void DocumentTie::takenBack(Document *) { }

DocumentRegistry::~DocumentRegistry()
{
    if (g_registry == this)
        g_registry = nullptr;
}

DocumentRegistry *DocumentRegistry::instance()
{
    if (!g_registry) {
        // Goes with the application, whose event loop its watch needs.
        g_registry = new DocumentRegistry(QCoreApplication::instance());
    }
    return g_registry;
}

void DocumentRegistry::registerKind(const DocumentKind &kind)
{
    for (DocumentKind &known : m_kinds) {
        if (known.typeName == kind.typeName) {
            known = kind;
            return;
        }
    }
    m_kinds.append(kind);
}

const DocumentKind *DocumentRegistry::kindOf(const RecoveryCopy &copy) const
{
    const QString type = copy.parts.isEmpty() ? QString() : copy.parts.first().typeName;
    // A kind of any message type is known by its name alone; the others by their type, whatever
    // name the copy was written under.
    for (const DocumentKind &kind : m_kinds) {
        if (kind.typeName.isEmpty() && kind.name == copy.kind)
            return &kind;
    }
    for (const DocumentKind &kind : m_kinds) {
        if (!kind.typeName.isEmpty() && kind.typeName == type)
            return &kind;
    }
    return nullptr;
}

int DocumentRegistry::recoveryRank(const RecoveryCopy &copy) const
{
    const DocumentKind *kind = kindOf(copy);
    return kind ? kind->recoveryRank : INT_MAX;
}

bool DocumentRegistry::recover(const RecoveryCopy &copy, QString *why)
{
    if (copy.damaged() || copy.parts.isEmpty()) {
        *why = copy.damaged() ? copy.damage : tr("the copy holds nothing");
        return false;
    }
    const DocumentKind *kind = kindOf(copy);
    if (!kind || !kind->reopen) {
        *why = tr("this kind of document cannot be recovered");
        return false;
    }
    return kind->reopen(copy, why);
}

Document *DocumentRegistry::find(const QString &path) const
{
    if (path.isEmpty())
        return nullptr;
    const QString clean = QDir::cleanPath(path);
    for (Document *document : m_documents) {
        if (document->filePath() == clean)
            return document;
        for (const Document::File &file : document->m_files) {
            if (file.path == clean)
                return document;
        }
    }
    return nullptr;
}

void DocumentRegistry::setActiveDocument(Document *document)
{
    if (m_active == document)
        return;
    m_active = document;
    m_group->setActiveStack(document ? document->undoStack() : nullptr);
    emit activeDocumentChanged(document);
}

void DocumentRegistry::handUndoTo(Document *document)
{
    setActiveDocument(document);
    emit undoHandedTo(document);
}

void DocumentRegistry::add(Document *document)
{
    m_documents.append(document);
    m_group->addStack(document->undoStack());
    emit documentAdded(document);
}

void DocumentRegistry::tie(Document *document, const std::shared_ptr<DocumentTie> &tie)
{
    if (!document || !tie)
        return;
    QList<Tied> &ties = m_ties[document];
    ties.removeIf([](const Tied &known) { return known.tie.expired(); });
    for (const Tied &known : std::as_const(ties)) {
        if (known.tie.lock() == tie)
            return;
    }
    ties.append({ tie, nullptr });
}

void DocumentRegistry::hold(Document *document, const std::shared_ptr<DocumentTie> &tie)
{
    if (!document || !tie)
        return;
    QList<Tied> &ties = m_ties[document];
    for (Tied &known : ties) {
        if (known.tie.lock() == tie) {
            known.held = tie;
            return;
        }
    }
    ties.append({ tie, tie });
}

QList<std::shared_ptr<DocumentTie>> DocumentRegistry::letGo(Document *document)
{
    // In the order the steps were made: each finds the names the one before it gave.
    const QList<Tied> ties = m_ties.take(document);
    QList<std::shared_ptr<DocumentTie>> let;
    for (const Tied &known : ties) {
        if (const std::shared_ptr<DocumentTie> tie = known.tie.lock()) {
            tie->lettingGo(document);
            let.append(tie);
        }
    }
    return let;
}

void DocumentRegistry::remove(Document *document)
{
    letGo(document);
    m_documents.removeOne(document);
    if (m_active == document)
        setActiveDocument(nullptr);
    m_group->removeStack(document->undoStack());
    if (m_watcher)
        rearm();
    emit documentRemoved(document);
}

void DocumentRegistry::watch(Document *)
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &DocumentRegistry::pathChanged);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
                &DocumentRegistry::pathChanged);
        m_settle = new QTimer(this);
        m_settle->setSingleShot(true);
        m_settle->setInterval(SettleMs);
        connect(m_settle, &QTimer::timeout, this, &DocumentRegistry::settled);
    }
    rearm();
}

namespace {

// The folder closest to path that is there: the one a file made at path, or a folder made
// on the way to it, is told in.
QString nearestFolder(const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            return QString();
        folder = up;
    }
    return folder;
}

// Whether an event on one of the paths may concern the file: its own, or one of a folder on
// the way to it (a folder replaced or made again).
bool touches(const QSet<QString> &touched, const QString &path)
{
    if (touched.contains(path))
        return true;
    QString folder = QFileInfo(path).absolutePath();
    for (;;) {
        if (touched.contains(folder))
            return true;
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            return false;
        folder = up;
    }
}

} // namespace

void DocumentRegistry::rearm()
{
    // Each file that is there, the nearest folder on its way that is, and the folder above
    // that one: a file deleted or moved aside ends its own watch, and its folder's tells when
    // it comes back; a folder moved aside tells nothing itself (nor do the files in it), the
    // one above does, and tells when it is made again.
    QSet<QString> files;
    QSet<QString> folders;
    for (const Document *document : std::as_const(m_documents)) {
        for (const Document::File &file : document->m_files) {
            if (QFileInfo(file.path).isFile())
                files.insert(file.path);
            const QString folder = nearestFolder(file.path);
            if (folder.isEmpty())
                continue;
            folders.insert(folder);
            const QString above = QFileInfo(folder).absolutePath();
            if (above != folder)
                folders.insert(above);
        }
    }
    const QStringList watchedFiles = m_watcher->files();
    const QStringList watchedFolders = m_watcher->directories();
    QStringList gone;
    for (const QString &path : watchedFiles) {
        if (!files.remove(path))
            gone.append(path);
    }
    for (const QString &path : watchedFolders) {
        if (!folders.remove(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    const QStringList added =
        QStringList(files.cbegin(), files.cend()) + QStringList(folders.cbegin(), folders.cend());
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

void DocumentRegistry::watchAgain()
{
    if (!m_watcher)
        return;
    // A path watched still names the file moved aside: each watch is made again.
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    rearm();
}

void DocumentRegistry::pathChanged(const QString &path)
{
    m_touched.insert(QDir::cleanPath(path));
    m_settle->start();
}

void DocumentRegistry::settled()
{
    const QSet<QString> touched = std::exchange(m_touched, {});
    // A file made anew in a folder is another file under the old name: watched again.
    QStringList stale;
    for (const QString &path : m_watcher->files()) {
        if (touches(touched, path))
            stale.append(path);
    }
    if (!stale.isEmpty())
        m_watcher->removePaths(stale);
    rearm();
    // A document may close on what another one tells: each is found again.
    const QList<QPointer<Document>> documents(m_documents.cbegin(), m_documents.cend());
    for (const QPointer<Document> &document : documents) {
        if (!document)
            continue;
        QStringList paths;
        for (const Document::File &file : std::as_const(document->m_files)) {
            if (touches(touched, file.path))
                paths.append(file.path);
        }
        for (const QString &path : std::as_const(paths)) {
            if (document)
                document->checkFile(path);
        }
    }
}
