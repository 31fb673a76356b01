// The content-pack properties dialog: the discard question, the story variables, the story
// settings, preview images and how the two files are written.
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "dialogfixtures.h"
#include "mainwindow.h"
#include "projectpropertiesdialog.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// openWindow writes this as the project_id, and the tests pass the same value to
// editContentPackProperties, so the two have to stay equal for the dialog to find the pack.
const QString PackId = QStringLiteral("pack0001");

// Searches the whole widget tree below parent for a match of both type and objectName, and gives
// null when either differs. Callers use the result unchecked, so the names in the tests must
// follow the dialog's own.
template<typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Finds the button by its standard role, so the label's wording does not matter. The click is
// handled within this call, so the answer to a box it may open has to be set up beforehand.
void clickButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(which), Qt::LeftButton);
}

// Answers the next properties dialog with the given steps.
void answerProperties(std::function<void(QWidget *)> steps)
{
    // The steps are only stored here and run once the dialog is up, so this comes before the call
    // that opens it. A modal with another object name is turned down with false and the steps are
    // not run on it.
    onNextModal([steps](QWidget *modal) {
        if (modal->objectName() != QLatin1String("ProjectPropertiesDialog"))
            return false;
        // The steps usually end by closing the dialog, which may delete it; the QPointer then
        // turns null instead of dangling. The qualified QDialog::done below is not dispatched
        // virtually, so no override of done gets to run.
        QPointer<QWidget> dialog = modal;
        steps(modal);
        // A failed check inside the steps leaves the dialog open: close it without asking.
        if (dialog && dialog->isVisible())
            static_cast<QDialog *>(dialog.data())->QDialog::done(QDialog::Rejected);
        return true;
    });
}

// Keeps the order of the file and does not sort, so a comparison with this list also checks the
// order in which the variables were saved.
QStringList variableNames(const ruravor::StoryDef &story)
{
    QStringList names;
    for (const ruravor::TsParam &param : story.variables())
        names.append(QString::fromStdString(param.name()));
    return names;
}

// Reads column 0, the name, from the top row down as the view's model presents it, so the result
// shows the sorting as well as the names.
QStringList tableNames(QWidget *dialog)
{
    const QAbstractItemModel *model = child<QTableView>(dialog, "variablesTable")->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    return names;
}

// Gives a name or value cell a new text through its editor, as typing would.
void editCell(QWidget *dialog, int row, int column, const QString &text)
{
    auto *table = child<QTableView>(dialog, "variablesTable");
    // Lets the previous editor go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Follows an explicit flush because processEvents alone does not deliver deferred deletions in
    // a plain local loop like this one; an old editor could otherwise still be around when the
    // next one opens.
    QCoreApplication::processEvents();
    // The row counts at the moment of the call. A rename can move a variable to another row, so a
    // caller has to work out the row again after each name edit.
    const QModelIndex index = table->model()->index(row, column);
    table->setCurrentIndex(index);
    table->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(index));
    // A failed check here returns from editCell only, not from the calling test. The remaining
    // steps still run, with the failure already recorded.
    QVERIFY(editor);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from a queued call.
    QCoreApplication::processEvents();
}

// Sets no default value; a test that needs one adds it afterwards through mutable_defaultvalue.
// The type is given by name, such as "int" or "float".
void addVariable(ruravor::StoryDef &story, const char *name, const char *type)
{
    ruravor::TsParam *param = story.add_variables();
    param->set_name(name);
    param->set_typename_(type);
}

} // namespace

// Each test writes a pack and opens it with openWindow, queues its answers, and then calls
// editContentPackProperties, which runs the dialog modally while those answers drive it. The
// answers therefore have to be queued before the call. In these tests the call gives 1 after Ok
// and 0 after Cancel or an unreadable story. What was saved is then checked on disk, and renames
// of variables through m_renames, which a hook fills.
class TestProjectPropertiesDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cancelAsksOnlyAfterEdits();
    void variablesSortedRenamedAndRemoved();
    void refusedVariableNameStaysTyped_data();
    void refusedVariableNameStaysTyped();
    void floatValuesKeepTheirPrecision();
    void readOnlyPackWritesNothing();
    void binaryPackWritesBinaryStory();
    void dataOnlyKeepsTheStoryFile();
    void storyFileProblems();
    void failedStorySaveKeepsTheTwin();
    void previewImages_data();
    void previewImages();
    void storySettings();
    void longTitleKeptWhole();

