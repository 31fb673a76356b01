/*
 * Checks how texts are collected, quoted for PO files and written as a template, without a window
 * or a real pack. addLocalizedString and addLocalizedTextFile fill one catalogue shared by the
 * whole process; localizedStrings reads it and writeLocalizationTemplate writes it below a pack's
 * root. Because that state outlives a test, init clears it before each one. Expected results are
 * spelled out to the byte, since the template's exact form is what is being tested.
 */
#include "localizedstring.h"
#include "testfiles.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString repeated(const QString &part, int count)
{
    return part.repeated(count);
}

// The catalogue as "text <- reference, reference" lines.
QStringList catalogue()
{
    QStringList lines;
    // Entries and references keep the catalogue's order, so the comparisons cover order too. An
    // empty reference shows as a trailing separator, as in "Door <- /a, /b, ".
    for (const LocalizedString &entry : localizedStrings())
        lines.append(entry.text + QLatin1String(" <- ")
                     + entry.references.join(QLatin1String(", ")));
    return lines;
}

// The template's first 18 lines, where the array index is the line's index in the file. The empty
// string at the end is the blank line that closes the header entry, and the doubled backslashes
// stand for single ones in the file.
const char *const kHeader[] = {
    "# SOME DESCRIPTIVE TITLE.",
    "# Copyright (C) YEAR THE PACKAGE'S COPYRIGHT HOLDER",
    "# This file is distributed under the same license as the PACKAGE package.",
    "# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR.",
    "#",
    "#, fuzzy",
    "msgid \"\"",
    "msgstr \"\"",
    "\"Project-Id-Version: PACKAGE VERSION\\n\"",
    "\"Report-Msgid-Bugs-To: \\n\"",
    nullptr, // the creation time
    "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"",
    "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"",
    "\"Language-Team: LANGUAGE <LL@li.org>\\n\"",
    "\"MIME-Version: 1.0\\n\"",
    "\"Content-Type: text/plain; charset=UTF-8\\n\"",
    "\"Content-Transfer-Encoding: 8bit\\n\"",
    "",
};

} // namespace

class TestLocalizedString : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void catalogueKeepsOneEntryPerText();
    void textFileIsOneText();
    void quotePoString_data();
    void quotePoString();
    void templateHeaderAndEntries();
    void templateWriteFailures();
};

// Clears the texts but not the error messages; a test that looks at those sets them itself.
void TestLocalizedString::init()
{
    clearLocalizedStrings();
}

void TestLocalizedString::catalogueKeepsOneEntryPerText()
{
    // An empty text adds no entry. The calls after it show that texts are compared exactly:
    // another case, a trailing blank or a line break makes an entry of its own. A repeated
    // reference is not added again, while an empty one is kept like any other.
    addLocalizedString(QString(), QStringLiteral("/dropped"));
    addLocalizedString(QStringLiteral("Door"), QStringLiteral("/a"));
    addLocalizedString(QStringLiteral("door"), QStringLiteral("/a"));
    addLocalizedString(QStringLiteral("Door "), QStringLiteral("/a"));
    addLocalizedString(QStringLiteral("Door\n"), QStringLiteral("/a"));
    addLocalizedString(QStringLiteral("Door"), QStringLiteral("/b"));
    addLocalizedString(QStringLiteral("Door"), QStringLiteral("/a"));
    addLocalizedString(QStringLiteral("Door"), QString());
    QCOMPARE(catalogue(),
             QStringList({ QStringLiteral("Door <- /a, /b, "), QStringLiteral("door <- /a"),
                           QStringLiteral("Door  <- /a"), QStringLiteral("Door\n <- /a") }));
    // A text used all over a pack: each reference still once, in order.
    QStringList many;
    // Gives /r0 to /r24 and then /r0 to /r14 once more: 40 calls with 25 different references.
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("/r%1").arg(i % 25));
    for (const QString &reference : std::as_const(many))
        addLocalizedString(QStringLiteral("Often"), reference);
    // What remains is the first round, which is the expected list without the repeats.
    many.erase(many.begin() + 25, many.end());
    QCOMPARE(localizedStrings().last().references, many);

    clearLocalizedStrings();
    QVERIFY(localizedStrings().isEmpty());
    // "door" was in the catalogue before. That it now has /c alone shows that clearing dropped the
    // references along with the texts.
    addLocalizedString(QStringLiteral("door"), QStringLiteral("/c"));
    QCOMPARE(catalogue(), QStringList { QStringLiteral("door <- /c") });

    // Setting replaces the messages and appending adds nothing in between, so a message has to
    // bring its own line feed.
    setLocalizationErrors(QStringLiteral("a\n"));
    appendLocalizationError(QStringLiteral("b"));
    QCOMPARE(localizationErrors(), QStringLiteral("a\nb"));
}

