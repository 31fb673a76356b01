// The tree browser, the editors and the property dock form, driven as a user would.
#include "qtpropertybrowser.h"
#include "ui_propertybrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Looks only at the direct children and returns the first with that name. To reach a component
// row, callers pass the compound property itself, as in sub(s.vec, "Y").
QtProperty *sub(QtProperty *property, const QString &name)
{
    for (QtProperty *s : property->subProperties()) {
        if (s->propertyName() == name)
            return s;
    }
    return nullptr;
}

// A property shown in several places has one item per place; this takes the first of them. A
// property without a row gives nullptr.
QTreeWidgetItem *treeItem(QtTreePropertyBrowser *browser, QtProperty *property)
{
    const QList<QtBrowserItem *> items = browser->items(property);
    return items.isEmpty() ? nullptr : browser->browserItemToItem(items.first());
}

// Clicks the value cell of the property's row; answers the editor that opened, if any.
QWidget *clickValue(QtTreePropertyBrowser *browser, QtProperty *property)
{
    QTreeWidget *tree = browser->treeWidget();
    QTreeWidgetItem *item = treeItem(browser, property);
    // A nullptr result thus has two causes: the property has no row, or its row opened no editor.
    // Tests that expect no editor should use a property known to be in the tree.
    if (!item)
        return nullptr;
    // The click goes to viewport coordinates, so the row has to be scrolled into view before its
    // rectangle is read.
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    // Column 1 holds the values. The point lies 30 pixels inside that column and halfway down the
    // row, so it follows the splitter and any scrolling.
    const QPoint at(tree->header()->sectionViewportPosition(1) + 30, rect.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // Asks the view which widget now sits in the value cell, so the result is the editor the click
    // opened or nullptr.
    return tree->itemWidget(item, 1);
}

// A sheet as the editor's pages build one: a shown browser, a variant manager and its factory.
struct Sheet
{
    // Every row except the group itself hangs below "Item", which is the one top-level property.
    // The limits set here are what the tests count on: Scale ends at 8, Team has three names, Name
    // takes letters, digits, spaces and underscores.
    Sheet()
    {
        // Bound before the group is added, so the rows have their editor factory from the moment
        // they appear.
        browser.setFactoryForManager(manager, &factory);
        group = manager->addProperty(QtVariantPropertyManager::groupTypeId(), "Item");
        dbl = add(QMetaType::Double, "Scale");
        dbl->setAttribute("maximum", 8);
        choice = add(QtVariantPropertyManager::enumTypeId(), "Team");
        choice->setAttribute("enumNames", QStringList({ "Neutral", "Player", "Enemy" }));
        flag = add(QMetaType::Bool, "Hidden");
        number = add(QMetaType::Int, "Count");
        text = add(QMetaType::QString, "Name");
        text->setAttribute("regExp", QRegularExpression("[a-zA-Z0-9 _]*"));
        vec = add(QtVariantPropertyManager::vector3TypeId(), "Position");
        dim = add(QtVariantPropertyManager::dimensionTypeId(), "Bounds");
        dim->setAttribute("maximum", QVariant::fromValue(QDimension(20, 10, 20)));
        colour = add(QMetaType::QColor, "Tint");
        browser.addProperty(group);
        browser.resize(420, 700);
        browser.show();
        browser.activateWindow();
        // Drops whatever building the sheet reported, so a test counts from zero.
        values.clear();
    }
    // The body runs before the members are destroyed, so the manager goes while the browser and
    // the factory still exist. A test that deletes the manager itself must set the pointer to
    // nullptr or to a new manager first, or it would be deleted twice.
    ~Sheet() { delete manager; }

    // Creates the property and puts it below the group at once. The group must therefore exist
    // before the first call.
    QtVariantProperty *add(int type, const QString &name)
    {
        QtVariantProperty *p = manager->addProperty(type, name);
        group->addSubProperty(p);
        return p;
    }

    // The value reports of one property, taken since the last call.
    int reportsOf(QtProperty *p)
    {
        // The first signal argument is the property; each match adds 1 to the count.
        int n = 0;
        for (const QList<QVariant> &args : std::as_const(values))
            n += args.at(0).value<QtProperty *>() == p;
        // Clears the reports of all properties, not just those of p. To check two properties after
        // the same action, read the spy directly, since a second call would find it empty.
        values.clear();
        return n;
    }

    QtTreePropertyBrowser browser;
    QtVariantEditorFactory factory;
    // Declared before the spy because members are initialised in this order and the spy connects
    // to the manager in its initialiser.
    QtVariantPropertyManager *manager = new QtVariantPropertyManager;
    QSignalSpy values { manager, &QtVariantPropertyManager::valueChanged };
    // Plain pointers to properties made by the manager. Once the manager is deleted they must not
    // be used.
    QtVariantProperty *group, *dbl, *choice, *flag, *number, *text, *vec, *dim, *colour;
};

// The dock's stand-in: the five slots the form binds by name.
class DockStandIn : public QWidget
{
    Q_OBJECT

public:
    // The name has to be set before setupUi, which gives the form its own name only if the widget
    // has none yet. setupUi also connects the on_<object>_<signal> slots below, so renaming one of
    // them cuts its connection.
    explicit DockStandIn(const QString &name = QString())
    {
        if (!name.isEmpty())
            setObjectName(name);
        ui.setupUi(this);
    }

    Ui_PropertyBrowser ui;
    QStringList calls;

public slots:
    void on_editChar_clicked() { calls << "editChar"; }
    void on_editInteractions_clicked() { calls << "editInteractions"; }

private slots:
    // Private on purpose of the check: connection by name goes through the meta-object, which
    // finds private slots as well as public ones.
    void on_addProperty_clicked() { calls << "addProperty"; }
    void on_removeProperty_clicked() { calls << "removeProperty"; }
    // Records the property's name, or "none" when the browser reports that no item is current.
    void on_propertyBrowser_currentItemChanged(QtBrowserItem *item)
    {
        calls << (item ? item->property()->propertyName() : QStringLiteral("none"));
    }
};

} // namespace

