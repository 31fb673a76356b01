/*
 * Checks the analysis dock on its own, by putting cost entries straight into its maps and reading
 * back what the tree, the bars and the pie show. Costs go in through addCostEntry,
 * fillCategoryTree turns a category's map into group rows, and updateSummary then orders the tree
 * by total. The order of these calls matters: a fill without a summary leaves the groups in name
 * order, which the grouping test reads. Expected trees are compared as texts, and a tree filled
 * twice is held against one filled once. Costs are shown as points, a hundred times the value
 * given.
 */
#include "piechartwidget.h"
#include "sceneanalysisview.h"

#include <cmath>
#include <limits>

#include <QHeaderView>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QtTest>

namespace {

// The texts of one row's six cells.
QStringList rowTexts(const QStandardItem *parent, int row)
{
    QStringList texts;
    for (int column = 0; column < 6; ++column) {
        const QStandardItem *cell = parent->child(row, column);
        texts.append(cell ? cell->text() : QStringLiteral("<none>"));
    }
    return texts;
}

// Reads the Name cells in their present row order, so comparing the result checks the order as
// well as the names. It looks one level down, and each row needs an item in column 0.
QStringList childNames(const QStandardItem *parent)
{
    QStringList names;
    for (int row = 0; row < parent->rowCount(); ++row)
        names.append(parent->child(row, 0)->text());
    return names;
}

// The search for '#' starts at the chunk, the filled part of the bar, so a colour set earlier in
// the style sheet is passed over. Seven characters make up a colour, as in "#00FF00".
QString colourOf(const QProgressBar *bar)
{
    const QString style = bar->styleSheet();
    const int chunk = style.indexOf(QLatin1String("::chunk"));
    return style.mid(style.indexOf(QLatin1Char('#'), chunk), 7);
}

// A category's rows as the user sees them: each row's cell texts and target, its children
// indented below it, and whether a row with children shows them.
QStringList treeDump(const QTreeView *tree, const QStandardItem *parent, int depth = 0)
{
    // Parents come before their children, two spaces deeper for each level. A group "a" of three
    // entries gives the line "a|4.000|6.000|10.00|Actors| -> ", its target being empty, and then
    // three indented lines that end in the targets of its entries.
    QStringList lines;
    for (int row = 0; row < parent->rowCount(); ++row) {
        const QStandardItem *name = parent->child(row, 0);
        QString line = QString(depth * 2, QLatin1Char(' ')) + rowTexts(parent, row).join('|')
            + " -> " + name->data(CostValueRole).toString();
        // Child rows hang below the Name cell, so the view keeps the expanded state under that
        // cell's index. A row without children gets no mark, since opening it would show nothing.
        if (name->rowCount() > 0 && !tree->isExpanded(name->index()))
            line += " (collapsed)";
        lines.append(line);
        lines += treeDump(tree, name, depth + 1);
    }
    return lines;
}

// Entries written as "group|name|cpu|memory|target", put in the map in the order given.
void addEntries(SceneAnalysisView &view, const QStringList &entries)
{
    // Each string needs all five fields. "b|b2|0|0.02|tb" becomes group b, entry b2, no CPU cost,
    // a memory cost of 0.02 (2.000 points) and the target tb. The category is fixed to
    // SceneActors, so tests that use this helper read the actors' map, item and totals.
    for (const QString &entry : entries) {
        const QStringList parts = entry.split('|');
        view.addCostEntry(parts.at(0), parts.at(1), parts.at(2).toFloat(), parts.at(3).toFloat(),
                          SceneActors, "about " + parts.at(1), parts.at(4), view.sceneActorEntries);
    }
}

// Groups g0, g1, ... of one entry each, the nth costing costOf(n).
template<typename F> QStringList singleGroups(int count, F costOf)
{
    // The first arg() fills all the %1 places at once and the second the %2: n = 2 with a cost of
    // 0.03 gives "g2|e2|0.03|0|t2". With one entry to a group, the group row stands for the entry
    // and has no rows below it.
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries.append(QStringLiteral("g%1|e%1|%2|0|t%1").arg(i).arg(costOf(i)));
    return entries;
}

} // namespace

