/*
 * Shows the story content of the loaded packs in a filtered tree and hands the work on it to the
 * rest of the program through the callbacks in BrowserHooks. The constructor joins tree, filter
 * widgets and proxy model, and a change of the current row then enables the actions that fit its
 * type. Double click and the edit action both end in editItem, which loads an item's message
 * before an editor gets it. The creating slots require an active project first, then prepare a
 * message or choose a map and pass it to a hook. A hook may be unset, so it is tested before it is
 * called.
 */
#include "storydataview.h"

#include "browserhooks.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "objectid.h"
#include "reflection.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "storydatasortfilterproxymodel.h"
#include "stringinputdialog.h"
#include "ui_storydataview.h"
#include "windowhelpers.h"

#include <QDebug>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSignalMapper>

StoryDataView::StoryDataView(QWidget *parent)
    : ContentBrowserView(parent)
    , ui(new Ui::StoryDataView)
{
    ui->setupUi(this);
    setUpFilters(new StoryDataSortFilterProxyModel(this), ui->treeView, ui->prefixComboBox,
                 ui->filterLineEdit, ui->filterToolButton);
    // A view takes a new selection model whenever a model is set on it. The connection therefore
    // has to follow setUpFilters: made earlier, it would listen to a selection model the tree no
    // longer uses.
    connect(ui->treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &StoryDataView::treeViewSelectionModel_selectionChanged);

    // fillPrefixComboBox offers the same five types by name. A new kind of story content has to be
    // added to both lists, or it could be listed without a filter entry, or the other way round.
    for (const google::protobuf::Descriptor *type :
         { ruravor::Conversation::descriptor(), ruravor::SceneDef::descriptor(),
           ruravor::MapDef::descriptor(), ruravor::ItemDef::descriptor(),
           ruravor::Topic::descriptor() }) {
        proxyModel->typeFilter.insert(type);
        proxyModel->refilter();
    }

    filterMenu->addAction(ui->actionNew_Scene);
    filterMenu->addAction(ui->actionNew_Conversation);
    filterMenu->addAction(ui->actionNew_QuestItem);
    filterMenu->addAction(ui->actionNew_Topic);
    filterMenu->addSeparator();
    filterMenu->addAction(ui->actionEdit_Asset);
    filterMenu->addAction(ui->actionDelete_Asset);
    filterMenu->addSeparator();
    filterMenu->addAction(ui->actionRefresh);
    rebuildContentPackFilterMenu(true);
}

StoryDataView::~StoryDataView()
{
    delete ui;
}

void StoryDataView::setContentPack(ContentPack *pack)
{
    attachContentPack(pack);
    // Columns 2 and 6 are missing from the list because they stay on show, with the widths given
    // below.
    for (int column : { 0, 1, 3, 4, 5 })
        ui->treeView->setColumnHidden(column, true);
    ui->treeView->setColumnWidth(2, 160);
    ui->treeView->setColumnWidth(6, 60);
    // Column 0 is hidden but still leads the order. The proxy's lessThan goes on to the right from
    // it, so the other hidden columns, except column 1, help to decide the order too.
    ui->treeView->sortByColumn(0, Qt::AscendingOrder);
    if (pack)
        rebuildPrefixComboBox();
}

bool StoryDataView::packShownByDefault(const QString &packId) const
{
    return packId == EditorContext::instance()->activeProjectId();
}

QString StoryDataView::prefixText() const
{
    // Reads the entry's data, not its visible text: the text is translated, while the data holds
    // the type's schema name or the "<All>" mark. A box without a current entry gives an empty
    // string.
    return ui->prefixComboBox->currentData().toString();
}

void StoryDataView::fillPrefixComboBox()
{
    QComboBox *box = ui->prefixComboBox;
    box->addItem(QStringLiteral("<All>"), QStringLiteral("<All>"));
    // Each kind with the icon its rows show.
    for (const auto &[text, type] :
         { std::pair { tr("Conversation"), ruravor::Conversation::descriptor() },
           std::pair { tr("Scene"), ruravor::SceneDef::descriptor() },
           std::pair { tr("Map"), ruravor::MapDef::descriptor() },
           std::pair { tr("Item"), ruravor::ItemDef::descriptor() },
           std::pair { tr("Topic"), ruravor::Topic::descriptor() } })
        box->addItem(QIcon(ContentPack::fixedIconPath(type)), text,
                     QString::fromStdString(type->name()));
}