void TestLocalizedString::textFileIsOneText()
{
    QTemporaryDir dir;
    const QString ending = dir.filePath(QStringLiteral("ending.txt"));
    // Windows and old Mac line ends are read as line feeds.
    writeFile(ending, "Fin.\r\nDanke f\xc3\xbcr's\rSpielen.\r\n");
    writeFile(dir.filePath(QStringLiteral("empty.txt")), "");
    addLocalizedTextFile(ending, QStringLiteral("/data/misc/ending.txt"));
    // Neither a missing file nor an empty one makes an entry.
    addLocalizedTextFile(dir.filePath(QStringLiteral("missing.txt")), QStringLiteral("/m"));
    addLocalizedTextFile(dir.filePath(QStringLiteral("empty.txt")), QStringLiteral("/e"));
    // Read once per run: a later change of the file does not make a second entry.
    writeFile(ending, "changed");
    // The second reference joins the text read the first time, although the file now says
    // something else.
    addLocalizedTextFile(ending, QStringLiteral("/again"));
    QCOMPARE(catalogue(),
             QStringList { QStringLiteral("Fin.\nDanke für's\nSpielen.\n <- "
                                          "/data/misc/ending.txt:TextFile, /again:TextFile") });
    // Clearing also forgets which files were read, so the next run picks up the changed content.
    clearLocalizedStrings();
    addLocalizedTextFile(ending, QStringLiteral("/next"));
    QCOMPARE(catalogue(), QStringList { QStringLiteral("changed <- /next:TextFile") });
}

