#include "conversationeditor.h"

#include "charactersheetlookup.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentwritequestion.h"
#include "conversationcommands.h"
#include "conversationdisplaytree.h"
#include "conversationlinkitem.h"
#include "conversationmodel.h"
#include "conversationnodeitem.h"
#include "conversationresources.h"
#include "editorwindow.h"
#include "fileoperations.h"
#include "objectid.h"
#include "plainfilename.h"
#include "propinstance.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "triggerdisplaytree.h"
#include "triggermodel.h"
#include "ui_conversationeditor.h"
#include "undoactions.h"
#include "windowhelpers.h"

#include <algorithm>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStyle>
#include <QToolButton>
#include <QUndoStack>

std::shared_ptr<ConversationItem> ConversationEditor::clipboard;
QList<ConversationEditor *> ConversationEditor::openEditors;

namespace {

const char *const GeometryGroup = "ConversationEdit";

// Node types by their row in the type list.
const ruravor::ConversationNodeType NodeTypes[] = {
    ruravor::ConversationNodeType_Simple,           ruravor::ConversationNodeType_GM_Voice,
    ruravor::ConversationNodeType_GM_Speaker_Voice, ruravor::ConversationNodeType_InputNumpad,
    ruravor::ConversationNodeType_InputKeyboard,
};

int nodeTypeRow(int type)
{
    for (int row = 0; row < 5; ++row) {
        if (NodeTypes[row] == type)
            return row;
    }
    return -1;
}

ConversationNodeItem *asNode(ConversationItem *item)
{
    return item && item->isNode() ? static_cast<ConversationNodeItem *>(item) : nullptr;
}

ConversationLinkItem *asLink(ConversationItem *item)
{
    return item && item->isLink() ? static_cast<ConversationLinkItem *>(item) : nullptr;
}

const ConversationNodeItem *asNode(const ConversationItem *item)
{
    return item && item->isNode() ? static_cast<const ConversationNodeItem *>(item) : nullptr;
}

const ConversationLinkItem *asLink(const ConversationItem *item)
{
    return item && item->isLink() ? static_cast<const ConversationLinkItem *>(item) : nullptr;
}

bool hasRows(const QStandardItem *category)
{
    return category && category->rowCount() > 0;
}

// Builds the item tree of a conversation message, depth first in the order of the roots and
// branches, without recursion. A damaged message (a link back into its own branch, an index
// past the nodes, a reference whose node is never built) is mended on the way and counted.
class TreeBuilder
{
public:
    // The conversation's nodes are lent out while each is copied; it is left as it was.
    explicit TreeBuilder(ruravor::Conversation &conversation)
        : conversation(conversation)
        // Links that name one node twice build it twice; past this many built nodes a
        // repeat becomes a reference, so a small file cannot make an unbounded tree.
        , budget(std::max(10000, 4 * conversation.nodes_size()))
    {
    }

    void build(ConversationNodeItem *root)
    {
        for (int i = conversation.roots_size() - 1; i >= 0; --i)
            stack.push_back({ root, &conversation.roots(i), -1 });
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            if (!step.link)
                onPath.remove(step.leavePosition);
            else
                addLink(step.parent, *step.link);
        }
        for (const Pending &pending : std::as_const(pendingByIndex)) {
            pending.item->unresolved = true;
            pending.link->clear_auxiliarylink();
            ++unresolved;
        }
    }

    bool damaged() const { return cycles || outOfRange || unresolved || repeated; }

    int cycles = 0;
    int outOfRange = 0;
    int unresolved = 0;
    int repeated = 0;

private:
    struct Step
    {
        ConversationNodeItem *parent;
        const ruravor::ConversationLink *link; // null: leave the node at leavePosition
        int leavePosition;
    };
    struct Pending
    {
        ConversationNodeItem *item;
        ruravor::ConversationLink *link;
    };

    // A copy of the node without its branches, which become link items of their own: copying
    // them only to drop them was much of a large tree's building.
    static std::shared_ptr<ruravor::ConversationNode>
    withoutBranches(ruravor::ConversationNode *node)
    {
        // The branches are lent out while the rest is copied, and put back whatever happens.
        struct Lent
        {
            explicit Lent(ruravor::ConversationNode *from)
                : from(from)
            {
                branches.Swap(from->mutable_branches());
            }
            ~Lent() { branches.Swap(from->mutable_branches()); }
            ruravor::ConversationNode *from;
            google::protobuf::RepeatedPtrField<ruravor::ConversationLink> branches;
        } lent(node);
        return std::make_shared<ruravor::ConversationNode>(*node);
    }

    static std::shared_ptr<ConversationNodeItem>
    referenceTo(ConversationLinkItem *link, const std::shared_ptr<ConversationNodeItem> &real)
    {
        auto item = std::make_shared<ConversationNodeItem>(real ? real->node : nullptr);
        item->reference = real;
        item->parentLink = link;
        link->target = item;
        return item;
    }

    void addLink(ConversationNodeItem *parent, const ruravor::ConversationLink &stored)
    {
        auto linkItem = std::make_shared<ConversationLinkItem>(
            std::make_unique<ruravor::ConversationLink>(stored));
        linkItem->parentNode = parent;
        parent->links.append(linkItem);
        ruravor::ConversationLink *message = linkItem->link.get();
        // An absent index reads as 0.
        const int next = message->nextnodeindex();
        if (next < 0)
            return;
        if (next >= conversation.nodes_size()) {
            ++outOfRange;
            message->clear_auxiliarylink();
            return;
        }
        if (message->auxiliarylink()) {
            if (const std::shared_ptr<ConversationNodeItem> found = byIndex.value(next)) {
                referenceTo(linkItem.get(), found);
                message->clear_auxiliarylink();
            } else {
                auto item = std::make_shared<ConversationNodeItem>(nullptr);
                item->parentLink = linkItem.get();
                linkItem->target = item;
                pendingByIndex.insert(next, { item.get(), message });
            }
            return;
        }
        if (const std::shared_ptr<ConversationNodeItem> ancestor = onPath.value(next)) {
            ++cycles;
            referenceTo(linkItem.get(), ancestor);
            return;
        }
        if (builtCount >= budget && builtAt.contains(next)) {
            ++repeated;
            referenceTo(linkItem.get(), builtAt.value(next));
            return;
        }
        const ruravor::ConversationNode &storedNode = conversation.nodes(next);
        auto copy = withoutBranches(conversation.mutable_nodes(next));
        auto node = std::make_shared<ConversationNodeItem>(std::move(copy));
        node->parentLink = linkItem.get();
        linkItem->target = node;
        ++builtCount;
        if (!builtAt.contains(next))
            builtAt.insert(next, node);
        const int index = storedNode.index();
        if (!byIndex.contains(index))
            byIndex.insert(index, node);
        const QList<Pending> waiting = pendingByIndex.values(index);
        pendingByIndex.remove(index);
        for (const Pending &pending : waiting) {
            pending.item->node = node->node;
            pending.item->reference = node;
            pending.link->clear_auxiliarylink();
        }
        onPath.insert(next, node);
        stack.push_back({ nullptr, nullptr, next });
        for (int i = storedNode.branches_size() - 1; i >= 0; --i)
            stack.push_back({ node.get(), &storedNode.branches(i), -1 });
    }

    ruravor::Conversation &conversation;
    const int budget;
    int builtCount = 0;
    std::vector<Step> stack;
    QHash<int, std::shared_ptr<ConversationNodeItem>> onPath; // by position in nodes
    QHash<int, std::shared_ptr<ConversationNodeItem>> builtAt; // first build, by position
    QHash<int, std::shared_ptr<ConversationNodeItem>> byIndex; // first build, by index field
    QMultiHash<int, Pending> pendingByIndex;
};

// Writes the tree into the message's nodes and roots: nodes in depth-first pre-order, each
// numbered by its position; links lead to those numbers; a link through a reference item is
// auxiliary. The tree itself is left as it is. Links written as ending the dialogue though
// the tree shows a row below them (a reference to a node the tree lacks) go into ended.
void writeTree(const ConversationNodeItem *rootNode, ruravor::Conversation *out,
               std::vector<std::shared_ptr<ConversationLinkItem>> *ended = nullptr)
{
    out->clear_nodes();
    out->clear_roots();
    QHash<const ConversationNodeItem *, int> written;
    QHash<const ConversationNodeItem *, QList<ruravor::ConversationLink *>> waiting;
    QHash<const ConversationNodeItem *, QList<const ConversationLinkItem *>> waitingItems;
    const auto endsHere = [ended](const ConversationLinkItem *item) {
        if (ended)
            ended->push_back(std::static_pointer_cast<ConversationLinkItem>(
                const_cast<ConversationLinkItem *>(item)->shared_from_this()));
    };
    struct Step
    {
        const ConversationLinkItem *item;
        ruravor::ConversationNode *parent;
    };
    std::vector<Step> stack;
    for (int i = rootNode->links.size() - 1; i >= 0; --i)
        stack.push_back({ rootNode->links.at(i).get(), nullptr });
    const auto endsDialogue = [](ruravor::ConversationLink *link) {
        link->set_nextnodeindex(-1);
        if (link->auxiliarylink())
            link->clear_auxiliarylink();
    };
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        ruravor::ConversationLink *link =
            step.parent ? step.parent->add_branches() : out->add_roots();
        if (step.item->link)
            *link = *step.item->link;
        endsDialogue(link);
        const TriggerModel *triggers = step.item->triggers.get();
        link->clear_conditions();
        link->clear_actions();
        if (triggers && hasRows(triggers->conditionsItem)) {
            std::unique_ptr<ruravor::TsBlock> block(triggers->toBlock(triggers->conditionsItem));
            link->mutable_conditions()->Swap(block.get());
        }
        if (triggers && hasRows(triggers->actionsItem)) {
            std::unique_ptr<ruravor::TsBlock> block(triggers->toBlock(triggers->actionsItem));
            link->mutable_actions()->Swap(block.get());
        }
        const ConversationNodeItem *target = step.item->target.get();
        if (!target)
            continue;
        if (target->unresolved) {
            endsHere(step.item);
            continue;
        }
        if (target->isReference()) {
            const std::shared_ptr<ConversationNodeItem> real = target->referencedItem();
            if (!real) {
                endsHere(step.item);
                continue;
            }
            const auto found = written.constFind(real.get());
            if (found != written.constEnd()) {
                link->set_nextnodeindex(*found);
                link->set_auxiliarylink(true);
            } else {
                waiting[real.get()].append(link);
                if (ended)
                    waitingItems[real.get()].append(step.item);
            }
            continue;
        }
        if (!target->node) {
            endsHere(step.item);
            continue;
        }
        ruravor::ConversationNode *node = out->add_nodes();
        *node = *target->node;
        node->clear_branches();
        const int index = out->nodes_size() - 1;
        node->set_index(index);
        node->clear_actions();
        if (target->triggers && hasRows(target->triggers->actionsItem)) {
            std::unique_ptr<ruravor::TsBlock> block(
                target->triggers->toBlock(target->triggers->actionsItem));
            node->mutable_actions()->Swap(block.get());
        }
        link->set_nextnodeindex(index);
        written.insert(target, index);
        for (ruravor::ConversationLink *pending : waiting.take(target)) {
            pending->set_nextnodeindex(index);
            pending->set_auxiliarylink(true);
        }
        waitingItems.remove(target);
        for (int i = target->links.size() - 1; i >= 0; --i)
            stack.push_back({ target->links.at(i).get(), node });
    }
    for (const QList<const ConversationLinkItem *> &items : std::as_const(waitingItems)) {
        for (const ConversationLinkItem *item : items)
            endsHere(item);
    }
}