// QTest runs the private slots in the order of their declaration, with initTestCase first. A slot
// ending in _data is not a test: it fills the table for the slot of the same name, which then runs
// once per table row.
class TestPropertyBrowserWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void typingWritesOnceWhenEditingEnds();
    void spinBoxesStepWithinRange();
    void editorLeftUnchangedWritesNothing();
    void escapeDropsTheTyping_data();
    void escapeDropsTheTyping();
    void choicesAndChecks();
    void regExpRowRefusesCharacters();
    void componentRowsAreEditedCompoundRowsAreNot();
    void colourDialog();
    void disabledRowGetsNoEditor();

    void browserOrderAndItems();
    void subRowsFollowTheirProperty();
    void hiddenSubtreeAndBackground();
    void clearLeavesNoCurrentItem();
    void valueTextFollowsAttributes();

    void pageCyclesWithEditorOpen();
    void editorOfDeepRowGoesWithItsGroup_data();
    void editorOfDeepRowGoesWithItsGroup();
    void managerDeletedFromItsOwnValueChanged_data();
    void managerDeletedFromItsOwnValueChanged();
    void factoryServesManagersInTurn();

    void formNamesAndLayout();
    void formSlotsConnectedByName();
};

// Registers the "editor" resources before any widget asks for them. With resources linked in from
// a static library this call is needed, since the linker may otherwise leave their registration
// out.
void TestPropertyBrowserWidgets::initTestCase()
{
    Q_INIT_RESOURCE(editor);
}

// Covers the two ways to finish an edit, Return and a click on another row. Either must produce
// one write, whatever the number of keys typed.
void TestPropertyBrowserWidgets::typingWritesOnceWhenEditingEnds()
{
    Sheet s;
    // Key events and focus checks depend on an active window, so the tests that type wait for it
    // here.
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));

    auto *spin = qobject_cast<QDoubleSpinBox *>(clickValue(&s.browser, s.dbl));
    QVERIFY(spin);
    QCOMPARE(QApplication::focusWidget(), spin);
    // Nothing is cleared first: the typed text has to replace the shown value, or "5.5" would be
    // mixed with the digits already there.
    QTest::keyClicks(spin, "5.5");
    QCOMPARE(s.reportsOf(s.dbl), 0); // nothing per keystroke
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(s.dbl->value().toDouble(), 5.5);
    QCOMPARE(s.reportsOf(s.dbl), 1);
    // The cell shows two decimals, so 5.5 reads "5.50".
    QCOMPARE(treeItem(&s.browser, s.dbl)->text(1), QStringLiteral("5.50"));

    auto *count = qobject_cast<QSpinBox *>(clickValue(&s.browser, s.number));
    QVERIFY(count);
    QCOMPARE(QApplication::focusWidget(), count);
    QTest::keyClicks(count, "42");
    // Leaving for another row ends the edit too.
    clickValue(&s.browser, s.flag);
    QCOMPARE(s.number->value().toInt(), 42);
    QCOMPARE(s.reportsOf(s.number), 1);
    QCOMPARE(treeItem(&s.browser, s.number)->text(1), QStringLiteral("42"));
}

// Checks the upper limit from both sources: an attribute on the row itself, and a component limit
// that comes from the maximum of its compound property.
void TestPropertyBrowserWidgets::spinBoxesStepWithinRange()
{
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    s.dbl->setValue(7.5);
    // Setting a value from code is reported too, so that report is dropped before the edit is
    // counted.
    s.values.clear();
    auto *spin = qobject_cast<QDoubleSpinBox *>(clickValue(&s.browser, s.dbl));
    QVERIFY(spin);
    // Scale starts at 7.5 with a maximum of 8. The first step ends at 8.00 and the second leaves
    // it there.
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->text(), QStringLiteral("8.00"));
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->text(), QStringLiteral("8.00"));
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(s.dbl->value().toDouble(), 8.0);
    // Two steps and Return add up to a single report, since stepping does not write until the edit
    // ends.
    QCOMPARE(s.reportsOf(s.dbl), 1);

    // The depth of Bounds stops at the dimension's maximum depth.
    QtProperty *depth = sub(s.dim, "Depth");
    s.manager->variantProperty(depth)->setValue(9.5);
    auto *depthSpin = qobject_cast<QDoubleSpinBox *>(clickValue(&s.browser, depth));
    QVERIFY(depthSpin);
    // The maximum of Bounds is QDimension(20, 10, 20), whose second number is the depth. Starting
    // at 9.5, two steps stop at 10.
    QCOMPARE(depthSpin->maximum(), 10.0);
    QTest::keyClick(depthSpin, Qt::Key_Up);
    QTest::keyClick(depthSpin, Qt::Key_Up);
    QCOMPARE(depthSpin->text(), QStringLiteral("10.00"));
    QTest::keyClick(depthSpin, Qt::Key_Return);
    QCOMPARE(s.dim->value().value<QDimension>().depth, 10.0);
    // The compound row is refreshed by the edit of its component, and shows the depth in the
    // middle.
    QCOMPARE(treeItem(&s.browser, s.dim)->text(1), QStringLiteral("0.00 x 10.00 x 0.00"));
}

