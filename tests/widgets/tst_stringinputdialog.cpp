// The text dialog as a user meets it: typing goes into its field at once.
#include "dialogscript.h"
#include "stringinputdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

// Answers the modal dialog from a script and compares what getString() returns with the expected
// text.
class TestStringInputDialog : public QObject
{
    Q_OBJECT

private slots:
    void typingGoesIntoTheField_data();
    void typingGoesIntoTheField();
};

// One line starts with its text replaced by typing: "old" becomes "new". Several lines continue at
// the end, so the typed text brings its own leading space.
void TestStringInputDialog::typingGoesIntoTheField_data()
{
    QTest::addColumn<bool>("singleLine");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::newRow("one line, replacing the text") << true << "old"
                                                  << "new"
                                                  << "new";
    QTest::newRow("several lines, after the text") << false << "Halt."
                                                   << " Who goes there?"
                                                   << "Halt. Who goes there?";
}

void TestStringInputDialog::typingGoesIntoTheField()
{
    QFETCH(bool, singleLine);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    // The script is set up before getString(), which does not return until the dialog is answered.
    DialogScript steps({ [&](QWidget *dialog) {
        // Types into whatever holds the focus instead of looking the field up, since the focus
        // itself is under test.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && dialog->isAncestorOf(focus));
        QTest::keyClicks(focus, typed);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    } });
    const QMap<int, QString> answer =
        StringInputDialog::getString(singleLine, false, QStringLiteral("Enter the text:"), before,
                                     QString(), QString(), QString());
    QVERIFY(steps.done());
    // value(1) would give an empty string for a missing key, so the key is checked first.
    QVERIFY(answer.contains(1));
    QTEST(answer.value(1), "answer");
}

QTEST_MAIN(TestStringInputDialog)
#include "tst_stringinputdialog.moc"