// A copy of the message without its nodes and roots, which writeTree writes anew: copying
// thousands of nodes only to drop them was most of a save's copying.
ruravor::Conversation withoutTree(ruravor::Conversation *conversation)
{
    // The tree is lent out while the rest is copied, and put back whatever happens.
    struct Lent
    {
        explicit Lent(ruravor::Conversation *from)
            : from(from)
        {
            nodes.Swap(from->mutable_nodes());
            roots.Swap(from->mutable_roots());
        }
        ~Lent()
        {
            nodes.Swap(from->mutable_nodes());
            roots.Swap(from->mutable_roots());
        }
        ruravor::Conversation *from;
        google::protobuf::RepeatedPtrField<ruravor::ConversationNode> nodes;
        google::protobuf::RepeatedPtrField<ruravor::ConversationLink> roots;
    } lent(conversation);
    return ruravor::Conversation(*conversation);
}

// The conversation item of the pack read from that file, or null.
ContentPackItem *packItemOfFile(ContentPack *pack, const QString &path)
{
    if (!pack)
        return nullptr;
    const QString name = QFileInfo(path).fileName();
    for (ContentPackItem *item : pack->getItems(ruravor::Conversation::descriptor())) {
        if (!item->zipped && item->fileName.compare(name, Qt::CaseInsensitive) == 0
            && IsSameFile(item->getFilePath(), path))
            return item;
    }
    return nullptr;
}

// Removes the clipboard before the application's objects go; the items hold trigger models.
void releaseClipboard()
{
    ConversationEditor::clipboard.reset();
}

} // namespace

ConversationEditor::ConversationEditor(ruravor::Conversation *message, const QString &openedId,
                                       const QString &packId, QWidget *parent)
    : QDockWidget(parent)
    , ui(new Ui::ConversationEditor)
    , conversation(message)
    , openedId(openedId)
    , packId(packId)
{
    InitConversationResources();
    openEditors.append(this);
    // A rename of the open scene's names reaches the conversations open here.
    SceneDocument::editOpenConversation = &ConversationEditor::editOpenConversation;
    ui->setupUi(this);
    history = std::make_unique<QUndoStack>();
    history->setObjectName(QStringLiteral("conversationUndoStack"));
    createActions();
    // A closed editor is never shown again: it goes with everything it holds.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocus(Qt::OtherFocusReason);
    setFocusPolicy(Qt::WheelFocus);
    ui->dialogueTextEdit->installEventFilter(this);
    if (!conversation) {
        QMessageBox::warning(this, tr("Conversation Editor"), tr("Conversation Topic"),
                             QMessageBox::Ok);
        updateTitle();
        return;
    }
    fileId = FromStdString(conversation->idref().id());
    onDisk = std::make_unique<ruravor::Conversation>(*conversation);
    onDiskEncoding.clear();
    ConversationDisplayTree *tree = ui->nodesTreeView;
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->viewport()->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->installEventFilter(this);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, &ConversationEditor::showTreeMenu);
    connect(history.get(), &QUndoStack::cleanChanged, this, &ConversationEditor::updateTitle);
    loadConversation();
    watchScene();
    updateTitle();
    // Unsaved edits outlive a crash as a recovery copy.
    recovery = new RecoverySource(
        tr("Conversation"),
        [this] {
            ruravor::Conversation now = withoutTree(conversation.get());
            writeTree(rootNode, &now);
            recovery->setTitle(conversationName());
            recovery->setPack(this->packId, ContentPackRegistry()->value(this->packId).rootPath);
            return QList<RecoveryPart> { RecoverySource::part(
                QString::fromStdString(now.GetTypeName()),
                savedFile.isEmpty() ? openedFile : savedFile,
                QByteArray::fromStdString(now.SerializePartialAsString())) };
        },
        this);
    recovery->setModifiedCheck([this] { return isModified(); });
}

ConversationEditor *ConversationEditor::openRecovered(ruravor::Conversation *recovered,
                                                      const QString &file, const QString &packId)
{
    // The file's id is its name without ".convo" and the form's suffix.
    const QString id = file.isEmpty()
        ? QString()
        : QFileInfo(file).fileName().section(QLatin1String(".convo"), 0, 0);
    auto *editor = new ConversationEditor(recovered, id, packId, EditorWindow::dialogParent());
    editor->openedFile = file;
    // The editor compares against what a save would replace; without it, it stays modified.
    editor->onDisk.reset(file.isEmpty() || !QFileInfo(file).isFile()
                             ? nullptr
                             : LoadConversation(file, ContentPackRegistry()->value(packId)));
    editor->onDiskEncoding.clear();
    editor->modified = true;
    editor->updateTitle();
    editor->show();
    return editor;
}

ConversationEditor::~ConversationEditor()
{
    openEditors.removeOne(this);
    // The steps hold items and scripts: they go while the tree they belong to still stands.
    history->clear();
    unloadConversation();
    delete ui;
}

int ConversationEditor::editOpenConversation(
    const QString &id, const std::function<int(google::protobuf::Message *)> &edit)
{
    int changed = -1;
    for (ConversationEditor *editor : std::as_const(openEditors)) {
        if (!editor->conversation || !editor->rootNode)
            continue;
        if (FromStdString(editor->conversation->idref().id()) != id && editor->fileId != id)
            continue;
        changed = std::max(changed, 0) + editor->applyNameEdit(edit);
    }
    return changed;
}

int ConversationEditor::applyNameEdit(const std::function<int(google::protobuf::Message *)> &edit)
{
    // Every item of the tree once: a reference shares its node's message and has no scripts.
    int changed = 0;
    std::vector<ConversationLinkItem *> pending;
    for (const std::shared_ptr<ConversationLinkItem> &link : rootNode->links)
        pending.push_back(link.get());
    while (!pending.empty()) {
        ConversationLinkItem *link = pending.back();
        pending.pop_back();
        if (link->triggers) {
            for (ruravor::TsFunction *function : std::as_const(link->triggers->functions))
                changed += function ? edit(function) : 0;
        }
        ConversationNodeItem *node = link->target.get();
        if (!node || node->isReference())
            continue;
        if (node->triggers) {
            for (ruravor::TsFunction *function : std::as_const(node->triggers->functions))
                changed += function ? edit(function) : 0;
        }
        if (node->node && node->node->has_sourcewithtaginscene()) {
            // The speaker alone: the node's stored actions are the trigger model's.
            ruravor::ConversationNode speaker;
            speaker.set_sourcewithtaginscene(node->node->sourcewithtaginscene());
            if (const int renamed = edit(&speaker)) {
                node->node->set_sourcewithtaginscene(speaker.sourcewithtaginscene());
                changed += renamed;
            }
        }
        for (const std::shared_ptr<ConversationLinkItem> &next : node->links)
            pending.push_back(next.get());
    }
    if (changed > 0) {
        modified = true;
        updateTitle();
        // The shown scripts and rows show the new names.
        if (triggerItem)
            showTrigger(triggerItem.get());
        refreshSpeakers();
    }
    return changed;
}

void ConversationEditor::setClipboard(std::shared_ptr<ConversationItem> item)
{
    static const bool cleanupRegistered = [] {
        qAddPostRoutine(releaseClipboard);
        return true;
    }();
    Q_UNUSED(cleanupRegistered);
    clipboard = std::move(item);
    // What can be pasted changed for every editor.
    for (ConversationEditor *editor : std::as_const(openEditors)) {
        if (editor->model && editor->ui->nodesTreeView->currentIndex().isValid())
            editor->updatePasteButtons(editor->ui->nodesTreeView->currentIndex());
    }
}

bool ConversationEditor::openConversation(ContentPackItem *item)
{
    if (!item || item->type != ruravor::Conversation::descriptor() || !item->ensureLoaded())
        return false;
    auto *copy = new ruravor::Conversation;
    copy->CopyFrom(*item->message);
    auto *editor =
        new ConversationEditor(copy, item->id, item->packId, EditorWindow::dialogParent());
    if (!item->zipped) {
        editor->openedFile = item->getFilePath();
        editor->ownStamp = FileStamp::of(editor->openedFile);
    }
    editor->show();
    return false;
}

