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

class TestWindowHelpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void restore_data();
    void restore();
    void saveThenRestore();
    void protobufError_data();
    void protobufError();

private:
    QTemporaryDir m_home;
};

void TestWindowHelpers::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Fennimoth"));
    QCoreApplication::setApplicationName(QStringLiteral("Duskwirel Editor"));
}

void TestWindowHelpers::init()
{
    QSettings().clear();
}

void TestWindowHelpers::restore_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QRect>("rect"); // relative to the available area's top-left corner
    QTest::addColumn<QRect>("expected"); // likewise; a null rect: the whole area

    QTest::newRow("never saved") << false << 0 << QRect() << QRect(3, 4, 50, 60);
    QTest::newRow("inside") << true << 0 << QRect(10, 20, 300, 200) << QRect(10, 20, 300, 200);
    QTest::newRow("on the edges") << true << 0 << QRect() << QRect();
    QTest::newRow("larger than the area") << true << 0 << QRect(-50, -40, 5000, 4000) << QRect();
    QTest::newRow("100 px over the right edge")
        << true << 0 << QRect(-1, 30, 200, 100) << QRect(-2, 30, 200, 100);
    QTest::newRow("above and left")
        << true << 0 << QRect(-30, -20, 200, 100) << QRect(0, 0, 200, 100);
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
    QVERIFY(!RestoreWindowGeometry(QStringLiteral("CharEdit"), &other));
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
