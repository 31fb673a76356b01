#include "packdocuments.h"

#include "contentpackdialoghooks.h"
#include "contentpacklocation.h"
#include "contentpackregistry.h"
#include "documentcontroller.h"
#include "documentquestions.h"
#include "documentregistry.h"
#include "documentreopen.h"
#include "documentview.h"
#include "packfiledocuments.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "windowhelpers.h"

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>
#include <QWidget>

namespace {

QPointer<PackDocuments> g_documents;

bool sameMessage(const google::protobuf::Message &a, const google::protobuf::Message &b)
{
    return a.SerializePartialAsString() == b.SerializePartialAsString();
}

// The story file the pack holds, in the form the pack stores or else the other; the pack's own
// form when it holds none.
QString storyFileOf(const ContentPackLocation &location)
{
    const QString own = StoryDocument::storyPath(location.rootPath, location.binary);
    const QString twin = StoryDocument::storyPath(location.rootPath, !location.binary);
    return !QFileInfo(own).isFile() && QFileInfo(twin).isFile() ? twin : own;
}

// The project and story files come back over the pack open then.
const DocumentViewKind packFileKinds(&PackDocuments::registerDocumentKinds);

} // namespace

PackDocuments::PackDocuments(QObject *parent)
    : QObject(parent)
{
}

PackDocuments *PackDocuments::instance()
{
    // Goes with the application (a test may make another).
    if (!g_documents)
        g_documents = new PackDocuments(QCoreApplication::instance());
    return g_documents;
}

void PackDocuments::follow(Document *document)
{
    // An Undo or Redo of the steps made here is written once the stack has settled. Other
    // steps (a rename that reached the open file) stay in memory, as in any document, and
    // their Undo puts the file back as the rename recorded it.
    QUndoStack *stack = document->undoStack();
    m_index.insert(document, stack->index());
    connect(stack, &QUndoStack::indexChanged, this, [this, document, stack](int index) {
        const int from = m_index.value(document, index);
        m_index.insert(document, index);
        if (m_pushing || from == index)
            return;
        for (int i = qMin(from, index); i < qMax(from, index); ++i) {
            if (!m_own.contains(stack->command(i)))
                return;
        }
        if (document->isModified()) {
            QPointer<Document> held(document);
            QTimer::singleShot(0, this, [this, held] {
                if (held)
                    stepped(held);
            });
        }
    });
}

void PackDocuments::stepped(Document *document)
{
    if (!document->isModified())
        return;
    if (document == m_project) {
        // Opening the pack again replaces the scene: its unsaved work is asked about first,
        // and a cancel leaves the step unwritten.
        if (!ContentPackDialogHooks::maybeSaveScene() || !write(document))
            return;
        const ContentPackLocation location = ContentPackRegistry()->value(m_project->packId());
        ContentPackDialogHooks::reopenContentPack(
            location.rootPath.isEmpty() ? m_project->packPath() : location.rootPath, false);
    } else if (document == m_story) {
        if (write(document))
            ContentPackDialogHooks::setActiveStory(new ruravor::StoryDef(m_story->content()));
    }
}

void PackDocuments::replace(Document *old)
{
    if (!old)
        return;
    // Steps that could not be written are asked about; kept when the user cancels.
    if (old->isModified() && !DocumentController::instance()->close(old, DialogParent())) {
        m_kept.append(old);
        return;
    }
    delete old;
}

void PackDocuments::open(const ContentPackLocation &location)
{
    if (location.zipped || location.projectFilePath.isEmpty()) {
        close();
        return;
    }
    const QString projectPath = QDir::cleanPath(location.projectFilePath);
    if (!m_project || m_project->filePath() != projectPath) {
        replace(m_project);
        m_project = nullptr;
        auto document = std::make_unique<ProjectDocument>(this);
        document->setPack(location.id, location.rootPath);
        QString why;
        if (document->load(projectPath, &why)) {
            m_project = document.release();
            follow(m_project);
        }
    }
    const QString storyPath = storyFileOf(location);
    if (m_story && m_story->filePath() == storyPath)
        return;
    replace(m_story);
    m_story = nullptr;
    if (!QFileInfo(storyPath).isFile())
        return;
    auto document = std::make_unique<StoryDocument>(this);
    document->setPack(location.id, location.rootPath);
    QString why;
    if (document->load(storyPath, &why)) {
        m_story = document.release();
        follow(m_story);
    }
}

void PackDocuments::openPack(const QString &packId)
{
    const ContentPackLocation location = ContentPackRegistry()->value(packId);
    if (!m_project || m_project->packId() != packId || !m_story)
        open(location);
}

void PackDocuments::close()
{
    replace(m_project);
    replace(m_story);
    m_project = nullptr;
    m_story = nullptr;
}