// Opening an editor and leaving it must not round the stored value to what the editor displays.
void TestPropertyBrowserWidgets::editorLeftUnchangedWritesNothing()
{
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    s.dbl->setValue(0.1234);
    s.text->setValue(QStringLiteral("keep"));
    s.values.clear();
    auto *spin = qobject_cast<QDoubleSpinBox *>(clickValue(&s.browser, s.dbl));
    QVERIFY(spin);
    // 0.1234 is shown as 0.12. If Return wrote the shown text back, the property would become 0.12
    // and a report would appear.
    QCOMPARE(spin->text(), QStringLiteral("0.12"));
    QTest::keyClick(spin, Qt::Key_Return);
    // Opens the text editor untouched, then leaves it by clicking Count, so the second way of
    // ending an edit is covered as well.
    QVERIFY(clickValue(&s.browser, s.text));
    QVERIFY(clickValue(&s.browser, s.number));
    // Counts the reports of all properties, so an unwanted write to any row fails the test.
    QCOMPARE(s.values.count(), 0);
    QCOMPARE(s.dbl->value().toDouble(), 0.1234);
    QCOMPARE(s.text->value().toString(), QStringLiteral("keep"));
}

// The first column is a property name looked up below the group, the second the keys to type. The
// rows cover a plain line edit and both kinds of spin box.
void TestPropertyBrowserWidgets::escapeDropsTheTyping_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::newRow("text") << "Name"
                          << "typed";
    QTest::newRow("whole number") << "Count"
                                  << "42";
    QTest::newRow("decimal") << "Scale"
                             << "5.5";
}

// Escape in a field drops what was typed: the field shows the stored value again, and leaving
// it afterwards writes nothing.
void TestPropertyBrowserWidgets::escapeDropsTheTyping()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    // Each row gets a stored value that differs from the typed text, for example 7 against "42",
    // so that a kept edit cannot pass for a dropped one.
    s.text->setValue(QStringLiteral("keep"));
    s.number->setValue(7);
    s.dbl->setValue(1.25);
    s.values.clear();
    QtProperty *property = sub(s.group, row);
    QVERIFY(property);
    // Taken from the cell as text, so the comparison includes the formatting: 1.25 stays "1.25"
    // and 7 stays "7".
    const QString shownBefore = treeItem(&s.browser, property)->text(1);
    QWidget *editor = clickValue(&s.browser, property);
    QVERIFY(editor);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Escape);
    // Fetched again instead of reusing the earlier pointer, so the test holds whether Escape keeps
    // the editor or puts a new one in its place.
    QWidget *again = s.browser.treeWidget()->itemWidget(treeItem(&s.browser, property), 1);
    QVERIFY(again);
    // Focus may sit on the editor itself or on a widget inside it; both mean that the user can go
    // on typing.
    QVERIFY(QApplication::focusWidget() == again
            || again->isAncestorOf(QApplication::focusWidget()));
    // The text row's editor is itself a line edit. A spin box holds its line edit as a child, so
    // that one is searched for.
    auto *field = qobject_cast<QLineEdit *>(again);
    if (!field)
        field = again->findChild<QLineEdit *>();
    QVERIFY(field);
    QCOMPARE(field->text(), shownBefore);

    clickValue(&s.browser, s.flag);
    // Leaving the row would write any typed text still held by the editor, so zero reports shows
    // that Escape removed it.
    QCOMPARE(s.reportsOf(property), 0);
    QCOMPARE(treeItem(&s.browser, property)->text(1), shownBefore);
}

// Combo boxes and check boxes write as soon as the user picks, with no Return and no change of
// row, unlike the typed editors.
void TestPropertyBrowserWidgets::choicesAndChecks()
{
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    auto *combo = qobject_cast<QComboBox *>(clickValue(&s.browser, s.choice));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    QTest::keyClick(combo, Qt::Key_Down);
    // The value of an enum property is the index into enumNames: one step down from 0, "Neutral",
    // gives 1, "Player".
    QCOMPARE(s.choice->value().toInt(), 1);
    QCOMPARE(s.reportsOf(s.choice), 1);
    QCOMPARE(treeItem(&s.browser, s.choice)->text(1), QStringLiteral("Player"));

    auto *check = qobject_cast<QCheckBox *>(clickValue(&s.browser, s.flag));
    QVERIFY(check);
    // The editor covers the row's own check mark: one control shows, and it is the live one.
    QTreeWidget *tree = s.browser.treeWidget();
    // Retries until the editor has been laid out, as its position may settle only after further
    // events.
    QTRY_COMPARE(check->geometry().left(), tree->header()->sectionViewportPosition(1));
    // Aims near the left edge, where the check mark is, at half the height of the box.
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(8, check->height() / 2));
    QCOMPARE(s.flag->value().toBool(), true);
    QCOMPARE(s.reportsOf(s.flag), 1);
    QCOMPARE(check->text(), QStringLiteral("True"));
    // A value set from outside reaches the open editor without a write back.
    s.flag->setValue(false);
    QVERIFY(!check->isChecked());
    // This one report belongs to the setValue call itself.
    QCOMPARE(s.reportsOf(s.flag), 1);
}

// The pattern is applied while typing: a refused character never enters the field, and those after
// it are still accepted.
void TestPropertyBrowserWidgets::regExpRowRefusesCharacters()
{
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    auto *edit = qobject_cast<QLineEdit *>(clickValue(&s.browser, s.text));
    QVERIFY(edit);
    // Typed one key at a time; QTest's own typing knows ASCII only.
    for (const QChar c : QStringLiteral("Caf\u00e9 2")) {
        // For the ASCII characters used here the upper-case code equals the Qt key code, so 'a'
        // becomes 0x41, Key_A, and '2' stays 0x32, Key_2. The accented letter has its own
        // constant.
        const auto key = c == QChar(0xe9) ? Qt::Key_Eacute : Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, edit, key, QString(c), Qt::NoModifier);
    }
    // The accented letter is outside the pattern and is dropped; the space and the 2 typed after
    // it get through, which leaves "Caf 2".
    QCOMPARE(edit->text(), QStringLiteral("Caf 2"));
    QCOMPARE(s.reportsOf(s.text), 0);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(s.text->value().toString(), QStringLiteral("Caf 2"));
    QCOMPARE(s.reportsOf(s.text), 1);
}

