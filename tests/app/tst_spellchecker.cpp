/*
 * Checks a hunspell-backed SpellChecker, mostly against tiny dictionaries written for the purpose,
 * so that the accepted words and suggestions are known in advance. The usual path is to write an
 * .aff/.dic pair, open a checker on their common base path and question it with spell() or
 * suggest(). Other tests follow the user's word list on disk and the order in which
 * openDictionary() searches folders. Tests that share the temporary home use separate subfolders,
 * so they do not see each other's files. Expected log messages must be announced before the call
 * that logs them.
 */
#include "spellchecker.h"
#include "testfiles.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestSpellChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void encoding_data();
    void encoding();
    void suggestionsDecoded_data();
    void suggestionsDecoded();
    void userDictionaryReadsEveryLine();
    void userDictionaryWithoutPath();
    void userDictionaryInMissingFolder();
    void unreadableUserDictionaryWarns();
    void search_data();
    void search();
    void systemDictionary();

private:
    // A dictionary pair at base + ".aff"/".dic"; the word count line is added here.
    void writeDictionary(const QString &base, const QByteArray &affix, const QByteArrayList &words);

    // Holds the files of all tests but search(), which makes a root of its own for each row.
    QTemporaryDir m_home;
};

void TestSpellChecker::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

// Words are written byte for byte, so the caller must already have encoded them as the affix text
// declares. The first line of a .dic file is the word count: two words give "2", then one line for
// each.
void TestSpellChecker::writeDictionary(const QString &base, const QByteArray &affix,
                                       const QByteArrayList &words)
{
    writeFile(base + QStringLiteral(".aff"), affix);
    writeFile(base + QStringLiteral(".dic"),
              QByteArray::number(words.size()) + '\n' + words.join('\n') + '\n');
}

void TestSpellChecker::encoding_data()
{
    QTest::addColumn<QByteArray>("affix");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QString>("encodingName");

    // The é takes two bytes in UTF-8 and one in Latin-1. If the checker picked the wrong encoding,
    // it would look up different bytes and miss the word.
    const QByteArray utf8 = QStringLiteral("café").toUtf8();
    const QByteArray latin1 = QStringLiteral("café").toLatin1();
    QTest::newRow("UTF-8") << QByteArray("SET UTF-8\n") << utf8 << "UTF-8";
    QTest::newRow("ISO8859-1") << QByteArray("SET ISO8859-1\n") << latin1 << "ISO8859-1";
    // Without a SET line the checker must fall back to ISO8859-1, which is hunspell's own default.
    QTest::newRow("no SET: Latin-1") << QByteArray("TRY abc\n") << latin1 << "ISO8859-1";
    // SET may stand on any line, so the search for it must not end at the first line, a comment or
    // an empty line.
    QTest::newRow("SET below a comment and an empty line")
        << QByteArray("# affix file\n\nTRY abc\nSET UTF-8\n") << utf8 << "UTF-8";
    // The name is reported as the file spells it, "utf-8" and not "UTF-8", while the blanks around
    // it are removed.
    QTest::newRow("lower case, leading blanks") << QByteArray("  set utf-8  \n") << utf8 << "utf-8";
    // The three bytes of the mark stand directly before SET and have to be skipped, or the line
    // would not be recognised.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFSET UTF-8\n") << utf8 << "UTF-8";
}

// A word reaches hunspell in the dictionary's own bytes only when the encoding was read right.
void TestSpellChecker::encoding()
{
    QFETCH(QByteArray, affix);
    QFETCH(QByteArray, word);
    QFETCH(QString, encodingName);

    // The row's tag is part of the path, so each row gets its own dictionary.
    const QString base =
        m_home.filePath(QStringLiteral("dict/%1/en_US").arg(QTest::currentDataTag()));
    writeDictionary(base, affix, { word, "hello" });
    SpellChecker checker(base, QString());
    QCOMPARE(checker.encodingName(), encodingName);
    QVERIFY(checker.spell(QStringLiteral("café")));
    QVERIFY(checker.spell(QStringLiteral("hello")));
    // Guards against a checker that accepts everything or ignores the accent.
    QVERIFY(!checker.spell(QStringLiteral("cafe")));
}

