/*
 * Drives the dialog that saves a character as a hiring template with clicks and key presses, then
 * judges the outcome by the files on disk. Before a test runs, init() writes fresh packs to a
 * temporary folder and opens a main window on the active one, so a test may overwrite or delete
 * files freely. run() opens the dialog directly on an instance in memory, while the later tests
 * reach it through the character editor, with one modal driver nested in another. The dialogs
 * block their caller, so checks on widgets run in callbacks, and the result and files are checked
 * once the call has returned. A _data function supplies the inputs and expected outcomes for the
 * test it is named after.
 */
#include "appfixtures.h"
#include "characterinstancedocument.h"
#include "chareditor.h"
#include "charfixtures.h"
#include "chartemplatesave.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "dialogscript.h"
#include "documentcontrollerchecks.h"
#include "hiringfixture.h"
#include "mainwindow.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

using namespace HiringFixture;

namespace {

// A parse failure is logged and the instance is still returned, so the test fails at the caller's
// comparison of a field rather than here. The warning then names the file behind that failed
// comparison.
ruravor::CharacterInstance readInstance(const QString &path)
{
    ruravor::CharacterInstance instance;
    const QByteArray text = readFile(path);
    if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), &instance))
        qWarning() << "not a character instance:" << path;
    return instance;
}

// Keeps the box's order, which callers rely on: the "New" entry is expected to come first.
QStringList itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// Replaces a line edit's text as a user does: select everything, then type.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    // Backspace is sent separately because an empty text sends no keys at all. savedFields()
    // passes an empty tag in several rows and needs the old tag "old" to be gone from the field.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

// Saving the character being edited as a hiring template: what the dialog offers, what lands in
// the file, the questions on the way, and the refusals.
class TestCharTemplateSave : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, in the order declared here, apart from the set-up
    // and clean-up slots and the _data functions. A _data function is tied to its test by name
    // alone, so the two must be renamed together.
    void initTestCase();
    void init();
    void cleanup();
    void newTemplateAsUser();
    void whatTheDialogOffers();
    void savedFields_data();
    void savedFields();
    void callersOwnIdSavesWithoutQuestion();
    void anotherIdAsks();
    void externalPackWritesALocalCopy_data();
    void externalPackWritesALocalCopy();
    void refusals_data();
    void refusals();
    void secondOkAsksNothing_data();
    void secondOkAsksNothing();
    void nullInstance();
    void characterEditorSavesThroughIt();
    void recoveredFile_data();
    void recoveredFile();
    void editorSavesBackToItsOwnFile_data();
    void editorSavesBackToItsOwnFile();
    void newNameBuildingToAnotherFileAsks_data();
    void newNameBuildingToAnotherFileAsks();
    void uneditedFollowsItsFile_data();
    void uneditedFollowsItsFile();
    void throughTheController_data();
    void throughTheController();

private:
    // Runs the character editor on the listed instance file of that path, as the Asset Library
    // does, and saves it through the template dialog; the steps answer the boxes OK brings.
    // The titles of the boxes.
    QStringList saveThroughEditor(const QString &path, const QList<ModalSteps::Step> &steps);
    // This is the pack the window has open when a test starts. It does not follow the window:
    // after refusals() opens the read-only pack or the archive, it still points at the first pack.
    QString active() const { return m_root; }
    // The character instance the packs list under that id.
    ContentPackItem *listedInstance(const QString &id) const;
    // The folder does not exist at the start of a test. Some tests use that: if it is still absent
    // afterwards, nothing was written as a new template.
    QString templates() const { return m_root + "/data/chars/templates"; }
    // Runs the dialog as the character editor does; the action drives it.
    int run(ruravor::CharacterInstance *instance, const QString &name,
            const std::function<void(CharTemplateSave *)> &action);

    // Owns the folder that holds the packs and removes it when reset, so it has to outlive the
    // window. Being declared before m_window, it is also destroyed after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    std::unique_ptr<MainWindow> m_window;
};

// Runs once, before the first init(), because the resources are needed by the time a window is
// opened.
void TestCharTemplateSave::initTestCase()
{
    // Resources compiled into a static library are not registered by themselves, as the linker may
    // drop their initialiser. This call registers them by hand, and it must stand outside any
    // namespace.
    Q_INIT_RESOURCE(editor);
}

// Builds the whole surroundings anew for each test and each data row, so what one row writes
// cannot be seen by the next.
void TestCharTemplateSave::init()
{
    // Qt warns with these words when a slot named in the on_object_signal style finds no signal to
    // connect to, and the widget then silently does nothing. This turns the warning into a
    // failure. The setting lasts for one test function, which is why it is made here and not in
    // initTestCase().
    QTest::failOnWarning(QRegularExpression("No matching signal"));
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = writePacks(m_dir->path() + "/packs", story());
    m_window = openWindow(m_root);
    // Later calls pass ActiveId as the pack of the listed characters, so a window that opened
    // another pack has to stop the test here.
    QCOMPARE(m_window->getActiveProjectId(), ActiveId);
}

// The order matters: the window goes while the packs and their files are still there, the registry
// is then emptied so that the next test does not meet packs from this folder, and the folder is
// removed last.
void TestCharTemplateSave::cleanup()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
    m_dir.reset();
}

// Compares the id exactly, letter case included, and gives null when nothing matches. Callers
// check for null before they open the editor on the item.
ContentPackItem *TestCharTemplateSave::listedInstance(const QString &id) const
{
    for (ContentPackItem *item :
         m_window->getContentPack()->getItems(ruravor::CharacterInstance::descriptor()))
        if (item->id == id)
            return item;
    return nullptr;
}

// Returns what saveAsTemplate() returns: 1 once a template was written, 0 when the dialog ended
// without a save. The instance is passed by pointer because a successful save changes it, which
// newTemplateAsUser() checks; refusals() checks that it stays as it was otherwise.
int TestCharTemplateSave::run(ruravor::CharacterInstance *instance, const QString &name,
                              const std::function<void(CharTemplateSave *)> &action)
{
    bool ran = false;
    // The driver must exist before saveAsTemplate() is called, since that call does not return
    // until the dialog is closed. The callback runs meanwhile. A failed QVERIFY or QCOMPARE in it
    // leaves just the callback, not the test function, so the code after run() still executes.
    ModalDriver driver([&](QWidget *modal) {
        auto *dialog = qobject_cast<CharTemplateSave *>(modal);
        QVERIFY2(dialog, "the template dialog did not open");
        ran = true;
        action(dialog);
    });
    const int result = CharTemplateSave::saveAsTemplate(instance, name, m_window.get());
    // The result cannot tell this case apart, as 0 also stands for a refused save. The log line
    // says that the checks in the action did not run.
    if (!ran)
        qWarning() << "the template dialog was not driven";
    return result;
}

