// The hold an editor's close keeps while it asks: a second close asks nothing, and the editor
// is not deleted under its question.
#include "closequestion.h"
#include "dialogscript.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>

namespace {

// An editor whose Cancel asks, as the editors do: Discard closes it, and it deletes itself on
// close.
class AskingEditor : public QDialog
{
public:
    AskingEditor() { setAttribute(Qt::WA_DeleteOnClose); }
    int asked = 0;
    bool usedAfterQuestion = false;

    void done(int result) override
    {
        const CloseQuestion close(this);
        if (!close.mayAsk())
            return;
        ++asked;
        const int answer = QMessageBox::warning(this, QStringLiteral("Confirm Discard"),
                                                QStringLiteral("Discard?"),
                                                QMessageBox::Discard | QMessageBox::Cancel);
        // Read after the question: the editor must still be there.
        usedAfterQuestion = true;
        if (answer == QMessageBox::Discard)
            QDialog::done(result);
    }
};

} // namespace

class TestCloseQuestion : public QObject
{
    Q_OBJECT

private slots:
    void secondCloseWhileAskingAsksNothing();
    void deleteWhileAskingWaitsForTheAnswer();
    void closeOfAFinishedEditorAsksNothing();
};

void TestCloseQuestion::secondCloseWhileAskingAsksNothing()
{
    QPointer<AskingEditor> editor = new AskingEditor;
    editor->show();
    DialogScript steps({ [&](QWidget *box) {
        // The second close runs and ends at once: no second box comes over the first.
        editor->reject();
        QCOMPARE(editor->asked, 1);
        DialogScript::press("Discard")(box);
    } });
    editor->reject();
    QCOMPARE(steps.shown(), 1);
    QVERIFY(editor);
    QVERIFY(editor->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
}

void TestCloseQuestion::deleteWhileAskingWaitsForTheAnswer()
{
    QPointer<AskingEditor> editor = new AskingEditor;
    editor->show();
    bool aliveUnderQuestion = false;
    DialogScript steps({ [&](QWidget *box) {
        editor->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveUnderQuestion = !editor.isNull();
        DialogScript::press("Cancel")(box);
    } });
    editor->reject();
    QVERIFY(aliveUnderQuestion);
    QVERIFY(editor && editor->usedAfterQuestion);
    // The delete comes once the close is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
}

void TestCloseQuestion::closeOfAFinishedEditorAsksNothing()
{
    QPointer<AskingEditor> editor = new AskingEditor;
    editor->show();
    {
        DialogScript steps({ DialogScript::press("Discard") });
        editor->reject();
        QVERIFY(steps.done());
    }
    QVERIFY(editor && editor->isHidden());
    DialogScript none({});
    editor->reject();
    QCOMPARE(none.shown(), 0);
    QCOMPARE(editor->asked, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
}

QTEST_MAIN(TestCloseQuestion)
#include "tst_closequestion.moc"
