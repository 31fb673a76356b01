/*
 * Holds one conversation as a header message without its nodes plus a tree of alternating links
 * and nodes, and turns the two back into one message for saving, renaming and recovery. Content
 * comes in through setOpened() or setNew(), which both run open() and then settle path and ids. An
 * edit takes the old state, changes header, message or tree, and pushes a command; commands put
 * states back through putHeader(), putMessage() and swapShape(). Structural changes go through
 * insert(), take() or reset(), which pair the signals around each change. A save runs planSave()
 * and write(), and afterSave() follows on the saved signal.
 */
#include "conversationdocument.h"

#include "contentfile.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "conversationcommands.h"
#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "conversationtreeshape.h"
#include "documentfilewriter.h"
#include "fileoperations.h"
#include "plainfilename.h"
#include "ruravor.pb.h"
#include "stringconversion.h"

#include <algorithm>
#include <google/protobuf/util/message_differencer.h>
#include <utility>

#include <QDir>
#include <QFileInfo>

namespace {

// Built once on first use, so the reference handed out stays valid for the rest of the run.
// restoreParts() compares against the same string that recoveryParts() writes.
const QString &typeName()
{
    static const QString name =
        QString::fromStdString(ruravor::Conversation::descriptor()->full_name());
    return name;
}

// New() gives an empty message of the same concrete type as its source, so one function serves
// node and link messages alike.
std::unique_ptr<google::protobuf::Message> copyOf(const google::protobuf::Message &message)
{
    std::unique_ptr<google::protobuf::Message> copy(message.New());
    copy->CopyFrom(message);
    return copy;
}

// Gives shared ownership of an item known by plain pointer, so that a step can keep it alive after
// it has left the tree. The item must already be owned by a shared pointer; null stays null.
std::shared_ptr<ConversationItem> held(ConversationItem *item)
{
    return item ? item->shared_from_this() : nullptr;
}

} // namespace

// One change of the tree's shape: the shape before it is taken when it starts, and the step
// is pushed once the change is made.
class ConversationShapeStep
{
public:
    // Construct it before touching the tree, since the shape is captured here. If the change then
    // fails, letting the object go without push() leaves the undo stack as it was.
    ConversationShapeStep(ConversationDocument *document, const QString &text,
                          ConversationItem *concerned)
        : m_document(document)
        , m_text(text)
        , m_before(ConversationTreeShape::capture(document->m_tree.root()))
        , m_concerned(held(concerned))
    {
    }

    // Call it once at most: the captured shape is moved into the command. concernedAfter is the
    // item to show once the step is made, null when the step took that item away.
    void push(ConversationItem *concernedAfter)
    {
        m_document->push(new ConversationShapeCommand(m_document, m_text, std::move(m_before),
                                                      m_concerned, held(concernedAfter)));
        m_document->noteChanged();
    }

private:
    ConversationDocument *m_document;
    QString m_text;
    ConversationTreeShape m_before;
    std::shared_ptr<ConversationItem> m_concerned;
};

ConversationDocument::ConversationDocument(QObject *parent)
    : Document(tr("Conversation"), parent)
    , m_header(std::make_unique<ruravor::Conversation>())
{
    // Makes the id just saved the file's id and cleans up after the write; see afterSave().
    connect(this, &Document::saved, this, &ConversationDocument::afterSave);
    // A file with a name of its own is known by it, wherever a rename (or its undo) takes it.
    connect(this, &Document::fileNameChanged, this, [this](const QString &path) {
        // Nothing to follow where the object id names the file, where there is no path, or where
        // the name is unchanged, as when only the folder or the ending differs.
        if (m_separateId.isEmpty() || path.isEmpty() || fileBase(path) == m_separateId)
            return;
        m_separateId = fileBase(path);
        // Both ids move together, so that id() equals m_fileId and the next save does not take the
        // new name for a rename still to be made.
        m_fileId = m_separateId;
        emit headerChanged();
    });
}

ConversationDocument::~ConversationDocument()
{
    // The steps hold items: they go while the tree they belong to still stands.
    undoStack()->clear();
}

