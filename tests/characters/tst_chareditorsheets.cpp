/*
 * Drives the character editor dialog through its widgets, then compares the instance it edits, the
 * sheet files on disk and what its labels and lists show. For each test or data row, init builds a
 * fresh fixture with packs and an open window; open then parses an instance from text into m_prop
 * and shows an editor on it. Answers to the dialogs that a click will raise have to be queued in a
 * ModalSteps object before that click, and a count of zero steps left afterwards proves the
 * expected dialogs came. Tests hold the editor in a local unique_ptr, so it is gone before cleanup
 * drops the fixture and its window.
 */
#include "characterinstancedocument.h"
#include "charactersheetdocument.h"
#include "chareditor.h"
#include "charfixtures.h"
#include "contentindex.h"
#include "contentpackdialoghooks.h"
#include "documentcontroller.h"
#include "documentcontrollerchecks.h"
#include "mainwindow.h"
#include "qtpropertybrowser.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"

#include <google/protobuf/text_format.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Builds an instance from protobuf text format. A text that does not parse gives a warning and
// whatever the parser left in the message, and the test goes on, so look in the log first when
// later comparisons fail oddly.
ruravor::CharacterInstance instanceFrom(const QString &text)
{
    ruravor::CharacterInstance instance;
    if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), &instance))
        qWarning() << "bad instance text" << text;
    return instance;
}

// Reads a file in text format as the message type the caller names. Binary files need
// ParseFromString on the message itself, as binaryPackWritesBytes does. Unreadable text warns and
// returns what was parsed, which then shows up as wrong field values.
template<class Message> Message readText(const QString &path)
{
    Message message;
    if (!google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), &message))
        qWarning() << "cannot read" << path;
    return message;
}

// Keeps the list's order and its duplicates, so a comparison also catches a changed order or an
// entry listed twice, and can expect two items of one name as cyberwareChoices does.
QStringList comboTexts(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Picks the image of that name in the image picker and accepts it.
ModalSteps::Step pickImage(const QString &name)
{
    // The name is captured by value because the step runs later, from inside the dialog, when the
    // argument of pickImage is already gone.
    return [name](QWidget *dialog) {
        auto *list = dialog->findChild<QListView *>("fileListView");
        // A failed check in a step returns from this lambda alone. The test function carries on
        // after its click and has to check the outcome itself.
        QVERIFY(list);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            // The separator anchors the start of the name and endsWith its end: "Rogue" matches a
            // row ending in ": Rogue" but not one ending in ": Rogue_pcref_A7".
            if (index.data().toString().endsWith(": " + name)) {
                // The row is made current before accept, since the choice has to stand when the
                // dialog closes.
                list->setCurrentIndex(index);
                static_cast<QDialog *>(dialog)->accept();
                return;
            }
        }
        QFAIL(qPrintable("no image " + name));
    };
}

// Names a new custom property in the add dialog and accepts it.
ModalSteps::Step addProperty(const QString &name, const QString &type)
{
    return [name, type](QWidget *dialog) {
        dialog->findChild<QLineEdit *>("nameLineEdit")->setText(name);
        // Selects the entry by its visible text, so the type must be spelled as the list shows it,
        // such as "Int" or "Float".
        dialog->findChild<QComboBox *>("typeComboBox")->setCurrentText(type);
        static_cast<QDialog *>(dialog)->accept();
    };
}

// Finds a property by name one level below the top, where the group holds the custom properties.
// Component rows of a vector lie deeper and are not searched. Returns null when there is no such
// row, which customProperties uses to check that a property is absent.
QtProperty *row(QtTreePropertyBrowser *browser, const QString &name)
{
    for (QtProperty *top : browser->properties())
        for (QtProperty *sub : top->subProperties())
            if (sub->propertyName() == name)
                return sub;
    return nullptr;
}

// Lists the ids in stored order, so the comparison also pins the index at which each property
// sits.
QStringList propertyIds(const ruravor::CharacterInstance &instance)
{
    QStringList ids;
    for (const ruravor::CustomProperty &property : instance.properties())
        ids << QString::fromStdString(property.property_id());
    return ids;
}

} // namespace

// Character and equipment sheets saved and switched, cyberware, model and portrait, and the
// custom properties of the character editor, as a user meets them.
class TestCharEditorSheets : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs these private slots in the order declared. A slot ending in _data supplies the
    // rows for the slot of the same name without that ending, and init and cleanup run around each
    // row, so a row cannot rely on files written by an earlier one.
    void initTestCase();
    void init();
    void cleanup();
    void saveAsCharacterSheet();
    void characterSheetRefused_data();
    void characterSheetRefused();
    void binaryPackWritesBytes();
    void savedNames_data();
    void savedNames();
    void sheetOntoAnotherSourceOfItsOutput_data();
    void sheetOntoAnotherSourceOfItsOutput();
    void sheetChangedOnDiskAsks_data();
    void sheetChangedOnDiskAsks();
    void sheetThroughTheController_data();
    void sheetThroughTheController();
    void foldedHitPoints_data();
    void foldedHitPoints();
    void equipmentSheets();
    void equipmentSheetRefused_data();
    void equipmentSheetRefused();
    void perceptionWithoutATable();
    void namesNoPackHolds_data();
    void namesNoPackHolds();
    void portraitRevertWithoutItsImage();
    void cyberwareEssence_data();
    void cyberwareEssence();
    void cyberwareChoices();
    void prefabMenu();
    void choosingTheShownModelStoresIt_data();
    void choosingTheShownModelStoresIt();
    void prefabKeptWithoutLibrary();
    void portraits();
    void portraitCodes_data();
    void portraitCodes();
    void customProperties();
    void propertyFilter_data();
    void propertyFilter();
    void projectPropertiesPickCharacters();

private:
    // Shows an editor on the instance given as protobuf text. The caller owns the result and keeps
    // it in a unique_ptr.
    CharEditor *open(const QString &instance);
    // Opens another pack as the active one: read-only, zipped or binary.
    void openPack(const QString &kind);
    // Opens the window afresh with the story pack holding the sheet "stranger" of that text.
    void openWithStranger(const QString &sheet);

    // Declared before the fixture, so it is destroyed after it. It serves the whole run, whereas
    // the fixture is replaced for each row.
    QTemporaryDir m_home;
    // Tests that need other files on disk replace it with a new fixture and open the window
    // themselves, because init has already opened one by then.
    std::unique_ptr<CharFixture> m_fixture;
    // The editor is given a pointer to this message, so it has to outlive the editor. It is shared
    // by all calls of open, which means one editor at a time.
    ruravor::PropInstance m_prop;
};

// Runs once, before the first init, so that the home folder is already the temporary one when the
// first fixture and window are created.
void TestCharEditorSheets::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestCharEditorSheets::init()
{
    // Qt prints this warning when a slot named on_widget_signal finds no widget to connect to.
    // Making it fail the test catches a widget renamed in the form without its slot. The setting
    // lasts for one test function, hence its place in init.
    QTest::failOnWarning(QRegularExpression("No matching signal"));
    m_fixture.reset(new CharFixture);
    m_fixture->openWindow();
}

void TestCharEditorSheets::cleanup()
{
    // Also runs after a failed row, so the next row does not start with this one's window or
    // packs.
    m_fixture.reset();
}

CharEditor *TestCharEditorSheets::open(const QString &instance)
{
    // Empties what the previous test left, so the message holds the character instance and nothing
    // else.
    m_prop.Clear();
    *m_prop.mutable_character_instance() = instanceFrom(instance);
    // The window appears several times among the arguments, so the fixture's window must be open
    // before this is called.
    auto *editor = new CharEditor(&m_prop, "guard", m_fixture->window(), QString(),
                                  m_fixture->window()->sceneDocument(), m_fixture->window());
    editor->show();
    return editor;
}

// Writes a project definition beside the story pack, depending on the base pack so that its sheets
// stay available, and opens it. Kinds are "zipped", "readonly" and "binary". The checks in here
// return from this helper alone, not from the test that called it.
void TestCharEditorSheets::openPack(const QString &kind)
{
    ruravor::ProjectDef project;
    project.set_project_id(("pack_" + kind).toStdString());
    project.set_project_name(kind.toStdString());
    project.set_project_version("1.0");
    ruravor::PackageRef *base = project.add_content_pack_dependencies();
    base->set_package_id("65f2a1c0643431a51c000101");
    base->set_package_version("1.0.0");
    // A sibling of the story folder. The refusal tests take their file listing from the common
    // parent, so this pack is covered by it too. The ".." is cleaned away before the path is given
    // to the window.
    const QString root = m_fixture->story() + "/../" + kind;
    if (kind == "zipped") {
        // The archive's definition does not set the read-only flag, yet the tests expect this pack
        // to refuse saving like a read-only one: being zipped is enough.
        QVERIFY(writeArchive(root + ".zip", { { "project.cpack.bytes", binaryOf(project) } }));
        m_fixture->window()->openContentPack(QDir::cleanPath(root + ".zip"), true);
    } else {
        // True for "readonly" and false for "binary", which has to stay writable. The two also
        // differ in the form of the project file, text against bytes, and binaryPackWritesBytes
        // relies on new sheets following that form.
        project.set_read_only(kind == "readonly");
        if (kind == "binary")
            QVERIFY(writeFile(root + "/project.cpack.bytes", binaryOf(project)));
        else
            QVERIFY(writeFile(root + "/project.cpack.txt", textOf(project)));
        m_fixture->window()->openContentPack(QDir::cleanPath(root), false);
    }
    // Proves the switch happened, for example to "pack_binary". Otherwise a later save would go to
    // the story pack and the test would check the wrong rules.
    QCOMPARE(m_fixture->window()->getActiveProjectId(), "pack_" + kind);
}

