/*
 * Sends pointer and context-menu events straight to widgets and reads back what they show.
 * QApplication::sendEvent returns only once the event is handled, so callers can look at the
 * result on the next line. ShownTrigger joins the steps: it waits until its window is exposed,
 * then hovers a row and returns the editor found there.
 */
#include "triggerwidgetdriving.h"

#include "modaldriver.h"
#include "ruravor.pb.h"
#include "triggerdisplaytree.h"
#include "triggerfixture.h"
#include "triggerfunctionwidget.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QStandardItem>
#include <QtTest>

ruravor::TsFunction *boundFunction(TriggerModel *model, QStandardItem *row)
{
    // A row holds only an id, the key into the model's functions; an id not found there gives
    // null.
    return model->functions.value(row->data(TriggerModel::RowIdRole).toInt());
}

QString calls(const ruravor::TsBlock &block)
{
    return textFormat(block);
}

void hoverAt(QAbstractItemView *tree, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, tree->viewport()->mapToGlobal(pos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
}

void rightClick(QWidget *widget, QPoint pos)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
}

void openMenuOnce(QWidget *widget)
{
    // The driver has to exist before the click, as the menu runs its own event loop inside
    // rightClick.
    PopupDriver driver([](QMenu *) {});
    rightClick(widget);
    QVERIFY(driver.ran());
}

QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QStringList labelTexts(const TriggerFunctionWidget *widget)
{
    QStringList texts;
    // A part that isn't a label still takes a place, so text i belongs to subWidgets i.
    for (const QWidget *part : widget->subWidgets) {
        if (auto *label = qobject_cast<const QLabel *>(part))
            texts.append(label->text());
        else
            texts.append(QStringLiteral("<nested>"));
    }
    return texts;
}

ShownTrigger::ShownTrigger(TriggerModel *model)
    : widget(model, false)
{
    widget.resize(900, 500);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

TriggerListItemWidget *ShownTrigger::open(QStandardItem *row)
{
    TriggerDisplayTree *tree = widget.treeView();
    hoverAt(tree, tree->visualRect(row->index()).center());
    return qobject_cast<TriggerListItemWidget *>(tree->indexWidget(row->index()));
}