// A vector, a dimension and a group are edited through their child rows, so a click on their own
// value opens nothing.
void TestPropertyBrowserWidgets::componentRowsAreEditedCompoundRowsAreNot()
{
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    QVERIFY(!clickValue(&s.browser, s.vec));
    QVERIFY(!clickValue(&s.browser, s.dim));
    QVERIFY(!clickValue(&s.browser, s.group));
    // The click still selects the row even though no editor opens; the group was clicked last.
    QCOMPARE(s.browser.currentItem()->property(), s.group);

    // Collects the names in the order of the reports, which the spy in Sheet could not show as
    // plainly.
    QStringList order;
    connect(s.manager, &QtVariantPropertyManager::valueChanged, &s.browser,
            [&order](QtProperty *p) { order << p->propertyName(); });
    QtProperty *y = sub(s.vec, "Y");
    auto *spin = qobject_cast<QDoubleSpinBox *>(clickValue(&s.browser, y));
    QVERIFY(spin);
    QTest::keyClicks(spin, "3");
    QTest::keyClick(spin, Qt::Key_Return);
    // The compound property is reported before the component that was edited. Code listening to
    // both relies on this order and on each being named once.
    QCOMPARE(order, QStringList({ "Position", "Y" }));
    // The edit replaces just the Y part; X and Z keep their zeros.
    QCOMPARE(s.vec->value().value<QVector3>(), QVector3(0, 3, 0));
    QCOMPARE(treeItem(&s.browser, s.vec)->text(1), QStringLiteral("(0.00, 3.00, 0.00)"));
    QCOMPARE(treeItem(&s.browser, y)->text(1), QStringLiteral("3.00"));
}

void TestPropertyBrowserWidgets::colourDialog()
{
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    // Starts from a fully opaque colour that differs from the one picked later in all four parts.
    s.colour->setValue(QColor(10, 20, 30, 255));
    s.values.clear();
    QWidget *editor = clickValue(&s.browser, s.colour);
    QVERIFY(editor);
    // The editor is a container, and the dialog opens from the tool button inside it.
    auto *button = editor->findChild<QToolButton *>();
    QVERIFY(button);

    bool sawAlpha = false;
    // The dialog is modal and blocks the mouseClick below until it closes. The timer is therefore
    // queued first and fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&sawAlpha]() {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        // A failed QVERIFY in here leaves only the lambda. The flag stays false in that case, and
        // the check after the click then fails the test itself.
        QVERIFY(dialog);
        sawAlpha = dialog->testOption(QColorDialog::ShowAlphaChannel);
        // An alpha of 4 shows that transparency is carried through to the property and not reset
        // to opaque.
        dialog->setCurrentColor(QColor(1, 2, 3, 4));
        dialog->accept();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(sawAlpha);
    QCOMPARE(s.colour->value().value<QColor>(), QColor(1, 2, 3, 4));
    QCOMPARE(s.reportsOf(s.colour), 1);
    // The cell lists red, green and blue in brackets and the alpha in parentheses.
    QCOMPARE(treeItem(&s.browser, s.colour)->text(1), QStringLiteral("[1, 2, 3] (4)"));

    // Cancel writes nothing.
    QTimer::singleShot(0, []() { QApplication::activeModalWidget()->close(); });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.reportsOf(s.colour), 0);
}

// Enabling the row again must bring the editor back, so disabling leaves no lasting effect on it.
void TestPropertyBrowserWidgets::disabledRowGetsNoEditor()
{
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    s.number->setEnabled(false);
    QVERIFY(!clickValue(&s.browser, s.number));
    s.number->setEnabled(true);
    QVERIFY(clickValue(&s.browser, s.number));
}

// No factory is bound here: order, items and text of the rows do not depend on one.
void TestPropertyBrowserWidgets::browserOrderAndItems()
{
    QtVariantPropertyManager m;
    QtTreePropertyBrowser browser;
    QtVariantProperty *a = m.addProperty(QMetaType::Int, "a");
    QtVariantProperty *b = m.addProperty(QMetaType::Int, "b");
    QtVariantProperty *c = m.addProperty(QMetaType::Int, "c");
    QtVariantProperty *d = m.addProperty(QMetaType::Int, "d");
    QtVariantProperty *g = m.addProperty(QtVariantPropertyManager::groupTypeId(), "g");
    browser.addProperty(a);
    browser.addProperty(b);
    browser.addProperty(c);
    // The second argument is the property to insert after, so d lands between a and b.
    QVERIFY(browser.insertProperty(d, a));
    QVERIFY(!browser.addProperty(b)); // already at the top level
    QVERIFY(!browser.addProperty(nullptr));
    QCOMPARE(browser.properties(), QList<QtProperty *>({ a, d, b, c }));
    QCOMPARE(browser.treeWidget()->topLevelItem(1)->text(0), QStringLiteral("d"));

    // A property below a shown group gets a second item there.
    g->addSubProperty(b);
    browser.addProperty(g);
    // One item at the top level and one below g. The newer one comes last in the list, which is
    // what the parent check relies on.
    QCOMPARE(browser.items(b).size(), 2);
    QCOMPARE(browser.items(b).last()->parent(), browser.topLevelItem(g));
    QVERIFY(browser.topLevelItem(g)->children().first()->property() == b);
    QVERIFY(browser.isExpanded(browser.topLevelItem(g)));

    browser.removeProperty(d);
    // Removing d closes the gap and leaves the rest in order, with g at the end where it was
    // added.
    QCOMPARE(browser.properties(), QList<QtProperty *>({ a, b, c, g }));
    QVERIFY(browser.items(d).isEmpty());
    QCOMPARE(d->value().toInt(), 0); // removing deletes nothing
}