void TestSpellChecker::suggestionsDecoded_data()
{
    QTest::addColumn<QByteArray>("affix");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QString>("expected");

    // TRY lists the letters hunspell may put in when it looks for suggestions. With é in it,
    // replacing the last letter of "cafe" gives "café". The affix text itself must be in the
    // encoding it declares.
    QTest::newRow("UTF-8") << QStringLiteral("SET UTF-8\nTRY é\n").toUtf8()
                           << QStringLiteral("café").toUtf8() << QStringLiteral("café");
    QTest::newRow("ISO8859-1") << QStringLiteral("SET ISO8859-1\nTRY é\n").toLatin1()
                               << QStringLiteral("café").toLatin1() << QStringLiteral("café");
    // Qt has no converter for KOI8-R: its bytes still go through unchanged.
    QTest::newRow("unknown encoding") << QByteArray("SET KOI8-R\nTRY \xC1\n")
                                      << QByteArray("caf\xC1") << QString::fromLatin1("caf\xC1");
}

void TestSpellChecker::suggestionsDecoded()
{
    QFETCH(QByteArray, affix);
    QFETCH(QByteArray, word);
    QFETCH(QString, expected);

    const QString base =
        m_home.filePath(QStringLiteral("sugg/%1/en_US").arg(QTest::currentDataTag()));
    writeDictionary(base, affix, { word });
    // Qt Test fails a test whose announced message never arrives, so this is limited to the one
    // row that logs it.
    if (QByteArray(QTest::currentDataTag()) == "unknown encoding")
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("encoding \"KOI8-R\" is not supported"));
    SpellChecker checker(base, QString());
    // In the unknown encoding each byte maps to the character with the same number: 0xC1 becomes
    // U+00C1 and turns back into 0xC1 on lookup. The word is found even though it does not show as
    // the letter KOI8-R means.
    QVERIFY(checker.spell(expected));
    QCOMPARE(checker.suggest(QStringLiteral("cafe")), QStringList { expected });
    QVERIFY(checker.suggest(QStringLiteral("zzzzzzzz")).isEmpty());
}

// Every non-empty line counts, also after an empty one, and a new word never joins a last
// line that lacks its line break.
void TestSpellChecker::userDictionaryReadsEveryLine()
{
    const QString base = m_home.filePath(QStringLiteral("user/en_US"));
    writeDictionary(base, "SET UTF-8\n", { "hello" });
    const QString userDictionary = m_home.filePath(QStringLiteral("user/userdict.txt"));
    // Four cases in one file: a plain line, an empty one, one ending in "\r\n" and a last one
    // without a line break. "Zoë" is only found if the "\r" is not taken as part of the word.
    writeFile(userDictionary, QStringLiteral("alpha\n\nZoë\r\ngamma").toUtf8());
    {
        // The inner scope destroys the checker before the file is read back, so the comparison
        // sees what it finally left on disk.
        SpellChecker checker(base, userDictionary);
        for (const QString &word : { "alpha", "Zoë", "gamma" })
            QVERIFY2(checker.spell(word), qPrintable(word));
        QVERIFY(!checker.spell(QStringLiteral("naïve")));
        checker.addToUserWordlist(QStringLiteral("naïve"));
        QVERIFY(checker.spell(QStringLiteral("naïve")));
        checker.addToUserWordlist(QStringLiteral("delta"));
    }
    // Existing bytes stay as they were, "\r\n" included. A "\n" is put before "naïve" because
    // "gamma" had none; "delta" needs no extra one, since "naïve" was written with its own.
    QCOMPARE(readFile(userDictionary),
             QStringLiteral("alpha\n\nZoë\r\ngamma\nnaïve\ndelta\n").toUtf8());
    SpellChecker reopened(base, userDictionary);
    for (const QString &word : { "alpha", "Zoë", "gamma", "naïve", "delta" })
        QVERIFY2(reopened.spell(word), qPrintable(word));
}

