// The conversation editor itself: the tree over its document, the item editors and the speakers.
#include "conversationeditor.h"

#include "charactersheetlookup.h"
#include "conversationdisplaytree.h"
#include "conversationdocument.h"
#include "conversationlinkitem.h"
#include "conversationmodel.h"
#include "conversationnodeitem.h"
#include "conversationresources.h"
#include "documentview.h"
#include "editorwindow.h"
#include "longtextfield.h"
#include "objectid.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "stringconversion.h"
#include "triggerdisplaytree.h"
#include "triggermodel.h"
#include "ui_conversationeditor.h"
#include "undoactions.h"
#include "windowhelpers.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStyle>
#include <QToolButton>
#include <QUndoStack>

// One clipboard for all editors, so an item copied in one can be offered for pasting in another.
// Change it through setClipboard, which also refreshes the paste buttons everywhere.
std::shared_ptr<ConversationItem> ConversationEditor::clipboard;
// Plain pointers that own nothing: the constructor adds the editor and the destructor removes it.
// An editor that got no document is listed too, so loops over this list must allow for a null
// model.
QList<ConversationEditor *> ConversationEditor::openEditors;

namespace {

const char *const GeometryGroup = "ConversationEdit";

// Node types by their row in the type list.
const ruravor::ConversationNodeType NodeTypes[] = {
    ruravor::ConversationNodeType_Simple,           ruravor::ConversationNodeType_GM_Voice,
    ruravor::ConversationNodeType_GM_Speaker_Voice, ruravor::ConversationNodeType_InputNumpad,
    ruravor::ConversationNodeType_InputKeyboard,
};

// Gives -1 for a type that is not in the table. The table's order is the order of the type box:
// on_nodeTypeComboBox_currentIndexChanged indexes it by row and treats rows 3 and 4 as the input
// types, so a new type has to be placed with both in mind.
int nodeTypeRow(int type)
{
    for (int row = 0; row < 5; ++row) {
        if (NodeTypes[row] == type)
            return row;
    }
    return -1;
}

bool hasRows(const QStandardItem *category)
{
    return category && category->rowCount() > 0;
}

// Removes the clipboard before the application's objects go.
void releaseClipboard()
{
    ConversationEditor::clipboard.reset();
}

// Takes ownership of the conversation: the unique_ptr frees it on return, after setNew or
// setOpened has read it. An empty openedId means a conversation that was not opened from anywhere.
// For a null conversation it returns null, which the editor's constructor handles.
ConversationDocument *newDocument(ruravor::Conversation *conversation, const QString &openedId,
                                  const QString &packId)
{
    if (!conversation)
        return nullptr;
    const std::unique_ptr<ruravor::Conversation> owned(conversation);
    auto *document = new ConversationDocument;
    document->setPack(packId);
    if (openedId.isEmpty())
        document->setNew(*owned);
    else
        document->setOpened(*owned, QString(), openedId);
    return document;
}

// The empty scripts of each kind of item, with its captions, in the scene's function library.
std::unique_ptr<TriggerModel> nodeScripts(SceneDocument *scene)
{
    return std::make_unique<TriggerModel>(scene, nullptr, QString(), QString(),
                                          QStringLiteral("When this node is displayed:"),
                                          QString());
}

std::unique_ptr<TriggerModel> linkScripts(SceneDocument *scene)
{
    return std::make_unique<TriggerModel>(
        scene, nullptr, QString(), QStringLiteral("Prerequisites for selecting this Link:"),
        QStringLiteral("Actions when this Link is chosen:"), QString());
}

// An item's scripts as the trigger editor edits them: a node's actions, a link's conditions
// and actions.
std::unique_ptr<TriggerModel> scriptsOf(const ConversationItem *item, SceneDocument *scene)
{
    // Builds a fresh model from the item's message. Where the message has no block, the category
    // stays empty but the model is still returned, so the trigger editor has something to add to.
    // Edits in the model reach the message only through scriptsEdited and writeScripts.
    if (const ConversationNodeItem *node = AsNodeItem(item)) {
        std::unique_ptr<TriggerModel> scripts = nodeScripts(scene);
        if (node->node && node->node->has_actions())
            scripts->loadBlock(scripts->actionsItem, &node->node->actions());
        return scripts;
    }
    const ConversationLinkItem *link = AsLinkItem(item);
    std::unique_ptr<TriggerModel> scripts = linkScripts(scene);
    if (link && link->link && link->link->has_conditions())
        scripts->loadBlock(scripts->conditionsItem, &link->link->conditions());
    if (link && link->link && link->link->has_actions())
        scripts->loadBlock(scripts->actionsItem, &link->link->actions());
    return scripts;
}

// A block from a category of the scripts, or none when the category has no rows.
void putBlock(const TriggerModel &scripts, QStandardItem *category, ruravor::TsBlock *to,
              const std::function<void()> &clear)
{
    // The caller got the target from a mutable_ accessor, which already marks the field as
    // present. Without the clear, an item with no scripts would keep an empty block, and
    // has_actions() or has_conditions() would report scripts that are not there.
    if (!hasRows(category)) {
        clear();
        return;
    }
    // Swap moves the new block into the message without copying it; the old contents end up in the
    // temporary block and are freed with it.
    const std::unique_ptr<ruravor::TsBlock> block(scripts.toBlock(category));
    to->Swap(block.get());
}

// Writes the scripts into the item's message.
void writeScripts(const TriggerModel &scripts, google::protobuf::Message *message)
{
    // The descriptor tells the two kinds of message apart, which is what makes the static casts
    // valid. Anything that is not a node is taken for a link, so callers must pass one of these
    // two. A node has actions alone, a link has conditions too.
    if (message->GetDescriptor() == ruravor::ConversationNode::descriptor()) {
        auto *node = static_cast<ruravor::ConversationNode *>(message);
        putBlock(scripts, scripts.actionsItem, node->mutable_actions(),
                 [node] { node->clear_actions(); });
        return;
    }
    auto *link = static_cast<ruravor::ConversationLink *>(message);
    putBlock(scripts, scripts.conditionsItem, link->mutable_conditions(),
             [link] { link->clear_conditions(); });
    putBlock(scripts, scripts.actionsItem, link->mutable_actions(),
             [link] { link->clear_actions(); });
}

} // namespace