// Rows have to follow changes made to the properties after the browser already shows them: added,
// removed and deleted ones alike.
void TestPropertyBrowserWidgets::subRowsFollowTheirProperty()
{
    QtVariantPropertyManager m;
    QtTreePropertyBrowser browser;
    QtVariantProperty *g = m.addProperty(QtVariantPropertyManager::groupTypeId(), "Dynamic");
    QtVariantProperty *first = m.addProperty(QMetaType::Int, "first");
    // Added before the group is shown, whereas the next property arrives afterwards; the two take
    // different ways into the tree.
    g->addSubProperty(first);
    browser.addProperty(g);
    QtVariantProperty *added = m.addProperty(QMetaType::Bool, "added");
    g->addSubProperty(added); // while shown: appended
    QTreeWidgetItem *groupItem = treeItem(&browser, g);
    QCOMPARE(groupItem->childCount(), 2);
    QCOMPARE(groupItem->child(1)->text(0), QStringLiteral("added"));

    QtVariantProperty *vec = m.addProperty(QtVariantPropertyManager::vector3TypeId(), "v");
    g->addSubProperty(vec);
    // Adding a vector brings its three component rows along, already unfolded.
    QCOMPARE(treeItem(&browser, vec)->childCount(), 3);
    QVERIFY(treeItem(&browser, vec)->isExpanded());
    // Deleting a property takes its row away without any call to the browser, so the vector goes
    // from three rows to two.
    delete m.variantProperty(sub(vec, "Y"));
    QCOMPARE(treeItem(&browser, vec)->childCount(), 2);

    g->removeSubProperty(first);
    // The group held first, added and v; without first, two are left. That property still exists,
    // unlike the one deleted next.
    QCOMPARE(groupItem->childCount(), 2);
    delete added;
    QCOMPARE(groupItem->childCount(), 1);
    QCOMPARE(groupItem->child(0)->text(0), QStringLiteral("v"));
    // Safe to ask about, since first was only taken out of the group and not deleted.
    QVERIFY(browser.items(first).isEmpty());
}

void TestPropertyBrowserWidgets::hiddenSubtreeAndBackground()
{
    QtVariantPropertyManager m;
    QtTreePropertyBrowser browser;
    QtVariantProperty *g = m.addProperty(QtVariantPropertyManager::groupTypeId(), "G");
    QtVariantProperty *rows[4];
    for (int i = 0; i < 4; ++i) {
        rows[i] = m.addProperty(QMetaType::QString, QStringLiteral("row%1").arg(i));
        g->addSubProperty(rows[i]);
    }
    QtVariantProperty *vec = m.addProperty(QtVariantPropertyManager::vector3TypeId(), "v");
    browser.addProperty(g);
    browser.addProperty(vec);
    browser.setAlternatingRowColors(true);
    const QColor yellow(255, 255, 191);
    QtBrowserItem *groupItem = browser.topLevelItem(g);
    browser.setBackgroundColor(groupItem, yellow);
    // A row without a colour of its own takes that of its parent item.
    QCOMPARE(browser.calculatedBackgroundColor(browser.items(rows[2]).first()), yellow);
    // The vector is a sibling of the coloured group, so nothing reaches it and the result is an
    // invalid colour.
    QVERIFY(!browser.calculatedBackgroundColor(browser.topLevelItem(vec)).isValid());
    browser.resize(300, 400);
    browser.show();
    // The picture and the row rectangles below need a laid-out window.
    QVERIFY(QTest::qWaitForWindowExposed(&browser));

    // Neighbouring rows below the coloured group alternate between the colour and a lighter one.
    QTreeWidget *tree = browser.treeWidget();
    const QImage shot = tree->viewport()->grab().toImage();
    // Five pixels from the right end of the value column, clear of any text, so that the sampled
    // pixel is background.
    const int x = tree->header()->sectionViewportPosition(1) + tree->header()->sectionSize(1) - 5;
    const QColor first =
        shot.pixelColor(x, tree->visualItemRect(treeItem(&browser, rows[0])).center().y());
    const QColor second =
        shot.pixelColor(x, tree->visualItemRect(treeItem(&browser, rows[1])).center().y());
    // Which of the two rows gets the plain colour is left open; one of them must have it and the
    // other must differ.
    QVERIFY(first == yellow || second == yellow);
    QVERIFY(first != second);
    QVERIFY(first.lightness() >= yellow.lightness() && second.lightness() >= yellow.lightness());

    // Hiding the group hides its rows; the vector below it moves up.
    const int vecTop = tree->visualItemRect(treeItem(&browser, vec)).top();
    browser.setItemVisible(groupItem, false);
    QVERIFY(!browser.isItemVisible(groupItem));
    // The view gives an empty rectangle for a row it does not display, which is how hidden rows
    // are told apart here.
    QVERIFY(tree->visualItemRect(treeItem(&browser, rows[0])).isEmpty());
    QVERIFY(tree->visualItemRect(treeItem(&browser, vec)).top() < vecTop);
    browser.setItemVisible(groupItem, true);
    QVERIFY(!tree->visualItemRect(treeItem(&browser, rows[3])).isEmpty());

    // Marked rows without a value span both columns.
    browser.setPropertiesWithoutValueMarked(true);
    // The group has no value and so spans; a string row has a value, even an empty one, and keeps
    // its two cells.
    QVERIFY(treeItem(&browser, g)->isFirstColumnSpanned());
    QVERIFY(!treeItem(&browser, rows[0])->isFirstColumnSpanned());
    // Set before the splitter is moved: in this mode the header keeps the width it is given, where
    // a stretching column would be sized by the header.
    browser.setResizeMode(QtTreePropertyBrowser::Interactive);
    browser.setSplitterPosition(100);
    QCOMPARE(browser.splitterPosition(), 100);
}

