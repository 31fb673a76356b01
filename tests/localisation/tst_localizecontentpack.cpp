/*
 * Extracts the texts of content packs into the translation template Strings.pot and compares the
 * file with a golden copy, with a second run and with what the gettext tools read from it. Tests
 * on written packs put them in the work folder that init made, open a MainWindow on Foo and start
 * the extraction through the window's action or by calling localizeContentPack. A ModalWatcher
 * records the boxes shown, so it has to exist before the extraction starts. cleanup empties the
 * pack registry afterwards.
 */
#include "appfixtures.h"
#include "contentpackregistry.h"
#include "documentcontrollerchecks.h"
#include "localisationfixture.h"
#include "localizecontentpack.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "savefailure.h"
#include "scenedocument.h"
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
    // Splitting at line feeds and joining with them gives back the same bytes, the final line feed
    // included, so nothing but the masked line can differ from the input.
    QList<QByteArray> lines = pot.split('\n');
    // A file with fewer than 11 lines passes through unchanged and then shows up as a difference
    // from the golden file, instead of an index out of range.
    if (lines.size() > 10)
        lines[10] = kMaskedDate;
    return lines.join('\n');
}

// Picks the line that masked() hides, so that its form can be checked separately. A file that is
// too short gives an empty array, which the date pattern does not match.
QByteArray creationLine(const QByteArray &pot)
{
    const QList<QByteArray> lines = pot.split('\n');
    return lines.size() > 10 ? lines.at(10) : QByteArray();
}

// Runs a gettext tool; false when it does not exit with 0. What it writes to its standard
// output and its messages are kept apart.
bool runTool(const QString &program, const QStringList &arguments, QString *messages,
             QByteArray *written = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // Also false when the program could not be started or runs longer than 60 seconds; messages
    // then keeps whatever the caller had in it.
    if (!process.waitForFinished(60000))
        return false;
    *messages = QString::fromLocal8Bit(process.readAllStandardError());
    if (written)
        *written = process.readAllStandardOutput();
    // A crashed process has no meaningful exit code, so the exit status is checked along with it.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The references of each entry of a PO file, as "msgid -> reference | reference" with the
// msgid's segments joined: the "#:" lines of an entry joined, then cut at blanks except inside
// U+2068 ... U+2069.
QStringList referencesOf(const QByteArray &po)
{
    const QChar open(0x2068);
    const QChar close(0x2069);
    QStringList entries;
    QString joined;
    QString msgid;
    bool inMsgid = false;
    // Turns the collected lines into one entry. The header has an empty msgid and is skipped. With
    // joined as "/a <open>/b c<close>", the loop yields "/a" and "/b c", and the entry reads:
    // "msgid" -> /a | /b c.
    const auto finish = [&] {
        if (msgid.isEmpty())
            return;
        QStringList references;
        qsizetype i = 0;
        while (i < joined.size()) {
            if (joined.at(i) == QLatin1Char(' ')) {
                ++i;
                continue;
            }
            qsizetype end;
            if (joined.at(i) == open) {
                end = joined.indexOf(close, i);
                // The closing mark belongs to the reference, so the cut lies one past it; without
                // a closing mark the reference takes the rest of the text.
                end = end < 0 ? joined.size() : end + 1;
            } else {
                end = joined.indexOf(QLatin1Char(' '), i);
                if (end < 0)
                    end = joined.size();
            }
            QString reference = joined.mid(i, end - i);
            // The marks go once the cut is made, so the expected references in the tests can be
            // written as plain paths.
            reference.remove(open).remove(close);
            references.append(reference);
            i = end;
        }
        entries.append(QLatin1Char('"') + msgid + QLatin1String("\" -> ")
                       + references.join(QLatin1String(" | ")));
    };
    for (const QByteArray &raw : po.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String("#: "))) {
            // References that start while a msgid is still open mean its entry had no msgstr. That
            // entry is finished first, or its references would run into those of the next one.
            if (inMsgid) {
                finish();
                joined.clear();
                msgid.clear();
                inMsgid = false;
            }
            // The blank put between lines restores one at which a tool may have wrapped. "#:
            // <open>/a.convo:TsCall:Show" followed by "#: Message:text<close>" becomes a single
            // reference again.
            joined += (joined.isEmpty() ? QString() : QStringLiteral(" ")) + line.mid(3);
        } else if (line.startsWith(QLatin1String("msgid "))) {
            // Drops the seven characters up to and including the opening quote, and the closing
            // quote. Escapes stay as they are in the file, so a msgid is compared in its escaped
            // form.
            msgid = line.mid(7).chopped(1);
            inMsgid = true;
        } else if (inMsgid && line.startsWith(QLatin1Char('"'))) {
            msgid += line.mid(1).chopped(1);
        } else if (line.startsWith(QLatin1String("msgstr"))) {
            // With inMsgid off, the quoted lines that continue a msgstr are ignored. Since msgstr
            // closes its entry, the last one in the file needs no finish after the loop.
            inMsgid = false;
            finish();
            joined.clear();
            msgid.clear();
        }
    }
    return entries;
}

} // namespace