// Follows one complete save from an empty name to the written file, touching the name, hiring
// type, level, cost and tag on the way.
void TestCharTemplateSave::newTemplateAsUser()
{
    ruravor::CharacterInstance instance = readInstance(active() + "/data/chars/hero.ch_inst.txt");
    const int result = run(&instance, "hero", [this](CharTemplateSave *dialog) {
        QCOMPARE(dialog->size(), QSize(530, 445));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save Character Template"));
        // The name field accepts typing only while "New" is chosen; with an existing name chosen
        // it is disabled.
        choose(child<QComboBox>(dialog, "nameComboBox"), "New");
        auto *name = child<QLineEdit>(dialog, "nameLineEdit");
        QVERIFY(name->isEnabled());
        // Focus may arrive a little later than it is asked for, as it depends on the window
        // becoming active, hence the waiting check before the keys are sent.
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, "merc_a");
        // Return in the field takes the name; only OK writes.
        QTest::keyClick(name, Qt::Key_Return);
        // In a dialog with a default button Return normally presses that button, which here would
        // save at once. An open dialog and a missing file together show that the key was used up
        // by the field.
        QVERIFY(dialog->isVisible());
        QVERIFY(!QFileInfo::exists(templates() + "/merc_a.ch_inst.txt"));
        // The type is chosen before the level and the cost because the hero starts as None, and
        // with None the costWidget is disabled, as whatTheDialogOffers() checks.
        choose(child<QComboBox>(dialog, "hiringTypeComboBox"), "Hireable");
        choose(child<QComboBox>(dialog, "karmaLevelComboBox"), "25");
        auto *cost = child<QLineEdit>(dialog, "nuyenOverrideLineEdit");
        // The cost field is closed to typing until the override is ticked; before that it shows
        // the cost the table gives for the level.
        QVERIFY(!cost->isEnabled());
        child<QCheckBox>(dialog, "nuyenOverrideCheckBox")->click();
        QVERIFY(cost->isEnabled());
        retype(cost, "900");
        retype(child<QLineEdit>(dialog, "hiringTagLineEdit"), "street");
        // An empty list means that OK brought up no box: merc_a is a new name, so there is nothing
        // to replace.
        QCOMPARE(pressOk(dialog), QStringList());
        QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(result, 1);
    // The window says what was written once the dialog is gone.
    QCOMPARE(m_window->statusBar()->currentMessage(),
             QStringLiteral("Saved the Character Template \"merc_a\" to ")
                 + QDir::toNativeSeparators("data/chars/templates/merc_a.ch_inst.txt"));
    // The file is parsed again from disk, so the checks below judge what was really written and
    // not what the dialog held in memory.
    const ruravor::CharacterInstance saved = readInstance(templates() + "/merc_a.ch_inst.txt");
    QCOMPARE(saved.id(), "merc_a");
    QCOMPARE(saved.hiring_type(), ruravor::HiringType_Hireable);
    QCOMPARE(saved.karma(), 25);
    QCOMPARE(saved.hiring_cost_override(), 900);
    QCOMPARE(saved.hiring_tag(), "street");
    QCOMPARE(saved.char_name(), "Hero");
    // The caller's instance carries what was written; the hero's own file is as it was.
    QCOMPARE(instance.SerializeAsString(), saved.SerializeAsString());
    // The hero's file still holds 2600 although 900 was entered, so the save under a new name did
    // not also go to the character it started from.
    QCOMPARE(readInstance(active() + "/data/chars/hero.ch_inst.txt").hiring_cost_override(), 2600);
}

// Looks at the dialog's choices and how they affect one another, without saving. The second half
// runs the dialog again with "New" as the caller's name.
void TestCharTemplateSave::whatTheDialogOffers()
{
    ruravor::CharacterInstance instance = readInstance(active() + "/data/chars/hero.ch_inst.txt");
    run(&instance, "hero", [](CharTemplateSave *dialog) {
        auto *names = child<QComboBox>(dialog, "nameComboBox");
        const QStringList listed = itemTexts(names);
        // The position of "New" is fixed, while the remaining names are compared as a set, so
        // their order is left open.
        QCOMPARE(listed.first(), QStringLiteral("New"));
        // A file that does not load is listed too; every pack's instances are.
        QCOMPARE(QSet<QString>(listed.begin() + 1, listed.end()),
                 (QSet<QString> { "hero", "other", "broken", "bin_merc", "ro_merc" }));
        QCOMPARE(names->currentText(), QStringLiteral("hero"));
        auto *name = child<QLineEdit>(dialog, "nameLineEdit");
        QVERIFY(!name->isEnabled());
        choose(names, "New");
        QVERIFY(name->isEnabled());
        choose(names, "other");
        QVERIFY(!name->isEnabled());
        // Picked from the open list by keys: a name is taken, never opened for editing.
        names->showPopup();
        // The popup's view is driven directly. Setting its current index moves the highlight
        // without choosing; Return is what takes the entry.
        QAbstractItemView *popup = names->view();
        QTRY_VERIFY(popup->isVisible());
        popup->setCurrentIndex(popup->model()->index(names->findText("hero"), 0));
        // F2 is the usual key for editing an item in a Qt view. An editor opened by it would be a
        // QLineEdit inside the popup, so finding none shows that the names cannot be changed
        // there.
        QTest::keyClick(popup, Qt::Key_F2);
        QVERIFY(!popup->findChild<QLineEdit *>());
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(names->currentText(), QStringLiteral("hero"));
        // Picking by keys must leave the entries as they were, with nothing renamed or added.
        QCOMPARE(itemTexts(names), listed);

        // The hiring types by name, never the schema's value names.
        QCOMPARE(itemTexts(child<QComboBox>(dialog, "hiringTypeComboBox")),
                 (QStringList { "None", "Hireable", "Forced" }));
        // Follows the hiring type: disabled for None, enabled for Forced. The hero comes in as
        // None.
        QVERIFY(!child<QWidget>(dialog, "costWidget")->isEnabled());
        choose(child<QComboBox>(dialog, "hiringTypeComboBox"), "Forced");
        QVERIFY(child<QWidget>(dialog, "costWidget")->isEnabled());

        // Level 25 is given twice in the table: the later line holds. The hero's override
        // equals the table cost, so the override starts off.
        auto *levels = child<QComboBox>(dialog, "karmaLevelComboBox");
        // The table used here has three levels, with costs 100 for level 1, 2600 for level 25 and
        // 3000 for level 30. The duplicate line for 25 gives one entry, not two.
        QCOMPARE(itemTexts(levels), (QStringList { "1", "25", "30" }));
        QCOMPARE(levels->currentText(), QStringLiteral("25"));
        auto *override = child<QCheckBox>(dialog, "nuyenOverrideCheckBox");
        auto *cost = child<QLineEdit>(dialog, "nuyenOverrideLineEdit");
        QVERIFY(!override->isChecked());
        QCOMPARE(cost->text(), QStringLiteral("2600"));
        choose(levels, "30");
        QCOMPARE(cost->text(), QStringLiteral("3000"));
        // The typed cost is kept while the override is off, and comes back with it.
        override->click();
        // The field switches between two separate values. With level 30 chosen it showed the
        // table's 3000, and ticking the override brings back the hero's own 2600.
        QCOMPARE(cost->text(), QStringLiteral("2600"));
        // From here 777 is the override. Unticked, the field shows 3000 for level 30, then 100 for
        // level 1; ticked again it shows 777, and going back to level 30 no longer changes it.
        retype(cost, "777");
        override->click();
        QVERIFY(!cost->isEnabled());
        QCOMPARE(cost->text(), QStringLiteral("3000"));
        choose(levels, "1");
        QCOMPARE(cost->text(), QStringLiteral("100"));
        override->click();
        QCOMPARE(cost->text(), QStringLiteral("777"));
        choose(levels, "30");
        QCOMPARE(cost->text(), QStringLiteral("777"));
    });

    // The caller's name "New" picks the new-name entry, ready for a name: OK without one says
    // what is missing.
    const int result = run(&instance, "New", [](CharTemplateSave *dialog) {
        // Index 0 is the "New" entry. The name field must be enabled without a further choice,
        // because choosing an entry that is already current would send no change signal.
        QCOMPARE(child<QComboBox>(dialog, "nameComboBox")->currentIndex(), 0);
        QVERIFY(child<QLineEdit>(dialog, "nameLineEdit")->isEnabled());
        QCOMPARE(pressOk(dialog, { QMessageBox::Ok }), QStringList("No Template Name"));
        QVERIFY(dialog->isVisible());
    });
    // The action left the dialog open after the message, and the call still reports 0, as nothing
    // was saved.
    QCOMPARE(result, 0);
    QVERIFY(!QFileInfo::exists(templates()));
}

// The first five columns are the starting instance and the input, the last four are what the file
// must hold. The number -1 stands for a field that is not set, which has to differ from a field
// set to 0.
void TestCharTemplateSave::savedFields_data()
{
    QTest::addColumn<int>("instanceType");
    QTest::addColumn<int>("karma"); // -1: none
    QTest::addColumn<int>("cost"); // -1: none
    QTest::addColumn<QString>("chosenType"); // empty: as shown
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("savedId");
    QTest::addColumn<int>("savedType");
    QTest::addColumn<int>("savedKarma"); // -1: none
    QTest::addColumn<int>("savedCost");

    // Held as int because the columns are declared int, and Qt Test checks the type of each value
    // streamed into a row against its column.
    const int none = ruravor::HiringType_None;
    const int hireable = ruravor::HiringType_Hireable;
    const int forced = ruravor::HiringType_Forced;
    // With neither karma nor cost given, the dialog falls back to level 25, so 25 and its table
    // cost 2600 are written. The id "t" is written because the type is Hireable.
    QTest::newRow("hireable at the default level") << none << -1 << -1 << "Hireable"
                                                   << ""
                                                   << "t" << hireable << 25 << 2600;
    // 5000 differs from the table's 3000 for level 30, so it can only have come from the
    // instance's own override.
    QTest::newRow("hireable with its own override") << hireable << 30 << 5000 << ""
                                                    << "night"
                                                    << "t" << hireable << 30 << 5000;
    // An override that equals the table's 3000 shows as switched off, yet the cost still has to be
    // written to the file.
    QTest::newRow("override equal to the table") << hireable << 30 << 3000 << ""
                                                 << ""
                                                 << "t" << hireable << 30 << 3000;
    // Forced writes karma and cost like Hireable, but no id: the saved id is expected to be empty
    // even though the instance came in with one.
    QTest::newRow("forced keeps its karma") << forced << 1 << 100 << ""
                                            << "gang"
                                            << "" << forced << 1 << 100;
    // None drops both id and karma and still writes 2600, the cost of the default level 25.
    QTest::newRow("none still writes the cost") << none << -1 << -1 << ""
                                                << ""
                                                << "" << none << -1 << 2600;
    // A level the table lacks shows the nearest one, whose cost and level are saved.
    QTest::newRow("level missing from the table") << hireable << 7 << -1 << ""
                                                  << ""
                                                  << "t" << hireable << 1 << 100;
    // The karma the character editor stores for a character that is not for hire.
    QTest::newRow("karma of a character not for hire") << none << 137 << -1 << "Hireable"
                                                       << ""
                                                       << "t" << hireable << 30 << 3000;
    // The override of 40 is not carried over: the file gets None without karma, and the cost 2600
    // of the default level 25.
    QTest::newRow("unused type saves as none") << int(ruravor::HiringType_NOTUSED) << -1 << 40 << ""
                                               << ""
                                               << "" << none << -1 << 2600;
}

// Builds an instance from the row, saves it under the new name "t" and compares the file field by
// field. Levels missing from the table go to the nearest entry: 7 is 6 away from 1 and 18 away
// from 25, so level 1 and cost 100 are saved, and 137 ends at 30 with 3000.
void TestCharTemplateSave::savedFields()
{
    QFETCH(int, instanceType);
    QFETCH(int, karma);
    QFETCH(int, cost);
    QFETCH(QString, chosenType);
    QFETCH(QString, tag);
    QFETCH(QString, savedId);
    QFETCH(int, savedType);
    QFETCH(int, savedKarma);
    QFETCH(int, savedCost);

    ruravor::CharacterInstance instance;
    // The id and tag start with values that no row expects back, so a field left over from the
    // caller's instance shows up as a failure.
    instance.set_id("someone");
    instance.set_hiring_type(ruravor::HiringType(instanceType));
    instance.set_hiring_tag("old");
    // The field is left unset rather than set to -1, since a missing karma and a karma of some
    // value take different paths in the dialog.
    if (karma >= 0)
        instance.set_karma(karma);
    if (cost >= 0)
        instance.set_hiring_cost_override(cost);
    const int result = run(&instance, "someone", [&](CharTemplateSave *dialog) {
        // None has the value 0, so a non-zero type is expected to enable the cost part. That
        // includes the unused type, which is nevertheless saved as None.
        QCOMPARE(child<QWidget>(dialog, "costWidget")->isEnabled(), instanceType != 0);
        // A level must be selected even when the instance has no karma or one the table lacks.
        QVERIFY(child<QComboBox>(dialog, "karmaLevelComboBox")->currentIndex() >= 0);
        choose(child<QComboBox>(dialog, "nameComboBox"), "New");
        QTest::keyClicks(child<QLineEdit>(dialog, "nameLineEdit"), "t");
        if (!chosenType.isEmpty())
            choose(child<QComboBox>(dialog, "hiringTypeComboBox"), chosenType);
        retype(child<QLineEdit>(dialog, "hiringTagLineEdit"), tag);
        QCOMPARE(pressOk(dialog), QStringList());
    });
    QCOMPARE(result, 1);
    const ruravor::CharacterInstance saved = readInstance(templates() + "/t.ch_inst.txt");
    QCOMPARE(QString::fromStdString(saved.id()), savedId);
    QCOMPARE(int(saved.hiring_type()), savedType);
    // Presence is checked before the value, because an unset karma reads as a default and could
    // not be told from a stored one by value alone.
    QCOMPARE(saved.has_karma(), savedKarma >= 0);
    if (savedKarma >= 0)
        QCOMPARE(saved.karma(), savedKarma);
    QVERIFY(saved.has_hiring_cost_override());
    QCOMPARE(saved.hiring_cost_override(), savedCost);
    // An empty tag must leave the field out of the file, not write an empty string; the comparison
    // below would be satisfied by either.
    QCOMPARE(saved.has_hiring_tag(), !tag.isEmpty());
    QCOMPARE(QString::fromStdString(saved.hiring_tag()), tag);
}

// Saving under the name the caller passed in counts as saving the character back, so no overwrite
// question comes up.
void TestCharTemplateSave::callersOwnIdSavesWithoutQuestion()
{
    ruravor::CharacterInstance instance = readInstance(active() + "/data/chars/hero.ch_inst.txt");
    const int result = run(&instance, "hero", [](CharTemplateSave *dialog) {
        retype(child<QLineEdit>(dialog, "hiringTagLineEdit"), "own");
        QCOMPARE(pressOk(dialog), QStringList());
    });
    QCOMPARE(result, 1);
    // Rewritten where it lies, not in the templates folder.
    QCOMPARE(readInstance(active() + "/data/chars/hero.ch_inst.txt").hiring_tag(), "own");
    QVERIFY(!QFileInfo::exists(templates()));
}

// Choosing the name of a different character asks before replacing it. Cancel returns to the open
// dialog, and the same dialog can then go on to save under another name.
void TestCharTemplateSave::anotherIdAsks()
{
    ruravor::CharacterInstance instance = readInstance(active() + "/data/chars/hero.ch_inst.txt");
    const QByteArray before = instance.SerializeAsString().c_str();
    const QByteArray other = readFile(active() + "/data/chars/other.ch_inst.txt");
    const int result = run(&instance, "hero", [&](CharTemplateSave *dialog) {
        choose(child<QComboBox>(dialog, "nameComboBox"), "other");
        // After Cancel the dialog stays open, and the other file must still hold its former bytes.
        QCOMPARE(pressOk(dialog, { QMessageBox::Cancel }), QStringList { "Confirm Overwrite" });
        QVERIFY(dialog->isVisible());
        QCOMPARE(readFile(active() + "/data/chars/other.ch_inst.txt"), other);
        QCOMPARE(QByteArray(instance.SerializeAsString().c_str()), before);
        // The file that failed to load is overwritten like any other; the question names it.
        choose(child<QComboBox>(dialog, "nameComboBox"), "broken");
        // Filled by the step with the words of the box, so that they can be checked after the box
        // has closed.
        QString question;
        QCOMPARE(pressOkAnswering(dialog, { ModalSteps::pressNamed("Replace", &question) }),
                 QStringList { "Confirm Overwrite" });
        QVERIFY2(question.contains("data/chars/broken.ch_inst.txt"), qPrintable(question));
    });
    QCOMPARE(result, 1);
    // This file did not load before the save; reading the hero's name from it shows that its whole
    // content was replaced.
    QCOMPARE(readInstance(active() + "/data/chars/broken.ch_inst.txt").char_name(), "Hero");
}

// Covers the two kinds of dependency, one with a compiled .bytes file and one with a text file in
// a pack that cannot be written.
void TestCharTemplateSave::externalPackWritesALocalCopy_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("file");
    QTest::newRow("binary dependency") << "bin_merc"
                                       << "bin/data/chars/bin_merc.ch_inst.bytes";
    QTest::newRow("read-only dependency") << "ro_merc"
                                          << "ro/data/chars/ro_merc.ch_inst.txt";
}