void PackDocuments::forget()
{
    delete m_project;
    delete m_story;
    for (const QPointer<Document> &document : std::as_const(m_kept))
        delete document;
    m_kept.clear();
}

bool PackDocuments::write(Document *document, QWidget *parent)
{
    if (!document || !document->isModified())
        return true;
    const QString heading = document == m_story
        ? tr("The story file could not be saved.")
        : tr("The Content Pack's project file could not be saved.");
    return DocumentController::instance()->save(document, parent, heading);
}

bool PackDocuments::saveProject(const ruravor::ProjectDef &whole, const QString &text,
                                QWidget *parent, const ruravor::ProjectDef *readAs, bool handUndo)
{
    return m_project && stepAndWrite(m_project, whole, text, readAs, handUndo, parent);
}

bool PackDocuments::stepAndWrite(MessageDocument *document, const google::protobuf::Message &whole,
                                 const QString &text, const google::protobuf::Message *readAs,
                                 bool handUndo, QWidget *parent)
{
    // Read again meanwhile (another program changed the file): its change is asked about.
    const bool outside = readAs && !sameMessage(*readAs, document->message());
    const int before = document->undoStack()->index();
    m_pushing = true;
    document->replaceWith(text, whole);
    m_pushing = false;
    m_index.insert(document, document->undoStack()->index());
    if (document->undoStack()->index() != before)
        m_own.insert(document->undoStack()->command(before));
    if (handUndo && document->undoStack()->index() != before)
        DocumentRegistry::instance()->handUndoTo(document);
    if (outside && document->isModified()
        && !DocumentController::instance()->questions()->askSaveOverChanged(
            { document->filePath() }, parent))
        return false;
    return write(document, parent);
}

bool PackDocuments::saveStory(const ruravor::StoryDef &whole, const QString &text, QWidget *parent,
                              const ruravor::StoryDef *readAs, bool handUndo)
{
    if (!m_story) {
        // The pack's first story file: a new document at the file the pack keeps it in.
        if (!m_project)
            return false;
        const ContentPackLocation location = ContentPackRegistry()->value(m_project->packId());
        if (location.rootPath.isEmpty())
            return false;
        auto *document = new StoryDocument(this);
        document->setPack(location.id, location.rootPath);
        document->setNew(whole, StoryDocument::storyPath(location.rootPath, location.binary));
        m_story = document;
        follow(m_story);
        return write(m_story, parent);
    }
    return stepAndWrite(m_story, whole, text, readAs, handUndo, parent);
}

bool PackDocuments::mayClose(QWidget *parent)
{
    QList<QPointer<Document>> documents { m_project.data(), m_story.data() };
    documents << m_kept;
    for (const QPointer<Document> &document : std::as_const(documents)) {
        if (document && document->isModified()
            && !DocumentController::instance()->close(document, parent))
            return false;
    }
    return true;
}

void PackDocuments::registerDocumentKinds()
{
    // A copy of the active pack's file comes back onto its document; one of another pack's
    // onto a document of its own, written and closed.
    const auto reopen = [](bool project) {
        return [project](const RecoveryCopy &copy, QString *why) {
            PackDocuments *documents = instance();
            const QString original = QDir::cleanPath(copy.originalPath());
            MessageDocument *open = project ? static_cast<MessageDocument *>(documents->m_project)
                                            : static_cast<MessageDocument *>(documents->m_story);
            if (open && open->filePath() == original) {
                if (!ReopenRecovered(*open, copy, {}, why))
                    return false;
                // The recovered step is written, and undone or redone, as one made here.
                QUndoStack *stack = open->undoStack();
                if (stack->index() > 0)
                    documents->m_own.insert(stack->command(stack->index() - 1));
                QPointer<Document> held(open);
                QTimer::singleShot(0, documents, [documents, held] {
                    if (held)
                        documents->stepped(held);
                });
                return true;
            }
            std::unique_ptr<MessageDocument> own;
            if (project)
                own = std::make_unique<ProjectDocument>();
            else
                own = std::make_unique<StoryDocument>();
            if (!ReopenRecovered(*own, copy, {}, why))
                return false;
            // Unwritten, it stays open with its copy until the window closes.
            if (!documents->write(own.get())) {
                own->setParent(documents);
                documents->m_kept.append(own.release());
            }
            return true;
        };
    };
    DocumentRegistry *registry = DocumentRegistry::instance();
    registry->registerKind({ ProjectDocument::tr("Content Pack"),
                             QString::fromStdString(ruravor::ProjectDef::descriptor()->full_name()),
                             1, reopen(true) });
    registry->registerKind({ StoryDocument::tr("Story"),
                             QString::fromStdString(ruravor::StoryDef::descriptor()->full_name()),
                             1, reopen(false) });
}