// "data/act2.draft.convo.bytes" gives "act2.draft", in whatever letter case the ending is written.
// Other endings lose only what follows the last dot, so "act2.draft.txt" gives "act2.draft" too.
QString ConversationDocument::fileBase(const QString &path)
{
    // Everything before the type's ending names the conversation's file: "act1.intro" is not
    // "act1", and "act2.draft" keeps its own file.
    QString name = QFileInfo(path).fileName();
    for (const QLatin1String ending :
         { QLatin1String(".convo.txt"), QLatin1String(".convo.bytes") }) {
        if (name.endsWith(ending, Qt::CaseInsensitive)) {
            name.chop(ending.size());
            return name;
        }
    }
    return QFileInfo(path).completeBaseName();
}

// Reads and parses before anything of the document is touched, so a failure leaves the
// conversation as it was. why must point to a string, as it is written without a check.
bool ConversationDocument::load(const QString &path, QString *why)
{
    const QString clean = QDir::cleanPath(path);
    std::unique_ptr<google::protobuf::Message> read(LoadProtobufFile(
        clean, ruravor::Conversation::descriptor(), ContentPackRegistry()->value(packId())));
    if (!read) {
        const QString reason = LastParseError();
        *why = reason.isEmpty() ? tr("%1 could not be read").arg(QDir::toNativeSeparators(clean))
                                : reason;
        return false;
    }
    // The cast holds because the loader was given the descriptor of this very type.
    setOpened(*static_cast<ruravor::Conversation *>(read.get()), clean, fileBase(clean));
    return true;
}

// Replaces the whole content and drops the undo history. It leaves the file path, m_openedId and
// the never saved mark to setOpened() and setNew(), which must set them after this call.
void ConversationDocument::open(ruravor::Conversation &content)
{
    ConversationTreeBuilder builder(content);
    std::shared_ptr<ConversationLinkItem> root = builder.build();
    // Read only after build(), which is what fills it in.
    m_damage = builder.damage;
    undoStack()->clear();
    // An empty stack is left as it was by clear(): one marked unsaved stays so otherwise.
    undoStack()->setClean();
    *m_header = ConversationWithoutTree(&content);
    m_separateId.clear();
    // Must follow the clearing of m_separateId, as id() would otherwise still give the name of the
    // previous file. Here it gives the object id.
    m_fileId = id();
    // A tree put aside by a recovery belongs to the old content; kept, it could come back in a
    // later restoreParts() whose bytes happen to match.
    m_asideRoot.reset();
    m_asideHeader.reset();
    m_asideBytes.clear();
    reset([&] { m_tree.setRoot(std::move(root)); });
    emit headerChanged();
}

// Opening "act1_old.convo.txt" whose object id is "act1" makes id() "act1_old" and leaves
// objectId() "act1". With equal names m_separateId stays empty and the object id serves for both.
void ConversationDocument::setOpened(ruravor::Conversation &content, const QString &path,
                                     const QString &openedId)
{
    open(content);
    m_openedId = openedId;
    // A file named otherwise than its object id keeps both: the name is the id shown.
    if (!openedId.isEmpty() && openedId != objectId()) {
        // Set after open(), which clears it, and before setFilePath(), so that the handler of
        // fileNameChanged finds the name already matching.
        m_separateId = openedId;
        m_fileId = openedId;
        // Shown by its name, not the object id the header showed while it was read.
        emit headerChanged();
    }
    setFilePath(path);
    if (!path.isEmpty())
        recordFile(path);
    setNeverSaved(false);
    noteChanged();
}

// m_openedId stays empty, which makes saveTarget() name the file by the current id. The path is
// recorded with an empty stamp, unlike in setOpened().
void ConversationDocument::setNew(ruravor::Conversation &content, const QString &path)
{
    open(content);
    m_openedId.clear();
    setFilePath(path);
    if (!path.isEmpty())
        recordFile(path, FileStamp());
    setNeverSaved(true);
    noteChanged();
}