// The slots share m_home for the whole run, while m_work is replaced before each test and each
// data row. path(), foo() and templatePath() are worked out from m_work at the call, so their
// results must not be kept from one test to the next.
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
    void unwritableTemplateIsReported_data();
    void unwritableTemplateIsReported();
    void fileNameWithLineBreakIsLeftOut();
    void exampleTemplateHoldsItsMessages();

private:
    QString path(const QString &relative) const
    {
        return m_work->path() + QLatin1Char('/') + relative;
    }
    QString foo() const { return path(QStringLiteral("packs/Foo")); }
    QString templatePath() const { return foo() + QStringLiteral("/resources/locale/Strings.pot"); }
    // Goes through the window's action, as a user would. A failed check marks the test as failed
    // but leaves just this helper; the calling test goes on with its next statement.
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

// Runs once ahead of the tests, so the temporary home is in place before the first window is made.
void TestLocalizeContentPack::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestLocalizeContentPack::init()
{
    // The former QTemporaryDir is destroyed here and takes its folder along, so no pack or
    // template of an earlier test can be found by this one.
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
}

// Runs after a failed test as well, so packs registered from one work folder are not carried into
// the next test.
void TestLocalizeContentPack::cleanup()
{
    ClearContentPackRegistry(ContentPackRegistry());
}

// Both rows are held against the same golden file: the template must not show whether the pack's
// files are stored as text or in binary form.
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
    // The packs have to be on disk before the window opens the folder.
    MainWindow window { foo() };
    window.openContentPack(foo(), false);
    QCOMPARE(window.getActiveProjectPath(), foo());
    // A scene made after the window's, with no function library: the scripts' texts are still
    // found by the window's.
    const SceneDocument other;

    ModalWatcher recorder;
    extract(window);
    const QByteArray first = readFile(templatePath());
    const QByteArray golden =
        readFile(QStringLiteral(DUSKWIREL_TEST_DATA "/localisation/Strings.pot"));
    // Stops here if there is nothing to compare with, rather than reporting a difference.
    QVERIFY(!golden.isEmpty());
    if (masked(first) != golden) {
        // The masked text is written out, not the raw one, so comparing the two files by hand
        // shows real differences and not the creation time.
        const QString actual = QDir::temp().filePath(QStringLiteral("Strings.pot.actual"));
        writeFile(actual, masked(first));
        QFAIL(
            qPrintable(QStringLiteral("the template differs from the golden file; see ") + actual));
    }
    // The form is weekday, month, day without a leading zero, time and year. The four backslashes
    // in the source are two in the pattern, which match the one backslash before the n in the
    // file.
    QVERIFY(QRegularExpression(
                QStringLiteral("^\"POT-Creation-Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                               "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                               "[1-9][0-9]? [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\\\\n\"$"))
                .match(QString::fromLatin1(creationLine(first)))
                .hasMatch());

    // A second run writes the same file but for the creation time.
    extract(window);
    // The clock may have moved on between the runs, so the comparison leaves the time out.
    const QByteArray second = readFile(templatePath());
    QCOMPARE(masked(second), masked(first));
    // Each run says where the template went and how many texts it holds, and nothing else.
    const QString told = QStringLiteral("Content Pack Localization | The localization template was "
                                        "written to %1 in the Content Pack.\nIt holds 40 texts.")
                             .arg(QDir::toNativeSeparators("resources/locale/Strings.pot"));
    QCOMPARE(recorder.boxes, QStringList({ told, told }));

    const QString msgfmt = QStandardPaths::findExecutable(QStringLiteral("msgfmt"));
    const QString msgmerge = QStandardPaths::findExecutable(QStringLiteral("msgmerge"));
    const QString msgcat = QStandardPaths::findExecutable(QStringLiteral("msgcat"));
    // The checks above need no gettext and have already passed by now; the skip concerns the rest
    // of this row.
    if (msgfmt.isEmpty() || msgmerge.isEmpty() || msgcat.isEmpty())
        QSKIP("gettext (msgfmt, msgmerge, msgcat) is not installed");
    QString messages;
    // With -c the header and the entries are checked as well as the syntax. The compiled catalogue
    // is of no use here and goes to /dev/null; the messages are what counts.
    QVERIFY2(runTool(msgfmt,
                     { QStringLiteral("-c"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                       templatePath() },
                     &messages),
             qPrintable(messages));
    // Texts of files with Windows line ends hold no carriage return.
    QVERIFY2(!messages.contains(QLatin1String("\\r")), qPrintable(messages));

    // The tools join and re-wrap the reference lines: each reference, blanks and all, can
    // still be told apart.
    const QStringList references = referencesOf(first);
    // One text from three files gives one entry with three references in file order. The last path
    // has a blank in its name and still has to come back whole.
    QVERIFY(references.contains("\"Same text\" -> /data/convos/a.convo:ConversationNode:text | "
                                "/data/convos/b.convo:ConversationNode:text | "
                                "/data/convos/night talk.convo:ConversationNode:text"));
    QVERIFY(
        references.contains("\"Node action\" -> /data/convos/a.convo:TsCall:Show Message:text"));
    QByteArray catenated;
    // Exit code 0 is not enough here: a warning on the error output fails the test too.
    QVERIFY2(runTool(msgcat, { templatePath() }, &messages, &catenated), qPrintable(messages));
    QVERIFY2(messages.isEmpty(), qPrintable(messages));
    QCOMPARE(referencesOf(catenated), references);
    QByteArray merged;
    // Merging the template with itself must lose no reference. -q keeps progress output away from
    // the messages, and "-o -" sends the result to the standard output, where runTool picks it up.
    QVERIFY2(runTool(msgmerge,
                     { QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-"),
                       templatePath(), templatePath() },
                     &messages, &merged),
             qPrintable(messages));
    QCOMPARE(referencesOf(merged), references);
}

