/*
 * Drives the crew advancement dialog the way a user would, with clicks, typed values, menus and
 * message boxes, and then checks both the widgets and the StoryDef it was given. The free
 * functions find child widgets by object name and read their state, so the tests hold few widget
 * pointers. Before each test or data row, init() writes fresh packs to a temporary folder, opens a
 * main window on them and replaces the file picker; cleanup() undoes this. Most tests call open()
 * on a local story, edit, and press OK or Cancel, while updateCrewButton() reaches the dialog
 * through the project properties and checks the story file on disk.
 */
#include "charfixtures.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "crewdialog.h"
#include "dialogscript.h"
#include "hiringfixture.h"
#include "mainwindow.h"
#include "projectpropertiesdialog.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "testfiles.h"
#include "triggermodel.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace HiringFixture;

namespace {

// Gives the top-level rows in browser order. Callers compare the whole list, so a moved, added or
// renamed row fails the check as surely as a lost one.
QStringList rowNames(QtTreePropertyBrowser *browser)
{
    QStringList names;
    for (QtProperty *property : browser->properties())
        names.append(property->propertyName());
    return names;
}

// Finds a row by its visible name; the first match wins. The cast is unchecked and relies on the
// browser holding variant properties. Callers use the result directly, so the name must match a
// row exactly.
QtVariantProperty *row(QWidget *dialog, const char *browser, const QString &name)
{
    for (QtProperty *property : child<QtTreePropertyBrowser>(dialog, browser)->properties())
        if (property->propertyName() == name)
            return static_cast<QtVariantProperty *>(property);
    qWarning() << "no row" << name;
    return nullptr;
}

// Row order is kept, so comparing the result also checks the order of the list.
QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result.append(list->item(i)->text());
    return result;
}

// Selects a row of a list as a click on it does.
void clickRow(QWidget *dialog, const char *list, int index)
{
    // The QVERIFYs below mark the test as failed but return from this helper alone; the calling
    // test carries on with its next line.
    auto *widget = child<QListWidget>(dialog, list);
    QListWidgetItem *item = widget->item(index);
    QVERIFY(item);
    // visualItemRect() is in viewport coordinates, so a row scrolled out of sight would put the
    // click outside the visible area.
    widget->scrollToItem(item);
    // Item views take mouse events on their viewport, not on the list widget itself.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {},
                      widget->visualItemRect(item).center());
    QVERIFY(item->isSelected());
}

// Looks the button up as QAbstractButton, so the caller need not know its concrete class.
void clickButton(QWidget *dialog, const char *name)
{
    click(child<QAbstractButton>(dialog, name));
}

// Searches by type, not by object name, so it relies on the dialog holding a single editor of this
// type. The result is looked up afresh on each call and is null if there is none.
SceneDataTrigger *triggerEditor(QWidget *dialog)
{
    return dialog->findChild<SceneDataTrigger *>();
}

// Counts the rows in the editor's model, which is what is on screen now. The story passed to the
// dialog is checked separately, after OK or Cancel.
int conditionCount(QWidget *dialog)
{
    return triggerEditor(dialog)->trigger()->conditionsItem->rowCount();
}

QString caption(QWidget *dialog)
{
    return triggerEditor(dialog)->trigger()->conditionsItem->text();
}

// Reads back the text-format story from disk, so a test can check what was saved and not just what
// is in memory.
ruravor::StoryDef readStory(const QString &path)
{
    ruravor::StoryDef story;
    google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), &story);
    return story;
}

} // namespace

// The crew advancement editor on a story with crews "A" and "B": the trees, nodes, variants and
// prerequisites of each crew, what OK and Cancel leave in the story, and removing crews.
class TestCrewDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void whatTheDialogShows();
    void editsThenOkOrCancel_data();
    void editsThenOkOrCancel();
    void removingTheCurrentCrew_data();
    void removingTheCurrentCrew();
    void addNodeFiles_data();
    void addNodeFiles();
    void updateCrewButton_data();
    void updateCrewButton();
    void lookingIsNoEdit();

