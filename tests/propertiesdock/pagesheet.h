#pragma once

// Reading and editing a shown property dock as a user does: rows by the names on screen, the
// value cell clicked, typed into, Return.
#include "propertybrowser.h"
#include "qtpropertybrowser.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

namespace PageSheet {

inline QtTreePropertyBrowser *sheet(PropertyBrowser &dock)
{
    return dock.findChild<QtTreePropertyBrowser *>(QStringLiteral("propertyBrowser"));
}

inline QtProperty *findIn(QtProperty *property, const QString &name)
{
    if (property->propertyName() == name)
        return property;
    for (QtProperty *child : property->subProperties()) {
        if (QtProperty *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

// The first row of that name, groups and component rows included.
inline QtProperty *row(PropertyBrowser &dock, const QString &name)
{
    for (QtBrowserItem *top : sheet(dock)->topLevelItems()) {
        if (QtProperty *found = findIn(top->property(), name))
            return found;
    }
    return nullptr;
}

// The groups and their rows as listed, a row indented under its group; component rows left out.
inline QStringList rows(PropertyBrowser &dock)
{
    QStringList names;
    for (QtBrowserItem *top : sheet(dock)->topLevelItems()) {
        names.append(top->property()->propertyName());
        for (QtProperty *child : top->property()->subProperties())
            names.append(QStringLiteral("  ") + child->propertyName());
    }
    return names;
}

// The component row of a compound row (a vector's "Y", a colour's "Red").
inline QtProperty *component(PropertyBrowser &dock, const QString &compound, const QString &name)
{
    QtProperty *property = row(dock, compound);
    return property ? findIn(property, name) : nullptr;
}

inline QTreeWidgetItem *treeItem(PropertyBrowser &dock, QtProperty *property)
{
    const QList<QtBrowserItem *> items =
        property ? sheet(dock)->items(property) : QList<QtBrowserItem *>();
    return items.isEmpty() ? nullptr : sheet(dock)->browserItemToItem(items.first());
}

inline QTreeWidgetItem *treeItem(PropertyBrowser &dock, const QString &name)
{
    return treeItem(dock, row(dock, name));
}

// The value text the row shows; a null text for a missing row.
inline QString shown(PropertyBrowser &dock, const QString &name)
{
    QTreeWidgetItem *item = treeItem(dock, name);
    return item ? item->text(1) : QString();
}

inline QVariant value(PropertyBrowser &dock, const QString &name)
{
    QtProperty *property = row(dock, name);
    return property && dock.variantManager() ? dock.variantManager()->value(property) : QVariant();
}

// Clicks the row's value cell; answers the editor that opened, if any.
inline QWidget *clickValue(PropertyBrowser &dock, QtProperty *property)
{
    // Between two clicks of a user the event loop runs: closed editors are gone.
    QTest::qWait(1);
    QTreeWidget *tree = sheet(dock)->treeWidget();
    QTreeWidgetItem *item = treeItem(dock, property);
    if (!item)
        return nullptr;
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    const QPoint at(tree->header()->sectionViewportPosition(1) + 30, rect.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return tree->itemWidget(item, 1);
}

inline QWidget *clickValue(PropertyBrowser &dock, const QString &name)
{
    return clickValue(dock, row(dock, name));
}

// Replaces the editor's text key by key (any letter, not only ASCII) and presses Return.
inline bool typeInto(PropertyBrowser &dock, QtProperty *property, const QString &text)
{
    QWidget *editor = clickValue(dock, property);
    QWidget *target = editor;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        target = spin->findChild<QLineEdit *>();
    auto *line = qobject_cast<QLineEdit *>(target);
    if (!line)
        return false;
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    for (const QChar c : text) {
        const Qt::Key key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, line, key, QString(c), Qt::NoModifier);
    }
    // Return may end the page and with it the editor: no release then.
    QPointer<QLineEdit> alive(line);
    QTest::keyPress(line, Qt::Key_Return);
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &release);
    }
    return true;
}

inline bool typeInto(PropertyBrowser &dock, const QString &name, const QString &text)
{
    return typeInto(dock, row(dock, name), text);
}

// Picks an entry of the row's list with the mouse, as the user does.
inline bool chooseIndex(PropertyBrowser &dock, const QString &name, int index)
{
    auto *combo = qobject_cast<QComboBox *>(clickValue(dock, name));
    if (!combo || index < 0 || index >= combo->count())
        return false;
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(item).center());
    return true;
}

inline QStringList entries(PropertyBrowser &dock, const QString &name)
{
    QtProperty *property = row(dock, name);
    return property ? dock.variantManager()
                          ->attributeValue(property, QStringLiteral("enumNames"))
                          .toStringList()
                    : QStringList();
}

inline bool choose(PropertyBrowser &dock, const QString &name, const QString &entry)
{
    return chooseIndex(dock, name, int(entries(dock, name).indexOf(entry)));
}

inline bool toggle(PropertyBrowser &dock, const QString &name)
{
    auto *check = qobject_cast<QCheckBox *>(clickValue(dock, name));
    if (!check)
        return false;
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(8, check->height() / 2));
    return true;
}

} // namespace PageSheet