// The dock's own parts without a scene: rows, cell texts, totals, bars and tree order.
class TestSceneAnalysisView : public QObject
{
    Q_OBJECT

private slots:
    void startsWithFourEmptyCategories();
    void formatCostValue_data();
    void formatCostValue();
    void barColours_data();
    void barColours();
    void groupsAndTotals();
    void treeSortsByPoints();
    void headerSortByName();
    void tinyCostShowsBelowOneThousandth();
    void refillMatchesAFreshTree_data();
    void refillMatchesAFreshTree();
    void columnsFitTheirTexts();
    void cellFlags();
};

// Reads what the constructor alone leaves, with no fill and no summary called. The other tests
// start from this state.
void TestSceneAnalysisView::startsWithFourEmptyCategories()
{
    SceneAnalysisView view;
    QVERIFY(view.analysisEnabled);
    QCOMPARE(view.lodFilter, 3);
    const QStandardItem *root = view.detailModel->invisibleRootItem();
    QCOMPARE(view.detailModel->columnCount(), 6);
    QStringList headers;
    for (int column = 0; column < 6; ++column)
        headers.append(view.detailModel->horizontalHeaderItem(column)->text());
    QCOMPARE(headers, QStringList({ "Name", "CPU", "Memory", "Total", "Type", "Description" }));
    QCOMPARE(rowTexts(root, 0),
             QStringList({ "General Triggers", "----", "----", "----", "Triggers", "" }));
    QCOMPARE(rowTexts(root, 1),
             QStringList({ "Movement Triggers", "----", "----", "----", "Movement", "" }));
    QCOMPARE(rowTexts(root, 2),
             QStringList({ "Scene Actors", "----", "----", "----", "Actors", "" }));
    QCOMPARE(rowTexts(root, 3),
             QStringList({ "Map Data", "----", "----", "----", "Map Data", "" }));
    QCOMPARE(view.generalTriggersItem, root->child(0));
    QCOMPARE(view.mapDataItem, root->child(3));
    // A view paints cell by cell, so the category's colour must be on all six cells, the empty
    // Description included, for the row to show as one band.
    for (int column = 0; column < 6; ++column)
        QCOMPARE(root->child(2, column)->background().color(), QColor(191, 255, 191, 255));

    auto *cpuBar = view.findChild<QProgressBar *>(QStringLiteral("cpuBar"));
    auto *memoryBar = view.findChild<QProgressBar *>(QStringLiteral("memoryBar"));
    QVERIFY(cpuBar && memoryBar);
    QCOMPARE(cpuBar->text(), QStringLiteral("0 / 1000"));
    QCOMPARE(memoryBar->text(), QStringLiteral("0 / 1000"));
    QCOMPARE(colourOf(cpuBar), QStringLiteral("#00FF00"));

    auto *pie = view.findChild<PieChartWidget *>(QStringLiteral("pieWidget"));
    QVERIFY(pie);
    QCOMPARE(pie->total, 0.0);
    // A category keeps its slice at 0 points, so a slice's index stays tied to its category. The
    // window tests count on this when they read slice 3 as the map data.
    QCOMPARE(pie->slices.size(), 4);
    QStringList labels;
    for (const PieSlice &slice : pie->slices) {
        labels.append(slice.label);
        QCOMPARE(slice.value, 0.0);
    }
    QCOMPARE(labels,
             QStringList({ "General Triggers", "Movement Triggers", "Actors", "Map Data" }));
    QCOMPARE(pie->slices.at(3).color, QColor(199, 255, 255, 255));
}

void TestSceneAnalysisView::formatCostValue_data()
{
    QTest::addColumn<float>("points");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << -1.0f << "----";
    QTest::newRow("zero") << 0.0f << "----";
    // Any comparison with NaN is false, so a test for "zero or less" alone would let it through to
    // be printed as a number.
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << "----";
    // Rounded to three decimals this would read "0.001", the same as the next row. The "<" form
    // marks a cost that is there but too small to print, as against "----" for none.
    QTest::newRow("below a thousandth") << 0.0009f << "< 0.001";
    QTest::newRow("a thousandth") << 0.001f << "0.001";
    QTest::newRow("rounds up to ten") << 9.9996f << "10.000";
    QTest::newRow("ten") << 10.0f << "10.00";
    QTest::newRow("points of 0.35560343") << 0.35560343f * 100.0f << "35.56";
    QTest::newRow("a hundred") << 100.0f << "100.0";
    QTest::newRow("rounds up to a thousand") << 999.96f << "1000.0";
    QTest::newRow("a thousand") << 1000.0f << "1000";
}

