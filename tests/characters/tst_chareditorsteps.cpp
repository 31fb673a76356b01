#include "characterinstancedocument.h"
#include "chareditor.h"
#include "charfixtures.h"
#include "chartemplatesave.h"
#include "dialogscript.h"
#include "documentchangebar.h"
#include "documentregistry.h"
#include "documentview.h"
#include "hiringfixture.h"
#include "mainwindow.h"
#include "openscenefile.h"
#include "propinstance.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedocument.h"

#include <google/protobuf/text_format.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

namespace {

const QString FileId = QStringLiteral("night_guard");

// What a field shows, as text.
QString shown(QWidget *widget)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        return QString::number(spin->value());
    if (auto *box = qobject_cast<QComboBox *>(widget))
        return box->currentText();
    if (auto *check = qobject_cast<QCheckBox *>(widget))
        return check->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    if (auto *list = qobject_cast<QListWidget *>(widget))
        return QString::number(list->count());
    return QStringLiteral("<?>");
}

ruravor::CharacterInstance readInstance(const QString &path)
{
    ruravor::CharacterInstance instance;
    if (!google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), &instance))
        qWarning() << "does not parse:" << path;
    return instance;
}

QString shownText(const google::protobuf::Message &message)
{
    return QString::fromUtf8(textOf(message));
}

// A check box's click on its box: a wide one's middle may lie past its text.
void toggle(QCheckBox *check)
{
    QVERIFY(check && check->isEnabled());
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(6, check->height() / 2));
}

void typeAtEnd(QLineEdit *line, const QString &text)
{
    line->setFocus();
    line->end(false);
    QTest::keyClicks(line, text);
}

} // namespace

// The character editor's edits as steps of its document's history: one for each edit made in
// a field, one for typing in one field in a row, the form shown again by Undo and Redo, and the
// file a save writes; the change-on-disk bar of a file's editor; recovered actors' editors open
// beside the window.
class TestCharEditorSteps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachEditIsOneStep_data();
    void eachEditIsOneStep();
    void typingRuns();
    void changedOnDiskBar_data();
    void changedOnDiskBar();
    void recoveredActorEditorsOpenTogether();
    void recoveredEditorOfAGoneActorKeepsItsEdits();

private:
    QString path() const { return m_fixture->story() + "/data/chars/night_guard.ch_inst.txt"; }
    // An editor over the file, beside the window, as the asset library opens one.
    std::unique_ptr<CharEditor> openFile();
    // Saves as a file's editor does, through the template dialog onto its own file; the titles
    // of the boxes that came.
    QStringList saveTemplate(CharEditor *editor);
    // A copy of an editor of the scene's actor that named its character so, kept as if the
    // editor had been killed, recovered as the window recovers it.
    bool reopenActorCopy(const char *name);

    QTemporaryDir m_home;
    std::unique_ptr<CharFixture> m_fixture;
};

void TestCharEditorSteps::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestCharEditorSteps::init()
{
    m_fixture.reset(new CharFixture);
    ruravor::CharacterInstance night;
    night.set_char_name("Night Guard");
    night.set_character_sheet_id("ganger");
    CharFixture::write(m_fixture->story(), "data/chars/night_guard.ch_inst.txt", night);
    m_fixture->openWindow();
}

void TestCharEditorSteps::cleanup()
{
    m_fixture.reset();
}

std::unique_ptr<CharEditor> TestCharEditorSteps::openFile()
{
    auto *document = new CharacterInstanceDocument;
    document->setPack(m_fixture->window()->getActiveProjectId());
    QString why;
    if (!document->load(path(), &why))
        qWarning() << why;
    auto editor =
        std::make_unique<CharEditor>(document, FileId, m_fixture->window(),
                                     m_fixture->window()->sceneDocument(), m_fixture->window());
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor.get()))
        qWarning() << "not shown";
    return editor;
}

QStringList TestCharEditorSteps::saveTemplate(CharEditor *editor)
{
    QStringList titles;
    bool ran = false;
    ModalDriver driver([&](QWidget *modal) {
        auto *dialog = qobject_cast<CharTemplateSave *>(modal);
        QVERIFY2(dialog, "the template dialog did not open");
        ran = true;
        titles = HiringFixture::pressOk(dialog);
    });
    click(child<QPushButton>(editor, "saveAsTemplateButton"));
    if (!ran)
        titles << "no template dialog";
    return titles;
}

