/*
 * Tests the writing of a folder's manifest.mf.bytes, a protobuf list of its files with sizes and
 * optional digests. Before each test, init() builds a new temporary folder with known contents;
 * the tests then have a manifest made and compare the parsed message with what the disk holds. The
 * check on an unreadable file means nothing to the superuser, so when run as root it moves to a
 * forked child that gives up its rights and reports through a pipe.
 */
#include "manifest.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <cerrno>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Zero bytes parse as a valid empty manifest, so the separate existence check is what makes an
// absent file a failure.
bool readManifest(const QString &folder, ruravor::Manifest *manifest)
{
    const QByteArray bytes = readFile(folder + "/manifest.mf.bytes");
    return QFileInfo::exists(folder + "/manifest.mf.bytes")
        && manifest->ParseFromArray(bytes.constData(), int(bytes.size()));
}

// name -> (size, digest) of the manifest's entries.
QMap<QString, QPair<qint64, QString>> entries(const ruravor::Manifest &manifest)
{
    // The map sorts by name, so the manifest's order is lost and a repeated name shows up once.
    // Tests that care about order read manifest.entries() itself.
    QMap<QString, QPair<qint64, QString>> result;
    for (const ruravor::Manifest_Entry &entry : manifest.entries()) {
        result.insert(QString::fromStdString(entry.name()),
                      { entry.size(),
                        entry.has_digest() ? QString::fromStdString(entry.digest()) : QString() });
    }
    return result;
}

} // namespace

class TestManifest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void listsNamesAndSizes();
    void writesDigests_data();
    void writesDigests();
    void refusesUnknownMethods();
    void emptyFolderGivesAnEmptyManifest();
    void missingFolderWritesNothing();
    void unreadableFileRemovesTheManifest();
    void walkOrderOnAnyNumberOfThreads_data();
    void walkOrderOnAnyNumberOfThreads();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // canonicalFilePath() gives an empty string for a path that does not exist, so init() has to
    // create m_dir first. Using a sub-folder leaves room beside it for the folders of other tests.
    QString folder() const { return QFileInfo(m_dir->path()).canonicalFilePath() + "/art"; }
};

// Runs before every test and every data row, so none sees files, permissions or owners that
// another has changed. Assigning m_dir deletes the previous folder.
void TestManifest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writeFile(folder() + "/a.png", "aaaa");
    writeFile(folder() + "/sub/b.png", "bbbbbbbb");
    // The manifest at the top of the folder is left out of the list, but one in a sub-folder is an
    // ordinary file, here of 20 bytes.
    writeFile(folder() + "/sub/manifest.mf.bytes", "listed like any file");
    writeFile(folder() + "/.hidden", "never listed");
    writeFile(folder() + "/manifest.mf.bytes", "an older manifest");
}

void TestManifest::listsNamesAndSizes()
{
    QVERIFY(WriteManifest(folder(), QString()));
    ruravor::Manifest manifest;
    QVERIFY(readManifest(folder(), &manifest));
    QVERIFY(!manifest.has_entries_digest_method());
    QVERIFY(!manifest.has_entries_digest());
    const QMap<QString, QPair<qint64, QString>> expected {
        { "a.png", { 4, QString() } },
        { "sub/b.png", { 8, QString() } },
        { "sub/manifest.mf.bytes", { 20, QString() } },
    };
    QCOMPARE(entries(manifest), expected);
    for (const ruravor::Manifest_Entry &entry : manifest.entries())
        QVERIFY(!entry.has_digest_method());
    // The walk is depth first: a sub-folder's files follow one another.
    QStringList order;
    for (const ruravor::Manifest_Entry &entry : manifest.entries())
        order << QString::fromStdString(entry.name());
    QCOMPARE(qAbs(order.indexOf("sub/b.png") - order.indexOf("sub/manifest.mf.bytes")), 1);
}

