// The Scene Data dock itself: its scene, filter and editor area.
#include "scenedataview.h"

#include "editorwindow.h"
#include "mapclipboard.h"
#include "namefield.h"
#include "renamequestion.h"
#include "scenedatamodel.h"
#include "scenedatasortfilterproxymodel.h"
#include "scenedatatree.h"
#include "scenedatatrigger.h"
#include "scenedatavariable.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenenameusesdialog.h"
#include "scenetreeview.h"
#include "scenewindow.h"
#include "triggerdata.h"
#include "triggermodel.h"
#include "triggerviews.h"
#include "ui_scenedataview.h"

#include <tuple>

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>

bool SceneNameKindOf(const QModelIndex &index, SceneNameKind *kind)
{
    if (!index.isValid() || index.data(SceneTreeView::ObjectRowRole).toInt() <= 0)
        return false;
    switch (SceneDataKind(index.data(SceneTreeView::KindRole).toInt())) {
    case SceneDataKind::Variable:
        *kind = SceneNameKind::Variable;
        return true;
    case SceneDataKind::Event:
        *kind = SceneNameKind::Event;
        return true;
    case SceneDataKind::Tag:
        *kind = SceneNameKind::Tag;
        return true;
    case SceneDataKind::Goal:
        *kind = SceneNameKind::Goal;
        return true;
    default:
        return false;
    }
}

SceneDataView::SceneDataView(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SceneDataView)
{
    ui->setupUi(this);
    sceneDataTree = ui->sceneDataTree;

    proxyModel = new SceneDataSortFilterProxyModel(this);
    sceneDataTree->setModel(proxyModel);
    connect(sceneDataTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &SceneDataView::sceneDataTree_currentChanged);
    sceneDataTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sceneDataTree, &QWidget::customContextMenuRequested, this,
            &SceneDataView::displayPopupMenu);
    connect(sceneDataTree, &SceneDataTree::moveRequested, this, &SceneDataView::moveTriggerRows);

    // A named row edited in place follows the rule its Rename... follows.
    sceneDataTree->setItemDelegate(new NameRuleDelegate(
        [this](const QModelIndex &index) -> NameRefusal {
            SceneNameKind kind;
            if (!SceneNameKindOf(index, &kind))
                return {};
            const QPersistentModelIndex row(proxyModel->mapToSource(index));
            // The name it has is no rename.
            const QString shown = index.data(Qt::DisplayRole).toString();
            return [this, kind, row, shown](const QString &name) {
                return name == shown ? QString() : nameRefusal(kind, row, name);
            };
        },
        sceneDataTree));
    std::tie(m_renameAction, m_deleteAction) = AddRenameDeleteActions(sceneDataTree);
    connect(m_renameAction, &QAction::triggered, this, &SceneDataView::renameCurrentName);
    connect(m_deleteAction, &QAction::triggered, this, &SceneDataView::deleteCurrentRow);

    filterMenu = new QMenu(this);
    filterMenu->addAction(ui->actionCreate_Trigger);
    filterMenu->addAction(ui->actionCreate_Trigger_Event);
    filterMenu->addAction(ui->actionCreate_Variable);
    filterMenu->addAction(ui->actionCreate_Tag);
    filterMenu->addAction(ui->actionCreate_Scene_Goal);
    filterMenu->addSeparator();
    filterMenu->addAction(ui->actionRefresh);
    ui->filterToolButton->setMenu(filterMenu);
    sceneDataTree->viewport()->installEventFilter(this);
    showEditorArea(editorWidget != nullptr);
}

SceneNameUsesDialog *SceneDataView::showNameUses(SceneNameKind kind, const QString &name)
{
    auto *dialog = new SceneNameUsesDialog(m_document, kind, name, this);
    dialog->show();
    return dialog;
}

SceneDataView::~SceneDataView()
{
    clearEditorWidget();
    delete ui;
}

void SceneDataView::setScene(SceneDocument *document)
{
    clearEditorWidget();
    if (m_sceneModel)
        disconnect(m_sceneModel, nullptr, this, nullptr);
    disconnect(m_restoringWatch);
    m_restoring = false;
    if (document)
        m_restoringWatch = connect(document, &SceneDocument::dataRestoringChanged, this,
                                   [this](bool restoring) { m_restoring = restoring; });
    SceneDataModel *old = m_model;
    m_document = document;
    m_sceneModel = document ? document->sceneModel() : nullptr;
    m_model = document ? new SceneDataModel(document, this) : nullptr;
    if (m_model)
        connect(m_model, &QStandardItemModel::itemChanged, this, &SceneDataView::treeItemChanged);
    // The panel shows nothing that is gone: a trigger or name that goes, or a scene read anew.
    if (m_sceneModel) {
        connect(m_sceneModel, &SceneModel::objectsAboutToBeRemoved, this,
                &SceneDataView::sceneObjectsGoing);
        connect(m_sceneModel, &SceneModel::reloaded, this, &SceneDataView::clearEditorWidget);
    }
    proxyModel->setSourceModel(m_model);
    proxyModel->prefixes.clear();
    proxyModel->invalidate();
    sceneDataTree->expandAll();
    fillPrefixComboBox();
    delete old;
}

