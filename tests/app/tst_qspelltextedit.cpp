/*
 * Drives a spell-checking text edit through real mouse and key events and checks its context menu,
 * its underlines and the text after a suggestion or an undo. The dictionary files and the list of
 * standard menu entries are made once, and each test or data row then gets a new checker, set as
 * default for both the edit and its highlighter. rightClick() needs the list of standard entries
 * to tell where the spelling entries end. underlined() reads the marks back from the text layout.
 */
#include "qspelltextedit.h"
#include "qspelltextsyntaxhighlighter.h"
#include "spellchecker.h"
#include "testfiles.h"

#include <memory>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

class TestQSpellTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void menuRows_data();
    void menuRows();
    void chooseSuggestionThenUndo_data();
    void chooseSuggestionThenUndo();
    void addToDictionary();
    void underlines_data();
    void underlines();
    void withoutChecker();
    void closedWhileMenuRuns();

private:
    // Right-clicks the edit at the document position. While the menu is open, notes the entries
    // that stand above the text edit's own ("--" a separator, " [off]" a disabled entry) and
    // clicks the entry with the text choice, or closes the menu.
    QStringList rightClick(QSpellTextEdit &edit, int position, const QString &choice = QString());
    static QStringList underlined(const QTextDocument *document);

    QTemporaryDir m_home;
    QString m_userDictionary;
    // Owned here, while the edit and the highlighter are handed the bare pointer. Whenever this is
    // replaced, both defaults have to be set again.
    std::unique_ptr<SpellChecker> m_checker;
    // Texts of a plain text edit's own menu entries, which mark where rightClick() stops
    // collecting.
    QStringList m_standardEntries;
};

void TestQSpellTextEdit::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    // The first line of the .dic file is its word count, so it has to follow when words are added.
    // "wrold" is one swap of neighbouring letters away from "world", which is what makes that the
    // suggestion the tests expect.
    const QString base = m_home.filePath(QStringLiteral("dictionary/en_US"));
    writeFile(base + QStringLiteral(".aff"), "SET UTF-8\nTRY esianrtolcdugmfphbyvkw\n");
    writeFile(base + QStringLiteral(".dic"), "6\nhello\nworld\nagain\nthe\nend\ndon't\n");

    // The texts are read from a real menu rather than written out, so they match whatever wording
    // the running Qt uses. Separators have no text to compare and are left out.
    QPlainTextEdit plain;
    std::unique_ptr<QMenu> menu(plain.createStandardContextMenu());
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            m_standardEntries << action->text();
    }
}

void TestQSpellTextEdit::init()
{
    // A fresh checker and an empty user dictionary for every test.
    m_userDictionary =
        m_home.filePath(QStringLiteral("userdict-%1.txt").arg(QTest::currentTestFunction()));
    // The rows of a data-driven test share one function name and so one file name. Removing the
    // file keeps words added in one row out of the next.
    QFile::remove(m_userDictionary);
    m_checker = std::make_unique<SpellChecker>(m_home.filePath(QStringLiteral("dictionary/en_US")),
                                               m_userDictionary);
    QSpellTextEdit::setDefaultChecker(m_checker.get());
    QSpellTextSyntaxHighlighter::setDefaultChecker(m_checker.get());
}

