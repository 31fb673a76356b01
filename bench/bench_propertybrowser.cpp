// A property sheet of many rows against the floor of its work: the same rows as plain items of
// a bare two-column QTreeWidget. Usage: bench_propertybrowser [rows, default 5000] [runs]
//
// Each run builds the rows into a shown browser with its factory bound, lets the view lay them
// out, then deletes the manager; the floor inserts and deletes as many items, nested alike.
// The ratio is measured fresh, then again after 100 page cycles of the kind the property dock
// makes (unbind, delete, new manager, bind, fill, an editor open).

#include "propertybrowser/qtpropertybrowser.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

namespace {

struct Row
{
    int parent; // index into the rows, -1 at the top level
    QString name;
    QString value;
};

// Fills the manager with groups of mixed rows until the browser shows about rowCount rows.
void fill(QtVariantPropertyManager *manager, QtTreePropertyBrowser *browser, int rowCount)
{
    const int types[] = { QMetaType::Int,
                          QMetaType::Double,
                          QMetaType::Bool,
                          QMetaType::QString,
                          QtVariantPropertyManager::enumTypeId(),
                          QMetaType::QColor,
                          QtVariantPropertyManager::vector3TypeId(),
                          QtVariantPropertyManager::dimensionTypeId() };
    const int rowsPerType[] = { 1, 1, 1, 1, 1, 5, 4, 4 };
    int shown = 0;
    int n = 0;
    QtVariantProperty *group = nullptr;
    while (shown < rowCount) {
        if (n % 40 == 0) {
            group = manager->addProperty(QtVariantPropertyManager::groupTypeId(),
                                         QStringLiteral("Group %1").arg(n / 40));
            browser->addProperty(group);
            ++shown;
        }
        const int kind = n % 8;
        QtVariantProperty *p = manager->addProperty(types[kind], QStringLiteral("Row %1").arg(n));
        if (kind == 4)
            p->setAttribute(QStringLiteral("enumNames"), QStringList({ "a", "b", "c" }));
        p->setValue(kind == 3 ? QVariant(QStringLiteral("text %1").arg(n)) : QVariant(n % 3));
        group->addSubProperty(p);
        shown += rowsPerType[kind];
        ++n;
    }
}

QList<Row> structureOf(QtTreePropertyBrowser *browser)
{
    QList<Row> rows;
    std::function<void(QtBrowserItem *, int)> walk = [&](QtBrowserItem *item, int parent) {
        rows.append({ parent, item->property()->propertyName(), item->property()->valueText() });
        const int self = int(rows.size()) - 1;
        for (QtBrowserItem *child : item->children())
            walk(child, self);
    };
    for (QtBrowserItem *item : browser->topLevelItems())
        walk(item, -1);
    return rows;
}

double sheetMs(QtTreePropertyBrowser *browser, QtVariantEditorFactory *factory, int rowCount)
{
    QElapsedTimer timer;
    timer.start();
    auto *manager = new QtVariantPropertyManager;
    browser->setFactoryForManager(manager, factory);
    fill(manager, browser, rowCount);
    QCoreApplication::processEvents();
    browser->unsetFactoryForManager(manager);
    delete manager;
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

double floorMs(QTreeWidget *tree, const QList<Row> &rows)
{
    QElapsedTimer timer;
    timer.start();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const Row &row : rows) {
        auto *item = new QTreeWidgetItem(QStringList({ row.name, row.value }));
        if (row.parent < 0)
            tree->addTopLevelItem(item);
        else
            items.at(row.parent)->addChild(item);
        items.append(item);
    }
    tree->expandAll();
    QCoreApplication::processEvents();
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        delete tree->topLevelItem(i);
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

void pageCycles(QtTreePropertyBrowser *browser, QtVariantEditorFactory *factory, int cycles)
{
    QtVariantPropertyManager *manager = nullptr;
    for (int i = 0; i < cycles; ++i) {
        if (manager) {
            browser->unsetFactoryForManager(manager);
            delete manager;
        }
        manager = new QtVariantPropertyManager;
        browser->setFactoryForManager(manager, factory);
        fill(manager, browser, 60);
        const QList<QtBrowserItem *> top = browser->topLevelItems();
        browser->setCurrentItem(top.first()->children().at(1)); // opens an editor
        QCoreApplication::processEvents();
    }
    browser->unsetFactoryForManager(manager);
    delete manager;
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QtTreePropertyBrowser browser;
    QtVariantEditorFactory factory;
    browser.resize(400, 800);
    browser.show();
    QTreeWidget bare;
    bare.setColumnCount(2);
    bare.resize(400, 800);
    bare.show();
    QCoreApplication::processEvents();

    // The same rows, nested alike, for the floor.
    QList<Row> rows;
    {
        QtVariantPropertyManager manager;
        fill(&manager, &browser, rowCount);
        rows = structureOf(&browser);
    }

    auto measure = [&](const char *label) {
        double sheet = 1e300, floor = 1e300;
        for (int i = 0; i < runs; ++i) {
            sheet = std::min(sheet, sheetMs(&browser, &factory, rowCount));
            floor = std::min(floor, floorMs(&bare, rows));
        }
        std::printf("%-22s rows %lld  sheet %.1f ms  bare tree %.1f ms  ratio %.2f\n", label,
                    static_cast<long long>(rows.size()), sheet, floor, sheet / floor);
        return sheet / floor;
    };

    const double fresh = measure("fresh");
    pageCycles(&browser, &factory, 100);
    const double cycled = measure("after 100 page cycles");
    return fresh <= 3.0 && cycled <= 3.0 ? 0 : 1;
}