// Folds an instance's modifiers into a new sheet. The source sheet belongs to the base pack, so
// the save goes into the active story pack after a question, and the dialog then moves over to the
// new sheet.
void TestCharEditorSheets::saveAsCharacterSheet()
{
    // Taken before the save, to compare byte by byte afterwards.
    const QByteArray gangerFile = readFile(m_fixture->base() + "/data/chars/ganger.ch_sht.txt");
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'ganger' char_name: 'GangerElite' "
             "spawn_type: SpawnType_Normal hiring_set_randomizer: 'gangs' "
             "character_mod { stats { body: 2 } skills { dodge: 1 } "
             "vulnerabilities { fire: VulnerabilityLevel_Immune } }"));
    // The instance already carries modifiers when it is opened, so the difference shows without
    // any edit.
    QVERIFY(child<QLabel>(editor.get(), "charSheetModified")->isVisible());
    QString question;
    // Order matters: the name is asked first, then the question about the external pack, whose
    // text is kept for the check below.
    ModalSteps steps(
        { ModalSteps::type("GangerElite"), ModalSteps::press(QMessageBox::Save, &question) });
    click(child<QToolButton>(editor.get(), "charSheetSave"));
    QCOMPARE(steps.left(), 0);
    QCOMPARE(steps.titles().last(), QString("External Content Pack"));
    QVERIFY(question.contains("belongs to an external Content Pack"));

    const QString path = m_fixture->story() + "/data/chars/GangerElite.ch_sht.txt";
    QVERIFY(QFileInfo::exists(path));
    const auto saved = readText<ruravor::Character>(path);
    QCOMPARE(saved.unique_id(), "GangerElite");
    // The saved value is the sheet's plus the modifier: ganger has body 3 and the instance adds 2,
    // so 5 is written. Values without a modifier, such as ranged combat 2, are taken over from the
    // sheet.
    QCOMPARE(saved.stats().body(), 5);
    QCOMPARE(saved.skills().dodge(), 1);
    QCOMPARE(saved.skills().ranged_combat(), 2);
    QCOMPARE(saved.stats().morale(), 60);
    QCOMPARE(saved.vulnerabilities().fire(), ruravor::VulnerabilityLevel_Immune);
    QVERIFY(saved.vulnerabilities().has_poison()); // every row written
    QCOMPARE(saved.attitude(), ruravor::AttitudeCautious);
    QCOMPARE(saved.archetypename(), "Guard - Protect");
    QCOMPARE(saved.stats().perception(), 50);
    QCOMPARE(saved.portrait().filename(), "Rogue_pcref_A7");
    QCOMPARE(saved.prefab_name(), "Harrowmere:Core/HumanMale");
    // The dependency's own sheet is left as it was.
    QCOMPARE(readFile(m_fixture->base() + "/data/chars/ganger.ch_sht.txt"), gangerFile);

    // The dialog has switched to the new sheet: no difference is left.
    QCOMPARE(child<QComboBox>(editor.get(), "charSheetComboBox")->currentText(),
             QString("GangerElite"));
    const ruravor::CharacterInstance *instance = editor->getCharacterInstance();
    QCOMPARE(instance->character_sheet_id(), "GangerElite");
    // The modifiers have to go back to zero once they are part of the sheet. If the +2 stayed over
    // the new body of 5, the character would show 7.
    QCOMPARE(instance->character_mod().stats().body(), 0);
    QCOMPARE(instance->character_mod().skills().dodge(), 0);
    QCOMPARE(child<QSpinBox>(editor.get(), "bodySpinBox")->value(), 5);
    QCOMPARE(child<QLabel>(editor.get(), "bodyMod")->text(), QString("(+0)"));
    QVERIFY(!child<QLabel>(editor.get(), "charSheetModified")->isVisible());
    QVERIFY(!child<QToolButton>(editor.get(), "charSheetSave")->isEnabled());
    // Spawn type and hiring set belong to the instance, not to the sheet, so switching sheets must
    // leave them alone. Presence is checked as well as value, because an unset field could read
    // the same as its default.
    QCOMPARE(instance->spawn_type(), ruravor::SpawnType_Normal);
    QVERIFY(instance->has_spawn_type());
    QCOMPARE(instance->hiring_set_randomizer(), "gangs");
    QCOMPARE(child<QComboBox>(editor.get(), "randomizerComboBox")->currentText(), QString("gangs"));
    QVERIFY(
        comboTexts(child<QComboBox>(editor.get(), "charSheetComboBox")).contains("GangerElite"));
}

// An empty pack column keeps the story pack active. An empty name means no name box is expected,
// because the refusal comes before it.
void TestCharEditorSheets::characterSheetRefused_data()
{
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

    QTest::newRow("read-only") << "readonly"
                               << ""
                               << "Read-Only Content Pack";
    QTest::newRow("zipped") << "zipped"
                            << ""
                            << "Read-Only Content Pack";
    QTest::newRow("parent folder") << ""
                                   << "../x"
                                   << "Invalid Name";
    QTest::newRow("absolute") << ""
                              << "/tmp/x"
                              << "Invalid Name";
    QTest::newRow("backslash") << ""
                               << "a\\b"
                               << "Invalid Name";
    QTest::newRow("trailing slash") << ""
                                    << "npc/"
                                    << "Invalid Name";
    QTest::newRow("control character") << ""
                                       << "a\tb"
                                       << "Invalid Name";
    // The form of the name is fine; the folder npc is what is lacking. savedNames creates that
    // folder first, and there a name below npc is accepted.
    QTest::newRow("missing folder") << ""
                                    << "npc/Ganger"
                                    << "Invalid Name";
    // The name passes the checks and the write itself fails, because the test puts a directory
    // where the file should go. Hence the general error title.
    QTest::newRow("directory at the target") << ""
                                             << "Blocked"
                                             << "Duskwirel Editor Error";
}

void TestCharEditorSheets::characterSheetRefused()
{
    QFETCH(QString, pack);
    QFETCH(QString, name);
    QFETCH(QString, title);

    // The pack is switched before the listing and the editor, so its own files count as already
    // there.
    if (!pack.isEmpty())
        openPack(pack);
    // Made for all rows, though one of them aims at it, and before the listing so that it does not
    // count as a change.
    QDir().mkpath(m_fixture->story() + "/data/chars/Blocked.ch_sht.txt");
    // Lists the parent of the story pack, so a file that ended up in a neighbouring pack, or
    // beside the packs through a name like "../x", would show as a difference.
    const QStringList before = fileTree(m_fixture->story() + "/..");
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'local' character_mod { stats { body: 1 } }"));
    const QStringList sheets = comboTexts(child<QComboBox>(editor.get(), "charSheetComboBox"));
    QString text;
    // Two steps when a name is typed, one when the pack is refused outright. A name box appearing
    // in a read-only pack would get the wrong step and fail the test.
    QList<ModalSteps::Step> answers;
    if (!name.isEmpty())
        answers << ModalSteps::type(name);
    answers << ModalSteps::press(QMessageBox::Ok, &text);
    ModalSteps steps(answers);
    click(child<QToolButton>(editor.get(), "charSheetSave"));
    QCOMPARE(steps.left(), 0);
    QCOMPARE(steps.titles().last(), title);
    if (pack == "readonly" || pack == "zipped")
        QCOMPARE(text, QString("Saving data is disabled for Read-Only Content Packs."));
    // Nothing written anywhere; the dialog stays on its sheet and difference.
    QCOMPARE(fileTree(m_fixture->story() + "/.."), before);
    QCOMPARE(editor->getCharacterInstance()->character_sheet_id(), "local");
    QCOMPARE(editor->getCharacterInstance()->character_mod().stats().body(), 1);
    QCOMPARE(comboTexts(child<QComboBox>(editor.get(), "charSheetComboBox")), sheets);
    QVERIFY(child<QLabel>(editor.get(), "charSheetModified")->isVisible());
}