void ConversationEditor::loadConversation()
{
    model = new ConversationModel(this);
    ConversationDisplayTree *tree = ui->nodesTreeView;
    tree->setModel(model);
    tree->setIconSize(QSize(48, 16));

    showHeader();

    auto rootLink = std::make_shared<ConversationLinkItem>(nullptr);
    auto root = std::make_shared<ConversationNodeItem>(nullptr);
    root->parentLink = rootLink.get();
    rootLink->target = root;
    rootNode = root.get();
    TreeBuilder builder(*conversation);
    if (conversation->roots_size() == 0) {
        auto link =
            std::make_shared<ConversationLinkItem>(std::make_unique<ruravor::ConversationLink>());
        link->parentNode = rootNode;
        rootNode->links.append(link);
    } else {
        builder.build(rootNode);
    }
    model->setRootItem(rootLink);

    restoreLayout();
    expandAllNodes();
    loadItemEditors();

    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ConversationEditor::currentNodeChanged);
    // A link dragged to another place is a step of its own: the shape before the move is kept
    // for it.
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] {
        if (shapeDepth == 0)
            shapeBeforeMove = std::make_unique<ConversationTreeShape>(
                ConversationTreeShape::capture(model->rootItem));
    });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] {
        shapeTouched = true;
        if (!shapeBeforeMove || shapeDepth > 0)
            return;
        std::shared_ptr<ConversationItem> selected = sharedCurrent();
        history->push(new ConversationShapeCommand(
            this, tr("Move Link"), std::move(*shapeBeforeMove), selected, selected));
        shapeBeforeMove.reset();
    });
    for (const auto signal :
         { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(model, signal, this, [this] { shapeTouched = true; });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { shapeTouched = true; });
    // Scripts of an item taken out of the tree are not edited where nobody sees them.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (triggerItem && !model->indexFromItem(triggerItem.get()).isValid())
            showTrigger(nullptr);
    });
    modified = false;

    if (builder.damaged()) {
        QStringList mended;
        if (builder.cycles)
            mended << tr("%n link(s) led back into their own branch; they are shown as "
                         "references.",
                         nullptr, builder.cycles);
        if (builder.outOfRange)
            mended << tr("%n link(s) named nodes that do not exist; they end the dialogue.",
                         nullptr, builder.outOfRange);
        if (builder.unresolved)
            mended << tr("%n reference(s) named nodes that are never shown; they are marked "
                         "[BROKEN LINK] and end the dialogue when saved.",
                         nullptr, builder.unresolved);
        if (builder.repeated)
            mended << tr("%n link(s) repeated a node too often; they are shown as references.",
                         nullptr, builder.repeated);
        QMessageBox::warning(parentWidget(), tr("Damaged Conversation"),
                             tr("The conversation \"%1\" is damaged and was opened as far as it "
                                "could be read:\n\n%2\n\nSaving writes it as it is shown.")
                                 .arg(ui->idLineEdit->text(), mended.join(QLatin1Char('\n'))));
    }
}

void ConversationEditor::showHeader()
{
    ui->idLineEdit->setText(FromStdString(conversation->idref().id()));
    loadedName = FromStdString(conversation->ui_name());
    ui->nameLineEdit->setText(loadedName);
}

void ConversationEditor::restoreLayout()
{
    ui->splitter->setStretchFactor(0, 2);
    ui->splitter->setStretchFactor(1, 1);
    RestoreWindowGeometry(QString::fromLatin1(GeometryGroup), this);
}

void ConversationEditor::loadItemEditors()
{
    fillSpeakerChoices();

    placeholderTrigger =
        std::make_unique<TriggerModel>(nullptr, QString(), tr("Prerequisites to choose this Link:"),
                                       tr("Actions to perform:"), QString());
    triggerWidget = new SceneDataTrigger(placeholderTrigger.get(), true, this);
    ui->triggerPane->addWidget(triggerWidget);
    fitTriggerPane();
    // Nothing to edit until an item is chosen.
    triggerWidget->setEnabled(false);
    connect(triggerWidget, &SceneDataTrigger::triggerChanged, this, [this] {
        if (!triggerItem || !triggerItem->triggers || !shownScripts)
            return;
        std::unique_ptr<TriggerModel> now(TriggerModel::duplicate(triggerItem->triggers.get()));
        std::unique_ptr<TriggerModel> before = std::move(shownScripts);
        shownScripts.reset(TriggerModel::duplicate(now.get()));
        history->push(
            new ConversationScriptCommand(this, triggerItem, std::move(before), std::move(now)));
        repaintCurrentRow();
    });

    setStructureButtonsEnabled(false);
    setItemEditorsEnabled(false);
}

void ConversationEditor::fitTriggerPane()
{
    // The trigger editor shows the captions of links and nodes whole: the pane is at least as
    // wide as the longest of them needs, and the window wide enough for both panes.
    const std::unique_ptr<TriggerModel> link = ConversationLinkItem::emptyTriggers();
    const std::unique_ptr<TriggerModel> node = ConversationNodeItem::emptyTriggers();
    int caption = 0;
    const QFontMetrics metrics(triggerWidget->font());
    for (const TriggerModel *triggers : { placeholderTrigger.get(), link.get(), node.get() }) {
        for (const QString *text : { &triggers->eventsCaption, &triggers->conditionsCaption,
                                     &triggers->actionsCaption, &triggers->elseActionsCaption })
            caption = std::max(caption, metrics.horizontalAdvance(*text));
    }
    const QTreeView *view = triggerWidget->treeView();
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    triggerWidget->setMinimumWidth(caption + view->indentation() + icon + 4 * view->frameWidth()
                                   + 2 * style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing)
                                   + 12);
    const int wide = minimumSizeHint().width();
    if (width() < wide)
        resize(wide, height());
}

void ConversationEditor::unloadConversation()
{
    if (!model)
        return;
    unloadItemEditors();
    ConversationDisplayTree *tree = ui->nodesTreeView;
    QItemSelectionModel *selection = tree->selectionModel();
    tree->setModel(nullptr);
    delete selection;
    delete model;
    model = nullptr;
    rootNode = nullptr;
}

void ConversationEditor::unloadItemEditors()
{
    clearItemEditors();
    // The trigger editor lets go of the scripts it shows before they go.
    delete triggerWidget;
    triggerWidget = nullptr;
    triggerItem.reset();
    shownScripts.reset();
    placeholderTrigger.reset();
    sceneActors.clear();
    sceneTags.clear();
    speakerNames.clear();
    const QSignalBlocker blocker(ui->speakerSceneComboBox);
    ui->speakerSceneComboBox->clear();
}

void ConversationEditor::fillSpeakerChoices()
{
    QComboBox *box = ui->speakerSceneComboBox;
    const QSignalBlocker blocker(box);
    box->clear();
    speakerNames.clear();
    sceneActors.clear();
    sceneTags.clear();
    box->addItem(tr("Owner"));
    SceneDocument *scene =
        EditorWindow::instance() ? EditorWindow::instance()->getActiveScene() : nullptr;
    const int actorRows = scene && scene->actorsGroup ? scene->actorsGroup->rowCount() : 0;
    QHash<QString, QString> sheetNames; // one load per sheet, however many actors share it
    for (int row = 0; row < actorRows; ++row) {
        const PropInstance *actor = scene->getActorAt(row);
        if (!actor)
            continue;
        QString name;
        const ruravor::PropInstance *message = actor->instanceData;
        if (message && message->has_character_instance()) {
            const ruravor::CharacterInstance &instance = message->character_instance();
            name = FromStdString(instance.char_name());
            if (name.isEmpty() && instance.has_character_sheet_id()) {
                const QString sheet = FromStdString(instance.character_sheet_id());
                auto cached = sheetNames.constFind(sheet);
                if (cached == sheetNames.constEnd()) {
                    std::unique_ptr<ruravor::Character> loaded(loadCharacterSheetByName(sheet));
                    cached = sheetNames.insert(sheet,
                                               loaded && loaded->has_char_name()
                                                   ? FromStdString(loaded->char_name())
                                                   : QString());
                }
                name = *cached;
            }
        }
        box->addItem(name + QStringLiteral(" : ") + actor->displayName);
        speakerNames.append(name);
        sceneActors.append(message && message->has_idref()
                               ? QByteArray::fromStdString(message->idref().id())
                               : QByteArray());
    }
    const int tagRows = scene && scene->tagsGroup ? scene->tagsGroup->rowCount() : 0;
    for (int row = 0; row < tagRows; ++row) {
        const QString tag = scene->getTagAt(row);
        const QString text = QStringLiteral("[Tag] ") + tag;
        box->addItem(text);
        speakerNames.append(text);
        sceneTags.append(tag);
    }
    model->setSceneActors(sceneActors);
    model->setSpeakerNames(speakerNames);
}

void ConversationEditor::watchScene()
{
    SceneDocument *scene =
        EditorWindow::instance() ? EditorWindow::instance()->getActiveScene() : nullptr;
    if (!scene)
        return;
    // Reopening, replacing or clearing the scene frees its actors and fills the groups anew:
    // the lists follow once the scene has settled.
    const auto watch = [this](QAbstractItemModel *sceneModel, QStandardItem *group) {
        if (!sceneModel || !group)
            return;
        const auto ofGroup = [group](const QModelIndex &parent) {
            return parent == group->index();
        };
        const auto schedule = [this] {
            if (speakerRefreshPending)
                return;
            speakerRefreshPending = true;
            QMetaObject::invokeMethod(
                this, [this] { refreshSpeakers(); }, Qt::QueuedConnection);
        };
        connect(sceneModel, &QAbstractItemModel::rowsInserted, this,
                [=](const QModelIndex &parent) {
                    if (ofGroup(parent))
                        schedule();
                });
        connect(sceneModel, &QAbstractItemModel::rowsRemoved, this, [=](const QModelIndex &parent) {
            if (ofGroup(parent))
                schedule();
        });
        connect(sceneModel, &QAbstractItemModel::rowsMoved, this, schedule);
        connect(sceneModel, &QAbstractItemModel::modelReset, this, schedule);
        connect(sceneModel, &QAbstractItemModel::dataChanged, this,
                [=](const QModelIndex &topLeft) {
                    if (ofGroup(topLeft.parent()))
                        schedule();
                });
    };
    watch(scene->contentsModel, scene->actorsGroup);
    watch(scene->dataModel, scene->tagsGroup);
}