void StoryDataView::treeViewSelectionModel_selectionChanged(const QModelIndex &current,
                                                            const QModelIndex &)
{
    if (!contentPack)
        return;
    ContentPackItem *item = itemAt(current);
    // A map has no editor of its own here: it is edited through its scene.
    ui->actionEdit_Asset->setEnabled(item && item->type != ruravor::MapDef::descriptor());
    ui->actionDelete_Asset->setEnabled(item != nullptr);
    if (item)
        ui->actionLink_Map_To_Scene->setEnabled(item->type == ruravor::SceneDef::descriptor());
    updateFileActions(item);
    emit itemSelectionChanged(item);
}

void StoryDataView::addContextActions(QMenu *menu, ContentPackItem *)
{
    // Delete... follows from the shared entries.
    menu->addAction(ui->actionEdit_Asset);
}

void StoryDataView::on_actionEdit_Asset_triggered()
{
    editItem(getCurrentItem());
}

void StoryDataView::on_treeView_doubleClicked(const QModelIndex &index)
{
    if (contentPack && index.isValid())
        editItem(itemAt(index));
}

void StoryDataView::on_treeView_pressed(const QModelIndex &) { }

// Routes an item by its type. A scene is handled first and on its own, because the save question
// may free the item; conversations, topics and quest items share the loading step further down.
// Other types, maps among them, fall out without any action.
void StoryDataView::editItem(ContentPackItem *item)
{
    if (!item)
        return;
    const BrowserHooks &hooks = BrowserHooks::instance();
    if (item->type == ruravor::SceneDef::descriptor()) {
        // Saving refreshes the model, which frees every item: the scene is found again by its
        // name afterwards.
        const QString fullId = item->getFullId();
        // A false answer ends the opening here, before loadScene is reached.
        if (hooks.maybeSaveScene && !hooks.maybeSaveScene())
            return;
        item = contentPack ? contentPack->itemFromIndex(
                   contentPack->indexOfFullId(fullId, ruravor::SceneDef::descriptor()))
                           : nullptr;
        // Null when no pack is attached any more, or when the refreshed model gave no item for the
        // name.
        if (!item)
            return;
        item->ensureLoaded();
        // The cast to SceneDef holds because the lookup above asked for items of that type.
        if (hooks.loadScene)
            hooks.loadScene(static_cast<const ruravor::SceneDef *>(item->message),
                            item->getFilePath());
        return;
    }
    const bool conversation = item->type == ruravor::Conversation::descriptor();
    const bool topic = item->type == ruravor::Topic::descriptor();
    // After this test an item that is neither conversation nor topic must be an ItemDef, so the
    // last branch below needs no type check of its own.
    if (!conversation && !topic && item->type != ruravor::ItemDef::descriptor())
        return;
    // The editors work on a copy of the loaded message; a file that did not load has none.
    if (!item->ensureLoaded()) {
        QMessageBox::warning(DialogParent(), tr("Edit Asset"),
                             tr("The file '%1' could not be read.").arg(item->getFilePath()));
        return;
    }
    if (conversation) {
        if (hooks.openConversation)
            hooks.openConversation(item);
    } else if (topic) {
        if (hooks.openTopic)
            hooks.openTopic(item);
    } else if (hooks.editQuestItem)
        hooks.editQuestItem(item);
}

// Works in two steps: the name is reduced to characters fit for a file name, then a number is
// added until no listed item of the type has the result. With "dock_guard" and "dock_guard_2"
// taken, "Dock Guard" becomes "dock_guard_3". Taken ids are lowered before the comparison, so two
// ids that differ only in case count as the same, as they would on a file system that ignores
// case.
QString StoryDataView::newIdOf(const QString &name, const google::protobuf::Descriptor *type) const
{
    // Lower case, blanks as "_", only what a file name takes everywhere: "Dock Guard Greeting"
    // is "dock_guard_greeting", as in the packs' own ids.
    QString base;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'))
            base += c;
        else if (c.isSpace() && !base.endsWith(QLatin1Char('_')))
            base += QLatin1Char('_');
    }
    if (base.isEmpty())
        return ObjectIdGenerator::instance()->newHexId();
    QSet<QString> taken;
    if (contentPack) {
        for (const ContentPackItem *item : contentPack->getItems(type))
            taken.insert(item->id.toLower());
    }
    QString id = base;
    // Counting starts at 2 because the bare id counts as the first of its name.
    for (int n = 2; taken.contains(id); ++n)
        id = QStringLiteral("%1_%2").arg(base).arg(n);
    return id;
}