// Choosing a character that belongs to another pack leaves that pack alone and writes the template
// to the active pack under the same name, after a question of its own.
void TestCharTemplateSave::externalPackWritesALocalCopy()
{
    QFETCH(QString, id);
    QFETCH(QString, file);
    // The dependencies lie beside the active pack, so their files are found from the common packs
    // folder and not from active().
    const QString theirs = m_dir->path() + "/packs/" + file;
    const QByteArray before = readFile(theirs);
    ruravor::CharacterInstance instance = readInstance(active() + "/data/chars/hero.ch_inst.txt");
    const int result = run(&instance, "hero", [&](CharTemplateSave *dialog) {
        choose(child<QComboBox>(dialog, "nameComboBox"), id);
        // Cancelled first and then confirmed in the same dialog: the question has to come again at
        // the second OK, as the Cancel settles nothing.
        QCOMPARE(pressOk(dialog, { QMessageBox::Cancel }), QStringList { "External Content Pack" });
        QVERIFY(dialog->isVisible());
        // The copy replaces nothing of the active pack: no further question.
        QCOMPARE(pressOk(dialog, { QMessageBox::Save }), QStringList { "External Content Pack" });
    });
    QCOMPARE(result, 1);
    // The foreign file is compared byte by byte, so even a rewrite with an equal meaning but
    // another layout would be noticed.
    QCOMPARE(readFile(theirs), before);
    QCOMPARE(readInstance(templates() + "/" + id + ".ch_inst.txt").char_name(), "Hero");
}

