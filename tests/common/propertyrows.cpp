/*
 * Reads the rows of a property browser and types into them through its tree widget. The listing
 * and the lookup walk nested properties depth first, and both take a null browser, giving no lines
 * or no row. typeIntoRow works with real clicks and keys instead, so it needs the browser shown.
 */
#include "propertyrows.h"

#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"

#include <functional>

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <QtTest>

QStringList propertyLines(const QtTreePropertyBrowser *browser)
{
    QStringList lines;
    std::function<void(const QList<QtProperty *> &, int)> rows =
        [&](const QList<QtProperty *> &properties, int depth) {
            for (const QtProperty *row : properties) {
                // A row two levels down starts with two spaces.
                lines.append(QString(depth, QLatin1Char(' ')) + row->propertyName() + " = "
                             + row->valueText());
                rows(row->subProperties(), depth + 1);
            }
        };
    if (browser)
        rows(browser->properties(), 0);
    return lines;
}

QtVariantProperty *propertyRow(QtTreePropertyBrowser *browser, const QString &name)
{
    if (!browser)
        return nullptr;
    std::function<QtProperty *(const QList<QtProperty *> &)> find =
        [&](const QList<QtProperty *> &properties) -> QtProperty * {
        for (QtProperty *property : properties) {
            // A row is tested before its children, and they before the next row, so of equal names
            // the first in that order wins.
            if (property->propertyName() == name)
                return property;
            if (QtProperty *sub = find(property->subProperties()))
                return sub;
        }
        return nullptr;
    };
    // The cast is unchecked: the rows must come from a variant property manager.
    return static_cast<QtVariantProperty *>(find(browser->properties()));
}

QtVariantProperty *propertyRow(QWidget *parent, const char *browserName, const QString &name)
{
    return propertyRow(parent->findChild<QtTreePropertyBrowser *>(QLatin1String(browserName)),
                       name);
}

void typeIntoRow(QtTreePropertyBrowser *browser, QtProperty *row, const QString &text)
{
    QtBrowserItem *item = browser->items(row).constFirst();
    QTreeWidget *tree = browser->treeWidget();
    QTreeWidgetItem *treeItem = browser->browserItemToItem(item);
    tree->scrollToItem(treeItem);
    QRect cell = tree->visualItemRect(treeItem);
    // The item's rectangle spans all columns; cut to start at column 1, its centre lies on the
    // value.
    cell.setLeft(tree->header()->sectionViewportPosition(1));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
    // Leaves the function if no editor gets the focus in time, so no keys are sent elsewhere.
    QTRY_VERIFY(QApplication::focusWidget()
                && tree->viewport()->isAncestorOf(QApplication::focusWidget()));
    QWidget *field = QApplication::focusWidget();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}