QString ConversationDocument::name() const
{
    return FromStdString(m_header->ui_name());
}

QString ConversationDocument::id() const
{
    return m_separateId.isEmpty() ? objectId() : m_separateId;
}

QString ConversationDocument::objectId() const
{
    return FromStdString(m_header->idref().id());
}

// With a separate file name only that name changes: typing "act3" where the file is "act1_old" and
// the object id "act1" leaves the object id "act1". Otherwise the object id itself changes.
void ConversationDocument::putId(const QString &id)
{
    if (m_separateId.isEmpty())
        m_header->mutable_idref()->set_id(ToStdString(id));
    else
        m_separateId = id;
}

// Falls back from the name to the id, and to a fixed text when both are empty.
QString ConversationDocument::displayName() const
{
    QString shown = name();
    if (shown.isEmpty())
        shown = id();
    return shown.isEmpty() ? tr("New Conversation") : shown;
}

// back is true when the rename is undone, and old and new then change places.
void ConversationDocument::followOwnRename(const ContentRenameRecord &record, bool back)
{
    const QString fromObjectId = back ? record.newObjectId : record.oldObjectId;
    const QString toObjectId = back ? record.oldObjectId : record.newObjectId;
    Document::followOwnRename(record, back);
    // The file holds the new names now: a save stays in it rather than renaming again.
    if (!fromObjectId.isEmpty() && m_fileId == fromObjectId)
        m_fileId = toObjectId;
    // Read from filePath() after the base class has followed the rename. It stays empty for a
    // conversation that was never opened from a file.
    if (!m_openedId.isEmpty())
        m_openedId = fileBase(filePath());
}

// Builds a fresh message from the header and the tree at every call, so changing the result does
// not touch the document.
ruravor::Conversation ConversationDocument::conversation() const
{
    ruravor::Conversation out(*m_header);
    WriteConversationTree(rootNode(), &out);
    return out;
}

// For a file "act1.convo.txt" of this pack, an unchanged id gives base "act1" and the id "act2"
// gives "act2" in the same folder. Opened from another pack as "act1", it becomes "act1" under
// data/convos here. The ending follows binary, not the form of the present file.
QString ConversationDocument::saveTarget(const QString &packRoot, bool binary) const
{
    const QString own = filePath();
    const bool ownInPack = SavePlan::liesInPack(own, packRoot);
    const bool idChanged = id() != m_fileId;
    // Without a new id the conversation stays in its file, whatever that file is named; a
    // rename goes where the file lies. A new conversation, or a local copy of another pack's,
    // goes into the conversation folder; a copy keeps the name of the file it copies, so that
    // it stands in for that file.
    const QString folder = ownInPack ? QFileInfo(own).absolutePath() + QLatin1Char('/')
                                     : packRoot + QStringLiteral("/data/convos/");
    QString base = id();
    if (!idChanged && ownInPack)
        base = fileBase(own);
    else if (!idChanged && !m_openedId.isEmpty())
        base = m_openedId;
    return folder + base + QStringLiteral(".convo") + DataFileExtension(binary);
}