private:
    // Relative to the current test's own folder, so it is usable only between init and the next
    // init.
    QString path(const QString &relative) const { return m_work->path() + '/' + relative; }
    QString pack() const { return path("packs/Pack"); }
    // The pack with the story given (none: a data-only pack), opened in a new window.
    MainWindow *openWindow(const ruravor::StoryDef *story, bool binary = false,
                           const char *projectExtra = "",
                           const QByteArray &synopsis = QByteArrayLiteral("Docks"));

    // Shared by the whole run, unlike m_work, and set as the home before the first window is made.
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    // Owns the window that openWindow hands out; cleanup destroys it while m_work, the folder with
    // its pack, still exists.
    QScopedPointer<MainWindow> m_window;
    // One { from, to } pair for each rename the hook was called with, in the order of the calls.
    QList<QStringList> m_renames;
};

void TestProjectPropertiesDialog::initTestCase()
{
    // A folder that could not be created has an empty path, which must not become the home. A
    // failure here keeps Qt Test from running any of the tests.
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestProjectPropertiesDialog::init()
{
    // Deletes the previous test's folder with its files, which is possible because cleanup has
    // already closed the window that had the pack open.
    m_work.reset(new QTemporaryDir);
    m_renames.clear();
}

void TestProjectPropertiesDialog::cleanup()
{
    // The window goes first, so whatever it does while closing still finds the hooks and the
    // registry in place. Qt Test calls cleanup after a failed test too, so nothing carries over to
    // the next one.
    m_window.reset();
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

// The returned pointer is borrowed: m_window owns the window, and it lives until cleanup or the
// next openWindow.
MainWindow *TestProjectPropertiesDialog::openWindow(const ruravor::StoryDef *story, bool binary,
                                                    const char *projectExtra,
                                                    const QByteArray &synopsis)
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::darkRed);
    picture.save(path("packs/Pack/userDefault.png"));
    picture.fill(Qt::darkGreen);
    picture.save(path("packs/Pack/preview.png"));
    // synopsis goes between the quotes unescaped, so it must hold no quote or backslash.
    // projectExtra is appended as raw text-format lines and has to bring its own line ends.
    const QByteArray project = "project_id: \"" + PackId.toUtf8()
        + "\"\nproject_name: \"Harbour\"\nproject_version: \"3\"\nsynopsis: \"" + synopsis + "\"\n"
        + (story ? "has_story: true\n" : "") + projectExtra;
    // Parsing the same text into a message gives a binary pack the same fields as a text one,
    // without describing the project twice.
    ruravor::ProjectDef def;
    google::protobuf::TextFormat::ParseFromString(project.toStdString(), &def);
    const QString suffix = binary ? QStringLiteral(".bytes") : QStringLiteral(".txt");
    // The "# kept" line is a text-format comment, which parsing and printing again would drop. A
    // test that compares bytes therefore notices a rewrite even when the values stayed the same.
    writeFile(pack() + "/project.cpack" + suffix,
              binary ? QByteArray::fromStdString(def.SerializeAsString()) : "# kept\n" + project);
    if (story)
        writeFile(pack() + "/data/stories/story.story" + suffix,
                  binary ? QByteArray::fromStdString(story->SerializeAsString())
                         : "# kept\n" + textOf(*story));
    // Has to be on disk before the window is constructed on the next line: the pack is named only
    // in these settings, and nothing here opens it explicitly.
    writeEditorSettings({ path("packs") }, pack());
    m_window.reset(new MainWindow(QString()));
    // Installed after the window, which puts its own scene hook in place as it is made.
    ContentPackDialogHooks::renameReferences = [this](int kind, const QString &from,
                                                      const QString &to) {
        // A mismatch returns from the lambda, so such a call fails the test and is also left out
        // of m_renames.
        QCOMPARE(kind, 31);
        m_renames.append({ from, to });
    };
    return m_window.get();
}

