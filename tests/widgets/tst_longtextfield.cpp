#include "longtextfield.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

class TestLongTextField : public QObject
{
    Q_OBJECT

private slots:
    void noteSitsUnderTheText();
    void shownInPartKeepsTheRest();
    void editsKeepEveryOtherCharacter_data();
    void editsKeepEveryOtherCharacter();
};

namespace {

// Types at a place of the shown text, as a user does.
void typeAt(LongTextField *field, int position, const QString &text)
{
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(position);
    field->setTextCursor(cursor);
    QTest::keyClicks(field, text);
}

} // namespace

// The note is inside the field's frame, right under the text, and goes with a short text.
void TestLongTextField::noteSitsUnderTheText()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new LongTextField;
    auto *neighbour = new QLabel(QStringLiteral("neighbour"));
    layout->addWidget(field);
    layout->addWidget(neighbour);
    window.resize(400, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString stored(LongTextField::shownLength(field) + 10, QLatin1Char('x'));
    field->setPlainText(stored);
    QLabel *note = field->note();
    QVERIFY(note);
    QTRY_VERIFY(note->isVisible());
    QCOMPARE(note->parentWidget(), field);
    const QRect text = field->viewport()->geometry();
    QCOMPARE(note->geometry().top(), text.bottom() + 1);
    QVERIFY(note->geometry().bottom() <= field->contentsRect().bottom());
    QVERIFY(note->height() >= note->heightForWidth(note->width()));
    QVERIFY(field->toolTip().contains(QLocale().toString(stored.size())));
    // A short text takes the note away and gives the text its room; a long one brings it back.
    field->setPlainText(QStringLiteral("short"));
    QVERIFY(note->isHidden());
    QVERIFY(field->toolTip().isEmpty());
    QCOMPARE(field->viewport()->geometry().bottom(), field->contentsRect().bottom());
    field->setPlainText(stored);
    QCOMPARE(field->note(), note);
    QVERIFY(note->isVisible());
}

void TestLongTextField::shownInPartKeepsTheRest()
{
    LongTextField field;
    // The field's own signal, sent while it is filled, already reads the stored text.
    QStringList readInSignal;
    connect(&field, &QPlainTextEdit::textChanged, this,
            [&] { readInSignal << field.toPlainText(); });
    const qsizetype shown = LongTextField::shownLength(&field);
    // A character beyond the basic plane at the cut stays whole: it is left out.
    const QString stored = QString(shown - 1, QLatin1Char('a'))
        + QString::fromUtf8("\xF0\x9F\x97\x9D") + QString(100, QLatin1Char('b'));
    field.setPlainText(stored);
    QCOMPARE(readInSignal, QStringList({ stored }));
    QVERIFY(field.isShownInPart());
    QCOMPARE(field.document()->toPlainText(), stored.left(shown - 1));
    QCOMPARE(field.toPlainText(), stored);

    // An edit of the part shown keeps what is not shown; taken back, the text is as stored.
    typeAt(&field, 0, QStringLiteral("!"));
    QCOMPARE(field.toPlainText(), QLatin1Char('!') + stored);
    field.moveCursor(QTextCursor::End);
    QTest::keyClicks(&field, QStringLiteral("?"));
    QCOMPARE(field.toPlainText(),
             QLatin1Char('!') + stored.left(shown - 1) + QLatin1Char('?') + stored.mid(shown - 1));
    field.undo();
    field.undo();
    QCOMPARE(field.toPlainText(), stored);
    // Everything shown removed: what was not shown stays.
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    QCOMPARE(field.toPlainText(), stored.mid(shown - 1));

    // A text that fits is shown whole, and no note says otherwise.
    field.setPlainText(QStringLiteral("one\ntwo"));
    QVERIFY(!field.isShownInPart());
    QCOMPARE(field.document()->toPlainText(), QStringLiteral("one\ntwo"));
    QCOMPARE(field.toPlainText(), QStringLiteral("one\ntwo"));
    QVERIFY(field.note() && field.note()->isHidden());
}

void TestLongTextField::editsKeepEveryOtherCharacter_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    const QChar nbsp(0x00A0), line(QChar::LineSeparator), paragraph(QChar::ParagraphSeparator);
    // The editor shows each of these as a line end or a blank; untouched, each stays as stored.
    QTest::newRow("line ends of another system") << "one\r\ntwo\r\nthree" << 3 << "!"
                                                 << "one!\r\ntwo\r\nthree";
    QTest::newRow("after a stored CR LF") << "one\r\ntwo\r\nthree" << 7 << "!"
                                          << "one\r\ntwo!\r\nthree";
    QTest::newRow("lone carriage return") << "a\rb\rc" << 3 << "!"
                                          << "a\rb!\rc";
    QTest::newRow("separators and no-break blanks")
        << QStringLiteral("a%1b%2c%3d").arg(line).arg(paragraph).arg(nbsp) << 0 << "!"
        << QStringLiteral("!a%1b%2c%3d").arg(line).arg(paragraph).arg(nbsp);
    QTest::newRow("a line typed") << "ab" << 1 << "\r"
                                  << "a\nb";
}

void TestLongTextField::editsKeepEveryOtherCharacter()
{
    QFETCH(QString, stored);
    QFETCH(int, at);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    LongTextField field;
    field.setPlainText(stored);
    QCOMPARE(field.toPlainText(), stored);
    if (typed == QLatin1String("\r")) {
        QTextCursor cursor = field.textCursor();
        cursor.setPosition(at);
        field.setTextCursor(cursor);
        QTest::keyClick(&field, Qt::Key_Return);
    } else {
        typeAt(&field, at, typed);
    }
    QCOMPARE(field.toPlainText(), expected);
}

QTEST_MAIN(TestLongTextField)
#include "tst_longtextfield.moc"