bool TestCharEditorSteps::reopenActorCopy(const char *name)
{
    PropInstance *actor = m_fixture->actor();
    if (!actor)
        return false;
    CharacterInstanceDocument crashed;
    crashed.setPack(m_fixture->window()->getActiveProjectId());
    crashed.setActor(actor->instanceData()->character_instance(), *actor->instanceData(),
                     OpenSceneFile(m_fixture->window()->sceneDocument()));
    crashed.edit("Change Name",
                 [name](ruravor::CharacterInstance &content) { content.set_char_name(name); });
    RecoveryCopy copy;
    copy.kind = crashed.kind();
    copy.packId = crashed.packId();
    copy.parts = crashed.recovery()->takeSnapshot();
    const DocumentKind *kind = DocumentRegistry::instance()->kindOf(copy);
    QString why;
    if (!kind || !kind->reopen(copy, &why)) {
        qWarning() << "not reopened:" << why;
        return false;
    }
    return true;
}

void TestCharEditorSteps::eachEditIsOneStep_data()
{
    QTest::addColumn<QString>("field"); // the widget the edit is made in
    QTest::addColumn<QString>("view"); // the widget that shows the value
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("stored"); // a line of the document's text once it is made
    QTest::newRow("text, typed") << "characterNameLineEdit"
                                 << "characterNameLineEdit"
                                 << "Change Name"
                                 << "char_name: \"Night Guard Two\"";
    // The sheet's body is 3: typing 12 stores the difference.
    QTest::newRow("number, typed") << "bodySpinBox"
                                   << "bodySpinBox"
                                   << "Change Body"
                                   << "body: 9";
    QTest::newRow("choice") << "vulnerabilityFireComboBox"
                            << "vulnerabilityFireComboBox"
                            << "Change Fire"
                            << "fire: VulnerabilityLevel_Normal";
    QTest::newRow("check") << "fearlessCheckBox"
                           << "fearlessCheckBox"
                           << "Change Fearless"
                           << "is_fearless: 1";
    QTest::newRow("list") << "equipAdd"
                          << "equipList"
                          << "Change Equipment"
                          << "prefab_name: \"pistol\"";
}

void TestCharEditorSteps::eachEditIsOneStep()
{
    QFETCH(QString, field);
    QFETCH(QString, view);
    QFETCH(QString, step);
    QFETCH(QString, stored);
    std::unique_ptr<CharEditor> editor = openFile();
    QUndoStack *history = editor->document()->undoStack();
    QCOMPARE(history->count(), 0);
    auto *edited = child<QWidget>(editor.get(), field);
    auto *showing = child<QWidget>(editor.get(), view);
    QVERIFY(edited && showing);
    const QString before = shown(showing);
    const QString textBefore = shownText(editor->document()->content());
    QVERIFY(!textBefore.contains(stored));

    if (auto *line = qobject_cast<QLineEdit *>(edited)) {
        typeAtEnd(line, " Two");
    } else if (auto *spin = qobject_cast<QSpinBox *>(edited)) {
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, "12");
    } else if (auto *box = qobject_cast<QComboBox *>(edited)) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
    } else if (auto *check = qobject_cast<QCheckBox *>(edited)) {
        toggle(check);
    } else {
        chooseFromNextMenu({ "Generic Items", "Harbor Patrol Pistol" });
        click(qobject_cast<QAbstractButton *>(edited));
    }
    const QString after = shown(showing);
    QVERIFY(after != before);
    QCOMPARE(history->count(), 1);
    QCOMPARE(history->undoText(), step);
    QVERIFY(editor->hasChanges());
    QVERIFY(shownText(editor->document()->content()).contains(stored));

    // Undo and Redo show the document again.
    click(child<QToolButton>(editor.get(), "undoButton"));
    QCOMPARE(shown(showing), before);
    QCOMPARE(shownText(editor->document()->content()), textBefore);
    QCOMPARE(shownText(*editor->getCharacterInstance()), textBefore);
    QVERIFY(!editor->hasChanges());
    click(child<QToolButton>(editor.get(), "redoButton"));
    QCOMPARE(shown(showing), after);
    QCOMPARE(history->count(), 1);

    // The file holds the document as it was saved.
    QCOMPARE(saveTemplate(editor.get()), QStringList());
    QVERIFY(!editor->isVisible());
    const QString written = shownText(readInstance(path()));
    QVERIFY2(written.contains(stored), qPrintable(written));
    QCOMPARE(written, shownText(editor->document()->content()));
}