ConversationEditor::ConversationEditor(ruravor::Conversation *conversation, const QString &openedId,
                                       const QString &packId, SceneDocument *scene,
                                       PackContext *pack, QWidget *parent)
    : ConversationEditor(newDocument(conversation, openedId, packId), scene, pack, parent)
{
}

// Takes over the document. When it is null, the editor shows a warning and stops after the title:
// there are no actions, no model and no trigger widget. That is why the slots below test the model
// or the document first, and why handleEditKey and syncActions allow for null actions.
ConversationEditor::ConversationEditor(ConversationDocument *document, SceneDocument *scene,
                                       PackContext *pack, QWidget *parent)
    : QDockWidget(parent)
    , ui(new Ui::ConversationEditor)
    , m_document(document)
    , m_scene(scene)
    , m_pack(pack)
{
    InitConversationResources();
    openEditors.append(this);
    ui->setupUi(this);
    // A closed editor is never shown again: it goes with everything it holds.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocus(Qt::OtherFocusReason);
    setFocusPolicy(Qt::WheelFocus);
    ui->dialogueTextEdit->installEventFilter(this);
    if (!m_document) {
        QMessageBox::warning(this, tr("Conversation Editor"), tr("Conversation Topic"),
                             QMessageBox::Ok);
        updateTitle();
        return;
    }
    // The document goes with its editor.
    m_document->setParent(this);
    // The bar goes above the form, inside the dock's frame.
    DocumentView::Options options;
    options.editor = tr("Conversation Editor");
    options.barHost = widget();
    options.save = [this] { return saveConversation(); };
    m_view = new DocumentView(this, m_document, options);
    createActions();
    ConversationDisplayTree *tree = ui->nodesTreeView;
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->viewport()->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->installEventFilter(this);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, &ConversationEditor::showTreeMenu);
    // The order matters. loadConversation makes the model and fills the editors; followDocument
    // connects after it, because Qt runs handlers in the order of their connection and the
    // treeReset handler expects the model to be up to date. The damage message comes last, as it
    // waits for the user and the editor should be complete by then.
    loadConversation();
    followDocument();
    watchScene();
    updateTitle();
    showDamage();
}

ConversationEditor::~ConversationEditor()
{
    openEditors.removeOne(this);
    // The model was built on the document, so it is taken down before the document is deleted.
    // Deleting the document here, ahead of the child cleanup in the base class, also removes it
    // from this editor's children, so it is not deleted twice.
    unloadConversation();
    // The document's copy goes with it: closing was asked about.
    delete m_document;
    delete ui;
}

QUndoStack *ConversationEditor::undoStack() const
{
    return m_document ? m_document->undoStack() : nullptr;
}

const ruravor::Conversation *ConversationEditor::conversationMessage() const
{
    return m_document ? &m_document->header() : nullptr;
}

bool ConversationEditor::isModified() const
{
    return m_document && m_document->isModified();
}

void ConversationEditor::setClipboard(std::shared_ptr<ConversationItem> item)
{
    // The static initialiser runs once, at the first copy or cut, so the cleanup routine is
    // registered a single time. Qt calls it while the application object is being destroyed;
    // otherwise the items would live on until the program's static objects are destroyed.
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

void ConversationEditor::loadConversation()
{
    model = new ConversationModel(m_document, this);
    ConversationDisplayTree *tree = ui->nodesTreeView;
    // setModel gives the view a new selection model, so the connection to currentChanged has to be
    // made after it. It is made at the very end, when the item editors that showItem fills exist.
    // A row made current before that would not be shown.
    tree->setModel(model);
    tree->setIconSize(QSize(48, 16));
    loadedName = m_document->name();
    showHeader();
    restoreLayout();
    expandAllNodes();
    loadItemEditors();
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ConversationEditor::currentNodeChanged);
}

void ConversationEditor::followDocument()
{
    ConversationDocument *document = m_document;
    // While acting is set, the change comes from this editor's own fields, which already show it.
    // Writing the text back would move the cursor while the user types. The title is refreshed
    // either way, since it is not a field being typed into.
    connect(document, &ConversationDocument::headerChanged, this, [this] {
        if (!acting)
            showHeader();
        updateTitle();
    });
    connect(document, &ConversationDocument::itemChanged, this, [this](ConversationItem *item) {
        if (acting)
            return;
        // A step taken back or done again, or a rename in the scene: the item shows as it is.
        if (item == currentItem())
            showItem(ui->nodesTreeView->currentIndex());
        else if (item == triggerItem.get())
            showTrigger(item);
    });
    // Selecting the item makes the place of an undone or redone change visible: selectItem opens
    // the rows above it and fills the editors.
    connect(document, &ConversationDocument::stepTaken, this,
            [this](ConversationItem *item) { selectItem(item); });
    // The model has followed the document by now.
    connect(document, &ConversationDocument::treeReset, this, [this] {
        ui->nodesTreeView->applyExpandedFlags();
        dropScriptsOutsideTree();
    });
    connect(document, &ConversationDocument::rowsRemoved, this,
            [this] { dropScriptsOutsideTree(); });
}