void TestManifest::writesDigests_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("algorithm");

    QTest::newRow("sha1") << "sha1" << int(QCryptographicHash::Sha1);
    // The method name is matched without regard to case, but the manifest keeps the caller's
    // spelling, MD5.
    QTest::newRow("MD5 in capitals") << "MD5" << int(QCryptographicHash::Md5);
    QTest::newRow("md4") << "md4" << int(QCryptographicHash::Md4);
}

void TestManifest::writesDigests()
{
    QFETCH(QString, method);
    QFETCH(int, algorithm);

    QVERIFY(WriteManifest(folder(), method));
    ruravor::Manifest manifest;
    QVERIFY(readManifest(folder(), &manifest));
    QCOMPARE(QString::fromStdString(manifest.entries_digest_method()), method);
    const auto listed = entries(manifest);
    QCOMPARE(listed.size(), 3);
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        const QByteArray expected = QCryptographicHash::hash(
            readFile(folder() + "/" + it.key()), QCryptographicHash::Algorithm(algorithm));
        QCOMPARE(it.value().second, QString::fromLatin1(expected.toHex()));
    }
}

void TestManifest::refusesUnknownMethods()
{
    QVERIFY(!WriteManifest(folder(), "sha256"));
    // The method has to be rejected before the manifest is opened or removed, so the old one
    // survives intact.
    QCOMPARE(readFile(folder() + "/manifest.mf.bytes"), QByteArray("an older manifest"));
}

void TestManifest::emptyFolderGivesAnEmptyManifest()
{
    const QString empty = QFileInfo(m_dir->path()).canonicalFilePath() + "/empty";
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(WriteManifest(empty, QString()));
    QVERIFY(QFileInfo::exists(empty + "/manifest.mf.bytes"));
    // A protobuf message with no fields set serialises to zero bytes, so the file exists but is
    // empty.
    QCOMPARE(QFileInfo(empty + "/manifest.mf.bytes").size(), 0);
}

void TestManifest::missingFolderWritesNothing()
{
    const QString missing = QFileInfo(m_dir->path()).canonicalFilePath() + "/missing";
    QVERIFY(!WriteManifest(missing, QString()));
    QVERIFY(!QFileInfo::exists(missing));
}

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList g_warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

// The manifest of a folder with a file its user cannot read: none with digests, one without.
// What went wrong; empty when nothing did.
QString unreadableCheck(const QString &folder)
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    if (!QFile::setPermissions(folder + "/a.png", QFileDevice::Permissions()))
        return QStringLiteral("the file's permissions could not be taken away");
    // A digest needs the file's contents, which can no longer be opened, so this call has to fail
    // and take the older manifest away with it.
    const bool withDigests = WriteManifest(folder, "sha1");
    qInstallMessageHandler(previous);
    if (withDigests)
        return QStringLiteral("a manifest with digests was written without the file's digest");
    if (QFileInfo::exists(folder + "/manifest.mf.bytes"))
        return QStringLiteral("the older manifest stayed");
    if (g_warnings.size() != 1 || !g_warnings.first().startsWith("cannot open file for read:"))
        return QStringLiteral("warnings said: ") + g_warnings.join(" | ");
    // Without digests the file need not be read.
    if (!WriteManifest(folder, QString()))
        return QStringLiteral("no manifest was written without digests");
    QFile::setPermissions(folder + "/a.png", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return QString();
}

// Every file and folder below root (root too) given to the user and group.
bool chownTree(const QString &root, uid_t user, gid_t group)
{
    if (::chown(QFile::encodeName(root).constData(), user, group) != 0)
        return false;
    // The iterator does not return root itself, hence the call above. Hidden has to be in the
    // filter, or .hidden would keep its old owner.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (::lchown(QFile::encodeName(it.next()).constData(), user, group) != 0)
            return false;
    }
    return true;
}

} // namespace