SavePlan ConversationDocument::planSave(const SavePlan::Pack &pack, const QString &asked) const
{
    SavePlan plan = Document::planSave(pack, asked);
    const QString id = this->id();
    // Checked before the id goes into a path: a refused id ends the planning with no target of
    // this conversation worked out.
    if (plan.refuseUnplainIdentifier(id, kind()))
        return plan;
    const QString own = filePath();
    const bool ownInPack = SavePlan::liesInPack(own, pack.path);
    const bool idChanged = id != m_fileId;
    plan.target = QDir::cleanPath(saveTarget(pack.path, pack.binary));
    const QString base = fileBase(plan.target);
    plan.what = tr("the Conversation \"%1\"").arg(base);
    plan.replaceTitle = tr("Replace Conversation");
    // Anything that builds to the same output (another letter case, form or type), or owns the
    // name in another pack, another conversation's file of the id included; the own file,
    // under any spelling, is not listed.
    plan.conflicts = ContentIndex::instance()->conflictsForWrite(
        plan.target, ruravor::Conversation::descriptor(), base, own);
    // A rename needs both a file on disk and a valid index entry for it. Without either, the new
    // id is planned as a plain write to the new target, and the code below goes on.
    if (idChanged && ownInPack && QFileInfo(own).isFile()
        && ContentIndex::instance()->entryForPath(own).isValid()) {
        // The plan returns with its conflicts untouched, as keepConflictsOfPack() is meant for a
        // save back into the own file.
        plan.renameTo = base;
        return plan;
    }
    // Saved back to its own file, a conversation that overrides another pack's was made so
    // before.
    const bool ownTarget = !own.isEmpty()
        && (IsSameFile(own, plan.target) || (ownInPack && !idChanged && fileBase(own) == base));
    // The base name comparison covers a change of form: "act1.convo.txt" saved as binary has
    // another path but is still the own file.
    if (ownTarget && ownInPack)
        plan.keepConflictsOfPack(pack.id);
    return plan;
}

std::unique_ptr<google::protobuf::Message> ConversationDocument::contentForRename() const
{
    return std::make_unique<ruravor::Conversation>(conversation());
}

// Goes through load() and open(), so a successful reload clears the undo history and works out the
// ids anew from the file's name and object id.
bool ConversationDocument::reload(QString *why)
{
    return load(filePath(), why);
}

// Moves the message out, so a second call before the next write() gives null.
std::unique_ptr<ruravor::Conversation> ConversationDocument::takeSaved()
{
    return std::move(m_written);
}

// --- Commands ---

void ConversationDocument::setHeader(const QString &name, const QString &id, bool typingName)
{
    const QString nameBefore = this->name();
    const QString idBefore = this->id();
    // Comparing with the state before the change keeps a repeated signal from a text field from
    // adding an empty step.
    if (name == nameBefore && id == idBefore)
        return;
    m_header->set_ui_name(ToStdString(name));
    putId(id);
    push(new ConversationHeaderCommand(
        this, typingName ? tr("Rename Conversation") : tr("Change Conversation ID"),
        typingName ? NameMerge : IdMerge, nameBefore, idBefore, name, id));
    emit headerChanged();
    noteChanged();
}

// change works on the live message, and its result is compared with a copy taken before. A change
// that ends in equal content leaves no step and sends no signal. Both states go into the command
// as copies, so later edits cannot alter them.
void ConversationDocument::editItem(ConversationItem *item, const QString &text,
                                    const std::function<void(google::protobuf::Message *)> &change,
                                    int mergeId)
{
    google::protobuf::Message *message = item ? item->message() : nullptr;
    if (!message)
        return;
    std::unique_ptr<google::protobuf::Message> before = copyOf(*message);
    change(message);
    if (google::protobuf::util::MessageDifferencer::Equals(*before, *message))
        return;
    std::vector<ConversationItemCommand::Change> changes;
    changes.push_back({ held(item), std::move(before), copyOf(*message) });
    push(new ConversationItemCommand(this, text, mergeId, std::move(changes)));
    emit itemChanged(item);
    noteChanged();
}

// edit returns how many places it changed in a message, and must return 0 only when it changed
// none: the message is recorded for undo on a nonzero result. Two messages with 2 and 1 places
// give one step holding two changes, and the result 3.
int ConversationDocument::editEverywhere(
    const QString &text, const std::function<int(google::protobuf::Message *)> &edit)
{
    // Every item of the tree once: a reference shares its node's message.
    int count = 0;
    std::vector<ConversationItemCommand::Change> changes;
    ConversationTree::walk(m_tree.root().get(), [&](const ConversationItem *at) {
        const ConversationNodeItem *node = AsNodeItem(at);
        google::protobuf::Message *message = at->message();
        if (!message || (node && node->isReference()))
            return true;
        std::unique_ptr<google::protobuf::Message> before = copyOf(*message);
        if (const int changed = edit(message)) {
            count += changed;
            changes.push_back(
                { held(const_cast<ConversationItem *>(at)), std::move(before), copyOf(*message) });
        }
        return true;
    });
    if (changes.empty())
        return 0;
    // The items are noted before the list is moved into the command, since changes can no longer
    // be read after that.
    std::vector<ConversationItem *> changed;
    for (const ConversationItemCommand::Change &change : changes)
        changed.push_back(change.item.get());
    // The merge id -1 keeps the step apart from its neighbours, as Qt does not merge commands with
    // that id.
    push(new ConversationItemCommand(this, text, -1, std::move(changes)));
    for (ConversationItem *item : changed)
        emit itemChanged(item);
    noteChanged();
    return count;
}

