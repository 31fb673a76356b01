/*
 * Carries a change of names into conversations outside the scene and moves it between its two
 * sides, before and after. The undo step calls move(), which lets the kind of change do the work
 * in put() and notes the side reached; the scene's saves note the side its files hold, and a scene
 * letting go brings the change back to that side. An open conversation is changed item by item in
 * memory while its file path is empty, and through its file once the path is set. Closed
 * conversations are rewritten as whole files until an editor is found to have one open.
 */
#include "sceneoutsideedits.h"

#include "contentfile.h"
#include "contentindex.h"
#include "conversationdocument.h"
#include "conversationitem.h"
#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "conversationtree.h"
#include "documentregistry.h"
#include "editorcontext.h"
#include "filechangesstep.h"
#include "ruravor.pb.h"

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <QDebug>
#include <QFileInfo>
#include <QUndoStack>

namespace {

// New() makes an empty message of the same concrete type, so nodes and links are copied whole
// through the base class.
std::unique_ptr<google::protobuf::Message> copyOf(const google::protobuf::Message &message)
{
    std::unique_ptr<google::protobuf::Message> copy(message.New());
    copy->CopyFrom(message);
    return copy;
}

// The types are compared first because MessageDifferencer expects two messages of one type.
bool same(const google::protobuf::Message &a, const google::protobuf::Message &b)
{
    return a.GetDescriptor() == b.GetDescriptor()
        && google::protobuf::util::MessageDifferencer::Equals(a, b);
}

// Whether an item of a conversation's file is the item's message: a node without the branches
// and index the file gives it, a link without its place in the file.
bool sameInFile(const google::protobuf::Message &inFile, const google::protobuf::Message &item)
{
    // Only the place fields that the item's own type has are ignored; text, scripts and other
    // fields must still agree, so an item edited since does not match.
    const google::protobuf::Descriptor *type = item.GetDescriptor();
    if (inFile.GetDescriptor() != type)
        return false;
    static const char *const nodePlaces[] = { "branches", "index" };
    static const char *const linkPlaces[] = { "nextNodeIndex", "auxiliaryLink" };
    const bool node = type == ruravor::ConversationNode::descriptor();
    google::protobuf::util::MessageDifferencer differ;
    for (const char *field : node ? nodePlaces : linkPlaces) {
        if (const google::protobuf::FieldDescriptor *ignored = type->FindFieldByName(field))
            differ.IgnoreField(ignored);
    }
    return differ.Compare(inFile, item);
}

// Writes the item's content over the file's message but keeps what ties that message to its place.
// Without this, a node would lose its branches and a link its target, since the item's message
// need not hold them.
void takeInFile(google::protobuf::Message *inFile, const google::protobuf::Message &item)
{
    if (auto *node = dynamic_cast<ruravor::ConversationNode *>(inFile)) {
        google::protobuf::RepeatedPtrField<ruravor::ConversationLink> branches;
        // Swapped out before CopyFrom, which replaces the whole message, and swapped back after
        // it.
        branches.Swap(node->mutable_branches());
        const int index = node->index();
        node->CopyFrom(item);
        node->mutable_branches()->Swap(&branches);
        node->set_index(index);
    } else if (auto *link = dynamic_cast<ruravor::ConversationLink *>(inFile)) {
        // Presence is restored along with the value: a link that had no next node index must end
        // without one, not with an index of 0.
        const ruravor::ConversationLink place = *link;
        link->CopyFrom(item);
        if (place.has_nextnodeindex())
            link->set_nextnodeindex(place.nextnodeindex());
        else
            link->clear_nextnodeindex();
        if (place.has_auxiliarylink())
            link->set_auxiliarylink(place.auxiliarylink());
        else
            link->clear_auxiliarylink();
    }
}

} // namespace

