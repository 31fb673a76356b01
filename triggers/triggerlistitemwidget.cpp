/*
 * Holds one call row as a widget and carries its edits back into the trigger model. initListItem
 * records the model, the row and the category, then buildFunctionWidget makes the sentence widget
 * and fits this widget and the row item to it. Storing, removing and dragging find their target
 * through categoryItem, so they depend on initListItem having run. The bound functions belong to
 * the model; the widget just points to them.
 */
#include "triggerlistitemwidget.h"

#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "triggerdisplaytree.h"
#include "triggerfunctionwidget.h"
#include "triggermodel.h"
#include "triggersources.h"
#include "ui_triggerlistitemwidget.h"

#include <QDebug>
#include <QMouseEvent>
#include <QStandardItem>

TriggerListItemWidget::TriggerListItemWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TriggerListItemWidget)
{
    ui->setupUi(this);
    const QString sheet = TriggerSources::styleSheet();
    // A row editor inside the tree takes the rows' sheet from it; giving each its own copy
    // would parse it again at every opening.
    QWidget *styled = parent;
    // Finds the nearest ancestor with a sheet of its own. The widget sets its own sheet when there
    // is no such ancestor or its sheet differs.
    while (styled && styled->styleSheet().isEmpty())
        styled = styled->parentWidget();
    if (!styled || styled->styleSheet() != sheet)
        setStyleSheet(sheet);
    sentenceMetrics = SentenceMetrics::forStyleSheet(sheet);
}

TriggerListItemWidget::~TriggerListItemWidget()
{
    delete ui;
}

QStandardItem *TriggerListItemWidget::categoryItem() const
{
    if (!model)
        return nullptr;
    switch (category) {
    case 0:
        return model->eventsItem;
    case 1:
        return model->conditionsItem;
    case 2:
        return model->actionsItem;
    case 3:
        return model->elseActionsItem;
    default:
        return nullptr;
    }
}

QSize TriggerListItemWidget::sizeForSentence(const QSize &sentence) const
{
    // The frame's x is valid once the layout has run. With the frame at x 20, a sentence of 200 by
    // 18 gives a row of 220 by 18.
    layout()->activate();
    return QSize(sentence.width() + ui->contentFrame->x(), sentence.height());
}

void TriggerListItemWidget::initListItem(TriggerModel *triggerModel,
                                         const QList<ruravor::TsFunction *> &functions,
                                         ruravor::TsFunction *boundFunction, int rowCategory,
                                         QStandardItem *row, bool interactive)
{
    // These members come first because buildFunctionWidget reads the model, the function list, the
    // row and the category.
    model = triggerModel;
    functionList = functions;
    rowItem = row;
    category = rowCategory;
    // Without a function the widget keeps its model and row but gets no sentence widget.
    if (!boundFunction) {
        qDebug() << "ERROR!!! MISSING FUNCTION WHEN INITIALIZING LISTITEM!!!";
        return;
    }
    buildFunctionWidget(boundFunction, interactive);
}

void TriggerListItemWidget::buildFunctionWidget(ruravor::TsFunction *boundFunction,
                                                bool interactive)
{
    if (!boundFunction)
        return;
    function = boundFunction;
    // The sentence widget is made once; later calls bind it to another function and measure it
    // again.
    if (!functionWidget) {
        functionWidget = new TriggerFunctionWidget(model ? model->scene() : nullptr, this);
        functionWidget->move(SentenceLeft, 0);
        functionWidget->show();
    }
    functionWidget->setTriggerFunction(nullptr, this, functionList, function, function, category,
                                       -1, interactive);
    const QSize size = sizeForSentence(functionWidget->size());
    setGeometry(QRect(pos(), size));
    setMinimumSize(size);
    adjustSize();
    // Item views read a row's size from SizeHintRole, so the row item has to follow the sentence's
    // size.
    if (rowItem) {
        rowItem->setData(size, Qt::SizeHintRole);
        rowItem->setData(FromStdString(function->name()), Qt::DisplayRole);
    }
}

void TriggerListItemWidget::storeFunction(ruravor::TsFunction *edited)
{
    // Repointed before setFunction, which deletes the row's former function when a different one
    // takes its place.
    function = edited;
    if (rowItem)
        rowItem->setData(FromStdString(edited->name()), Qt::DisplayRole);
    // Kept in a local because the steps after the signal still need the model when this widget may
    // be gone.
    TriggerModel *trigger = model;
    if (QStandardItem *item = categoryItem())
        trigger->setFunction(item, rowItem, edited);
    // The delegate may close this editor now; nothing below reads the widget.
    emit editingFinished();
    SceneDataTrigger::reportChange(trigger);
    if (SceneDocument *scene = trigger ? trigger->scene() : nullptr)
        scene->names().recountReferences(true);
}

void TriggerListItemWidget::editingShouldFinish()
{
    emit editingFinished();
}

void TriggerListItemWidget::on_ItemRemoveBtn_clicked()
{
    TriggerModel *trigger = model;
    if (QStandardItem *item = categoryItem())
        trigger->removeFunction(item, rowItem);
    // The model has deleted the function and the row item, so both pointers are cleared before
    // anything can follow them.
    rowItem = nullptr;
    function = nullptr;
    SceneDataTrigger::reportChange(trigger);
    if (SceneDocument *scene = trigger ? trigger->scene() : nullptr)
        scene->names().recountReferences(true);
    emit forceTriggerRefresh();
}

void TriggerListItemWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    startRowDrag();
}

void TriggerListItemWidget::startRowDrag()
{
    // Without a category item, a model or a view showing the model there is nowhere to drag the
    // row.
    QStandardItem *item = categoryItem();
    if (!item || !model || !model->view)
        return;
    // The drop may close this editor and delete it before the drag returns.
    model->view->startItemDrag(rowItem, item);
}