QString StoryDataView::askNewName(const QString &prompt)
{
    // The first key of the answer tells the outcome: 1 goes with a text to use, and other keys are
    // read as no name. firstKey() may not be called on an empty map, so the dialog has to answer
    // at least one entry. simplified() trims the ends and folds inner white space, so a text of
    // blanks alone also comes back empty.
    const QMap<int, QString> answer = StringInputDialog::getString(true, false, prompt, QString(),
                                                                   QString(), QString(), QString());
    return answer.firstKey() == 1 ? answer.first().simplified() : QString();
}

bool StoryDataView::requireActivePack(const QString &text)
{
    const BrowserHooks &hooks = BrowserHooks::instance();
    // An unset hook counts as no active pack, so the slots that ask here do nothing but warn until
    // the hook is installed.
    if (hooks.activeProjectDef && hooks.activeProjectDef())
        return true;
    QMessageBox::warning(this, tr("No active Content Pack!"), text);
    return false;
}

// Tries the record's own pack id, then the pack whose root folder holds the file, and settles for
// the active project. A path "/packs/a/data/maps/x" is cut to "/packs/a" and compared with the
// registered root paths.
QString StoryDataView::owningPack(const ProjectFile &file) const
{
    // The picker's record knows its pack; the folder rule is for records that do not.
    if (!file.packId.isEmpty())
        return file.packId;
    // Without the maps folder in it, the whole path is compared. The comparison is exact, so a
    // root written differently, for instance with a slash at its end, does not match and the
    // active project is answered.
    const int maps = file.path.indexOf(QLatin1String("/data/maps"));
    const QString root = maps < 0 ? file.path : file.path.left(maps);
    const ContentPackRegistryTable *registry = ContentPackRegistry();
    for (auto it = registry->cbegin(); it != registry->cend(); ++it) {
        if (it.value().rootPath == root)
            return it.key();
    }
    return EditorContext::instance()->activeProjectId();
}

// Questions come before changes: the missing pack, the kind of map, the map file and the unsaved
// scene can each end the slot before resetScene is reached. After that no step returns early, so
// the new scene is carried through to sceneCreated.
void StoryDataView::on_actionNew_Scene_triggered()
{
    if (!requireActivePack(tr("You must have a Content Pack loaded to create a new Scene.")))
        return;

    // The standard buttons only lend their ids. They get labels of their own below, and exec()
    // still answers Open, Retry or Save.
    QMessageBox box(QMessageBox::NoIcon, tr("New Scene"),
                    tr("Would you like to create a new Scene that references an existing Map "
                       "file, duplicate an existing Map, or create a new Map?"),
                    QMessageBox::Open | QMessageBox::Retry | QMessageBox::Save
                        | QMessageBox::Cancel);
    box.button(QMessageBox::Open)->setText(tr("Use Existing Map"));
    box.button(QMessageBox::Retry)->setText(tr("Duplicate a Map"));
    box.button(QMessageBox::Save)->setText(tr("Create New Map"));
    const int choice = box.exec();
    // Cancel, the Escape key and closing the box all end here.
    if (choice != QMessageBox::Open && choice != QMessageBox::Retry && choice != QMessageBox::Save)
        return;

    const BrowserHooks &hooks = BrowserHooks::instance();
    ProjectFile file;
    // A new map needs no file, so the picker is left out for that choice. An empty path means that
    // nothing was picked, or that there is no picker.
    if (choice != QMessageBox::Save) {
        if (hooks.selectMapFile)
            file = hooks.selectMapFile();
        if (file.path.isEmpty())
            return;
    }
    // The new scene replaces the open one: its unsaved work is offered for saving first.
    if (hooks.maybeSaveScene && !hooks.maybeSaveScene())
        return;

    const QString activeId = EditorContext::instance()->activeProjectId();
    auto setActiveMap = [&hooks](const QString &name, const QString &packId) {
        if (hooks.setActiveMap)
            hooks.setActiveMap(name, packId);
    };
    if (hooks.resetScene)
        hooks.resetScene();
    if (choice == QMessageBox::Open) {
        // The second argument is true where an existing map file is linked as it is. The duplicate
        // and the new map pass false and name the active project as owner.
        if (hooks.linkMap)
            hooks.linkMap(file.path, true, owningPack(file));
    } else if (choice == QMessageBox::Retry) {
        setActiveMap(file.path, QString());
        if (hooks.openMapWindow)
            hooks.openMapWindow(file.path, file.packId);
        setActiveMap(QString(), QString());
        const QString mapName = hooks.activeMapName ? hooks.activeMapName() : QString();
        if (hooks.linkMap)
            hooks.linkMap(mapName, false, activeId);
        setActiveMap(QString(), QString());
        // The copy is saved into the active pack, whatever the pack's own path holds.
        if (hooks.setMapsFolder)
            hooks.setMapsFolder(ActiveContentPackPath() + QStringLiteral("/data/maps"));
    } else {
        if (hooks.createMapWindow)
            hooks.createMapWindow();
        if (hooks.linkMap)
            hooks.linkMap(QString(), false, activeId);
    }
    // Comes last, when the scene has been reset and its map linked.
    if (hooks.sceneCreated)
        hooks.sceneCreated();
}

