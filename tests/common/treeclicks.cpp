/*
 * Finds a row by its text and opens it with real mouse events on the viewport. The search covers
 * the whole tree column by column, then the hit is moved to a visible column of the same row,
 * since a hidden one has no place to click.
 */
#include "treeclicks.h"

#include <QAbstractItemModel>
#include <QTest>
#include <QTreeView>

bool doubleClickRow(QTreeView *view, const QStringList &texts)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return false;
    QModelIndex found;
    // Earlier texts win: once found is valid, the inner loop does not run for the later ones.
    for (const QString &text : texts) {
        for (int column = 0; column < model->columnCount() && !found.isValid(); ++column) {
            const QModelIndexList matches =
                model->match(model->index(0, column), Qt::DisplayRole, text, 1,
                             Qt::MatchFixedString | Qt::MatchRecursive);
            if (!matches.isEmpty())
                found = matches.first();
        }
    }
    if (!found.isValid())
        return false;
    // The row is clicked where it shows: the matched column may be hidden.
    for (int column = 0; column < model->columnCount(found.parent()); ++column) {
        if (!view->isColumnHidden(column)) {
            found = found.siblingAtColumn(column);
            break;
        }
    }
    // A row below a collapsed parent has an empty rectangle, so the ancestors are opened before
    // visualRect is asked.
    for (QModelIndex parent = found.parent(); parent.isValid(); parent = parent.parent())
        view->expand(parent);
    view->setCurrentIndex(found);
    view->scrollTo(found);
    const QRect rect = view->visualRect(found);
    if (rect.isEmpty())
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return true;
}