private:
    // The dialog on story, shown.
    std::unique_ptr<crewdialog> open(ruravor::StoryDef *story);

    // Owns the folder that holds the packs and deletes it on reset, so it is the last thing
    // cleanup() lets go.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    // Passed to each dialog that open() creates, so it must outlive them. They are locals of the
    // tests and are gone before cleanup() resets it.
    std::unique_ptr<MainWindow> m_window;
    // The path the replaced file picker returns; empty acts as a cancelled picker.
    QString m_picked;
};

void TestCrewDialog::initTestCase()
{
    // Resources linked in from a static library are not registered on their own, so this is done
    // once before the first window opens.
    Q_INIT_RESOURCE(editor);
}

void TestCrewDialog::init()
{
    // Qt prints this warning when a slot named for automatic connection finds no matching signal.
    // Here it fails the test instead of passing unnoticed. The setting lasts for one test
    // function, which is why it is made in init().
    QTest::failOnWarning(QRegularExpression("No matching signal"));
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = writePacks(m_dir->path() + "/packs", story());
    m_window = openWindow(m_root);
    QCOMPARE(m_window->getActiveProjectId(), ActiveId);
    m_picked = m_root + "/data/chars/runner_sheet.ch_sht.txt";
    // Reads m_picked when it is called, not when it is installed, so a test may change the path
    // after init(). The caption, start folder and filter are checked too: a wrong one gives an
    // empty path, which looks like a cancel, so tests that expect a new node then fail.
    ContentPackDialogHooks::pickFile = [this](QWidget *, const QString &caption,
                                              const QString &start, const QString &filter) {
        if (caption != QLatin1String("Select Character Sheet") || start != m_root + "/data/chars"
            || !filter.contains("(*.ch_sht.txt *.ch_sht.bytes)"))
            return QString();
        return m_picked;
    };
}

void TestCrewDialog::cleanup()
{
    // The window goes first, while the hooks, the registry and the files it was opened on still
    // exist.
    m_window.reset();
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
    m_dir.reset();
}

std::unique_ptr<crewdialog> TestCrewDialog::open(ruravor::StoryDef *story)
{
    // The dialog gets a pointer to the caller's story, so that story must be declared before the
    // dialog and outlive it.
    auto dialog = std::make_unique<crewdialog>(m_window.get(), story, m_window->sceneDocument(),
                                               m_window.get());
    // Uses show() and not exec(), so control comes back at once and the test can act on the open
    // dialog. result() is read later, once a button or Escape has closed it.
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        qWarning() << "the crew dialog did not show";
    return dialog;
}