void ConversationEditor::showDamage()
{
    const ConversationDamage damage = m_document->damage();
    if (!damage.any())
        return;
    // One line for each kind of damage that was found; kinds with a count of zero are left out.
    // The count is passed to tr, which puts it in place of %n and picks the plural form.
    QStringList mended;
    if (damage.cycles)
        mended << tr("%n link(s) led back into their own branch; they are shown as "
                     "references.",
                     nullptr, damage.cycles);
    if (damage.outOfRange)
        mended << tr("%n link(s) named nodes that do not exist; they end the dialogue.", nullptr,
                     damage.outOfRange);
    if (damage.unresolved)
        mended << tr("%n reference(s) named nodes that are never shown; they are marked "
                     "[BROKEN LINK] and end the dialogue when saved.",
                     nullptr, damage.unresolved);
    if (damage.repeated)
        mended << tr("%n link(s) repeated a node too often; they are shown as references.", nullptr,
                     damage.repeated);
    // The arg call with two strings fills both places in one pass, so an id that itself contains
    // "%2" is shown as it is and does not swallow the list of repairs.
    QMessageBox::warning(parentWidget(), tr("Damaged Conversation"),
                         tr("The conversation \"%1\" is damaged and was opened as far as it "
                            "could be read:\n\n%2\n\nSaving writes it as it is shown.")
                             .arg(m_document->id(), mended.join(QLatin1Char('\n'))));
}

void ConversationEditor::showHeader()
{
    // No signal blocker is needed here: the header slots listen to textEdited, which Qt sends for
    // the user's typing but not for setText.
    ui->idLineEdit->setText(m_document->id());
    ui->nameLineEdit->setText(m_document->name());
}

void ConversationEditor::restoreLayout()
{
    ui->splitter->setStretchFactor(0, 2);
    ui->splitter->setStretchFactor(1, 1);
    RestoreWindowGeometry(QString::fromLatin1(GeometryGroup), this);
    // A new editor steps down and to the right of one open where it would stand, so that
    // none opens hiding another whole.
    constexpr int Step = 30;
    // Looks for a free spot from the restored position. With another floating editor at (100, 100)
    // and this one restored there too, the distance is 0, below 30, so the spot moves to (130,
    // 130). Any move causes another pass over the list, since the new spot may be near an editor
    // that was already checked. Both coordinates only grow, so the search ends once it has passed
    // the open editors. Hidden and docked editors do not count.
    QPoint at = pos();
    for (bool taken = true; taken;) {
        taken = false;
        for (const ConversationEditor *other : std::as_const(openEditors)) {
            if (other != this && other->isVisible() && other->isFloating()
                && (other->pos() - at).manhattanLength() < Step) {
                at += QPoint(Step, Step);
                taken = true;
            }
        }
    }
    if (at != pos())
        move(at);
}

void ConversationEditor::loadItemEditors()
{
    fillSpeakerChoices();

    // The placeholder is what the trigger widget shows while no item is chosen. It has to exist
    // before the widget, which takes a pointer to it, and fitTriggerPane needs both.
    placeholderTrigger = placeholderScripts();
    triggerWidget = new SceneDataTrigger(placeholderTrigger.get(), true, this);
    ui->triggerPane->addWidget(triggerWidget);
    fitTriggerPane();
    // Nothing to edit until an item is chosen.
    triggerWidget->setEnabled(false);
    connect(triggerWidget, &SceneDataTrigger::triggerChanged, this,
            &ConversationEditor::scriptsEdited);

    setStructureButtonsEnabled(false);
    setItemEditorsEnabled(false);
}

void ConversationEditor::fitTriggerPane()
{
    // The trigger editor shows the captions of links and nodes whole: the pane is at least as
    // wide as the longest of them needs, and the window wide enough for both panes.
    const std::unique_ptr<TriggerModel> link = linkScripts(m_scene);
    const std::unique_ptr<TriggerModel> node = nodeScripts(m_scene);
    int caption = 0;
    const QFontMetrics metrics(triggerWidget->font());
    for (const TriggerModel *triggers : { placeholderTrigger.get(), link.get(), node.get() }) {
        for (const QString *text : { &triggers->eventsCaption, &triggers->conditionsCaption,
                                     &triggers->actionsCaption, &triggers->elseActionsCaption })
            caption = std::max(caption, metrics.horizontalAdvance(*text));
    }
    const QTreeView *view = triggerWidget->treeView();
    // Adds to the widest caption what the tree draws around it. With a caption of 200 pixels, an
    // indentation of 20, an icon of 16, a frame of 1 and a spacing of 6, the minimum is 200 + 20 +
    // 16 + 4 + 12 + 12 = 264.
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    triggerWidget->setMinimumWidth(caption + view->indentation() + icon + 4 * view->frameWidth()
                                   + 2 * style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing)
                                   + 12);
    // The hint is read after the pane's minimum width was set and so takes it into account. The
    // window is only ever widened here: a larger size restored from the settings stays.
    const int wide = minimumSizeHint().width();
    if (width() < wide)
        resize(wide, height());
}