void TestSceneAnalysisView::formatCostValue()
{
    QFETCH(float, points);
    QFETCH(QString, text);
    QCOMPARE(SceneAnalysisView::formatCostValue(points), text);
}

// A maximum of 0 stands for the scale of 1000. Against it 329.9 is green, 400 yellow and 660 red.
// The text drops the fraction instead of rounding, so 329.9 reads "329".
void TestSceneAnalysisView::barColours_data()
{
    QTest::addColumn<float>("points");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0.0f << 0.0f << "#00FF00"
                             << "0 / 1000";
    QTest::newRow("just green") << 329.9f << 0.0f << "#00FF00"
                                << "329 / 1000";
    QTest::newRow("yellow") << 400.0f << 0.0f << "#FFFF00"
                            << "400 / 1000";
    QTest::newRow("red at two thirds") << 660.0f << 0.0f << "#FF0000"
                                       << "660 / 1000";
    // Points above the scale stretch it: the bar's maximum becomes 1500 too, so the bar is full
    // instead of holding a value outside its range.
    QTest::newRow("beyond the scale") << 1500.7f << 0.0f << "#FF0000"
                                      << "1500 / 1500";
    QTest::newRow("maximum 1 is kept") << 0.2f << 1.0f << "#00FF00"
                                       << "0 / 1";
    // A maximum below 1 would become 0 as a whole number and leave the bar without a range, so the
    // scale of 1000 is expected in its place. 400 is then yellow, not red.
    QTest::newRow("maximum 0.5 becomes 1000") << 400.0f << 0.5f << "#FFFF00"
                                              << "400 / 1000";
    // A progress bar holds int values, and converting 1e30 to int is undefined in C++. The
    // expected 2147483520 is the largest float below 2^31, so it is the highest value that
    // converts without overflow.
    QTest::newRow("overflowing float") << 1e30f << 0.0f << "#FF0000"
                                       << "2147483520 / 2147483520";
}

void TestSceneAnalysisView::barColours()
{
    QFETCH(float, points);
    QFETCH(float, maximum);
    QFETCH(QString, colour);
    QFETCH(QString, text);
    SceneAnalysisView view;
    auto *bar = view.findChild<QProgressBar *>(QStringLiteral("cpuBar"));
    // The second argument is the CPU points and the third the memory points. The value goes in
    // once as each, with the other at 0, and both must give the same colour.
    view.setBarValue(bar, points, 0.0f, maximum);
    QCOMPARE(colourOf(bar), colour);
    QCOMPARE(bar->text(), text);
    // Memory points count the same as CPU points.
    view.setBarValue(bar, 0.0f, points, maximum);
    QCOMPARE(colourOf(bar), colour);
}