// The change must already be owned by a shared_ptr, or shared_from_this() throws. With no scene it
// stays untied and follows no saves.
void SceneOutsideChange::tieTo(Document *scene)
{
    if (!scene)
        return;
    m_scene = scene;
    const std::shared_ptr<SceneOutsideChange> self = shared_from_this();
    DocumentRegistry::instance()->tie(scene, self);
    // The connection lives as long as the scene, so it holds the change weakly; a strong pointer
    // here would keep every change alive until the scene is destroyed.
    const std::weak_ptr<SceneOutsideChange> weak = self;
    QObject::connect(scene, &Document::saved, scene, [weak] {
        if (const std::shared_ptr<SceneOutsideChange> change = weak.lock())
            change->m_savedSide = change->m_side;
    });
}

bool SceneOutsideChange::move(bool after)
{
    // Once the scene let go, the change stands where its files have it.
    if (m_sceneLetGo)
        return true;
    if (!put(after))
        return false;
    // Noted only after put() succeeded, so that a failed move leaves the noted side in step with
    // the files.
    m_side = after;
    return true;
}

void SceneOutsideChange::lettingGo(Document *document)
{
    // The change is also tied to the conversations it took in memory, so a call for another
    // document is passed on. The same happens when the scene is already destroyed and its pointer
    // is null.
    if (document != m_scene || !m_scene) {
        otherLettingGo(document);
        return;
    }
    m_sceneLetGo = true;
    // Kept for takenBack(), which returns to this side if the scene gets its content back. For an
    // edit never saved, the side before letting go is after (true) and the saved side is before
    // (false), so the change is put back to before.
    m_sideBeforeLetGo = m_side;
    if (m_side == m_savedSide)
        return;
    m_side = m_savedSide;
    put(m_side);
}

// Reverses lettingGo(): ties the change to the scene again and puts back the side it stood on,
// when letting go had moved it.
void SceneOutsideChange::takenBack(Document *document)
{
    if (document != m_scene || !m_sceneLetGo)
        return;
    m_sceneLetGo = false;
    DocumentRegistry::instance()->tie(document, shared_from_this());
    if (m_side != m_sideBeforeLetGo) {
        m_side = m_sideBeforeLetGo;
        put(m_side);
    }
    // Its step is gone with the history the reload cleared.
    stepGone();
}

void SceneOutsideChange::stepGone()
{
    // On the saved side nothing would have to be put back when the scene lets go, so the change
    // may end with its step. On the other side the registry holds it, since no step owns it from
    // now on.
    if (m_scene && !m_sceneLetGo && m_side != m_savedSide)
        DocumentRegistry::instance()->hold(m_scene, shared_from_this());
}