QStringList TestQSpellTextEdit::rightClick(QSpellTextEdit &edit, int position,
                                           const QString &choice)
{
    // A cursor of its own, so that working out the click point does not move the edit's caret or
    // selection. The point is in viewport coordinates, one pixel to the right so that it falls on
    // the character after the position.
    QTextCursor at(edit.document());
    at.setPosition(position);
    const QPoint point = edit.cursorRect(at).center() + QPoint(1, 0);

    QStringList head;
    bool opened = false;
    // Queued before the click, because the click does not return while the menu is open; the
    // lambda runs from inside the menu's event loop.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        opened = true;
        QAction *chosen = nullptr;
        // Stops at the first standard entry. A menu of "world", separator, "Add to Dictionary:
        // wrold", separator, then the standard entries gives { "world", "--", "Add to Dictionary:
        // wrold", "--" }; a menu with standard entries alone gives an empty list.
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && m_standardEntries.contains(action->text()))
                break;
            if (action->isSeparator())
                head << QStringLiteral("--");
            else
                head << action->text()
                        + (action->isEnabled() ? QString() : QStringLiteral(" [off]"));
        }
        for (QAction *action : menu->actions()) {
            if (!choice.isEmpty() && action->text() == choice)
                chosen = action;
        }
        // With no choice, or one the menu lacks, Escape closes the menu; left open, it would keep
        // the click below from returning.
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    // Through the window, which turns a right button press into a context-menu request.
    QTest::mouseClick(edit.window()->windowHandle(), Qt::RightButton, {},
                      edit.viewport()->mapTo(edit.window(), point));
    // QVERIFY returns without a value and cannot be used in a function that returns a list.
    // qFail() records the failure and the caller carries on with an empty list.
    if (!opened)
        QTest::qFail("no context menu opened", __FILE__, __LINE__);
    return head;
}

// A syntax highlighter puts its formats in each block's layout, not in the document's own
// character formats, so they are looked for there. Range starts count from the start of the block,
// hence the block's text in mid().
QStringList TestQSpellTextEdit::underlined(const QTextDocument *document)
{
    QStringList words;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words << block.text().mid(range.start, range.length);
        }
    }
    return words;
}

void TestQSpellTextEdit::menuRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected"); // selected before the click; empty: none
    QTest::addColumn<QString>("clickOn"); // the click goes inside the first occurrence
    QTest::addColumn<int>("offset"); // ...this many characters into it
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("selectedAfter");

    const QStringList wrold { "world", "--", "Add to Dictionary: wrold", "--" };
    // clang-format off
    QTest::newRow("inside a misspelt word") << "hello wrold again" << "" << "wrold" << 2 << wrold << "wrold";
    QTest::newRow("on its first letter") << "hello wrold again" << "" << "wrold" << 0 << wrold << "wrold";
    // Offset 5 is just past the last letter, before the space, and still counts as the word.
    QTest::newRow("at its end") << "hello wrold again" << "" << "wrold" << 5 << wrold << "wrold";
    QTest::newRow("at the end of the text") << "hello wrold" << "" << "wrold" << 3 << wrold << "wrold";
    QTest::newRow("trailing apostrophe dropped") << "the wrold' end" << "" << "wrold" << 2 << wrold << "wrold";
    // Clicking away from the selection moves it to the word clicked; the rows further down show
    // that a click inside a selection keeps it.
    QTest::newRow("click outside the selection") << "hello wrold" << "hello" << "wrold" << 2 << wrold << "wrold";
    QTest::newRow("no suggestions") << "hello qqqzx" << "" << "qqqzx" << 2
        << QStringList { "No Spelling Suggestions [off]", "Add to Dictionary: qqqzx", "--" } << "qqqzx";
    QTest::newRow("inner apostrophe kept") << "hello worl'd" << "" << "worl'd" << 1
        << QStringList { "world", "--", "Add to Dictionary: worl'd", "--" } << "worl'd";
    QTest::newRow("letters and digits") << "hello h3llo" << "" << "h3llo" << 1
        << QStringList { "hello", "--", "Add to Dictionary: h3llo", "--" } << "h3llo";
    // A selection inside a word is checked as it stands: the entries speak of "wro", not of
    // "wrold".
    QTest::newRow("part of a word selected") << "hello wrold" << "wro" << "wro" << 1
        << QStringList { "world", "--", "Add to Dictionary: wro", "--" } << "wro";
    QTest::newRow("correct word") << "hello wrold" << "" << "hello" << 2 << QStringList() << "";
    QTest::newRow("number") << "hello 1990" << "" << "1990" << 2 << QStringList() << "";
    // A selection containing a space is not taken as a word, so this row and the two after it get
    // no spelling entries and keep their selection.
    QTest::newRow("two words selected") << "hello wrold" << "hello wrold" << "wrold" << 2 << QStringList() << "hello wrold";
    QTest::newRow("word and a space selected") << "hello wrold again" << "wrold " << "wrold" << 2 << QStringList() << "wrold ";
    QTest::newRow("space and a word selected") << "hello wrold again" << " wrold" << "wrold" << 2 << QStringList() << " wrold";
    // clang-format on
}