// A pack whose project file is binary gets its sheets in binary too. The sheet "elite" comes from
// another pack, so the question about copying it is expected here as well.
void TestCharEditorSheets::binaryPackWritesBytes()
{
    openPack("binary");
    std::unique_ptr<CharEditor> editor(open("character_sheet_id: 'elite'"));
    QString preview;
    // The name first, then the copy of the other pack's sheet.
    ModalSteps steps({ [&preview](QWidget *dialog) {
                          dialog->findChild<QLineEdit *>("inputBox")->setText("Elite2");
                          // Read after the name is set and before accept, so it shows that the
                          // path preview follows the typing and already has the binary ending.
                          preview = dialog->findChild<QLabel *>("finalPathText")->text();
                          static_cast<QDialog *>(dialog)->accept();
                      },
                       ModalSteps::press(QMessageBox::Save) });
    child<QSpinBox>(editor.get(), "bodySpinBox")->setValue(3);
    click(child<QToolButton>(editor.get(), "charSheetSave"));
    QCOMPARE(steps.left(), 0);
    QVERIFY(preview.endsWith("/data/chars/Elite2.ch_sht.bytes"));
    const QString path = m_fixture->story() + "/../binary/data/chars/Elite2.ch_sht.bytes";
    ruravor::Character saved;
    // Parsed as binary wire format; readText would not do here, as it expects text.
    QVERIFY(saved.ParseFromString(readFile(path).toStdString()));
    QCOMPARE(saved.unique_id(), "Elite2");
    QCOMPARE(saved.stats().body(), 3);
}

void TestCharEditorSheets::savedNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<bool>("asked");

    // A sub-folder that exists takes the file; the id and the list take the last part.
    QTest::newRow("sub-folder") << "npc/Tough"
                                << "npc/Tough.ch_sht.txt"
                                << "Tough"
                                << "Tough" << false;
    // Another letter case of an existing file overwrites that file after the question.
    QTest::newRow("letter case") << "LOCAL"
                                 << "local.ch_sht.txt"
                                 << "LOCAL"
                                 << "LOCAL" << true;
    // The list names the file, the id leaves the type suffix out.
    QTest::newRow("type suffix typed") << "Tough.ch_sht"
                                       << "Tough.ch_sht.ch_sht.txt"
                                       << "Tough"
                                       << "Tough.ch_sht" << false;
}

// Saves the sheet "local" under the typed name and checks separately the file written, the id
// inside it and the name the dialog lists, since these three can differ.
void TestCharEditorSheets::savedNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(QString, id);
    QFETCH(QString, listed);
    QFETCH(bool, asked);
    const QString chars = m_fixture->story() + "/data/chars/";
    // Created before the listing, so that what is found new afterwards is the saved file alone.
    QDir().mkpath(chars + "npc");
    const QStringList before = fileTree(chars);
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'local' character_mod { stats { body: 1 } }"));
    QList<ModalSteps::Step> answers { ModalSteps::type(typed) };
    // The question about overwriting is expected in the letter case row alone. Its button is found
    // by its text, "Replace".
    if (asked)
        answers << ModalSteps::pressNamed("Replace");
    ModalSteps steps(answers);
    click(child<QToolButton>(editor.get(), "charSheetSave"));
    QCOMPARE(steps.left(), 0);
    QCOMPARE(steps.titles().last() == "Overwrite Existing File", asked);

    // What is left after taking out the earlier entries is what the save added. For the letter
    // case row that is nothing: "local.ch_sht.txt" keeps its name on disk although "LOCAL" was
    // typed.
    QStringList added = fileTree(chars);
    for (const QString &path : before)
        added.removeOne(path);
    QCOMPARE(added, asked ? QStringList() : QStringList(file));
    const auto saved = readText<ruravor::Character>(chars + file);
    QCOMPARE(QString::fromStdString(saved.unique_id()), id);
    // Sheet body 2 plus modifier 1.
    QCOMPARE(saved.stats().body(), 3);
    QCOMPARE(child<QComboBox>(editor.get(), "charSheetComboBox")->currentText(), listed);
    // The instance refers to the sheet by its listed name, not by the id in the file. With
    // "Tough.ch_sht" typed, the file holds the id "Tough" while the instance stores
    // "Tough.ch_sht".
    QCOMPARE(QString::fromStdString(editor->getCharacterInstance()->character_sheet_id()), listed);
    QCOMPARE(editor->getCharacterInstance()->character_mod().stats().body(), 0);
}

void TestCharEditorSheets::sheetOntoAnotherSourceOfItsOutput_data()
{
    QTest::addColumn<QString>("button"); // charSheetSave or equipSheetSave
    QTest::addColumn<QString>("other"); // below the story pack's data/chars
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    // The build folds sub-folders and letter case: both files would make one output.
    QTest::newRow("character sheet in a sub-folder, Cancel") << "charSheetSave"
                                                             << "npc/Tough.ch_sht.txt"
                                                             << "tough"
                                                             << "Cancel";
    QTest::newRow("character sheet in a sub-folder, Replace") << "charSheetSave"
                                                              << "npc/Tough.ch_sht.txt"
                                                              << "tough"
                                                              << "Replace";
    QTest::newRow("its binary twin, Replace") << "charSheetSave"
                                              << "Tough.ch_sht.bytes"
                                              << "Tough"
                                              << "Replace";
    QTest::newRow("equipment sheet in a sub-folder, Cancel") << "equipSheetSave"
                                                             << "npc/Kit.eq_sht.txt"
                                                             << "kit"
                                                             << "Cancel";
    QTest::newRow("equipment sheet in a sub-folder, Replace") << "equipSheetSave"
                                                              << "npc/Kit.eq_sht.txt"
                                                              << "kit"
                                                              << "Replace";
}

// Saving next to a file that would build to the same output has to ask first. On Cancel nothing
// changes; on Replace the new file takes over and the other one is removed.
void TestCharEditorSheets::sheetOntoAnotherSourceOfItsOutput()
{
    QFETCH(QString, button);
    QFETCH(QString, other);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    const QString chars = m_fixture->story() + "/data/chars/";
    // The twin is written in the form its ending promises. The story pack saves text, so typing
    // "Tough" writes "Tough.ch_sht.txt" in place of "Tough.ch_sht.bytes".
    if (other.endsWith(".bytes")) {
        ruravor::Character sheet;
        sheet.set_unique_id("Tough");
        QVERIFY(writeFile(chars + other, binaryOf(sheet)));
    } else {
        QVERIFY(writeFile(chars + other, "unique_id: \"Other\"\n"));
    }
    // The file was written after the window had opened, so the index is told of it directly
    // instead of waiting for the change to be noticed.
    ContentIndex::instance()->updateFile(chars + other);
    const QStringList before = fileTree(m_fixture->story());
    const QByteArray otherBefore = readFile(chars + other);
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'local' character_mod { stats { body: 1 } }"));
    QString question;
    // Cancel is pressed as a standard button, Replace by its text. Both keep the question, which
    // must name the other file, the one about to go, and not the file being written.
    ModalSteps steps({ ModalSteps::type(typed),
                       answer == "Cancel" ? ModalSteps::press(QMessageBox::Cancel, &question)
                                          : ModalSteps::pressNamed(answer, &question) });
    click(child<QToolButton>(editor.get(), button));
    QCOMPARE(steps.left(), 0);
    QCOMPARE(steps.titles().last(), QString("Overwrite Existing File"));
    QVERIFY2(question.contains("data/chars/" + other), qPrintable(question));
    if (answer == "Cancel") {
        QCOMPARE(fileTree(m_fixture->story()), before);
        QCOMPARE(readFile(chars + other), otherBefore);
        return;
    }
    // The new file is the one source of the output; the other is gone, from disk and index.
    const QString suffix = button == "charSheetSave" ? ".ch_sht.txt" : ".eq_sht.txt";
    QVERIFY(QFileInfo::exists(chars + typed + suffix));
    QVERIFY(!QFileInfo::exists(chars + other));
    QVERIFY(!ContentIndex::instance()->entryForPath(chars + other).isValid());
    QVERIFY(ContentIndex::instance()->entryForPath(chars + typed + suffix).isValid());
    // Each of the two save buttons has its own list. The id "Other" is the one written into the
    // text files above, so finding it there would mean the removed sheet is still offered.
    const QString list = button == "charSheetSave" ? "charSheetComboBox" : "equipSheetComboBox";
    QVERIFY(!comboTexts(child<QComboBox>(editor.get(), list)).contains("Other"));
}

void TestCharEditorSheets::sheetChangedOnDiskAsks_data()
{
    QTest::addColumn<QString>("answer");
    // The change is seen under the save's name box: the save asks, and the sheet is read
    // again only once the save is over.
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Save") << "Save";
    // The change is seen first: the sheet is read again, and the save asks only what it
    // replaces.
    QTest::newRow("seen first") << "seen first";
}