// Two rounds on the same pack: Cancel on an untouched dialog, with no answer prepared for a
// question, and Cancel after typing, where the question is first declined and then confirmed.
void TestProjectPropertiesDialog::cancelAsksOnlyAfterEdits()
{
    ruravor::StoryDef story;
    story.set_id("Docks");
    openWindow(&story);
    const QByteArray before = readFile(pack() + "/project.cpack.txt");

    answerProperties([](QWidget *dialog) { clickButton(dialog, QDialogButtonBox::Cancel); });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 0);

    QStringList questions;
    answerProperties([&](QWidget *dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "projectBox0Name"), QStringLiteral("!"));
        QString text;
        // Set up before the click that brings the question. The QTRY check after the click allows
        // for the box being answered a little later.
        answerMessageBox(QStringLiteral("&Cancel"), &text);
        clickButton(dialog, QDialogButtonBox::Cancel);
        QTRY_VERIFY(!text.isEmpty());
        questions.append(text);
        // Declining the question must leave the dialog open with the typed text: "Harbour" with
        // "!" added, not the stored name.
        QVERIFY(dialog->isVisible());
        QCOMPARE(child<QLineEdit>(dialog, "projectBox0Name")->text(), QStringLiteral("Harbour!"));
        // This time the question is confirmed, so the dialog closes and the call below returns 0
        // with the project file untouched.
        answerMessageBox(QStringLiteral("&Yes"));
        clickButton(dialog, QDialogButtonBox::Cancel);
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 0);
    QCOMPARE(questions, QStringList { "Are you sure you want to discard changes?" });
    QCOMPARE(readFile(pack() + "/project.cpack.txt"), before);
}

void TestProjectPropertiesDialog::variablesSortedRenamedAndRemoved()
{
    ruravor::StoryDef story;
    story.set_id("Docks");
    for (const char *name : { "b", "A", "c" })
        addVariable(story, name, "int");
    openWindow(&story);

    answerProperties([&](QWidget *dialog) {
        // The story holds b, A, c in that order; the table shows them sorted by name.
        QCOMPARE(tableNames(dialog), QStringList({ "A", "b", "c" }));
        // b to d and on to e: one chain of names; then A to x, which sorts it to the middle
        // with the selection, so Remove takes x and not the row A stood in.
        editCell(dialog, 1, 0, QStringLiteral("d"));
        // Renamed to d, the variable sorts after c and now stands in row 2, so the second rename
        // addresses row 2 and not row 1.
        editCell(dialog, 2, 0, QStringLiteral("e"));
        QCOMPARE(tableNames(dialog), QStringList({ "A", "c", "e" }));
        editCell(dialog, 0, 0, QStringLiteral("x"));
        QCOMPARE(tableNames(dialog), QStringList({ "c", "e", "x" }));
        // No row is selected again before this click. Renaming took x from row 0 to row 2; a
        // Remove that still went by row 0 would take c and leave e and x.
        QTest::mouseClick(child<QToolButton>(dialog, "removeVariableBtn"), Qt::LeftButton);
        QCOMPARE(tableNames(dialog), QStringList({ "c", "e" }));
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 1);
    QCOMPARE(variableNames(readStory(pack() + "/data/stories/story.story.txt")),
             QStringList({ "c", "e" }));
    // Every step of the chain is reported, b to d and then d to e, not one rename from b to e. The
    // rename of A to x is reported as well, although x was removed before Ok.
    QCOMPARE(m_renames, QList<QStringList>({ { "b", "d" }, { "d", "e" }, { "A", "x" } }));
}

void TestProjectPropertiesDialog::refusedVariableNameStaysTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    // The reasons are fragments looked for inside the editor's tooltip, so the rest of its wording
    // can change without breaking a row.
    const QString characters = QStringLiteral("only letters, digits");
    QTest::newRow("spaces") << "pier open" << characters;
    QTest::newRow("punctuation") << "pier!" << characters;
    QTest::newRow("quote") << "pier\"open" << characters;
    QTest::newRow("empty") << ""
                           << "needs a name";
    // The other variable of the story already has this name.
    QTest::newRow("taken") << "harbour"
                           << "already";
}

