/*
 * Checks the helpers that keep a window's place in QSettings, bring an oversized window inside the
 * screen and report a protobuf failure. Settings go below a temporary home that is set up once,
 * and they are emptied before each data row, so a row sees just what it wrote itself. Expected
 * geometry is built from the primary screen's available area, because its size and origin differ
 * between machines. The error test answers its modal box from a callback that is installed before
 * the call that opens the box.
 */
#include "modaldriver.h"
#include "testfiles.h"
#include "windowhelpers.h"

#include <google/protobuf/stubs/common.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

class TestWindowHelpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void restore_data();
    void restore();
    void saveThenRestore();
    void fitToScreen_data();
    void fitToScreen();
    void protobufError_data();
    void protobufError();

private:
    QTemporaryDir m_home;
};

void TestWindowHelpers::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    // A default-constructed QSettings finds its store through these two names, so they have to be
    // set before init() runs. protobufError() also expects a box title that starts with this
    // application name.
    QCoreApplication::setOrganizationName(QStringLiteral("Fennimoth"));
    QCoreApplication::setApplicationName(QStringLiteral("Duskwirel Editor"));
}

void TestWindowHelpers::init()
{
    // Runs before each data row too. Without it the "never saved" row and the last check of
    // saveThenRestore() could find a CharEdit group left by an earlier row.
    QSettings().clear();
}

void TestWindowHelpers::restore_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QRect>("rect"); // relative to the available area's top-left corner
    QTest::addColumn<QRect>("expected"); // likewise; a null rect: the whole area

    // With nothing saved the window must keep the geometry restore() gave it, so this expected
    // rect is compared as it stands, without being moved to the area's corner.
    QTest::newRow("never saved") << false << 0 << QRect() << QRect(3, 4, 50, 60);
    QTest::newRow("inside") << true << 0 << QRect(10, 20, 300, 200) << QRect(10, 20, 300, 200);
    QTest::newRow("on the edges") << true << 0 << QRect() << QRect();
    QTest::newRow("larger than the area") << true << 0 << QRect(-50, -40, 5000, 4000) << QRect();
    QTest::newRow("100 px over the right edge")
        << true << 0 << QRect(-1, 30, 200, 100) << QRect(-2, 30, 200, 100);
    QTest::newRow("above and left")
        << true << 0 << QRect(-30, -20, 200, 100) << QRect(0, 0, 200, 100);
    // The saved screen number matches no screen as long as fewer than eight are attached. The rect
    // is still expected back, moved inside the primary screen's area.
    QTest::newRow("screen unknown now")
        << true << 7 << QRect(-1, 30, 200, 100) << QRect(-2, 30, 200, 100);
    QTest::newRow("screen not saved")
        << true << -1 << QRect(10, 20, 300, 200) << QRect(10, 20, 300, 200);
}

void TestWindowHelpers::restore()
{
    QFETCH(bool, saved);
    QFETCH(int, screen);
    QFETCH(QRect, rect);
    QFETCH(QRect, expected);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // x -1 and -2 stand for "100 px over the right edge" and "moved back inside".
    auto place = [&area](QRect r) {
        if (r.isNull())
            return area;
        // For an area 1000 wide and a window 200 wide, -1 puts the left edge at 900, so the window
        // ends at 1100, and -2 puts it at 800, flush with the right edge.
        if (r.x() == -1)
            r.moveLeft(area.width() - r.width() + 100);
        else if (r.x() == -2)
            r.moveLeft(area.width() - r.width());
        return r.translated(area.topLeft());
    };
    QWidget window;
    window.setGeometry(QRect(3, 4, 50, 60));
    if (saved) {
        QSettings settings;
        settings.beginGroup(QStringLiteral("CharEdit"));
        if (screen != -1)
            settings.setValue(QStringLiteral("screen"), screen);
        settings.setValue(QStringLiteral("geometry"), place(rect));
    }
    QCOMPARE(RestoreWindowGeometry(QStringLiteral("CharEdit"), &window), saved);
    QCOMPARE(window.geometry(), saved ? place(expected) : expected);
}

void TestWindowHelpers::saveThenRestore()
{
    QWidget window;
    window.setGeometry(QRect(40, 50, 320, 240));
    SaveWindowGeometry(QStringLiteral("ConversationEdit"), &window);
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("ConversationEdit/screen")).toInt(), 0);
    QCOMPARE(settings.value(QStringLiteral("ConversationEdit/geometry")).toRect(),
             QRect(40, 50, 320, 240));

    QWidget other;
    QVERIFY(RestoreWindowGeometry(QStringLiteral("ConversationEdit"), &other));
    QCOMPARE(other.geometry(), QRect(40, 50, 320, 240));
    // Each name has its own saved place: what was stored for ConversationEdit must not answer for
    // CharEdit.
    QVERIFY(!RestoreWindowGeometry(QStringLiteral("CharEdit"), &other));
}

void TestWindowHelpers::fitToScreen_data()
{
    QTest::addColumn<QSize>("size"); // in available-area widths and heights, times 100
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("fits") << QSize(50, 50) << QSize(0, 0) << QSize(50, 50);
    QTest::newRow("too wide") << QSize(170, 50) << QSize(0, 0) << QSize(100, 50);
    QTest::newRow("too wide and tall") << QSize(140, 130) << QSize(0, 0) << QSize(100, 100);
    QTest::newRow("cannot shrink that far") << QSize(150, 50) << QSize(120, 0) << QSize(120, 50);
}

// A window opened larger than the screen is brought inside it, as far as it can shrink.
void TestWindowHelpers::fitToScreen()
{
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QFETCH(QSize, expected);
    FitWindowsToScreen();
    // Frame margins are known only once the window system shows a window, so a plain one is
    // exposed first to measure them. Sizes are then scaled to the area less that frame.
    QWidget probe;
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    const QMargins frame = probe.windowHandle()->frameMargins();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect inner = area.marginsRemoved(frame);
    const auto scaled = [&](const QSize &s) {
        return QSize(inner.width() * s.width() / 100, inner.height() * s.height() / 100);
    };
    QWidget window;
    window.setMinimumSize(scaled(minimum));
    window.setGeometry(QRect(inner.topLeft() + QPoint(10, 10), scaled(size)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), scaled(expected));
    // A window whose minimum is 120 percent of the width cannot lie inside the area, so
    // containment is checked just for the rows that can reach it.
    if (expected.width() <= 100 && expected.height() <= 100)
        QVERIFY(area.contains(window.frameGeometry()));
}

void TestWindowHelpers::protobufError_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("a scene") << "/packs/story/data/scenes/Intro.qvt.txt";
    QTest::newRow("no name") << "";
}

void TestWindowHelpers::protobufError()
{
    QFETCH(QString, fileName);
    QString title;
    QString text;
    ModalDriver driver([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        // The click closes the box, which lets ShowProtobufError() return to the checks below.
        box->button(QMessageBox::Ok)->click();
    });
    ShowProtobufError(google::protobuf::FatalException("coded_stream.cc", 42, "ran dry"), fileName);
    QCOMPARE(title, QStringLiteral("Duskwirel Editor Error"));
    QVERIFY2(text.startsWith(QStringLiteral("Error in file:") + fileName + "!\n\n"),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\n\ncoded_stream.cc:42\nran dry")), qPrintable(text));
    // The middle paragraph says where the report was made.
    QCOMPARE(text.split(QStringLiteral("\n\n")).size(), 3);
}

QTEST_MAIN(TestWindowHelpers)
#include "tst_windowhelpers.moc"