void TestSceneAnalysisView::groupsAndTotals()
{
    SceneAnalysisView view;
    // Clears first, so that a second call starts from empty totals and does not add to the first.
    // "B" goes in between the entries of "a", which shows that a group gathers its entries
    // wherever they were added.
    auto fill = [&] {
        view.clearCategory(SceneActors);
        CostEntryMap *entries = view.sceneActorEntries;
        view.addCostEntry("a", "first", 0.01f, 0.02f, SceneActors, "one", "id1", entries);
        view.addCostEntry("B", "only", 0.5f, 0.0f, SceneActors, "alone", "id9", entries);
        view.addCostEntry("a", "second", 0.03f, 0.0f, SceneActors, "two", "id2", entries);
        view.addCostEntry("a", "third", 0.0f, 0.04f, SceneActors, "three", "id3", entries);
        view.fillCategoryTree(view.sceneActorsItem, entries);
    };
    fill();
    const QStandardItem *actors = view.sceneActorsItem;
    // Groups in ascending order: upper case before lower case.
    QCOMPARE(childNames(actors), QStringList({ "B", "a" }));
    // One entry: the group row stands for it.
    QCOMPARE(rowTexts(actors, 0),
             QStringList({ "B", "50.00", "----", "50.00", "Actors", "alone" }));
    QCOMPARE(actors->child(0, 0)->data(CostValueRole).toString(), QStringLiteral("id9"));
    QCOMPARE(actors->child(0)->rowCount(), 0);
    // Three entries: sums, no description or target, the entries newest first below.
    QCOMPARE(rowTexts(actors, 1), QStringList({ "a", "4.000", "6.000", "10.00", "Actors", "" }));
    QCOMPARE(actors->child(1, 0)->data(CostValueRole).toString(), QString());
    const QStandardItem *group = actors->child(1);
    // Without a summary the rows keep the order of the map. Here "third" (4 points) comes before
    // "second" and "first" (3 each) because it was added last, not because it costs more.
    QCOMPARE(childNames(group), QStringList({ "third", "second", "first" }));
    QCOMPARE(rowTexts(group, 2),
             QStringList({ "first", "1.000", "2.000", "3.000", "Actors", "one" }));
    QCOMPARE(group->child(2, 0)->data(CostValueRole).toString(), QStringLiteral("id1"));

    const QStandardItem *root = view.detailModel->invisibleRootItem();
    // The row is asked of the item, as sorting may move the category. Group a gives 1 + 3 + 0 = 4
    // CPU and 2 + 0 + 4 = 6 memory points, group B 50 CPU points: 54, 6 and 60 in all.
    QCOMPARE(rowTexts(root, actors->row()).mid(1, 3), QStringList({ "54.00", "6.000", "60.00" }));
    QCOMPARE(view.categoryTotals[SceneActors].first, 54.0f);
    QCOMPARE(view.cpuTotal, 54.0f);
    QCOMPARE(view.memoryTotal, 6.0f);

    // Again from a clear: the same tree and the same totals.
    fill();
    QCOMPARE(childNames(actors), QStringList({ "B", "a" }));
    QCOMPARE(childNames(actors->child(1)), QStringList({ "third", "second", "first" }));
    QCOMPARE(view.cpuTotal, 54.0f);
    QCOMPARE(view.memoryTotal, 6.0f);

    // Emptied and filled with nothing: no rows, "----" and no points.
    view.clearCategory(SceneActors);
    view.fillCategoryTree(view.sceneActorsItem, view.sceneActorEntries);
    QCOMPARE(actors->rowCount(), 0);
    QCOMPARE(rowTexts(root, actors->row()).mid(1, 3), QStringList({ "----", "----", "----" }));
    // QCOMPARE lets floats differ slightly, but next to 0 it accepts 0 alone. The total therefore
    // has to be set back, as a remainder from subtracting would fail here.
    QCOMPARE(view.cpuTotal, 0.0f);
}

// The four totals are chosen so that sorting by text would fail: compared as texts in descending
// order they would run "< 0.001", "9.500", "12.00", "----".
void TestSceneAnalysisView::treeSortsByPoints()
{
    SceneAnalysisView view;
    view.show();
    CostEntryMap *entries = view.mapDataEntries;
    view.addCostEntry("nothing", "nothing", 0.0f, 0.0f, MapData, "", "", entries);
    view.addCostEntry("nine and a half", "n", 0.095f, 0.0f, MapData, "", "", entries);
    view.addCostEntry("tiny", "t", 1.9612924e-07f, 0.0f, MapData, "", "", entries);
    view.addCostEntry("twelve", "t", 0.0f, 0.12f, MapData, "", "", entries);
    view.fillCategoryTree(view.mapDataItem, entries);
    // The fill leaves the groups in name order. This call puts the dearest first, among the
    // categories as well as within them.
    view.updateSummary();
    QCOMPARE(childNames(view.mapDataItem),
             QStringList({ "twelve", "nine and a half", "tiny", "nothing" }));
    QStringList totals;
    for (int row = 0; row < view.mapDataItem->rowCount(); ++row)
        totals.append(view.mapDataItem->child(row, 3)->text());
    QCOMPARE(totals, QStringList({ "12.00", "9.500", "< 0.001", "----" }));
    // The category with points comes first among the top-level rows.
    QCOMPARE(view.detailModel->item(0)->text(), QStringLiteral("Map Data"));
    // The tree shows everything, expanded.
    auto *tree = view.findChild<QTreeView *>(QStringLiteral("detailTree"));
    QVERIFY(tree->isExpanded(view.mapDataItem->index()));
}