void StoryDataView::on_actionNew_Conversation_triggered()
{
    if (!requireActivePack(tr("You must have a Content Pack loaded to create a new Conversation.")))
        return;
    // Named by the user, not by a number: the name titles it, and its id, made of the name,
    // names its file.
    const QString name = askNewName(tr("Name of the new conversation:"));
    if (name.isEmpty())
        return;
    auto *conversation = new ruravor::Conversation;
    conversation->set_ui_name(name.toStdString());
    conversation->mutable_idref()->set_id(
        newIdOf(name, ruravor::Conversation::descriptor()).toStdString());
    const BrowserHooks &hooks = BrowserHooks::instance();
    // Ownership of the message passes with the call to the hook. Without a hook nothing else would
    // free it, so it is deleted here; the quest item and topic slots keep the same rule.
    if (!hooks.newConversation) {
        delete conversation;
        return;
    }
    hooks.newConversation(conversation, EditorContext::instance()->activeProjectId(),
                          DialogParent());
}

void StoryDataView::on_actionNew_QuestItem_triggered()
{
    if (!requireActivePack(tr("You must have a Content Pack loaded to create a new Quest Item.")))
        return;
    // The message goes out empty: unlike a conversation or a topic, a quest item is given no name
    // and no id here.
    auto *item = new ruravor::ItemDef;
    const BrowserHooks &hooks = BrowserHooks::instance();
    if (!hooks.newQuestItem) {
        delete item;
        return;
    }
    hooks.newQuestItem(item, EditorContext::instance()->activeProjectId(), DialogParent());
}

void StoryDataView::on_actionNew_Topic_triggered()
{
    if (!requireActivePack(tr("You must have a Content Pack loaded to create a new Topic.")))
        return;
    // As a conversation: the name is its title, and its id, made of the name, names its file.
    const QString name = askNewName(tr("Title of the new topic:"));
    if (name.isEmpty())
        return;
    auto *topic = new ruravor::Topic;
    topic->set_title(name.toStdString());
    topic->mutable_idref()->set_id(newIdOf(name, ruravor::Topic::descriptor()).toStdString());
    const BrowserHooks &hooks = BrowserHooks::instance();
    if (!hooks.newTopic) {
        delete topic;
        return;
    }
    hooks.newTopic(topic, EditorContext::instance()->activeProjectId(), DialogParent());
}

// Picks a map and finds its owner as New Scene does for an existing map, but nothing is reset
// here, and so there is no save question.
void StoryDataView::on_actionLink_Map_To_Scene_triggered()
{
    if (!requireActivePack(tr("You must have a Content Pack loaded to link a map to a Scene.")))
        return;
    const BrowserHooks &hooks = BrowserHooks::instance();
    ProjectFile file;
    if (hooks.selectMapFile)
        file = hooks.selectMapFile();
    if (file.path.isEmpty())
        return;
    if (hooks.linkMap)
        hooks.linkMap(file.path, true, owningPack(file));
}

void StoryDataView::on_actionDelete_Asset_triggered()
{
    deleteItem(getCurrentItem());
}

void StoryDataView::on_actionRefresh_triggered()
{
    refreshKeepingCurrent();
}

void StoryDataView::on_actionEdit_Story_Properties_triggered()
{
    const BrowserHooks &hooks = BrowserHooks::instance();
    if (hooks.editProjectProperties)
        hooks.editProjectProperties();
}

QAction *StoryDataView::addTypeFilterAction(QMenu *menu, const QString &text,
                                            const QString &typeName)
{
    const google::protobuf::Descriptor *type = FindMessageType(typeName);
    if (!type) {
        qWarning() << "Unable to find protobuf type: " << typeName;
        return nullptr;
    }
    auto *action = new QAction(text, menu);
    action->setCheckable(true);
    action->setChecked(true);
    menu->addAction(action);
    typeFilterMapper->setMapping(action, QString::fromStdString(type->full_name()));
    connect(action, &QAction::triggered, typeFilterMapper, qOverload<>(&QSignalMapper::map));
    proxyModel->typeFilter.insert(type);
    proxyModel->refilter();
    return action;
}