int ConversationDocument::renameNames(const QString &text, const QString &suffix,
                                      const QString &oldIdentifier, const QString &newIdentifier,
                                      const QString &packId, bool unqualified)
{
    return editEverywhere(text, [&](google::protobuf::Message *message) {
        return ContentIndex::replaceReferences(message, suffix, oldIdentifier, newIdentifier,
                                               packId, unqualified);
    });
}

int ConversationDocument::renameObjectIds(const QString &text, const QString &suffix,
                                          const QString &oldId, const QString &newId)
{
    return editEverywhere(text, [&](google::protobuf::Message *message) {
        return ContentRename::replaceObjectIds(message, suffix, oldId, newId);
    });
}

// Adds the item as the parent's last row: a node with 3 links announces row 3, a link without a
// target row 0. The row is worked out before attach(), while the count is still the old one. No
// step is pushed here; callers do that.
void ConversationDocument::insert(ConversationItem *parent,
                                  const std::shared_ptr<ConversationItem> &item)
{
    const ConversationNodeItem *node = AsNodeItem(parent);
    const int row = node ? int(node->links.size()) : 0;
    emit rowsAboutToBeInserted(parent, row, row);
    ConversationTree::attach(parent, item);
    m_tree.shapeChanged();
    emit rowsInserted(parent, row, row);
}

// Removes the item with its branch and hands over ownership, so the branch lives on only if the
// caller or a step keeps it. Null means that nothing changed and no signal was sent. No step is
// pushed here.
std::shared_ptr<ConversationItem> ConversationDocument::take(ConversationItem *item)
{
    ConversationItem *parent = nullptr;
    int row = 0;
    if (const ConversationNodeItem *node = AsNodeItem(item)) {
        parent = node->parentLink;
        // The link must also point back at this node; a node that merely names a link as its
        // parent is not a row of it.
        if (!parent || node->parentLink->target.get() != node)
            return nullptr;
    } else if (const ConversationLinkItem *link = AsLinkItem(item)) {
        parent = link->parentNode;
        row = ConversationTree::rowOf(link);
        if (row < 0)
            return nullptr;
    }
    if (!parent)
        return nullptr;
    emit rowsAboutToBeRemoved(parent, row, row);
    std::shared_ptr<ConversationItem> taken = ConversationTree::detach(item);
    m_tree.shapeChanged();
    emit rowsRemoved(parent, row, row);
    return taken;
}

// For changes that single row signals cannot describe. The change runs at once, between the two
// signals, so views must not hold on to rows across it.
void ConversationDocument::reset(const std::function<void()> &change)
{
    emit treeAboutToBeReset();
    change();
    m_tree.shapeChanged();
    emit treeReset();
}

// What gets added depends on the parent: a node receives a link, and a link without a target
// receives a node. The invisible root link is refused even when it is empty.
bool ConversationDocument::addItem(ConversationItem *parent, const QString &text)
{
    if (!m_tree.containsItem(parent, m_tree.root().get()))
        return false;
    if (ConversationNodeItem *node = AsNodeItem(parent)) {
        // References stand for a node shown elsewhere: links belong there.
        if (node->isReference() || node->unresolved || !node->parentLink)
            return false;
        ConversationShapeStep step(this, text, parent);
        insert(node, ConversationTree::newLink());
        step.push(parent);
        return true;
    }
    ConversationLinkItem *link = AsLinkItem(parent);
    if (!link || link->target || link == m_tree.root().get())
        return false;
    ConversationShapeStep step(this, text, parent);
    insert(link, m_tree.newNode());
    step.push(parent);
    return true;
}