void TestManifest::unreadableFileRemovesTheManifest()
{
    if (::geteuid() != 0) {
        const QString failure = unreadableCheck(folder());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    // The superuser reads every file: the check runs in a child process as the unprivileged
    // user "nobody", on files it owns.
    const uid_t nobody = 65534;
    // Without owning the tree, the child could neither enter the temporary folder nor replace the
    // manifest. Giving files away takes superuser rights, so this comes before they are dropped.
    QVERIFY(chownTree(m_dir->path(), nobody, nobody));
    int channel[2];
    QVERIFY(::pipe(channel) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(channel[0]);
        QByteArray failure;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups, so setuid comes last.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0
            || ::geteuid() != nobody)
            failure = "the child could not become the unprivileged user";
        else
            failure = unreadableCheck(folder()).toUtf8();
        // The child ends with _exit, which runs no destructors, so the temporary folder stays for
        // the parent. Status 0 means success, 1 a failure described in the pipe and 2 a failure
        // that could not be written.
        if (!failure.isEmpty()
            && ::write(channel[1], failure.constData(), size_t(failure.size())) < 0)
            ::_exit(2);
        ::_exit(failure.isEmpty() ? 0 : 1);
    }
    ::close(channel[1]);
    // read() returns 0 only when every write end is closed, which is why the parent closed its own
    // above. Draining the pipe before waitpid keeps the child from blocking on a full one.
    QByteArray said;
    char buffer[512];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            break;
        said.append(buffer, count);
    }
    ::close(channel[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first; a child
    // killed by a signal fails here too.
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, said.constData());
    // What the child left: the manifest without digests, made as nobody.
    ruravor::Manifest manifest;
    QVERIFY(readManifest(folder(), &manifest));
    QCOMPARE(entries(manifest).value("a.png"), qMakePair(qint64(4), QString()));
    QCOMPARE(QFileInfo(folder() + "/manifest.mf.bytes").ownerId(), nobody);
}

void TestManifest::walkOrderOnAnyNumberOfThreads_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("several threads") << 4;
}

void TestManifest::walkOrderOnAnyNumberOfThreads()
{
    // Files in the order a depth-first walk of the file system meets them, whatever the number of
    // threads that list the folders; links to files listed, links to folders not followed.
    QFETCH(int, threads);
    // Adds 36 files in 24 folders, so that several threads have folders to share.
    for (int i = 0; i < 12; ++i) {
        writeFile(folder() + QStringLiteral("/f%1.png").arg(i), "x");
        writeFile(folder() + QStringLiteral("/d%1/g%1.png").arg(i), "xx");
        writeFile(folder() + QStringLiteral("/d%1/e/h%1.png").arg(i), "xxx");
    }
    QVERIFY(QFile::link(folder() + "/a.png", folder() + "/file-link.png"));
    QVERIFY(QFile::link(folder() + "/d1", folder() + "/folder-link"));
    QVERIFY(QFile::link(folder() + "/nowhere", folder() + "/dangling.png"));

    QStringList walked;
    // Without FollowSymlinks the iterator does not enter folder-link, and without System it leaves
    // out broken links such as dangling.png.
    QDirIterator it(folder(), QDir::AllEntries | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next().mid(folder().size() + 1);
        // isDir() follows links, so folder-link is dropped as well. The name is relative to the
        // folder, so sub/manifest.mf.bytes stays.
        if (!it.fileInfo().isDir() && name != "manifest.mf.bytes")
            walked << name;
    }

    // The file really holds one byte, so 1234 in its entry proves that a known size, keyed by full
    // path, replaces the one on disk.
    const QHash<QString, qint64> knownSizes { { folder() + "/f3.png", 1234 } };
    ruravor::Manifest manifest;
    QVERIFY(MakeManifest(folder(), QString(), &manifest, &knownSizes, threads));
    QStringList listed;
    for (const ruravor::Manifest_Entry &entry : manifest.entries()) {
        listed << QString::fromStdString(entry.name());
        if (entry.name() == "f3.png")
            QCOMPARE(entry.size(), 1234);
    }
    // Lists are compared here, not maps, so names and order must both match with 1 thread and with
    // 4.
    QCOMPARE(listed, walked);
    QVERIFY(listed.contains("file-link.png"));
    QVERIFY(!listed.contains("folder-link/g1.png"));
}

QTEST_GUILESS_MAIN(TestManifest)
#include "tst_manifest.moc"