void TestSpellChecker::userDictionaryWithoutPath()
{
    const QString base = m_home.filePath(QStringLiteral("nopath/en_US"));
    writeDictionary(base, "SET UTF-8\n", { "hello" });
    QTest::ignoreMessage(QtDebugMsg, "User dictionary not set.");
    SpellChecker checker(base, QString());
    // Each announcement covers one message, so it is needed again: the constructor logs once and
    // adding a word logs once more.
    QTest::ignoreMessage(QtDebugMsg, "User dictionary not set.");
    checker.addToUserWordlist(QStringLiteral("zork"));
    // The word still counts for this checker, although there is no file to keep it in.
    QVERIFY(checker.spell(QStringLiteral("zork")));
}

void TestSpellChecker::userDictionaryInMissingFolder()
{
    const QString base = m_home.filePath(QStringLiteral("missing/en_US"));
    writeDictionary(base, "SET UTF-8\n", { "hello" });
    const QString userDictionary = m_home.filePath(QStringLiteral("missing/none/userdict.txt"));
    // No user dictionary yet is how every user starts: nothing is logged.
    QTest::failOnWarning(QRegularExpression("could not be opened$"));
    SpellChecker checker(base, userDictionary);
    // This message goes on after "could not be opened", so the pattern above, which ends in "$",
    // does not match it. That pattern is meant for the message about reading the file.
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(
            QStringLiteral("User dictionary in \"%1\" could not be opened for appending a new word")
                .arg(userDictionary)));
    checker.addToUserWordlist(QStringLiteral("zork"));
    QVERIFY(checker.spell(QStringLiteral("zork")));
    // A failed append must not create the missing folder as a side effect.
    QVERIFY(!QFileInfo::exists(QFileInfo(userDictionary).path()));
}

void TestSpellChecker::unreadableUserDictionaryWarns()
{
    const QString base = m_home.filePath(QStringLiteral("unreadable/en_US"));
    writeDictionary(base, "SET UTF-8\n", { "hello" });
    // A folder where the file should be: there is one, and it cannot be read.
    const QString userDictionary = m_home.filePath(QStringLiteral("unreadable/userdict.txt"));
    QVERIFY(QDir().mkpath(userDictionary));
    // Unlike a missing file, one that exists but cannot be read is worth a warning. The main
    // dictionary has to keep working all the same.
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(
            QStringLiteral("User dictionary in \"%1\" could not be opened").arg(userDictionary)));
    SpellChecker checker(base, userDictionary);
    QVERIFY(checker.spell(QStringLiteral("hello")));
}

void TestSpellChecker::search_data()
{
    // Folders below the test's root: "app" the application folder, "data*" system data folders,
    // "user" the user's data folder. A folder ending in ".aff"/".dic" gets only that file.
    QTest::addColumn<QStringList>("dictionaries");
    QTest::addColumn<QStringList>("dataFolders");
    QTest::addColumn<QString>("userDataFolder");
    QTest::addColumn<QString>("acceptedWord"); // empty: no checker
    QTest::addColumn<QString>("userDictionary");

    // Entries have the form "path:word" and stand in search order, and each word shows which
    // dictionary was opened. mid(1) drops the first program folder, mid(2) leaves the system
    // folders, and mid(2, 1) leaves only the lone .dic file in data1.
    const QStringList all { "app/SpellChecker/dictionary/en_US:first",
                            "app/dictionary/en_US:second", "data1/hunspell/en_US.dic:half",
                            "data2/hunspell/en_US:system", "data3/hunspell/en_US:later" };
    const QStringList data { "data1", "data2", "data3" };
    QTest::newRow("beside the program first") << all << data << "user"
                                              << "first"
                                              << "<root>/user/userdict.txt";
    QTest::newRow("then the program's dictionary folder") << all.mid(1) << data << "user"
                                                          << "second"
                                                          << "<root>/user/userdict.txt";
    // The folder alone decides, as a program folder is never half-installed on purpose.
    QTest::newRow("program folder without files")
        << QStringList { "app/dictionary/" } << data << "user"
        << ""
        << "<root>/user/userdict.txt";
    // Without a user data folder the user dictionary path must stay empty, and not become a path
    // relative to the working folder.
    QTest::newRow("program's dictionary, no user data folder") << all << data << ""
                                                               << "first"
                                                               << "";
    // data1 has a .dic but no .aff, so it is passed over. data2 is the first complete pair and
    // wins over data3.
    QTest::newRow("first complete system folder") << all.mid(2) << data << "user"
                                                  << "system"
                                                  << "<root>/user/userdict.txt";
    QTest::newRow("no user data folder") << all.mid(2) << data << ""
                                         << "system"
                                         << "";
    QTest::newRow("half a dictionary only") << all.mid(2, 1) << data << "user"
                                            << "<none>"
                                            << "";
    QTest::newRow("nothing") << QStringList() << QStringList() << "user"
                             << "<none>"
                             << "";
}