// The setup column names a state that refusals() creates before the dialog opens; an empty one
// leaves the packs as init() wrote them. A row expects one box with the given title and answers it
// with the given button.
void TestCharTemplateSave::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title"); // the box shown; empty: none
    QTest::addColumn<int>("answer");
    // Converted to int here because the answer column is declared int, while the values come from
    // an enum.
    const int ok = QMessageBox::Ok;
    const int cancel = QMessageBox::Cancel;
    QTest::newRow("read-only pack") << "readonly"
                                    << "x"
                                    << "Read-Only Content Pack" << ok;
    QTest::newRow("archive pack") << "archive"
                                  << "x"
                                  << "Read-Only Content Pack" << ok;
    // Typing an existing template's name under "New" asks just as picking it from the list would,
    // so the new-name entry does not bypass the question.
    QTest::newRow("new onto a template") << "text twin"
                                         << "dup"
                                         << "Confirm Overwrite" << cancel;
    // The existing template is present only as a .bytes file, so no file has the exact path of the
    // new .txt. The question must come up all the same.
    QTest::newRow("new onto its binary twin") << "binary twin"
                                              << "dup"
                                              << "Confirm Overwrite" << cancel;
    QTest::newRow("empty name") << ""
                                << ""
                                << "No Template Name" << ok;
    // The name becomes part of a file name below the templates folder. With a slash in it the file
    // would land elsewhere, so it is rejected before a path is written.
    QTest::newRow("parent folder") << ""
                                   << "../escape"
                                   << "Invalid Template Name" << ok;
    QTest::newRow("backslash") << ""
                               << "a\\b"
                               << "Invalid Template Name" << ok;
    // This name has no separator in it and is refused nevertheless.
    QTest::newRow("dot dot") << ""
                             << ".."
                             << "Invalid Template Name" << ok;
    QTest::newRow("failed write") << "blocked"
                                  << "x"
                                  << "Duskwirel Editor Error" << ok;
}