void TestPropertyBrowserWidgets::clearLeavesNoCurrentItem()
{
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    QList<QtBrowserItem *> reported;
    connect(&s.browser, &QtAbstractPropertyBrowser::currentItemChanged, &s.browser,
            [&reported](QtBrowserItem *item) { reported << item; });
    QVERIFY(clickValue(&s.browser, s.number));
    QCOMPARE(reported.size(), 1);
    // Read while the item still exists. After clear() the pointer in the first entry must not be
    // followed, so only the last entry is looked at from there on.
    QCOMPARE(reported.first()->property(), s.number);
    s.browser.clear();
    QVERIFY(!s.browser.currentItem());
    QCOMPARE(reported.size(), 2);
    // Clearing reports the loss of the current item once, with a null item, so listeners can let
    // go of it.
    QVERIFY(!reported.last());
    QCOMPARE(s.browser.treeWidget()->topLevelItemCount(), 0);
    QVERIFY(s.browser.properties().isEmpty());
    // Clearing empties the view alone; the properties stay with their manager.
    QVERIFY(s.manager->properties().contains(s.number));
    QTest::qWait(0); // the closed editor goes on the next turn of the event loop
    s.number->setValue(3); // its factory no longer holds the dropped editor
    QCOMPARE(s.number->value().toInt(), 3);
}

// A change of an attribute or a name must redraw the row even though the value stays the same.
void TestPropertyBrowserWidgets::valueTextFollowsAttributes()
{
    QtVariantPropertyManager m;
    QtTreePropertyBrowser browser;
    QtVariantProperty *d = m.addProperty(QMetaType::Double, "d");
    QtVariantProperty *v = m.addProperty(QtVariantPropertyManager::vector3TypeId(), "v");
    QtVariantProperty *e = m.addProperty(QtVariantPropertyManager::enumTypeId(), "e");
    browser.addProperty(d);
    browser.addProperty(v);
    browser.addProperty(e);
    d->setValue(1.5);
    QCOMPARE(treeItem(&browser, d)->text(1), QStringLiteral("1.50"));
    d->setAttribute("decimals", 3);
    QCOMPARE(treeItem(&browser, d)->text(1), QStringLiteral("1.500"));
    // Set on the vector, the number of decimals passes on to its components, so the X row shows
    // "0" as well.
    v->setAttribute("decimals", 0);
    QCOMPARE(treeItem(&browser, v)->text(1), QStringLiteral("(0, 0, 0)"));
    QCOMPARE(treeItem(&browser, sub(v, "X"))->text(1), QStringLiteral("0"));
    e->setAttribute("enumNames", QStringList({ "one", "two" }));
    // The value is still 0, which now stands for the first of the new names.
    QCOMPARE(treeItem(&browser, e)->text(1), QStringLiteral("one"));
    d->setPropertyName("renamed");
    QCOMPARE(treeItem(&browser, d)->text(0), QStringLiteral("renamed"));
}

void TestPropertyBrowserWidgets::editorOfDeepRowGoesWithItsGroup_data()
{
    QTest::addColumn<bool>("nested"); // a row of a group inside the group, or a component row
    QTest::newRow("component of a vector") << false;
    QTest::newRow("row of an inner group") << true;
}

void TestPropertyBrowserWidgets::editorOfDeepRowGoesWithItsGroup()
{
    QFETCH(bool, nested);
    // The dock hidden while its page goes: the editor of a row two levels down must leave the
    // view with its row, or the view's first layout after showing again handles the deleted
    // editor.
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    // Both cases edit a row two levels below the top: X under Position, or Tags under an inner
    // group.
    QtProperty *target = sub(s.vec, "X");
    if (nested) {
        QtVariantProperty *inner =
            s.manager->addProperty(QtVariantPropertyManager::groupTypeId(), "Custom");
        QtVariantProperty *tags = s.manager->addProperty(QMetaType::QString, "Tags");
        inner->addSubProperty(tags);
        // Added while the sheet is shown, so the new rows appear without rebuilding the page.
        s.group->addSubProperty(inner);
        target = tags;
    }
    // Turns null when the editor is destroyed, which is what the test waits for below.
    QPointer<QWidget> editor = clickValue(&s.browser, target);
    QVERIFY(editor);

    s.browser.hide();
    s.browser.removeProperty(s.group);
    // An ordinary processEvents() call may leave deferred deletions pending, so they are delivered
    // explicitly here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    s.browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.browser));
    // Forces the layout at once, as this is the step that would touch an editor the view still
    // held.
    s.browser.treeWidget()->doItemsLayout();
    QCoreApplication::processEvents();
    QVERIFY(s.browser.properties().isEmpty());
}