void ConversationEditor::refreshSpeakers()
{
    speakerRefreshPending = false;
    if (!model)
        return;
    fillSpeakerChoices();
    // The current node's speaker shows in the new list; the node keeps what it stores.
    ConversationNodeItem *node = asNode(currentItem());
    const QSignalBlocker blocker(ui->speakerSceneComboBox);
    if (node && node->node)
        ui->speakerSceneComboBox->setCurrentIndex(speakerRow(*node->node));
    else
        ui->speakerSceneComboBox->setCurrentIndex(-1);
    ui->nodesTreeView->viewport()->update();
}

int ConversationEditor::speakerRow(const ruravor::ConversationNode &message) const
{
    if (message.has_sourceinsceneref()) {
        const int position =
            sceneActors.indexOf(QByteArray::fromStdString(message.sourceinsceneref().id()));
        return position + 1; // none: the owner
    }
    if (message.has_sourcewithtaginscene()) {
        const int row = ui->speakerSceneComboBox->findText(
            QStringLiteral("[Tag] ") + FromStdString(message.sourcewithtaginscene()),
            Qt::MatchExactly | Qt::MatchCaseSensitive);
        return std::max(row, 0);
    }
    return 0;
}

void ConversationEditor::expandAllNodes()
{
    ui->nodesTreeView->reset();
    ui->nodesTreeView->expandAll();
}

ConversationItem *ConversationEditor::currentItem() const
{
    return model ? model->itemFromIndex(ui->nodesTreeView->currentIndex()) : nullptr;
}

void ConversationEditor::repaintCurrentRow()
{
    const QModelIndex current = ui->nodesTreeView->currentIndex();
    if (model && current.isValid())
        emit model->dataChanged(current, current);
}

bool ConversationEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The tag buttons write through the dialogue field: they follow its enabled state.
    if (watched == ui->dialogueTextEdit && event->type() == QEvent::EnabledChange) {
        const bool enabled = ui->dialogueTextEdit->isEnabled();
        for (QToolButton *button :
             { ui->addGMButton, ui->addSlashGMButton, ui->addCCButton, ui->addSlashCCButton })
            button->setEnabled(enabled);
    }
    // The tree would take Copy for the system clipboard: the editor's keys come first there.
    if (watched == ui->nodesTreeView
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && handleEditKey(static_cast<QKeyEvent *>(event), true))
        return true;
    return QDockWidget::eventFilter(watched, event);
}

bool ConversationEditor::event(QEvent *event)
{
    // A floating dock shares the main window's shortcuts (Ctrl+S saves the scene, Ctrl+X cuts
    // from the map): the editor claims its own keys while it has the focus. A text field with
    // the focus takes its editing keys first.
    if (ui && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && handleEditKey(static_cast<QKeyEvent *>(event), false))
        return true;
    return QDockWidget::event(event);
}

void ConversationEditor::createActions()
{
    const auto make = [this](const QString &text, const char *name, const QList<QKeySequence> &keys,
                             auto slot) {
        auto *action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    cutAction = make(tr("Cut"), "cutAction", QKeySequence::keyBindings(QKeySequence::Cut),
                     [this] { on_cutButton_clicked(); });
    copyAction = make(tr("Copy"), "copyAction", QKeySequence::keyBindings(QKeySequence::Copy),
                      [this] { on_copyButton_clicked(); });
    pasteAction = make(tr("Paste"), "pasteAction", QKeySequence::keyBindings(QKeySequence::Paste),
                       [this] { on_pasteButton_clicked(); });
    deleteAction = make(tr("Delete"), "deleteAction", { QKeySequence(Qt::Key_Delete) },
                        [this] { deleteCurrent(); });
    saveAction = make(tr("Save"), "saveAction", { ui->saveButton->shortcut() }, [this] {
        if (ui->saveButton->isEnabled())
            on_saveButton_clicked();
    });
    const UndoActions actions = MakeUndoActions(this, history.get());
    undoAction = actions.undo;
    redoAction = actions.redo;
    // Undo and Redo buttons after Save in the tool row.
    AddUndoButtons(ui->horizontalLayout_3, ui->saveButton, actions);
}

bool ConversationEditor::handleEditKey(QKeyEvent *key, bool inTree)
{
    const QKeySequence pressed(key->keyCombination());
    QAction *matched = nullptr;
    for (QAction *action :
         { cutAction, copyAction, pasteAction, deleteAction, saveAction, undoAction, redoAction }) {
        if (action && action->shortcuts().contains(pressed))
            matched = action;
    }
    if (!matched)
        return false;
    key->accept();
    // Delete removes nodes only from the tree; a text field with the focus took it before.
    if (matched == deleteAction && !inTree)
        return true;
    if (key->type() == QEvent::KeyPress) {
        syncActions();
        if (matched->isEnabled())
            matched->trigger();
    }
    return true;
}

void ConversationEditor::syncActions()
{
    if (!cutAction)
        return;
    cutAction->setEnabled(model && ui->cutButton->isEnabled());
    copyAction->setEnabled(model && ui->copyButton->isEnabled());
    pasteAction->setEnabled(model && ui->pasteButton->isEnabled());
    deleteAction->setEnabled(model && ui->removeItemButton->isEnabled());
}

void ConversationEditor::showTreeMenu(const QPoint &position)
{
    if (!model)
        return;
    ConversationDisplayTree *tree = ui->nodesTreeView;
    const QModelIndex index = tree->indexAt(position);
    if (index.isValid() && index != tree->currentIndex())
        tree->setCurrentIndex(index);
    syncActions();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("conversationTreeMenu"));
    menu.addActions({ cutAction, copyAction, pasteAction });
    menu.addSeparator();
    menu.addAction(deleteAction);
    menu.exec(tree->viewport()->mapToGlobal(position));
}

void ConversationEditor::setStructureButtonsEnabled(bool enabled)
{
    for (QToolButton *button : { ui->addItemButton, ui->removeItemButton, ui->insertContinueButton,
                                 ui->removeContinueButton, ui->cutButton, ui->copyButton,
                                 ui->pasteButton, ui->pasteAsLinkButton })
        button->setEnabled(enabled);
}

void ConversationEditor::setItemEditorsEnabled(bool enabled)
{
    for (QWidget *widget : std::initializer_list<QWidget *> {
             ui->dialogueTextEdit, ui->commentEdit, ui->nodeTypeLabel, ui->nodeTypeComboBox,
             ui->speakerSceneLabel, ui->speakerSceneComboBox, ui->hideUnavailableLabel,
             ui->hideUnavailableCheckBox, ui->onlyOnceLabel, ui->onlyOnceCheckBox,
             ui->maxInputLengthLabel, ui->maxInputLengthSpinBox, ui->inputBypassLabel,
             ui->inputBypassCheckBox })
        widget->setEnabled(enabled);
}

void ConversationEditor::switchOffLinkEditors()
{
    ui->hideUnavailableLabel->setEnabled(false);
    ui->hideUnavailableCheckBox->setChecked(false);
    ui->hideUnavailableCheckBox->setEnabled(false);
    ui->onlyOnceLabel->setEnabled(false);
    ui->onlyOnceCheckBox->setChecked(false);
    ui->onlyOnceCheckBox->setEnabled(false);
    ui->inputBypassLabel->setEnabled(false);
    ui->inputBypassCheckBox->setChecked(false);
    ui->inputBypassCheckBox->setEnabled(false);
}

void ConversationEditor::switchOffNodeEditors()
{
    ui->nodeTypeLabel->setEnabled(false);
    ui->nodeTypeComboBox->setCurrentIndex(-1);
    ui->nodeTypeComboBox->setEnabled(false);
    ui->speakerSceneLabel->setEnabled(false);
    ui->speakerSceneComboBox->setCurrentIndex(-1);
    ui->speakerSceneComboBox->setEnabled(false);
    ui->maxInputLengthLabel->setEnabled(false);
    ui->maxInputLengthSpinBox->setValue(0);
    ui->maxInputLengthSpinBox->setEnabled(false);
}

void ConversationEditor::showTrigger(ConversationItem *item)
{
    if (!triggerWidget)
        return;
    // The widget lets go of the scripts it shows before the item holding them may go.
    std::shared_ptr<ConversationItem> shown = item ? item->shared_from_this() : nullptr;
    triggerWidget->setTrigger(item ? item->triggerModel() : placeholderTrigger.get(), true);
    if (!item)
        triggerWidget->setEnabled(false);
    triggerItem.swap(shown);
    // What a script edit of this item changes from.
    shownScripts.reset(item ? TriggerModel::duplicate(item->triggers.get()) : nullptr);
}

void ConversationEditor::currentNodeChanged(const QModelIndex &current, const QModelIndex &)
{
    showItem(current);
}

