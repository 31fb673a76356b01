#include "contentbrowserview.h"

#include "browserhooks.h"
#include "contentfile.h"
#include "contentitemfilterproxymodel.h"
#include "contentpack.h"
#include "contentpackdependencies.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "documentregistry.h"
#include "documentsave.h"
#include "editorcontext.h"
#include "filedelete.h"
#include "fileoperations.h"
#include "fileusesdialog.h"
#include "namerule.h"
#include "nameservice.h"
#include "reflection.h"
#include "renamequestion.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "windowhelpers.h"

#include <memory>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSignalMapper>
#include <QToolButton>
#include <QTreeView>

ContentBrowserView::ContentBrowserView(QWidget *parent)
    : QWidget(parent)
{
}

void ContentBrowserView::setUpFilters(ContentItemFilterProxyModel *proxy, QTreeView *tree,
                                      QComboBox *prefixBox, QLineEdit *filterLine,
                                      QToolButton *filterButton)
{
    proxyModel = proxy;
    treeView = tree;
    prefixComboBox = prefixBox;
    filterLineEdit = filterLine;
    treeView->setModel(proxyModel);
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeView, &QWidget::customContextMenuRequested, this,
            &ContentBrowserView::showContextMenu);

    std::tie(renameAction, deleteAction) = AddRenameDeleteActions(treeView);
    connect(renameAction, &QAction::triggered, this, &ContentBrowserView::renameCurrent);
    connect(deleteAction, &QAction::triggered, this, &ContentBrowserView::deleteCurrent);
    updateFileActions(nullptr);

    typeFilterMapper = new QSignalMapper(this);
    tagFilterMapper = new QSignalMapper(this);
    connect(typeFilterMapper, &QSignalMapper::mappedString, this,
            &ContentBrowserView::typeFilter_stateChanged);
    connect(tagFilterMapper, &QSignalMapper::mappedString, this,
            &ContentBrowserView::tagFilter_stateChanged);
    filterMenu = new QMenu(this);
    filterButton->setMenu(filterMenu);
}

void ContentBrowserView::typeFilter_stateChanged(const QString &typeName)
{
    const google::protobuf::Descriptor *type = FindMessageType(typeName);
    if (!type || !proxyModel)
        return;
    if (!proxyModel->typeFilter.remove(type))
        proxyModel->typeFilter.insert(type);
    proxyModel->refilter();
}

void ContentBrowserView::tagFilter_stateChanged(const QString &tag)
{
    if (!proxyModel)
        return;
    if (!proxyModel->tagFilter.remove(tag))
        proxyModel->tagFilter.insert(tag);
    proxyModel->refilter();
}

void ContentBrowserView::toggleContentPackFilter(bool shown)
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !proxyModel)
        return;
    contentPackFilter.insert(action->data().toString(), shown);
    applyPackFilter();
    proxyModel->invalidate();
}

void ContentBrowserView::on_filterLineEdit_textEdited(const QString &)
{
    updateTextFilter();
}

void ContentBrowserView::on_prefixComboBox_currentIndexChanged(int)
{
    updateTextFilter();
}

void ContentBrowserView::applyPackFilter()
{
    proxyModel->shownPacks.clear();
    for (auto it = contentPackFilter.cbegin(); it != contentPackFilter.cend(); ++it) {
        if (it.value())
            proxyModel->shownPacks.insert(it.key());
    }
}

void ContentBrowserView::updateTextFilter()
{
    // Auto-connected slots fire while the form is still being set up.
    if (!proxyModel || !filterLineEdit)
        return;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QString prefix = prefixText();
    if (prefix == QLatin1String("<All>"))
        prefix.clear();
    // Empty parts stay: an empty prefix gives a leading empty word, which every row holds.
    proxyModel->filterWords =
        (prefix + QLatin1Char(' ') + filterLineEdit->text()).split(whiteSpace, Qt::KeepEmptyParts);
    applyPackFilter();
    proxyModel->refilter();
}