// The rows fix where a segment ends. One is full at 81 columns, and a new one is then begun even
// if nothing follows. An escape counts as two columns and is never split, and a word that would
// pass the limit moves to the next segment whole. A line feed ends its segment right after the \n.
void TestLocalizedString::quotePoString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");

    const QString letters100 = repeated(QStringLiteral("abcdefghij"), 10);
    const QString word80 = repeated(QStringLiteral("x"), 80);
    const QString ideographs = repeated(QStringLiteral("夜"), 80);
    // One character but two UTF-16 units, unlike the ideograph, so the rows using it tell counting
    // by characters from counting by QChar.
    const QString emoji = QStringLiteral("😀");

    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    QTest::newRow("escapes") << QStringLiteral("a \"b\" c:\\d\te")
                             << QStringLiteral("\"a \\\"b\\\" c:\\\\d\\te\"");
    QTest::newRow("carriage return kept") << QStringLiteral("a\rb") << QStringLiteral("\"a\rb\"");
    QTest::newRow("two lines") << QStringLiteral("one\ntwo")
                               << QStringLiteral("\"one\\n\"\n\"two\"");
    QTest::newRow("ends with a line break")
        << QStringLiteral("one\n") << QStringLiteral("\"one\\n\"\n\"\"");
    // No blank to wrap at, so the word itself is cut: 81 letters, then the remaining 19.
    QTest::newRow("100 letters") << letters100
                                 << QLatin1Char('"') + letters100.left(81) + QLatin1String("\"\n\"")
            + letters100.mid(81) + QLatin1Char('"');
    QTest::newRow("81 letters end in an empty segment")
        << letters100.left(81)
        << QLatin1Char('"') + letters100.left(81) + QLatin1String("\"\n\"\"");
    // Words of ten letters and a blank: the eighth, at column 77, would pass column 80.
    const QString words = repeated(QStringLiteral("abcdefghij "), 8).trimmed();
    // The text has 87 characters. Seven words with their blanks make 77, and the eighth would end
    // at 87, so it moves down whole; the blank before it stays at the end of the first segment.
    QTest::newRow("words wrap before the word") << words
                                                << QLatin1Char('"') + words.left(77)
            + QLatin1String("\"\n\"") + words.mid(77) + QLatin1Char('"');
    // The word is wrapped as if it did not fit behind the line break, which leaves an empty
    // segment before it. It then stands uncut, being shorter than 81.
    QTest::newRow("80-letter word after a line break") << QLatin1String("a\n")
            + word80 << QLatin1String("\"a\\n\"\n\"\"\n\"") + word80 + QLatin1Char('"');
    // The cut would fall between a backslash and the character it escapes.
    QTest::newRow("quote at column 81")
        << word80 + QLatin1String("\"IJKL")
        << QLatin1Char('"') + word80 + QLatin1String("\"\n\"\\\"IJKL\"");
    // The escaped backslash needs two columns after the 80 letters, which makes 82, so both of its
    // characters move to the next segment.
    QTest::newRow("backslash at column 81") << word80
            + QLatin1String("\\z") << QLatin1Char('"') + word80 + QLatin1String("\"\n\"\\\\z\"");
    // Here the escape fits exactly: 79 letters and the two columns of \t make 81. It stays, and
    // the z begins the next segment.
    QTest::newRow("tab at column 80")
        << word80.left(79) + QLatin1String("\tz")
        << QLatin1Char('"') + word80.left(79) + QLatin1String("\\t\"\n\"z\"");
    // Counted and cut by characters, never inside a surrogate pair.
    QTest::newRow("emoji across column 80")
        << ideographs + emoji + QStringLiteral("夜夜")
        << QLatin1Char('"') + ideographs + emoji + QStringLiteral("\"\n\"夜夜\"");
    // 82 emoji are 164 UTF-16 units, yet the cut comes after 81 characters, just as for plain
    // letters.
    QTest::newRow("emoji count as one") << repeated(emoji, 82)
                                        << QLatin1Char('"') + repeated(emoji, 81)
            + QLatin1String("\"\n\"") + emoji + QLatin1Char('"');
}

void TestLocalizedString::quotePoString()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    // The leading colons are needed because the test slot of the same name hides the function
    // under test.
    QCOMPARE(::quotePoString(text), quoted);
}