// A story variable's name typed in its row follows the rule its rename follows: Return keeps a
// refused name typed, with its reason, and the row and the story keep the old name.
void TestProjectPropertiesDialog::refusedVariableNameStaysTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    ruravor::StoryDef story;
    story.set_id("Docks");
    addVariable(story, "pier", "int");
    addVariable(story, "harbour", "int");
    openWindow(&story);
    const QByteArray before = readFile(pack() + "/data/stories/story.story.txt");

    answerProperties([&](QWidget *dialog) {
        auto *table = child<QTableView>(dialog, "variablesTable");
        // pier was added first, but the table sorts harbour above it, which puts pier in row 1.
        const QModelIndex index = table->model()->index(1, 0);
        QCOMPARE(index.data().toString(), QStringLiteral("pier"));
        table->setCurrentIndex(index);
        table->edit(index);
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(index));
        QVERIFY(editor);
        // The field is cleared by keys first because the "empty" row types nothing; without this
        // the old name would stay in the editor and be accepted.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // The same editor still sitting on the cell shows that Return neither committed the text
        // nor closed the editor.
        QCOMPARE(table->indexWidget(index), editor);
        QCOMPARE(editor->text(), typed);
        QVERIFY2(editor->toolTip().contains(reason), qPrintable(editor->toolTip()));
        // Escape drops the refused text, so that Ok is clicked with no editor open and the table
        // is back to the stored names.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(tableNames(dialog), QStringList({ "harbour", "pier" }));
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    ProjectPropertiesDialog::editContentPackProperties(PackId);
    QVERIFY(m_renames.isEmpty());
    // The bytes include the "# kept" line, so this also rules out a rewrite of the story with
    // equal values.
    QCOMPARE(readFile(pack() + "/data/stories/story.story.txt"), before);
}

