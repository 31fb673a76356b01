#include "contentpackregistry.h"
#include "localisationfixture.h"
#include "localizecontentpack.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "testfiles.h"

#include <QAction>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kMaskedDate = "\"POT-Creation-Date: (masked)\\n\"";

// The template with its creation time (line 11) masked.
QByteArray masked(const QByteArray &pot)
{
    QList<QByteArray> lines = pot.split('\n');
    if (lines.size() > 10)
        lines[10] = kMaskedDate;
    return lines.join('\n');
}

QByteArray creationLine(const QByteArray &pot)
{
    const QList<QByteArray> lines = pot.split('\n');
    return lines.size() > 10 ? lines.at(10) : QByteArray();
}

// Runs a gettext tool; false with its output when it does not exit with 0.
bool runTool(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return false;
    *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestLocalizeContentPack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void templateMatchesGolden_data();
    void templateMatchesGolden();
    void failedFileKeepsOldTemplate();
    void unwritableTemplateIsReported();

private:
    QString path(const QString &relative) const
    {
        return m_work->path() + QLatin1Char('/') + relative;
    }
    QString foo() const { return path(QStringLiteral("packs/Foo")); }
    QString templatePath() const { return foo() + QStringLiteral("/resources/locale/Strings.pot"); }
    void extract(MainWindow &window)
    {
        auto *action =
            window.findChild<QAction *>(QStringLiteral("actionExtract_Content_Pack_Localization"));
        QVERIFY(action && action->isEnabled());
        action->trigger();
    }

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
};

void TestLocalizeContentPack::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestLocalizeContentPack::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
}

void TestLocalizeContentPack::cleanup()
{
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestLocalizeContentPack::templateMatchesGolden_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("text") << false;
    QTest::newRow("binary") << true;
}

void TestLocalizeContentPack::templateMatchesGolden()
{
    QFETCH(bool, binary);
    writeLocalisationPacks(path(QStringLiteral("packs")), binary);
    MainWindow window { foo() };
    window.openContentPack(foo(), false);
    QCOMPARE(window.getActiveProjectPath(), foo());

    ModalWatcher recorder;
    extract(window);
    const QByteArray first = readFile(templatePath());
    const QByteArray golden =
        readFile(QStringLiteral(DUSKWIREL_TEST_DATA "/localisation/Strings.pot"));
    QVERIFY(!golden.isEmpty());
    if (masked(first) != golden) {
        const QString actual = QDir::temp().filePath(QStringLiteral("Strings.pot.actual"));
        writeFile(actual, masked(first));
        QFAIL(qPrintable(QStringLiteral("the template differs from the golden file; see ")
                         + actual));
    }
    QVERIFY(QRegularExpression(
                QStringLiteral("^\"POT-Creation-Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                               "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                               "[1-9][0-9]? [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\\\\n\"$"))
                .match(QString::fromLatin1(creationLine(first)))
                .hasMatch());

    // A second run writes the same file but for the creation time.
    extract(window);
    const QByteArray second = readFile(templatePath());
    QCOMPARE(masked(second), masked(first));
    QVERIFY2(recorder.boxes.isEmpty(), qPrintable(recorder.boxes.join(QLatin1Char('\n'))));

    const QString msgfmt = QStandardPaths::findExecutable(QStringLiteral("msgfmt"));
    const QString msgmerge = QStandardPaths::findExecutable(QStringLiteral("msgmerge"));
    if (msgfmt.isEmpty() || msgmerge.isEmpty())
        QSKIP("gettext (msgfmt, msgmerge) is not installed");
    QString output;
    QVERIFY2(runTool(msgfmt,
                     { QStringLiteral("--check-format"), QStringLiteral("-o"),
                       QStringLiteral("/dev/null"), templatePath() },
                     &output),
             qPrintable(output));
    QVERIFY2(runTool(msgmerge,
                     { QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                       templatePath(), templatePath() },
                     &output),
             qPrintable(output));
}

void TestLocalizeContentPack::failedFileKeepsOldTemplate()
{
    writeLocalisationPacks(path(QStringLiteral("packs")), false);
    const QString broken = foo() + QStringLiteral("/data/topics/bad.topic.txt");
    writeFile(broken, "idRef { id: ");
    writeFile(templatePath(), "old template\r\n");
    MainWindow window { foo() };
    window.openContentPack(foo(), false);

    ModalWatcher recorder;
    extract(window);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes.at(0),
             QStringLiteral("Content Pack Localization Failed | Content Pack localization for "
                            "%1 failed with 1 error(s). | File could not be loaded: %2\n\n")
                 .arg(foo(), broken));
    QCOMPARE(readFile(templatePath()), QByteArray("old template\r\n"));
}

void TestLocalizeContentPack::unwritableTemplateIsReported()
{
    writeLocalisationPacks(path(QStringLiteral("packs")), false);
    // A folder where the file belongs: no permission stops a root user, this does.
    QVERIFY(QDir().mkpath(templatePath()));
    MainWindow window { foo() };
    window.openContentPack(foo(), false);

    ModalWatcher recorder;
    QVERIFY(localizeContentPack(window.getActiveProjectPath()));
    QCOMPARE(recorder.boxes,
             QStringList { QStringLiteral("Content Pack Localization Failed | Failed to create "
                                          ".pot file for %1. | ")
                               .arg(foo()) });
    QVERIFY(QFileInfo(templatePath()).isDir());
    QCOMPARE(fileTree(foo() + QStringLiteral("/resources")),
             QStringList({ QStringLiteral("locale"), QStringLiteral("locale/Strings.pot") }));
}

QTEST_MAIN(TestLocalizeContentPack)
#include "tst_localizecontentpack.moc"