void ConversationEditor::showItem(const QModelIndex &index)
{
    if (!model)
        return;
    ui->nodesTreeView->scrollTo(index);
    setStructureButtonsEnabled(true);
    setItemEditorsEnabled(true);
    if (triggerWidget)
        triggerWidget->setEnabled(true);
    updatePasteButtons(index);
    const QSignalBlocker b1(ui->dialogueTextEdit);
    const QSignalBlocker b2(ui->commentEdit);
    const QSignalBlocker b3(ui->speakerSceneComboBox);
    const QSignalBlocker b4(ui->nodeTypeComboBox);
    const QSignalBlocker b5(ui->hideUnavailableCheckBox);
    const QSignalBlocker b6(ui->onlyOnceCheckBox);
    const QSignalBlocker b7(ui->maxInputLengthSpinBox);
    const QSignalBlocker b8(ui->inputBypassCheckBox);

    ConversationItem *item = model->itemFromIndex(index);
    if (ConversationNodeItem *node = asNode(item)) {
        if (!node->node) {
            // The root row, or a reference that found no node.
            ui->removeItemButton->setEnabled(node->unresolved);
            ui->removeContinueButton->setEnabled(false);
            ui->cutButton->setEnabled(false);
            ui->copyButton->setEnabled(false);
            if (node->unresolved) {
                ui->addItemButton->setEnabled(false);
                ui->insertContinueButton->setEnabled(false);
            }
            ui->dialogueTextEdit->setPlainText(QString());
            ui->dialogueTextEdit->setEnabled(false);
            ui->commentEdit->clear();
            ui->commentEdit->setEnabled(false);
            switchOffNodeEditors();
            switchOffLinkEditors();
            // Nothing of the root row has scripts; the last ones shown stay while they are
            // still part of the tree.
            if (triggerItem && !model->indexFromItem(triggerItem.get()).isValid())
                showTrigger(nullptr);
            if (!triggerItem && triggerWidget)
                triggerWidget->setEnabled(false);
            return;
        }
        const ruravor::ConversationNode &message = *node->node;
        ui->dialogueTextEdit->setPlainText(FromStdString(message.text()));
        ui->commentEdit->setText(message.has_comment() ? FromStdString(message.comment())
                                                       : QString());
        ui->speakerSceneComboBox->setCurrentIndex(speakerRow(message));
        const int typeRow = nodeTypeRow(message.nodetype());
        if (typeRow >= 0)
            ui->nodeTypeComboBox->setCurrentIndex(typeRow);
        if (message.nodetype() == ruravor::ConversationNodeType_InputNumpad) {
            ui->maxInputLengthSpinBox->setMaximum(8);
        } else if (message.nodetype() == ruravor::ConversationNodeType_InputKeyboard) {
            ui->maxInputLengthSpinBox->setMaximum(99);
        } else {
            ui->maxInputLengthLabel->setEnabled(false);
            ui->maxInputLengthSpinBox->setValue(0);
            ui->maxInputLengthSpinBox->setEnabled(false);
        }
        if (message.has_inputmaxlength())
            ui->maxInputLengthSpinBox->setValue(message.inputmaxlength());
        showTrigger(node);
        if (node->isReference()) {
            // A reference stands for a node edited where it is shown.
            ui->addItemButton->setEnabled(false);
            ui->insertContinueButton->setEnabled(false);
            ui->removeContinueButton->setEnabled(false);
            ui->dialogueTextEdit->setEnabled(false);
            ui->commentEdit->setEnabled(false);
            ui->nodeTypeLabel->setEnabled(false);
            ui->nodeTypeComboBox->setEnabled(false);
            ui->speakerSceneLabel->setEnabled(false);
            ui->speakerSceneComboBox->setEnabled(false);
            ui->maxInputLengthLabel->setEnabled(false);
            ui->maxInputLengthSpinBox->setEnabled(false);
            if (triggerWidget) {
                triggerWidget->setEnabled(false);
                triggerWidget->repaint();
            }
        }
        switchOffLinkEditors();
        return;
    }
    ConversationLinkItem *link = asLink(item);
    if (!link)
        return;
    if (!link->link) {
        ui->dialogueTextEdit->setPlainText(QString());
        ui->dialogueTextEdit->setEnabled(false);
        ui->commentEdit->clear();
        ui->commentEdit->setEnabled(false);
    } else {
        const ruravor::ConversationLink &message = *link->link;
        if (link->target)
            ui->addItemButton->setEnabled(false);
        ui->dialogueTextEdit->setPlainText(FromStdString(message.responsetext()));
        ui->commentEdit->setText(message.has_comment() ? FromStdString(message.comment())
                                                       : QString());
        ui->hideUnavailableCheckBox->setChecked(message.hideifunavailable());
        ui->onlyOnceCheckBox->setChecked(message.onlyonce());
        const ConversationNodeItem *parent = link->parentNode;
        const int parentType = parent && parent->node ? parent->node->nodetype() : 0;
        if (parentType != ruravor::ConversationNodeType_InputNumpad
            && parentType != ruravor::ConversationNodeType_InputKeyboard) {
            ui->inputBypassLabel->setEnabled(false);
            ui->inputBypassCheckBox->setChecked(false);
            ui->inputBypassCheckBox->setEnabled(false);
        }
        ui->inputBypassCheckBox->setChecked(message.inputbypass());
        showTrigger(link);
    }
    ui->insertContinueButton->setEnabled(false);
    ui->removeContinueButton->setEnabled(false);
    switchOffNodeEditors();
}

void ConversationEditor::clearItemEditors()
{
    if (!model)
        return;
    ui->nodesTreeView->setCurrentIndex(QModelIndex());
    setStructureButtonsEnabled(false);
    ui->dialogueTextEdit->setPlainText(QString());
    ui->dialogueTextEdit->setEnabled(false);
    ui->commentEdit->clear();
    ui->commentEdit->setEnabled(false);
    switchOffNodeEditors();
    switchOffLinkEditors();
    // The scripts shown may belong to an item that was just taken out of the tree.
    showTrigger(nullptr);
}

// --- Item editors ---

namespace {

// Steps that typing into one field of one item merges into one.
enum MergeId { TextMerge = 1, CommentMerge, InputLengthMerge, NameMerge, IdMerge };

} // namespace

void ConversationEditor::on_nameLineEdit_textEdited(const QString &text)
{
    if (!conversation)
        return;
    recordHeaderEdit(tr("Rename Conversation"), NameMerge, text, ui->idLineEdit->text());
}

void ConversationEditor::on_idLineEdit_textEdited(const QString &text)
{
    if (!conversation)
        return;
    recordHeaderEdit(tr("Change Conversation ID"), IdMerge, ui->nameLineEdit->text(), text);
}

void ConversationEditor::on_dialogueTextEdit_textChanged()
{
    ConversationItem *item = currentItem();
    const std::string text = ToStdString(ui->dialogueTextEdit->toPlainText());
    if (ConversationNodeItem *node = asNode(item); node && node->node) {
        recordItemEdit(node, tr("Edit Text"), TextMerge, [&](google::protobuf::Message *message) {
            static_cast<ruravor::ConversationNode *>(message)->set_text(text);
        });
    } else if (ConversationLinkItem *link = asLink(item); link && link->link) {
        recordItemEdit(link, tr("Edit Text"), TextMerge, [&](google::protobuf::Message *message) {
            static_cast<ruravor::ConversationLink *>(message)->set_responsetext(text);
        });
    }
    repaintCurrentRow();
}

void ConversationEditor::on_commentEdit_textChanged(const QString &text)
{
    ConversationItem *item = currentItem();
    const std::string comment = ToStdString(text);
    if (ConversationNodeItem *node = asNode(item); node && node->node) {
        recordItemEdit(node, tr("Edit Comment"), CommentMerge,
                       [&](google::protobuf::Message *message) {
                           auto *node = static_cast<ruravor::ConversationNode *>(message);
                           if (comment.empty())
                               node->clear_comment();
                           else
                               node->set_comment(comment);
                       });
    } else if (ConversationLinkItem *link = asLink(item); link && link->link) {
        recordItemEdit(link, tr("Edit Comment"), CommentMerge,
                       [&](google::protobuf::Message *message) {
                           auto *link = static_cast<ruravor::ConversationLink *>(message);
                           if (comment.empty())
                               link->clear_comment();
                           else
                               link->set_comment(comment);
                       });
    }
    repaintCurrentRow();
}

void ConversationEditor::on_nodeTypeComboBox_currentIndexChanged(int row)
{
    ConversationNodeItem *node = asNode(currentItem());
    if (!node)
        return;
    ui->maxInputLengthLabel->setEnabled(false);
    ui->maxInputLengthSpinBox->setEnabled(false);
    if (!node->node || row < 0 || row > 4)
        return;
    const bool input = row == 3 || row == 4;
    if (node->node->nodetype() == NodeTypes[row]) {
        ui->maxInputLengthLabel->setEnabled(input);
        ui->maxInputLengthSpinBox->setEnabled(input);
        return;
    }
    // The type and the input length it clamps are one step.
    history->beginMacro(tr("Change Node Type"));
    recordItemEdit(node, tr("Change Node Type"), -1, [&](google::protobuf::Message *message) {
        static_cast<ruravor::ConversationNode *>(message)->set_nodetype(NodeTypes[row]);
    });
    if (input) {
        ui->maxInputLengthLabel->setEnabled(true);
        ui->maxInputLengthSpinBox->setEnabled(true);
        // A lower maximum clamps the value, which the spin box then writes into the node.
        ui->maxInputLengthSpinBox->setMaximum(row == 3 ? 8 : 99);
    }
    history->endMacro();
}

void ConversationEditor::on_speakerSceneComboBox_currentIndexChanged(int row)
{
    ConversationNodeItem *node = asNode(currentItem());
    if (!node || !node->node || row < 0)
        return;
    const int actors = sceneActors.size();
    if (row > actors && row - actors - 1 >= sceneTags.size())
        return;
    recordItemEdit(node, tr("Change Speaker"), -1, [&](google::protobuf::Message *edited) {
        auto *message = static_cast<ruravor::ConversationNode *>(edited);
        if (row == 0) {
            message->clear_sourceinsceneref();
            message->clear_sourcewithtaginscene();
        } else if (row <= actors) {
            message->mutable_sourceinsceneref()->set_id(sceneActors.at(row - 1).toStdString());
            message->clear_sourcewithtaginscene();
        } else {
            message->set_sourcewithtaginscene(ToStdString(sceneTags.at(row - actors - 1)));
            message->clear_sourceinsceneref();
        }
    });
    repaintCurrentRow();
}

void ConversationEditor::on_hideUnavailableCheckBox_stateChanged(int state)
{
    ConversationLinkItem *link = asLink(currentItem());
    if (!link || !link->link)
        return;
    recordItemEdit(link, tr("Change Hide If Unavailable"), -1,
                   [&](google::protobuf::Message *message) {
                       auto *edited = static_cast<ruravor::ConversationLink *>(message);
                       if (state == Qt::Checked)
                           edited->set_hideifunavailable(true);
                       else if (state == Qt::Unchecked)
                           edited->clear_hideifunavailable();
                   });
}