// The names are already in alphabetical order, so table rows 0 to 2 match variables 0 to 2 of the
// story, both in the dialog and in the saved file.
void TestProjectPropertiesDialog::floatValuesKeepTheirPrecision()
{
    ruravor::StoryDef story;
    story.set_id("Docks");
    addVariable(story, "exact", "float");
    story.mutable_variables(0)->mutable_defaultvalue()->set_float_value(0.125f);
    addVariable(story, "typed", "float");
    addVariable(story, "wrong", "float");
    story.mutable_variables(2)->mutable_defaultvalue()->set_float_value(1.5f);
    openWindow(&story);

    answerProperties([&](QWidget *dialog) {
        auto *table = child<QTableView>(dialog, "variablesTable");
        // 0.125 is exactly representable as a float, so equality is a fair check. Held to two
        // decimals it would not survive, and the 0.0025 typed below would turn into 0.
        editCell(dialog, 0, 1, QStringLiteral("0.125"));
        QCOMPARE(table->model()->index(0, 1).data().toFloat(), 0.125f);
        editCell(dialog, 1, 1, QStringLiteral("2.5e-3"));
        // Text that is no number is not taken: the cell keeps 1.5 instead of falling to 0.
        editCell(dialog, 2, 1, QStringLiteral("abc"));
        QCOMPARE(table->model()->index(2, 1).data().toFloat(), 1.5f);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 1);
    const ruravor::StoryDef saved = readStory(pack() + "/data/stories/story.story.txt");
    QCOMPARE(saved.variables(0).defaultvalue().float_value(), 0.125f);
    QCOMPARE(saved.variables(1).defaultvalue().float_value(), 0.0025f);
    QCOMPARE(saved.variables(2).defaultvalue().float_value(), 1.5f);
}

// Ok still returns 1 for a read-only pack. The list of files shows that none was added or removed,
// and the project's bytes that it was not rewritten.
void TestProjectPropertiesDialog::readOnlyPackWritesNothing()
{
    ruravor::StoryDef story;
    story.set_id("Docks");
    openWindow(&story, false, "read_only: true\n");
    const QStringList before = fileTree(pack());
    const QByteArray project = readFile(pack() + "/project.cpack.txt");
    answerProperties([](QWidget *dialog) {
        QVERIFY(!child<QWidget>(dialog, "infoFrame")->isEnabled());
        QVERIFY(!child<QWidget>(dialog, "storyDataFrame")->isEnabled());
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 1);
    QCOMPARE(readFile(pack() + "/project.cpack.txt"), project);
    QCOMPARE(fileTree(pack()), before);
}

void TestProjectPropertiesDialog::binaryPackWritesBinaryStory()
{
    ruravor::StoryDef story;
    story.set_id("Docks");
    openWindow(&story, true);
    // A text story beside the binary one, written only after the window has opened the pack.
    // Saving has to write the .bytes file and remove this one, so that a single story file
    // remains.
    writeFile(pack() + "/data/stories/story.story.txt", "id: \"stale twin\"\n");
    answerProperties([](QWidget *dialog) {
        // Changes a value of the story itself, so that there is something to save in the story
        // file and not just in the project.
        child<QSpinBox>(dialog, "karmaSpinBox")->setValue(200);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 1);
    ruravor::StoryDef saved;
    // Parsed as binary directly, which shows the format of the content as well as the name of the
    // file.
    QVERIFY(
        saved.ParseFromString(readFile(pack() + "/data/stories/story.story.bytes").toStdString()));
    QCOMPARE(saved.storykarmalevel(), 200);
    QVERIFY(!QFile::exists(pack() + "/data/stories/story.story.txt"));
    QVERIFY(!QFile::exists(pack() + "/project.cpack.txt"));
}

void TestProjectPropertiesDialog::longTitleKeptWhole()
{
    // Typed titles are held to 50 characters; a stored longer one is shown and kept whole,
    // and names the story whole as the title does.
    const QString title =
        QStringLiteral("A Night at the Docks, with a Guard who Never Sleeps on Duty");
    // Keeps the test meaningful if the title is ever edited: at 50 characters or fewer it would
    // not go past the limit for typed titles.
    QVERIFY(title.size() > 50);
    ruravor::StoryDef story;
    story.set_id("Docks");
    openWindow(&story, false, "", title.toUtf8());
    answerProperties([&](QWidget *dialog) {
        auto *field = child<QLineEdit>(dialog, "projectBox3Synopsis");
        QCOMPARE(field->text(), title);
        child<QSpinBox>(dialog, "karmaSpinBox")->setValue(200);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 1);
    QCOMPARE(QString::fromStdString(readProject(pack()).synopsis()), title);
    const ruravor::StoryDef saved = readStory(pack() + "/data/stories/story.story.txt");
    // The story was written with the id "Docks"; saving replaces it with the whole title of 59
    // characters, not one cut at 50.
    QCOMPARE(QString::fromStdString(saved.id()), title);
    QCOMPARE(saved.storykarmalevel(), 200);

    // A title typed anew is held to the longer of 50 and the stored one.
    answerProperties([&](QWidget *dialog) {
        auto *field = child<QLineEdit>(dialog, "projectBox3Synopsis");
        field->selectAll();
        // Sent as key presses so that the field's length limit applies: of the 100 characters
        // typed, 59 stay, the length of the stored title, since that is more than 50.
        QTest::keyClicks(field, QString(100, QLatin1Char('t')));
        QCOMPARE(field->text().size(), title.size());
        // The title was changed, so Cancel asks whether to discard; without this answer the dialog
        // would stay open.
        answerMessageBox(QStringLiteral("&Yes"));
        clickButton(dialog, QDialogButtonBox::Cancel);
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 0);
}

void TestProjectPropertiesDialog::dataOnlyKeepsTheStoryFile()
{
    ruravor::StoryDef story;
    story.set_id("Docks");
    story.set_description("Keep me");
    openWindow(&story);
    const QByteArray storyBytes = readFile(pack() + "/data/stories/story.story.txt");
    answerProperties([](QWidget *dialog) {
        // The pack starts with has_story set, so this click turns the story off and disables its
        // settings.
        child<QCheckBox>(dialog, "storyTypeCheckBox")->click();
        QVERIFY(!child<QWidget>(dialog, "storyDataFrame")->isEnabled());
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 1);
    QVERIFY(!readProject(pack()).has_story());
    // The window's project in memory has to agree with the file, or the pack would still count as
    // having a story until it is opened again.
    QVERIFY(!m_window->getActiveProjectDef()->has_story());
    QCOMPARE(readFile(pack() + "/data/stories/story.story.txt"), storyBytes);
}

void TestProjectPropertiesDialog::storyFileProblems()
{
    // A story that does not parse: a warning, no dialog, the file as it was.
    ruravor::StoryDef story;
    story.set_id("Docks");
    openWindow(&story);
    const QString storyPath = pack() + "/data/stories/story.story.txt";
    // The pack was opened with a good story and the file is broken only now, so it is the dialog's
    // own reading that meets the error. A string value in text format needs quotes, which oops
    // lacks.
    writeFile(storyPath, "id: \"Docks\"\nstartScene: oops\n");
    QString warning;
    answerMessageBox(QStringLiteral("&OK"), &warning);
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 0);
    QVERIFY2(warning.contains(QStringLiteral("could not be read")), qPrintable(warning));
    QCOMPARE(readFile(storyPath), QByteArray("id: \"Docks\"\nstartScene: oops\n"));

    // A missing story: a warning, then a new story named after the title.
    QVERIFY(QFile::remove(storyPath));
    warning.clear();
    // The warning comes before the properties dialog, so the dialog's answer is queued from inside
    // the warning's handler, once the box has been accepted.
    onNextModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        warning = box->text();
        box->accept();
        answerProperties([](QWidget *dialog) {
            // Gives the new story a setting that differs from its default, so the saved file can
            // be told from an empty one.
            child<QCheckBox>(dialog, "chargenCheckBox")->click();
            clickButton(dialog, QDialogButtonBox::Ok);
        });
        return true;
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 1);
    QVERIFY2(warning.contains(QStringLiteral("does not exist")), qPrintable(warning));
    const ruravor::StoryDef saved = readStory(storyPath);
    // No story file was left to take an id from; "Docks" is the synopsis that openWindow wrote
    // into the project.
    QCOMPARE(saved.id(), "Docks");
    QVERIFY(saved.allowcharactergen());
}

void TestProjectPropertiesDialog::failedStorySaveKeepsTheTwin()
{
    // A folder where the text story belongs makes its save fail.
    ruravor::StoryDef story;
    story.set_id("Docks");
    openWindow(&story);
    QVERIFY(QFile::remove(pack() + "/data/stories/story.story.txt"));
    QVERIFY(QDir().mkpath(pack() + "/data/stories/story.story.txt"));
    writeFile(pack() + "/data/stories/story.story.bytes", "twin");
    QStringList warnings;
    // Three modals follow one another: a box about the story, the properties dialog, and the box
    // for the failed save. Each handler queues the next one's answer before that modal can appear.
    onNextModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        box->accept();
        answerProperties([&](QWidget *dialog) {
            child<QCheckBox>(dialog, "chargenCheckBox")->click();
            onNextModal([&](QWidget *second) {
                auto *failure = qobject_cast<QMessageBox *>(second);
                if (!failure)
                    return false;
                warnings.append(failure->text());
                failure->accept();
                return true;
            });
            clickButton(dialog, QDialogButtonBox::Ok);
        });
        return true;
    });
    // The dialog counts as accepted even though the story could not be saved; the failure is told
    // by the warning alone.
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 1);
    // Waits, because the failure box may appear only after the dialog's call has returned.
    // warnings is captured by reference and has to outlive that wait.
    QTRY_COMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QStringLiteral("story.story.txt")),
             qPrintable(warnings.first()));
    // The other format's file may go only once the new one is written, as in
    // binaryPackWritesBinaryStory. After a failed save it is still there, byte for byte.
    QCOMPARE(readFile(pack() + "/data/stories/story.story.bytes"), QByteArray("twin"));
    QVERIFY(m_renames.isEmpty());
}