SceneOutsideEdit::SceneOutsideEdit(Document *scene, std::shared_ptr<SceneOutsideChange> change,
                                   QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_change(std::move(change))
{
    m_change->tieTo(scene);
}

// Runs when the history drops the step, for example when a new edit replaces undone ones; the
// change itself may live on through stepGone().
SceneOutsideEdit::~SceneOutsideEdit()
{
    m_change->stepGone();
}

void SceneOutsideEdit::undo()
{
    // While the flag is set, the history is only returning to its earlier place, so the step must
    // not move the change again.
    if (!m_holding && !m_change->move(false))
        FileChangesStep::holdPlace(this, true, &m_holding);
}

void SceneOutsideEdit::redo()
{
    // QUndoStack::push() calls redo() at once, while the change is already in place; only later
    // calls move it.
    if (m_first) {
        m_first = false;
        return;
    }
    if (!m_holding && !m_change->move(true))
        FileChangesStep::holdPlace(this, false, &m_holding);
}

// --- An open conversation ---

SceneConversationEdit::~SceneConversationEdit() = default;

ConversationDocument *SceneConversationEdit::openConversation(const QString &id)
{
    if (id.isEmpty())
        return nullptr;
    // Tries the document's id, then its file id, then the identifier taken from its file name,
    // which is compared with the id in lower case.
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

std::shared_ptr<SceneConversationEdit>
SceneConversationEdit::fromFile(const ContentRenameFileChange &change, bool fileAfter)
{
    // Both sides are needed to undo and redo the items, so a file the edit created or removed
    // gives no edit.
    if (!change.existedBefore || !change.existsAfter)
        return nullptr;
    const auto parse = [&change](const QByteArray &bytes) {
        auto conversation = std::make_unique<ruravor::Conversation>();
        // The suffix chooses the form: binary for .bytes, text for the rest. The partial parse
        // accepts a binary message that lacks required fields.
        const bool parsed = change.path.endsWith(QLatin1String(".bytes"))
            ? conversation->ParsePartialFromArray(bytes.constData(), int(bytes.size()))
            : google::protobuf::TextFormat::ParseFromString(bytes.toStdString(),
                                                            conversation.get());
        return parsed ? std::move(conversation) : nullptr;
    };
    const std::unique_ptr<ruravor::Conversation> before = parse(change.before);
    const std::unique_ptr<ruravor::Conversation> after = parse(change.after);
    if (!before || !after)
        return nullptr;
    std::shared_ptr<SceneConversationEdit> made(new SceneConversationEdit);
    // A name edit keeps the file's shape: its items pair up by place.
    const auto pair = [&made](const google::protobuf::Message &from,
                              const google::protobuf::Message &to) {
        // The item stays null until an editor's tree is matched in adoptReopened(). Branches are
        // ignored when nodes are compared, so a change in a link alone records the link and not
        // its node.
        if (!sameInFile(from, to))
            made->m_changes.push_back({ nullptr, copyOf(from), copyOf(to) });
    };
    for (int i = 0; i < std::min(before->nodes_size(), after->nodes_size()); ++i) {
        const ruravor::ConversationNode &from = before->nodes(i);
        const ruravor::ConversationNode &to = after->nodes(i);
        pair(from, to);
        for (int j = 0; j < std::min(from.branches_size(), to.branches_size()); ++j)
            pair(from.branches(j), to.branches(j));
    }
    for (int i = 0; i < std::min(before->roots_size(), after->roots_size()); ++i)
        pair(before->roots(i), after->roots(i));
    if (made->m_changes.empty())
        return nullptr;
    // A path set here makes the first put() look for the editor that has the file open, before
    // anything is changed.
    made->m_file = change.path;
    made->m_after = fileAfter;
    return made;
}

std::shared_ptr<SceneConversationEdit>
SceneConversationEdit::make(ConversationDocument *document,
                            const std::function<int(google::protobuf::Message *)> &edit, int *count)
{
    if (count)
        *count = 0;
    if (!document)
        return nullptr;
    std::shared_ptr<SceneConversationEdit> made(new SceneConversationEdit);
    int places = 0;
    // Every item of the tree once: a reference shares its node's message.
    ConversationTree::walk(document->tree().root().get(), [&](const ConversationItem *at) {
        const ConversationNodeItem *node = AsNodeItem(at);
        const google::protobuf::Message *message = at->message();
        if (!message || (node && node->isReference()))
            return true;
        // The edit works on a copy. The document keeps its own message until put(true) below, so
        // an edit that returns 0 leaves no trace in it.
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
    // Read before put() changes the document, as put() needs to know later whether going back
    // makes it agree with its file again.
    made->m_cleanBefore = stack->isClean() && !document->isModified();
    made->m_indexBefore = stack->index();
    // The connection shares only this flag, not the edit, so it does not keep the edit alive while
    // the document is open.
    std::shared_ptr<bool> savedSince = made->m_savedSince;
    QObject::connect(document, &Document::saved, document, [savedSince] { *savedSince = true; });
    DocumentRegistry::instance()->tie(document, made);
    made->put(true);
    if (count)
        *count = places;
    return made;
}

bool SceneConversationEdit::put(bool after)
{
    // Set even when nothing can be changed below, because otherLettingGo() brings the file to this
    // side.
    m_after = after;
    // With a path set, an editor that has the file open is taken first; adopting it clears the
    // path and the change goes on in memory. Otherwise the file itself is changed.
    if (!m_file.isEmpty() && !adoptReopened(after)) {
        putInFile(after);
        return true;
    }
    ConversationDocument *document = m_document;
    if (!document)
        return true;
    bool changed = false;
    const auto one = [&](const Change &change) {
        if (!change.item)
            return;
        const google::protobuf::Message *now = change.item->message();
        const google::protobuf::Message &from = after ? *change.before : *change.after;
        // Only an item that still equals the side being left is replaced. One edited by hand since
        // then keeps that edit, while the others move.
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
        return true;
    // The document's own history holds no step of this: its clean mark follows the file.
    QUndoStack *stack = document->undoStack();
    // Edited from a clean document at history place 3 and undone at place 3 with no save between,
    // the document equals its file and is marked clean. After a save, or at another place, that no
    // longer holds, and a clean mark is taken away.
    if (after == m_cleanSide && m_cleanBefore && !*m_savedSince && stack->index() == m_indexBefore)
        stack->setClean();
    else if (stack->isClean())
        stack->resetClean();
    document->noteChanged();
    return true;
}

bool SceneConversationEdit::adoptReopened(bool after)
{
    auto *open = qobject_cast<ConversationDocument *>(DocumentRegistry::instance()->find(m_file));
    if (!open)
        return false;
    // Its items as the file gave them: each change finds the item that stands as the side the
    // file has, each item once; an item edited since finds none and stays as it is.
    std::vector<bool> used(m_changes.size(), false);
    // These items belong to the tree of a document that let go; a change that finds no match below
    // is left with none and is skipped by put().
    for (Change &change : m_changes)
        change.item.reset();
    ConversationTree::walk(open->tree().root().get(), [&](const ConversationItem *at) {
        const ConversationNodeItem *node = AsNodeItem(at);
        const google::protobuf::Message *message = at->message();
        if (!message || (node && node->isReference()))
            return true;
        // The used flags pair equal items one to one: of two identical lines, the first takes the
        // first matching change and the second the next.
        for (size_t i = 0; i < m_changes.size(); ++i) {
            Change &change = m_changes[i];
            std::unique_ptr<google::protobuf::Message> &leaving =
                after ? change.before : change.after;
            std::unique_ptr<google::protobuf::Message> &coming =
                after ? change.after : change.before;
            if (used[i] || !sameInFile(*leaving, *message))
                continue;
            used[i] = true;
            change.item = const_cast<ConversationItem *>(at)->shared_from_this();
            // Both sides as the item holds them (a file's node keeps its branches).
            std::unique_ptr<google::protobuf::Message> other = copyOf(*message);
            takeInFile(other.get(), *coming);
            // put() compares whole messages, place fields included, so the side being left is
            // replaced by the item's exact message; otherwise an ignored field that differs would
            // stop the change.
            leaving = copyOf(*message);
            coming = std::move(other);
            break;
        }
        return true;
    });
    QUndoStack *stack = open->undoStack();
    m_document = open;
    m_file.clear();
    // The new document was read from a file standing on the side being left, so that is the side
    // on which it can be clean. When undoing, after is false and the clean side is true.
    m_cleanSide = !after;
    m_cleanBefore = stack->isClean() && !open->isModified();
    m_indexBefore = stack->index();
    // A fresh flag, since the old one is still shared with the earlier document's connection and
    // may already be set.
    m_savedSince = std::make_shared<bool>(false);
    std::shared_ptr<bool> savedSince = m_savedSince;
    QObject::connect(open, &Document::saved, open, [savedSince] { *savedSince = true; });
    DocumentRegistry::instance()->tie(open, shared_from_this());
    return true;
}

void SceneConversationEdit::otherLettingGo(Document *document)
{
    // The document may be half destroyed: only its file is read.
    m_file = document->filePath();
    m_document = nullptr;
    // If the document was saved with the change, its items already stand on this side, none
    // matches the other one, and the file is not written. If it was closed unsaved, the file's
    // items are brought over here.
    if (!m_file.isEmpty())
        putInFile(m_after);
}

void SceneConversationEdit::putInFile(bool after)
{
    ContentPackLocation form;
    form.binary = m_file.endsWith(QLatin1String(".bytes"));
    // Noted before it is read: only what was read is written over.
    ContentRenameFileChange noted = ContentRename::noteFile(m_file);
    const std::unique_ptr<google::protobuf::Message> loaded(
        LoadProtobufFile(m_file, ruravor::Conversation::descriptor(), form));
    auto *conversation = dynamic_cast<ruravor::Conversation *>(loaded.get());
    if (!conversation)
        return;
    std::vector<bool> used(m_changes.size(), false);
    int changed = 0;
    // Gives one item of the file the first unused change whose other side it matches, then stops,
    // so that a change serves one item and an item takes one change.
    const auto one = [&](google::protobuf::Message *inFile) {
        for (size_t i = 0; i < m_changes.size(); ++i) {
            const Change &change = m_changes[i];
            const google::protobuf::Message &from = after ? *change.before : *change.after;
            if (used[i] || !sameInFile(*inFile, from))
                continue;
            used[i] = true;
            takeInFile(inFile, after ? *change.after : *change.before);
            ++changed;
            return;
        }
    };
    for (ruravor::ConversationNode &node : *conversation->mutable_nodes()) {
        one(&node);
        // A node's branches are visited after the node; takeInFile() kept them, so the links are
        // still those of the file.
        for (ruravor::ConversationLink &link : *node.mutable_branches())
            one(&link);
    }
    for (ruravor::ConversationLink &link : *conversation->mutable_roots())
        one(&link);
    // Without a match the file is left untouched, and no refresh of the pack is asked for.
    if (changed == 0)
        return;
    // The user's edit: a write that fails is told in the one box, not only in the log.
    if (const SaveResult saved = ContentRename::rewrite(*conversation, &noted); !saved) {
        FileChangesStep::tellFailure(saved);
        return;
    }
    EditorContext::refreshContentPackSoon();
}

// --- Closed conversations ---

SceneFilesEdit::SceneFilesEdit(QList<ContentRenameFileChange> changes,
                               std::function<void()> followed)
    : m_changes(std::move(changes))
    , m_followed(std::move(followed))
{
}

SceneFilesEdit::~SceneFilesEdit() = default;

bool SceneFilesEdit::put(bool after)
{
    // A file a conversation editor opened since takes the change in memory from then on, as
    // a conversation open at the edit does, rather than being written behind the editor.
    for (auto it = m_changes.begin(); it != m_changes.end();) {
        if (!qobject_cast<ConversationDocument *>(DocumentRegistry::instance()->find(it->path))) {
            ++it;
            continue;
        }
        // The file still stands on the side being left, hence the negation: when undoing, it
        // stands as the edit left it. Two sides that give no edit are dropped from the list all
        // the same.
        if (std::shared_ptr<SceneConversationEdit> edit =
                SceneConversationEdit::fromFile(*it, !after))
            m_opened.push_back(std::move(edit));
        it = m_changes.erase(it);
    }
    // Nothing was written: the opened ones stay on the side the files are on.
    if (!FileChangesStep::putBack(m_changes, !after).ok)
        return false;
    for (const std::shared_ptr<SceneConversationEdit> &edit : m_opened)
        edit->put(after);
    // Called last, once the files and the opened conversations have been put to the new side; the
    // callback may be empty.
    if (m_followed)
        m_followed();
    return true;
}
