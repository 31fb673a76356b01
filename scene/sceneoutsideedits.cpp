#include "sceneoutsideedits.h"

#include "contentindex.h"
#include "conversationdocument.h"
#include "conversationitem.h"
#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "conversationtree.h"
#include "documentregistry.h"
#include "filechangesstep.h"

#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include <QFileInfo>
#include <QUndoStack>

namespace {

std::unique_ptr<google::protobuf::Message> copyOf(const google::protobuf::Message &message)
{
    std::unique_ptr<google::protobuf::Message> copy(message.New());
    copy->CopyFrom(message);
    return copy;
}

bool same(const google::protobuf::Message &a, const google::protobuf::Message &b)
{
    return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

// Each outside edit below command, last first when going back.
void putAll(const QUndoCommand *command, bool after,
            const std::function<void(const QUndoCommand *, bool)> &put)
{
    const int count = command->childCount();
    for (int i = 0; i < count; ++i) {
        const QUndoCommand *child = command->child(after ? i : count - 1 - i);
        put(child, after);
        putAll(child, after, put);
    }
}

} // namespace

SceneOutsideEdit::SceneOutsideEdit(QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void SceneOutsideEdit::redo()
{
    if (m_first) {
        m_first = false;
        return;
    }
    put(true);
}

void SceneOutsideEdit::followSavedScene(const QUndoStack *sceneStack)
{
    if (!sceneStack)
        return;
    // A history without a saved place began after the file was last written.
    const int saved = std::max(sceneStack->cleanIndex(), 0);
    const int index = sceneStack->index();
    const auto put = [](const QUndoCommand *command, bool after) {
        if (const auto *edit = dynamic_cast<const SceneOutsideEdit *>(command))
            const_cast<SceneOutsideEdit *>(edit)->put(after);
    };
    for (int i = index - 1; i >= saved; --i) {
        put(sceneStack->command(i), false);
        putAll(sceneStack->command(i), false, put);
    }
    for (int i = index; i < saved; ++i) {
        put(sceneStack->command(i), true);
        putAll(sceneStack->command(i), true, put);
    }
}

// --- An open conversation ---

SceneConversationEdit::~SceneConversationEdit() = default;

ConversationDocument *SceneConversationEdit::openConversation(const QString &id)
{
    if (id.isEmpty())
        return nullptr;
    for (Document *open : DocumentRegistry::instance()->documents()) {
        auto *document = qobject_cast<ConversationDocument *>(open);
        if (document
            && (document->id() == id || document->fileId() == id
                || ContentIndex::identifierOf(QFileInfo(document->filePath()).fileName())
                    == id.toLower()))
            return document;
    }
    return nullptr;
}

std::unique_ptr<SceneConversationEdit>
SceneConversationEdit::make(ConversationDocument *document,
                            const std::function<int(google::protobuf::Message *)> &edit, int *count)
{
    if (count)
        *count = 0;
    if (!document)
        return nullptr;
    std::unique_ptr<SceneConversationEdit> made(new SceneConversationEdit);
    int places = 0;
    // Every item of the tree once: a reference shares its node's message.
    ConversationTree::walk(document->tree().root().get(), [&](const ConversationItem *at) {
        const ConversationNodeItem *node = AsNodeItem(at);
        const google::protobuf::Message *message = at->message();
        if (!message || (node && node->isReference()))
            return true;
        std::unique_ptr<google::protobuf::Message> after = copyOf(*message);
        if (const int changed = edit(after.get())) {
            places += changed;
            auto *item = const_cast<ConversationItem *>(at);
            made->m_changes.push_back(
                { item->shared_from_this(), copyOf(*message), std::move(after) });
        }
        return true;
    });
    if (made->m_changes.empty())
        return nullptr;
    QUndoStack *stack = document->undoStack();
    made->m_document = document;
    made->m_cleanBefore = stack->isClean() && !document->isModified();
    made->m_indexBefore = stack->index();
    std::shared_ptr<bool> savedSince = made->m_savedSince;
    QObject::connect(document, &Document::saved, document, [savedSince] { *savedSince = true; });
    made->put(true);
    if (count)
        *count = places;
    return made;
}

void SceneConversationEdit::put(bool after)
{
    ConversationDocument *document = m_document;
    if (!document)
        return;
    bool changed = false;
    const auto one = [&](const Change &change) {
        const google::protobuf::Message *now = change.item->message();
        const google::protobuf::Message &from = after ? *change.before : *change.after;
        if (!now || !same(*now, from))
            return;
        document->putMessage(change.item.get(), after ? *change.after : *change.before);
        changed = true;
    };
    if (after) {
        for (const Change &change : m_changes)
            one(change);
    } else {
        for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it)
            one(*it);
    }
    if (!changed)
        return;
    // The document's own history holds no step of this: its clean mark follows the file.
    QUndoStack *stack = document->undoStack();
    if (!after && m_cleanBefore && !*m_savedSince && stack->index() == m_indexBefore)
        stack->setClean();
    else if (stack->isClean())
        stack->resetClean();
    document->noteChanged();
}

// --- Closed conversations ---

SceneFilesEdit::SceneFilesEdit(QList<ContentRenameFileChange> changes,
                               std::function<void()> followed)
    : m_files(std::make_unique<FileChangesStep>(std::move(changes)))
    , m_followed(std::move(followed))
{
    // Its first redo, as this one's, is the change already made.
    m_files->redo();
}

SceneFilesEdit::~SceneFilesEdit() = default;

void SceneFilesEdit::put(bool after)
{
    after ? m_files->redo() : m_files->undo();
    if (m_followed)
        m_followed();
}