void TestProjectPropertiesDialog::previewImages_data()
{
    QTest::addColumn<QString>("previewField"); // preview_image in the project file
    QTest::addColumn<QString>("picked"); // the chosen file ("" keeps the shown one)
    QTest::addColumn<QString>("expected"); // the file that preview.png then equals
    QTest::addColumn<bool>("warned");

    QTest::newRow("unset shows the default") << ""
                                             << ""
                                             << "packs/Pack/userDefault.png" << false;
    // Counted from packs/Pack, this leads to the outside.png that previewImages saves in the work
    // folder. The file does exist, so it is its place outside the pack that rules it out.
    QTest::newRow("a path out of the pack reads as unset") << "../../outside"
                                                           << ""
                                                           << "packs/Pack/userDefault.png" << false;
    QTest::newRow("chosen image") << "preview"
                                  << "chosen.png"
                                  << "chosen.png" << false;
    // Both spellings name one file, though as strings they differ, so the picture chosen is the
    // very file that a copy would overwrite.
    QTest::newRow("own preview under another spelling") << "preview"
                                                        << "packs/Pack/./preview.png"
                                                        << "packs/Pack/preview.png" << false;
    // The test never creates missing.png, so copying it fails. The old preview must survive that,
    // and a warning must be shown.
    QTest::newRow("failed copy keeps the old preview") << "preview"
                                                       << "missing.png"
                                                       << "packs/Pack/preview.png" << true;
}

