#include "scenedatatrigger.h"

#include "scenedocument.h"
#include "scenewindow.h"
#include "triggerdisplaytree.h"
#include "triggermodel.h"
#include "triggertreeitem.h"
#include "triggerviews.h"
#include "ui_scenedatatrigger.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>

SceneDataTrigger::SceneDataTrigger(TriggerModel *trigger, bool hideOptions, QWidget *parent)
    : SceneDataWidget(parent)
    , ui(new Ui::SceneDataTrigger)
{
    ui->setupUi(this);
    TriggerDisplayTree *tree = ui->triggerContentTree;
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->viewport()->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Current and selected rows are drawn by their widgets, without a highlight.
    QPalette palette = tree->palette();
    const QBrush clear(QColor(0, 0, 0, 0), Qt::SolidPattern);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setBrush(group, QPalette::Highlight, clear);
    tree->setPalette(palette);
    setTrigger(trigger, hideOptions);
}

SceneDataTrigger::~SceneDataTrigger()
{
    releaseTrigger();
    delete delegate;
    delete ui;
}

TriggerDisplayTree *SceneDataTrigger::treeView() const
{
    return ui->triggerContentTree;
}

void SceneDataTrigger::releaseTrigger()
{
    TriggerDisplayTree *tree = ui->triggerContentTree;
    tree->reset(); // closes the open editor
    tree->setItemDelegate(nullptr);
    if (shownTrigger && shownTrigger->view == tree)
        shownTrigger->view = nullptr;
    if (shownTrigger && shownTrigger->views)
        disconnect(shownTrigger->views, nullptr, this, nullptr);
    tree->clearDragSource();
    // The old selection model would keep watching the old model.
    QItemSelectionModel *selection = tree->selectionModel();
    tree->setModel(nullptr);
    if (selection && selection != tree->selectionModel())
        selection->deleteLater();
    shownTrigger = nullptr;
}

void SceneDataTrigger::setTrigger(TriggerModel *trigger, bool hideOptions)
{
    ui->optionsFrame->setVisible(!hideOptions);
    TriggerDisplayTree *tree = ui->triggerContentTree;
    releaseTrigger();
    delete delegate;
    delegate = nullptr;
    shownTrigger = trigger;
    if (trigger) {
        ui->activeAtMapStartBox->setChecked(trigger->isActive);
        ui->retainTriggerBox->setChecked(!trigger->is_oneshot);
        delegate = new TriggerTreeItem(this, nullptr);
        delegate->setClipping(false);
        tree->setModel(trigger->itemModel);
        tree->setItemDelegate(delegate);
        trigger->view = tree;
        // A scene's trigger may go, or be made anew, under the panel: it shows what replaces it.
        if (trigger->views) {
            connect(trigger->views, &TriggerViews::treeReplaced, this,
                    [this](TriggerModel *old, TriggerModel *replacement) {
                        if (old == shownTrigger)
                            setTrigger(replacement, ui->optionsFrame->isHidden());
                    });
        }
    }
    tree->reset();
    tree->expandAll();
}

void SceneDataTrigger::reportChange(TriggerModel *model)
{
    if (!model)
        return;
    // Edits made in place (an argument's value) change nothing else the rows can see.
    ++model->revision;
    // The scene's own triggers change as undo steps of the scene; the editors of other scripts
    // mark their documents from triggerChanged().
    if (model->views)
        model->views->storeEdit(model, tr("Edit Trigger"));
    if (!model->view)
        return;
    if (auto *owner = qobject_cast<SceneDataTrigger *>(model->view->parentWidget())) {
        if (owner->shownTrigger == model)
            emit owner->triggerChanged();
    }
}

void SceneDataTrigger::on_activeAtMapStartBox_clicked(bool isChecked)
{
    if (!shownTrigger)
        return;
    shownTrigger->isActive = isChecked;
    reportChange(shownTrigger);
}

void SceneDataTrigger::on_retainTriggerBox_clicked(bool isChecked)
{
    if (!shownTrigger)
        return;
    shownTrigger->is_oneshot = !isChecked;
    reportChange(shownTrigger);
}
