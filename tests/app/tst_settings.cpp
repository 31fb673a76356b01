/*
 * Seeds the stored settings, constructs a MainWindow on them and checks both what the window took
 * up and what it left stored. The window usually lives in an inner block, so the store is read
 * only after it has been destroyed; some tests then build a second window to stand for a restart.
 * A separate older store, emptied before each test, feeds the first-startup import. Packs and
 * folders lie under a work folder that is replaced for each test, so stored paths from one test
 * name nothing in the next.
 */
#include "appfixtures.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "testfiles.h"

#include <climits>

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Takes the first ten actions of the menu, hidden ones included, so an index here is a position in
// the menu and not among the visible entries.
QList<QAction *> recentActions(MainWindow &window)
{
    auto *menu = window.findChild<QMenu *>(QStringLiteral("menuRecent_Content_Packs"));
    return menu ? menu->actions().mid(0, 10) : QList<QAction *>();
}

// Compares by the path held in each action's data, so the label shown to the user does not matter.
QStringList visibleRecentTexts(MainWindow &window)
{
    QStringList texts;
    for (QAction *action : recentActions(window)) {
        if (action->isVisible())
            texts.append(action->data().toString());
    }
    return texts;
}

// QSettings cannot be copied; returning it by value works because C++17 builds the result in
// place. Each call opens another object on the same user-scope store.
QSettings olderStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Fennimoth"),
                     QStringLiteral("DuskwirelEditor"));
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each row of firstStartup_data() too, so an older store written for one row is
    // gone before the next.
    void init();
    void cleanup();
    void settingsRoundTrip();
    void vanishedDirectoryDropped();
    void damagedDirectoryCountReadsTheEntriesThere();
    void archiveLastPackReopened();
    void recentPacks();
    void firstStartup_data();
    void firstStartup();

private:
    QString path(const QString &relative) const
    {
        return m_work->path() + QLatin1Char('/') + relative;
    }
    QString makePack(const QString &relative, const QString &id)
    {
        writeFolderPack(path(relative), projectDef(id, id));
        return path(relative);
    }

    // Lives as long as the test object, while m_work is replaced by each init(), which deletes the
    // previous folder with its contents.
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
};

void TestSettings::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Has to come before the first init(), which clears a user-scope store.
    useTemporaryHome(m_home.path());
}

void TestSettings::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
    removeSettings();
    olderStore().clear();
}