// A save that is refused, cancelled or fails must leave no trace: the dialog stays open, the
// result is 0, and both the files and the caller's instance are the same as before.
void TestCharTemplateSave::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(int, answer);
    const QString packs = m_dir->path() + "/packs";
    if (setup == "readonly") {
        m_window->openContentPack(packs + "/ro", false);
        QCOMPARE(m_window->getActiveProjectId(), ReadOnlyId);
    } else if (setup == "archive") {
        // An archive with nothing but a project definition is enough for the window to open it as
        // a pack.
        QVERIFY(writeArchive(packs + "/zipped.zip",
                             { { "project.cpack.bytes", binaryOf(projectDef("zipped", "Z")) } }));
        m_window->openContentPack(packs + "/zipped.zip", true);
        QCOMPARE(m_window->getActiveProjectId(), QStringLiteral("zipped"));
    } else if (setup == "text twin") {
        writeFile(templates() + "/dup.ch_inst.txt", "id: \"dup\"\n");
    } else if (setup == "binary twin") {
        // The content plays no part here, so an empty file will do: what is tested is that a file
        // of this name is there.
        writeFile(templates() + "/dup.ch_inst.bytes", QByteArray());
    } else if (setup == "blocked") {
        // A file where the templates folder belongs: the folder cannot be made.
        writeFile(templates(), "in the way");
    }
    // Taken after the setup, so that the files made for the row itself do not count as a change.
    const QStringList filesBefore = fileTree(packs);
    // Kept as well as the file list, because overwriting dup would change its content without
    // changing the list.
    const QByteArray templatesBefore = readFile(templates() + "/dup.ch_inst.txt");

    ruravor::CharacterInstance instance = readInstance(active() + "/data/chars/hero.ch_inst.txt");
    const std::string before = instance.SerializeAsString();
    const int result = run(&instance, "hero", [&](CharTemplateSave *dialog) {
        choose(child<QComboBox>(dialog, "nameComboBox"), "New");
        QTest::keyClicks(child<QLineEdit>(dialog, "nameLineEdit"), name);
        QString text;
        // The step presses the row's answer and keeps the words of the box for the check in the
        // blocked row.
        const QStringList titles = title.isEmpty()
            ? pressOk(dialog)
            : pressOkAnswering(dialog, { [&](QWidget *modal) {
                                   // The box's words, with what it tells below them (a failed
                                   // save's file and reason).
                                   auto *box = qobject_cast<QMessageBox *>(modal);
                                   QVERIFY(box);
                                   ModalSteps::press(answer)(modal);
                                   text = box->text() + QLatin1Char('\n') + box->informativeText();
                               } });
        QCOMPARE(titles, title.isEmpty() ? QStringList() : QStringList { title });
        // What stood in the way, not the system's word for the file that was never written.
        if (setup == "blocked")
            QVERIFY2(text.contains(QDir::toNativeSeparators(templates()))
                         && text.contains(QStringLiteral("could not be made")),
                     qPrintable(text));
        // Left open so that the user can correct the name or choose another without entering the
        // rest again.
        QVERIFY(dialog->isVisible());
    });
    QCOMPARE(result, 0);
    // Covers the packs folder as a whole, so a file written to a wrong place or left half finished
    // would be found, not just one at the expected path.
    QCOMPARE(fileTree(packs), filesBefore);
    QCOMPARE(readFile(templates() + "/dup.ch_inst.txt"), templatesBefore);
    QVERIFY(instance.SerializeAsString() == before);
}

// An OK that comes after the first one saved, or while its question is open, saves nothing
// and asks nothing: the first answer stands.
void TestCharTemplateSave::secondOkAsksNothing_data()
{
    QTest::addColumn<bool>("whileAsking");
    QTest::newRow("double click on OK") << false;
    QTest::newRow("OK while the question is open") << true;
}

void TestCharTemplateSave::secondOkAsksNothing()
{
    // The two cases need different names. The question appears only if a file is to be replaced,
    // so that case picks "other", while the double click uses the new name merc_a, which saves at
    // the first click.
    QFETCH(bool, whileAsking);
    ruravor::CharacterInstance instance = readInstance(active() + "/data/chars/hero.ch_inst.txt");
    QStringList asked;
    const int result = run(&instance, "hero", [&](CharTemplateSave *dialog) {
        // Fetched once and clicked with the mouse directly, because the second click has to be
        // sent to the same button after the dialog has moved on.
        QPushButton *ok =
            dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
        if (whileAsking) {
            choose(child<QComboBox>(dialog, "nameComboBox"), "other");
        } else {
            choose(child<QComboBox>(dialog, "nameComboBox"), "New");
            QTest::keyClicks(child<QLineEdit>(dialog, "nameLineEdit"), "merc_a");
        }
        // Only the boxes over the dialog count, never the dialog itself.
        dialog->setProperty("scriptSeen", true);
        // The step runs while the question is shown: it first clicks OK in the dialog underneath
        // and only then presses Replace. If that click got through, a second question would be
        // added to the texts collected.
        DialogScript steps({ [ok](QWidget *box) {
            QTest::mouseClick(ok, Qt::LeftButton);
            DialogScript::press("Replace")(box);
        } });
        // A double click as the window system gives it: press, release, double click, release.
        QTest::mouseClick(ok, Qt::LeftButton);
        if (!whileAsking) {
            QTest::mouseDClick(ok, Qt::LeftButton);
            QTest::mouseRelease(ok, Qt::LeftButton);
        }
        // Read after the extra clicks, so that a box they brought up would be included.
        asked = steps.texts();
    });
    QCOMPARE(result, 1);
    if (whileAsking) {
        // Exactly one question, the one from the first click.
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith("Confirm Overwrite"), qPrintable(asked.first()));
        QCOMPARE(readInstance(active() + "/data/chars/other.ch_inst.txt").char_name(), "Hero");
    } else {
        QCOMPARE(asked, QStringList());
        QCOMPARE(readInstance(templates() + "/merc_a.ch_inst.txt").char_name(), "Hero");
    }
}

// Calls the function directly and not through run(), as no dialog is expected. The message log
// must be in place before the call in order to count the error.
void TestCharTemplateSave::nullInstance()
{
    MessageLog log;
    QCOMPARE(CharTemplateSave::saveAsTemplate(nullptr, "hero", m_window.get()), 0);
    QCOMPARE(log.count("ERROR, Trying to save NULL CharacterInstance as Template"), 1);
}

// Two modal loops are nested here: the editor blocks the test, and the template dialog blocks the
// editor's button. Each driver is therefore created just before the call that opens its dialog.
void TestCharTemplateSave::characterEditorSavesThroughIt()
{
    ContentPackItem *other = listedInstance("other");
    QVERIFY(other);
    // Set in the inner callback and checked at the end; otherwise a template dialog that did not
    // open would leave its checks unrun without notice.
    bool ran = false;
    ModalDriver editor([&](QWidget *modal) {
        QVERIFY(qobject_cast<CharEditor *>(modal));
        ModalDriver save([&](QWidget *inner) {
            auto *dialog = qobject_cast<CharTemplateSave *>(inner);
            QVERIFY(dialog);
            ran = true;
            // The editor hands over the name of the character it was opened on, which makes OK a
            // save onto its own file and explains why no box is expected.
            QCOMPARE(child<QComboBox>(dialog, "nameComboBox")->currentText(),
                     QStringLiteral("other"));
            retype(child<QLineEdit>(dialog, "hiringTagLineEdit"), "from the editor");
            QCOMPARE(pressOk(dialog), QStringList());
        });
        click(child<QPushButton>(modal, "saveAsTemplateButton"));
        // A successful save through the template dialog also closes the editor, and the call below
        // returns Accepted for it.
        QVERIFY(!modal->isVisible());
    });
    QCOMPARE(CharEditor::editCharacterInstance(other, ActiveId, m_window->sceneDocument(),
                                               m_window.get()),
             int(QDialog::Accepted));
    QVERIFY(ran);
    QCOMPARE(readInstance(active() + "/data/chars/other.ch_inst.txt").hiring_tag(),
             "from the editor");
}