void ConversationEditor::unloadConversation()
{
    if (!model)
        return;
    // Has to come while the model still exists, because clearItemEditors returns at once without
    // one and the fields would keep their contents.
    unloadItemEditors();
    ConversationDisplayTree *tree = ui->nodesTreeView;
    // Qt does not delete a view's selection model when another model is set. The pointer is
    // fetched before setModel(nullptr) replaces it, and then deleted by hand.
    QItemSelectionModel *selection = tree->selectionModel();
    tree->setModel(nullptr);
    delete selection;
    delete model;
    model = nullptr;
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

// Fills the box and the lists that go with it. Row 0 is the owner, then come the actors, then the
// tags. With 2 actors and 3 tags, rows 1 and 2 are sceneActors 0 and 1, and rows 3 to 5 are
// sceneTags 0 to 2; speakerNames holds both groups, at row minus 1. speakerRow and the speaker
// slot compute with this layout, so the lists must grow together with the box. Needs a model, to
// which it hands the new lists at the end.
void ConversationEditor::fillSpeakerChoices()
{
    QComboBox *box = ui->speakerSceneComboBox;
    const QSignalBlocker blocker(box);
    box->clear();
    speakerNames.clear();
    sceneActors.clear();
    sceneTags.clear();
    box->addItem(tr("Owner"));
    SceneDocument *scene = m_scene;
    const int actorRows = scene ? scene->actors().actorCount() : 0;
    QHash<QString, QString> sheetNames; // one load per sheet, however many actors share it
    for (int row = 0; row < actorRows; ++row) {
        const PropInstance *actor = scene->actors().getActorAt(row);
        // A skipped actor gets no row and no list entry, so an actor's place in sceneActors can be
        // lower than its row in the scene. Use sceneActors for the mapping, never the scene's own
        // row.
        if (!actor)
            continue;
        QString name;
        const ruravor::PropInstance *message = actor->instanceData();
        if (message && message->has_character_instance()) {
            const ruravor::CharacterInstance &instance = message->character_instance();
            name = FromStdString(instance.char_name());
            // The name set on the placed character wins; its sheet is loaded only when that name
            // is empty. A sheet that cannot be loaded or has no name is cached as an empty string,
            // so it is not tried again for the next actor.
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
        // Listed as Scene Contents lists it; the speaker's name is the character's.
        box->addItem(scene->actors().actorLabel(actor));
        speakerNames.append(name);
        // An actor without an id gets an empty entry instead of none; otherwise the ids of the
        // actors after it would be one row off.
        sceneActors.append(message && message->has_idref()
                               ? QByteArray::fromStdString(message->idref().id())
                               : QByteArray());
    }
    for (const QString &tag : scene ? scene->names().tags() : QStringList()) {
        const QString text = QStringLiteral("[Tag] ") + tag;
        box->addItem(text);
        speakerNames.append(text);
        sceneTags.append(tag);
    }
    model->setSceneActors(sceneActors);
    model->setSpeakerNames(speakerNames);
}

std::unique_ptr<TriggerModel> ConversationEditor::placeholderScripts() const
{
    return std::make_unique<TriggerModel>(m_scene, nullptr, QString(),
                                          tr("Prerequisites to choose this Link:"),
                                          tr("Actions to perform:"), QString());
}

// Moves the editor to another scene, or to none when given null. The old scene's connections are
// cut first, so that its later changes no longer refresh the lists. The speakers are then read
// anew and the scripts on show are rebuilt, since a trigger model is made for one particular
// scene.
void ConversationEditor::setScene(SceneDocument *scene)
{
    if (scene == m_scene)
        return;
    if (m_scene) {
        disconnect(m_scene, nullptr, this, nullptr);
        disconnect(m_scene->sceneModel(), nullptr, this, nullptr);
    }
    m_scene = scene;
    watchScene();
    if (!model)
        return;
    refreshSpeakers();
    if (!triggerWidget)
        return;
    // The scripts shown are read again in the new scene's library; the widget lets go of the
    // old ones before they go.
    std::unique_ptr<TriggerModel> placeholder = placeholderScripts();
    // Script edits are written to the item's message as they are made, so rebuilding from the
    // message loses nothing. In either branch the widget has left the old placeholder before the
    // swap; the old one is freed when the local pointer goes at the end of the function.
    if (triggerItem)
        showTrigger(triggerItem.get());
    else
        triggerWidget->setTrigger(placeholder.get(), true);
    placeholderTrigger.swap(placeholder);
}

SceneDocument *ConversationEditor::scene() const
{
    return m_scene;
}

void ConversationEditor::followScene(SceneDocument *scene)
{
    for (ConversationEditor *editor : std::as_const(openEditors))
        editor->setScene(scene);
}

void ConversationEditor::watchScene()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    // Reopening, replacing or clearing the scene frees its actors and fills the groups anew:
    // the lists follow once the scene has settled.
    const auto schedule = [this] {
        // Gathers a burst of signals into one refresh. If 50 actors are added one by one, the
        // first signal queues a call and the other 49 find the flag set. The queued call runs from
        // the event loop, and refreshSpeakers resets the flag before anything else, even when it
        // then finds no model.
        if (speakerRefreshPending)
            return;
        speakerRefreshPending = true;
        QMetaObject::invokeMethod(
            this, [this] { refreshSpeakers(); }, Qt::QueuedConnection);
    };
    // The actors and the tags as the scene's model tells of them: added, removed, renamed or
    // moved.
    SceneModel *objects = scene->sceneModel();
    const auto scheduleFor = [schedule, objects](SceneObjectKind kind, const QList<int> &ids) {
        if (kind == SceneObjectKind::Tag) {
            schedule();
            return;
        }
        // Other kinds of scene objects are not in the speaker box. Among placed objects only
        // actors count, so moving or adding an ordinary prop does not rebuild the lists.
        if (kind != SceneObjectKind::PlacedObject)
            return;
        const bool actors = std::any_of(ids.cbegin(), ids.cend(), [objects](int id) {
            const PlacedObject *object = objects->placedObject(id);
            return object && object->isActor();
        });
        if (actors)
            schedule();
    };
    connect(objects, &SceneModel::objectsAdded, this, scheduleFor);
    // Removed actors are told while they still exist; removed tags once they are gone.
    connect(objects, &SceneModel::objectsAboutToBeRemoved, this, scheduleFor);
    connect(objects, &SceneModel::objectsRemoved, this, scheduleFor);
    connect(objects, &SceneModel::objectsChanged, this, scheduleFor);
    connect(objects, &SceneModel::objectMoved, this,
            [scheduleFor](SceneObjectKind kind, int id) { scheduleFor(kind, { id }); });
    // Read whole (the scene handed over while it opens, a recovery): the lists follow at its end.
    connect(objects, &SceneModel::reloaded, this, schedule);
    // The scene went before the window handed over another: the lists show nothing of it.
    connect(scene, &QObject::destroyed, this, schedule);
}

void ConversationEditor::refreshSpeakers()
{
    speakerRefreshPending = false;
    if (!model)
        return;
    fillSpeakerChoices();
    // The current node's speaker shows in the new list; the node keeps what it stores.
    ConversationNodeItem *node = AsNodeItem(currentItem());
    // Without the blocker, choosing the row would run the speaker slot and record an edit. A node
    // whose speaker is missing from the new scene shows row 0, and that would be written as a
    // change to the owner.
    const QSignalBlocker blocker(ui->speakerSceneComboBox);
    if (node && node->node)
        ui->speakerSceneComboBox->setCurrentIndex(speakerRow(*node->node));
    else
        ui->speakerSceneComboBox->setCurrentIndex(-1);
    ui->nodesTreeView->viewport()->update();
}

// Finds the row for the speaker stored in a node. An id at place 1 of sceneActors gives row 2; an
// id that is not there gives -1 + 1 = 0. A tag is looked up by its full label, and max turns a
// failed search of -1 into row 0 as well. An actor reference is tested first and wins if both
// fields are set.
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
    // An edit changes the item's message directly and not through the model, so the view is told
    // here that the row's text may differ.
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
    // Makes an action whose keys work only while the editor or one of its child widgets has the
    // focus, so the same keys stay free for the main window otherwise. The object name is how
    // other code can find the action. The keys are also matched by hand in handleEditKey.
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
    // Takes its key from the Save button, so there is one place to change it. The button's state
    // is tested when the action runs, because syncActions does not cover Save.
    saveAction = make(tr("Save"), "saveAction", { ui->saveButton->shortcut() }, [this] {
        if (ui->saveButton->isEnabled())
            on_saveButton_clicked();
    });
    const UndoActions actions = MakeUndoActions(this, m_document->undoStack());
    undoAction = actions.undo;
    redoAction = actions.redo;
    // Undo and Redo buttons after Save in the tool row.
    AddUndoButtons(ui->horizontalLayout_3, ui->saveButton, actions);
}