void TestCrewDialog::whatTheDialogShows()
{
    // The qualified name is needed because the local variable hides the fixture function of the
    // same name.
    ruravor::StoryDef story = HiringFixture::story();
    const std::unique_ptr<crewdialog> dialog = open(&story);
    QCOMPARE(dialog->size(), QSize(940, 668));
    QCOMPARE(rowNames(child<QtTreePropertyBrowser>(dialog.get(), "crewProperties")),
             (QStringList { "Id", "Name", "Title", "Description Bio", "Hide When Unavailable",
                            "Scale Variable" }));
    QCOMPARE(rowNames(child<QtTreePropertyBrowser>(dialog.get(), "nodeProperties")),
             (QStringList { "Name", "Icon", "Scale Level", "Hide When Unavailable",
                            "Associated Char Sheet", "Node Idx", "Completed", "Current Focus" }));
    // Identifiers, not names, and nothing current yet.
    QCOMPARE(texts(child<QListWidget>(dialog.get(), "crewList")), (QStringList { "A", "B" }));
    // With no crew selected, both property frames are disabled, the prerequisites frame is hidden
    // and there is nothing to remove. The click on row 1 below must turn the crew parts on.
    QVERIFY(!child<QFrame>(dialog.get(), "crewFrame")->isEnabled());
    QVERIFY(!child<QFrame>(dialog.get(), "nodeFrame")->isEnabled());
    QVERIFY(!child<QFrame>(dialog.get(), "TriggerFrame")->isVisible());
    QVERIFY(!child<QToolButton>(dialog.get(), "removeCrewBtn")->isEnabled());

    clickRow(dialog.get(), "crewList", 1);
    QVERIFY(child<QFrame>(dialog.get(), "crewFrame")->isEnabled());
    QVERIFY(child<QFrame>(dialog.get(), "TriggerFrame")->isVisible());
    QCOMPARE(row(dialog.get(), "crewProperties", "Name")->value().toString(),
             QStringLiteral("Bravo"));
    QCOMPARE(row(dialog.get(), "crewProperties", "Scale Variable")->value().toString(),
             QStringLiteral("ScaleB"));
    QCOMPARE(caption(dialog.get()), QStringLiteral("Prerequisites for Crew: B"));
    QCOMPARE(texts(child<QListWidget>(dialog.get(), "crewNodeList")), QStringList { "LV1" });
    clickRow(dialog.get(), "crewNodeList", 0);
    QVERIFY(child<QFrame>(dialog.get(), "nodeFrame")->isEnabled());
    QCOMPARE(row(dialog.get(), "nodeProperties", "Current Focus")->value().toInt(), -1);
    QCOMPARE(row(dialog.get(), "nodeProperties", "Associated Char Sheet")->value().toString(),
             QStringLiteral("runner_sheet"));
    QCOMPARE(texts(child<QListWidget>(dialog.get(), "variantList")), QStringList { "medic" });
    // The button depends on a selected variant, not just on a variant being present: "medic" is
    // listed here but not yet clicked.
    QVERIFY(!child<QToolButton>(dialog.get(), "removeVariantBtn")->isEnabled());
    clickRow(dialog.get(), "variantList", 0);
    clickButton(dialog.get(), "removeVariantBtn");
    QCOMPARE(texts(child<QListWidget>(dialog.get(), "variantList")), QStringList());

    // Every crew's variants are offered, by crew.
    auto *addVariant = child<QToolButton>(dialog.get(), "addVariantBtn");
    QCOMPARE(addVariant->text(), QStringLiteral("Add Variant"));
    // The choice is set up before the click that opens the menu. The path names the crew submenu
    // first, then the variant inside it.
    chooseFromNextMenu({ "B", "medic" });
    click(addVariant);
    chooseFromNextMenu({ "A", "samurai" });
    click(addVariant);
    QCOMPARE(texts(child<QListWidget>(dialog.get(), "variantList")),
             (QStringList { "medic", "samurai" }));
    QStringList titles;
    for (QMenu *menu : dialog->findChildren<QMenu *>()) {
        QObject *owner = menu->parent();
        // Keeps just the submenus one level below a menu owned by the dialog, which are the crew
        // entries.
        if (qobject_cast<QMenu *>(owner) && owner->parent() == dialog.get())
            titles.append(menu->title() + ":" + QString::number(menu->actions().size()));
    }
    // Sorted so the check does not depend on the order in which the children are found. "A:2"
    // means crew A's submenu has two actions. The menu was opened twice above, so exactly two
    // titles also shows that no submenus pile up from an earlier opening.
    titles.sort();
    QCOMPARE(titles, (QStringList { "A:2", "B:1" }));
}

void TestCrewDialog::editsThenOkOrCancel_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

