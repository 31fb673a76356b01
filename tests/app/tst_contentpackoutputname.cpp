/*
 * Checks two free functions that build names for content packs: one joins a pack's id to the last
 * part of its root path, the other turns a pack's display name into a file name, with an id to
 * fall back on. Each table method declares its columns and rows, and QtTest runs the test of the
 * same name once for each row. The test fetches the columns by the names declared in the table, so
 * both must be spelled alike.
 */
#include "contentpackoutputname.h"

#include <QtTest>

class TestContentPackOutputName : public QObject
{
    Q_OBJECT

private slots:
    void outputName_data();
    void outputName();
    void archiveName_data();
    void archiveName();
};

void TestContentPackOutputName::outputName_data()
{
    QTest::addColumn<QString>("rootPath");
    QTest::addColumn<QString>("packId");
    QTest::addColumn<QString>("name"); // empty: refused

    QTest::newRow("id put in front") << "/packs/MyPack"
                                     << "2f8e"
                                     << "2f8e-MyPack";
    // A folder name that already contains the id is returned unchanged, so the id does not appear
    // twice.
    QTest::newRow("name holds the id") << "/packs/MyPack_2f8e"
                                       << "2f8e"
                                       << "MyPack_2f8e";
    // "ABC" does not count as holding "abc", so the id still goes in front.
    QTest::newRow("case-sensitive") << "/packs/ABC"
                                    << "abc"
                                    << "abc-ABC";
    QTest::newRow("archive keeps its extension") << "/packs/story.zip"
                                                 << "abc"
                                                 << "abc-story.zip";
    QTest::newRow("trailing slash") << "/packs/Pack/"
                                    << "abc"
                                    << "abc-Pack";
    // Two dots are accepted within an id; the refused rows below have a slash or backslash.
    QTest::newRow("dots inside an id") << "/packs/Pack"
                                       << "a..b"
                                       << "a..b-Pack";
    QTest::newRow("id climbing out") << "/packs/Pack"
                                     << "../../x"
                                     << "";
    QTest::newRow("id with a slash") << "/packs/Pack"
                                     << "a/b"
                                     << "";
    QTest::newRow("id with a backslash") << "/packs/Pack"
                                         << "a\\b"
                                         << "";
    // This id would climb out on its own, but "x..y" contains it, so the result is the folder name
    // alone.
    QTest::newRow("id that the folder holds") << "/packs/x..y"
                                              << ".."
                                              << "x..y";
    QTest::newRow("no root path") << ""
                                  << "abc"
                                  << "";
    QTest::newRow("file-system root") << "/"
                                      << "abc"
                                      << "";
}

void TestContentPackOutputName::outputName()
{
    QFETCH(QString, rootPath);
    QFETCH(QString, packId);
    QFETCH(QString, name);

    QCOMPARE(ContentPackOutputName(rootPath, packId), name);
}

void TestContentPackOutputName::archiveName_data()
{
    QTest::addColumn<QString>("packName");
    QTest::addColumn<QString>("name");

    QTest::newRow("as its creator named it") << "Dockside Story"
                                             << "Dockside Story";
    QTest::newRow("blanks drawn together") << "  Dockside \t Story "
                                           << "Dockside Story";
    QTest::newRow("no folders") << "Act 1/2: Docks"
                                << "Act 1_2_ Docks";
    // Seven refused characters become seven underscores, one for one, so neighbours such as ">*"
    // give "__".
    QTest::newRow("no marks some systems refuse") << "Who? \"Me\" <a|b>*"
                                                  << "Who_ _Me_ _a_b__";
    // Dots go from both ends, the trailing one too.
    QTest::newRow("no hidden file") << "..Docks."
                                    << "Docks";
    // The slash alone would leave an underscore, yet the result is the fallback: a replaced mark
    // does not count as a name.
    QTest::newRow("nothing left") << "/..."
                                  << "fallback-id";
    QTest::newRow("no name") << ""
                             << "fallback-id";
}

void TestContentPackOutputName::archiveName()
{
    QFETCH(QString, packName);
    QFETCH(QString, name);
    QCOMPARE(ContentPackArchiveName(packName, QStringLiteral("fallback-id")), name);
}

QTEST_APPLESS_MAIN(TestContentPackOutputName)
#include "tst_contentpackoutputname.moc"