// Another program changes the sheet while the editor shows it. Depending on the row, the change is
// noticed while the save's name box is open, or before the save begins.
void TestCharEditorSheets::sheetChangedOnDiskAsks()
{
    QFETCH(QString, answer);
    const QString path = m_fixture->story() + "/data/chars/local.ch_sht.txt";
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'local' character_mod { stats { body: 1 } }"));
    auto *bar = editor->findChild<QWidget *>("sheetChangeBar");
    QVERIFY(bar && !bar->isVisible());
    QCOMPARE(editor->sheetDocument()->filePath(), QDir::cleanPath(path));
    // Another editor writes the sheet while this one shows it.
    const QByteArray theirs = readFile(path) + "char_name: \"Written Elsewhere\"\n";
    // Their version is the present file with one more field at the end. This works as long as the
    // fixture's sheet has no char_name, because the text format refuses a single field given
    // twice.
    QVERIFY(writeFile(path, theirs));
    if (answer == "seen first") {
        // Told through the watch: the form shows their sheet, the instance's edits stay.
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(editor->sheetDocument()->content().char_name(), "Written Elsewhere");
        QCOMPARE(editor->getCharacterInstance()->character_mod().stats().body(), 1);
        // Reading the sheet again is not an edit by the user, so the document must not turn
        // modified because of it.
        QCOMPARE(editor->document()->isModified(), false);
    }
    QString changed;
    // The change is noticed while the name is asked: the sheet is not read under the box.
    const ModalSteps::Step typed = ModalSteps::type("local");
    bool readUnderTheBox = false;
    QList<ModalSteps::Step> answers { [&, typed](QWidget *dialog) {
        // Forces the look at the disk at the worst moment, under the open name box. The sheet must
        // not be read again here, or the save would mix the form's state with another version of
        // the sheet.
        DocumentController::instance()->checkFiles();
        // In the row "seen first" the sheet was already read again before the save, so finding
        // their text here is expected and does not count.
        readUnderTheBox = editor->sheetDocument()->content().char_name() == "Written Elsewhere"
            && answer != "seen first";
        typed(dialog);
    } };
    // The expected questions differ by row: Cancel ends the save at the first, Save goes on to the
    // one about replacing the file, and "seen first" meets that second one alone.
    if (answer == "Cancel") {
        answers << ModalSteps::press(QMessageBox::Cancel, &changed);
    } else if (answer == "Save") {
        answers << ModalSteps::press(QMessageBox::Save, &changed)
                << ModalSteps::pressNamed("Replace");
    } else {
        answers << ModalSteps::pressNamed("Replace");
    }
    ModalSteps steps(answers);
    click(child<QToolButton>(editor.get(), "charSheetSave"));
    QCOMPARE(steps.left(), 0);
    QVERIFY(!readUnderTheBox);
    if (answer == "seen first") {
        // Two titles: the name box and the question about replacing. A third would mean the change
        // was asked about although the form already shows it.
        QCOMPARE(steps.titles().size(), 2);
        QVERIFY(!steps.titles().contains("File Changed on Disk"));
        // Their name survives together with the modifier: the save folds body 2 plus 1 into the
        // sheet read again. In the row "Save" further down their name is lost, because the form
        // still held the older sheet.
        QCOMPARE(readText<ruravor::Character>(path).stats().body(), 3);
        QCOMPARE(readText<ruravor::Character>(path).char_name(), "Written Elsewhere");
        return;
    }
    QCOMPARE(steps.titles().at(1), QString("File Changed on Disk"));
    QVERIFY2(changed.contains("local.ch_sht.txt"), qPrintable(changed));
    if (answer == "Cancel") {
        // Nothing written, nothing of the form lost; the sheet is read again after the save.
        QCOMPARE(readFile(path), theirs);
        QCOMPARE(editor->getCharacterInstance()->character_mod().stats().body(), 1);
        // The reading put off during the save comes later through the event loop, so this polls
        // for it instead of checking once.
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(editor->sheetDocument()->content().char_name(), "Written Elsewhere");
        QCOMPARE(editor->getCharacterInstance()->character_mod().stats().body(), 1);
        // The override still shows over their sheet.
        QVERIFY(child<QLabel>(editor.get(), "charSheetModified")->isVisible());
        return;
    }
    QCOMPARE(readText<ruravor::Character>(path).stats().body(), 3);
    QCOMPARE(readText<ruravor::Character>(path).char_name(), "");
    // What was written is the sheet shown: nothing more is told of it.
    QCOMPARE(editor->sheetDocument()->content().stats().body(), 3);
    // Leaves time for a late report from the file watch. A bar showing up now would mean the
    // editor takes its own write for somebody else's.
    QTest::qWait(300);
    QVERIFY(!bar->isVisible());
}

// Lists which questions reach the document controller, in order, and whether the sheet ends up
// written. "Tough" is a new name with nothing to replace, so that row expects none.
void TestCharEditorSheets::sheetThroughTheController_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("asked"); // "%1" stands for the sheet that was read
    QTest::addColumn<bool>("written");
    // A name typed anew asks about the file it replaces, the sheet's own too.
    QTest::newRow("save") << "save"
                          << "local" << QStringList { "replace" } << true;
    QTest::newRow("save as") << "save as"
                             << "Tough" << QStringList() << true;
    QTest::newRow("changed") << "changed"
                             << "local" << QStringList { "changed: %1" } << false;
    // The same bytes are written again, so the file's time moves and its content does not. That
    // must not count as a change, and just the question about replacing remains.
    QTest::newRow("touched") << "touched"
                             << "local" << QStringList { "replace" } << true;
    QTest::newRow("changed and put back") << "changed and put back"
                                          << "local" << QStringList { "replace" } << true;
    // A sheet that has vanished is treated like one that changed: the question comes, and nothing
    // is written back in its place.
    QTest::newRow("deleted") << "deleted"
                             << "local" << QStringList { "changed: %1" } << false;
    QTest::newRow("failed, read-only folder")
        << "read-only"
        << "local" << QStringList { "replace", "failed: %1" } << false;
}

void TestCharEditorSheets::sheetThroughTheController()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QStringList, asked);
    QFETCH(bool, written);
    const QString path = m_fixture->story() + "/data/chars/local.ch_sht.txt";
    // Puts this row's real sheet path in place of "%1", because the path lies in the temporary
    // folder and cannot be known in the data function.
    asked = ScriptedQuestionsInPlace::about(asked, path);
    const QByteArray before = readFile(path);
    // From here on the questions are answered by the script and recorded, not shown as dialogs.
    // Replacing is agreed to.
    ScriptedQuestionsInPlace questions;
    questions->replace = true;
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'local' character_mod { stats { body: 1 } }"));
    // Without the pause the rewritten file could get the same time stamp as the one read, and the
    // rows about a changed time would test nothing.
    QTest::qWait(20); // a later time for the touch
    if (how == "changed" || how == "changed and put back")
        QVERIFY(writeFile(path, before + "char_name: \"Written Elsewhere\"\n"));
    // For "changed and put back" this is the second write: the file was altered just above and now
    // holds its first bytes again.
    if (how == "touched" || how == "changed and put back")
        QVERIFY(writeFile(path, before));
    if (how == "deleted")
        QVERIFY(QFile::remove(path));
    // Read after the row's changes. When nothing is written, or another name is saved, the file
    // must still equal this state, not the one the editor was opened on.
    const QByteArray onDisk = readFile(path);
    std::unique_ptr<SaveFailure> failure;
    if (how == "read-only") {
        // Made after the editor has read the sheet, so that it is the saving that fails and not
        // the opening. Where the failure cannot be set up, the row is skipped with the reason
        // given.
        failure = std::make_unique<SaveFailure>(how, path);
        if (!failure->ready())
            QSKIP(qPrintable(failure->skipReason()));
    }
    // The name box is the one real dialog here, as the questions go to the script.
    ModalSteps steps({ ModalSteps::type(typed) });
    click(child<QToolButton>(editor.get(), "charSheetSave"));
    QCOMPARE(steps.left(), 0);
    QCOMPARE(questions->asked, asked);
    if (failure)
        questions.checkFailure(path, *failure);
    // Ended before the checks below read the files again.
    failure.reset();
    const QString target = m_fixture->story() + "/data/chars/" + typed + ".ch_sht.txt";
    // The file test comes first, so a missing sheet is not read at all. Body 3 is the sheet's 2
    // plus the modifier 1; an unwritten "local" still holds 2 and gives false.
    QCOMPARE(QFileInfo::exists(target) && readText<ruravor::Character>(target).stats().body() == 3,
             written);
    if (!written || how == "save as")
        QCOMPARE(readFile(path), onDisk);
    // Written, the form shows the new sheet with no difference; else it keeps its difference.
    QCOMPARE(editor->getCharacterInstance()->character_mod().stats().body(), written ? 0 : 1);
    QCOMPARE(child<QLabel>(editor.get(), "charSheetModified")->isVisible(), !written);
}

