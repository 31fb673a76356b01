// The window's dock layout on a first start, without a layout in the settings: at 1024 x 768
// the map keeps at least half the window each way, the trigger editor shows twelve calls and
// the Properties dock eight rows. A layout the user made comes back as it was left.
#include "appfixtures.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "tile.h"
#include "triggerdisplaytree.h"

#include <QDockWidget>
#include <QStandardItem>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

class TestWindowLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void firstStartLeavesTheMapHalfTheWindow();
    void layoutOfTheUserIsKept();
    void dockTabsReadWhole_data();
    void dockTabsReadWhole();

private:
    void openExamples();
    // How many rows of its first row's height the tree's viewport shows.
    static int visibleRows(QTreeView *tree);

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestWindowLayout::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestWindowLayout::cleanup()
{
    m_window.reset();
    resetWindowTestState();
}

void TestWindowLayout::openExamples()
{
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window));
    QVERIFY(m_window->getMapView());
}

int TestWindowLayout::visibleRows(QTreeView *tree)
{
    const QModelIndex first = tree->model() ? tree->model()->index(0, 0) : QModelIndex();
    const int row = tree->visualRect(first).height();
    return row > 0 ? tree->viewport()->height() / row : 0;
}

void TestWindowLayout::firstStartLeavesTheMapHalfTheWindow()
{
    openExamples();
    QCOMPARE(m_window->size(), QSize(1024, 768));
    QWidget *map = m_window->centralWidget();
    QTRY_VERIFY2(map->width() >= 512 && map->height() >= 384,
                 qPrintable(QStringLiteral("map %1 x %2").arg(map->width()).arg(map->height())));

    // The Properties dock shows the crate in eight rows at least.
    PropInstance *crate = nullptr;
    for (PropInstance *prop : std::as_const(m_window->getMapView()->sceneMap()->propInstances())) {
        if (prop->familyName() == QLatin1String("crate"))
            crate = prop;
    }
    QVERIFY(crate);
    m_window->showPropInstanceProperties(crate);
    auto *properties = m_window->findChild<PropertyBrowser *>()->findChild<QTreeView *>();
    QVERIFY(properties);
    QTRY_VERIFY2(visibleRows(properties) >= 8,
                 qPrintable(QString::number(visibleRows(properties))));

    // A trigger shown in the Scene Data dock: twelve calls at least.
    SceneDocument *scene = m_window->getActiveScene();
    QStandardItem *row = sceneGroup(scene, SceneDataKind::Trigger)->child(0);
    QVERIFY(row);
    m_window->findChild<SceneDataView *>()->selectItem(row);
    auto *editor = m_window->findChild<TriggerDisplayTree *>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());
    QTRY_VERIFY2(visibleRows(editor) >= 12, qPrintable(QString::number(visibleRows(editor))));
    // The map still keeps its half.
    QVERIFY(map->width() >= 512 && map->height() >= 384);
}

void TestWindowLayout::layoutOfTheUserIsKept()
{
    openExamples();
    auto *properties = m_window->findChild<QDockWidget *>("propertyBrowserDockWidget");
    QVERIFY(properties);
    properties->setFloating(true);
    properties->resize(333, 444);
    auto *data = m_window->findChild<QDockWidget *>("sceneDataDockWidget");
    m_window->resizeDocks({ data }, { 150 }, Qt::Vertical);
    QTRY_COMPARE(data->height(), 150);
    // The window writes its layout as it goes; the next start restores it.
    m_window.reset();
    m_window.reset(new MainWindow(QString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    properties = m_window->findChild<QDockWidget *>("propertyBrowserDockWidget");
    data = m_window->findChild<QDockWidget *>("sceneDataDockWidget");
    QVERIFY(properties->isFloating());
    QTRY_COMPARE(data->height(), 150);
}

void TestWindowLayout::dockTabsReadWhole_data()
{
    QTest::addColumn<QSize>("start");
    QTest::addColumn<QSize>("then");
    QTest::newRow("started at 1380") << QSize(1380, 900) << QSize();
    QTest::newRow("widened to 1380") << QSize(1024, 768) << QSize(1380, 900);
}

// Wherever the window has room for them, the dock tabs show their titles whole.
void TestWindowLayout::dockTabsReadWhole()
{
    QFETCH(QSize, start);
    QFETCH(QSize, then);
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, start));
    if (then.isValid())
        m_window->resize(then);
    const auto clipped = [this] {
        QStringList tabs;
        for (QTabBar *bar : m_window->findChildren<QTabBar *>()) {
            // The tabs of docks sharing a place belong to the window itself.
            if (!bar->isVisible() || bar->parentWidget() != m_window.data())
                continue;
            // The bar asks for the room of every title whole.
            if (bar->width() < bar->sizeHint().width()) {
                for (int i = 0; i < bar->count(); ++i)
                    tabs << bar->tabText(i);
            }
        }
        return tabs;
    };
    QTRY_COMPARE(clipped(), QStringList());
    QWidget *map = m_window->centralWidget();
    QVERIFY(map->width() >= m_window->width() / 2);
}

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
