#include "documentregistry.h"

#include "contentindex.h"
#include "document.h"
#include "recoverystore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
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
    for (const DocumentKind &kind : m_kinds) {
        if (kind.typeName == type)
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
    QList<std::weak_ptr<DocumentTie>> &ties = m_ties[document];
    ties.removeIf([](const std::weak_ptr<DocumentTie> &known) { return known.expired(); });
    for (const std::weak_ptr<DocumentTie> &known : std::as_const(ties)) {
        if (known.lock() == tie)
            return;
    }
    ties.append(tie);
}

void DocumentRegistry::letGo(Document *document)
{
    // In the order the steps were made: each finds the names the one before it gave.
    const QList<std::weak_ptr<DocumentTie>> ties = m_ties.take(document);
    for (const std::weak_ptr<DocumentTie> &known : ties) {
        if (const std::shared_ptr<DocumentTie> tie = known.lock())
            tie->lettingGo(document);
    }
}

void DocumentRegistry::remove(Document *document)
{
    letGo(document);
    m_documents.removeOne(document);
    if (m_active == document)
        setActiveDocument(nullptr);
    m_group->removeStack(document->undoStack());
    if (m_watcher) {
        for (const Document::File &file : std::as_const(document->m_files)) {
            if (!find(file.path))
                m_watcher->removePath(file.path);
        }
    }
    emit documentRemoved(document);
}

void DocumentRegistry::watch(Document *document)
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &DocumentRegistry::fileChanged);
    }
    QStringList paths;
    const QStringList watched = m_watcher->files();
    for (const Document::File &file : std::as_const(document->m_files)) {
        if (QFileInfo(file.path).isFile() && !watched.contains(file.path))
            paths.append(file.path);
    }
    if (!paths.isEmpty())
        m_watcher->addPaths(paths);
}

void DocumentRegistry::fileChanged(const QString &path)
{
    // A file replaced by a rename is no longer watched: watch what stands there now.
    if (QFileInfo(path).isFile() && !m_watcher->files().contains(path))
        m_watcher->addPath(path);
    for (Document *document : std::as_const(m_documents))
        document->checkFile(path);
}