void TestSpellChecker::search()
{
    QFETCH(QStringList, dictionaries);
    QFETCH(QStringList, dataFolders);
    QFETCH(QString, userDataFolder);
    QFETCH(QString, acceptedWord);
    QFETCH(QString, userDictionary);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &entry : dictionaries) {
        // Splits the entry before the root is put in front, so a colon in the root path does no
        // harm. An entry without a colon gives an empty word.
        const QString path = root.filePath(entry.section(QLatin1Char(':'), 0, 0));
        const QByteArray word = entry.section(QLatin1Char(':'), 1).toUtf8();
        if (path.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(path));
        else if (path.endsWith(QLatin1String(".dic")))
            writeFile(path, "1\n" + word + '\n');
        else
            writeDictionary(path, "SET UTF-8\n", { word });
    }
    for (QString &folder : dataFolders)
        folder = root.filePath(folder);
    // An empty name means that there is no such folder. Passing it to filePath() would turn it
    // into the root itself.
    if (!userDataFolder.isEmpty())
        userDataFolder = root.filePath(userDataFolder);
    userDictionary.replace(QStringLiteral("<root>"), root.path());

    // Started in the test's root, so that a user dictionary resolved against the working folder
    // would show as a relative path there.
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(root.path());
    if (acceptedWord == QLatin1String("<none>"))
        QTest::ignoreMessage(QtWarningMsg, "Cannot find spelling dictionary: en_US");
    std::unique_ptr<SpellChecker> checker(SpellChecker::openDictionary(
        root.filePath(QStringLiteral("app")), dataFolders, userDataFolder));
    // Restored before the first check, because a failed check returns at once and would leave the
    // process in a folder that is about to be removed.
    QDir::setCurrent(workingFolder);

    if (acceptedWord == QLatin1String("<none>")) {
        QVERIFY(!checker);
        return;
    }
    QVERIFY(checker);
    QCOMPARE(checker->userDictionary(), userDictionary);
    if (!acceptedWord.isEmpty())
        QVERIFY(checker->spell(acceptedWord));
    // The other words must be refused, which shows that one dictionary was opened and not several
    // merged.
    for (const QString &other : { "first", "second", "system", "later" }) {
        if (other != acceptedWord)
            QVERIFY2(!checker->spell(other), qPrintable(other));
    }
}

// The installed dictionary through the folders the window passes.
void TestSpellChecker::systemDictionary()
{
    const QStringList dataFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Skips on machines without the dictionary, so the result does not depend on what is installed
    // there.
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("hunspell/en_US.dic"))
            .isEmpty())
        QSKIP("no en_US dictionary installed");
    // The folder given as the program's holds no dictionary, so the search has to go on to the
    // system data folders.
    std::unique_ptr<SpellChecker> checker(
        SpellChecker::openDictionary(m_home.filePath(QStringLiteral("bin")), dataFolders,
                                     m_home.filePath(QStringLiteral("data"))));
    QVERIFY(checker);
    QVERIFY(checker->spell(QStringLiteral("hello")));
    QVERIFY(checker->spell(QStringLiteral("don't")));
    QVERIFY(!checker->spell(QStringLiteral("helo")));
    // Looks for one suggestion only, since the full list and its order depend on the installed
    // dictionary.
    QVERIFY(checker->suggest(QStringLiteral("helo")).contains(QStringLiteral("hello")));
}

// The guiless variant creates a QCoreApplication, which is enough here as no widgets are used, so
// the test runs without a display.
QTEST_GUILESS_MAIN(TestSpellChecker)
#include "tst_spellchecker.moc"