// The root node and the invisible root link cannot be removed, nor can an item that is no longer
// in the tree.
bool ConversationDocument::removeItem(ConversationItem *item, const QString &text)
{
    if (!item || item == rootNode() || item == m_tree.root().get()
        || !m_tree.containsItem(item, m_tree.root().get()))
        return false;
    ConversationShapeStep step(this, text, item);
    // When nothing could be taken out, the captured shape is dropped and no step appears.
    if (!take(item))
        return false;
    step.push(nullptr);
    return true;
}

std::shared_ptr<ConversationItem> ConversationDocument::copy(ConversationItem *item)
{
    m_tree.clipboardFromCut = false;
    if (ConversationNodeItem *node = AsNodeItem(item); node && node->node) {
        auto copy = std::static_pointer_cast<ConversationNodeItem>(m_tree.copyBranch(node, false));
        // Remembers which node the copy was made from; a copied link carries no such mark at this
        // point.
        copy->copiedFrom = std::static_pointer_cast<ConversationNodeItem>(node->shared_from_this());
        return copy;
    }
    if (ConversationLinkItem *link = AsLinkItem(item); link && link->link)
        return m_tree.copyBranch(link, false);
    return nullptr;
}

// Unlike copy() this changes the tree, and it is one step. The clipboard gets a copy while the
// step keeps the original, so undo can bring back the same items.
std::shared_ptr<ConversationItem> ConversationDocument::cut(ConversationItem *item)
{
    const ConversationNodeItem *node = AsNodeItem(item);
    const ConversationLinkItem *link = AsLinkItem(item);
    if (!(node && node->node) && !(link && link->link))
        return nullptr;
    ConversationShapeStep step(this, tr("Cut"), item);
    // Taken out before it is copied, the branch leaves its ids free: the copy keeps them.
    const std::shared_ptr<ConversationItem> taken = take(item);
    if (!taken)
        return nullptr;
    std::shared_ptr<ConversationItem> copy = m_tree.copyBranch(taken.get(), false);
    m_tree.clipboardFromCut = true;
    step.push(nullptr);
    return copy;
}

// Tests first that the clipboard item fits the parent, then that the parent is still in the tree.
// The copy is made while clipboardFromCut still tells whether this is the first paste after a cut.
bool ConversationDocument::paste(ConversationItem *parent, const ConversationItem *clipboardItem)
{
    if (!m_tree.canPaste(parent, clipboardItem)
        || !m_tree.containsItem(parent, m_tree.root().get()))
        return false;
    ConversationShapeStep step(this, tr("Paste"), parent);
    insert(parent, m_tree.pasteCopy(clipboardItem));
    // A further paste is a copy of its own: references follow the first.
    m_tree.clipboardFromCut = false;
    step.push(parent);
    return true;
}

bool ConversationDocument::pasteAsLink(ConversationItem *parent,
                                       const ConversationNodeItem *clipboardItem)
{
    if (!m_tree.canPasteAsLink(parent, clipboardItem)
        || !m_tree.containsItem(parent, m_tree.root().get()))
        return false;
    ConversationShapeStep step(this, tr("Paste As Link"), parent);
    // Decides between the two outcomes: a node found in the tree gets a reference, and none found
    // means pasting the node itself.
    const std::shared_ptr<ConversationNodeItem> real = m_tree.standsFor(clipboardItem);
    if (real) {
        // A reference shares its node's message, so it shows the node as it is now.
        auto item = std::make_shared<ConversationNodeItem>(real->node);
        item->reference = real;
        insert(parent, item);
    } else {
        // A node that Cut took out stands for no node of the tree: it comes back whole, with
        // its id, its links and its scripts, and the references to it follow it.
        insert(parent, m_tree.pasteCopy(clipboardItem));
        m_tree.clipboardFromCut = false;
    }
    step.push(parent);
    return true;
}