void TestCharEditorSheets::foldedHitPoints_data()
{
    QTest::addColumn<QString>("modifier");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("saved");

    // The sheet "local" derives its HP from body 2.
    QTest::newRow("an HP override keeps the HP shown") << "stats { hp: 5 }" << 25 << 25;
    // Ten points per body fit both rows: body 2 gives 20, and the override of 5 makes 25, while
    // body 2 plus 1 gives 30. The saved 0 means no fixed value was stored, so the sheet goes on
    // deriving it.
    QTest::newRow("a derived HP stays derived") << "stats { body: 1 }" << 30 << 0;
}

// Folding must not change the hit points the user sees, whether they come from an override or are
// worked out from body.
void TestCharEditorSheets::foldedHitPoints()
{
    QFETCH(QString, modifier);
    QFETCH(int, shown);
    QFETCH(int, saved);
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'local' character_mod { " + modifier + " }"));
    QCOMPARE(child<QSpinBox>(editor.get(), "hpSpinBox")->value(), shown);
    ModalSteps steps({ ModalSteps::type("Folded") });
    click(child<QToolButton>(editor.get(), "charSheetSave"));
    QCOMPARE(steps.left(), 0);
    const auto sheet =
        readText<ruravor::Character>(m_fixture->story() + "/data/chars/Folded.ch_sht.txt");
    // With an override the shown total, 25, is stored. Storing the derived 30 in the other row
    // would freeze it, and a later change of body would no longer move it.
    QCOMPARE(sheet.stats().hp(), saved);
    QCOMPARE(child<QSpinBox>(editor.get(), "hpSpinBox")->value(), shown);
    QCOMPARE(child<QLabel>(editor.get(), "hpMod")->text(), QString("(+0)"));
}

// Follows equipment sheets through adding, removing, saving the instance's own entries as a new
// sheet and adding that one. An instance holds sheets by id, apart from its own equipment entries.
void TestCharEditorSheets::equipmentSheets()
{
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'ganger' "
             "equipment { prefab_name: 'rope' properties { property_id: 'len' int_value: 3 } } "
             "equipment { prefab_name: 'pistol' }"));
    const ruravor::CharacterInstance *instance = editor->getCharacterInstance();
    auto *sheets = child<QComboBox>(editor.get(), "equipSheetComboBox");
    auto *label = child<QLabel>(editor.get(), "equipSheetLabel");
    auto *add = child<QToolButton>(editor.get(), "equipSheetAdd");
    auto *tree = child<QTreeWidget>(editor.get(), "equipSheetTree");
    QCOMPARE(comboTexts(sheets), QStringList({ "guard_kit", "guards" }));

    sheets->setCurrentText("guards");
    // Bold and green marks a sheet that is chosen in the list but not yet added. Adding it puts
    // the plain label back and disables the button, so it cannot be added twice.
    QCOMPARE(label->text(), QString("<b>Equipment Sheet</b>"));
    QCOMPARE(label->styleSheet(), QString("QLabel { color : green; }"));
    click(add);
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("guards"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QCOMPARE(instance->equipment_sheet_id_size(), 1);
    QCOMPARE(instance->equipment_sheet_id(0), "guards");
    QCOMPARE(label->text(), QString("Equipment Sheet"));
    QCOMPARE(label->styleSheet(), QString());
    QVERIFY(!add->isEnabled());

    // Removed through one of its item lines, it can be added again.
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    // The current line is an item below the sheet's line, yet the whole sheet goes, since the
    // instance stores its id and not its items one by one.
    click(child<QToolButton>(editor.get(), "equipSheetRemove"));
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(instance->equipment_sheet_id_size(), 0);
    QVERIFY(add->isEnabled());

    // The own entries become a sheet of their own, custom properties and all.
    ModalSteps steps({ ModalSteps::type("guards2") });
    click(child<QToolButton>(editor.get(), "equipSheetSave"));
    QCOMPARE(steps.left(), 0);
    const auto saved =
        readText<ruravor::EquipmentSheet>(m_fixture->story() + "/data/chars/guards2.eq_sht.txt");
    QCOMPARE(saved.unique_id(), "guards2");
    QCOMPARE(saved.equipment_size(), 2);
    QCOMPARE(saved.equipment(0).prefab_name(), "rope");
    // The rope's own property has to come along; copying just the prefab names would lose the
    // value 3.
    QCOMPARE(saved.equipment(0).properties(0).int_value(), 3);
    QCOMPARE(comboTexts(sheets), QStringList({ "guard_kit", "guards", "guards2" }));
    // Saved again under the same name: the question, and still one entry.
    ModalSteps again({ ModalSteps::type("guards2"), ModalSteps::pressNamed("Replace") });
    click(child<QToolButton>(editor.get(), "equipSheetSave"));
    QCOMPARE(again.left(), 0);
    QCOMPARE(again.titles().last(), QString("Overwrite Existing File"));
    QCOMPARE(comboTexts(sheets), QStringList({ "guard_kit", "guards", "guards2" }));
    // The instance itself is untouched by the save.
    QCOMPARE(instance->equipment_size(), 2);
    QCOMPARE(instance->equipment_sheet_id_size(), 0);

    // The sheet just saved can be added at once, and only once.
    sheets->setCurrentText("guards2");
    QVERIFY(add->isEnabled());
    click(add);
    QCOMPARE(instance->equipment_sheet_id_size(), 1);
    QCOMPARE(instance->equipment_sheet_id(0), "guards2");
    // Two items, the rope and the pistol, read from the sheet written a moment ago.
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QVERIFY(!add->isEnabled());
}

// The same refusals as for character sheets. "blocked" again meets a directory at the target, this
// time with the ending of an equipment sheet.
void TestCharEditorSheets::equipmentSheetRefused_data()
{
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("read-only") << "readonly"
                               << ""
                               << "Read-Only Content Pack";
    QTest::newRow("parent folder") << ""
                                   << "../../x"
                                   << "Invalid Name";
    QTest::newRow("directory at the target") << ""
                                             << "blocked"
                                             << "Duskwirel Editor Error";
}

void TestCharEditorSheets::equipmentSheetRefused()
{
    QFETCH(QString, pack);
    QFETCH(QString, name);
    QFETCH(QString, title);
    if (!pack.isEmpty())
        openPack(pack);
    QDir().mkpath(m_fixture->story() + "/data/chars/blocked.eq_sht.txt");
    const QStringList before = fileTree(m_fixture->story() + "/..");
    std::unique_ptr<CharEditor> editor(open("character_sheet_id: 'ganger'"));
    QString text;
    QList<ModalSteps::Step> answers;
    // Without a name to type, the refusal is the first and only dialog expected.
    if (!name.isEmpty())
        answers << ModalSteps::type(name);
    answers << ModalSteps::press(QMessageBox::Ok, &text);
    ModalSteps steps(answers);
    click(child<QToolButton>(editor.get(), "equipSheetSave"));
    QCOMPARE(steps.left(), 0);
    QCOMPARE(steps.titles().last(), title);
    if (!pack.isEmpty())
        QCOMPARE(text, QString("Saving data is disabled for Read-Only Content Packs."));
    QCOMPARE(fileTree(m_fixture->story() + "/.."), before);
    // A refused sheet must not be offered in the list either: a name added before the write
    // succeeded would point to no file.
    QCOMPARE(comboTexts(child<QComboBox>(editor.get(), "equipSheetComboBox")),
             QStringList({ "guard_kit", "guards" }));
}

void TestCharEditorSheets::perceptionWithoutATable()
{
    // Packs without a perception table: the list has no level to show.
    m_fixture.reset(new CharFixture);
    // Has to happen between building the fixture and opening its window, because the packs are to
    // be loaded without the table.
    QVERIFY(QFile::remove(m_fixture->base() + "/data/misc/ai_perception.txt"));
    m_fixture->openWindow();
    std::unique_ptr<CharEditor> editor(open("character_sheet_id: 'ganger'"));
    QCOMPARE(child<QComboBox>(editor.get(), "perceptionComboBox")->count(), 0);
    auto *modified = child<QLabel>(editor.get(), "charSheetModified");
    QVERIFY(!modified->isVisible());
    // An edit taken back leaves the sheet unmodified.
    QSpinBox *body = child<QSpinBox>(editor.get(), "bodySpinBox");
    body->setValue(5);
    QVERIFY(modified->isVisible());
    // Three is the sheet's own body, so the difference is back to nothing. An empty perception
    // list must not count as a difference of its own.
    body->setValue(3);
    QVERIFY(!modified->isVisible());

    // Saved as a sheet, the perception is the sheet's own.
    body->setValue(5);
    ModalSteps steps({ ModalSteps::type("Watcher"), ModalSteps::press(QMessageBox::Save) });
    click(child<QToolButton>(editor.get(), "charSheetSave"));
    QCOMPARE(steps.left(), 0);
    const auto saved =
        readText<ruravor::Character>(m_fixture->story() + "/data/chars/Watcher.ch_sht.txt");
    // The list has no entry to read a level from, so the 50 has to come from the sheet. Taking it
    // from the empty list would overwrite the value without the user touching it.
    QCOMPARE(saved.stats().perception(), 50);
    QCOMPARE(saved.stats().body(), 5);
    QVERIFY(!modified->isVisible());
}