void TestSceneAnalysisView::headerSortByName()
{
    SceneAnalysisView view;
    view.show();
    CostEntryMap *entries = view.mapDataEntries;
    // All three targets are "9", so a sort that read the Name cells' CostValueRole, where the
    // targets are kept, would find the rows equal and leave them as they stood.
    view.addCostEntry("beta", "beta", 0.03f, 0.0f, MapData, "", "9", entries);
    view.addCostEntry("Gamma", "Gamma", 0.01f, 0.0f, MapData, "", "9", entries);
    view.addCostEntry("alpha", "alpha", 0.02f, 0.0f, MapData, "", "9", entries);
    view.fillCategoryTree(view.mapDataItem, entries);
    view.updateSummary();
    // A click on the Name header orders the names as text, whatever the targets hold.
    auto *tree = view.findChild<QTreeView *>(QStringLiteral("detailTree"));
    QHeaderView *header = tree->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    QStringList names = childNames(view.mapDataItem);
    // The first click may sort either way, so the indicator is read and a descending list turned
    // round. Ascending means upper case first: "Gamma" comes before "alpha".
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(names.begin(), names.end());
    QCOMPARE(names, QStringList({ "Gamma", "alpha", "beta" }));
    // The next summary orders by total again.
    view.updateSummary();
    QCOMPARE(childNames(view.mapDataItem), QStringList({ "beta", "alpha", "Gamma" }));
    QCOMPARE(header->sortIndicatorSection(), 3);
}

// A cost of 1.9612924e-07 is about 0.00002 points, below the smallest number shown. CPU and Total
// must still differ from Memory, whose cost is exactly 0.
void TestSceneAnalysisView::tinyCostShowsBelowOneThousandth()
{
    SceneAnalysisView view;
    view.addCostEntry("On Region Entered", "On Region Entered", 1.9612924e-07f, 0.0f,
                      GeneralTriggers, "", "", view.generalTriggerEntries);
    view.fillCategoryTree(view.generalTriggersItem, view.generalTriggerEntries);
    QCOMPARE(rowTexts(view.generalTriggersItem, 0).mid(1, 3),
             QStringList({ "< 0.001", "----", "< 0.001" }));
}

void TestSceneAnalysisView::refillMatchesAFreshTree_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("strayRow");

    const QStringList three { "a|a1|0.01|0|ta", "b|b1|0.02|0|tb", "c|c1|0.03|0|tc" };
    QTest::newRow("unchanged") << three << three << false;
    QTest::newRow("a group goes, another comes")
        << three << QStringList { "a|a1|0.01|0|ta", "c|c1|0.03|0|tc", "d|d1|0.04|0|td" } << false;
    // The order by total turns from c, b, a to a, b, c. Group b keeps its cost and changes its
    // target to tb2, so a refill that compared the costs alone would leave the old target in the
    // row.
    QTest::newRow("new costs reorder the groups")
        << three << QStringList { "a|a1|0.05|0|ta", "b|b1|0.02|0|tb2", "c|c1|0.01|0|tc" } << false;
    // Group a goes from one entry to two, so its row gives up its target and gains rows below.
    // Group b goes from three to one, so its rows go and it takes over the target and description
    // of b2.
    QTest::newRow("groups gain and lose children")
        << QStringList { "a|a1|0.01|0|ta", "b|b1|0.01|0|tb", "b|b2|0|0.02|tb", "b|b3|0.03|0|tb" }
        << QStringList { "a|a1|0.01|0|ta", "a|a2|0.02|0|ta", "b|b2|0|0.02|tb" } << false;
    QTest::newRow("children change")
        << QStringList { "a|a1|0.01|0|x", "a|a2|0.02|0|y", "a|a3|0.03|0|z" }
        << QStringList { "a|a1|0.03|0|x", "a|a4|0.02|0|w" } << false;
    // The hand-made row "stray" is there before the second fill, which brings a real group of that
    // name.
    QTest::newRow("a row the fill did not make")
        << three << QStringList { "b|b1|0.02|0|tb", "stray|s|0.5|0|ts" } << true;
    QTest::newRow("everything reversed")
        << singleGroups(40, [](int i) { return 0.01 * (i + 1); })
        << singleGroups(40, [](int i) { return 0.01 * (40 - i); }) << false;
    QStringList everyOther;
    for (int i = 0; i < 60; i += 2)
        everyOther.append(QStringLiteral("g%1|e%1|%2|0|t%1").arg(i).arg(0.01 * (i + 1)));
    QTest::newRow("every other group goes")
        << singleGroups(60, [](int i) { return 0.01 * (i + 1); }) << everyOther << false;
    // Many rows gone from both ends, and one group moving to the top past the rest.
    QStringList middle;
    // g10 to g29 stay, ten groups gone from either end. g20 rises from 21 to 50 points, past the
    // 30 points of g29, which was the highest of those left.
    for (int i = 10; i < 30; ++i)
        middle.append(
            QStringLiteral("g%1|e%1|%2|0|t%1").arg(i).arg(i == 20 ? 0.5 : 0.01 * (i + 1)));
    QTest::newRow("both ends go, one group moves")
        << singleGroups(40, [](int i) { return 0.01 * (i + 1); }) << middle << false;
    QTest::newRow("all go") << three << QStringList() << false;
    // More groups than are expanded one by one gain their children at once.
    QStringList gathered;
    for (int i = 0; i < 40; ++i) {
        gathered.append(QStringLiteral("g%1|e%1|%2|0|t%1").arg(i).arg(0.01 * (i + 1)));
        gathered.append(QStringLiteral("g%1|f%1|0|%2|t%1").arg(i).arg(0.02 * (i + 1)));
    }
    QTest::newRow("many groups gain children")
        << singleGroups(40, [](int i) { return 0.01 * (i + 1); }) << gathered << false;
}

