// Quitting the editor asks about every open editor window with unsaved edits, as that
// window's own close asks: its answers save, discard or keep the window open.
#include "appfixtures.h"
#include "conversationeditor.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "questitemeditor.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers each question box with the next answer of its list, and records what it asked.
class BoxAnswers : public QObject
{
public:
    // Polling starts at construction, so the object must exist before the call that opens a box.
    // That call blocks in the box's own event loop, where the timer still fires.
    explicit BoxAnswers(QStringList answers)
        : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(5);
    }

    // One entry per box, added before its button is pressed, so the size is the number of
    // questions asked.
    QStringList asked; // "title | text"

private:
    // Runs every 5 ms and takes each box once: later ticks find it in m_answering and leave it
    // alone. The QPointer turns null when the box is destroyed, so a new box at the same address
    // still counts as new.
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_answering)
            return;
        m_answering = box;
        // The click waits for the next pass of the event loop, after poll() has returned. With the
        // box as context, the call is dropped if the box is destroyed first.
        QTimer::singleShot(0, box, [this, box] { answer(box); });
    }

    void answer(QMessageBox *box)
    {
        asked.append(box->windowTitle() + QLatin1String(" | ") + box->text());
        // A question beyond the end of the list is cancelled, so it is still recorded and shows up
        // in the count.
        const QString wanted =
            m_answers.isEmpty() ? QStringLiteral("cancel") : m_answers.takeFirst();
        // The button of that role, whatever its text.
        QList<QMessageBox::StandardButton> roles;
        if (wanted == QLatin1String("save"))
            roles = { QMessageBox::Save };
        else if (wanted == QLatin1String("discard"))
            roles = { QMessageBox::Discard, QMessageBox::Yes };
        else
            roles = { QMessageBox::Cancel };
        // Roles are tried in order: "discard" presses Discard if the box has it, otherwise Yes.
        for (QMessageBox::StandardButton role : roles) {
            if (QAbstractButton *button = box->button(role)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        // Without a matching button the box is still closed, or its event loop would hold the
        // test.
        box->reject();
    }

    QStringList m_answers;
    QTimer m_timer;
    QPointer<QMessageBox> m_answering;
};

} // namespace

// Each data row gets its own copy of the example packs and its own main window, so nothing a row
// saves reaches the next one.
class TestQuitting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quitAsksEachEditor_data();
    void quitAsksEachEditor();

private:
    // Valid only once init() has made m_work.
    QString examples() const { return m_work->path() + "/examples"; }
    QString story() const { return examples() + "/story"; }

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestQuitting::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestQuitting::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", examples() + "/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
    // Written before the window is made, and pointing at the copies, so a save never touches the
    // source tree.
    writeSettings({ { "duskwirelDir", story() }, { "activeScene", "dockside" } }, { examples() });
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    // The scene starts unmodified, so a question about it can only come from the row's own edit.
    QVERIFY(!m_window->isWindowModified());
}

void TestQuitting::cleanup()
{
    m_window.reset();
    resetWindowTestState();
}

void TestQuitting::quitAsksEachEditor_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("sceneEdited");
    QTest::addColumn<QStringList>("answers"); // one per question, in order
    // Compared exactly: a missing question fails the row as much as an extra one.
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<QString>("written"); // below the story pack; empty: nothing

    const QStringList none;
    QTest::newRow("conversation, cancel")
        << "conversation" << true << false << QStringList { "cancel" } << 1 << false << "";
    QTest::newRow("conversation, discard")
        << "conversation" << true << false << QStringList { "discard" } << 1 << true << "";
    // The file name follows the id typed in the test: harbour_talk becomes harbour_talk.convo.txt.
    QTest::newRow("conversation, save") << "conversation" << true << false << QStringList { "save" }
                                        << 1 << true << "data/convos/harbour_talk.convo.txt";
    // A new conversation is unsaved work until its first save, edited or not.
    QTest::newRow("new conversation, unchanged")
        << "conversation" << false << false << QStringList { "discard" } << 1 << true << "";
    QTest::newRow("quest item, cancel")
        << "quest item" << true << false << QStringList { "cancel" } << 1 << false << "";
    QTest::newRow("quest item, discard")
        << "quest item" << true << false << QStringList { "discard" } << 1 << true << "";
    // Unlike a new conversation, an untouched quest item closes without a question.
    QTest::newRow("quest item, unchanged")
        << "quest item" << false << false << none << 0 << true << "";
    // The scene is asked first: its answer loses nothing when the quit is cancelled later.
    QTest::newRow("scene discarded, conversation cancels")
        << "conversation" << true << true << QStringList { "discard", "cancel" } << 2 << false
        << "";
}