// The given text is added to an id and body 2, so it must not name those fields again. The file is
// written before the window opens, so that the packs are loaded with it.
void TestCharEditorSheets::openWithStranger(const QString &sheet)
{
    m_fixture.reset(new CharFixture);
    ruravor::Character stranger;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        ("unique_id: 'stranger' stats { body: 2 } " + sheet).toStdString(), &stranger));
    CharFixture::write(m_fixture->story(), "data/chars/stranger.ch_sht.txt", stranger);
    m_fixture->openWindow();
}

void TestCharEditorSheets::namesNoPackHolds_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("archetype"); // shown and saved; empty: none
    QTest::addColumn<QString>("portrait");

    QTest::newRow("archetype and portrait of no loaded pack")
        << "archetypeName: 'Lost Cause' portrait { filename: 'Missing_Face' }"
        << "Lost Cause"
        << "Missing_Face";
    QTest::newRow("neither named") << ""
                                   << ""
                                   << "";
}

// Archetype and portrait are names that may refer to nothing loaded. The dialog has to show and
// save them as they are, not swap in a known entry or drop them.
void TestCharEditorSheets::namesNoPackHolds()
{
    QFETCH(QString, sheet);
    QFETCH(QString, archetype);
    QFETCH(QString, portrait);
    openWithStranger(sheet);
    std::unique_ptr<CharEditor> editor(open("character_sheet_id: 'stranger'"));
    // Shown as stored, and nothing counts as changed.
    QCOMPARE(child<QComboBox>(editor.get(), "archetypeComboBox")->currentText(), archetype);
    QCOMPARE(child<QLineEdit>(editor.get(), "PortraitLineEdit")->text(), portrait);
    QVERIFY(!child<QLabel>(editor.get(), "portraitModified")->isVisible());
    QVERIFY(!child<QToolButton>(editor.get(), "portraitRevert")->isEnabled());
    QVERIFY(!child<QLabel>(editor.get(), "charSheetModified")->isVisible());

    // Saved over itself, the sheet keeps both names, and gains no empty ones.
    child<QSpinBox>(editor.get(), "bodySpinBox")->setValue(3);
    ModalSteps steps({ ModalSteps::type("stranger"), ModalSteps::pressNamed("Replace") });
    click(child<QToolButton>(editor.get(), "charSheetSave"));
    QCOMPARE(steps.left(), 0);
    const auto saved =
        readText<ruravor::Character>(m_fixture->story() + "/data/chars/stranger.ch_sht.txt");
    QCOMPARE(saved.stats().body(), 3);
    // Presence and text are checked apart: a sheet without an archetype must come back with the
    // field unset, not set to an empty name.
    QCOMPARE(saved.has_archetypename(), !archetype.isEmpty());
    QCOMPARE(QString::fromStdString(saved.archetypename()), archetype);
    QCOMPARE(saved.has_portrait(), !portrait.isEmpty());
    QCOMPARE(QString::fromStdString(saved.portrait().filename()), portrait);
}

// The instance's portrait can be shown, the sheet's cannot. Reverting must drop the instance's own
// all the same, and leave the name without a picture.
void TestCharEditorSheets::portraitRevertWithoutItsImage()
{
    openWithStranger("portrait { filename: 'Missing_Face' }");
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'stranger' portrait { filename: 'Rogue' }"));
    auto *name = child<QLineEdit>(editor.get(), "PortraitLineEdit");
    auto *modified = child<QLabel>(editor.get(), "portraitModified");
    auto *revert = child<QToolButton>(editor.get(), "portraitRevert");
    QCOMPARE(name->text(), QString("Rogue"));
    QVERIFY(modified->isVisible() && revert->isEnabled());
    // Back to the sheet's portrait, whose picture no pack holds: its name shows.
    click(revert);
    QCOMPARE(name->text(), QString("Missing_Face"));
    QVERIFY(!modified->isVisible() && !revert->isEnabled());
    QVERIFY(!editor->getCharacterInstance()->has_portrait());
    // The earlier picture has to be taken out of the scene, or it would stand beside a name it
    // does not belong to.
    QCOMPARE(child<QGraphicsView>(editor.get(), "PortraitView")->scene()->items().size(), 0);
}

void TestCharEditorSheets::cyberwareEssence_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");

    const QString ganger = "character_sheet_id: 'ganger' ";
    QTest::newRow("none") << ganger << "6" << false;
    // Six to begin with, less 1 for the modifier, 0.5 for eye_a and 0.25 for body_a gives 4.25.
    // The single costs can be read from the rows with one item.
    QTest::newRow("two items and a modifier") << ganger
            + "character_mod { stats { essence: -1 } } cyberware_eyes: 'eye_a' "
              "cyberware_body: 'body_a'"
                                              << "4.25" << false;
    // The border case: exactly zero is not yet marked red, while the next row at -0.25 is.
    QTest::newRow("zero") << ganger + "character_mod { stats { essence: -6 } }"
                          << "0" << false;
    QTest::newRow("below zero") << ganger
            + "character_mod { stats { essence: -6 } } cyberware_body: 'body_a'"
                                << "-0.25" << true;
    QTest::newRow("plain essence ignored") << ganger + "cyberware_jack: 'jack_a'"
                                           << "6" << false;
    // Both arms count although they hold the same id: 6 less 1 for each arm is 4.
    QTest::newRow("one arm item twice")
        << ganger + "cyberware_left_arm: 'arm_a' cyberware_right_arm: 'arm_a'"
        << "4" << false;
    // The id that no library entry matches costs nothing, so just eye_a is taken off, leaving 5.5.
    QTest::newRow("an unknown item is left out")
        << ganger + "cyberware_eyes: 'eye_a' cyberware_left_leg: 'no_leg'"
        << "5.5" << false;
}

void TestCharEditorSheets::cyberwareEssence()
{
    QFETCH(QString, instance);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    std::unique_ptr<CharEditor> editor(open(instance));
    auto *label = child<QLabel>(editor.get(), "cyberwareEssenceAfterLabel");
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->styleSheet().contains("red"), red);
}

void TestCharEditorSheets::cyberwareChoices()
{
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'ganger' cyberware_jack: 'no_jack' cyberware_eyes: 'eye_a'"));
    const ruravor::CharacterInstance *instance = editor->getCharacterInstance();
    auto *eyes = child<QComboBox>(editor.get(), "cyberwareEyesComboBox");
    auto *jack = child<QComboBox>(editor.get(), "cyberwareJackComboBox");
    // Two entries share a visible name here, so choosing by text could not tell them apart. The id
    // kept as the entry's data does.
    QCOMPARE(comboTexts(eyes), QStringList({ "None", "Eye", "Eye" }));
    QCOMPARE(eyes->currentData().toString(), QString("eye_a"));
    QCOMPARE(jack->currentText(), QString("no_jack (missing)"));
    QCOMPARE(comboTexts(child<QComboBox>(editor.get(), "cyberwareArmRightComboBox")),
             QStringList({ "None", "Arm" }));

    // Of two items of one name, each stores its own id.
    eyes->setCurrentIndex(eyes->findData("eye_b"));
    QCOMPARE(instance->cyberware_eyes(), "eye_b");
    QCOMPARE(child<QLabel>(editor.get(), "cyberwareEssenceAfterLabel")->text(), QString("4.5"));
    // The first entry, "None", removes the field from the instance instead of storing an empty id,
    // and the essence returns to 6.
    eyes->setCurrentIndex(0);
    QVERIFY(!instance->has_cyberware_eyes());
    QCOMPARE(child<QLabel>(editor.get(), "cyberwareEssenceAfterLabel")->text(), QString("6"));

    // The unknown id survives the dialog.
    click(child<QDialogButtonBox>(editor.get(), "buttonBox")->button(QDialogButtonBox::Save));
    QCOMPARE(instance->cyberware_jack(), "no_jack");
}