void SceneDataView::fillPrefixComboBox()
{
    SceneTreeView::fillPrefixComboBox(ui->prefixComboBox, proxyModel);
}

void SceneDataView::updateFilter()
{
    clearEditorWidget();
    proxyModel->prefixes = SceneTreeView::prefixesOf(ui->prefixComboBox);
    proxyModel->searchWords = SceneTreeView::searchWords(ui->searchBox->text());
    // Both lists are set first: one pass of the filter gives what two would.
    proxyModel->invalidate();
    sceneDataTree->expandAll();
}

void SceneDataView::on_searchBox_textEdited(const QString &)
{
    updateFilter();
}

void SceneDataView::on_prefixComboBox_currentIndexChanged(int)
{
    updateFilter();
}

void SceneDataView::on_actionRefresh_triggered()
{
    // The uses of variables, events and goals are counted again (the analysis dock too), the
    // filters applied again to rows added or renamed since, and the current row's panel is
    // built anew, so that "Used In:" shows the scripts as they are now.
    if (SceneDocument *document = scene())
        document->names().recountReferences(true);
    updateFilter();
    sceneDataTree_currentChanged(sceneDataTree->currentIndex(), QModelIndex());
}

void SceneDataView::on_actionCreate_Subfolder_triggered() { }

void SceneDataView::showEditorArea(bool shown)
{
    m_editorAreaWanted = shown;
    // A row clicked far right would move out from under the pointer between press and
    // release: the list keeps its width until the button is up.
    if (m_pointerDown)
        return;
    applyEditorArea();
}

void SceneDataView::applyEditorArea()
{
    // Without a panel the editor area is hidden and the list takes the whole dock; with one,
    // the list keeps a column of its own and the panel gets the rest.
    const bool shown = m_editorAreaWanted;
    const int listWidth = shown ? ListWidthBesidePanel : QWIDGETSIZE_MAX;
    ui->sceneDataContents->setVisible(shown);
    sceneDataTree->setMaximumWidth(listWidth);
    ui->searchFrame->setMaximumWidth(listWidth);
    layout()->activate();
}