void TestSceneAnalysisView::refillMatchesAFreshTree()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, strayRow);

    // Filled once, then filled again over the rows of the first fill, as an analysis does.
    SceneAnalysisView refilled;
    refilled.show();
    auto *refilledTree = refilled.findChild<QTreeView *>(QStringLiteral("detailTree"));
    addEntries(refilled, before);
    refilled.fillCategoryTree(refilled.sceneActorsItem, refilled.sceneActorEntries);
    // Orders the rows by total, so the second fill meets them in another order than that of its
    // map.
    refilled.updateSummary();
    if (strayRow) {
        // A plain row of the same name as a group: made afresh, not rewritten.
        refilled.sceneActorsItem->appendRow(
            { new QStandardItem("stray"), new QStandardItem("1"), new QStandardItem("1") });
        refilled.sceneActorsItem->child(refilled.sceneActorsItem->rowCount() - 1)
            ->appendRow(new QStandardItem("below"));
    }
    // A group the user collapsed shows expanded again.
    if (refilled.sceneActorsItem->rowCount() > 0)
        refilledTree->collapse(refilled.sceneActorsItem->child(0)->index());
    // Empties the entries and the totals but leaves the tree's rows, which the second fill has to
    // bring up to date.
    refilled.sceneActorEntries->clear();
    refilled.categoryTotals[SceneActors] = { 0.0f, 0.0f };
    addEntries(refilled, after);
    refilled.fillCategoryTree(refilled.sceneActorsItem, refilled.sceneActorEntries);
    refilled.updateSummary();

    SceneAnalysisView fresh;
    fresh.show();
    addEntries(fresh, after);
    fresh.fillCategoryTree(fresh.sceneActorsItem, fresh.sceneActorEntries);
    fresh.updateSummary();
    auto *freshTree = fresh.findChild<QTreeView *>(QStringLiteral("detailTree"));

    const QStringList shown = treeDump(refilledTree, refilled.sceneActorsItem);
    QCOMPARE(shown, treeDump(freshTree, fresh.sceneActorsItem));
    // Two trees collapsed in the same way would also be equal, so the expanded state is checked
    // for itself.
    QVERIFY(!shown.join('\n').contains("collapsed"));
    // Pairs are compared exactly, without the tolerance QCOMPARE gives a single float, so the
    // refilled sums must match to the last bit.
    QCOMPARE(refilled.categoryTotals[SceneActors], fresh.categoryTotals[SceneActors]);
    QCOMPARE(rowTexts(refilled.detailModel->invisibleRootItem(), refilled.sceneActorsItem->row()),
             rowTexts(fresh.detailModel->invisibleRootItem(), fresh.sceneActorsItem->row()));
}