// Typing in one field is one step until an edit elsewhere, an undo or a redo; typed back to
// where it began, it is none.
void TestCharEditorSteps::typingRuns()
{
    std::unique_ptr<CharEditor> editor = openFile();
    QUndoStack *history = editor->document()->undoStack();
    auto *name = child<QLineEdit>(editor.get(), "characterNameLineEdit");
    auto *undo = child<QToolButton>(editor.get(), "undoButton");

    typeAtEnd(name, "X");
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(history->count(), 0);
    QVERIFY(!editor->hasChanges());

    typeAtEnd(name, " A");
    toggle(child<QCheckBox>(editor.get(), "fearlessCheckBox"));
    typeAtEnd(name, "B");
    QCOMPARE(history->count(), 3);
    click(undo);
    QCOMPARE(name->text(), QString("Night Guard A"));
    click(child<QToolButton>(editor.get(), "redoButton"));
    typeAtEnd(name, "C");
    QCOMPARE(history->count(), 4);
    click(undo);
    QCOMPARE(name->text(), QString("Night Guard AB"));
    while (history->canUndo())
        click(undo);
    QCOMPARE(name->text(), QString("Night Guard"));
    QVERIFY(!child<QCheckBox>(editor.get(), "fearlessCheckBox")->isChecked());
    QVERIFY(!editor->hasChanges());
}

void TestCharEditorSteps::changedOnDiskBar_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("keep mine") << "keepMineButton";
    QTest::newRow("reload") << "reloadButton";
}

// Another program changes the file while the editor holds edits: a bar says so, without a box.
void TestCharEditorSteps::changedOnDiskBar()
{
    QFETCH(QString, answer);
    std::unique_ptr<CharEditor> editor = openFile();
    auto *bar = editor->findChild<DocumentChangeBar *>("documentChangeBar");
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    auto *name = child<QLineEdit>(editor.get(), "characterNameLineEdit");
    typeAtEnd(name, " Mine");

    ruravor::CharacterInstance theirs = readInstance(path());
    theirs.set_char_name("Theirs");
    CharFixture::write(m_fixture->story(), "data/chars/night_guard.ch_inst.txt", theirs);
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->text(), QString("The file was changed on disk."));
    QVERIFY(editor->hasChanges());
    QCOMPARE(name->text(), QString("Night Guard Mine"));

    {
        // Reload asks first: the edits go.
        DialogScript question({ DialogScript::press("Reload") });
        click(child<QPushButton>(bar, answer));
        QCOMPARE(question.shown(), answer == "reloadButton" ? 1 : 0);
    }
    QVERIFY(!bar->isVisible());
    if (answer == "keepMineButton") {
        QCOMPARE(name->text(), QString("Night Guard Mine"));
        QVERIFY(editor->hasChanges());
        // Kept: the save writes over the other program's change without asking.
        QCOMPARE(saveTemplate(editor.get()), QStringList());
        QCOMPARE(readInstance(path()).char_name(), "Night Guard Mine");
        return;
    }
    QCOMPARE(name->text(), QString("Theirs"));
    QVERIFY(!editor->hasChanges());
    QCOMPARE(editor->document()->undoStack()->undoText(), QString("Reload from Disk"));
    QCOMPARE(readInstance(path()).char_name(), "Theirs");
    // The form goes on over what was read.
    const int steps = editor->document()->undoStack()->count();
    typeAtEnd(name, "!");
    QCOMPARE(editor->document()->undoStack()->count(), steps + 1);
    QCOMPARE(editor->document()->content().char_name(), "Theirs!");
}