// Handles a key in the two events Qt sends for it. Accepting ShortcutOverride keeps other
// shortcuts from taking the key, and Qt then delivers it as a KeyPress; only that one triggers the
// action, so it runs once. Returns false for a key that belongs to none of the actions, and the
// event goes on its normal way. The inTree argument tells whether the tree itself got the key.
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
    // The key is accepted even if the action turns out to be disabled. Cut with nothing to cut
    // then does nothing, instead of reaching the main window and cutting something there.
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

// The buttons hold the truth about what is possible now, and the actions copy it. showItem still
// switches buttons off after its own call to updatePasteButtons, so the key handler, the tree menu
// and deleteCurrent call this again just before they rely on an action. Undo, Redo and Save are
// not touched.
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
    // The menu's commands work on the current row, so the clicked row is made current first. That
    // runs showItem and sets the buttons, which syncActions then reads. A click beside the rows
    // keeps the current one.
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

// Unchecking a box fires its slot, which would clear that flag in the current link. Callers must
// therefore either block the boxes' signals, as showItem does, or leave the item first, as
// clearItemEditors does.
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

// The same care is needed as for the link boxes: setting the length to 0 with signals on would
// remove the stored length from the current node.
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

// Shows an item's scripts, or the disabled placeholder for null. The new model and a reference to
// the item are made first, the widget is switched over, and the swaps then leave the old pair in
// the local pointers, which free it at the end. Holding the item by shared pointer keeps it alive
// while its scripts are on show, even when the tree lets go of it. It does not enable the widget;
// showItem does that beforehand.
void ConversationEditor::showTrigger(ConversationItem *item)
{
    if (!triggerWidget)
        return;
    std::shared_ptr<ConversationItem> shown = item ? item->shared_from_this() : nullptr;
    std::unique_ptr<TriggerModel> scripts = item ? scriptsOf(item, m_scene) : nullptr;
    // The widget lets go of the scripts it shows before they go.
    triggerWidget->setTrigger(scripts ? scripts.get() : placeholderTrigger.get(), true);
    if (!item)
        triggerWidget->setEnabled(false);
    triggerItem.swap(shown);
    shownScripts.swap(scripts);
}

// Runs after each change in the trigger widget and writes the whole set of scripts back, not just
// the part that changed. The merge id -1 is Qt's value for a command that does not merge, so every
// script change is a step of its own. The item written to is triggerItem, which can differ from
// the current row, for instance when the root row is selected.
void ConversationEditor::scriptsEdited()
{
    if (!triggerItem || !shownScripts)
        return;
    const TriggerModel *scripts = shownScripts.get();
    editItem(triggerItem.get(), tr("Edit Scripts"), -1,
             [scripts](google::protobuf::Message *message) { writeScripts(*scripts, message); });
    repaintCurrentRow();
}

void ConversationEditor::dropScriptsOutsideTree()
{
    // Scripts of an item taken out of the tree are not edited where nobody sees them.
    if (triggerItem && model && !model->indexFromItem(triggerItem.get()).isValid())
        showTrigger(nullptr);
}

void ConversationEditor::currentNodeChanged(const QModelIndex &current, const QModelIndex &)
{
    showItem(current);
}