void TestQSpellTextEdit::menuRows()
{
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, clickOn);
    QFETCH(int, offset);
    QFETCH(QStringList, entries);
    QFETCH(QString, selectedAfter);

    QSpellTextEdit edit;
    edit.resize(400, 200);
    edit.setPlainText(text);
    if (!selected.isEmpty()) {
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(text.indexOf(selected));
        cursor.setPosition(text.indexOf(selected) + selected.size(), QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    }
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    const QTextCursor before = edit.textCursor();

    // For "hello wrold again" and offset 2 this is position 6 + 2 = 8, between the "r" and the
    // "o".
    const QStringList shown = rightClick(edit, text.indexOf(clickOn) + offset);
    QCOMPARE(shown, entries);
    QCOMPARE(edit.textCursor().selectedText(), selectedAfter);
    // In rows with nothing selected, the selected text is empty before and after, so a moved caret
    // would show only here.
    if (entries.isEmpty())
        QCOMPARE(edit.textCursor(), before);
    QCOMPARE(edit.toPlainText(), text);
}

void TestQSpellTextEdit::chooseSuggestionThenUndo_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("replaced");

    QTest::newRow("word under the mouse") << ""
                                          << "hello world again";
    // Only the selected "wro" is replaced and the "ld" after it stays: "world" + "ld" gives
    // "worldld".
    QTest::newRow("selected part of a word") << "wro"
                                             << "hello worldld again";
}

void TestQSpellTextEdit::chooseSuggestionThenUndo()
{
    QFETCH(QString, selected);
    QFETCH(QString, replaced);

    const QString text = QStringLiteral("hello wrold again");
    QSpellTextEdit edit;
    edit.resize(400, 200);
    edit.setPlainText(text);
    if (!selected.isEmpty()) {
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(text.indexOf(selected));
        cursor.setPosition(text.indexOf(selected) + selected.size(), QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    }
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QCOMPARE(underlined(edit.document()), QStringList { "wrold" });

    // Position 7 lies both in "wrold" (6 to 11) and in the selected "wro" (6 to 9), so one click
    // serves both rows.
    rightClick(edit, 7, QStringLiteral("world"));
    QCOMPARE(edit.toPlainText(), replaced);

    // A single undo has to bring the old text back, so the replacement must be one undo step. The
    // underline must return with it.
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit.toPlainText(), text);
    QCOMPARE(underlined(edit.document()), QStringList { "wrold" });
}