// Two copies of an actor's editor come back in two editors beside the window at once; each
// takes edits while the other is open, and Save takes its character into the scene.
void TestCharEditorSteps::recoveredActorEditorsOpenTogether()
{
    for (const char *name : { "Night Watch", "Dawn Watch" })
        QVERIFY(reopenActorCopy(name));
    QVERIFY(!QApplication::activeModalWidget());
    const QList<CharEditor *> editors = m_fixture->window()->findChildren<CharEditor *>();
    QCOMPARE(editors.size(), 2);
    QStringList names;
    for (CharEditor *editor : editors) {
        QVERIFY(editor->isVisible() && !editor->isModal());
        QVERIFY(editor->hasChanges());
        // An actor's character has no file of its own to be told about (its sheets have).
        QVERIFY(DocumentView::of(editor) && !DocumentView::of(editor)->bar());
        auto *name = child<QLineEdit>(editor, "characterNameLineEdit");
        names << name->text();
        const int steps = editor->document()->undoStack()->count();
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        // The randomizer of the actor hides the name: a check box takes the edit.
        toggle(child<QCheckBox>(editor, "strictCheckBox"));
        QCOMPARE(editor->document()->undoStack()->count(), steps + 1);
    }
    names.sort();
    QCOMPARE(names, QStringList({ "Dawn Watch", "Night Watch" }));

    // Saved, the first goes into the scene as one step; the other stays open with its edits.
    const int sceneSteps = m_fixture->undoStack()->count();
    const QPointer<CharEditor> first = editors.first();
    const std::string firstName = first->document()->content().char_name();
    click(child<QDialogButtonBox>(first, "buttonBox")->button(QDialogButtonBox::Save));
    QTRY_VERIFY(!first);
    QCOMPARE(m_fixture->undoStack()->count(), sceneSteps + 1);
    QCOMPARE(m_fixture->actorInstance()->char_name(), firstName);
    QVERIFY(m_fixture->actorInstance()->character_mod().stats().is_strict() >= 1);
    // Closing the window closes the other first: its Save puts the character into the scene
    // before the window asks about the scene, and Cancel there keeps both.
    CharEditor *second = editors.last();
    QVERIFY(second->isVisible());
    const std::string secondName = second->document()->content().char_name();
    {
        ModalSteps answers(
            { ModalSteps::press(QMessageBox::Save), ModalSteps::press(QMessageBox::Cancel) });
        QVERIFY(!m_fixture->window()->close());
        // Both questions are the document controller's.
        QCOMPARE(answers.titles(), QStringList({ "Confirm Discard", "Confirm Discard" }));
    }
    QVERIFY(m_fixture->window()->isVisible());
    QTRY_VERIFY(m_fixture->window()->findChildren<CharEditor *>().isEmpty());
    QCOMPARE(m_fixture->undoStack()->count(), sceneSteps + 2);
    QCOMPARE(m_fixture->actorInstance()->char_name(), secondName);
    QVERIFY(m_fixture->window()->isWindowModified());
}

// Another scene opened meanwhile: Save puts nothing into it and says so, and the editor stays
// open with its edits.
void TestCharEditorSteps::recoveredEditorOfAGoneActorKeepsItsEdits()
{
    QVERIFY(reopenActorCopy("Night Watch"));
    auto *editor = m_fixture->window()->findChild<CharEditor *>();
    QVERIFY(editor && editor->isVisible());
    m_fixture->window()->getActiveScene()->newScene();
    const int sceneSteps = m_fixture->undoStack()->count();
    {
        ModalSteps answers({ ModalSteps::press(QMessageBox::Ok) });
        click(child<QDialogButtonBox>(editor, "buttonBox")->button(QDialogButtonBox::Save));
        QCOMPARE(answers.titles(), QStringList { "Character Not Applied" });
    }
    QVERIFY(editor->isVisible());
    QVERIFY(editor->hasChanges());
    QCOMPARE(child<QLineEdit>(editor, "characterNameLineEdit")->text(), QString("Night Watch"));
    QCOMPARE(m_fixture->undoStack()->count(), sceneSteps);
    {
        ModalSteps discard({ ModalSteps::press(QMessageBox::Discard) });
        editor->reject();
        QCOMPARE(discard.titles(), QStringList { "Confirm Discard" });
    }
    QTRY_VERIFY(!m_fixture->window()->findChild<CharEditor *>());
}

QTEST_MAIN(TestCharEditorSteps)
#include "tst_chareditorsteps.moc"