// Makes the same edits for both rows and splits at the end: Cancel must leave the story as it was,
// OK must write every edit checked below.
void TestCrewDialog::editsThenOkOrCancel()
{
    QFETCH(bool, accept);
    ruravor::StoryDef story = HiringFixture::story();
    // Taken before the dialog opens, so the Cancel branch can compare the whole story and not just
    // the edited fields.
    const std::string original = story.SerializeAsString();
    const std::unique_ptr<crewdialog> dialog = open(&story);
    QWidget *d = dialog.get();
    auto *crews = child<QListWidget>(d, "crewList");
    auto *nodes = child<QListWidget>(d, "crewNodeList");

    clickRow(d, "crewList", 0);
    QCOMPARE(caption(d), QStringLiteral("Prerequisites for Crew: A"));
    QCOMPARE(conditionCount(d), 1);
    // The crew's name renames nothing; its id renames its row as it is typed.
    row(d, "crewProperties", "Name")->setValue(QStringLiteral("Alpha Prime"));
    QCOMPARE(crews->item(0)->text(), QStringLiteral("A"));
    row(d, "crewProperties", "Id")->setValue(QStringLiteral("A2"));
    QCOMPARE(crews->item(0)->text(), QStringLiteral("A2"));
    addCondition(triggerEditor(d));
    QCOMPARE(conditionCount(d), 2);

    // Adding a crew leaves the selection on row 0, so the nodes added next go to the first crew
    // and not to the new one.
    clickButton(d, "addCrewBtn");
    QCOMPARE(crews->count(), 3);
    QVERIFY(crews->item(2)->text().startsWith("New Crew Member "));
    QVERIFY(!crews->item(2)->isSelected());
    QVERIFY(crews->item(0)->isSelected());

    // Each click asks the replaced picker for a file and gets runner_sheet. The first node becomes
    // LV1 with scale level 0, the second LV2 with level 1. Neither is selected by being added.
    clickButton(d, "addNodeBtn");
    clickButton(d, "addNodeBtn");
    QCOMPARE(texts(nodes), (QStringList { "LV1", "LV2" }));
    QVERIFY(nodes->selectedItems().isEmpty());
    clickRow(d, "crewNodeList", 0);
    QCOMPARE(row(d, "nodeProperties", "Scale Level")->value().toInt(), 0);
    QCOMPARE(row(d, "nodeProperties", "Associated Char Sheet")->value().toString(),
             QStringLiteral("runner_sheet"));
    clickButton(d, "removeNodeBtn");
    // Its neighbour is shown: renumbered, its level kept.
    QCOMPARE(texts(nodes), QStringList { "LV2" });
    QVERIFY(nodes->item(0)->isSelected());
    QCOMPARE(row(d, "nodeProperties", "Name")->value().toString(), QStringLiteral("LV2"));
    // LV2 was at index 1 and moves to 0 when LV1 goes, while its name and scale level 1 stay. Node
    // Idx follows the position; the level does not.
    QCOMPARE(row(d, "nodeProperties", "Node Idx")->value().toInt(), 0);
    QCOMPARE(row(d, "nodeProperties", "Scale Level")->value().toInt(), 1);
    chooseFromNextMenu({ "A", "decker" });
    clickButton(d, "addVariantBtn");
    QCOMPARE(texts(child<QListWidget>(d, "variantList")), QStringList { "decker" });

    // To B while a node of A is selected: each crew keeps its own prerequisites.
    clickRow(d, "crewList", 1);
    QCOMPARE(caption(d), QStringLiteral("Prerequisites for Crew: B"));
    QCOMPARE(conditionCount(d), 0);
    // Three conditions on B against two on the first crew (one from the fixture, one added) make
    // the counts differ, so a mix-up on switching back and forth shows.
    addCondition(triggerEditor(d));
    addCondition(triggerEditor(d));
    addCondition(triggerEditor(d));
    clickRow(d, "crewList", 0);
    // The caption is built from the edited id, so coming back to the first crew shows A2 although
    // the story still holds the old id.
    QCOMPARE(caption(d), QStringLiteral("Prerequisites for Crew: A2"));
    QCOMPARE(conditionCount(d), 2);
    clickRow(d, "crewList", 1);
    QCOMPARE(conditionCount(d), 3);

    auto *buttons = child<QDialogButtonBox>(d, "buttonBox");
    if (!accept) {
        // Cancel asks before the edits go; Cancel in the question keeps them open.
        {
            // Kept in its own scope so that this set of answers is gone before the next question
            // gets its own.
            ModalSteps ask({ ModalSteps::press(QMessageBox::Cancel) });
            click(buttons->button(QDialogButtonBox::Cancel));
            QCOMPARE(ask.titles(), QStringList("Confirm Discard"));
        }
        QVERIFY(dialog->isVisible());
        ModalSteps ask({ ModalSteps::press(QMessageBox::Discard) });
        // Escape must take the same path as the Cancel button, including the question.
        QTest::keyClick(d, Qt::Key_Escape);
        QCOMPARE(ask.titles(), QStringList("Confirm Discard"));
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(story.SerializeAsString() == original);
        return;
    }
    click(buttons->button(QDialogButtonBox::Ok));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(story.crew_list_size(), 3);
    const ruravor::CrewEntry &a = story.crew_list(0);
    QCOMPARE(a.id(), "A2");
    QCOMPARE(a.name(), "Alpha Prime");
    // One condition from the fixture plus one added. B below had none and gets three.
    QCOMPARE(a.prerequisites().ops_size(), 2);
    QCOMPARE(a.active_nodes_size(), 1);
    QCOMPARE(a.active_nodes(0).name(), "LV2");
    QCOMPARE(a.active_nodes(0).node_idx(), 0);
    QCOMPARE(a.active_nodes(0).scale_level(), 1);
    QCOMPARE(a.active_nodes(0).associated_char_sheet(), "runner_sheet");
    QCOMPARE(a.active_nodes(0).crew_variants_size(), 1);
    QCOMPARE(a.active_nodes(0).crew_variants(0), "decker");
    const ruravor::CrewEntry &b = story.crew_list(1);
    QCOMPARE(b.id(), "B");
    QCOMPARE(b.prerequisites().ops_size(), 3);
    QCOMPARE(b.active_nodes(0).crew_variants(0), "medic");
    // Never shown: no prerequisites block of its own.
    const ruravor::CrewEntry &added = story.crew_list(2);
    // The list shows ids, so the generated "New Crew Member" text must be the id that is stored.
    QCOMPARE(QString::fromStdString(added.id()), crews->item(2)->text());
    QCOMPARE(added.scale_variable(), "CharacterScaleAmount");
    QVERIFY(!added.has_prerequisites());
    // Checks that every required field of the message is set, including those of the newly added
    // crew.
    QVERIFY(story.IsInitialized());
}

