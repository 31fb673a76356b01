/*
 * Checks how a property dock names its rows, empties its sheet, shows its buttons and sizes its
 * label column. Each test makes a dock of its own, so none relies on another test, a window or a
 * scene. Rows come from addSubProperty, which takes the name by reference and hands back the
 * unique one it chose; a top-level row shows in the sheet once the caller adds it there. The tests
 * call resetBrowser before making rows, except where showProtobufMessage has already filled the
 * page.
 */
#include "propertybrowser.h"
#include "qtpropertybrowser.h"
#include "ruravor.pb.h"
#include "ui_propertybrowser.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QtTest>

// The dock's frame: row naming, reset, buttons and refresh, without any page's data.
class TestPropertyBrowser : public QObject
{
    Q_OBJECT

private slots:
    void uniqueRowNames_data();
    void uniqueRowNames();
    void uniqueAmongRowsMadeOnTheManager();
    void resetEmptiesSheetAndDisablesButtons();
    void readOnlyHidesEditingButtons();
    void refreshWithoutObjectDoesNothing();
    void labelColumnFollowsTheFont();
};

void TestPropertyBrowser::uniqueRowNames_data()
{
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("repeats") << QStringList { "Tags", "Tags", "Tags" }
                             << QStringList { "Tags", "Tags_1", "Tags_2" };
    // The second "Tags_1" is itself a base name that is taken, so it gets its own suffix,
    // "Tags_1_1", rather than counting on to "Tags_2".
    QTest::newRow("suffix on the base") << QStringList { "Tags", "Tags_1", "Tags_1" }
                                        << QStringList { "Tags", "Tags_1", "Tags_1_1" };
    QTest::newRow("case matters") << QStringList { "speed", "Speed" }
                                  << QStringList { "speed", "Speed" };
}

void TestPropertyBrowser::uniqueRowNames()
{
    QFETCH(QStringList, requested);
    QFETCH(QStringList, expected);
    PropertyBrowser dock;
    dock.resetBrowser();
    QStringList chosen;
    // Each name is copied, because addSubProperty writes the chosen name back into its argument
    // and the fetched list has to stay as requested.
    for (QString name : requested) {
        QVERIFY(dock.addSubProperty(nullptr, QMetaType::Int, name, true));
        chosen << name;
    }
    QCOMPARE(chosen, expected);
}

void TestPropertyBrowser::uniqueAmongRowsMadeOnTheManager()
{
    // The message page makes its rows on the manager itself; a name is still taken once.
    PropertyBrowser dock;
    ruravor::ItemDef item;
    item.set_id("coat");
    dock.showProtobufMessage(&item);
    QString id = "id";
    QVERIFY(dock.addSubProperty(nullptr, QMetaType::QString, id, true));
    QCOMPARE(id, QString("id_1"));
    QString again = "id";
    dock.addSubProperty(nullptr, QMetaType::QString, again, true);
    QCOMPARE(again, QString("id_2"));
}

void TestPropertyBrowser::resetEmptiesSheetAndDisablesButtons()
{
    PropertyBrowser dock;
    auto *sheet = dock.findChild<QtTreePropertyBrowser *>("propertyBrowser");
    QVERIFY(sheet);
    dock.resetBrowser();
    // Component rows of a vector count: a later "X" is suffixed.
    QString vector = "Grid Position";
    QtVariantProperty *row =
        dock.addSubProperty(nullptr, QtVariantPropertyManager::vector3TypeId(), vector, true);
    QVERIFY(row);
    sheet->addProperty(row);
    QString x = "X";
    dock.addSubProperty(row, QMetaType::Double, x, true);
    // The vector row made its own "X" component on the manager, so the first "X" asked for here is
    // already the second.
    QCOMPARE(x, QString("X_1"));
    QCOMPARE(sheet->properties().size(), 1);

    dock.resetBrowser();
    QVERIFY(sheet->properties().isEmpty());
    QCOMPARE(dock.pageKind(), int(PropertyBrowser::NoPage));
    for (const char *name : { "addProperty", "removeProperty", "editChar", "editInteractions" })
        QVERIFY2(!dock.findChild<QToolButton *>(name)->isEnabled(), name);
    // The old manager goes once events run; the new one starts without rows.
    QVERIFY(dock.variantManager()->properties().isEmpty());
}

void TestPropertyBrowser::readOnlyHidesEditingButtons()
{
    PropertyBrowser dock;
    // A child of a hidden window counts as not visible, so without this the checks for hidden
    // buttons would pass whatever setReadOnly did.
    dock.show();
    dock.setReadOnly(true);
    QVERIFY(dock.isReadOnly());
    QVERIFY(!dock.findChild<QToolButton *>("addProperty")->isVisible());
    QVERIFY(!dock.findChild<QToolButton *>("removeProperty")->isVisible());
    QVERIFY(!dock.findChild<QToolButton *>("editInteractions")->isVisible());
    QVERIFY(dock.findChild<QToolButton *>("editChar")->isVisible());
    dock.setFilterFrameVisible(false);
    QVERIFY(!dock.findChild<QFrame *>("filterFrame")->isVisible());
}

void TestPropertyBrowser::refreshWithoutObjectDoesNothing()
{
    PropertyBrowser dock;
    dock.resetBrowser();
    QString name = "Kept";
    auto *sheet = dock.findChild<QtTreePropertyBrowser *>("propertyBrowser");
    sheet->addProperty(dock.addSubProperty(nullptr, QMetaType::Int, name, true));
    dock.clearSelectedItem();
    // With no object selected there is nothing to rebuild from, so the refresh must leave the row
    // made by hand in the sheet.
    dock.refreshSelectedItem();
    QCOMPARE(sheet->properties().size(), 1);
}

QTEST_MAIN(TestPropertyBrowser)
#include "tst_propertybrowser.moc"

void TestPropertyBrowser::labelColumnFollowsTheFont()
{
    // Label widths are remembered between pages; a new font measures them again.
    PropertyBrowser dock;
    dock.resize(400, 300);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    auto *sheet = dock.findChild<QtTreePropertyBrowser *>("propertyBrowser");
    QTreeWidget *tree = sheet->treeWidget();
    const auto showPage = [&] {
        dock.resetBrowser();
        QString label = "Spawn at Map Start";
        sheet->addProperty(dock.addSubProperty(nullptr, QMetaType::Bool, label, true));
        // Lets pending layout work run before the width of the label column is read.
        QCoreApplication::processEvents();
        return tree->header()->sectionSize(0);
    };
    const int small = showPage();
    // The same label in the same font must give the same width on a second page.
    QCOMPARE(showPage(), small);
    QFont large = tree->font();
    large.setPointSize(large.pointSize() * 4);
    tree->setFont(large);
    const int needed = QFontMetrics(large).horizontalAdvance("Spawn at Map Start");
    const int grown = showPage();
    // The column need not exceed two thirds of the view: if the label needs 500 pixels and the
    // view is 390 wide, 260 is enough.
    QVERIFY2(
        grown > small && grown >= qMin(needed, tree->viewport()->width() * 2 / 3),
        qPrintable(QStringLiteral("%1 after %2, %3 needed").arg(grown).arg(small).arg(needed)));
}