void TestSceneAnalysisView::columnsFitTheirTexts()
{
    SceneAnalysisView view;
    view.show();
    auto *tree = view.findChild<QTreeView *>(QStringLiteral("detailTree"));
    auto widths = [&] {
        QList<int> columns;
        for (int column = 0; column < 6; ++column)
            columns.append(tree->columnWidth(column));
        return columns;
    };
    // The widths the plain delegate of a tree view gives the same cells.
    auto plainWidths = [&] {
        // The view does not own its delegate, so the dock's own one survives the swap. It is put
        // back before plain goes out of scope, and the columns are fitted again so that the caller
        // finds the widths as they were.
        QAbstractItemDelegate *fitted = tree->itemDelegate();
        QStyledItemDelegate plain;
        tree->setItemDelegate(&plain);
        view.fitDetailTree(tree);
        const QList<int> columns = widths();
        tree->setItemDelegate(fitted);
        view.fitDetailTree(tree);
        return columns;
    };
    // The suffix lengthens one group name and nothing else. "grouped" has two entries, so a long
    // name also stands one level down, where the indentation adds to the width.
    auto fill = [&](const QString &suffix) {
        view.sceneActorEntries->clear();
        view.categoryTotals[SceneActors] = { 0.0f, 0.0f };
        addEntries(view,
                   { "short|a|0.01|0|t", "a much longer group name" + suffix + "|b|0.02|0|t",
                     "grouped|c|0.03|0|t", "grouped|a rather long entry name|4|0|t" });
        view.fillCategoryTree(view.sceneActorsItem, view.sceneActorEntries);
        view.updateSummary();
    };

    fill(QString());
    const QList<int> first = widths();
    QCOMPARE(first, plainWidths());
    // Longer texts widen the columns; the same texts again give the same widths.
    fill(QStringLiteral(" that goes on and on"));
    QVERIFY(widths().at(0) > first.at(0));
    QCOMPARE(widths(), plainWidths());
    fill(QString());
    // Widths must shrink again when the long text goes, not just grow.
    QCOMPARE(widths(), first);
    // A larger font measures every text afresh.
    QFont font = tree->font();
    // The texts stay the same and only the font changes, so widths remembered by text alone would
    // now be too small.
    font.setPointSizeF(font.pointSizeF() * 2);
    tree->setFont(font);
    view.updateSummary();
    QVERIFY(widths().at(0) > first.at(0));
    QCOMPARE(widths(), plainWidths());
}

// The class above already declares cellFlags, so the test is run although its body stands below
// this line.
QTEST_MAIN(TestSceneAnalysisView)
void TestSceneAnalysisView::cellFlags()
{
    SceneAnalysisView view;
    view.addCostEntry("a", "a", 0.01f, 0.0f, SceneActors, "", "", view.sceneActorEntries);
    view.fillCategoryTree(view.sceneActorsItem, view.sceneActorEntries);
    QStandardItem *cell = view.sceneActorsItem->child(0, 2);
    const QModelIndex index = cell->index();
    const Qt::ItemFlags defaults = QStandardItem().flags();
    QCOMPARE(view.detailModel->flags(index), defaults);
    cell->setFlags(Qt::ItemIsEnabled);
    QCOMPARE(view.detailModel->flags(index), Qt::ItemFlags(Qt::ItemIsEnabled));
    // QStandardItem keeps its flags as data under Qt::UserRole - 1. With no valid value there it
    // goes back to the default flags, and the model must follow.
    cell->setData(QVariant(), Qt::UserRole - 1);
    QCOMPARE(view.detailModel->flags(index), defaults);
    // A row the fill made without children says it has none, until rows go below it.
    const QModelIndex name = view.sceneActorsItem->child(0, 0)->index();
    // Views take this flag at its word and do not look for children, so it has to go as soon as a
    // row is added below.
    QCOMPARE(view.detailModel->flags(name), defaults | Qt::ItemNeverHasChildren);
    view.sceneActorsItem->child(0, 0)->appendRow(new QStandardItem("below"));
    QCOMPARE(view.detailModel->flags(name), defaults);
    // A cell the fill did not make answers for itself.
    auto *plain = new QStandardItem("plain");
    plain->setFlags(Qt::ItemIsSelectable);
    view.sceneActorsItem->appendRow(plain);
    QCOMPARE(view.detailModel->flags(plain->index()), Qt::ItemFlags(Qt::ItemIsSelectable));
}

#include "tst_sceneanalysisview.moc"