bool ConversationDocument::moveLink(ConversationLinkItem *link, int toRow)
{
    ConversationNodeItem *parent = link ? link->parentNode : nullptr;
    const int fromRow = ConversationTree::rowOf(link);
    // toRow is the row the link ends up in, from 0 to the number of links less one. Moving a link
    // to its own row is refused, so it makes no step.
    if (!parent || fromRow < 0 || toRow < 0 || toRow >= parent->links.size() || toRow == fromRow)
        return false;
    // Shape and order are both taken before the move, since the command needs the state to go back
    // to.
    ConversationTreeShape before = ConversationTreeShape::capture(m_tree.root());
    QList<ConversationLinkItem *> order;
    for (const std::shared_ptr<ConversationLinkItem> &each : parent->links)
        order.append(each.get());
    // to is the final row: moving row 0 of A, B, C to 2 gives B, C, A. A view passing this on to
    // Qt's beginMoveRows() has to give 3 there, as Qt counts the row before which the item is
    // placed.
    emit linkAboutToBeMoved(parent, fromRow, toRow);
    parent->links.move(fromRow, toRow);
    m_tree.shapeChanged();
    emit linkMoved(parent, fromRow, toRow);
    push(new ConversationMoveCommand(
        this, tr("Move Link"), std::move(before), held(link),
        std::static_pointer_cast<ConversationNodeItem>(parent->shared_from_this()),
        std::move(order), MoveMerge));
    noteChanged();
    return true;
}

// Turns node with links a and b into node, new link, new node, and then a and b.
bool ConversationDocument::insertContinue(ConversationNodeItem *node)
{
    if (!node || node->isReference() || node->unresolved || !node->parentLink
        || !m_tree.containsItem(node, m_tree.root().get()))
        return false;
    ConversationShapeStep step(this, tr("Insert Continue"), node);
    // Emptying node->links first leaves the new link as its only row; attached before that, it
    // would be moved below the new node along with the others.
    reset([&] {
        // The links move whole, with their ids and branches, below the new node.
        const QList<std::shared_ptr<ConversationLinkItem>> moved = std::exchange(node->links, {});
        std::shared_ptr<ConversationLinkItem> link = ConversationTree::newLink();
        std::shared_ptr<ConversationNodeItem> next = m_tree.newNode();
        ConversationTree::attach(node, link);
        ConversationTree::attach(link.get(), next);
        for (const std::shared_ptr<ConversationLinkItem> &each : moved)
            ConversationTree::attach(next.get(), each);
    });
    step.push(node);
    return true;
}

// A node with links a and b below parent P disappears together with its own link, and a and b
// become links of P.
bool ConversationDocument::removeContinue(ConversationNodeItem *node)
{
    ConversationLinkItem *link = node ? node->parentLink : nullptr;
    ConversationNodeItem *parent = link ? link->parentNode : nullptr;
    if (!node || !node->node || node->isReference() || !parent
        || !m_tree.containsItem(node, m_tree.root().get()))
        return false;
    ConversationShapeStep step(this, tr("Remove Continue"), node);
    reset([&] {
        // Holding the detached link keeps it and the node it leads to in place while the node's
        // links are handed to the parent.
        const std::shared_ptr<ConversationItem> gone = ConversationTree::detach(link);
        const QList<std::shared_ptr<ConversationLinkItem>> moved = std::exchange(node->links, {});
        for (const std::shared_ptr<ConversationLinkItem> &each : moved)
            ConversationTree::attach(parent, each);
    });
    step.push(nullptr);
    return true;
}

// --- The commands' side ---

void ConversationDocument::putHeader(const QString &name, const QString &id)
{
    m_header->set_ui_name(ToStdString(name));
    putId(id);
    emit headerChanged();
}

// Copies into the existing message instead of replacing it, so references that share the message
// show the restored content as well.
void ConversationDocument::putMessage(ConversationItem *item,
                                      const google::protobuf::Message &message)
{
    if (google::protobuf::Message *own = item ? item->message() : nullptr) {
        own->CopyFrom(message);
        emit itemChanged(item);
    }
}