// The file is found by path and not by id, because two packs can list the same id, as in the row
// that overrides a dependency's file. The tag "saved" is typed in so that the caller can tell from
// the file that the save took place.
QStringList TestCharTemplateSave::saveThroughEditor(const QString &path,
                                                    const QList<ModalSteps::Step> &steps)
{
    ContentPackItem *listed = nullptr;
    // Both sides are cleaned before comparing, so doubled separators or dot segments do not make
    // equal paths look different.
    for (ContentPackItem *item :
         m_window->getContentPack()->getItems(ruravor::CharacterInstance::descriptor()))
        if (QDir::cleanPath(item->getFilePath()) == QDir::cleanPath(path))
            listed = item;
    if (!listed) {
        qWarning() << "not listed:" << path;
        // No box has this title, so the caller's comparison of titles fails and shows the cause.
        return { "not listed" };
    }
    QStringList titles;
    ModalDriver editor([&](QWidget *modal) {
        QVERIFY(qobject_cast<CharEditor *>(modal));
        ModalDriver save([&](QWidget *inner) {
            auto *dialog = qobject_cast<CharTemplateSave *>(inner);
            QVERIFY(dialog);
            retype(child<QLineEdit>(dialog, "hiringTagLineEdit"), "saved");
            titles = pressOkAnswering(dialog, steps);
            // If the save did not go through, the dialog would stay open and its call would not
            // return, so it is closed by hand. The editor gets the same treatment below.
            if (dialog->isVisible())
                dialog->reject();
        });
        click(child<QPushButton>(modal, "saveAsTemplateButton"));
        if (modal->isVisible())
            static_cast<QDialog *>(modal)->done(QDialog::Rejected);
    });
    CharEditor::editCharacterInstance(listed, listed->packId, m_window->sceneDocument(),
                                      m_window.get());
    return titles;
}

void TestCharTemplateSave::recoveredFile_data()
{
    QTest::addColumn<QString>("original"); // what became of the file since the copy
    QTest::addColumn<QString>("undone"); // the name Undo of the recovery shows
    QTest::newRow("as it was") << "as it was"
                               << "Other";
    // What the copy holds is all there is.
    QTest::newRow("gone") << "gone"
                          << "";
    QTest::newRow("damaged") << "damaged"
                             << "";
}

// Makes a recovery copy, changes the file behind it according to the row, and reopens the copy in
// an editor. With the file untouched the test goes on to save; with the file gone or damaged it
// stops after Undo.
void TestCharTemplateSave::recoveredFile()
{
    QFETCH(QString, original);
    QFETCH(QString, undone);
    const QString path = active() + "/data/chars/other.ch_inst.txt";
    // Filled from a document that ends with the inner scope without being saved, which leaves just
    // what a crash would: the copy and the old file.
    RecoveryCopy copy;
    {
        CharacterInstanceDocument crashed;
        crashed.setPack(ActiveId);
        QString why;
        QVERIFY2(crashed.load(path, &why), qPrintable(why));
        // Goes through edit() so that the document counts as changed; the snapshot below then
        // holds a name that the file does not have.
        crashed.edit("Change Name", [](ruravor::CharacterInstance &instance) {
            instance.set_char_name("Recovered Guard");
        });
        copy.kind = crashed.kind();
        copy.packId = ActiveId;
        copy.parts = crashed.recovery()->takeSnapshot();
    }
    // Done after the copy was taken, so the copy records the file as it was before.
    if (original == "gone")
        QVERIFY(QFile::remove(path));
    else if (original == "damaged")
        QVERIFY(writeFile(path, "char_name: {{ not a character"));
    // Beside the window: the call returns with the editor open.
    QString why;
    QVERIFY2(CharEditor::reopenFile(copy, &why, m_window->sceneDocument(), m_window.get()),
             qPrintable(why));
    // A guarded pointer, because the editor deletes itself after closing. The QTRY checks wait for
    // it to turn null, which takes a turn of the event loop.
    QPointer<CharEditor> dialog = m_window->findChild<CharEditor *>();
    QVERIFY(dialog && dialog->isVisible() && !dialog->isModal());
    auto *name = child<QLineEdit>(dialog, "characterNameLineEdit");
    QCOMPARE(name->text(), QStringLiteral("Recovered Guard"));
    QTRY_VERIFY(dialog->isWindowModified());
    QUndoStack *stack = dialog->document()->undoStack();
    // The recovery is one step on the undo stack, so a single Undo takes the user back to what the
    // file offers.
    QCOMPARE(stack->undoText(), QStringLiteral("Recover Unsaved Work"));
    if (original != "as it was") {
        // With the file gone or unreadable there is nothing to go back to, so Undo leaves the name
        // empty.
        stack->undo();
        QCOMPARE(name->text(), undone);
        dialog->done(QDialog::Rejected);
        QTRY_VERIFY(!dialog);
        return;
    }
    // The copy's file as the copy recorded it: the save writes over it without asking.
    ModalDriver save([&](QWidget *inner) {
        auto *templates = qobject_cast<CharTemplateSave *>(inner);
        QVERIFY(templates);
        QCOMPARE(pressOk(templates), QStringList());
    });
    click(child<QPushButton>(dialog, "saveAsTemplateButton"));
    QTRY_VERIFY(!dialog);
    // The name exists nowhere but in the recovery copy, so finding it here shows that the
    // recovered state was saved and not the old file's.
    QCOMPARE(readInstance(path).char_name(), "Recovered Guard");
}

// These files differ from the plain case in name or location. They hold no id, so the character's
// identity has to come from the path.
void TestCharTemplateSave::editorSavesBackToItsOwnFile_data()
{
    QTest::addColumn<QString>("file"); // below the active pack's data/chars
    // Only the ending .ch_inst.txt may be taken off; cutting at the first dot would leave "act1"
    // and save to a different file.
    QTest::newRow("dots in the name") << "act1.dock.guard.ch_inst.txt";
    QTest::newRow("apostrophe and blank") << "O'Neil Guard.ch_inst.txt";
    // A name typed for a new template is put in lower case, but an existing file must keep its
    // spelling. A lower-cased copy would appear in the file list.
    QTest::newRow("mixed case") << "HarborGuard.ch_inst.txt";
    // The file must be rewritten in its sub-folder and not moved to the templates folder.
    QTest::newRow("sub-folder") << "npc/harbor_guard.ch_inst.txt";
    // The active pack's file overrides the binary dependency's of the same identifier.
    QTest::newRow("override of a dependency's") << "bin_merc.ch_inst.txt";
}