void TestLocalizeContentPack::failedFileKeepsOldTemplate()
{
    writeLocalisationPacks(path(QStringLiteral("packs")), false);
    const QString broken = foo() + QStringLiteral("/data/topics/bad.topic.txt");
    // The message breaks off before its value, so the file cannot be parsed.
    writeFile(broken, "idRef { id: ");
    // The carriage return makes even a rewrite that just converts line ends visible in the
    // comparison at the end.
    writeFile(templatePath(), "old template\r\n");
    MainWindow window { foo() };
    window.openContentPack(foo(), false);

    ModalWatcher recorder;
    extract(window);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    // The pack by its folder's name, never by where it lies.
    QCOMPARE(recorder.boxes.at(0),
             QStringLiteral("Content Pack Localization Failed | Content Pack localization for "
                            "Foo failed with 1 error(s). | File could not be loaded: %1\n\n")
                 .arg(broken));
    // One file that does not load is enough to keep the whole template from being written,
    // although the other files of the pack are in order.
    QCOMPARE(readFile(templatePath()), QByteArray("old template\r\n"));
}

void TestLocalizeContentPack::unwritableTemplateIsReported_data()
{
    // How the template's file stands when Extract runs: the template is made anew from the
    // pack each time, so another program's copy of it is replaced; a write that fails comes in
    // the one failed-save box with the file and the system's reason, the old template kept.
    QTest::addColumn<QString>("how");
    // Chooses the branch of the test: true expects a new template and one success box, false a
    // refused write. The names of the rows with false are handed to SaveFailure as the kind of
    // failure to set up.
    QTest::addColumn<bool>("written");
    QTest::newRow("no outside change") << "unchanged" << true;
    QTest::newRow("changed by another program") << "changed" << true;
    QTest::newRow("deleted by another program") << "deleted" << true;
    QTest::newRow("folder named like the template") << "folder" << false;
    QTest::newRow("read-only folder") << "read-only" << false;
    QTest::newRow("full disk") << "full" << false;
}