// Serves undo and redo alike: each call exchanges the tree's shape with the stored one, so calling
// again with the same shape takes the first call back.
void ConversationDocument::swapShape(ConversationTreeShape &shape, ConversationItem *concerned)
{
    // Captured before apply() changes the tree; it becomes the shape for the opposite direction.
    ConversationTreeShape now = ConversationTreeShape::capture(m_tree.root());
    // A cut taken back or done again leaves nothing to carry references along.
    m_tree.clipboardFromCut = false;
    m_tree.clearCopyMap(false);
    reset([&] { shape.apply(m_tree.root()); });
    shape = std::move(now);
    emit stepTaken(concerned);
}

// --- Saving and recovery ---

void ConversationDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    auto out = std::make_unique<ruravor::Conversation>(*m_header);
    std::vector<std::shared_ptr<ConversationLinkItem>> ended;
    WriteConversationTree(rootNode(), out.get(), &ended);
    // Everything but a path ending in ".bytes" is written as text.
    writer.add(mainPath, *out, !mainPath.endsWith(QLatin1String(".bytes"), Qt::CaseInsensitive));
    // Kept for afterSave(), which acts on it once the save is reported. A write that is not
    // followed by that signal leaves the tree unchanged, and the next write replaces the list.
    m_ended = std::move(ended);
    m_written = std::move(out);
}

// Runs on the saved signal. From here id() equals m_fileId, so no rename is pending, and the copy
// maps and the cut mark are dropped.
void ConversationDocument::afterSave()
{
    m_fileId = id();
    m_tree.clearCopyMap(false);
    m_tree.clearCopyMap(true);
    m_tree.clipboardFromCut = false;
    // What the save wrote as ending the dialogue ends it here too; the rest of the tree is
    // what was written, so the document stays as saved.
    for (const std::shared_ptr<ConversationLinkItem> &link : std::exchange(m_ended, {})) {
        // take() refuses a node whose parentLink is not this link; then only the link's pointer to
        // it is cleared. Neither way pushes a step, so the document does not count as changed.
        if (link->target && !take(link->target.get()))
            link->target.reset();
    }
}

// The partial encoding is used so that a message lacking required fields can still be kept;
// restoreParts() parses it in the same tolerant way.
QList<RecoveryPart> ConversationDocument::recoveryParts() const
{
    return { RecoverySource::part(
        typeName(), filePath(),
        QByteArray::fromStdString(conversation().SerializePartialAsString())) };
}

// Swaps the current state with the restored one. Going from A to B puts A's tree aside; restoring
// A then finds equal bytes and takes the same items back, with B put aside in turn. A wrong type
// or bytes that do not parse return false before any member has changed.
bool ConversationDocument::restoreParts(const QList<RecoveryPart> &parts, QString *why)
{
    if (parts.isEmpty() || parts.first().typeName != typeName()) {
        *why = tr("the copy holds no conversation");
        return false;
    }
    const QByteArray bytes = parts.first().lead + parts.first().bytes;
    std::shared_ptr<ConversationLinkItem> root;
    std::unique_ptr<ruravor::Conversation> header;
    if (m_asideRoot && bytes == m_asideBytes) {
        root = std::move(m_asideRoot);
        header = std::move(m_asideHeader);
    } else {
        ruravor::Conversation read;
        if (!read.ParsePartialFromArray(bytes.constData(), int(bytes.size()))) {
            *why = tr("the copy's conversation does not parse");
            return false;
        }
        root = ConversationTreeBuilder(read).build();
        header = std::make_unique<ruravor::Conversation>(ConversationWithoutTree(&read));
    }
    // Must come before header and tree are exchanged, as recoveryParts() encodes whatever the
    // document holds at that moment.
    m_asideBytes = recoveryParts().first().bytes;
    m_asideRoot = m_tree.root();
    m_asideHeader = std::exchange(m_header, std::move(header));
    reset([&] { m_tree.setRoot(std::move(root)); });
    emit headerChanged();
    return true;
}