void TestCharTemplateSave::editorSavesBackToItsOwnFile()
{
    QFETCH(QString, file);
    const QString path = active() + "/data/chars/" + file;
    ruravor::CharacterInstance own;
    own.set_char_name("Mine");
    // For a protobuf message DebugString() gives its text form, which the loader reads as an
    // ordinary .ch_inst.txt file.
    writeFile(path, QByteArray::fromStdString(own.DebugString()));
    // The file was written behind the window's back. The listing has to be read again before
    // saveThroughEditor() can find the path in it.
    m_window->getContentPack()->refresh();
    // Taken after the new file was written, so that the save is expected to add nothing to the
    // list and remove nothing from it.
    const QStringList before = fileTree(m_dir->path() + "/packs");

    // Saved with no question, into the file it came from and nowhere else.
    QCOMPARE(saveThroughEditor(path, {}), QStringList());
    QCOMPARE(readInstance(path).hiring_tag(), "saved");
    QCOMPARE(readInstance(path).char_name(), "Mine");
    QCOMPARE(fileTree(m_dir->path() + "/packs"), before);
}

// The typed name and the existing file differ in folder or letter case, yet both build to the same
// output, so the two cannot stand side by side.
void TestCharTemplateSave::newNameBuildingToAnotherFileAsks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("other"); // below the active pack; builds to the same output
    QTest::addColumn<QString>("answer");
    QTest::newRow("a character outside the templates, Cancel") << "Other"
                                                               << "data/chars/other.ch_inst.txt"
                                                               << "Cancel";
    QTest::newRow("a character outside the templates, Replace") << "other"
                                                                << "data/chars/other.ch_inst.txt"
                                                                << "Replace";
    // The caller's own character is asked about here, unlike in
    // callersOwnIdSavesWithoutQuestion(): a name typed under "New" makes a new template, which
    // would take the place of the hero's file.
    QTest::newRow("the caller's own file, Replace") << "HERO"
                                                    << "data/chars/hero.ch_inst.txt"
                                                    << "Replace";
    QTest::newRow("a template in another letter case, Replace")
        << "merc"
        << "data/chars/templates/MERC.ch_inst.txt"
        << "Replace";
}

// Cancel must leave both files as they are. Replace writes the new template and removes the other
// file, so that one source for the output remains.
void TestCharTemplateSave::newNameBuildingToAnotherFileAsks()
{
    QFETCH(QString, typed);
    QFETCH(QString, other);
    QFETCH(QString, answer);
    const QString otherPath = active() + "/" + other;
    // The rows that name other or hero use the files from init(); the one with the upper-case
    // template has to create its file first.
    if (!QFileInfo::exists(otherPath))
        writeFile(otherPath, "char_name: \"Someone\"\n");
    const QString packs = m_dir->path() + "/packs";
    const QStringList before = fileTree(packs);
    const QByteArray otherBefore = readFile(otherPath);

    ruravor::CharacterInstance instance = readInstance(active() + "/data/chars/hero.ch_inst.txt");
    QString question;
    const int result = run(&instance, "hero", [&](CharTemplateSave *dialog) {
        choose(child<QComboBox>(dialog, "nameComboBox"), "New");
        QTest::keyClicks(child<QLineEdit>(dialog, "nameLineEdit"), typed);
        // Cancel is a standard button and is found by its code, while Replace is found by its
        // label.
        const ModalSteps::Step step = answer == "Cancel"
            ? ModalSteps::press(QMessageBox::Cancel, &question)
            : ModalSteps::pressNamed(answer, &question);
        QCOMPARE(pressOkAnswering(dialog, { step }), QStringList { "Confirm Overwrite" });
        // Cancel answers only the question and leaves the dialog open, so it is closed here to end
        // the run with 0.
        if (answer == "Cancel")
            dialog->reject();
    });
    // The question names the other file.
    QVERIFY2(question.contains(other), qPrintable(question));
    // The typed name is lower-cased for the file: "HERO" is written to templates/hero.ch_inst.txt.
    const QString written = templates() + "/" + typed.toLower() + ".ch_inst.txt";
    if (answer == "Cancel") {
        QCOMPARE(result, 0);
        QCOMPARE(fileTree(packs), before);
        QCOMPARE(readFile(otherPath), otherBefore);
        return;
    }
    // One source of the output is left: the new template.
    QCOMPARE(result, 1);
    QCOMPARE(readInstance(written).char_name(), "Hero");
    QVERIFY(!QFileInfo::exists(otherPath));
    // The index has to follow the files at once: the removed path must be gone from it and the new
    // one present, or the output would still be tied to the old file.
    QVERIFY(!ContentIndex::instance()->entryForPath(otherPath).isValid());
    QVERIFY(ContentIndex::instance()->entryForPath(written).isValid());
}

void TestCharTemplateSave::uneditedFollowsItsFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("changed") << "change";
    QTest::newRow("deleted") << "delete";
}

// An editor without edits of its own takes over what happens to its file, in contrast to
// throughTheController(), where an edit is pending.
void TestCharTemplateSave::uneditedFollowsItsFile()
{
    QFETCH(QString, change);
    const QString path = active() + "/data/chars/other.ch_inst.txt";
    ContentPackItem *listed = listedInstance("other");
    QVERIFY(listed);
    // Another program changes or deletes the file while the editor holds no edit of its own.
    QStringList titles;
    ModalDriver editor([&](QWidget *modal) {
        auto *dialog = qobject_cast<CharEditor *>(modal);
        QVERIFY(dialog);
        if (change == "delete")
            QVERIFY(QFile::remove(path));
        else
            writeFile(path, "char_name: \"Changed Elsewhere\"\n");
        // Runs the check for changes on disk directly, so the test does not depend on when a
        // change would be noticed otherwise.
        DocumentController::instance()->checkFiles();
        // Read again, or told gone: nothing is asked, and the save writes the file.
        const QString shown = change == "delete" ? "Other" : "Changed Elsewhere";
        QCOMPARE(child<QLineEdit>(dialog, "characterNameLineEdit")->text(), shown);
        // After a change the editor shows the file as read again and counts as unmodified. After a
        // deletion it still shows "Other" but counts as modified, since that content is no longer
        // on disk.
        QCOMPARE(dialog->isWindowModified(), change == "delete");
        ModalDriver save([&](QWidget *inner) {
            auto *templates = qobject_cast<CharTemplateSave *>(inner);
            QVERIFY(templates);
            titles = pressOk(templates);
            if (templates->isVisible())
                templates->reject();
        });
        click(child<QPushButton>(modal, "saveAsTemplateButton"));
        if (modal->isVisible())
            static_cast<QDialog *>(modal)->done(QDialog::Rejected);
    });
    CharEditor::editCharacterInstance(listed, ActiveId, m_window->sceneDocument(), m_window.get());
    QCOMPARE(titles, QStringList());
    // For the deleted file the save creates it again with the content the editor kept; for the
    // changed one it writes back the other program's name, not the older "Other".
    QCOMPARE(readInstance(path).char_name(), change == "delete" ? "Other" : "Changed Elsewhere");
}