void TestCrewDialog::removingTheCurrentCrew_data()
{
    // The crew that moves into the removed one's row is shown next: taking B out of A, B, C
    // selects C. If the last one goes, the one before it is shown.
    QTest::addColumn<int>("crews"); // of A, B, C
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("shown"); // empty: none
    QTest::addColumn<QStringList>("left");
    QTest::newRow("middle") << 3 << 1 << "C" << QStringList { "A", "C" };
    QTest::newRow("first") << 3 << 0 << "B" << QStringList { "B", "C" };
    QTest::newRow("last") << 3 << 2 << "B" << QStringList { "A", "B" };
    QTest::newRow("the only one") << 1 << 0 << "" << QStringList();
}

void TestCrewDialog::removingTheCurrentCrew()
{
    QFETCH(int, crews);
    QFETCH(int, removed);
    QFETCH(QString, shown);
    QFETCH(QStringList, left);
    ruravor::StoryDef story = HiringFixture::story();
    // Appended after the fixture's A and B, so C has index 2. The loop below then trims from the
    // end: with crews at 1 it drops C and B and leaves A.
    ruravor::CrewEntry *c = story.add_crew_list();
    c->set_id("C");
    c->set_scale_variable("ScaleC");
    c->mutable_prerequisites()->add_ops()->set_functionname("Is C");
    c->mutable_prerequisites()->add_ops()->set_functionname("Is C Too");
    while (story.crew_list_size() > crews)
        story.mutable_crew_list()->RemoveLast();
    // Each crew has its own count, so the number alone tells whose prerequisites are shown. The
    // three conditions added below would turn 1, 0 or 2 into 4, 3 or 5, none of which is an
    // expected count, so an edit landing on the wrong crew is caught.
    const QMap<QString, int> conditions = { { "A", 1 }, { "B", 0 }, { "C", 2 } };

    const std::unique_ptr<crewdialog> dialog = open(&story);
    QWidget *d = dialog.get();
    clickRow(d, "crewList", removed);
    // Edits of the crew that goes must reach no other crew.
    addCondition(triggerEditor(d));
    addCondition(triggerEditor(d));
    addCondition(triggerEditor(d));
    clickButton(d, "removeCrewBtn");

    auto *list = child<QListWidget>(d, "crewList");
    QCOMPARE(texts(list), left);
    if (shown.isEmpty()) {
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(!child<QFrame>(d, "crewFrame")->isEnabled());
        QVERIFY(!child<QFrame>(d, "nodeFrame")->isEnabled());
        QVERIFY(!child<QFrame>(d, "TriggerFrame")->isVisible());
        QVERIFY(!child<QToolButton>(d, "removeCrewBtn")->isEnabled());
    } else {
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().first()->text(), shown);
        // The selected row, the property browser and the trigger editor are checked separately,
        // since each has to move on to the next crew.
        QCOMPARE(row(d, "crewProperties", "Id")->value().toString(), shown);
        QCOMPARE(caption(d), "Prerequisites for Crew: " + shown);
        QCOMPARE(conditionCount(d), conditions.value(shown));
        QVERIFY(child<QToolButton>(d, "removeCrewBtn")->isEnabled());
    }

    click(child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok));
    QCOMPARE(story.crew_list_size(), int(left.size()));
    for (int i = 0; i < story.crew_list_size(); ++i) {
        const QString id = QString::fromStdString(story.crew_list(i).id());
        QCOMPARE(id, left.at(i));
        // Reading prerequisites that are not set gives an empty default message, so a crew without
        // the block counts as 0.
        QCOMPARE(story.crew_list(i).prerequisites().ops_size(), conditions.value(id));
    }
}