void TestPropertyBrowserWidgets::pageCyclesWithEditorOpen()
{
    // As the dock shows page after page: unbind, delete, make a fresh manager, bind, fill.
    QtTreePropertyBrowser browser;
    auto *factory = new QtVariantEditorFactory;
    QtVariantPropertyManager *manager = nullptr;
    browser.resize(300, 400);
    browser.show();
    QVERIFY(QTest::qWaitForWindowActive(&browser));
    for (int cycle = 0; cycle < 200; ++cycle) {
        // The factory is unbound while the previous page and its editor are still open; deleting
        // the manager then takes the page's rows with it.
        if (manager) {
            browser.unsetFactoryForManager(manager);
            delete manager;
        }
        // True at cycles 25, 75, 125 and 175. The old manager is already gone by then, so no
        // binding to the old factory is left.
        if (cycle % 50 == 25) { // now and then the factory is renewed as well
            delete factory;
            factory = new QtVariantEditorFactory;
        }
        manager = new QtVariantPropertyManager;
        browser.setFactoryForManager(manager, factory);
        QtVariantProperty *group =
            manager->addProperty(QtVariantPropertyManager::groupTypeId(), "Page");
        QtVariantProperty *pos =
            manager->addProperty(QtVariantPropertyManager::vector3TypeId(), "Pos");
        QtVariantProperty *name = manager->addProperty(QMetaType::QString, "Name");
        group->addSubProperty(name);
        group->addSubProperty(pos);
        browser.addProperty(group);
        // Odd cycles edit the plain Name row, even ones the Z component, so both depths alternate.
        QtProperty *target = cycle % 2 ? static_cast<QtProperty *>(name) : sub(pos, "Z");
        QWidget *editor = clickValue(&browser, target);
        QVERIFY(editor);
        // Cycles 0, 3, 6 and so on leave a 7 in the field. These fall on even and odd cycles
        // alike, so both kinds of editor get torn down in the middle of an edit.
        if (cycle % 3 == 0) // an edit left typed but not finished
            QTest::keyClicks(editor, "7");
        // Run every tenth cycle only, so that in between the events left over from several pages
        // pile up.
        if (cycle % 10 == 0)
            QCoreApplication::processEvents();
    }
    // Only the last page remains; had a deleted manager left its group behind, there would be
    // more.
    QCOMPARE(browser.properties().size(), 1);
    // This time the manager goes without being unbound first, and the browser must still drop its
    // rows and its current item.
    delete manager;
    QVERIFY(browser.properties().isEmpty());
    QVERIFY(!browser.currentItem());
    QCoreApplication::processEvents();
    delete factory;
}

// Three ways into the report: a value typed in an editor, a component set from code, and a colour
// set from code.
void TestPropertyBrowserWidgets::managerDeletedFromItsOwnValueChanged_data()
{
    QTest::addColumn<QString>("row");
    QTest::newRow("plain row") << "Count";
    QTest::newRow("vector component") << "Y";
    QTest::newRow("colour") << "Tint";
}

void TestPropertyBrowserWidgets::managerDeletedFromItsOwnValueChanged()
{
    QFETCH(QString, row);
    Sheet s;
    QVERIFY(QTest::qWaitForWindowActive(&s.browser));
    // Becomes null with the first deletion, so a second report would delete nothing and show up in
    // the counter instead.
    QPointer<QtVariantPropertyManager> manager(s.manager);
    int reports = 0;
    connect(s.manager, &QtVariantPropertyManager::valueChanged, &s.browser, [&]() {
        ++reports;
        delete manager.data(); // the page rebuilds itself from inside the report
    });
    if (row == QLatin1String("Count")) {
        QWidget *spin = clickValue(&s.browser, s.number);
        QTest::keyClicks(spin, "5");
        QTest::keyClick(spin, Qt::Key_Return);
    } else if (row == QLatin1String("Y")) {
        // A component change is normally reported for Position and then for Y. The manager is gone
        // after the first, so the second must not follow and the count stays at 1.
        s.manager->variantProperty(sub(s.vec, "Y"))->setValue(2.0);
    } else {
        s.colour->setValue(QColor(Qt::red));
    }
    QVERIFY(!manager);
    QCOMPARE(reports, 1);
    // Keeps the destructor of Sheet from deleting the manager again. The sheet's property pointers
    // are just as invalid from here on.
    s.manager = nullptr;
    QVERIFY(s.browser.properties().isEmpty());
    QCOMPARE(s.browser.treeWidget()->topLevelItemCount(), 0);
    QCoreApplication::processEvents();

    // The browser and the factory take the next page.
    auto *next = new QtVariantPropertyManager;
    // Hands the new manager to the sheet, whose destructor then deletes it ahead of the browser.
    s.manager = next;
    s.browser.setFactoryForManager(next, &s.factory);
    QtVariantProperty *p = next->addProperty(QMetaType::Int, "again");
    s.browser.addProperty(p);
    QVERIFY(qobject_cast<QSpinBox *>(clickValue(&s.browser, p)));
}