void TestQuitting::quitAsksEachEditor()
{
    QFETCH(QString, editor);
    QFETCH(bool, edited);
    QFETCH(bool, sceneEdited);
    QFETCH(QStringList, answers);
    QFETCH(int, questions);
    QFETCH(bool, quits);
    QFETCH(QString, written);

    // Quitting may delete the editor, and the QPointer then reads as null instead of dangling.
    QPointer<QWidget> window;
    if (editor == QLatin1String("conversation")) {
        {
            // The script is set up before the trigger because the name is asked for while the
            // trigger runs. Its scope ends before BoxAnswers starts.
            DialogScript named({ DialogScript::typeAndAccept("Quay Talk") });
            windowAction(*m_window, "actionNew_Conversation")->trigger();
        }
        auto *conversation = m_window->findChild<ConversationEditor *>();
        QVERIFY(conversation && conversation->isVisible());
        if (edited) {
            // The typed id replaces the present one, since all of it is selected first.
            auto *id = conversation->findChild<QLineEdit *>("idLineEdit");
            id->selectAll();
            QTest::keyClicks(id, "harbour_talk");
            QVERIFY(conversation->isModified());
        }
        window = conversation;
    } else {
        windowAction(*m_window, "actionNew_Quest_Item")->trigger();
        auto *item = m_window->findChild<QuestItemEditor *>();
        QVERIFY(item && item->isVisible());
        if (edited)
            QTest::keyClicks(item->findChild<QLineEdit *>("nameEdit"), "Harbour Pass");
        window = item;
    }
    if (sceneEdited) {
        editSceneSettings(m_window->getActiveScene(), [](SceneSettings &settings) {
            settings.sceneTitle = QStringLiteral("Edited");
        });
    }

    // Created only now, so that it records just the questions of the quit.
    BoxAnswers boxes(answers);
    // Returns after every box is answered, and gives false when the close was refused.
    QCOMPARE(m_window->close(), quits);
    // Carries out pending deleteLater() calls, as no event loop runs here to do so before the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(boxes.asked.size(), questions);
    // With several editors open, the question names the conversation it is about.
    if (editor == QLatin1String("conversation") && edited)
        QVERIFY2(boxes.asked.last().contains(QLatin1String("the conversation \"Quay Talk\"")),
                 qPrintable(boxes.asked.last()));
    QCOMPARE(m_window->isVisible(), !quits);
    // A window the quit kept open keeps its edits; the others are gone.
    QCOMPARE(window && window->isVisible(), !quits);
    // Only the row answering "discard", then "cancel" gets here: the scene must still be modified,
    // so the first answer alone dropped nothing.
    if (sceneEdited)
        QVERIFY(m_window->isWindowModified());
    // The copied pack holds one conversation, so an unchanged listing shows that cancel and
    // discard wrote no new file.
    const QStringList convos = QDir(story() + "/data/convos").entryList(QDir::Files);
    if (written.isEmpty())
        QCOMPARE(convos, QStringList { "dock_guard_greeting.convo.txt" });
    else
        QVERIFY2(QFileInfo::exists(story() + "/" + written), qPrintable(convos.join(", ")));
    // Holds for all rows, as none saves a quest item. The file listed comes with the example pack,
    // not from the typed "Harbour Pass".
    QCOMPARE(QDir(story() + "/data/items").entryList(QDir::Files),
             QStringList { "harbor_pass.item.txt" });
}

QTEST_MAIN(TestQuitting)
#include "tst_quitting.moc"