void TestCrewDialog::addNodeFiles_data()
{
    // The three rows cover a file that gives a node, one that is refused with a message box, and a
    // picker that returns nothing.
    QTest::addColumn<QString>("file"); // below the packs folder; empty: cancelled
    QTest::addColumn<QString>("sheet"); // the node's sheet; empty: no node
    QTest::addColumn<QString>("warning");
    QTest::newRow("binary sheet in a text pack") << "outside/runner_sheet_bin.ch_sht.bytes"
                                                 << "runner_sheet_bin"
                                                 << "";
    QTest::newRow("not a sheet") << "outside/notes.ch_sht.txt"
                                 << ""
                                 << "notes.ch_sht.txt";
    QTest::newRow("cancelled") << ""
                               << ""
                               << "";
}

void TestCrewDialog::addNodeFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QString, warning);
    // Replaces the path set in init(); the hook picks it up at the next click.
    m_picked = file.isEmpty() ? QString() : m_dir->path() + "/packs/" + file;
    ruravor::StoryDef story = HiringFixture::story();
    const std::unique_ptr<crewdialog> dialog = open(&story);
    clickRow(dialog.get(), "crewList", 0);
    QString text;
    QStringList titles;
    {
        // With no steps given, no message box is expected, and the empty list of titles checked
        // below confirms that none came up.
        ModalSteps boxes(warning.isEmpty() ? QList<ModalSteps::Step>()
                                           : QList<ModalSteps::Step> {
                                               ModalSteps::press(QMessageBox::Ok, &text) });
        clickButton(dialog.get(), "addNodeBtn");
        titles = boxes.titles();
    }
    QCOMPARE(titles, warning.isEmpty() ? QStringList() : QStringList { "Invalid Character Sheet" });
    // Any string contains the empty one, so this has effect just for the refused file, where the
    // message must name it.
    QVERIFY(text.contains(warning));
    auto *nodes = child<QListWidget>(dialog.get(), "crewNodeList");
    QCOMPARE(nodes->count(), sheet.isEmpty() ? 0 : 1);
    // The count is checked in the list before OK and in the story after it, so a refused or
    // cancelled file must leave no trace in either.
    click(child<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Ok));
    QCOMPARE(story.crew_list(0).active_nodes_size(), sheet.isEmpty() ? 0 : 1);
    if (!sheet.isEmpty())
        QCOMPARE(QString::fromStdString(story.crew_list(0).active_nodes(0).associated_char_sheet()),
                 sheet);
}

void TestCrewDialog::updateCrewButton_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