void TestSettings::cleanup()
{
    // The windows are locals of the test functions, so they are already destroyed here.
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestSettings::settingsRoundTrip()
{
    const QString pack = makePack(QStringLiteral("packs/Pack"), QStringLiteral("pack0001"));
    writeSettings({ { QStringLiteral("duskwirelDir"), pack },
                    { QStringLiteral("activeScene"), QStringLiteral("Dockside") },
                    { QStringLiteral("firstStartup"), false },
                    { QStringLiteral("showMapCompass"), false },
                    { QStringLiteral("hirezArtDir"), path("hirez") } },
                  { path("packs") });
    // Declared outside the block because it is compared after the window is gone.
    QByteArray geometry;
    {
        MainWindow window { QString() };
        QCOMPARE(window.getActiveProjectPath(), pack);
        QVERIFY(!window.isShowMapCompass());
        QCOMPARE(window.getHirezArtDir(), path("hirez"));
        QCOMPARE(window.getWorkingContentDirectories(),
                 QStringList({ UserDataContentPackPath(), path("packs") }));
        // Changed only after construction, so the 48 read back below must come from the window's
        // own write.
        window.setAssetLibraryIconSize(48);
        window.resize(900, 700);
        // Taken after the resize, as the last change, so that it equals the geometry stored on
        // closing.
        geometry = window.saveGeometry();
    }

    QCOMPARE(readSetting("options/duskwirelDir").toString(), pack);
    QCOMPARE(readSetting("options/activeScene").toString(), QStringLiteral("Dockside"));
    QCOMPARE(readSetting("options/firstStartup").toBool(), false);
    QCOMPARE(readSetting("options/showMapCompass").toBool(), false);
    QCOMPARE(readSetting("options/showMapBoundingBox").toBool(), false);
    QCOMPARE(readSetting("options/showMapTextureUsage").toBool(), true);
    QCOMPARE(readSetting("options/showProjectInfo").toBool(), true);
    // No recent list was seeded: reopening the last pack put it there.
    QCOMPARE(readSetting("options/recentFileList").toStringList(), QStringList({ pack }));
    QCOMPARE(readSetting("options/hirezArtDir").toString(), path("hirez"));
    QCOMPARE(readSetting("mainWindow/assetLibraryIconSize").toInt(), 48);
    QCOMPARE(readSetting("mainWindow/geometry").toByteArray(), geometry);
    QVERIFY(!readSetting("mainWindow/state").toByteArray().isEmpty());
    // The default folders are never stored.
    QCOMPARE(readWorkingDirectories(), QStringList({ path("packs") }));

    // A second window (a restart) comes back with the same state.
    MainWindow again { QString() };
    QCOMPARE(again.getActiveProjectId(), QStringLiteral("pack0001"));
    QCOMPARE(again.getAssetLibraryIconSize(), 48);
    QCOMPARE(again.getActiveSceneName(), QStringLiteral("Dockside"));
}

void TestSettings::vanishedDirectoryDropped()
{
    QVERIFY(QDir().mkpath(path("kept")));
    // Of three entries, "gone" was never created and "kept" is listed twice, so a single "kept"
    // remains, in the window and in the store.
    writeSettings({ { QStringLiteral("firstStartup"), false } },
                  { path("kept"), path("gone"), path("kept") });
    {
        MainWindow window { QString() };
        QCOMPARE(window.getWorkingContentDirectories(),
                 QStringList({ UserDataContentPackPath(), path("kept") }));
    }
    QCOMPARE(readWorkingDirectories(), QStringList({ path("kept") }));
}

// A size of billions (a damaged file) reads the entries the file holds, without counting up to
// it first.
void TestSettings::damagedDirectoryCountReadsTheEntriesThere()
{
    QVERIFY(QDir().mkpath(path("first")));
    QVERIFY(QDir().mkpath(path("third")));
    // The missing folder sits in the middle, so "third" is found only if reading goes on past it.
    writeSettings({ { QStringLiteral("firstStartup"), false } },
                  { path("first"), path("gone"), path("third") });
    // Overwrites the array size that writeSettings() stored. The temporary QSettings is destroyed
    // at the end of the statement, which writes the file before the window reads it.
    QSettings(settingsFile(), QSettings::IniFormat)
        .setValue(QStringLiteral("options/workingContentDirectories/size"), INT_MAX);
    MainWindow window { QString() };
    QCOMPARE(window.getWorkingContentDirectories(),
             QStringList({ UserDataContentPackPath(), path("first"), path("third") }));
}

void TestSettings::archiveLastPackReopened()
{
    writeArchive(path("packs/Pack.cpz"),
                 { { "project.cpack.bytes",
                     binaryOf(projectDef(QStringLiteral("zipped01"), QStringLiteral("Z"))) } });
    writeSettings({ { QStringLiteral("duskwirelDir"), path("packs/Pack.cpz") } });
    MainWindow window { QString() };
    QCOMPARE(window.getActiveProjectId(), QStringLiteral("zipped01"));
    QVERIFY(window.getActiveProjectArchive());
}

void TestSettings::recentPacks()
{
    QStringList packs;
    for (int i = 0; i < 12; ++i)
        packs << makePack(QStringLiteral("packs/P%1").arg(i), QStringLiteral("pack%1").arg(i));

    // A stored list of twelve shows ten.
    writeSettings({ { QStringLiteral("recentFileList"), packs } });
    {
        MainWindow window { QString() };
        QCOMPARE(visibleRecentTexts(window), packs.mid(0, 10));

        // Eleven opens keep the ten newest, newest first; opening again moves to the top.
        for (int i = 0; i < 11; ++i)
            window.openContentPack(packs.at(i), false);
        window.openContentPack(packs.at(5), false);
        // Opening P0 to P10 leaves P10 down to P1, with P0 pushed out. Opening P5 again moves it
        // up without a duplicate: P5, P10, P9, P8, P7, P6, P4, P3, P2, P1.
        QStringList expected;
        expected << packs.at(5);
        for (int i = 10; i >= 1; --i) {
            if (i != 5)
                expected << packs.at(i);
        }
        QCOMPARE(visibleRecentTexts(window), expected);

        // A triggered entry opens its pack.
        QAction *third = recentActions(window).at(2);
        third->trigger();
        // The expected list still has the order from before the trigger, so index 2 is P9, which
        // then moves to the top.
        QCOMPARE(window.getActiveProjectPath(), expected.at(2));
        QCOMPARE(visibleRecentTexts(window).first(), expected.at(2));

        windowAction(window, "actionClear_Recent_Content_Packs")->trigger();
        QVERIFY(visibleRecentTexts(window).isEmpty());
    }
    QVERIFY(readSetting("options/recentFileList").toStringList().isEmpty());
}

void TestSettings::firstStartup_data()
{
    QTest::addColumn<QString>("olderPack"); // relative to the work folder; "-" for no store
    QTest::addColumn<bool>("added");

    QTest::newRow("no older store") << "-" << false;
    // Only the folder "old" is created, not "old/Pack": the import depends on the folder holding
    // the pack.
    QTest::newRow("older store names a pack") << "old/Pack" << true;
    QTest::newRow("older pack's folder is gone") << "gone/Pack" << false;
}

void TestSettings::firstStartup()
{
    QFETCH(QString, olderPack);
    QFETCH(bool, added);
    QVERIFY(QDir().mkpath(path("old")));
    if (olderPack != QLatin1String("-")) {
        QSettings older = olderStore();
        older.setValue(QStringLiteral("options/duskwirelDir"), path(olderPack));
        // Written out before the window is constructed and looks for the older store.
        older.sync();
    }
    {
        MainWindow window { QString() };
        // Nothing else, and never the folder above the working folder.
        QStringList expected { UserDataContentPackPath() };
        // The pack's parent folder is added, not the pack's own path.
        if (added)
            expected << path("old");
        QCOMPARE(window.getWorkingContentDirectories(), expected);
    }
    QCOMPARE(readSetting("options/firstStartup").toBool(), false);
    QCOMPARE(readWorkingDirectories(), added ? QStringList({ path("old") }) : QStringList());

    // The import runs once.
    olderStore().setValue(QStringLiteral("options/duskwirelDir"), path("elsewhere/Pack"));
    // The folder exists, so its absence from the list shows that the import was not repeated,
    // rather than that a missing folder was dropped.
    QVERIFY(QDir().mkpath(path("elsewhere")));
    MainWindow again { QString() };
    QVERIFY(!again.getWorkingContentDirectories().contains(path("elsewhere")));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