void ContentBrowserView::rebuildContentPackFilterMenu(bool reset)
{
    const BrowserHooks &hooks = BrowserHooks::instance();
    QStringList visited;
    QStringList packs = GetProjectDependencies(
        hooks.activeProjectDef ? hooks.activeProjectDef() : nullptr, visited);
    packs.append(EditorContext::instance()->activeProjectId());

    for (auto it = contentPackFilter.begin(); it != contentPackFilter.end();) {
        if (reset || !packs.contains(it.key()))
            it = contentPackFilter.erase(it);
        else
            ++it;
    }
    for (const QString &packId : std::as_const(packs)) {
        if (!contentPackFilter.contains(packId))
            contentPackFilter.insert(packId, packShownByDefault(packId));
    }

    while (!contentPackFilterActions.isEmpty()) {
        QAction *action = contentPackFilterActions.takeLast();
        filterMenu->removeAction(action);
        delete action;
    }
    const ContentPackRegistryTable *registry = ContentPackRegistry();
    for (auto it = contentPackFilter.cbegin(); it != contentPackFilter.cend(); ++it) {
        auto *action = new QAction(registry->value(it.key()).name, this);
        action->setData(it.key());
        action->setCheckable(true);
        action->setChecked(it.value());
        filterMenu->addAction(action);
        contentPackFilterActions.append(action);
        connect(action, &QAction::toggled, this, &ContentBrowserView::toggleContentPackFilter);
    }
    updateTextFilter();
}

void ContentBrowserView::rebuildPrefixComboBox()
{
    {
        // One re-filter for the whole refill, not one per entry.
        const QSignalBlocker blocker(prefixComboBox);
        prefixComboBox->setCurrentIndex(-1);
        prefixComboBox->clear();
        fillPrefixComboBox();
        prefixComboBox->setCurrentIndex(prefixComboBox->count() > 0 ? 0 : -1);
    }
    updateTextFilter();
}

void ContentBrowserView::attachContentPack(ContentPack *pack)
{
    contentPack = pack;
    proxyModel->setSourceModel(pack);
    proxyModel->tagFilter.clear();
    proxyModel->refilter();
}

ContentPackItem *ContentBrowserView::itemAt(const QModelIndex &proxyIndex) const
{
    if (!contentPack || !proxyIndex.isValid() || proxyIndex.model() != proxyModel)
        return nullptr;
    return contentPack->itemFromIndex(proxyModel->mapToSource(proxyIndex));
}

ContentPackItem *ContentBrowserView::getCurrentItem() const
{
    return itemAt(treeView->currentIndex());
}

void ContentBrowserView::refreshKeepingCurrent()
{
    if (!contentPack)
        return;
    QString fullId;
    const google::protobuf::Descriptor *type = nullptr;
    if (const ContentPackItem *item = getCurrentItem()) {
        fullId = item->getFullId();
        type = item->type;
    }

    contentPack->refresh();
    rebuildContentPackFilterMenu(false);
    rebuildPrefixComboBox();

    if (fullId.isEmpty())
        return;
    const QModelIndex index = proxyModel->mapFromSource(contentPack->getItem(fullId, type));
    treeView->setCurrentIndex(index);
}

QMenu *ContentBrowserView::createContextMenu(const QModelIndex &proxyIndex)
{
    ContentPackItem *item = itemAt(proxyIndex);
    if (!item)
        return nullptr;
    // The entries act on the current item: the row clicked becomes it.
    treeView->setCurrentIndex(proxyIndex);
    auto *menu = new QMenu(treeView);
    addContextActions(menu, item);
    updateFileActions(item);
    menu->addAction(renameAction);
    menu->addAction(deleteAction);
    menu->addSeparator();
    QAction *findUsesAction = menu->addAction(tr("Find Uses"));
    findUsesAction->setObjectName(QStringLiteral("actionFind_Uses"));
    const QString fullId = item->getFullId();
    const google::protobuf::Descriptor *type = item->type;
    // The item may be freed by a refresh before the entry is chosen: it is found again.
    connect(findUsesAction, &QAction::triggered, this, [this, fullId, type] {
        if (contentPack)
            findUses(contentPack->itemFromIndex(contentPack->indexOfFullId(fullId, type)));
    });
    return menu;
}