// Dialogs nest here: the properties dialog opens the crew dialog, which may ask about discarding.
// Each of these calls blocks until its dialog closes, so the driver for a dialog is set up before
// the click or call that opens it.
void TestCrewDialog::updateCrewButton()
{
    QFETCH(bool, accept);
    const QString storyFile = m_root + "/data/stories/story.story.txt";
    const QByteArray before = readFile(storyFile);
    // Set inside the callback and checked after everything has closed. As it starts out false, the
    // check also fails if the crew dialog was never opened.
    bool crewsShown = false;
    QString discardTitle;
    ModalDriver properties([&](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("ProjectPropertiesDialog"));
        {
            ModalDriver crews([&](QWidget *inner) {
                QVERIFY(qobject_cast<crewdialog *>(inner));
                crewsShown =
                    texts(child<QListWidget>(inner, "crewList")) == QStringList { "A", "B" };
                clickButton(inner, "addCrewBtn");
                // A crew has just been added, so Cancel raises the discard question, while OK
                // closes without one.
                ModalSteps discard(accept ? QList<ModalSteps::Step>()
                                          : QList { ModalSteps::press(QMessageBox::Discard) });
                click(child<QDialogButtonBox>(inner, "buttonBox")
                          ->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel));
            });
            click(child<QPushButton>(modal, "crewButton"));
        }
        // Only an accepted crew edit counts as a change: Cancel then asks first.
        {
            ModalSteps ask({ ModalSteps::press(QMessageBox::Cancel) });
            click(child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Cancel));
            // value(0) gives an empty string when no question came up, which is what the cancelled
            // row expects.
            discardTitle = ask.titles().value(0);
        }
        // After an accepted crew edit, answering Cancel to the question keeps the properties
        // dialog open, and OK then saves. After a cancelled one there is no question and the
        // dialog is already closed.
        QVERIFY(modal->isVisible() == accept);
        if (modal->isVisible())
            click(child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok));
    });
    ProjectPropertiesDialog::editContentPackProperties(ActiveId);
    QVERIFY(crewsShown);
    QCOMPARE(discardTitle, accept ? QStringLiteral("Confirm Discard") : QString());
    // The fixture's two crews plus the added one make 3. Without an accepted edit, the file must
    // be the same byte for byte.
    if (accept)
        QCOMPARE(readStory(storyFile).crew_list_size(), 3);
    else
        QCOMPARE(readFile(storyFile), before);
}

// The first dialog is only looked at and must close without a question. The second, on the same
// story, gets one typed edit and must ask.
void TestCrewDialog::lookingIsNoEdit()
{
    ruravor::StoryDef story = HiringFixture::story();
    {
        const std::unique_ptr<crewdialog> dialog = open(&story);
        QWidget *d = dialog.get();
        QCOMPARE(d->windowTitle(), QStringLiteral("Crew Advancement"));
        // Every crew and node looked at, prerequisites shown: nothing to lose, no question.
        clickRow(d, "crewList", 0);
        clickRow(d, "crewList", 1);
        clickRow(d, "crewNodeList", 0);
        QVERIFY(!dialog->hasChanges());
        // Has no answers prepared: shown() must stay at 0 after Escape.
        DialogScript none({});
        QTest::keyClick(d, Qt::Key_Escape);
        QCOMPARE(none.shown(), 0);
        QVERIFY(!d->isVisible());
    }

    const std::unique_ptr<crewdialog> dialog = open(&story);
    QWidget *d = dialog.get();
    clickRow(d, "crewList", 1);
    clickRow(d, "crewNodeList", 0);
    // Return in a row's editor takes the value and leaves the dialog open.
    auto *browser = child<QtTreePropertyBrowser>(d, "nodeProperties");
    QTreeWidget *tree = browser->treeWidget();
    QTreeWidgetItem *nameRow = tree->topLevelItem(0);
    QCOMPARE(nameRow->text(0), QStringLiteral("Name"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(nameRow).center());
    QLineEdit *editor = nullptr;
    // The editor appears and takes focus through the event loop, so this polls, running the
    // assignment again each time until the focused widget is a line edit.
    QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())) != nullptr);
    // Selects the old name so that the typed text replaces it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, "Level One");
    // A Return that reaches a QDialog presses its default button, so the row's editor has to keep
    // this key to itself.
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(d->isVisible());
    QCOMPARE(row(d, "nodeProperties", "Name")->value().toString(), QStringLiteral("Level One"));
    QVERIFY(dialog->hasChanges());
    // The names read whole beside their values.
    QVERIFY(tree->header()->sectionSize(0)
            >= tree->fontMetrics().horizontalAdvance("Associated Char Sheet"));

    {
        ModalSteps ask({ ModalSteps::press(QMessageBox::Discard) });
        click(child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Cancel));
        QCOMPARE(ask.titles(), QStringList("Confirm Discard"));
    }
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // Row 1 of the crew list is B. Its node was renamed to "Level One" in the dialog, but the
    // discarded edit must not reach the story.
    QCOMPARE(story.crew_list(1).active_nodes(0).name(), "LV1");
}

// Supplies main() with an application object and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCrewDialog)
#include "tst_crewdialog.moc"