// Fills the editors from the row's item. It first enables everything and then switches off what
// does not fit the item, so a new kind of restriction belongs after that start. It is called for a
// new current row and also directly, to refresh a row that stays current after a change.
void ConversationEditor::showItem(const QModelIndex &index)
{
    if (!model)
        return;
    ui->nodesTreeView->scrollTo(index);
    setStructureButtonsEnabled(true);
    setItemEditorsEnabled(true);
    if (triggerWidget)
        triggerWidget->setEnabled(true);
    // Comes after setStructureButtonsEnabled(true), which has just enabled both paste buttons
    // regardless of the clipboard.
    updatePasteButtons(index);
    // Filling a field fires the same signals as the user's input, and the slots would write the
    // values back as edits. The blockers last until the function returns, so the early returns are
    // covered too.
    const QSignalBlocker b1(ui->dialogueTextEdit);
    const QSignalBlocker b2(ui->commentEdit);
    const QSignalBlocker b3(ui->speakerSceneComboBox);
    const QSignalBlocker b4(ui->nodeTypeComboBox);
    const QSignalBlocker b5(ui->hideUnavailableCheckBox);
    const QSignalBlocker b6(ui->onlyOnceCheckBox);
    const QSignalBlocker b7(ui->maxInputLengthSpinBox);
    const QSignalBlocker b8(ui->inputBypassCheckBox);

    ConversationItem *item = model->itemFromIndex(index);
    if (ConversationNodeItem *node = AsNodeItem(item)) {
        if (!node->node) {
            // The root row, or a reference that found no node.
            ui->removeItemButton->setEnabled(node->unresolved);
            ui->removeContinueButton->setEnabled(false);
            ui->cutButton->setEnabled(false);
            ui->copyButton->setEnabled(false);
            // The root row can still take new links, so its Add and Insert Continue buttons stay
            // on. A reference that found no node can only be removed.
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
        // The limit is set before the value, because a spin box cuts its value to the limit in
        // force. Going from a numpad node, limit 8, to a keyboard node with length 40 would show 8
        // if the limit were not raised to 99 first.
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
        // Has to precede the test for a reference: the reference shows the scripts of the node it
        // stands for, and the widget is then disabled so that they can be read but not changed.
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
    ConversationLinkItem *link = AsLinkItem(item);
    if (!link)
        return;
    if (!link->link) {
        ui->dialogueTextEdit->setPlainText(QString());
        ui->dialogueTextEdit->setEnabled(false);
        ui->commentEdit->clear();
        ui->commentEdit->setEnabled(false);
    } else {
        const ruravor::ConversationLink &message = *link->link;
        // A link leads to at most one node, so nothing can be added to a link that already has its
        // target.
        if (link->target)
            ui->addItemButton->setEnabled(false);
        ui->dialogueTextEdit->setPlainText(FromStdString(message.responsetext()));
        ui->commentEdit->setText(message.has_comment() ? FromStdString(message.comment())
                                                       : QString());
        ui->hideUnavailableCheckBox->setChecked(message.hideifunavailable());
        ui->onlyOnceCheckBox->setChecked(message.onlyonce());
        const ConversationNodeItem *parent = link->parentNode;
        // Bypassing the input makes sense only where the node above asks for one. A link whose
        // parent has no message counts as type 0 and is judged like the rest.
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
    // The current row is cleared first. The fields emptied below fire their slots, and those would
    // otherwise write empty texts into the item just left. The change of row also runs showItem,
    // which enables the buttons and editors again, so the calls that disable them have to follow.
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

void ConversationEditor::act(const std::function<void()> &change)
{
    // Marks changes made by this editor while they run, so that the handlers in followDocument
    // skip reloading the fields. The earlier value is put back instead of false: when one act runs
    // inside another, the outer one is still marked after the inner one ends.
    const bool was = std::exchange(acting, true);
    change();
    acting = was;
}

void ConversationEditor::editItem(ConversationItem *item, const QString &text, int mergeId,
                                  const std::function<void(google::protobuf::Message *)> &change)
{
    // The way every field edit takes into the document: a slot calls editCurrentNode or
    // editCurrentLink, which come here with the change as a function on the message. The text
    // names the undo step, and the merge id says which steps belong to the same field.
    act([&] { m_document->editItem(item, text, change, mergeId); });
}

void ConversationEditor::editCurrentNode(
    const QString &text, int mergeId,
    const std::function<void(ruravor::ConversationNode *)> &change)
{
    // Does nothing when the current row is a link, the root row or a reference without a node.
    // Slots shared by nodes and links rely on this: they call both this and editCurrentLink, and
    // the one that does not fit the row returns. The check also makes the cast below valid.
    ConversationNodeItem *node = AsNodeItem(currentItem());
    if (!node || !node->node)
        return;
    editItem(node, text, mergeId, [&](google::protobuf::Message *message) {
        change(static_cast<ruravor::ConversationNode *>(message));
    });
}

void ConversationEditor::editCurrentLink(
    const QString &text, int mergeId,
    const std::function<void(ruravor::ConversationLink *)> &change)
{
    ConversationLinkItem *link = AsLinkItem(currentItem());
    if (!link || !link->link)
        return;
    editItem(link, text, mergeId, [&](google::protobuf::Message *message) {
        change(static_cast<ruravor::ConversationLink *>(message));
    });
}

void ConversationEditor::setCurrentLinkFlag(int state, const QString &text, int mergeId,
                                            void (ruravor::ConversationLink::*set)(bool),
                                            void (ruravor::ConversationLink::*clear)())
{
    // Writes a flag through the two member functions passed in. Unchecking clears the field
    // instead of storing false, so the message holds the flag only when it is on. A partly checked
    // state changes nothing.
    editCurrentLink(text, mergeId, [&](ruravor::ConversationLink *link) {
        if (state == Qt::Checked)
            (link->*set)(true);
        else if (state == Qt::Unchecked)
            (link->*clear)();
    });
}

// The slots named on_ with an object and a signal are connected by setupUi through their names, so
// renaming a widget or such a slot breaks the link without a compile error. setHeader takes name
// and id together, so the one not being typed is read from its own field; the flag tells which of
// them was edited.
void ConversationEditor::on_nameLineEdit_textEdited(const QString &text)
{
    if (m_document)
        act([&] { m_document->setHeader(text, ui->idLineEdit->text(), true); });
}

void ConversationEditor::on_idLineEdit_textEdited(const QString &text)
{
    if (m_document)
        act([&] { m_document->setHeader(ui->nameLineEdit->text(), text, false); });
}

void ConversationEditor::on_dialogueTextEdit_textChanged()
{
    const std::string text = ToStdString(ui->dialogueTextEdit->toPlainText());
    // One field serves both kinds of item: a node's text and a link's response. At most one of
    // these two calls finds a matching current item, so a change of the text is recorded once.
    editCurrentNode(tr("Edit Text"), ConversationDocument::TextMerge,
                    [&](ruravor::ConversationNode *node) { node->set_text(text); });
    editCurrentLink(tr("Edit Text"), ConversationDocument::TextMerge,
                    [&](ruravor::ConversationLink *link) { link->set_responsetext(text); });
    repaintCurrentRow();
}

void ConversationEditor::on_commentEdit_textChanged(const QString &text)
{
    const std::string comment = ToStdString(text);
    // The generic lambda works on nodes and links alike, as both have the same comment accessors.
    // An emptied field removes the comment from the message, so has_comment() is true only for a
    // comment with text.
    const auto setComment = [&comment](auto *message) {
        if (comment.empty())
            message->clear_comment();
        else
            message->set_comment(comment);
    };
    editCurrentNode(tr("Edit Comment"), ConversationDocument::CommentMerge, setComment);
    editCurrentLink(tr("Edit Comment"), ConversationDocument::CommentMerge, setComment);
    repaintCurrentRow();
}

// Row 3 is the numpad with at most 8 characters, row 4 the keyboard with at most 99. A node of
// length 20 switched to the numpad is cut to 8; switched to the keyboard it stays at 20. For the
// other types the length field is disabled and the stored length is left alone. Row -1, which
// means no choice, changes nothing.
void ConversationEditor::on_nodeTypeComboBox_currentIndexChanged(int row)
{
    ConversationNodeItem *node = AsNodeItem(currentItem());
    if (!node)
        return;
    ui->maxInputLengthLabel->setEnabled(false);
    ui->maxInputLengthSpinBox->setEnabled(false);
    if (!node->node || row < 0 || row > 4)
        return;
    const bool input = row == 3 || row == 4;
    const int maximum = row == 3 ? 8 : 99;
    // The type and the input length it clamps are one step.
    editCurrentNode(tr("Change Node Type"), ConversationDocument::TypeMerge,
                    [&](ruravor::ConversationNode *edited) {
                        edited->set_nodetype(NodeTypes[row]);
                        if (input && edited->inputmaxlength() > maximum)
                            edited->set_inputmaxlength(maximum);
                    });
    if (input) {
        ui->maxInputLengthLabel->setEnabled(true);
        ui->maxInputLengthSpinBox->setEnabled(true);
        // Lowering the limit can cut the shown value and fire valueChanged, which would record a
        // second step for a length that the step above has already clamped.
        const QSignalBlocker blocker(ui->maxInputLengthSpinBox);
        ui->maxInputLengthSpinBox->setMaximum(maximum);
    }
    repaintCurrentRow();
}

void ConversationEditor::on_speakerSceneComboBox_currentIndexChanged(int row)
{
    ConversationNodeItem *node = AsNodeItem(currentItem());
    if (!node || !node->node || row < 0)
        return;
    const int actors = sceneActors.size();
    // Ignores a row beyond the lists. With 2 actors and 3 tags, row 5 gives tag 5 - 2 - 1 = 2, the
    // last one, while row 6 gives 3 and is refused. This keeps the sceneTags.at call below within
    // its range.
    if (row > actors && row - actors - 1 >= sceneTags.size())
        return;
    editCurrentNode(
        tr("Change Speaker"), ConversationDocument::SpeakerMerge,
        [&](ruravor::ConversationNode *message) {
            // The reverse of speakerRow. Each choice clears the field of the other kind, because
            // speakerRow looks at the actor reference first: one left behind would hide a newly
            // chosen tag. The owner is stored as neither field being set.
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
    setCurrentLinkFlag(state, tr("Change Hide If Unavailable"), ConversationDocument::HideMerge,
                       &ruravor::ConversationLink::set_hideifunavailable,
                       &ruravor::ConversationLink::clear_hideifunavailable);
}

void ConversationEditor::on_onlyOnceCheckBox_stateChanged(int state)
{
    editCurrentLink(tr("Change Available Only Once"), ConversationDocument::OnlyOnceMerge,
                    [&](ruravor::ConversationLink *message) {
                        if (state == Qt::Checked) {
                            message->set_onlyonce(true);
                            // The game tracks a link offered once by its id.
                            ruravor::IDRef *ref = message->mutable_idref();
                            // An id that is already there is kept, so checking the box again on
                            // such a link does not change it. Unchecking removes the id with the
                            // flag, and a later check then makes a new one.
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
    editCurrentNode(tr("Change Max Input Length"), ConversationDocument::InputLengthMerge,
                    [&](ruravor::ConversationNode *edited) {
                        // A value of 0 stands for no length of its own and is stored by leaving
                        // the field out.
                        if (value >= 1)
                            edited->set_inputmaxlength(value);
                        else
                            edited->clear_inputmaxlength();
                    });
}

void ConversationEditor::on_inputBypassCheckBox_stateChanged(int state)
{
    setCurrentLinkFlag(state, tr("Change Input Bypass"), ConversationDocument::BypassMerge,
                       &ruravor::ConversationLink::set_inputbypass,
                       &ruravor::ConversationLink::clear_inputbypass);
}

// Shows an item wherever it is in the tree. When it has no row any more, for example after an undo
// took it out, the editors are emptied instead of showing something that is gone.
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
    // Making the current row current again sends no signal, so showItem is called directly.
    // Otherwise the fields would still show the values from before the undo or redo.
    if (tree->currentIndex() == index)
        showItem(index);
    else
        tree->setCurrentIndex(index);
}

void ConversationEditor::insertTag(const QString &tag)
{
    if (!ui->dialogueTextEdit->isEnabled())
        return;
    // Inserts at the cursor and replaces any selected text. The insertion fires textChanged like
    // typing does, so the text slot stores it in the item and nothing more is needed here.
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
    if (m_document->addItem(model->itemFromIndex(current), tr("Add Item")))
        ui->nodesTreeView->expand(current);
    // Refreshes the buttons although the row is the same: a link that has just received its node
    // can take no other, so its Add button has to go off.
    showItem(current);
}

void ConversationEditor::removeCurrent(const QString &text)
{
    // Shared by Remove Item and Delete, which differ in the name of the undo step. The editors are
    // cleared only when the document did remove the item; after a refusal the row stays selected
    // with its fields filled.
    ConversationItem *item = currentItem();
    if (item && item != m_document->rootNode() && m_document->removeItem(item, text))
        clearItemEditors();
}

void ConversationEditor::on_removeItemButton_clicked()
{
    if (!model)
        return;
    ConversationItem *item = currentItem();
    if (!item || item == m_document->rootNode() || !confirmBranchRemoval(item, false))
        return;
    removeCurrent(tr("Remove Item"));
}

void ConversationEditor::deleteCurrent()
{
    // Delete does what Remove Item does, where Remove Item can.
    syncActions();
    if (!model || !deleteAction->isEnabled())
        return;
    ConversationItem *item = currentItem();
    if (!item || item == m_document->rootNode() || !confirmBranchRemoval(item, false))
        return;
    removeCurrent(tr("Delete"));
}

bool ConversationEditor::confirmBranchRemoval(ConversationItem *item, bool continueStep)
{
    // The nodes that go with the item: real nodes of its branch, not references to others.
    int nodes = 0;
    int below = 0;
    // Walks the branch with a list of pending items: a node leads to its links, a link to its
    // target. Starting at a link to a node with two links that lead nowhere, below becomes 3 (the
    // node and its two links) and nodes becomes 1. For a continue step the walk stops at the start
    // item, as its links are kept.
    std::vector<const ConversationItem *> pending { item };
    while (!pending.empty()) {
        const ConversationItem *at = pending.back();
        pending.pop_back();
        if (at != item)
            ++below;
        if (const ConversationNodeItem *node = AsNodeItem(at)) {
            if (node->node && !node->isReference() && !node->unresolved)
                ++nodes;
            if (continueStep && at == item)
                continue;
            for (const std::shared_ptr<ConversationLinkItem> &link : node->links)
                pending.push_back(link.get());
        } else if (const ConversationLinkItem *link = AsLinkItem(at); link && link->target) {
            pending.push_back(link->target.get());
        }
    }
    const ConversationNodeItem *node = AsNodeItem(item);
    // A continue step's node goes alone, its links move up: it asks only for what was written
    // into that node.
    const bool written =
        node && node->node && (!node->node->text().empty() || node->node->has_actions());
    // Returns without asking when little can be lost: for a continue step if the node has neither
    // text nor actions, otherwise if the item has nothing below it.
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
    // Cancel is the default, so pressing Enter by mistake keeps the branch. Comparing with the
    // Remove button makes every other way of closing the box count as a refusal.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == remove;
}

void ConversationEditor::on_copyButton_clicked()
{
    if (!model)
        return;
    // The clipboard changes only when the document returned a copy; if it returned none, what was
    // copied before stays available.
    if (std::shared_ptr<ConversationItem> copy = m_document->copy(currentItem()))
        setClipboard(std::move(copy));
}

void ConversationEditor::on_cutButton_clicked()
{
    if (!model)
        return;
    ConversationItem *item = currentItem();
    if (!ui->nodesTreeView->currentIndex().isValid() || item == m_document->rootNode())
        return;
    // The root row was ruled out above, since the tree cannot be without it. As with copying, a
    // cut that did not succeed leaves the clipboard and the editors as they were.
    if (std::shared_ptr<ConversationItem> copy = m_document->cut(item)) {
        setClipboard(std::move(copy));
        clearItemEditors();
    }
}

void ConversationEditor::on_pasteButton_clicked()
{
    if (!model)
        return;
    const QModelIndex current = ui->nodesTreeView->currentIndex();
    if (!current.isValid() || !m_document->paste(model->itemFromIndex(current), clipboard.get()))
        return;
    // Rows that are new to the view start out collapsed. This opens those whose items are flagged
    // as expanded, and showItem then updates the buttons for the changed row.
    ui->nodesTreeView->applyExpandedFlags();
    showItem(current);
}

void ConversationEditor::on_pasteAsLinkButton_clicked()
{
    // The isNode test is what makes the cast below valid: a link on the clipboard cannot be pasted
    // this way.
    if (!model || !clipboard || !clipboard->isNode())
        return;
    const QModelIndex current = ui->nodesTreeView->currentIndex();
    if (!current.isValid()
        || !m_document->pasteAsLink(model->itemFromIndex(current),
                                    static_cast<const ConversationNodeItem *>(clipboard.get())))
        return;
    ui->nodesTreeView->applyExpandedFlags();
    ui->nodesTreeView->expand(current);
    showItem(current);
}

void ConversationEditor::updatePasteButtons(const QModelIndex &current)
{
    // The tree decides whether the clipboard fits the given row, and both the row and the
    // clipboard can change that answer. So showItem calls this for a new row, and setClipboard
    // calls it for every open editor. The actions follow at the end.
    ui->pasteButton->setEnabled(
        model && m_document->tree().canPaste(model->itemFromIndex(current), clipboard.get()));
    ui->pasteAsLinkButton->setEnabled(
        model && m_document->tree().canPasteAsLink(model->itemFromIndex(current), clipboard.get()));
    syncActions();
}

void ConversationEditor::on_insertContinueButton_clicked()
{
    if (!model)
        return;
    ConversationItem *item = currentItem();
    // Kept alive across the change, which lays the tree out anew.
    const std::shared_ptr<ConversationItem> held = item ? item->shared_from_this() : nullptr;
    m_document->insertContinue(AsNodeItem(item));
    // The index is looked up again by item, because the one from before the change may no longer
    // point to the right row. showItem is called as well, since setCurrentIndex sends no signal
    // when the row is already current.
    const QModelIndex again = model->indexFromItem(held.get());
    ui->nodesTreeView->setCurrentIndex(again);
    showItem(again);
}

void ConversationEditor::on_removeContinueButton_clicked()
{
    if (!model)
        return;
    ConversationNodeItem *node = AsNodeItem(currentItem());
    // Only a node shown at its own place qualifies: the root has no link leading to it, and a
    // reference does not own the links of the node it stands for. The user is asked last, once the
    // command is known to apply.
    if (!node || node == m_document->rootNode() || !node->node || node->isReference()
        || !confirmBranchRemoval(node, true))
        return;
    if (m_document->removeContinue(node))
        clearItemEditors();
}

void ConversationEditor::on_indentationSlider_valueChanged(int value)
{
    ui->nodesTreeView->setIndentation(value);
}

void ConversationEditor::on_nodesTreeView_pressed(const QModelIndex &index)
{
    // The drag of a link starts on the press itself, without waiting for a movement. The view has
    // updated its selection before it sends pressed, and startLinkDrag depends on that because it
    // takes the dragged data from the selected rows.
    ui->nodesTreeView->startLinkDrag(index);
}
