#include "longtextfield.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

class TestLongTextField : public QObject
{
    Q_OBJECT

private slots:
    void noteSitsUnderTheField_data();
    void noteSitsUnderTheField();
    void storedTextUntilEdited();
};

void TestLongTextField::noteSitsUnderTheField_data()
{
    QTest::addColumn<QString>("holder");
    for (const char *holder : { "box", "grid", "form", "splitter" })
        QTest::newRow(holder) << QString::fromLatin1(holder);
}

// Wherever the field sits, the note comes right under it, and the field keeps its place.
void TestLongTextField::noteSitsUnderTheField()
{
    QFETCH(QString, holder);
    QWidget window;
    auto *field = new QPlainTextEdit;
    auto *neighbour = new QLabel(QStringLiteral("neighbour"));
    if (holder == "box") {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(neighbour);
    } else if (holder == "grid") {
        auto *layout = new QGridLayout(&window);
        layout->addWidget(field, 0, 0);
        layout->addWidget(neighbour, 1, 0);
    } else if (holder == "form") {
        auto *layout = new QFormLayout(&window);
        layout->addRow(QStringLiteral("Text:"), field);
        layout->addRow(neighbour);
    } else {
        auto *layout = new QVBoxLayout(&window);
        auto *splitter = new QSplitter(Qt::Vertical);
        splitter->addWidget(field);
        splitter->addWidget(neighbour);
        layout->addWidget(splitter);
    }
    window.resize(400, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LongTextField text(field);
    const QString stored(LongTextField::shownLength(field) + 10, QLatin1Char('x'));
    text.show(stored);
    QLabel *note = text.note();
    QVERIFY(note);
    QTRY_VERIFY(note->isVisible() && field->isVisible());
    QCOMPARE(note->window(), &window);
    QVERIFY(note->mapTo(&window, QPoint()).y()
            >= field->mapTo(&window, QPoint()).y() + field->height());
    QVERIFY(note->mapTo(&window, QPoint()).y() < neighbour->mapTo(&window, QPoint()).y()
            || holder == "form");
    // A short text takes the note away, and a long one brings the same note back.
    text.show(QStringLiteral("short"));
    QVERIFY(note->isHidden());
    QVERIFY(field->toolTip().isEmpty());
    text.show(stored);
    QCOMPARE(text.note(), note);
    QVERIFY(note->isVisible());
}

void TestLongTextField::storedTextUntilEdited()
{
    QTextEdit field;
    LongTextField text(&field);
    // The field's own signal, sent while it is filled, already reads the stored text.
    QStringList readInSignal;
    connect(&field, &QTextEdit::textChanged, this, [&] { readInSignal << text.text(); });
    const qsizetype shown = LongTextField::shownLength(&field);
    // A character beyond the basic plane at the cut stays whole: it is left out.
    const QString stored = QString(shown - 1, QLatin1Char('a'))
        + QString::fromUtf8("\xF0\x9F\x97\x9D") + QString(100, QLatin1Char('b'));
    text.show(stored);
    QCOMPARE(readInSignal, QStringList({ stored }));
    QVERIFY(text.isShownInPart());
    QCOMPARE(field.toPlainText(), stored.left(shown - 1));
    QVERIFY(text.note() == nullptr); // no layout to sit in: the tooltip says it
    QVERIFY(field.toolTip().contains(QLocale().toString(stored.size())));
    QCOMPARE(text.text(), stored);

    // An edit keeps only what is shown; taken back, the stored text is whole again.
    field.moveCursor(QTextCursor::End);
    QTest::keyClicks(&field, QStringLiteral("!"));
    QCOMPARE(text.text(), stored.left(shown - 1) + QLatin1Char('!'));
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(text.text(), stored);

    // A text that fits is shown whole, line breaks and all.
    text.show(QStringLiteral("one\ntwo"));
    QVERIFY(!text.isShownInPart());
    QCOMPARE(field.toPlainText(), QStringLiteral("one\ntwo"));
    QCOMPARE(text.text(), QStringLiteral("one\ntwo"));
}

QTEST_MAIN(TestLongTextField)
#include "tst_longtextfield.moc"