void ContentBrowserView::showContextMenu(const QPoint &pos)
{
    QMenu *menu = createContextMenu(treeView->indexAt(pos));
    if (!menu)
        return;
    menu->exec(treeView->viewport()->mapToGlobal(pos));
    delete menu;
}

void ContentBrowserView::findUses(ContentPackItem *item)
{
    if (!item)
        return;
    ContentIndex::instance()->rescanPacks();
    auto *dialog = new FileUsesDialog(item->getFilePath(), contentPack, DialogParent());
    dialog->show();
}

void ContentBrowserView::updateFileActions(const ContentPackItem *item)
{
    // Every row of the docks stands for a named file; an archive or a read-only pack keeps its
    // files as they are.
    const bool changeable = item && !item->zipped && IsContentPackWritable(item->packId, false);
    renameAction->setEnabled(changeable);
    deleteAction->setEnabled(changeable);
}

void ContentBrowserView::renameCurrent()
{
    ContentPackItem *item = getCurrentItem();
    updateFileActions(item);
    if (!item || !renameAction->isEnabled())
        return;
    const QString path = item->getFilePath();
    ContentIndex *index = ContentIndex::instance();
    // Files another program added or removed while the window stayed active count too.
    index->rescanPacks();
    index->updateFile(path);
    const ContentIndexEntry entry = index->entryForPath(path);
    if (!entry.isValid() || !entry.type)
        return;
    const QString kind = ContentIndex::kindName(entry.type);
    const QString oldName = entry.identifier;
    // Refused before the question: the rename itself would refuse the same names.
    const auto refusal = [&](const QString &name) { return NameRule::file(path, name); };
    const QString newName =
        AskNewName(tr("New identifier of the %1 \"%2\":").arg(kind, oldName), oldName, refusal);
    if (newName.isEmpty())
        return;
    const QStringList uses =
        FileUsesDialog::describe(FileUsesDialog::objectsOf(ContentRename::usesBeforeDelete(path)));
    // A document that has the file open follows the rename as a step of its own.
    const QString text = tr("Rename the %1 \"%2\" to \"%3\"?").arg(kind, oldName, newName);
    if (!ConfirmWithUses(tr("Rename"), text, tr("These will name \"%1\" instead:").arg(newName),
                         uses))
        return;
    const QString packId = entry.packId;
    const google::protobuf::Descriptor *type = item->type;

    // A conversation whose object id is its file name keeps the two alike, as its editor does;
    // what names it by object id follows.
    std::unique_ptr<ruravor::Conversation> content;
    if (type == ruravor::Conversation::descriptor()) {
        ContentPackLocation form;
        form.binary = path.endsWith(QLatin1String(".bytes"));
        const std::unique_ptr<google::protobuf::Message> loaded(LoadProtobufFile(path, type, form));
        const auto *conversation = dynamic_cast<const ruravor::Conversation *>(loaded.get());
        if (conversation
            && FromStdString(conversation->idref().id()).compare(oldName, Qt::CaseInsensitive)
                == 0) {
            content = std::make_unique<ruravor::Conversation>(*conversation);
            content->mutable_idref()->set_id(ToStdString(newName));
        }
    }
    const BrowserHooks &hooks = BrowserHooks::instance();
    bool renamed = false;
    if (type == ruravor::PropDef::descriptor() && hooks.renamePropDef) {
        // It says itself what went wrong.
        renamed = hooks.renamePropDef(item, newName);
    } else {
        // A dock is no document: the rename is a step of the document that has the file open,
        // if any; the steps it makes in the open documents that name the file are tied to it,
        // so Undo in any of them puts the files back too.
        NameRename rename =
            NameService::instance()->rename(nullptr, NameRef::file(path), newName, content.get());
        NameService::push(&rename);
        const ContentRenameResult &result = rename.file;
        if (!result.ok || !result.notChanged.isEmpty())
            QMessageBox::warning(DialogParent(), tr("Rename"), ContentRename::describe(result));
        renamed = result.ok;
    }
    refreshKeepingCurrent();
    if (!renamed || !contentPack)
        return;
    treeView->setCurrentIndex(proxyModel->mapFromSource(
        contentPack->getItem(packId + QLatin1String("||") + newName, type)));
}