// The shared columns must be added before the rows. They are how, asked and written: what is done,
// which questions are expected, and whether the editor's own file ends up with the edit.
void TestCharTemplateSave::throughTheController_data()
{
    ScriptedQuestionsInPlace::addEditorColumns();
    QTest::newRow("save") << "save" << QStringList() << true;
    QTest::newRow("save as") << "save as" << QStringList() << false;
    QTest::newRow("close, save") << "close, save" << QStringList { "close" } << true;
    QTest::newRow("close, discard") << "close, discard" << QStringList { "close" } << false;
    QTest::newRow("close, cancel") << "close, cancel" << QStringList { "close" } << false;
    ScriptedQuestionsInPlace::addEditorDiskRows();
    // Expects two entries in order: the changed file is reported first, and saving over it then
    // fails. The %1 is replaced by the path in the test.
    QTest::newRow("failed, folder in its place")
        << "folder" << QStringList { "changed: %1", "failed: %1" } << false;
}

// Holds an unsaved edit in the editor, lets something happen to the file, then saves or closes.
// What was asked, whether the edit survived and what the file holds are checked against the row.
void TestCharTemplateSave::throughTheController()
{
    QFETCH(QString, how);
    QFETCH(QStringList, asked);
    QFETCH(bool, written);
    const QString path = active() + "/data/chars/other.ch_inst.txt";
    // The rows are written before the temporary folder's path is known, so the path is put into
    // the expected questions here.
    asked = ScriptedQuestionsInPlace::about(asked, path);
    const QByteArray before = readFile(path);
    ContentPackItem *listed = listedInstance("other");
    QVERIFY(listed);
    // Stands in for the question boxes: it records what is asked and gives the prepared answers,
    // so no box has to be driven. It must exist before the editor opens.
    ScriptedQuestionsInPlace questions;
    DocumentController *controller = DocumentController::instance();
    // A folder in the file's place is a change on disk: saved over, the write fails.
    questions->saveOver = how == "folder";
    // Declared outside the callback because it is set up inside, checked after the editor has
    // closed, and released before the file is read.
    std::unique_ptr<SaveFailure> failure;
    // Recorded while the editor is open, since the document cannot be asked once the call has
    // returned.
    bool stillModified = false;
    ModalDriver editor([&](QWidget *modal) {
        auto *dialog = qobject_cast<CharEditor *>(modal);
        QVERIFY(dialog);
        // The pending edit. It makes the document modified, so a change on disk now conflicts with
        // it rather than being read in quietly.
        retype(child<QLineEdit>(dialog, "characterNameLineEdit"), "Night Other");
        QTRY_VERIFY(dialog->isWindowModified());
        // Another program, while the editor holds its edit; the window comes to the front.
        QTest::qWait(20); // a later time for the touch
        // The two conditions overlap on purpose: "changed and put back" passes through both and
        // ends with the old bytes under a new time, while "touched" rewrites the same bytes
        // directly.
        if (how == "changed" || how == "changed and put back")
            writeFile(path, "char_name: \"Changed Elsewhere\"\n");
        if (how == "touched" || how == "changed and put back")
            writeFile(path, before);
        if (how == "deleted")
            QVERIFY(QFile::remove(path));
        if (how == "read-only" || how == "folder") {
            failure = std::make_unique<SaveFailure>(how, path);
            // Some systems may not allow the failure to be arranged. The editor is then closed and
            // the skip made after the call, since QSKIP in here would leave just the callback.
            if (!failure->ready()) {
                static_cast<QDialog *>(modal)->done(QDialog::Rejected);
                return;
            }
        }
        controller->checkFiles();
        // Save through the template dialog, onto the editor's own file or a new one.
        ModalDriver save([&](QWidget *inner) {
            auto *templates = qobject_cast<CharTemplateSave *>(inner);
            QVERIFY(templates);
            // The new name leads away from the editor's own file, which is why this row expects
            // that file to stay unchanged.
            if (how == "save as") {
                choose(child<QComboBox>(templates, "nameComboBox"), "New");
                QTest::keyClicks(child<QLineEdit>(templates, "nameLineEdit"), "night_other");
            }
            QCOMPARE(pressOk(templates), QStringList());
            if (templates->isVisible())
                templates->reject();
        });
        if (how.startsWith("close")) {
            questions->closeAnswer = how.endsWith("save") ? DocumentQuestions::CloseAnswer::Save
                : how.endsWith("discard")                 ? DocumentQuestions::CloseAnswer::Discard
                                                          : DocumentQuestions::CloseAnswer::Cancel;
            // The editor's Cancel button with an edit pending leads to the close question, which
            // closeAnswer answers. Only the answer Cancel keeps the editor open.
            click(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel));
            QCOMPARE(dialog->isVisible(), how.endsWith("cancel"));
        } else {
            click(child<QPushButton>(dialog, "saveAsTemplateButton"));
        }
        stillModified = dialog->isVisible() && dialog->document()->isModified();
        if (dialog->isVisible()) {
            // What the failed or refused save left: the edit, not the template's fields.
            QCOMPARE(child<QLineEdit>(dialog, "characterNameLineEdit")->text(),
                     QStringLiteral("Night Other"));
            // A failed save must not leave its step on the undo stack; otherwise Undo would take
            // back template fields the user did not see saved, before reaching the edit.
            QVERIFY(dialog->document()->undoStack()->undoText() != "Save as Template");
            dialog->done(QDialog::Rejected);
        }
    });
    CharEditor::editCharacterInstance(listed, ActiveId, m_window->sceneDocument(), m_window.get());
    if (failure && !failure->ready())
        QSKIP(qPrintable(failure->skipReason()));
    QCOMPARE(questions->asked, asked);
    // The edit should be pending when nothing was written, with two exceptions: after "save as" it
    // is in the new file, and after "close, discard" it was given up. For "close, cancel" both
    // sides are true.
    QCOMPARE(stillModified, !written && how != "save as" && how != "close, discard");
    if (failure)
        questions.checkFailure(path, *failure);
    // Released before the file is read again, so that the read below is not hindered by the
    // obstacle.
    failure.reset();
    if (written) {
        QCOMPARE(readInstance(path).char_name(), "Night Other");
    } else if (how == "changed") {
        // The other program's change is kept.
        QCOMPARE(readInstance(path).char_name(), "Changed Elsewhere");
    } else if (how != "folder") {
        // Covers the rows where the edit did not reach the file, such as "close, discard" and
        // "save as": the bytes must be those from the start.
        QCOMPARE(readFile(path), before);
    }
    // Checked for all rows, so a new template turning up where the editor's own file was meant is
    // a failure too.
    QCOMPARE(QFileInfo::exists(templates() + "/night_other.ch_inst.txt"), how == "save as");
    if (how == "save as")
        QCOMPARE(readInstance(templates() + "/night_other.ch_inst.txt").char_name(), "Night Other");
}

// Supplies main() with an application object, which the widgets need. The class with Q_OBJECT is
// declared in a source file and not a header, so its moc output is included below, after the
// declaration.
QTEST_MAIN(TestCharTemplateSave)
#include "tst_chartemplatesave.moc"