void TestCharEditorSheets::prefabMenu()
{
    std::unique_ptr<CharEditor> editor(open("character_sheet_id: 'ganger'"));
    const ruravor::CharacterInstance *instance = editor->getCharacterInstance();
    auto *button = child<QToolButton>(editor.get(), "characterPrefabButton");
    auto *modified = child<QLabel>(editor.get(), "prefabModified");
    auto *revert = child<QToolButton>(editor.get(), "prefabRevert");
    // The default model shows; the instance names none.
    QCOMPARE(button->text(), QString("HumanMale"));
    QVERIFY(!modified->isVisible());
    QVERIFY(!instance->has_prefab_name());
    QVERIFY(!child<QWidget>(editor.get(), "PortraitCodeLineEdit")->isVisible());

    // A name of two groups stores the reference of the entry chosen.
    chooseFromNextMenu({ "Other", "Extra", "HumanMale" });
    // The choice has to be set up before this click, because the click opens the menu that it
    // answers.
    click(button);
    QCOMPARE(instance->prefab_name(), "Other:Extra/HumanMale");
    QCOMPARE(button->text(), QString("HumanMale"));
    QVERIFY(modified->isVisible());
    QVERIFY(revert->isEnabled());
    // The empty first part stands for entries without a library name. What is stored then has no
    // part before a colon: "Core/Troll" as against "Other:Extra/HumanMale".
    chooseFromNextMenu({ "", "Core", "Troll" });
    click(button);
    QCOMPARE(instance->prefab_name(), "Core/Troll");
    QVERIFY(child<QWidget>(editor.get(), "PortraitCodeLineEdit")->isVisible());

    // A sheet with a model of its own: its model applies, as its other values do.
    chooseFromNextMenu({ "Other", "Extra", "HumanMale" });
    click(button);
    // Choosing another sheet drops the instance's own model, so Troll now comes from the sheet.
    // With the field left set, the button would go on showing the earlier choice.
    child<QComboBox>(editor.get(), "charSheetComboBox")->setCurrentText("elite");
    QVERIFY(!instance->has_prefab_name());
    QCOMPARE(button->text(), QString("Troll"));
    QVERIFY(!modified->isVisible());
    child<QComboBox>(editor.get(), "charSheetComboBox")->setCurrentText("ganger");
    QCOMPARE(button->text(), QString("HumanMale"));
    chooseFromNextMenu({ "", "Core", "Troll" });
    click(button);

    // Reverting clears the field and does not store the sheet's model in it. The portrait code box
    // goes too, as it was there for the instance's own model.
    click(revert);
    QVERIFY(!instance->has_prefab_name());
    QCOMPARE(button->text(), QString("HumanMale"));
    QVERIFY(!modified->isVisible());
    QVERIFY(!revert->isEnabled());
    QVERIFY(!child<QWidget>(editor.get(), "PortraitCodeLineEdit")->isVisible());
}

// Both rows choose what is already on display: once the default for a sheet that names no model,
// once the model that the sheet itself names.
void TestCharEditorSheets::choosingTheShownModelStoresIt_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QString>("stored");
    QTest::newRow("the default model")
        << "ganger" << QStringList({ "Harrowmere", "Core", "HumanMale" })
        << "Harrowmere:Core/HumanMale";
    QTest::newRow("the sheet's model")
        << "elite" << QStringList({ "", "Core", "Troll" }) << "Core/Troll";
}

// The model already shown, chosen from the menu, is the instance's own from then on: stored,
// marked and, for a core model, with its portrait code.
void TestCharEditorSheets::choosingTheShownModelStoresIt()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, menu);
    QFETCH(QString, stored);
    std::unique_ptr<CharEditor> editor(open("character_sheet_id: '" + sheet + "'"));
    const ruravor::CharacterInstance *instance = editor->getCharacterInstance();
    auto *button = child<QToolButton>(editor.get(), "characterPrefabButton");
    // Makes sure the starting point is the one meant: the model shows although the instance does
    // not name it. A shortcut that ignores choosing the same entry would fail further down.
    QCOMPARE(button->text(), menu.last());
    QVERIFY(!instance->has_prefab_name());
    chooseFromNextMenu(menu);
    click(button);
    QCOMPARE(QString::fromStdString(instance->prefab_name()), stored);
    QCOMPARE(button->text(), menu.last());
    QVERIFY(child<QLabel>(editor.get(), "prefabModified")->isVisible());
    QVERIFY(child<QToolButton>(editor.get(), "prefabRevert")->isEnabled());
    QVERIFY(child<QWidget>(editor.get(), "PortraitCodeLineEdit")->isVisible());
}

void TestCharEditorSheets::prefabKeptWithoutLibrary()
{
    // Emptied before the editor opens, so the stored reference matches no entry. The button then
    // has to take its text from the reference, and saving must keep the reference whole.
    m_fixture->window()->getActiveScene()->editorLibraries()->prefabLibrary()->clear_entries();
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'ganger' prefab_name: 'Harrowmere:Core/HumanMale'"));
    QCOMPARE(child<QToolButton>(editor.get(), "characterPrefabButton")->text(),
             QString("HumanMale"));
    QVERIFY(child<QLabel>(editor.get(), "prefabModified")->isVisible());
    click(child<QDialogButtonBox>(editor.get(), "buttonBox")->button(QDialogButtonBox::Save));
    QCOMPARE(editor->getCharacterInstance()->prefab_name(), "Harrowmere:Core/HumanMale");
}

// Takes one instance through picking, clearing and reverting a portrait. The state to keep apart
// is an unset portrait, which shows the sheet's, from a set but empty one, which shows none.
void TestCharEditorSheets::portraits()
{
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'ganger' prefab_name: 'Harrowmere:Core/HumanMale'"));
    const ruravor::CharacterInstance *instance = editor->getCharacterInstance();
    auto *name = child<QLineEdit>(editor.get(), "PortraitLineEdit");
    auto *code = child<QLineEdit>(editor.get(), "PortraitCodeLineEdit");
    auto *label = child<QLabel>(editor.get(), "portraitLabel");
    auto *modified = child<QLabel>(editor.get(), "portraitModified");
    auto *revert = child<QToolButton>(editor.get(), "portraitRevert");
    QGraphicsScene *scene = child<QGraphicsView>(editor.get(), "PortraitView")->scene();
    // The sheet's portrait shows; the instance holds none.
    QCOMPARE(name->text(), QString("Rogue_pcref_A7"));
    QCOMPARE(scene->items().size(), 1);
    QVERIFY(!instance->has_portrait());
    QVERIFY(!modified->isVisible());

    ModalSteps rogue({ pickImage("Rogue") });
    click(child<QToolButton>(editor.get(), "PortraitSelectionBtn"));
    QCOMPARE(rogue.left(), 0);
    QCOMPARE(instance->portrait().filename(), "Rogue");
    QCOMPARE(name->text(), QString("Rogue"));
    QCOMPARE(label->text(), QString("<b>Portrait</b>"));
    QVERIFY(modified->isVisible() && revert->isEnabled());
    // This image name has no "_pcref_" part, so no code is taken from it.
    QVERIFY(!instance->has_portrait_code_override());

    ModalSteps coded({ pickImage("Rogue_pcref_A7") });
    click(child<QToolButton>(editor.get(), "PortraitSelectionBtn"));
    QCOMPARE(instance->portrait().filename(), "Rogue_pcref_A7");
    // The code is the end of the image name: "Rogue_pcref_A7" gives "A7".
    QCOMPARE(instance->portrait_code_override(), "A7");
    QCOMPARE(code->text(), QString("A7"));
    // The instance now holds a portrait of its own, yet it equals the sheet's, so it is not
    // marked. The mark follows the difference, not the presence of the field.
    QVERIFY(!modified->isVisible());

    // Cleared, the instance shows no portrait over the sheet's.
    click(child<QToolButton>(editor.get(), "PortraitClearButton"));
    // Clearing stores an empty portrait on purpose. Removing the field instead would bring the
    // sheet's portrait back.
    QVERIFY(instance->has_portrait());
    QCOMPARE(instance->portrait().filename(), "");
    QCOMPARE(name->text(), QString());
    QCOMPARE(scene->items().size(), 0);
    QCOMPARE(label->text(), QString("<b>Portrait</b>"));
    QVERIFY(modified->isVisible());
    // Clearing the picture does not touch the code that came with it.
    QCOMPARE(instance->portrait_code_override(), "A7");

    click(revert);
    QVERIFY(!instance->has_portrait());
    QCOMPARE(name->text(), QString("Rogue_pcref_A7"));
    QCOMPARE(label->text(), QString("Portrait"));
    QVERIFY(!modified->isVisible() && !revert->isEnabled());
}

// The form of a code depends on the model. "s3h2b5" fits the human male, "s3" the human female,
// "s1b2t3" the troll and "s4t6" the female troll; the h part may be left out in each of them.
void TestCharEditorSheets::portraitCodes_data()
{
    QTest::addColumn<QString>("prefab");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("human male") << "Harrowmere:Core/HumanMale"
                                << "^s[1-6](h[1-6])?b[1-6]$";
    QTest::newRow("human female") << "Harrowmere:Core/HumanFemale"
                                  << "^s[1-6](h[1-6])?$";
    QTest::newRow("troll") << "Core/Troll"
                           << "^s[1-6](h[1-6])?b[1-6]t[1-6]$";
    QTest::newRow("female troll") << "Harrowmere:Core/TrollFemale"
                                  << "^s[1-6](h[1-6])?t[1-6]$";
}

