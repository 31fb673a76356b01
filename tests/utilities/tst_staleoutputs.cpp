/*
 * Checks the clean-up of a build's output folder from listing to pruning. CollectStaleOutputs
 * fills a set with the files it finds, KeepBuildOutput takes out what the build still wants,
 * DeleteStaleOutputs deletes what is left in the set, and RemoveEmptyFolders then prunes the
 * folders this has emptied, so the calls go in that order. Some tests fill the set by hand to try
 * the deletion alone. init() gives each test a new tree in a temporary folder, which the test is
 * free to destroy.
 */
#include "staleoutputs.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

} // namespace

class TestStaleOutputs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void collectsFilesButNotFolderCompanions();
    void keptOutputsAndCompanionsAreSpared();
    void deletesOnlyInsideTheOutputFolder();
    void removesEmptyFoldersBottomUp();
    void foldersLeftEmpty_data();
    void foldersLeftEmpty();
    void folderWithHiddenFilesCountsAnError();
    void foldersNamedLikeArchivesAreFolders();
    void linksAreNeverEntered();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // The set's keys are compared as whole strings, so the temporary folder is resolved first: its
    // path may run through a symbolic link. canonicalFilePath() is empty for a path that does not
    // exist, so only the existing parent is resolved and /out is added afterwards.
    QString out() const { return QFileInfo(m_dir->path()).canonicalFilePath() + "/out"; }
};

void TestStaleOutputs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writeFile(out() + "/data/props/x.pb.bytes", "x");
    writeFile(out() + "/data/props/x.pb.bytes.meta", "x");
    writeFile(out() + "/data/props/old.pb.bytes", "x");
    writeFile(out() + "/data/props/old.pb.bytes.meta", "x");
    writeFile(out() + "/data/props.meta", "x");
    writeFile(out() + "/.hidden", "x");
}

void TestStaleOutputs::collectsFilesButNotFolderCompanions()
{
    // A temporary file of an output a stopped build never finished is stale; other hidden
    // files, and names merely like it, are not listed.
    writeFile(out() + "/data/props/.y.pb.bytes-0123abcd.part", "half");
    // Near misses of the temporary name: capital letters in the suffix here, seven characters
    // instead of eight in the next.
    writeFile(out() + "/data/props/.y.pb.bytes-0123ABCD.part", "x");
    writeFile(out() + "/data/props/.y.pb.bytes-0123abc.part", "x");
    StaleOutputSet stale;
    CollectStaleOutputs(out(), &stale);
    QStringList paths = stale.keys();
    paths.sort();
    QCOMPARE(
        paths,
        (QStringList { out() + "/data/props/.y.pb.bytes-0123abcd.part",
                       out() + "/data/props/old.pb.bytes", out() + "/data/props/old.pb.bytes.meta",
                       out() + "/data/props/x.pb.bytes", out() + "/data/props/x.pb.bytes.meta" }));
}

void TestStaleOutputs::keptOutputsAndCompanionsAreSpared()
{
    StaleOutputSet stale;
    CollectStaleOutputs(out(), &stale);
    // With false the call leaves the set at the four files that init() made in data/props. With
    // true it takes out x.pb.bytes and its .meta, which leaves the two old ones; a name that is
    // not in the set changes nothing.
    KeepBuildOutput(false, &stale, out() + "/data/props/x.pb.bytes");
    QCOMPARE(stale.size(), 4);
    KeepBuildOutput(true, &stale, out() + "/data/props/x.pb.bytes");
    KeepBuildOutput(true, &stale, out() + "/data/props/never-there.pb.bytes");
    QCOMPARE(stale.size(), 2);

    int errors = 0;
    DeleteStaleOutputs(stale, out(), 2, &errors);
    QCOMPARE(errors, 0);
    QCOMPARE(fileTree(out()),
             (QStringList { ".hidden", "data", "data/props", "data/props.meta",
                            "data/props/x.pb.bytes", "data/props/x.pb.bytes.meta" }));
}