void TestLocalizeContentPack::unwritableTemplateIsReported()
{
    QFETCH(QString, how);
    QFETCH(bool, written);
    writeLocalisationPacks(path(QStringLiteral("packs")), false);
    writeFile(templatePath(), "old template\n");
    MainWindow window { foo() };
    window.openContentPack(foo(), false);
    // Held outside the branches so that the failure stays in force until the end of the test,
    // through the extraction and the checks after it.
    std::unique_ptr<SaveFailure> failure;
    if (how == QLatin1String("changed"))
        writeFile(templatePath(), "their template\n");
    else if (how == QLatin1String("deleted"))
        QVERIFY(QFile::remove(templatePath()));
    else if (how != QLatin1String("unchanged"))
        failure = std::make_unique<SaveFailure>(how, templatePath());
    // Where this kind of failure cannot be set up, the row is skipped with the reason given.
    if (failure && !failure->ready())
        QSKIP(qPrintable(failure->skipReason()));
    // Read after the failure is set up and before the extraction, as the state that a refused
    // write must leave behind.
    const QByteArray before = readFile(templatePath());

    ScriptedQuestionsInPlace questions;
    ModalWatcher recorder;
    if (written) {
        extract(window);
        QVERIFY(readFile(templatePath()).startsWith("# SOME DESCRIPTIVE TITLE."));
        // Another program's change or deletion of the template leads to no question; the file is
        // simply replaced.
        QCOMPARE(questions->asked, QStringList());
        QCOMPARE(recorder.boxes.size(), 1);
        QVERIFY(recorder.boxes.first().startsWith(QStringLiteral("Content Pack Localization | ")));
        return;
    }
    // A template that could not be written is no success; the one failed-save box, nothing of
    // the window's own.
    QVERIFY(!localizeContentPack(window.getActiveProjectPath(),
                                 window.getActiveScene()->editorLibraries()));
    QCOMPARE(questions->asked, QStringList { QStringLiteral("failed: ") + templatePath() });
    questions.checkFailure(templatePath(), *failure);
    QCOMPARE(recorder.boxes, QStringList());
    // In the "folder" row a directory stands at the path, so there is no content to compare; it
    // must still be a directory.
    if (how != QLatin1String("folder"))
        QCOMPARE(readFile(templatePath()), before);
    else
        QVERIFY(QFileInfo(templatePath()).isDir());
}

void TestLocalizeContentPack::fileNameWithLineBreakIsLeftOut()
{
    writeLocalisationPacks(path(QStringLiteral("packs")), false);
    // The name holds a real line feed. In a PO file that would end the "#:" line in the middle of
    // the reference and leave the remainder as a broken line.
    const QString odd = foo() + QStringLiteral("/data/convos/two\nlines.convo.txt");
    QVERIFY(writeContentFile(foo(), QStringLiteral("data/convos/two\nlines.convo.txt"),
                             R"(idRef { id: "odd" } nodes { idRef { id: "n1" } index: 0
                                text: "From the odd file" })",
                             "Conversation", false));
    MainWindow window { foo() };
    window.openContentPack(foo(), false);

    ModalWatcher recorder;
    // Leaving out one file for its name still counts as success, unlike a file that does not load.
    QVERIFY(localizeContentPack(window.getActiveProjectPath(),
                                window.getActiveScene()->editorLibraries()));
    // The rest is extracted; the file is named, its line break shown as \n.
    QCOMPARE(recorder.boxes.size(), 1);
    const QString box = recorder.boxes.first();
    QVERIFY2(box.startsWith(QStringLiteral("Content Pack Localization | ")), qPrintable(box));
    QVERIFY2(box.contains(QString(odd).replace(QLatin1Char('\n'), QLatin1String("\\n"))),
             qPrintable(box));
    const QByteArray pot = readFile(templatePath());
    // A text from another conversation shows that the extraction went on; the two checks after it
    // cover the odd file's text and its name.
    QVERIFY(pot.contains("msgid \"Quiet night\""));
    QVERIFY(!pot.contains("From the odd file"));
    QVERIFY(!pot.contains("two\nlines"));

    const QString msgfmt = QStandardPaths::findExecutable(QStringLiteral("msgfmt"));
    if (msgfmt.isEmpty())
        QSKIP("gettext (msgfmt) is not installed");
    QString messages;
    QVERIFY2(runTool(msgfmt,
                     { QStringLiteral("-c"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                       templatePath() },
                     &messages),
             qPrintable(messages));
}

// The example story's triggers show the player two messages through the library's "Show
// Message", whose text the library marks for translation: both are in the template.
void TestLocalizeContentPack::exampleTemplateHoldsItsMessages()
{
    // Declared before the window, so that on an early return the window is destroyed first and the
    // folder under it afterwards.
    QScopedPointer<QTemporaryDir> work;
    QScopedPointer<MainWindow> window;
    QVERIFY(openExampleWindow(QStringLiteral(DUSKWIREL_SOURCE_DIR), work, window));
    ModalWatcher recorder;
    extract(*window);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    const QByteArray pot =
        readFile(window->getActiveProjectPath() + QStringLiteral("/resources/locale/Strings.pot"));
    // Both texts are short enough for a single segment, so the whole msgid can be looked up as one
    // line.
    for (const char *text : { "The guard raises a hand: the pier is closed after dark.",
                              "The guard checks the pass and steps aside." })
        QVERIFY2(pot.contains(QByteArray("msgid \"") + text + '"'), text);
    QVERIFY(pot.contains(":TsCall:Show Message:text"));
    // The window has to be gone before the state shared by window tests is reset.
    window.reset();
    resetWindowTestState();
}

// The tests open windows, so this main creates a full QApplication. The moc file is included
// because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestLocalizeContentPack)
#include "tst_localizecontentpack.moc"