void TestProjectPropertiesDialog::previewImages()
{
    QFETCH(QString, previewField);
    QFETCH(QString, picked);
    QFETCH(QString, expected);
    QFETCH(bool, warned);

    QImage picture(5, 5, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(path("outside.png")));
    picture.fill(Qt::blue);
    QVERIFY(picture.save(path("chosen.png")));
    // An empty field leaves the line out altogether, so the project has preview_image unset rather
    // than set to an empty string.
    const QByteArray extra = previewField.isEmpty()
        ? QByteArray()
        : "preview_image: \"" + previewField.toUtf8() + "\"\n";
    openWindow(nullptr, false, extra.constData());
    // Read before the dialog runs, since in some rows the expected file is preview.png itself,
    // which saving could change.
    const QByteArray expectedBytes = readFile(path(expected));
    ContentPackDialogHooks::pickFile = [&](QWidget *, const QString &, const QString &,
                                           const QString &) { return path(picked); };
    QString warning;
    answerProperties([&](QWidget *dialog) {
        if (!picked.isEmpty())
            QTest::mouseClick(child<QToolButton>(dialog, "imageSelectBtn"), Qt::LeftButton);
        // Gives each row an edit to save, including those that pick no image and would otherwise
        // leave the dialog untouched.
        QTest::keyClicks(child<QLineEdit>(dialog, "projectBox1Author"), QStringLiteral("Ann"));
        if (warned)
            answerMessageBox(QStringLiteral("&OK"), &warning);
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 1);
    QCOMPARE(readFile(pack() + "/preview.png"), expectedBytes);
    // The field names the image without its extension, and it ends as "preview" even where it was
    // unset or pointed elsewhere.
    QCOMPARE(readProject(pack()).preview_image(), "preview");
    QCOMPARE(!warning.isEmpty(), warned);
}

void TestProjectPropertiesDialog::storySettings()
{
    ruravor::StoryDef story;
    story.set_id("Docks");
    story.set_allowcharacterimport(false);
    story.set_allowimportedequipment(true);
    openWindow(&story);
    writeFile(pack() + "/data/scenes/Zeta.qvt.txt", "");
    writeFile(pack() + "/data/scenes/Alpha.qvt.txt", "");
    writeFile(pack() + "/data/scenes/act1.docks.qvt.txt", "");
    // The scene files were added behind the window's back after it had opened the pack, so it has
    // to read the folder again before the dialog can list them.
    m_window->reloadProjectData();
    // Answers only a request with the expected caption, folder and filter; any other gets an empty
    // ProjectFile, and the check of the character's name then fails. The upper-case extension
    // shows that ".TXT" is cut off as ".txt" would be.
    ContentPackDialogHooks::pickContentFile = [](QWidget *, const QString &caption,
                                                 const QString &folder, const QString &filter,
                                                 const QString &) {
        ProjectFile file;
        if (caption == QLatin1String("Select Character") && folder == QLatin1String("/data/chars")
            && filter == QLatin1String("*.ch_inst*"))
            file.path = QStringLiteral("/p/data/chars/hero.ch_inst.TXT");
        return file;
    };
    answerProperties([](QWidget *dialog) {
        // No start scene yet: the first scene of the pack becomes it.
        auto *scenes = child<QComboBox>(dialog, "startSceneComboBox");
        // Each scene under its whole name before ".qvt", never the text up to its first dot.
        QStringList names;
        for (int i = 0; i < scenes->count(); ++i)
            names << scenes->itemText(i);
        // Capitals sort before small letters here, which puts act1.docks after Zeta.
        QCOMPARE(names, QStringList({ "Alpha", "Zeta", "act1.docks" }));
        QCOMPARE(scenes->currentText(), QStringLiteral("Alpha"));
        auto *import = child<QCheckBox>(dialog, "importCharCheckBox");
        auto *withItems = child<QCheckBox>(dialog, "allowImportEquipCheckBox");
        // Equipment can be chosen only while character import is on. Switching import on and off
        // again must leave its check mark alone, so the story is saved with import false and
        // equipment still true.
        QVERIFY(!withItems->isEnabled());
        import->click();
        QVERIFY(withItems->isEnabled() && withItems->isChecked());
        import->click();
        QVERIFY(!withItems->isEnabled() && withItems->isChecked());

        auto *ap3 = child<QCheckBox>(dialog, "ap3CheckBox");
        auto *ap4 = child<QCheckBox>(dialog, "ap4CheckBox");
        QVERIFY(ap3->isChecked() && !ap4->isChecked());
        QVERIFY(!child<QSpinBox>(dialog, "ap4SpinBox")->isEnabled());
        // Unchecks the box; the story records this as an upgradetothreeaplevel of -1, checked
        // after saving.
        ap3->click();
        child<QCheckBox>(dialog, "fallbackCharacterCheckBox")->click();
        QTest::mouseClick(child<QToolButton>(dialog, "fallbackCharBtn"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(dialog, "fallbackCharBox")->text(), QStringLiteral("hero"));
        // The crew editor opens on the story; cancelled, it changes nothing.
        child<QCheckBox>(dialog, "crewCheckBox")->click();
        // Queued before the click on the crew button, whose dialog is modal. Rejecting it leaves
        // the crew list empty, while the check box alone sets use_crew_advancement.
        onNextModal([](QWidget *modal) {
            if (modal->objectName() != QLatin1String("crewdialog"))
                return false;
            static_cast<QDialog *>(modal)->reject();
            return true;
        });
        QTest::mouseClick(child<QPushButton>(dialog, "crewButton"), Qt::LeftButton);
        QVERIFY(!child<QCheckBox>(dialog, "isStoryPersistentCheckBox")->isVisible());
        clickButton(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(ProjectPropertiesDialog::editContentPackProperties(PackId), 1);
    const ruravor::StoryDef saved = readStory(pack() + "/data/stories/story.story.txt");
    QCOMPARE(saved.startscene(), "Alpha");
    QVERIFY(!saved.allowcharacterimport());
    QVERIFY(saved.allowimportedequipment());
    QCOMPARE(saved.upgradetothreeaplevel(), -1);
    QCOMPARE(saved.fallbackcharactername(), "hero");
    QVERIFY(saved.allowfallbackcharacter());
    QVERIFY(saved.use_crew_advancement());
    QCOMPARE(saved.crew_list_size(), 0);
}

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestProjectPropertiesDialog)
#include "tst_projectpropertiesdialog.moc"