void TestStaleOutputs::deletesOnlyInsideTheOutputFolder()
{
    const QString outside = m_dir->path() + "/source.pb.txt";
    // Shares the characters of out() but is no child of it, so a bare prefix comparison would take
    // it for one.
    const QString sibling = out() + "-other/file.bytes";
    writeFile(outside, "x");
    writeFile(sibling, "x");
    StaleOutputSet stale;
    stale.insert(outside, true);
    stale.insert(sibling, true);
    // Starts with out() and a slash yet leads back to the file in outside; the dots have to be
    // resolved before the comparison.
    stale.insert(out() + "/../source.pb.txt", true);
    stale.insert(out() + "/data/props/old.pb.bytes", true);

    int errors = 0;
    DeleteStaleOutputs(stale, out(), 2, &errors);
    // Refused entries are passed over without being counted as errors.
    QCOMPARE(errors, 0);
    QVERIFY(QFileInfo::exists(outside));
    QVERIFY(QFileInfo::exists(sibling));
    QVERIFY(!QFileInfo::exists(out() + "/data/props/old.pb.bytes"));
}

void TestStaleOutputs::removesEmptyFoldersBottomUp()
{
    // Only b is empty at first. Once b and b.meta are gone a is empty, then art, so one call
    // clears the chain only if children are handled before parents.
    QVERIFY(QDir().mkpath(out() + "/art/a/b"));
    writeFile(out() + "/art/a/b.meta", "x");
    writeFile(out() + "/art/a.meta", "x");
    writeFile(out() + "/art.meta", "x");

    int errors = 0;
    // The folder passed itself stays: it still holds data and a hidden file.
    QVERIFY(!RemoveEmptyFolders(QFileInfo(out()), true, 2, &errors));
    QCOMPARE(errors, 0);
    QVERIFY(!QFileInfo::exists(out() + "/art"));
    QVERIFY(!QFileInfo::exists(out() + "/art.meta"));
    QVERIFY(QFileInfo::exists(out() + "/data/props.meta"));

    // Called on an empty folder, the folder goes but its own companion stays.
    QVERIFY(QDir().mkpath(out() + "/lone/inner"));
    writeFile(out() + "/lone.meta", "x");
    QVERIFY(RemoveEmptyFolders(QFileInfo(out() + "/lone"), false, 2, &errors));
    QCOMPARE(errors, 0);
    QVERIFY(!QFileInfo::exists(out() + "/lone"));
    QVERIFY(QFileInfo::exists(out() + "/lone.meta"));
}

void TestStaleOutputs::foldersLeftEmpty_data()
{
    QTest::addColumn<QStringList>("kept"); // outputs the build keeps; the other files are stale
    QTest::addColumn<QStringList>("extraFolders"); // made before the walk
    QTest::addColumn<bool>("mayEmpty");

    const QStringList everything { "data/props/x.pb.bytes", "data/props/old.pb.bytes" };
    QTest::newRow("nothing stale") << everything << QStringList() << false;
    QTest::newRow("a folder keeps a file")
        << QStringList { "data/props/x.pb.bytes" } << QStringList() << false;
    QTest::newRow("a folder loses its last file") << QStringList() << QStringList() << true;
    QTest::newRow("an empty folder") << everything << QStringList { "art/empty" } << true;
    // outer is not empty by itself: it holds inner, and becomes empty only when inner goes.
    QTest::newRow("a folder that only holds an empty one")
        << everything << QStringList { "art/outer/inner" } << true;
}

// Whenever no folder may be left empty, removing the empty folders after the deletion removes
// nothing; when one may, it is removed.
void TestStaleOutputs::foldersLeftEmpty()
{
    QFETCH(QStringList, kept);
    QFETCH(QStringList, extraFolders);
    QFETCH(bool, mayEmpty);
    for (const QString &folder : extraFolders)
        QVERIFY(QDir().mkpath(out() + "/" + folder));
    // The output folder itself keeps a file (its hidden one would not keep it).
    writeFile(out() + "/project.cpack.bytes", "x");
    // Unless kept, this file would be collected as stale as well, and the output folder would lose
    // the file that holds it.
    kept << "project.cpack.bytes";

    StaleOutputSet stale;
    FolderEntryCounts counts;
    CollectStaleOutputs(out(), &stale, &counts);
    for (const QString &output : kept)
        KeepBuildOutput(true, &stale, out() + "/" + output);
    // Asked before the deletion: the answer comes from what is left in the set, so the outputs
    // must be kept first, and from the entry counts taken during the walk.
    QCOMPARE(FolderMayBeLeftEmpty(stale, counts), mayEmpty);

    int errors = 0;
    DeleteStaleOutputs(stale, out(), 2, &errors);
    const QStringList folders = fileTree(out(), QDir::Dirs);
    RemoveEmptyFolders(QFileInfo(out()), true, 2, &errors);
    QCOMPARE(errors, 0);
    QCOMPARE(fileTree(out(), QDir::Dirs) != folders, mayEmpty);
}