bool SceneDataView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sceneDataTree->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_pointerDown = true;
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::Drop:
        case QEvent::DragLeave:
        case QEvent::FocusOut:
            if (m_pointerDown) {
                m_pointerDown = false;
                // After the view has handled the release.
                QMetaObject::invokeMethod(this, &SceneDataView::applyEditorArea,
                                          Qt::QueuedConnection);
            }
            break;
        case QEvent::MouseMove:
            if (m_pointerDown && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
                m_pointerDown = false;
                applyEditorArea();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SceneDataView::clearEditorWidget()
{
    SceneDataWidget *panel = editorWidget;
    editorWidget = nullptr;
    if (!panel)
        return;
    showEditorArea(false);
    ui->sceneDataContents->layout()->removeWidget(panel);
    panel->hide();
    // The trigger it shows may be destroyed before the panel is.
    if (auto *trigger = qobject_cast<SceneDataTrigger *>(panel))
        trigger->setTrigger(nullptr, true);
    panel->deleteLater();
}

void SceneDataView::sceneObjectsGoing(SceneObjectKind kind, const QList<int> &ids)
{
    if (!editorWidget || !m_sceneModel)
        return;
    if (kind == SceneObjectKind::Trigger) {
        const TriggerData *shown =
            m_shownTriggerId.isEmpty() ? nullptr : m_sceneModel->findTrigger(m_shownTriggerId);
        if (shown && ids.contains(shown->uniqueId()))
            clearEditorWidget();
        return;
    }
    const auto *panel = qobject_cast<SceneDataVariable *>(editorWidget);
    if (!panel)
        return;
    for (int id : ids) {
        if (panel->shows(kind, id)) {
            clearEditorWidget();
            return;
        }
    }
}

void SceneDataView::showPanel(SceneDataWidget *panel)
{
    auto *layout = static_cast<QGridLayout *>(ui->sceneDataContents->layout());
    layout->addWidget(panel, 1, 0);
    showEditorArea(true);
    panel->show();
    editorWidget = panel;
}

void SceneDataView::showTrigger(const QString &id)
{
    clearEditorWidget();
    showTriggerPanel(id);
}

void SceneDataView::showTriggerPanel(const QString &id)
{
    SceneDocument *document = scene();
    TriggerViews *views = document ? TriggerViews::of(document) : nullptr;
    TriggerModel *trigger = views ? views->tree(id) : nullptr;
    m_shownTriggerId = trigger ? id : QString();
    showPanel(new SceneDataTrigger(trigger, false, ui->sceneDataContents));
}

void SceneDataView::refreshFromDocument()
{
    const QString shownTrigger = m_shownTriggerId;
    proxyModel->invalidate();
    sceneDataTree->expandAll();
    SceneDocument *document = scene();
    // A restore puts rows back in other places: the trigger shown before stays the current row.
    if (QStandardItem *item =
            m_model && !shownTrigger.isEmpty() ? m_model->triggerRow(shownTrigger) : nullptr) {
        const QSignalBlocker quiet(sceneDataTree->selectionModel());
        sceneDataTree->setCurrentIndex(sceneDataTree->viewIndexOf(item));
        sceneDataTree->viewport()->update();
    }
    sceneDataTree_currentChanged(sceneDataTree->currentIndex(), QModelIndex());
    if (!editorWidget && !shownTrigger.isEmpty() && document
        && document->sceneModel()->findTrigger(shownTrigger))
        showTrigger(shownTrigger);
}

void SceneDataView::selectItem(QStandardItem *item)
{
    sceneDataTree->setCurrentIndex(sceneDataTree->viewIndexOf(item));
}

void SceneDataView::sceneDataTree_currentChanged(const QModelIndex &current, const QModelIndex &)
{
    clearEditorWidget();
    if (m_deleting) {
        m_currentMoved = true;
        return;
    }
    // Mid-restore the current row moves as rows are put back; what to show is settled after.
    if (m_restoring)
        return;
    QStandardItem *row = sceneDataTree->itemAt(current);
    if (!row || row->data(SceneTreeView::ObjectRowRole).toInt() <= 0)
        return;
    m_shownTriggerId.clear();
    switch (SceneDataKind(row->data(SceneTreeView::KindRole).toInt())) {
    case SceneDataKind::Trigger:
        showTriggerPanel(row->data(SceneTreeView::ObjectRole).toString());
        break;
    case SceneDataKind::Variable:
    case SceneDataKind::Event:
    case SceneDataKind::Tag:
    case SceneDataKind::Goal: {
        rememberedName = row->text();
        auto *panel = new SceneDataVariable(m_document, row, ui->sceneDataContents);
        connect(panel, &SceneDataVariable::variableEdited, this, &SceneDataView::applyVariableEdit);
        connect(panel, &SceneDataVariable::goalEdited, this, &SceneDataView::applyGoalEdit);
        showPanel(panel);
        break;
    }
    default:
        break;
    }
}

void SceneDataView::displayPopupMenu(const QPoint &pos)
{
    const QModelIndex index = sceneDataTree->indexAt(pos);
    const int kind = index.isValid() ? index.data(SceneTreeView::KindRole).toInt() : 0;
    const bool item = index.isValid() && index.data(SceneTreeView::ObjectRowRole).toInt() > 0;
    // The button press that asked for the menu has its release taken by the menu: the list
    // takes the width the current row wants now, not after a release that never comes.
    if (m_pointerDown) {
        m_pointerDown = false;
        QMetaObject::invokeMethod(this, &SceneDataView::applyEditorArea, Qt::QueuedConnection);
    }
    QMenu menu(sceneDataTree);
    switch (SceneDataKind(kind)) {
    case SceneDataKind::Trigger: {
        menu.addAction(ui->actionCreate_Trigger);
        menu.addAction(ui->actionCopy_Trigger);
        menu.addAction(ui->actionPaste_Trigger);
        menu.addAction(ui->actionDuplicate_Trigger);
        MapClipboard *clipboard = MapClipboard::instance();
        ui->actionPaste_Trigger->setEnabled(clipboard && !clipboard->triggers().isEmpty());
        break;
    }
    case SceneDataKind::Variable:
        menu.addAction(ui->actionCreate_Variable);
        break;
    case SceneDataKind::Event:
        menu.addAction(ui->actionCreate_Trigger_Event);
        break;
    case SceneDataKind::Tag:
        menu.addAction(ui->actionCreate_Tag);
        break;
    case SceneDataKind::Goal:
        menu.addAction(ui->actionCreate_Scene_Goal);
        break;
    default:
        break;
    }
    SceneNameKind nameKind;
    const bool named = item && SceneNameKindOf(index, &nameKind);
    if (named) {
        const QString name = index.data(Qt::DisplayRole).toString();
        QAction *findUses = menu.addAction(tr("Find Uses"));
        findUses->setObjectName(QStringLiteral("actionFind_Uses"));
        connect(findUses, &QAction::triggered, this,
                [this, nameKind, name] { showNameUses(nameKind, name); });
        // The entries act on the current row: the row clicked becomes it. A click on a row
        // of the selection keeps the selection, which a delete takes whole.
        if (sceneDataTree->selectionModel()->isSelected(index))
            sceneDataTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        else
            sceneDataTree->setCurrentIndex(index);
        menu.addAction(m_renameAction);
        menu.addAction(selectedRows().size() > 1 ? ui->actionDelete_Item : m_deleteAction);
    }
    // A named row has its one delete entry above, which refuses a name in use before it asks.
    if (item && !named)
        menu.addAction(ui->actionDelete_Item);
    if (menu.actions().isEmpty())
        return;
    menu.exec(sceneDataTree->viewport()->mapToGlobal(pos));
}
