/*
 * Appends calls to one category of a trigger: the category's default from the button, the copied
 * call from the context menu. refresh sets the category and must run before the button can work,
 * since the initial -1 maps to no item. The calls live in the TriggerModel, which this widget
 * points to and does not delete. Each path reports the change once the model has the new row.
 */
#include "triggerlistheaderwidget.h"

#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "triggerfunctionclipboard.h"
#include "triggermodel.h"
#include "triggersources.h"
#include "ui_triggerlistheaderwidget.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

TriggerListHeaderWidget::TriggerListHeaderWidget(TriggerModel *trigger, QWidget *parent)
    : QWidget(parent)
    , trigger(trigger)
    , ui(new Ui::TriggerListHeaderWidget)
{
    ui->setupUi(this);
    setStyleSheet(TriggerSources::styleSheet());
    pasteAction = new QAction(tr("Paste Trigger Function"), this);
    connect(pasteAction, &QAction::triggered, this, &TriggerListHeaderWidget::pasteTriggerFunction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &TriggerListHeaderWidget::displayPopupMenu);
}

TriggerListHeaderWidget::~TriggerListHeaderWidget()
{
    delete ui;
}

namespace {

// Null without a trigger, for a number outside 0 to 3, and for a category whose caption was empty,
// since the model makes no item for that one.
QStandardItem *categoryItem(const TriggerModel *trigger, int category)
{
    if (!trigger)
        return nullptr;
    switch (category) {
    case 0:
        return trigger->eventsItem;
    case 1:
        return trigger->conditionsItem;
    case 2:
        return trigger->actionsItem;
    case 3:
        return trigger->elseActionsItem;
    default:
        return nullptr;
    }
}

} // namespace

void TriggerListHeaderWidget::refresh(int newCategory)
{
    category = newCategory;
    if (trigger) {
        const QString *captions[] = { &trigger->eventsCaption, &trigger->conditionsCaption,
                                      &trigger->actionsCaption, &trigger->elseActionsCaption };
        if (category >= 0 && category < 4)
            ui->headerLbl->setText(*captions[category]);
    }
    // The label's position is read next, so the layout has to be brought up to date with the new
    // caption first.
    layout()->activate();
    // With the label at x 10 and a hint 80 wide, right is 89 and the widget becomes 90 wide,
    // ending where the caption ends.
    const int right = ui->headerLbl->x() + ui->headerLbl->sizeHint().width() - 1;
    setGeometry(QRect(pos(), QSize(right + 1, ui->headerLbl->height())));
}

void TriggerListHeaderWidget::on_ItemAddBtn_clicked()
{
    QStandardItem *item = categoryItem(trigger, category);
    if (!item)
        return;
    trigger->addFunction(item, nullptr);
    SceneDataTrigger::reportChange(trigger);
}

void TriggerListHeaderWidget::displayPopupMenu(QPoint pos)
{
    pasteAction->setEnabled(TriggerFunctionClipboard::function());
    // The menu may delete itself on closing; the QPointer is then null and the delete after exec
    // does nothing.
    QPointer<QMenu> menu = new QMenu;
    menu->addAction(pasteAction);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFocusPolicy(Qt::StrongFocus);
    menu->setFocus(Qt::OtherFocusReason);
    menu->exec(mapToGlobal(pos));
    delete menu.data();
}

void TriggerListHeaderWidget::pasteTriggerFunction()
{
    if (!trigger)
        return;
    // pasteFunction returns no result, so the number of functions tells whether a row was added.
    // It stays the same when nothing was copied or the target category has no item.
    const int before = trigger->functions.size();
    trigger->pasteFunction(category);
    if (trigger->functions.size() == before)
        return;
    SceneDataTrigger::reportChange(trigger);
    if (SceneDocument *scene = trigger ? trigger->scene() : nullptr)
        scene->names().recountReferences(true);
}