void TestStaleOutputs::folderWithHiddenFilesCountsAnError()
{
    const QString folder = out() + "/hiddenonly";
    writeFile(folder + "/.keep", "x");
    int errors = 0;
    // Must be announced before the call that prints it; the test also fails if the warning does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^error deleting:"));
    // The hidden file does not make the folder count as filled, so its removal is tried and fails
    // on .keep. The result is still true; the failure shows only in the error count and the
    // warning.
    QVERIFY(RemoveEmptyFolders(QFileInfo(folder), true, 0, &errors));
    QCOMPARE(errors, 1);
    QVERIFY(QFileInfo::exists(folder + "/.keep"));
}

void TestStaleOutputs::foldersNamedLikeArchivesAreFolders()
{
    const QString folder = out() + "/pack.zip.d/empty";
    QVERIFY(QDir().mkpath(folder));
    // The folder above has .zip in the middle of its name, these two end in an archive suffix;
    // what counts is that they are folders on disk.
    QVERIFY(QDir().mkpath(out() + "/my.zip/a.cpz"));
    int errors = 0;
    QVERIFY(!RemoveEmptyFolders(QFileInfo(out()), true, 2, &errors));
    QCOMPARE(errors, 0);
    QVERIFY(!QFileInfo::exists(out() + "/pack.zip.d"));
    QVERIFY(!QFileInfo::exists(out() + "/my.zip"));
}

void TestStaleOutputs::linksAreNeverEntered()
{
    // Outside the output: an empty folder and a folder companion that must both stay.
    const QString outside = m_dir->path() + "/outside";
    QVERIFY(QDir().mkpath(outside + "/empty"));
    writeFile(outside + "/empty.meta", "x");
    writeFile(outside + "/kept.bytes", "x");
    QVERIFY(QFile::link(outside, out() + "/data/linked"));
    QVERIFY(QFile::link(outside + "/kept.bytes", out() + "/data/file-link.bytes"));
    QVERIFY(QDir().mkpath(out() + "/art/a"));
    // The target does not exist, so QFileInfo::exists() is false for this link; the walk must list
    // it all the same. Once deleted, it leaves art/a and then art empty.
    QVERIFY(QFile::link(out() + "/nowhere", out() + "/art/a/dangling.png"));

    StaleOutputSet stale;
    CollectStaleOutputs(out(), &stale);
    // The links themselves are outputs; nothing behind the linked folder is.
    QVERIFY(stale.contains(out() + "/data/linked"));
    QVERIFY(stale.contains(out() + "/data/file-link.bytes"));
    QVERIFY(stale.contains(out() + "/art/a/dangling.png"));
    QVERIFY(!stale.contains(out() + "/data/linked/kept.bytes"));

    // Kept, a linked folder keeps its parent and nothing outside is removed through it.
    StaleOutputSet keptLinks = stale;
    keptLinks.remove(out() + "/data/linked");
    keptLinks.remove(out() + "/data/file-link.bytes");
    int errors = 0;
    DeleteStaleOutputs(keptLinks, out(), 2, &errors);
    RemoveEmptyFolders(QFileInfo(out()), true, 2, &errors);
    QCOMPARE(errors, 0);
    // isSymLink() looks at the link itself, while exists() would follow it and answer for the
    // target.
    QVERIFY(QFileInfo(out() + "/data/linked").isSymLink());
    QVERIFY(QFileInfo::exists(outside + "/empty"));
    QVERIFY(QFileInfo::exists(outside + "/empty.meta"));
    QVERIFY(!QFileInfo::exists(out() + "/art"));

    // Stale, the links go and their targets stay.
    StaleOutputSet staleLinks;
    staleLinks.insert(out() + "/data/linked", true);
    staleLinks.insert(out() + "/data/file-link.bytes", true);
    DeleteStaleOutputs(staleLinks, out(), 2, &errors);
    QCOMPARE(errors, 0);
    QVERIFY(!QFileInfo(out() + "/data/linked").isSymLink());
    QVERIFY(!QFileInfo(out() + "/data/file-link.bytes").isSymLink());
    QCOMPARE(fileTree(outside), QStringList({ "empty", "empty.meta", "kept.bytes" }));
}

QTEST_GUILESS_MAIN(TestStaleOutputs)
#include "tst_staleoutputs.moc"