void TestLocalizedString::templateHeaderAndEntries()
{
    QTemporaryDir dir;
    const QString pot = dir.filePath(QStringLiteral("pack/resources/locale/Strings.pot"));
    // Just the temporary folder exists so far; the writer makes pack/resources/locale itself. With
    // nothing collected the file holds the header alone.
    QVERIFY(writeLocalizationTemplate(dir.filePath(QStringLiteral("pack"))));
    const QByteArray empty = readFile(pot);
    const QList<QByteArray> lines = empty.split('\n');
    QCOMPARE(lines.size(), 19); // 18 lines, each ended by a line feed
    for (int i = 0; i < 18; ++i) {
        // The creation time has no fixed value and is checked separately below.
        if (kHeader[i])
            QCOMPARE(lines.at(i), QByteArray(kHeader[i]));
    }
    // In UTC.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^\"POT-Creation-Date: (.*)\\\\n\"$"))
            .match(QString::fromLatin1(lines.at(10)));
    QVERIFY(match.hasMatch());
    // The C locale reads the English day and month names whatever the system's language is.
    QDateTime created =
        QLocale::c().toDateTime(match.captured(1), QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
    // The parsed value counts as local time. This relabels the same clock reading as UTC without
    // converting it, so the difference below is right in any time zone.
    created.setTimeSpec(Qt::UTC);
    QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTimeUtc())) < 120);

    addLocalizedString(QStringLiteral("Größe \"x\"\none"), QStringLiteral("/data/a.qvt:K"));
    addLocalizedString(QStringLiteral("Größe \"x\"\none"), QStringLiteral("/:ProjectDef:synopsis"));
    addLocalizedString(QStringLiteral("second"), QStringLiteral("/b"));
    QVERIFY(writeLocalizationTemplate(dir.filePath(QStringLiteral("pack"))));
    const QByteArray full = readFile(pot);
    // The two headers are compared up to the creation time, which may have changed between the
    // writes.
    QVERIFY(full.startsWith(empty.left(empty.indexOf("\"POT-Creation"))));
    // The header is as long as before, so everything after that length is entries. Two references
    // to one text give two "#:" lines over a single msgid. The literal is split after \x9f because
    // the e that follows would be read as part of the hex escape.
    QCOMPARE(full.mid(empty.size()),
             QByteArray("#: /data/a.qvt:K\n#: /:ProjectDef:synopsis\n"
                        "msgid \"Gr\xc3\xb6\xc3\x9f"
                        "e \\\"x\\\"\\n\"\n\"one\"\nmsgstr \"\"\n\n"
                        "#: /b\nmsgid \"second\"\nmsgstr \"\"\n\n"));

    // A reference holding blanks is enclosed in U+2068 and U+2069, as the gettext tools
    // write such file names; the others stand as they are.
    clearLocalizedStrings();
    addLocalizedString(QStringLiteral("Hi"),
                       QStringLiteral("/data/convos/a.convo:TsCall:Show Message:text"));
    addLocalizedString(QStringLiteral("Hi"),
                       QStringLiteral("/data/scenes/my\tscene.qvt:SceneDef:scene_title"));
    addLocalizedString(QStringLiteral("Hi"),
                       QStringLiteral("/data/convos/b.convo:ConversationNode:text"));
    QVERIFY(writeLocalizationTemplate(dir.filePath(QStringLiteral("pack"))));
    // A tab calls for the enclosing marks just as a blank does. The references stay in the order
    // in which they were added.
    QCOMPARE(
        readFile(pot).mid(empty.size()),
        QByteArray("#: \xe2\x81\xa8/data/convos/a.convo:TsCall:Show Message:text\xe2\x81\xa9\n"
                   "#: \xe2\x81\xa8/data/scenes/my\tscene.qvt:SceneDef:scene_title\xe2\x81\xa9\n"
                   "#: /data/convos/b.convo:ConversationNode:text\n"
                   "msgid \"Hi\"\nmsgstr \"\"\n\n"));
}

void TestLocalizedString::templateWriteFailures()
{
    QTemporaryDir dir;
    addLocalizedString(QStringLiteral("text"), QStringLiteral("/r"));
    // An archive pack's root is a file: no folder can be made below it.
    const QString archive = dir.filePath(QStringLiteral("pack.cpz"));
    writeFile(archive, "PK");
    QVERIFY(!writeLocalizationTemplate(archive));
    // The file that stood in the way must not be touched by the failed attempt.
    QCOMPARE(readFile(archive), QByteArray("PK"));
    // No pack root at all would mean the file-system root.
    QVERIFY(!writeLocalizationTemplate(QString()));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/resources/locale/Strings.pot")));
    // A folder in the file's place stays.
    const QString pack = dir.filePath(QStringLiteral("pack"));
    // Makes a folder named Strings.pot, so that the path exists but cannot be replaced by a file.
    QVERIFY(QDir().mkpath(pack + QStringLiteral("/resources/locale/Strings.pot")));
    // The result converts to false on failure and also carries the path and the reason.
    const SaveResult refused = writeLocalizationTemplate(pack);
    QVERIFY(!refused);
    // The file and the system's words for why.
    QCOMPARE(refused.path, pack + QStringLiteral("/resources/locale/Strings.pot"));
    QVERIFY2(refused.reason.contains(QStringLiteral("directory")), qPrintable(refused.reason));
    QVERIFY(QFileInfo(pack + QStringLiteral("/resources/locale/Strings.pot")).isDir());
    // Nothing else may lie in the pack afterwards, such as a temporary file from the refused
    // write.
    QCOMPARE(fileTree(pack),
             QStringList({ QStringLiteral("resources"), QStringLiteral("resources/locale"),
                           QStringLiteral("resources/locale/Strings.pot") }));
}

// No window is opened here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestLocalizedString)
#include "tst_localizedstring.moc"