void ContentBrowserView::deleteCurrent()
{
    ContentPackItem *item = getCurrentItem();
    updateFileActions(item);
    if (item && deleteAction->isEnabled())
        deleteItem(item);
}

void ContentBrowserView::deleteItem(ContentPackItem *item)
{
    if (!item)
        return;
    // Files another program added or removed while the window stayed active count too.
    ContentIndex::instance()->rescanPacks();
    const BrowserHooks &hooks = BrowserHooks::instance();
    // The prop definition's own delete also takes its placed props out of the maps.
    if (item->type == ruravor::PropDef::descriptor() && hooks.deletePropDef) {
        if (hooks.deletePropDef(item))
            refreshKeepingCurrent();
        return;
    }
    const QString path = item->getFilePath();
    // Refused before the question: the delete itself would refuse it.
    const QString refused = FileDelete::refusal(path);
    if (!refused.isEmpty()) {
        QMessageBox::warning(DialogParent(), tr("Delete Asset"),
                             tr("%1 was not deleted.").arg(ContentRename::shownPath(path))
                                 + QLatin1Char('\n') + refused);
        return;
    }
    // What would be left naming a file that is gone: the user sees it before choosing.
    const QStringList uses =
        FileUsesDialog::describe(FileUsesDialog::objectsOf(ContentRename::usesBeforeDelete(path)));
    QString text = tr("WARNING: This will delete \"%1\" (%2). Are you sure you want to continue?")
                       .arg(item->name, ContentRename::shownPath(path));
    if (DocumentRegistry::instance()->find(path))
        text += QStringLiteral("\n\n") + openNotice(path, item->name);
    if (!ConfirmWithUses(tr("Confirm Delete"), text, tr("\"%1\" is still used by:").arg(item->name),
                         uses, true))
        return;
    const QString fullId = item->getFullId();
    const google::protobuf::Descriptor *type = item->type;
    if (!closeOpenDocument(path))
        return;
    // Closing the scene may have read the packs again.
    item = contentPack ? contentPack->itemFromIndex(contentPack->indexOfFullId(fullId, type))
                       : nullptr;
    if (item)
        removeFile(item);
    refreshKeepingCurrent();
}

QString ContentBrowserView::openNotice(const QString &path, const QString &name)
{
    // A map is open as part of the scene standing on it: that scene is what closes.
    const Document *open = DocumentRegistry::instance()->find(path);
    if (open && open->filePath() != path)
        return tr("\"%1\" is open in the scene \"%2\": the scene is closed first.")
            .arg(name, open->displayName());
    return tr("\"%1\" is open: it is closed first.").arg(name);
}

bool ContentBrowserView::closeOpenDocument(const QString &path)
{
    Document *document = DocumentRegistry::instance()->find(path);
    if (!document)
        return true;
    const BrowserHooks &hooks = BrowserHooks::instance();
    if (document->inherits("SceneDocument")) {
        if (hooks.maybeSaveScene && !hooks.maybeSaveScene())
            return false;
        if (hooks.resetScene)
            hooks.resetScene();
        return !DocumentRegistry::instance()->find(path);
    }
    // An editor of its own window: closing it asks about its unsaved work.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && ViewDocument(window) == document && !window->close())
            return false;
    }
    return true;
}

void ContentBrowserView::removeFile(ContentPackItem *item)
{
    const QString path = item->getFilePath();
    // Edit > Undo in the dock puts it back, unless something wrote it again since.
    QString problem;
    if (!FileDelete::remove(path, tr("Delete \"%1\"").arg(item->name), {}, &problem)
        && !problem.isEmpty())
        QMessageBox::warning(DialogParent(), tr("Delete Asset"),
                             tr("%1 was not deleted.").arg(ContentRename::shownPath(path))
                                 + QLatin1Char('\n') + problem);
}