void ConversationEditor::on_onlyOnceCheckBox_stateChanged(int state)
{
    ConversationLinkItem *link = asLink(currentItem());
    if (!link || !link->link)
        return;
    recordItemEdit(link, tr("Change Available Only Once"), -1,
                   [&](google::protobuf::Message *edited) {
                       auto *message = static_cast<ruravor::ConversationLink *>(edited);
                       if (state == Qt::Checked) {
                           message->set_onlyonce(true);
                           // The game tracks a link offered once by its id.
                           ruravor::IDRef *ref = message->mutable_idref();
                           if (!ref->has_id() || ref->id().empty())
                               ref->set_id(ToStdString(ObjectIdGenerator::instance()->newHexId()));
                       } else if (state == Qt::Unchecked) {
                           message->clear_onlyonce();
                           message->clear_idref();
                       }
                   });
}

void ConversationEditor::on_maxInputLengthSpinBox_valueChanged(int value)
{
    ConversationNodeItem *node = asNode(currentItem());
    if (!node || !node->node)
        return;
    recordItemEdit(node, tr("Change Max Input Length"), InputLengthMerge,
                   [&](google::protobuf::Message *message) {
                       auto *edited = static_cast<ruravor::ConversationNode *>(message);
                       if (value >= 1)
                           edited->set_inputmaxlength(value);
                       else
                           edited->clear_inputmaxlength();
                   });
}

void ConversationEditor::on_inputBypassCheckBox_stateChanged(int state)
{
    ConversationLinkItem *link = asLink(currentItem());
    if (!link || !link->link)
        return;
    recordItemEdit(link, tr("Change Input Bypass"), -1, [&](google::protobuf::Message *message) {
        auto *edited = static_cast<ruravor::ConversationLink *>(message);
        if (state == Qt::Checked)
            edited->set_inputbypass(true);
        else if (state == Qt::Unchecked)
            edited->clear_inputbypass();
    });
}

// --- Undo ---

void ConversationEditor::recordItemEdit(
    ConversationItem *item, const QString &text, int mergeId,
    const std::function<void(google::protobuf::Message *)> &edit)
{
    google::protobuf::Message *message = ConversationItemCommand::messageOf(item);
    if (!message)
        return;
    std::unique_ptr<google::protobuf::Message> before(message->New());
    before->CopyFrom(*message);
    edit(message);
    if (google::protobuf::util::MessageDifferencer::Equals(*before, *message))
        return;
    std::unique_ptr<google::protobuf::Message> after(message->New());
    after->CopyFrom(*message);
    history->push(new ConversationItemCommand(this, text, mergeId, item->shared_from_this(),
                                              std::move(before), std::move(after)));
}

void ConversationEditor::recordHeaderEdit(const QString &text, int mergeId, const QString &name,
                                          const QString &id)
{
    const QString nameBefore = FromStdString(conversation->ui_name());
    const QString idBefore = FromStdString(conversation->idref().id());
    if (name == nameBefore && id == idBefore)
        return;
    conversation->set_ui_name(ToStdString(name));
    conversation->mutable_idref()->set_id(ToStdString(id));
    history->push(
        new ConversationHeaderCommand(this, text, mergeId, nameBefore, idBefore, name, id));
    updateTitle();
}

void ConversationEditor::recordShape(const QString &text, const std::function<void()> &edit)
{
    if (!model || shapeDepth > 0) {
        edit();
        return;
    }
    ConversationTreeShape before = ConversationTreeShape::capture(model->rootItem);
    const std::shared_ptr<ConversationItem> selectedBefore = sharedCurrent();
    shapeTouched = false;
    ++shapeDepth;
    edit();
    --shapeDepth;
    if (!shapeTouched)
        return;
    history->push(new ConversationShapeCommand(this, text, std::move(before), selectedBefore,
                                               sharedCurrent()));
}

std::shared_ptr<ConversationItem> ConversationEditor::sharedCurrent() const
{
    ConversationItem *item = currentItem();
    if (!item || !model || item == model->rootItem.get())
        return nullptr;
    return item->shared_from_this();
}

void ConversationEditor::selectItem(ConversationItem *item)
{
    const QModelIndex index = model ? model->indexFromItem(item) : QModelIndex();
    if (!index.isValid()) {
        clearItemEditors();
        return;
    }
    ConversationDisplayTree *tree = ui->nodesTreeView;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        tree->expand(up);
    if (tree->currentIndex() == index)
        showItem(index);
    else
        tree->setCurrentIndex(index);
}

void ConversationEditor::swapShape(ConversationTreeShape &shape, ConversationItem *select)
{
    if (!model)
        return;
    ConversationTreeShape now = ConversationTreeShape::capture(model->rootItem);
    // A cut taken back or done again leaves nothing to carry references along.
    model->clipboardFromCut = false;
    model->clearCopyMap(false);
    ++shapeDepth;
    model->reshape([&] { shape.apply(model->rootItem); });
    --shapeDepth;
    shape = std::move(now);
    ui->nodesTreeView->applyExpandedFlags();
    if (triggerItem && !model->indexFromItem(triggerItem.get()).isValid())
        showTrigger(nullptr);
    selectItem(select);
}

void ConversationEditor::showChangedItem(ConversationItem *item)
{
    if (!model)
        return;
    const QModelIndex index = model->indexFromItem(item);
    if (index.isValid())
        emit model->dataChanged(index, index);
    selectItem(item);
}

void ConversationEditor::putHeader(const QString &name, const QString &id)
{
    if (!conversation)
        return;
    conversation->set_ui_name(ToStdString(name));
    conversation->mutable_idref()->set_id(ToStdString(id));
    ui->nameLineEdit->setText(name);
    ui->idLineEdit->setText(id);
    updateTitle();
}

void ConversationEditor::putScripts(ConversationItem *item, const TriggerModel *scripts)
{
    if (!item || !scripts)
        return;
    // The trigger editor lets go of the scripts it shows before they are replaced.
    if (triggerItem.get() == item && triggerWidget)
        triggerWidget->setTrigger(placeholderTrigger.get(), true);
    item->triggers.reset(TriggerModel::duplicate(scripts));
    if (triggerItem.get() == item)
        showTrigger(item);
    showChangedItem(item);
}

void ConversationEditor::insertTag(const QString &tag)
{
    if (!ui->dialogueTextEdit->isEnabled())
        return;
    ui->dialogueTextEdit->textCursor().insertText(tag);
}

void ConversationEditor::on_addGMButton_clicked()
{
    insertTag(QStringLiteral("{{GM}}"));
}

void ConversationEditor::on_addSlashGMButton_clicked()
{
    insertTag(QStringLiteral("{{/GM}}"));
}

void ConversationEditor::on_addCCButton_clicked()
{
    insertTag(QStringLiteral("{{CC}}"));
}

void ConversationEditor::on_addSlashCCButton_clicked()
{
    insertTag(QStringLiteral("{{/CC}}"));
}

// --- Structure commands ---

void ConversationEditor::on_addItemButton_clicked()
{
    if (!model)
        return;
    const QModelIndex current = ui->nodesTreeView->currentIndex();
    if (!current.isValid())
        return;
    recordShape(tr("Add Item"), [&] {
        if (model->addItem(current))
            ui->addItemButton->setEnabled(false);
        ui->nodesTreeView->expand(current);
    });
    updatePasteButtons(current);
}

void ConversationEditor::removeCurrent()
{
    const QModelIndex current = ui->nodesTreeView->currentIndex();
    ConversationItem *item = model->itemFromIndex(current);
    if (!current.isValid() || !item || item == rootNode)
        return;
    model->removeItem(current);
    clearItemEditors();
}

void ConversationEditor::on_removeItemButton_clicked()
{
    if (!model)
        return;
    ConversationItem *item = currentItem();
    if (!item || item == rootNode || !confirmBranchRemoval(item, false))
        return;
    recordShape(tr("Remove Item"), [this] { removeCurrent(); });
}

void ConversationEditor::deleteCurrent()
{
    // Delete does what Remove Item does, where Remove Item can.
    syncActions();
    if (!model || !deleteAction->isEnabled())
        return;
    ConversationItem *item = currentItem();
    if (!item || item == rootNode || !confirmBranchRemoval(item, false))
        return;
    recordShape(tr("Delete"), [this] { removeCurrent(); });
}

