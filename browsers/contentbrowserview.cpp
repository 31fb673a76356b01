#include "contentbrowserview.h"

#include "browserhooks.h"
#include "contentitemfilterproxymodel.h"
#include "contentpack.h"
#include "contentpackdependencies.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "fileusesdialog.h"
#include "reflection.h"
#include "windowhelpers.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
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
    if (!menu->isEmpty())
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
    auto *dialog = new FileUsesDialog(item->getFilePath(), contentPack, DialogParent());
    dialog->show();
}