// One factory serves two managers and two browsers. Binding and unbinding one must leave the
// editors of the other working.
void TestPropertyBrowserWidgets::factoryServesManagersInTurn()
{
    QtVariantEditorFactory factory;
    // The variant factory keeps its double spin box factory as a child object; its list of
    // managers shows what is bound at each point.
    auto *doubles = factory.findChild<QtDoubleSpinBoxFactory *>();
    QVERIFY(doubles);
    QtTreePropertyBrowser left, right;
    auto *a = new QtVariantPropertyManager;
    QtVariantPropertyManager b;
    left.setFactoryForManager(a, &factory);
    right.setFactoryForManager(&b, &factory);
    // Each variant manager: the plain double manager and the vector's and dimension's.
    QCOMPARE(doubles->propertyManagers().size(), 6);
    left.setFactoryForManager(a, &factory); // again: nothing twice
    QCOMPARE(doubles->propertyManagers().size(), 6);

    QtVariantProperty *dim = b.addProperty(QtVariantPropertyManager::dimensionTypeId(), "D");
    right.addProperty(dim);
    right.resize(300, 300);
    right.show();
    QVERIFY(QTest::qWaitForWindowActive(&right));

    delete a; // the factory forgets it
    // Deleting a takes its three away and leaves those of b, whose Width row still opens an
    // editor.
    QCOMPARE(doubles->propertyManagers().size(), 3);
    QVERIFY(qobject_cast<QDoubleSpinBox *>(clickValue(&right, sub(dim, "Width"))));

    right.unsetFactoryForManager(&b);
    QCOMPARE(doubles->propertyManagers().size(), 0);
    QTreeWidgetItem *height = treeItem(&right, sub(dim, "Height"));
    // The click opens no editor while nothing is bound, but it makes Height the current row, and
    // the rebinding below depends on that.
    QVERIFY(!clickValue(&right, sub(dim, "Height")));
    // Binding again gives the current row its editor at once.
    right.setFactoryForManager(&b, &factory);
    QVERIFY(right.treeWidget()->itemWidget(height, 1));
    auto *spin = qobject_cast<QDoubleSpinBox *>(clickValue(&right, sub(dim, "Depth")));
    QVERIFY(spin);
    // Created after the rebinding, so it counts only the typed edit. A doubled connection would
    // give more than two reports.
    QSignalSpy values(&b, &QtVariantPropertyManager::valueChanged);
    QTest::keyClicks(spin, "4");
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(values.count(), 2); // the dimension, then its depth: once each
}

void TestPropertyBrowserWidgets::formNamesAndLayout()
{
    // A name given before setupUi survives; without one, the form's own name is used.
    DockStandIn named(QStringLiteral("dock"));
    QCOMPARE(named.objectName(), QStringLiteral("dock"));
    DockStandIn dock;
    QCOMPARE(dock.objectName(), QStringLiteral("PropertyBrowser"));
    QCOMPARE(dock.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(dock.ui.propertyBrowser->objectName(), QStringLiteral("propertyBrowser"));
    QCOMPARE(dock.ui.editInteractions->toolTip(), QStringLiteral("Edit this prop's Interaction"));
    QCOMPARE(dock.ui.addProperty->toolTip(), QStringLiteral("Add Dynamic Property"));
    QVERIFY(dock.ui.editInteractions->text().isEmpty());
    for (QToolButton *button : { dock.ui.addProperty, dock.ui.removeProperty, dock.ui.editChar,
                                 dock.ui.editInteractions }) {
        // An icon that failed to load yields a null pixmap. The message names the button, since
        // the loop checks four of them.
        QVERIFY2(!button->icon().pixmap(16, 16).isNull(), qPrintable(button->objectName()));
        QVERIFY(button->autoRaise());
    }
    dock.resize(291, 265);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));

    // Right-aligned, left to right: add, remove, character, interactions.
    auto order = [&dock]() {
        // Returns the names of the visible buttons by position and the space to the right of the
        // last one. At least one button must be visible, as last() needs an entry.
        QList<QToolButton *> shown;
        for (QToolButton *b : dock.ui.filterFrame->findChildren<QToolButton *>()) {
            if (b->isVisible())
                shown << b;
        }
        std::sort(shown.begin(), shown.end(),
                  [](QToolButton *x, QToolButton *y) { return x->x() < y->x(); });
        QStringList names;
        for (QToolButton *b : shown)
            names << b->objectName();
        // QRect::right() is x + width - 1, so a button that ends exactly at the edge of the frame
        // gives 1 and not 0.
        const int gap = dock.ui.filterFrame->width() - shown.last()->geometry().right();
        return qMakePair(names, gap);
    };
    auto [names, gap] = order();
    QCOMPARE(names,
             QStringList({ "addProperty", "removeProperty", "editChar", "editInteractions" }));
    QVERIFY(gap <= 8);
    dock.ui.editInteractions->hide();
    // The layout moves the remaining buttons only when its events are processed; without this the
    // old positions would be read.
    QCoreApplication::processEvents();
    std::tie(names, gap) = order();
    QCOMPARE(names, QStringList({ "addProperty", "removeProperty", "editChar" }));
    // Still close to the edge, so the other buttons moved right to fill the place of the hidden
    // one.
    QVERIFY(gap <= 8);
    QVERIFY(dock.ui.filterFrame->geometry().bottom() < dock.ui.propertyBrowser->geometry().top());

    dock.ui.filterFrame->hide();
    QCoreApplication::processEvents();
    // With the button row hidden the browser fills the whole form, so the layout has no outer
    // margins.
    QCOMPARE(dock.ui.propertyBrowser->geometry(), dock.rect());
}

// No connect() call exists for these slots; each entry in the list proves that setupUi matched
// object name and signal to a slot.
void TestPropertyBrowserWidgets::formSlotsConnectedByName()
{
    DockStandIn dock;
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    for (QToolButton *button : { dock.ui.addProperty, dock.ui.removeProperty, dock.ui.editChar,
                                 dock.ui.editInteractions })
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(dock.calls,
             QStringList({ "addProperty", "removeProperty", "editChar", "editInteractions" }));
    dock.calls.clear();

    QtVariantPropertyManager m;
    QtVariantProperty *p = m.addProperty(QMetaType::Int, "row");
    QtBrowserItem *item = dock.ui.propertyBrowser->addProperty(p);
    // Selecting the same item twice is reported once, and clearing the selection adds one more
    // report, which gives "row" and then "none".
    dock.ui.propertyBrowser->setCurrentItem(item);
    dock.ui.propertyBrowser->setCurrentItem(item);
    dock.ui.propertyBrowser->setCurrentItem(nullptr);
    QCOMPARE(dock.calls, QStringList({ "row", "none" }));
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestPropertyBrowserWidgets)
#include "tst_propertybrowserwidgets.moc"