bool ConversationEditor::confirmBranchRemoval(ConversationItem *item, bool continueStep)
{
    // The nodes that go with the item: real nodes of its branch, not references to others.
    int nodes = 0;
    int below = 0;
    std::vector<const ConversationItem *> pending { item };
    while (!pending.empty()) {
        const ConversationItem *at = pending.back();
        pending.pop_back();
        if (at != item)
            ++below;
        if (const ConversationNodeItem *node = asNode(at)) {
            if (node->node && !node->isReference() && !node->unresolved)
                ++nodes;
            if (continueStep && at == item)
                continue;
            for (const std::shared_ptr<ConversationLinkItem> &link : node->links)
                pending.push_back(link.get());
        } else if (const ConversationLinkItem *link = asLink(at); link && link->target) {
            pending.push_back(link->target.get());
        }
    }
    const ConversationNodeItem *node = asNode(item);
    // A continue step's node goes alone, its links move up: it asks only for what was written
    // into that node.
    const bool written = node && node->node
        && (!node->node->text().empty() || node->node->has_actions()
            || (node->triggers && hasRows(node->triggers->actionsItem)));
    if (continueStep ? !written : below == 0)
        return true;
    const QString shown = model->data(model->indexFromItem(item)).toString();
    QString text;
    if (continueStep)
        text = tr("Remove Continue removes the node \"%1\" (1 node) and the link that leads "
                  "to it; the %n link(s) below it move up to the node before it.",
                  nullptr, int(node->links.size()))
                   .arg(shown);
    else
        text = tr("\"%1\" is removed with everything below it: %n node(s) in all.", nullptr, nodes)
                   .arg(shown);
    QMessageBox box(QMessageBox::Question, tr("Remove Branch"), text, QMessageBox::Cancel,
                    EditorWindow::dialogParent());
    QPushButton *remove = box.addButton(tr("Remove"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == remove;
}

void ConversationEditor::on_copyButton_clicked()
{
    if (!model)
        return;
    model->clipboardFromCut = false;
    ConversationItem *item = currentItem();
    if (ConversationNodeItem *node = asNode(item); node && node->node) {
        std::shared_ptr<ConversationNodeItem> copy = model->copyNodeBranch(nullptr, node, false);
        copy->copiedFrom = std::static_pointer_cast<ConversationNodeItem>(node->shared_from_this());
        setClipboard(copy);
    } else if (ConversationLinkItem *link = asLink(item); link && link->link) {
        setClipboard(model->copyLinkBranch(nullptr, link, false));
    }
}

void ConversationEditor::on_cutButton_clicked()
{
    if (!model)
        return;
    const QModelIndex current = ui->nodesTreeView->currentIndex();
    ConversationItem *item = model->itemFromIndex(current);
    if (!current.isValid() || item == rootNode)
        return;
    ConversationNodeItem *node = asNode(item);
    ConversationLinkItem *link = asLink(item);
    if (!(node && node->node) && !(link && link->link))
        return;
    recordShape(tr("Cut"), [&] {
        // Taken out before it is copied, the branch leaves its ids free: the copy keeps them.
        const std::shared_ptr<ConversationItem> taken = model->removeItem(current);
        if (!taken)
            return;
        if (node)
            setClipboard(model->copyNodeBranch(nullptr, node, false));
        else
            setClipboard(model->copyLinkBranch(nullptr, link, false));
        model->clipboardFromCut = true;
        clearItemEditors();
    });
}

void ConversationEditor::on_pasteButton_clicked()
{
    if (!model)
        return;
    const QModelIndex current = ui->nodesTreeView->currentIndex();
    bool pasted = false;
    recordShape(tr("Paste"), [&] { pasted = model->paste(current, clipboard.get(), true); });
    if (!pasted)
        return;
    ui->nodesTreeView->applyExpandedFlags();
    model->clipboardFromCut = false;
    showItem(current);
}

void ConversationEditor::on_pasteAsLinkButton_clicked()
{
    if (!model || !clipboard || !clipboard->isNode())
        return;
    const QModelIndex current = ui->nodesTreeView->currentIndex();
    bool pasted = false;
    const bool cutNode = model->clipboardFromCut;
    recordShape(tr("Paste As Link"), [&] {
        pasted = model->pasteAsLink(current, static_cast<ConversationNodeItem *>(clipboard.get()));
    });
    if (!pasted)
        return;
    if (cutNode) {
        // The cut node is back: references follow no further copy of it.
        ui->nodesTreeView->applyExpandedFlags();
        model->clipboardFromCut = false;
    }
    ui->nodesTreeView->expand(current);
    showItem(current);
}

void ConversationEditor::updatePasteButtons(const QModelIndex &current)
{
    ui->pasteButton->setEnabled(model && model->canPaste(current, clipboard.get()));
    ui->pasteAsLinkButton->setEnabled(model && model->canPasteAsLink(current, clipboard.get()));
    syncActions();
}

QList<std::shared_ptr<ConversationItem>> ConversationEditor::takeLinks(ConversationNodeItem *node)
{
    QList<std::shared_ptr<ConversationItem>> copies;
    model->clearCopyMap(false);
    for (int i = node->links.size() - 1; i >= 0; --i) {
        ConversationLinkItem *link = node->links.at(i).get();
        std::shared_ptr<ConversationLinkItem> copy = model->copyLinkItem(nullptr, link, false);
        copies.append(copy);
        model->remapReferences(copy.get(), false);
        model->removeItem(model->indexFromItem(link));
    }
    // Now that every copy exists, references between the moved branches find their copies.
    for (const std::shared_ptr<ConversationItem> &copy : std::as_const(copies))
        model->remapReferences(copy.get(), false);
    return copies;
}

void ConversationEditor::on_insertContinueButton_clicked()
{
    if (!model)
        return;
    const bool wasCut = model->clipboardFromCut;
    model->clipboardFromCut = true;
    ConversationItem *item = currentItem();
    ConversationNodeItem *node = asNode(item);
    // Kept alive across the commands below, which replace the current row.
    std::shared_ptr<ConversationItem> held = item ? item->shared_from_this() : nullptr;
    if (node && !node->isReference() && !node->unresolved) {
        recordShape(tr("Insert Continue"), [&] {
            const QList<std::shared_ptr<ConversationItem>> copies = takeLinks(node);
            on_addItemButton_clicked();
            const QModelIndex newLink = model->indexFromItem(node->links.value(0).get());
            ui->nodesTreeView->setCurrentIndex(newLink);
            on_addItemButton_clicked();
            const QModelIndex newNode = model->index(0, 0, newLink);
            for (int i = copies.size() - 1; i >= 0; --i)
                model->paste(newNode, copies.at(i).get(), false);
            model->clipboardFromCut = wasCut;
            ui->nodesTreeView->applyExpandedFlags();
            ui->nodesTreeView->setCurrentIndex(model->indexFromItem(held.get()));
        });
    }
    model->clipboardFromCut = wasCut;
    ui->nodesTreeView->applyExpandedFlags();
    const QModelIndex again = model->indexFromItem(held.get());
    ui->nodesTreeView->setCurrentIndex(again);
    showItem(again);
}

void ConversationEditor::on_removeContinueButton_clicked()
{
    if (!model)
        return;
    ConversationItem *item = currentItem();
    ConversationNodeItem *node = asNode(item);
    if (!node || node == rootNode || !node->node || node->isReference()
        || !confirmBranchRemoval(node, true))
        return;
    const bool wasCut = model->clipboardFromCut;
    model->clipboardFromCut = true;
    recordShape(tr("Remove Continue"), [&] {
        const std::shared_ptr<ConversationItem> held = node->shared_from_this();
        const QList<std::shared_ptr<ConversationItem>> copies = takeLinks(node);
        const QPersistentModelIndex link = model->indexFromItem(node).parent();
        const QPersistentModelIndex parent = link.parent();
        removeCurrent();
        if (link.isValid()) {
            ui->nodesTreeView->setCurrentIndex(link);
            removeCurrent();
        }
        if (parent.isValid()) {
            for (int i = copies.size() - 1; i >= 0; --i)
                model->paste(parent, copies.at(i).get(), false);
            ui->nodesTreeView->applyExpandedFlags();
            clearItemEditors();
        }
    });
    model->clipboardFromCut = wasCut;
}

void ConversationEditor::on_indentationSlider_valueChanged(int value)
{
    ui->nodesTreeView->setIndentation(value);
}

void ConversationEditor::on_nodesTreeView_pressed(const QModelIndex &index)
{
    ui->nodesTreeView->startLinkDrag(index);
}

// --- Saving and closing ---

QString ConversationEditor::conversationName() const
{
    return conversation ? FromStdString(conversation->ui_name()) : QString();
}

QString ConversationEditor::shownName() const
{
    QString name = conversationName();
    if (name.isEmpty() && conversation)
        name = FromStdString(conversation->idref().id());
    if (name.isEmpty())
        name = tr("New Conversation");
    return name;
}

void ConversationEditor::updateTitle()
{
    QString name = shownName();
    // "[*]" is where the modified mark goes; one in the name itself is shown as it is.
    name.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(tr("Conversation Editor - %1[*]").arg(name));
    setWindowModified(modified || (history && !history->isClean()));
}

void ConversationEditor::on_saveButton_clicked()
{
    if (!model)
        return;
    if (saveConversation())
        afterSave();
}

void ConversationEditor::afterSave()
{
    model->clearCopyMap(false);
    model->clearCopyMap(true);
    model->clipboardFromCut = false;
    // What the save wrote as ending the dialogue ends it here too; the rest of the tree is
    // what was written.
    for (const std::shared_ptr<ConversationLinkItem> &link : std::exchange(endedBySave, {})) {
        if (!link->target)
            continue;
        const QModelIndex index = model->indexFromItem(link->target.get());
        if (index.isValid())
            model->removeItem(index);
        else
            link->target.reset();
    }
    loadedName = conversationName();
    modified = false;
    history->setClean();
    updateTitle();
    // The editors show the current item again; the view stays where the user left it.
    ConversationDisplayTree *tree = ui->nodesTreeView;
    const int horizontal = tree->horizontalScrollBar()->value();
    const int vertical = tree->verticalScrollBar()->value();
    const QModelIndex current = tree->currentIndex();
    if (current.isValid())
        showItem(current);
    else
        clearItemEditors();
    tree->horizontalScrollBar()->setValue(horizontal);
    tree->verticalScrollBar()->setValue(vertical);
    tree->viewport()->update();
}

QString ConversationEditor::conversationFileBase(const QString &path)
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

bool ConversationEditor::saveConversation()
{
    if (!conversation || !model)
        return false;
    EditorWindow *window = EditorWindow::instance();
    const ruravor::ProjectDef *project = window->getActiveProjectDef();
    if (!project) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded to save a Conversation."));
        return false;
    }
    const QString activeId = window->getActiveProjectId();
    const ContentPackLocation location = ContentPackRegistry()->value(activeId);
    if (project->read_only() || window->getActiveProjectArchive() || location.readOnly
        || location.zipped) {
        QMessageBox::warning(this, tr("Read-Only Content Pack"),
                             tr("Saving data is disabled for Read-Only Content Packs."),
                             QMessageBox::Ok);
        return false;
    }
    if (!IsContentPackWritable(packId, true)
        && QMessageBox::warning(
               EditorWindow::dialogParent(), tr("External Content Pack"),
               tr("WARNING: The Conversation you are trying to save belongs to an external "
                  "Content Pack.\nSaving will create a local copy in your active Content "
                  "Pack.\nAre you sure you want to save?"),
               QMessageBox::Save | QMessageBox::Cancel)
            == QMessageBox::Cancel)
        return false;

    // The id may name the file: one plain name in its folder, nothing else.
    const QString id = ui->idLineEdit->text();
    if (!IsPlainFileName(id)) {
        QMessageBox::warning(this, tr("Invalid Conversation ID"),
                             tr("\"%1\" cannot be used as a conversation id, since it names the "
                                "conversation's file. Use a plain name without \"/\", \"\\\", "
                                "\"..\", a leading \".\" or control characters.")
                                 .arg(id));
        return false;
    }
    // The file this editor's copy lives in: the one it was opened from, or last wrote.
    const QString ownFile = savedFile.isEmpty() ? openedFile : savedFile;
    const QString packRoot = ResolvedPath(window->getActiveProjectPath());
    const bool ownFileInPack = !ownFile.isEmpty() && !packRoot.isEmpty()
        && PathLiesInside(ResolvedPath(QFileInfo(ownFile).path()), packRoot);
    const bool idChanged = id != fileId;
    // Without a new id the conversation stays in its file, whatever that file is named; a
    // rename goes where the file lies. A new conversation, or a local copy of another pack's,
    // goes into the conversation folder; a copy keeps the name of the file it copies, so that
    // it stands in for that file. The active pack's form gives the ending.
    const QString ownBase = conversationFileBase(ownFile);
    const QString folder = ownFileInPack
        ? QFileInfo(ownFile).absolutePath() + QLatin1Char('/')
        : window->getActiveProjectPath() + QStringLiteral("/data/convos/");
    QString base = id;
    if (!idChanged && ownFileInPack)
        base = ownBase;
    else if (!idChanged && !openedId.isEmpty())
        base = openedId;
    const QString target =
        folder + base + QStringLiteral(".convo") + DataFileExtension(location.binary);
    const bool binary = target.endsWith(QLatin1String(".bytes"));
    const auto failed = [&](const QString &reason) {
        QString text = tr("The conversation could not be saved to \"%1\".").arg(target);
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        QMessageBox::warning(this, tr("Conversation Save Error"), text);
        return false;
    };
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return failed(tr("Its folder could not be made."));
    const QFileInfo targetInfo(target);
    const bool targetExisted = targetInfo.exists() || targetInfo.isSymLink();
    // The own file, or its twin in the other form.
    const bool isOwnTarget = !ownFile.isEmpty()
        && (IsSameFile(ownFile, target) || (ownFileInPack && !idChanged && ownBase == base));
    if (targetExisted && !targetInfo.isDir() && !isOwnTarget) {
        // Another conversation's file under this id is replaced only when the user says so.
        QString other = targetInfo.fileName();
        if (ContentPackItem *item = packItemOfFile(window->getContentPack(), target);
            item && item->ensureLoaded()) {
            const auto *message = static_cast<const ruravor::Conversation *>(item->message);
            if (!message->ui_name().empty())
                other = QStringLiteral("%1 (%2)").arg(FromStdString(message->ui_name()), other);
        }
        if (QMessageBox::question(EditorWindow::dialogParent(), tr("Replace Conversation"),
                                  tr("The conversation %1 already uses the id \"%2\". Saving "
                                     "replaces it with this conversation. Are you sure?")
                                      .arg(other, id),
                                  QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
            != QMessageBox::Yes)
            return false;
    } else if (isOwnTarget && targetInfo.isFile() && IsSameFile(ownFile, target)
               && changedOnDisk(target, binary)) {
        // Another editor (or program) wrote the file since this copy was read: an older copy
        // never silently replaces a newer file.
        if (QMessageBox::question(EditorWindow::dialogParent(), tr("Conversation Changed"),
                                  tr("\"%1\" was changed since this editor opened or last saved "
                                     "it, by another editor or program. Saving replaces those "
                                     "changes with this editor's copy. Save anyway?")
                                      .arg(targetInfo.fileName()),
                                  QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel)
            != QMessageBox::Save)
            return false;
    }
    // The own file renamed or deleted since this editor read it: writing brings the old
    // conversation back.
    if (!ownFile.isEmpty() && ownStamp.exists && !FileStamp::of(ownFile).exists
        && !ContentWriteQuestion::askChangedOnDisk(ownFile, ownStamp))
        return false;
    // Anything else that builds to the same output (another letter case, form or type) or
    // owns the name in another pack is replaced only when the user says so; the target file
    // itself was asked about above.
    QList<ContentIndexEntry> conflicts = ContentIndex::instance()->conflictsForWrite(
        target, ruravor::Conversation::descriptor(), base, ownFile);
    const bool backToOwnFile = isOwnTarget && ownFileInPack;
    conflicts.erase(std::remove_if(conflicts.begin(), conflicts.end(),
                                   [&](const ContentIndexEntry &other) {
                                       return IsSameFile(other.path, target)
                                           || (backToOwnFile && other.packId != activeId);
                                   }),
                    conflicts.end());
    if (!ContentWriteQuestion::askReplace(tr("the Conversation \"%1\"").arg(base), conflicts,
                                          tr("Replace Conversation")))
        return false;

    ruravor::Conversation rebuilt = withoutTree(conversation.get());
    std::vector<std::shared_ptr<ConversationLinkItem>> ended;
    writeTree(rootNode, &rebuilt, &ended);
    if (!SaveProtobufFile(rebuilt, target, !binary))
        return failed(LastSaveError());
    endedBySave = std::move(ended);
    conversation->Swap(&rebuilt);
    savedFile = target;
    ownStamp = FileStamp::of(target);
    fileId = id;
    // What would build over the file just written goes, where the user agreed to replace it.
    ContentIndex *index = ContentIndex::instance();
    const QString output = ContentIndex::outputNameOf(target);
    for (const ContentIndexEntry &other : std::as_const(conflicts)) {
        if (other.packId == activeId && other.outputName == output && other.writable()
            && RemoveFile(other.path))
            index->removeFile(other.path);
    }
    index->updateFile(target);
    // From now on the editor edits the copy in the active pack.
    packId = activeId;
    onDisk = std::make_unique<ruravor::Conversation>(*conversation);
    // The bytes just written are what the next save compares the file with: reading them back
    // costs far less than encoding the message again.
    onDiskEncoding.clear();
    if (QFile written(target); written.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = written.readAll();
        onDiskEncoding.assign(bytes.constData(), size_t(bytes.size()));
        onDiskEncodingBinary = binary;
    }

    // A new id: the file the copy lived in goes, unless it is the file just written (a change
    // of letter case only) or lies outside the active pack.
    bool removedOld = false;
    if (idChanged && !ownFile.isEmpty()) {
        if (ownFileInPack && QFileInfo(ownFile).isFile() && !IsSameFile(ownFile, target))
            removedOld = RemoveFile(ownFile);
        if (removedOld)
            index->removeFile(ownFile);
        QMessageBox::information(nullptr, QString(),
                                 tr("Warning: This conversation reference id has changed. Please "
                                    "go back and update anything that uses this conversation."),
                                 QMessageBox::Ok);
    }
    SaveWindowGeometry(QString::fromLatin1(GeometryGroup), this);

    // The story browser's item of this file shows what was written.
    if (ContentPackItem *item = packItemOfFile(window->getContentPack(), target);
        item && item->ensureLoaded())
        item->message->CopyFrom(*conversation);
    if (SceneDocument *scene = window->getActiveScene())
        scene->recountReferences(false);
    // The dock lists files: it follows a new file, a removed one and a new name.
    if (!targetExisted || removedOld || conversationName() != loadedName)
        window->refreshStoryDataView();
    return true;
}

bool ConversationEditor::changedOnDisk(const QString &path, bool binary) const
{
    if (!onDisk)
        return false;
    // Mostly the file holds just what was read or last written: its bytes are then that copy's
    // encoding, which is far cheaper to make and compare than a parse and a field-wise compare.
    QFile file(path);
    const qint64 size = file.size();
    if (size > 0 && size <= kMaxContentFileBytes && file.open(QIODevice::ReadOnly)) {
        if (onDiskEncoding.empty() || onDiskEncodingBinary != binary) {
            onDiskEncoding.clear();
            onDiskEncodingBinary = binary;
            const bool encoded = binary
                ? onDisk->SerializeToString(&onDiskEncoding)
                : google::protobuf::TextFormat::PrintToString(*onDisk, &onDiskEncoding);
            if (!encoded)
                onDiskEncoding.clear();
        }
        if (qint64(onDiskEncoding.size()) == size) {
            const QByteArray bytes = file.readAll();
            if (bytes.size() == size
                && std::equal(bytes.cbegin(), bytes.cend(), onDiskEncoding.cbegin()))
                return false;
        }
    }
    ContentPackLocation form;
    form.binary = binary;
    std::unique_ptr<google::protobuf::Message> read(
        LoadProtobufFile(path, ruravor::Conversation::descriptor(), form));
    return !read || !google::protobuf::util::MessageDifferencer::Equals(*read, *onDisk);
}

bool ConversationEditor::isModified() const
{
    if (!modified && history->isClean())
        return false;
    if (!conversation || !rootNode || !onDisk)
        return true;
    // An edit taken back writes what was read or last saved.
    ruravor::Conversation now = withoutTree(conversation.get());
    writeTree(rootNode, &now);
    return !google::protobuf::util::MessageDifferencer::Equals(now, *onDisk);
}

bool ConversationEditor::confirmDiscard()
{
    if (!isModified())
        return true;
    QMessageBox box(QMessageBox::NoIcon, tr("Confirm Discard"),
                    tr("Are you sure you want to discard unsaved changes to the conversation "
                       "\"%1\"?")
                        .arg(shownName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.button(QMessageBox::Save)->setText(tr("Save Changes"));
    const int answer = box.exec();
    if (answer == QMessageBox::Save)
        return saveConversation();
    return answer != QMessageBox::Cancel;
}

void ConversationEditor::closeEvent(QCloseEvent *event)
{
    if (!confirmDiscard()) {
        event->ignore();
        return;
    }
    closeEditor();
    QDockWidget::closeEvent(event);
}

void ConversationEditor::closeEditor()
{
    SaveWindowGeometry(QString::fromLatin1(GeometryGroup), this);
}
