// The content-pack properties dialog closed twice in a row (a double click on Cancel): the
// first answer stands, and the close that comes after it asks nothing.
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "dialogfixtures.h"
#include "mainwindow.h"
#include "projectpropertiesdialog.h"
#include "testfiles.h"

#include <memory>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// One test drives the real dialog through its static entry point, with handlers waiting for each
// modal window that opens. The outer handler edits a field and presses Cancel twice; an inner one,
// which arms itself again for each message box, answers Yes and records the question. What it
// recorded and the bytes of the project file are compared once the entry point has returned.
class TestPropertiesSecondClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void secondCancelAsksNothing();

private:
    QTemporaryDir m_home;
    QTemporaryDir m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestPropertiesSecondClose::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_work.isValid());
    useTemporaryHome(m_home.path());
}

void TestPropertiesSecondClose::cleanup()
{
    m_window.reset();
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestPropertiesSecondClose::secondCancelAsksNothing()
{
    const QString pack = m_work.path() + "/packs/Pack";
    writeFile(pack + "/project.cpack.txt",
              "project_id: \"pack0001\"\nproject_name: \"Harbour\"\nproject_version: \"3\"\n"
              "synopsis: \"Docks\"\nhas_story: true\n");
    writeFile(pack + "/data/stories/story.story.txt", "id: \"Docks\"\n");
    writeEditorSettings({ m_work.path() + "/packs" }, pack);
    m_window.reset(new MainWindow(QString()));
    // Read after the window is built, so that only what the dialog does can make a difference.
    const QByteArray before = readFile(pack + "/project.cpack.txt");

    QStringList questions;
    onNextModal([&](QWidget *dialog) {
        if (dialog->objectName() != QLatin1String("ProjectPropertiesDialog"))
            return false;
        // One typed character makes the form differ from the stored pack; without it Cancel would
        // have nothing to ask about.
        QTest::keyClicks(dialog->findChild<QLineEdit *>("projectBox0Name"), "!");
        QPushButton *cancel =
            dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel);
        // Every message box from here on is answered Yes (discard) and recorded.
        auto listening = std::make_shared<bool>(true);
        std::function<void()> answerNext = [&questions, listening, &answerNext] {
            onNextModal([&questions, listening, &answerNext](QWidget *modal) {
                // A handler may still be waiting when the outer one has ended. The flag is shared
                // and so still alive then, and it is tested first because answerNext, captured by
                // reference, is gone by that time.
                if (!*listening)
                    return true;
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (!box)
                    return false;
                questions.append(box->text());
                for (QAbstractButton *button : box->buttons()) {
                    if (button->text() == QLatin1String("&Yes")) {
                        // Armed again before the click, since a further box could open while the
                        // click is still being handled.
                        answerNext();
                        QTest::mouseClick(button, Qt::LeftButton);
                        return true;
                    }
                }
                box->reject();
                return true;
            });
        };
        answerNext();
        // A double click as the window system gives it: press, release, double click, release.
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The first question was answered while the click ran.
        QTest::mouseDClick(cancel, Qt::LeftButton);
        // A push button acts on release, so the second press counts only with this one.
        QTest::mouseRelease(cancel, Qt::LeftButton);
        // Gives a question that arrives through the event loop time to be recorded while the
        // handler still listens.
        QTest::qWait(100);
        *listening = false;
        // The qualified call goes past any override of done(), so a dialog that is still open ends
        // here without another question and the test cannot hang.
        if (dialog->isVisible())
            static_cast<QDialog *>(dialog)->QDialog::done(QDialog::Rejected);
        return true;
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties("pack0001"), 0);
    // A second question would make this list two entries long.
    QCOMPARE(questions, QStringList { "Are you sure you want to discard changes?" });
    QCOMPARE(readFile(pack + "/project.cpack.txt"), before);
}

QTEST_MAIN(TestPropertiesSecondClose)
#include "tst_propertiessecondclose.moc"