void TestCharEditorSheets::portraitCodes()
{
    QFETCH(QString, prefab);
    QFETCH(QString, pattern);
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'ganger' prefab_name: '" + prefab + "'"));
    auto *randomize = child<QPushButton>(editor.get(), "PortraitCodeRandomButton");
    QVERIFY(randomize->isVisible());
    QStringList codes;
    for (int run = 0; run < 2; ++run) {
        // The generator is shared by the class and not held by one editor, so the test can seed it
        // from outside. Seeding it again for the second run has to repeat the first run's codes.
        CharEditor::portraitCodeRandom.seed(7);
        for (int i = 0; i < 20; ++i) {
            click(randomize);
            const QString code = child<QLineEdit>(editor.get(), "PortraitCodeLineEdit")->text();
            // The pattern is anchored at both ends, so a part too many fails as well as one
            // missing. The code is printed on failure.
            QVERIFY2(QRegularExpression(pattern).match(code).hasMatch(), qPrintable(code));
            QCOMPARE(
                QString::fromStdString(editor->getCharacterInstance()->portrait_code_override()),
                code);
            codes << code;
        }
    }
    // One seed, one sequence.
    QCOMPARE(codes.mid(20), codes.mid(0, 20));
    // The call returns how many entries it removed. Twenty equal codes would lose 19, so fewer
    // than 19 means at least two different codes came up.
    QVERIFY(codes.mid(0, 20).removeDuplicates() < 19);
}

// Custom properties sit in one group of the browser and are stored as a list in the instance. The
// test follows the link between a row and its index through adding, editing and removing.
void TestCharEditorSheets::customProperties()
{
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'ganger' "
             "properties { property_id: 'pos' vector_value { x: 1 y: 2 z: 3 } } "
             "properties { property_id: 'a' int_value: 1 } "
             "properties { property_id: 'b' float_value: 2.5 } "
             "properties { property_id: 'c' string_value: 'three' } "
             "properties { property_id: 'flag' bool_value: true } "
             "properties { property_id: 'area' rect_value { } }"));
    ruravor::CharacterInstance *instance = editor->getCharacterInstance();
    auto *browser = child<QtTreePropertyBrowser>(editor.get(), "propertyBrowser");
    QVERIFY(!child<QWidget>(editor.get(), "propBrowser")->isVisible());
    QCOMPARE(browser->properties().size(), 1);
    QCOMPARE(browser->properties().first()->propertyName(), QString("Dynamic Properties"));
    // A property of rectangle type gets no row, but it stays in the instance and keeps its place
    // in the index order checked below.
    QVERIFY(row(browser, "pos") && row(browser, "flag") && !row(browser, "area"));

    for (int i = 0; i < 3; ++i) {
        ModalSteps steps({ addProperty("speed", "Int") });
        // The property panel is not visible, so the slot is called by name instead of through a
        // click. The result is checked because the call returns false if there is no such slot.
        QVERIFY(QMetaObject::invokeMethod(editor.get(), "on_propertyAdd_clicked"));
        QCOMPARE(steps.left(), 0);
    }
    ModalSteps beside({ addProperty("X", "Float") });
    // "X" is stored as "X_1" although no property of the instance has that id, whereas the first
    // "speed" is kept as typed.
    QVERIFY(QMetaObject::invokeMethod(editor.get(), "on_propertyAdd_clicked"));
    QCOMPARE(propertyIds(*instance),
             QStringList(
                 { "pos", "a", "b", "c", "flag", "area", "speed", "speed_1", "speed_2", "X_1" }));

    // A value edited in the sheet lands in its own property.
    auto *manager =
        static_cast<QtVariantPropertyManager *>(row(browser, "speed_1")->propertyManager());
    manager->setValue(row(browser, "speed_1"), 9);
    // Order so far: pos 0, a 1, b 2, c 3, flag 4, area 5, speed 6, speed_1 7. The 9 has to land at
    // 7 and leave its neighbour at 6 alone, although area has no row and shifts the count of rows
    // against the indexes.
    QCOMPARE(instance->properties(7).int_value(), 9);
    QCOMPARE(instance->properties(6).int_value(), 0);
    manager->setValue(row(browser, "pos"), QVariant::fromValue(QVector3(4, 5, 6)));
    QCOMPARE(instance->properties(0).vector_value().z(), 6.0f);

    // Removing from the middle moves the last property into its place.
    browser->setCurrentItem(browser->items(row(browser, "a")).first());
    // The panel stays disabled; the button itself follows the current row.
    auto *remove = child<QToolButton>(editor.get(), "propertyRemove");
    // isEnabled would be false because of the disabled panel around the button. isEnabledTo leaves
    // the panel's own state out and shows what the button itself is set to.
    QVERIFY(remove->isEnabledTo(child<QWidget>(editor.get(), "propBrowser")));
    QVERIFY(QMetaObject::invokeMethod(editor.get(), "on_propertyRemove_clicked"));
    QCOMPARE(
        propertyIds(*instance),
        QStringList({ "pos", "X_1", "b", "c", "flag", "area", "speed", "speed_1", "speed_2" }));
    QVERIFY(!row(browser, "a"));
    // X_1 has moved from index 9 to 1, into the place of a, and the others have kept theirs. An
    // edited value must still be found where it was.
    QCOMPARE(instance->properties(7).int_value(), 9);
    // With the removed row gone there is no row left to act on, so the button is off.
    QVERIFY(!remove->isEnabledTo(child<QWidget>(editor.get(), "propBrowser")));
}

void TestCharEditorSheets::propertyFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("prefix") << "he" << QStringList({ "group", "Health", "hex_value", "heading" });
    QTest::newRow("any case") << "HE" << QStringList({ "group", "Health", "hex_value", "heading" });
    QTest::newRow("no match") << "zz" << QStringList();
    // The group is called "Dynamic Properties", but its own name does not count as a match. It
    // shows when one of its properties does.
    QTest::newRow("the group's own name") << "Dynamic" << QStringList();
    QTest::newRow("empty") << ""
                           << QStringList({ "group", "Health", "hex_value", "Shield", "heading" });
}

void TestCharEditorSheets::propertyFilter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    std::unique_ptr<CharEditor> editor(
        open("character_sheet_id: 'ganger' properties { property_id: 'Health' int_value: 1 } "
             "properties { property_id: 'hex_value' string_value: 'x' } "
             "properties { property_id: 'Shield' int_value: 2 } "
             "properties { property_id: 'heading' vector_value { x: 1 } }"));
    auto *browser = child<QtTreePropertyBrowser>(editor.get(), "propertyBrowser");
    auto *filter = child<QLineEdit>(editor.get(), "propertyFilter");
    // A line edit reports a change when its text differs. Filtering by "x" first makes the row
    // with the empty text a real change, and shows that rows hidden before come back.
    filter->setText("x");
    filter->setText(text);
    QtProperty *group = browser->properties().first();
    QStringList visible;
    if (browser->isItemVisible(browser->items(group).first()))
        visible << "group";
    for (QtProperty *sub : group->subProperties())
        if (browser->isItemVisible(browser->items(sub).first()))
            visible << sub->propertyName();
    // The names follow the order of the properties, with the group in front. With "zz" the group
    // itself has to be hidden as well, which gives an empty list.
    QCOMPARE(visible, shown);
    // The vector's component rows follow it and are never filtered themselves.
    for (QtProperty *component : row(browser, "heading")->subProperties())
        QVERIFY(browser->isItemVisible(browser->items(component).first()));
}

void TestCharEditorSheets::projectPropertiesPickCharacters()
{
    QString caption;
    ModalSteps steps({ [&caption](QWidget *dialog) {
        // The class name tells which dialog was opened; the step then rejects it, so the call
        // should come back without a file.
        caption = dialog->metaObject()->className();
        static_cast<QDialog *>(dialog)->reject();
    } });
    const ProjectFile none = ContentPackDialogHooks::pickContentFile(
        m_fixture->window(), "Select Character", "/data/chars", "*.ch_inst*", QString());
    QCOMPARE(steps.left(), 0);
    QCOMPARE(caption, QString("FileDropdownDialog"));
    QVERIFY(none.path.isEmpty());

    ModalSteps choose({ [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); } });
    // The last argument preselects an entry, so accepting the dialog without a click has to return
    // that character's file.
    const ProjectFile chosen = ContentPackDialogHooks::pickContentFile(
        m_fixture->window(), "Select Character", "/data/chars", "*.ch_inst*", "dock_guard");
    QVERIFY(chosen.path.endsWith("dock_guard.ch_inst.txt"));
}

// Supplies main with the application object that widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCharEditorSheets)
#include "tst_chareditorsheets.moc"