void TestQSpellTextEdit::addToDictionary()
{
    QSpellTextEdit edit;
    edit.resize(400, 200);
    edit.setPlainText(QStringLiteral("hello wrold again"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QCOMPARE(underlined(edit.document()), QStringList { "wrold" });

    // The text does not change here, so the underline can go only if the highlighter runs again
    // after the word is added.
    rightClick(edit, 8, QStringLiteral("Add to Dictionary: wrold"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("hello wrold again"));
    QVERIFY(underlined(edit.document()).isEmpty());
    // An exact comparison works because init() removed the file: the one added word and its
    // newline are all it may hold.
    QCOMPARE(readFile(m_userDictionary), QByteArray("wrold\n"));
    QVERIFY(m_checker->spell(QStringLiteral("wrold")));
}

void TestQSpellTextEdit::underlines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("misspelt words")
        << "hello wrold again qqqzx" << QStringList { "wrold", "qqqzx" };
    QTest::newRow("digits and punctuation") << "1990, 42% -- !! (3.14) ... hello." << QStringList();
    QTest::newRow("letters with digits") << "h3llo 2nd 1990" << QStringList { "h3llo", "2nd" };
    // Apostrophes around a word are dropped, so 'hello' passes, while one inside belongs to it:
    // "don't" is looked up whole and "wrold's" is marked whole.
    QTest::newRow("apostrophes") << "don't wrold's 'hello'" << QStringList { "wrold's" };
    QTest::newRow("accented") << "héllo world" << QStringList { "héllo" };
    // The empty line makes a block of its own, so "qqqzx" is in the third block, at 6 from that
    // block's start.
    QTest::newRow("several blocks") << "wrold\n\nhello qqqzx" << QStringList { "wrold", "qqqzx" };
}

void TestQSpellTextEdit::underlines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    QSpellTextEdit edit;
    edit.setPlainText(text);
    // Read straight after the text is set, with the edit never shown, so the marks may not wait
    // for a paint or a turn of the event loop.
    QCOMPARE(underlined(edit.document()), expected);
}

// No checker: nothing is marked and the menu is the text edit's own. A default set later
// reaches edits made before it.
void TestQSpellTextEdit::withoutChecker()
{
    QSpellTextEdit::setDefaultChecker(nullptr);
    QSpellTextSyntaxHighlighter::setDefaultChecker(nullptr);
    QSpellTextEdit edit;
    edit.resize(400, 200);
    edit.setPlainText(QStringLiteral("hello wrold"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QVERIFY(underlined(edit.document()).isEmpty());
    // Has to be announced before the click that causes it; the test also fails if the message
    // never comes.
    QTest::ignoreMessage(QtDebugMsg, "No Spell checker found, falling back to normal behavior.");
    QCOMPARE(rightClick(edit, 8), QStringList());
    QVERIFY(!edit.textCursor().hasSelection());

    QSpellTextEdit::setDefaultChecker(m_checker.get());
    QSpellTextSyntaxHighlighter::setDefaultChecker(m_checker.get());
    // Setting the text again has it highlighted anew, this time with the checker.
    edit.setPlainText(QStringLiteral("hello wrold"));
    QCOMPARE(underlined(edit.document()), QStringList { "wrold" });
    // Entry 2 follows the suggestion and a separator. value() gives an empty string for a shorter
    // list, so a missing entry fails the comparison instead of reading out of range.
    QCOMPARE(rightClick(edit, 8).value(2), QStringLiteral("Add to Dictionary: wrold"));
}

// The form holding the edit may go while its menu runs.
void TestQSpellTextEdit::closedWhileMenuRuns()
{
    QWidget form;
    // On the heap because the lambda below deletes it. Deleting a child takes it off its parent's
    // list, so the form does not delete it a second time.
    auto *edit = new QSpellTextEdit(&form);
    edit->setPlainText(QStringLiteral("hello wrold"));
    form.resize(400, 200);
    edit->resize(400, 200);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTextCursor at(edit->document());
    at.setPosition(8);
    const QPoint point = edit->viewport()->mapTo(&form, edit->cursorRect(at).center());
    bool opened = false;
    // Runs inside the menu's event loop, so the edit is destroyed while its own handling of the
    // click is still under way. No key or click closes the menu here; the mouse click returns only
    // if the menu ends along with the edit.
    QTimer::singleShot(0, this, [&] {
        opened = QApplication::activePopupWidget() != nullptr;
        delete edit;
    });
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, point);
    QVERIFY(opened);
    QVERIFY(form.findChildren<QSpellTextEdit *>().isEmpty());
}

QTEST_MAIN(TestQSpellTextEdit)
#include "tst_qspelltextedit.moc"
