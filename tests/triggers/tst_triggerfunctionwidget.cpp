/*
 * Checks how a trigger's calls are shown as sentences of labels and edited through menus and
 * dialogs, against the scene of one shared fixture. The first half builds widgets by hand, mostly
 * through sentence(), and compares texts, positions, offered candidates and the properties stored
 * on menu actions. The second half acts as a user: a ShownTrigger opens the editor of a tree row,
 * a PopupDriver or ModalDriver is set up before the click that opens a menu or dialog, and the
 * outcome is read back from the TriggerModel as protobuf messages. The fixture lives for the whole
 * run, while init() reopens the scene, empties the clipboard and replaces the host widget before
 * every test row. Expected names, ids and row numbers come from the fixture's content, so a change
 * there has to be matched here.
 */
#include "mainwindow.h"
#include "modaldriver.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "triggerargumentcheck.h"
#include "triggerdisplaytree.h"
#include "triggerfixture.h"
#include "triggerfunctionclipboard.h"
#include "triggerfunctionwidget.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"
#include "triggerwidgetdriving.h"
#include "valueinputdialog.h"
#include "variablewidgetaction.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItem>
#include <QUndoStack>
#include <QtTest>

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot it is named after, which then runs once per table row.
class TestTriggerFunctionWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function, and for a function with a table before each of
    // its rows, so rows can't see one another's edits to the open scene.
    void init();
    void cleanupTestCase();

    void alphabetSplit_data();
    void alphabetSplit();
    void alphabetBuckets_data();
    void alphabetBuckets();
    void sentenceLayout();
    void getterTexts_data();
    void getterTexts();
    void argumentLabels_data();
    void argumentLabels();
    void candidates_data();
    void candidates();
    void argumentEntries();
    void functionChoices();

    void getterOverPlainValue();
    void typedIntAndReturn();
    void functionChoiceCarriesValues();
    void threeLevelEdit();
    void escapeEndsTheEdit();
    void cutCopyPaste();
    void clickToEditTextAndImage();
    void unknownCallsSurvive();
    void defaultFillingEnds();
    void libraryDefaultNestingItsCallEnds();
    void leftClickOpensTheArgumentMenu();
    void leftClickOnACallOpensItsMenu();
    void boolArgumentsTakeTrueAndFalse();
    void typedValues_data();
    void typedValues();
    void shownArgumentsStayUnset();
    void unsetArgumentsAreListed();

private:
    // With the default parentParamIdx of -1 the call is a sentence of its own. An index of 0 or
    // more makes it the argument of another call, which brings parentheses and underlining.
    TriggerFunctionWidget *sentence(ruravor::TsFunction *function, bool interactive, int category,
                                    int parentParamIdx = -1);

    // Owned here without a smart pointer: made in initTestCase(), deleted in cleanupTestCase().
    TriggerFixture *m_fixture = nullptr;
    // Parent of the widgets that sentence() makes. Resetting it deletes them along with it, so
    // tests don't delete those widgets themselves.
    QScopedPointer<QWidget> m_host;
};

// When a check fails here, Qt Test skips the test functions and goes straight to
// cleanupTestCase(), so the tests may rely on an open fixture.
void TestTriggerFunctionWidget::initTestCase()
{
    m_fixture = new TriggerFixture;
    QVERIFY(m_fixture->open());
    // The editing tests use this trigger without testing the pointer again; a fixture without it
    // should stop the run here and not crash later.
    QVERIFY(m_fixture->trigger("Watch"));
}

void TestTriggerFunctionWidget::init()
{
    // The old widgets go first because they were built on the scene that is about to be opened
    // anew. The order matters: reopening before the reset would leave them alive beside a scene
    // they no longer belong to.
    m_host.reset(new QWidget);
    QVERIFY(m_fixture->reopenScene());
    // The clipboard is reached through static functions and belongs to no widget or scene, so what
    // cutCopyPaste() puts there would otherwise still be present in later tests.
    TriggerFunctionClipboard::clear();
}

void TestTriggerFunctionWidget::cleanupTestCase()
{
    // Same order as in init(): the widgets were given the fixture's scene, so they are deleted
    // before the fixture.
    m_host.reset();
    delete m_fixture;
}

// Builds the widget for one call the way a row would, but with null in place of the first two
// arguments, as no tree row stands behind it. The host owns the result. With interactive false the
// sentence is merely painted and has no menus, which argumentEntries() checks.
TriggerFunctionWidget *TestTriggerFunctionWidget::sentence(ruravor::TsFunction *function,
                                                           bool interactive, int category,
                                                           int parentParamIdx)
{
    auto *widget = new TriggerFunctionWidget(m_fixture->scene(), m_host.data());
    // The lists run 0 for events, 1 for conditions, 2 for actions. The clamp sends a higher
    // category to the actions' list, so 3, the category of the else rows, offers the same
    // functions as 2.
    const QList<ruravor::TsFunction *> list =
        m_fixture->scene()->editorLibraries()->functionLists().value(qBound(0, category, 2));
    // The same function is passed in both places, so what the widget writes into it can be seen in
    // the caller's object.
    widget->setTriggerFunction(nullptr, nullptr, list, function, function, category, parentParamIdx,
                               interactive);
    return widget;
}

// ---- Alphabetical sub-folders ----

void TestTriggerFunctionWidget::alphabetSplit_data()
{
    // Each row gives the names in a folder and the letter ranges expected for them. A range is
    // written "first|last", or as one letter when both ends are the same.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("buckets");
    // repeat("b", 3) gives b0, b1, b2: names that differ only after the first letter, so a row
    // sets exactly how many names each letter has.
    const auto repeat = [](const QString &letter, int count) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(letter + QString::number(i));
        return names;
    };
    // These 28 names stay in one range. It is stretched to A and Z although the names begin only
    // with B and Q, so a name added later under another letter still has a place.
    QTest::newRow("25 B and 3 Q") << repeat("b", 25) + repeat("q", 3) << QStringList { "A|Z" };
    // A and B share a range of 15 + 10 = 25 names, and C and D one of 50 + 5 = 55. The cut falls
    // between letters, so the 50 C names stay together.
    QTest::newRow("15 A, 10 B, 50 C, 5 D") << repeat("a", 15) + repeat("b", 10) + repeat("c", 50)
            + repeat("d", 5) << QStringList { "A|B", "C|Z" };
    // A letter is never cut in two: 100 names under M still make a single range.
    QTest::newRow("one letter of 100") << repeat("m", 100) << QStringList { "A|Z" };
    // The second range starts at X, the next letter that has names, and not at N. The letters N to
    // W therefore lie in no range of this split.
    QTest::newRow("late letters start at A")
        << repeat("m", 30) + repeat("x", 60) << QStringList { "A|M", "X|Z" };
    // A last range that begins at Z has nothing to stretch to, so it is written as one letter
    // without a bar.
    QTest::newRow("a closing Z alone")
        << repeat("b", 30) + repeat("z", 60) << QStringList { "A|B", "Z" };
}

void TestTriggerFunctionWidget::alphabetSplit()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, buckets);
    // The result isn't returned: it is stored in the static alphabetSplits map under the folder's
    // name, where alphabetSubFolder() looks for it later.
    TriggerFunctionWidget::computeAlphabetSplit("folder", names);
    QCOMPARE(TriggerFunctionWidget::alphabetSplits.value("folder"), buckets);
    // An empty list leaves the split as it was.
    TriggerFunctionWidget::computeAlphabetSplit("folder", {});
    // Had the second call stored a split for no names, this lookup would give something other than
    // the row's expected ranges.
    QCOMPARE(TriggerFunctionWidget::alphabetSplits.value("folder"), buckets);
}

// Paths have the form folder-name. The rows cover a folder with a stored split, one without, and
// paths in which the dash is missing, last or repeated.
void TestTriggerFunctionWidget::alphabetBuckets_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("subFolder");
    // The first letter of the name picks the range whatever its case: x falls in M|Z, and the bar
    // becomes a tilde in the folder's text, giving "Split-M~Z".
    QTest::newRow("split folder") << "Split-xray"
                                  << "Split-M~Z";
    QTest::newRow("split folder, early") << "Split-bravo"
                                         << "Split-A~L";
    // No name follows the dash, so there is no letter to look up and the result is the bare
    // folder.
    QTest::newRow("path ending in -") << "Split-"
                                      << "Split";
    // Without a dash there is no folder to divide, which gives an empty result, unlike the
    // trailing dash above.
    QTest::newRow("no dash") << "plain"
                             << "";
    // "Never" has no stored split, so ranges that don't depend on the folder's content apply. Q
    // belongs to N~S there.
    QTest::newRow("fixed buckets: Q") << "Never-quay"
                                      << "Never-N~S";
    // A name that starts with no letter still gets a bucket: the underscore goes to the last one,
    // and the digit in the next row to the first.
    QTest::newRow("fixed buckets: _") << "Never-_x"
                                      << "Never-T~Z";
    QTest::newRow("fixed buckets: digit") << "Never-7seas"
                                          << "Never-A~F";
    // The last dash divides the path: folder "Split-a", name "b". That folder has no stored split,
    // so the fixed A~F applies. Dividing at the first dash would give folder "Split" and the
    // result "Split-A~L".
    QTest::newRow("name with a dash") << "Split-a-b"
                                      << "Split-a-A~F";
}

void TestTriggerFunctionWidget::alphabetBuckets()
{
    QFETCH(QString, path);
    QFETCH(QString, subFolder);
    // The map is static and outlives a test, so both folders are set to a known state: "Split"
    // with two ranges, and "Never" surely without any.
    TriggerFunctionWidget::alphabetSplits.insert("Split", { "A|L", "M|Z" });
    TriggerFunctionWidget::alphabetSplits.remove("Never");
    QCOMPARE(TriggerFunctionWidget::alphabetSubFolder(path.toStdString()), subFolder);
}

// ---- Sentences ----

void TestTriggerFunctionWidget::sentenceLayout()
{
    // Positions are compared with the measured sizes of the labels, not with fixed pixel numbers,
    // because label widths depend on the font. The gap of 5, the indent of 20 and the row height
    // of 21 are the fixed parts.
    SceneDocument *scene = m_fixture->scene();
    // Three words in a row.
    ruravor::TsFunction wait(*scene->editorLibraries()->libraryFunctions().value("Wait"));
    // The function is a copy of the library's, so the value set here doesn't reach the library
    // that the other sentences are built from.
    wait.mutable_params(0)->mutable_defaultvalue()->set_float_value(2.5f);
    TriggerFunctionWidget *row = sentence(&wait, false, 2);
    // An argument's value stands in parentheses within its own label, while plain words of the
    // sentence stay bare.
    QCOMPARE(labelTexts(row), QStringList({ "Wait", "(2.5)", "seconds" }));
    const QList<QWidget *> parts = row->subWidgets;
    const int w1 = parts[0]->width();
    const int w2 = parts[1]->width();
    // Each part is followed by a gap of 5, the last one too. With widths of 30, 25 and 50 the
    // parts start at 0, 35 and 65, and the row is 30 + 25 + 50 + 15 = 120 wide.
    QCOMPARE(parts[0]->pos(), QPoint(0, 0));
    QCOMPARE(parts[1]->pos(), QPoint(w1 + 5, 0));
    QCOMPARE(parts[2]->pos(), QPoint(w1 + w2 + 10, 0));
    QCOMPARE(row->height(), 21);
    QCOMPARE(row->width(), w1 + w2 + parts[2]->width() + 15);
    // In a sentence of its own, underlining marks the arguments: the word has none, the value has
    // it.
    QVERIFY(!parts[0]->font().underline());
    QVERIFY(parts[1]->font().underline());
    QCOMPARE(row->toolTip(), QStringLiteral("Wait"));

    // The same call nested: parentheses, every label underlined.
    TriggerFunctionWidget *nested = sentence(&wait, false, 2, 0);
    // The parentheses are labels of their own here, at the first and last place. Code that picks a
    // part of a nested call by index has to count the opening one.
    QCOMPARE(labelTexts(nested), QStringList({ "(", "Wait", "(2.5)", "seconds", ")" }));
    for (QWidget *part : nested->subWidgets)
        QVERIFY(part->font().underline());
    // A nested call without parameters has no parentheses.
    ruravor::TsFunction nothing(
        *scene->editorLibraries()->libraryFunctions().value("Nothing Selected"));
    // The parent index 0 is the same as above; it is the lack of parameters that leaves the
    // parentheses out.
    QCOMPARE(labelTexts(sentence(&nothing, false, 2, 0)), QStringList({ "nothing" }));

    // AND stacks its parts.
    ruravor::TsFunction both(*scene->editorLibraries()->libraryFunctions().value("AND"));
    both.mutable_params(0)->mutable_defaultvalue()->set_bool_value(true);
    both.mutable_params(1)->mutable_defaultvalue()->set_bool_value(false);
    TriggerFunctionWidget *stacked = sentence(&both, false, 1);
    // The order of the labels is that of the sentence, as in a row. Only the positions checked
    // next differ.
    QCOMPARE(labelTexts(stacked), QStringList({ "(true)", "and", "(false)" }));
    // The parts are placed one below the other with no gap, the two operands indented by 20 and
    // the joining word at the left edge. With heights of 21 they sit at y 0, 21 and 42, and the
    // whole is 63 high.
    const int h1 = stacked->subWidgets[0]->height();
    const int h2 = stacked->subWidgets[1]->height();
    QCOMPARE(stacked->subWidgets[0]->pos(), QPoint(20, 0));
    QCOMPARE(stacked->subWidgets[1]->pos(), QPoint(0, h1));
    QCOMPARE(stacked->subWidgets[2]->pos(), QPoint(20, h1 + h2));
    QCOMPARE(stacked->height(), h1 + h2 + stacked->subWidgets[2]->height());
    // "And" is not a junction.
    ruravor::TsFunction notJunction(both);
    // Differs from the stacked "AND" only in case, and keeps the copied parameters and grammar, so
    // the layout must come from a case-sensitive look at the name.
    notJunction.set_name("And");
    notJunction.set_group("ConditionFunction-Logic");
    // The library knows the name, in no category the row offers.
    ruravor::TsFunction named;
    named.set_name("And");
    // A name that the library lacks would be shown as an error text, as unknownCallsSurvive()
    // checks, and there would be no sentence whose layout could be tested.
    scene->editorLibraries()->insertFunction(std::make_unique<ruravor::TsFunction>(named));
    TriggerFunctionWidget *inRow = sentence(&notJunction, false, 1);
    // Taken out as soon as the sentence is built and before the check, because a failing QCOMPARE
    // returns at once and would leave the extra function in the library.
    scene->editorLibraries()->removeFunction("And");
    // The joining word on the first line means a row. Stacked, it would sit below the first
    // operand, at that operand's height.
    QCOMPARE(inRow->subWidgets[1]->pos().y(), 0);

    // An argument word that names no parameter leaves no part and no gap; two spaces give an
    // empty word that still takes its place.
    ruravor::TsFunction odd(wait);
    // Cut at the spaces this gives four words: "Wait", an empty one, "{{seconds}}," and
    // "{{seconds}}". The comma keeps the third from matching a parameter, and the fourth becomes
    // the value.
    odd.set_grammartext("Wait  {{seconds}}, {{seconds}}");
    // The third word produces this warning. ignoreMessage() also demands it: the test fails when
    // the message doesn't come.
    QTest::ignoreMessage(
        QtWarningMsg,
        "TriggerFunctionWidget::formatFunctionWidget(): subWidget should not be null.");
    TriggerFunctionWidget *gaps = sentence(&odd, false, 2);
    QCOMPARE(labelTexts(gaps), QStringList({ "Wait", "", "(2.5)" }));
    // Two gaps of 5 precede the value, one after "Wait" and one after the empty label. A gap for
    // the dropped word would make it 15.
    QCOMPARE(gaps->subWidgets[2]->x(),
             gaps->subWidgets[0]->width() + gaps->subWidgets[1]->width() + 10);

    // A value getter is one label, whatever its grammar.
    ruravor::TsFunction getter(
        *scene->editorLibraries()->libraryFunctions().value("Get Map Item (Region)"));
    // The argument is the region's id, and the label shows the region's name, "Gate". Getters
    // store ids so that the text can follow the scene.
    getter.mutable_params(0)->mutable_defaultvalue()->set_string_value(
        TriggerFixture::GateRegionId);
    TriggerFunctionWidget *one = sentence(&getter, false, 2, 1);
    QCOMPARE(labelTexts(one), QStringList({ "Gate" }));
    QVERIFY(one->subWidgets[0]->font().underline());
    QCOMPARE(one->height(), 21);

    // Content text is never rich text.
    ruravor::TsFunction prop(
        *scene->editorLibraries()->libraryFunctions().value("Get Map Item (Prop)"));
    prop.mutable_params(0)->mutable_defaultvalue()->set_string_value(TriggerFixture::BarrelId);
    auto *label = qobject_cast<QLabel *>(sentence(&prop, false, 2)->subWidgets[0]);
    // The tags have to appear literally. QLabel's default format, Qt::AutoText, would detect them
    // as markup and show the name without them.
    QCOMPARE(label->text(), QStringLiteral("Barrel <b>one</b>"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestTriggerFunctionWidget::getterTexts_data()
{
    // The args are the getter's stored arguments in the order of its parameters, an int for a
    // number and a string for the rest. The text is what the single label of the getter shows.
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("text");
    // An argument that leads nowhere gives this prefix followed by the getter's name. The id isn't
    // part of the message.
    const QString notFound = QStringLiteral("ERROR: ITEM NOT FOUND:");
    // An actor's text has two parts around a colon. This one has the same text on both sides; the
    // next row shows that the first can come from a sheet and the second from the actor.
    QTest::newRow("actor") << "Get Map Item (Actor)" << QVariantList { TriggerFixture::GuardId }
                           << "Dock Guard : Dock Guard";
    QTest::newRow("actor through its sheet")
        << "Get Map Item (Actor)" << QVariantList { TriggerFixture::SheetActorId }
        << "Harbor Guard : Sheet Actor";
    QTest::newRow("missing actor")
        << "Get Map Item (Actor)" << QVariantList { "nobody" } << notFound + "Get Map Item (Actor)";
    QTest::newRow("actor reference")
        << "Get Map Item (Actor Reference)" << QVariantList { TriggerFixture::GuardId }
        << "Dock Guard : Dock Guard";
    // The number is put into the text unchecked: -1 in the next row gives "Player Character -1"
    // and not the not-found text, although candidates() sees only 0 to 3 offered.
    QTest::newRow("player 0") << "Get Map Item (Player)" << QVariantList { 0 }
                              << "Player Character 0";
    QTest::newRow("player -1") << "Get Map Item (Player)" << QVariantList { -1 }
                               << "Player Character -1";
    QTest::newRow("trigger") << "Get Map Item (Trigger)"
                             << QVariantList { "cccccccccccccccccccc0002" } << "Legacy";
    QTest::newRow("scene") << "Get Map Item (Scene)" << QVariantList { "Act1-Intro" }
                           << "Act1-Intro";
    QTest::newRow("missing scene")
        << "Get Map Item (Scene)" << QVariantList { "Act9" } << notFound + "Get Map Item (Scene)";
    QTest::newRow("prop") << "Get Map Item (Prop)" << QVariantList { TriggerFixture::CrateNodeId }
                          << "Node Crate";
    // The same actor as in "actor through its sheet", but this getter leaves the part before the
    // colon empty. The leading space belongs to the expected text.
    QTest::newRow("interactable actor, no sheet name")
        << "Get Map Item (InteractableObject)" << QVariantList { TriggerFixture::SheetActorId }
        << " : Sheet Actor";
    QTest::newRow("interactable prop")
        << "Get Map Item (InteractableObject)" << QVariantList { TriggerFixture::CrateLabelId }
        << "Label Crate";
    // The argument is shown as stored, with no not-found text. A name the game data doesn't have
    // therefore looks no different here.
    QTest::newRow("item") << "Get Map Item (Item)" << QVariantList { "none at all" }
                          << "none at all";
    // The stored value is the conversation's file name, compared without regard to case: "QUIET"
    // finds the conversation stored as "quiet" and shows its title.
    QTest::newRow("conversation by file name, any case")
        << "Get Map Item (Conversation)" << QVariantList { "QUIET" } << "Quiet Word";
    // A second way to refer to the same conversation. Both forms have to resolve, or triggers that
    // hold the id would show an error text.
    QTest::newRow("conversation by the object id of an older form")
        << "Get Map Item (Conversation)" << QVariantList { "bbbbbbbbbbbbbbbbbbbb0002" }
        << "Quiet Word";
    QTest::newRow("region") << "Get Map Item (Region)"
                            << QVariantList { TriggerFixture::GateRegionId } << "Gate";
    // Gate exists, as the row before shows, but it isn't a camera region, so this getter treats it
    // as missing. Pier in the next row is one.
    QTest::newRow("camera region, not a camera")
        << "Get Map Item (CameraRegion)" << QVariantList { TriggerFixture::GateRegionId }
        << notFound + "Get Map Item (CameraRegion)";
    QTest::newRow("camera region")
        << "Get Map Item (CameraRegion)" << QVariantList { TriggerFixture::PierRegionId } << "Pier";
    QTest::newRow("route") << "Get Map Item (PatrolRoute)"
                           << QVariantList { TriggerFixture::RouteId } << "Night Watch";
    // The string "-1" is a choice of its own, offered first in the route menu, and not a failed
    // lookup.
    QTest::newRow("no route") << "Get Map Item (PatrolRoute)" << QVariantList { "-1" }
                              << "No Patrol Route";
    QTest::newRow("event") << "Get Map Item (Event)" << QVariantList { "Ship Docked" }
                           << "Ship Docked";
    QTest::newRow("tag") << "Get Map Item (SenseTagList)" << QVariantList { "guards" } << "guards";
    QTest::newRow("goal") << "Get Map Item (Goal)" << QVariantList { "Reach the pier" }
                          << "Reach the pier";
    // Sounds store two arguments and the text takes the second. The first, "b", isn't the folder
    // that candidates() lists for "gull", and the text is shown all the same.
    QTest::newRow("sound: second argument")
        << "Get Map Item (Sound)" << QVariantList { "b", "gull" } << "gull";
    QTest::newRow("image") << "Get Map Item (ImageFileName)" << QVariantList { "portraits/guard" }
                           << "portraits/guard";
    QTest::newRow("scene variable")
        << "Get Variable (int)" << QVariantList { "alarmLevel" } << "alarmLevel";
    // The text joins the story's name and the variable with a dash. The pack's id must be found
    // and the variable must exist in it, as the next row shows.
    QTest::newRow("story variable")
        << "Get Story Variable (int)" << QVariantList { TriggerFixture::StoryPackId, "kilo" }
        << "Dockside Story-kilo";
    QTest::newRow("missing story variable")
        << "Get Story Variable (int)" << QVariantList { TriggerFixture::StoryPackId, "nope" }
        << notFound + "Get Story Variable (int)";
    QTest::newRow("previous story variable")
        << "Get Previous Story Variable (int)"
        << QVariantList { TriggerFixture::BaseStoryPackId, "oldCount" } << "Dockside Base-oldCount";
    // The pack and variable are those of the "story variable" row, yet a previous-story getter
    // doesn't find them: the active pack is no previous story of itself.
    QTest::newRow("previous story of the active pack")
        << "Get Previous Story Variable (int)"
        << QVariantList { TriggerFixture::StoryPackId, "kilo" }
        << notFound + "Get Previous Story Variable (int)";
    // The second argument is an index that counts from 0. 2 is found and 3 is not, and -1 must be
    // caught as well before it is used to reach into the list.
    QTest::newRow("preset") << "Get Preset Value (int)" << QVariantList { "DoorState", 2 }
                            << "Locked";
    QTest::newRow("preset -1") << "Get Preset Value (int)" << QVariantList { "DoorState", -1 }
                               << notFound + "Get Preset Value (int)";
    QTest::newRow("preset past the end")
        << "Get Preset Value (int)" << QVariantList { "DoorState", 3 }
        << notFound + "Get Preset Value (int)";
    QTest::newRow("preset of no type") << "Get Preset Value (int)" << QVariantList { "Nope", 0 }
                                       << notFound + "Get Preset Value (int)";
    QTest::newRow("topic variable") << "Get Topic Variable (int)" << QVariantList { "x" }
                                    << notFound + "Get Topic Variable (int)";
}

void TestTriggerFunctionWidget::getterTexts()
{
    QFETCH(QString, getter);
    QFETCH(QVariantList, args);
    QFETCH(QString, text);
    const ruravor::TsFunction *library =
        m_fixture->scene()->editorLibraries()->libraryFunctions().value(getter);
    // Without this check a misspelt getter name in the table would end in a null pointer being
    // copied from on the next line.
    QVERIFY(library);
    ruravor::TsFunction function(*library);
    for (int i = 0; i < args.size(); ++i) {
        ruravor::TsVariant *value = function.mutable_params(i)->mutable_defaultvalue();
        // The table's variant type decides which field of the protobuf value is set. The number
        // has to stay an int, because a player or preset index kept as a string is another field.
        if (args.at(i).typeId() == QMetaType::Int)
            value->set_int_value(args.at(i).toInt());
        else
            value->set_string_value(args.at(i).toString().toStdString());
    }
    // No setTriggerFunction() call is needed: the text is worked out from the scene and the
    // function handed over, not from a sentence the widget holds.
    TriggerFunctionWidget widget(m_fixture->scene());
    QCOMPARE(widget.formatValueGetter(&function), text);
}

// ---- Arguments ----

void TestTriggerFunctionWidget::argumentLabels_data()
{
    // One hand-made parameter per row. The first character of the value column tells the kind, f
    // for float, b for bool, anything else for string, and the rest is the value: "f2.5" is the
    // float 2.5.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value"); // "": none
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<QString>("label");
    // The parameter's value as protobuf text after the widget was made. An empty text means it is
    // still unset, so this column shows whether making the widget filled it in.
    QTest::addColumn<QString>("stored");
    QTest::newRow("float 2.5") << "float"
                               << "f2.5" << false << "(2.5)"
                               << "float_value: 2.5\n";
    QTest::newRow("float 0.1") << "float"
                               << "f0.1" << false << "(0.1)"
                               << "float_value: 0.1\n";
    // The label rounds to six significant digits, while the stored value keeps all seven. Reading
    // the number back from the label would lose 1234567.
    QTest::newRow("float 1234567") << "float"
                                   << "f1234567" << false << "(1.23457e+06)"
                                   << "float_value: 1234567\n";
    QTest::newRow("bool true") << "bool"
                               << "btrue" << false << "(true)"
                               << "bool_value: true\n";
    QTest::newRow("bool false") << "bool"
                                << "bfalse" << false << "(false)"
                                << "bool_value: false\n";
    QTest::newRow("string") << "string"
                            << "sHalt" << false << "(Halt)"
                            << "string_value: \"Halt\"\n";
    // An interactive int with no value gets 0, and the 0 is written into the parameter, not just
    // shown.
    QTest::newRow("int without value, interactive") << "int"
                                                    << "" << true << "(0)"
                                                    << "int_value: 0\n";
    // True and false are offered, but an unset bool takes what the scene offers first.
    QTest::newRow("bool without value, interactive")
        << "bool"
        << "" << true << "<nested>"
        << "call_value {\n  functionName: \"Get Variable "
           "(bool)\"\n  args {\n    string_value: "
           "\"gateOpen\"\n  }\n}\n";
    // An interactive string without a value isn't filled: the label falls back to the parameter's
    // name, and nothing is stored, not even an empty string.
    QTest::newRow("string without value, interactive") << "string"
                                                       << "" << true << "(arg)"
                                                       << "";
    // Nothing to offer leaves the argument unset: it shows its name.
    QTest::newRow("painted row without value") << "int"
                                               << "" << false << "(arg)"
                                               << "";
    // The first choice that can be stored at once is the preset with index 0 of the type, saved as
    // a getter call with the type's name and the index, and shown as a nested sentence.
    QTest::newRow("preset first, after the manual value")
        << "DoorState"
        << "" << true << "<nested>"
        << "call_value {\n  functionName: \"Get Preset Value (int)\"\n  args {\n    string_value: "
           "\"DoorState\"\n  }\n  args {\n    int_value: 0\n  }\n}\n";
}

void TestTriggerFunctionWidget::argumentLabels()
{
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(bool, interactive);
    QFETCH(QString, label);
    QFETCH(QString, stored);
    // Built by hand so that the parameter's type can be whatever the row asks for; a library
    // function would bring its own.
    ruravor::TsFunction function;
    function.set_name("Show Message");
    ruravor::TsParam *param = function.add_params();
    param->set_name("arg");
    param->set_typename_(type.toStdString());
    // An unset value and an empty string are different states of the protobuf message, so the
    // value is touched only when the row gives one: mutable_defaultvalue() alone would mark it as
    // present.
    if (!value.isEmpty()) {
        ruravor::TsVariant *v = param->mutable_defaultvalue();
        const QString text = value.mid(1);
        switch (value.at(0).toLatin1()) {
        case 'f':
            v->set_float_value(text.toFloat());
            break;
        case 'b':
            v->set_bool_value(text == "true");
            break;
        default:
            v->set_string_value(text.toStdString());
        }
    }
    auto *widget = new TriggerFunctionWidget(m_fixture->scene(), m_host.data());
    // The function list is empty, as this test looks at a single argument and not at the menu that
    // swaps the whole call.
    widget->setTriggerFunction(nullptr, nullptr, {}, &function, &function, 2, -1, interactive);
    // The parameter is handed over as a pointer and may be changed by this call, which is what the
    // stored column looks at. The last argument, false, asks that the choices not be kept.
    QWidget *argument = widget->createArgumentWidget(param, 0, 0, false);
    auto *shown = qobject_cast<QLabel *>(argument);
    // An argument filled with a getter or function call comes back as another sentence widget and
    // not as a label, which the table writes as "<nested>".
    QCOMPARE(shown ? shown->text() : QStringLiteral("<nested>"), label);
    if (shown)
        QVERIFY(shown->font().underline());
    QCOMPARE(textFormat(param->defaultvalue()), stored);
    // Without kept choices nothing is added to the widget's lists and it has no menu.
    QVERIFY(argument->actions().isEmpty());
    QCOMPARE(argument->contextMenuPolicy(), Qt::DefaultContextMenu);
}

void TestTriggerFunctionWidget::candidates_data()
{
    // The type picks the category of things to offer. The parameter's name matters to the types
    // that leave the kind of value open, such as Variable.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("paramName");
    // The hint is the submenu an entry goes into, empty for none, and the section number keeps
    // kinds of entries apart. The call shows the getter with its arguments, joined by commas.
    QTest::addColumn<QStringList>("entries"); // "text | hint | call | section"
    const QString guard = TriggerFixture::GuardId;
    const QString sheet = TriggerFixture::SheetActorId;
    // Actors come first and then the four players, who use a getter of their own with a number.
    // Both kinds share section 7 and so form one group.
    QTest::newRow("Actor")
        << "Actor"
        << "who"
        << QStringList {
               "Dock Guard : Dock Guard |  | Get Map Item (Actor)(" + guard + ") | 7",
               "Harbor Guard : Sheet Actor |  | Get Map Item (Actor)(" + sheet + ") | 7",
               "Old Sailor : Talker |  | Get Map Item (Actor)(aaaaaaaaaaaaaaaaaaaa0002) | 7",
               "Player Character 0 |  | Get Map Item (Player)(0) | 7",
               "Player Character 1 |  | Get Map Item (Player)(1) | 7",
               "Player Character 2 |  | Get Map Item (Player)(2) | 7",
               "Player Character 3 |  | Get Map Item (Player)(3) | 7",
           };
    // Unlike the Actor type, this one includes a spawner, whose sheet part is empty, and offers no
    // player numbers. The getter differs too, though the actor ids are the same.
    QTest::newRow("ActorReference spawners included")
        << "ActorReference"
        << "who"
        << QStringList {
               " : Player 1 |  | Get Map Item (Actor Reference)(65f2a1c0643431a51c000130) | 7",
               "Dock Guard : Dock Guard |  | Get Map Item (Actor Reference)(" + guard + ") | 7",
               "Harbor Guard : Sheet Actor |  | Get Map Item (Actor Reference)(" + sheet + ") | 7",
               "Old Sailor : Talker |  | Get Map Item (Actor Reference)(aaaaaaaaaaaaaaaaaaaa0002) "
               "| 7",
           };
    // Scene variables (section 2) come before those of the story (section 3). The hint is the
    // story's alphabetical sub-folder: ten names fit into a single range, so it reads A~Z.
    QTest::newRow("int: scene then story variables")
        << "int"
        << "x"
        << QStringList {
               "alarmLevel |  | Get Variable (int)(alarmLevel) | 2",
               "Dockside Story-alpha | Dockside Story-A~Z | Get Story Variable (int)("
                   + QString(TriggerFixture::StoryPackId) + ",alpha) | 3",
               "Dockside Story-cargo | Dockside Story-A~Z | Get Story Variable (int)("
                   + QString(TriggerFixture::StoryPackId) + ",cargo) | 3",
               "Dockside Story-echo | Dockside Story-A~Z | Get Story Variable (int)("
                   + QString(TriggerFixture::StoryPackId) + ",echo) | 3",
               "Dockside Story-gate | Dockside Story-A~Z | Get Story Variable (int)("
                   + QString(TriggerFixture::StoryPackId) + ",gate) | 3",
               "Dockside Story-india | Dockside Story-A~Z | Get Story Variable (int)("
                   + QString(TriggerFixture::StoryPackId) + ",india) | 3",
               "Dockside Story-lima | Dockside Story-A~Z | Get Story Variable (int)("
                   + QString(TriggerFixture::StoryPackId) + ",lima) | 3",
               "Dockside Story-oscar | Dockside Story-A~Z | Get Story Variable (int)("
                   + QString(TriggerFixture::StoryPackId) + ",oscar) | 3",
               "Dockside Story-romeo | Dockside Story-A~Z | Get Story Variable (int)("
                   + QString(TriggerFixture::StoryPackId) + ",romeo) | 3",
               "Dockside Story-uniform | Dockside Story-A~Z | Get Story Variable (int)("
                   + QString(TriggerFixture::StoryPackId) + ",uniform) | 3",
               "Dockside Story-xray | Dockside Story-A~Z | Get Story Variable (int)("
                   + QString(TriggerFixture::StoryPackId) + ",xray) | 3",
           };
    // The type Variable doesn't say what it holds, so the parameter's name is searched for a type
    // word without regard to case: "someBOOLflag" contains "bool" and gets the bool variables.
    QTest::newRow("Variable asking for bool by its name")
        << "Variable"
        << "someBOOLflag"
        << QStringList {
               "gateOpen |  | Get Variable (bool)(gateOpen) | 2",
               "Dockside Story-Amber | Dockside Story-A~Z | Get Story Variable (bool)("
                   + QString(TriggerFixture::StoryPackId) + ",Amber) | 3",
               "Dockside Story-Delta | Dockside Story-A~Z | Get Story Variable (bool)("
                   + QString(TriggerFixture::StoryPackId) + ",Delta) | 3",
               "Dockside Story-engine | Dockside Story-A~Z | Get Story Variable (bool)("
                   + QString(TriggerFixture::StoryPackId) + ",engine) | 3",
               "Dockside Story-harbor | Dockside Story-A~Z | Get Story Variable (bool)("
                   + QString(TriggerFixture::StoryPackId) + ",harbor) | 3",
               "Dockside Story-jetty | Dockside Story-A~Z | Get Story Variable (bool)("
                   + QString(TriggerFixture::StoryPackId) + ",jetty) | 3",
               "Dockside Story-mike | Dockside Story-A~Z | Get Story Variable (bool)("
                   + QString(TriggerFixture::StoryPackId) + ",mike) | 3",
               "Dockside Story-pier | Dockside Story-A~Z | Get Story Variable (bool)("
                   + QString(TriggerFixture::StoryPackId) + ",pier) | 3",
               "Dockside Story-sierra | Dockside Story-A~Z | Get Story Variable (bool)("
                   + QString(TriggerFixture::StoryPackId) + ",sierra) | 3",
               "Dockside Story-victor | Dockside Story-A~Z | Get Story Variable (bool)("
                   + QString(TriggerFixture::StoryPackId) + ",victor) | 3",
               "Dockside Story-yankee | Dockside Story-A~Z | Get Story Variable (bool)("
                   + QString(TriggerFixture::StoryPackId) + ",yankee) | 3",
           };
    // Here "int" is found within "intValue". In the next row the name "which" contains no type
    // word, and nothing is offered instead of a mixture of kinds.
    QTest::newRow("previous story variables")
        << "PreviousStoryVariable"
        << "intValue"
        << QStringList { "Dockside Base-oldCount | Dockside Base-A~Z | Get Previous Story Variable "
                         "(int)("
                         + QString(TriggerFixture::BaseStoryPackId) + ",oldCount) | 4" };
    QTest::newRow("previous story variables, no type word") << "PreviousStoryVariable"
                                                            << "which" << QStringList {};
    QTest::newRow("trigger")
        << "trigger"
        << "t"
        << QStringList {
               "Watch |  | Get Map Item (Trigger)(cccccccccccccccccccc0001) | 5",
               "Legacy |  | Get Map Item (Trigger)(cccccccccccccccccccc0002) | 5",
           };
    // The group is the part of the name before the first dash or underscore: Act1-Intro and
    // Act1_Finale both go to Act1. A name with neither goes to "Generic Scenes".
    QTest::newRow("scene groups")
        << "Scene"
        << "s"
        << QStringList { "Act1-Intro | Act1 | Get Map Item (Scene)(Act1-Intro) | 6",
                         "Act1_Finale | Act1 | Get Map Item (Scene)(Act1_Finale) | 6",
                         "dockside | Generic Scenes | Get Map Item (Scene)(dockside) | 6" };
    // The last entry is an actor's id among the props: Talker can be chosen as a prop as well, and
    // is listed here by its own name alone.
    QTest::newRow("prop") << "Prop"
                          << "p"
                          << QStringList {
                                 "Node Crate |  | Get Map Item (Prop)("
                                     + QString(TriggerFixture::CrateNodeId) + ") | 8",
                                 "Label Crate |  | Get Map Item (Prop)("
                                     + QString(TriggerFixture::CrateLabelId) + ") | 8",
                                 "Barrel <b>one</b> |  | Get Map Item (Prop)("
                                     + QString(TriggerFixture::BarrelId) + ") | 8",
                                 "Talker |  | Get Map Item (Prop)(aaaaaaaaaaaaaaaaaaaa0002) | 8",
                             };
    // Props are in section 10 and the actor in section 11, so the two stay separate groups. The
    // actor is listed as "Old Sailor", not by the name Talker it has among the props.
    QTest::newRow("interactable objects")
        << "InteractableObject"
        << "o"
        << QStringList {
               "Node Crate |  | Get Map Item (InteractableObject)("
                   + QString(TriggerFixture::CrateNodeId) + ") | 10",
               "Label Crate |  | Get Map Item (InteractableObject)("
                   + QString(TriggerFixture::CrateLabelId) + ") | 10",
               "Barrel <b>one</b> |  | Get Map Item (InteractableObject)("
                   + QString(TriggerFixture::BarrelId) + ") | 10",
               "Old Sailor |  | Get Map Item (InteractableObject)(aaaaaaaaaaaaaaaaaaaa0002) | 11",
           };
    // The entries are a subset of the interactable objects and use the same getter. The narrowing
    // happens when they are offered, and a stored call doesn't tell which type it was chosen for.
    QTest::newRow("matrix nodes")
        << "MatrixNodeInteractableObject"
        << "o"
        << QStringList {
               "Node Crate |  | Get Map Item (InteractableObject)("
                   + QString(TriggerFixture::CrateNodeId) + ") | 12",
               "Old Sailor |  | Get Map Item (InteractableObject)(aaaaaaaaaaaaaaaaaaaa0002) | 13",
           };
    QTest::newRow("matrix labels")
        << "DummyMatrixLabel"
        << "o"
        << QStringList {
               "Label Crate |  | Get Map Item (InteractableObject)("
                   + QString(TriggerFixture::CrateLabelId) + ") | 12",
               "Old Sailor |  | Get Map Item (InteractableObject)(aaaaaaaaaaaaaaaaaaaa0002) | 13",
           };
    QTest::newRow("dimensions") << "SceneDimension"
                                << "d"
                                << QStringList {
                                       "Default |  | Get Map Item (SceneDimension)(Default) | 9",
                                       "Matrix |  | Get Map Item (SceneDimension)(Matrix) | 9"
                                   };
    QTest::newRow("regions") << "Region"
                             << "r"
                             << QStringList {
                                    "Pier |  | Get Map Item (Region)("
                                        + QString(TriggerFixture::PierRegionId) + ") | 14",
                                    "Gate |  | Get Map Item (Region)("
                                        + QString(TriggerFixture::GateRegionId) + ") | 14",
                                };
    QTest::newRow("camera regions")
        << "CameraRegion"
        << "r"
        << QStringList { "Pier |  | Get Map Item (CameraRegion)("
                         + QString(TriggerFixture::PierRegionId) + ") | 15" };
    // The entry for no route comes ahead of the real ones and stores "-1", the value that
    // getterTexts() expects to be shown as "No Patrol Route".
    QTest::newRow("routes") << "PatrolRoute"
                            << "r"
                            << QStringList {
                                   "No Patrol Route |  | Get Map Item (PatrolRoute)(-1) | 16",
                                   "Night Watch |  | Get Map Item (PatrolRoute)("
                                       + QString(TriggerFixture::RouteId) + ") | 16",
                               };
    // Two events that differ only in case are both offered, so nothing on the way may merge names
    // without regard to case.
    QTest::newRow("events") << "Event"
                            << "e"
                            << QStringList {
                                   "Ship Docked |  | Get Map Item (Event)(Ship Docked) | 17",
                                   "Alarm Raised |  | Get Map Item (Event)(Alarm Raised) | 17",
                                   "alarm raised |  | Get Map Item (Event)(alarm raised) | 17"
                               };
    QTest::newRow("tags") << "SenseTagList"
                          << "t"
                          << QStringList { "guards |  | Get Map Item (SenseTagList)(guards) | 18" };
    QTest::newRow("goals") << "Goal"
                           << "g"
                           << QStringList {
                                  "Reach the pier |  | Get Map Item (Goal)(Reach the pier) | 19"
                              };
    QTest::newRow("items by category, newest first")
        << "Item"
        << "i"
        << QStringList { "pistol | Generic Items | Get Map Item (Item)(pistol) | 20",
                         "harbor_pass | Generic Items | Get Map Item (Item)(harbor_pass) | 20",
                         "keycard | Keys | Get Map Item (Item)(keycard) | 20",
                         "badge | Keys | Get Map Item (Item)(badge) | 20",
                         "coin | loot | Get Map Item (Item)(coin) | 20" };
    // The group is the text before a dash in the title: "Harbor-Talk" goes to Harbor, while titles
    // without one go to "Generic Conversations". What gets stored is the file name, not the title.
    QTest::newRow("conversations")
        << "Conversation"
        << "c"
        << QStringList {
               "Dock Guard Greeting | Generic Conversations | Get Map Item "
               "(Conversation)(dock_guard_greeting) | 21",
               "Harbor-Talk | Harbor | Get Map Item (Conversation)(harbor_talk) | 21",
               "Quiet Word | Generic Conversations | Get Map Item (Conversation)(quiet) | 21",
           };
    QTest::newRow("sounds") << "Sound"
                            << "s"
                            << QStringList {
                                   "gull | harbor | Get Map Item (Sound)(harbor,gull) | 22",
                                   "horn | harbor | Get Map Item (Sound)(harbor,horn) | 22"
                               };
    // Silence is a choice with an empty first argument and no submenu. It has to keep both
    // arguments, or the name would move to the folder's place.
    QTest::newRow("music")
        << "Music"
        << "m"
        << QStringList { "Silence |  | Get Map Item (Music)(,Silence) | 23",
                         "night theme | themes | Get Map Item (Music)(themes,night theme) | 23" };
    QTest::newRow("anim mods")
        << "AnimationModifiers"
        << "a" << QStringList { "Limp |  | Get Map Item (AnimationModifiers)(Limp,mod_limp) | 24" };
    // The group is the text before the slash. "wave" has no slash and becomes a group of its own
    // name. The getter takes the same path twice.
    QTest::newRow("animations")
        << "Animation"
        << "a"
        << QStringList {
               "human/idle | human | Get Map Item (Animation)(human/idle,human/idle) | 25",
               "wave | wave | Get Map Item (Animation)(wave,wave) | 25"
           };
    QTest::newRow("animation types")
        << "AnimationType"
        << "a" << QStringList { "Sit | Poses | Get Map Item (AnimationType)(Poses,Sit) | 26" };
    // No candidate is listed because an image is chosen through a dialog, from the entry that
    // clickToEditTextAndImage() uses.
    QTest::newRow("images offer only their manual value") << "ImageFileName"
                                                          << "i" << QStringList {};
    QTest::newRow("unknown type") << "NoSuchType"
                                  << "x" << QStringList {};
}

void TestTriggerFunctionWidget::candidates()
{
    QFETCH(QString, type);
    QFETCH(QString, paramName);
    QFETCH(QStringList, entries);
    ruravor::TsParam param;
    param.set_name(paramName.toStdString());
    param.set_typename_(type.toStdString());
    TriggerFunctionWidget widget(m_fixture->scene());
    QList<ruravor::TsParam *> candidates;
    QList<int> sections;
    // A type that isn't in the map falls back to NoCategory, for which the lists must stay empty:
    // that is the "unknown type" row.
    const int category =
        TriggerFunctionWidget::typeCategories().value(type, TriggerFunctionWidget::NoCategory);
    // Fills two lists side by side: sections.at(i) belongs to candidates.at(i). The loop below
    // relies on their having the same length.
    widget.addCategoryCandidates(&param, category, candidates, sections);
    QStringList seen;
    for (int i = 0; i < candidates.size(); ++i) {
        const ruravor::TsParam *candidate = candidates.at(i);
        QStringList args;
        // An argument holds either a number or a string, and reading the wrong field would give 0
        // or an empty text. Players are the case with a number.
        for (const ruravor::TsVariant &arg : candidate->defaultvalue().call_value().args())
            args.append(arg.has_int_value() ? QString::number(arg.int_value())
                                            : QString::fromStdString(arg.string_value()));
        seen.append(
            QStringLiteral("%1 | %2 | %3(%4) | %5")
                .arg(QString::fromStdString(candidate->name()),
                     QString::fromStdString(candidate->hint()),
                     QString::fromStdString(candidate->defaultvalue().call_value().functionname()),
                     args.join(','))
                .arg(sections.at(i)));
        // A candidate takes the type that was asked for, not one that belongs to its getter: those
        // for MatrixNodeInteractableObject keep that type although their getter is the one for
        // InteractableObject.
        QCOMPARE(QString::fromStdString(candidate->typename_()), type);
    }
    // The caller owns the candidates. They are freed before the comparison because a failing
    // QCOMPARE leaves the function at once.
    qDeleteAll(candidates);
    QCOMPARE(seen, entries);
}

void TestTriggerFunctionWidget::argumentEntries()
{
    // The live editor's argument of type int: the manual entry first, then the entries sorted
    // by text, with the properties the menus read.
    SceneDocument *scene = m_fixture->scene();
    ruravor::TsFunction score(*scene->editorLibraries()->libraryFunctions().value("Add Score"));
    // The 5 must turn up in the spin box below, which shows that the manual entry starts from the
    // stored value and not from a default.
    score.mutable_params(0)->mutable_defaultvalue()->set_int_value(5);
    TriggerFunctionWidget *widget = sentence(&score, true, 2);
    QWidget *argument = widget->subWidgets.at(1);
    // One list of choices per parameter of the call, not per label: the sentence has more parts
    // than its single parameter.
    QCOMPARE(widget->paramLists.size(), 1);
    // The entries are read after the menu was opened once, and opening it again must give the very
    // same QAction objects. Otherwise the actions would pile up, or pointers kept to them would go
    // stale.
    openMenuOnce(argument);
    const QList<QAction *> entries = argument->actions();
    // Asked for again, the menu offers the same entries.
    openMenuOnce(argument);
    QCOMPARE(argument->actions(), entries);
    auto *manual = qobject_cast<VariableWidgetAction *>(entries.first());
    QVERIFY(manual);
    // The spin box sits inside the menu as a widget action, so a number can be typed without
    // leaving the menu.
    QCOMPARE(manual->spinBox->value(), 5);
    QCOMPARE(manual->toolTip(), QStringLiteral("Specify a value"));
    QCOMPARE(manual->spinBox->property("actionGroup").toString(), QStringLiteral("Manual Value"));
    QCOMPARE(manual->property("variableType").toString(), QStringLiteral("int"));
    // The argument's label is the parent, so the action is deleted together with the label when
    // the sentence is rebuilt.
    QCOMPARE(manual->parent(), argument);
    // The value typed into a box of its own comes next.
    QCOMPARE(entries.at(1)->text(), QStringLiteral("Enter a Value..."));
    QCOMPARE(entries.at(1)->property("actionGroup").toString(), QStringLiteral("Manual Value"));
    QStringList texts;
    // The two manual entries are skipped: they keep their place at the top and take no part in the
    // sorting.
    for (QAction *entry : entries.mid(2))
        texts.append(entry->text());
    QStringList sorted = texts;
    // QString's operator< compares code units, so capitals come before small letters: "Sum" stands
    // ahead of "alarmLevel".
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(texts, sorted);
    QVERIFY(texts.contains("alarmLevel") && texts.contains("Sum"));
    // The position within texts is moved by the 2 manual entries skipped above: "Sum" at place 0
    // of texts would be entry 2 of the menu.
    QAction *sum = entries.at(texts.indexOf("Sum") + 2);
    QCOMPARE(sum->property("actionGroup").toString(), QStringLiteral("Functions"));
    // These numbers lead from a chosen action back to its data: paramListIdx picks the parameter's
    // list and selectionIdx the candidate in it. As the menu is sorted by text, an entry's
    // position in the menu can't stand in for selectionIdx.
    QCOMPARE(sum->property("paramListIdx").toInt(), 0);
    QCOMPARE(sum->property("functionParamIdx").toInt(), 0);
    QCOMPARE(widget->paramLists.at(0).at(sum->property("selectionIdx").toInt())->name(),
             std::string("Sum"));
    // With this policy a right click emits a signal, to which the widget answers with its own
    // menu. The painted sentence below keeps the default policy.
    QCOMPARE(argument->contextMenuPolicy(), Qt::CustomContextMenu);

    // A painted sentence has no entries and no menus.
    TriggerFunctionWidget *painted = sentence(&score, false, 2);
    QVERIFY(painted->subWidgets.at(1)->actions().isEmpty());
    QCOMPARE(painted->subWidgets.at(1)->contextMenuPolicy(), Qt::DefaultContextMenu);
    QVERIFY(painted->actions().isEmpty());
    QCOMPARE(painted->contextMenuPolicy(), Qt::DefaultContextMenu);
    // The list for the parameter is still there, but empty. Indexing paramLists by parameter
    // therefore works for painted sentences too.
    QCOMPARE(painted->paramLists.size(), 1);
    QVERIFY(painted->paramLists.at(0).isEmpty());

    // Clearing leaves the clipboard actions and nothing else.
    widget->clearFunctionWidget();
    // Labels and candidate lists have to go together: a list left behind would shift the indices
    // that the menu actions of the next sentence carry.
    QVERIFY(widget->subWidgets.isEmpty() && widget->paramLists.isEmpty());
    QVERIFY(widget->actions().isEmpty());
    // The three clipboard actions survive as members though the widget no longer lists them among
    // its actions, so they can be used again for the next call.
    QVERIFY(widget->cutAction && widget->copyAction && widget->pasteAction);
}

void TestTriggerFunctionWidget::functionChoices()
{
    SceneDocument *scene = m_fixture->scene();
    // On an event row the scene's own events are offered next to the library's, as if they were
    // functions.
    ruravor::TsFunction round(*scene->editorLibraries()->libraryFunctions().value("On New Round"));
    TriggerFunctionWidget *events = sentence(&round, true, 0);
    openMenuOnce(events);
    QStringList texts;
    for (const QAction *action : events->actions())
        texts.append(action->text());
    // Library events and the scene's events, in text order, capitals first.
    QCOMPARE(texts,
             QStringList({ "Alarm Raised", "On Actor Death", "On New Round", "On Region Entered",
                           "Ship Docked", "alarm raised" }));
    // Place 4 of the sorted texts above is "Ship Docked", an event of the scene. The tooltip tells
    // it from a library event, which the menu text alone doesn't.
    QAction *docked = events->actions().at(4);
    QCOMPARE(docked->toolTip(), QStringLiteral("User-specified Event: Ship Docked"));
    // The widget makes one function for each event of the scene: "Alarm Raised", "Ship Docked" and
    // "alarm raised".
    QCOMPARE(events->eventFunctions.size(), 3);
    // The index leads into functionList, where library and scene events lie together. A scene
    // event is told from its siblings by the name stored in the first parameter.
    const int index = docked->property("selectionIdx").toInt();
    QCOMPARE(events->functionList.at(index)->params(0).defaultvalue().string_value(),
             std::string("Ship Docked"));
    QCOMPARE(events->contextMenuPolicy(), Qt::CustomContextMenu);

    // A condition row offers no events; without the event getter, events are left out.
    ruravor::TsFunction always(*scene->editorLibraries()->libraryFunctions().value("No Condition"));
    TriggerFunctionWidget *conditions = sentence(&always, true, 1);
    openMenuOnce(conditions);
    // The menu has exactly as many actions as the library has condition functions, so nothing from
    // the scene was added to it.
    QCOMPARE(conditions->actions().size(), scene->editorLibraries()->functionLists().at(1).size());
    // A copy is taken first, because the library's own function is gone after the removal and has
    // to be put back from something.
    const ruravor::TsFunction getter(*scene->editorLibraries()->function("Get Map Item (Event)"));
    scene->editorLibraries()->removeFunction("Get Map Item (Event)");
    TriggerFunctionWidget *noEvents = sentence(&round, true, 0);
    // Put back at once, before any check can return early, so that the library is whole again for
    // the later tests. The menu opened afterwards still lacks the events, so they are gathered
    // while the sentence is built.
    scene->editorLibraries()->insertFunction(std::make_unique<ruravor::TsFunction>(getter));
    openMenuOnce(noEvents);
    // Of the six entries seen before, the three from the library remain.
    QCOMPARE(noEvents->actions().size(), 3);
    QVERIFY(noEvents->eventFunctions.isEmpty());
}

// ---- Editing as a user ----

void TestTriggerFunctionWidget::getterOverPlainValue()
{
    // The first condition of "Watch" is a Compare Int whose right side is the plain number 3.
    TriggerModel *watch = m_fixture->trigger("Watch");
    ShownTrigger shown(watch);
    // Counts the change reports of one edit. An edit that reported twice, or not at all, would
    // mislead whatever listens to the signal.
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    TriggerListItemWidget *row = shown.open(watch->conditionsItem->child(0));
    QVERIFY(row);
    QWidget *right = row->functionWidget->subWidgets.last();
    QCOMPARE(qobject_cast<QLabel *>(right)->text(), QStringLiteral("(3)"));
    QStringList topLevel;
    // The driver has to exist before rightClick(), which opens the menu it acts on. It notes the
    // entries first, since choosing one ends the menu.
    PopupDriver driver([&](QMenu *menu) {
        topLevel = entryTexts(menu);
        chooseEntry(menu, { "Functions", "Sum" });
    });
    rightClick(right);
    QVERIFY(driver.ran());
    // The four clipboard items, with "-" for the separator, come first in an argument's menu. The
    // spin box for the number follows at place 4, which is why the comparison below goes on from
    // place 5.
    QCOMPARE(topLevel.mid(0, 4), QStringList({ "Cut", "Copy", "Paste", "-" }));
    // Sections come in the order of their first entry, the entries sorted by text.
    QCOMPARE(
        topLevel.mid(5),
        QStringList({ "Enter a Value...", "Functions", "Story Variables", "Scene Variables" }));
    // The plain 3 goes into the getter's first int parameter, the second gets its default.
    std::unique_ptr<ruravor::TsBlock> block(watch->toBlock(watch->conditionsItem));
    // The old value isn't thrown away: choosing Sum over 3 gives Sum(3, 0), where 0 is the default
    // for the second number.
    QCOMPARE(textFormat(block->ops(0).args(1)),
             textFormat(callValue(makeCall("Sum", { intValue(3), intValue(0) }))));
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_fixture->window()->isWindowModified());
    // The editor closed and the tree shows the new call.
    QTRY_VERIFY(!shown.widget.treeView()->indexWidget(watch->conditionsItem->child(0)->index()));
}

void TestTriggerFunctionWidget::typedIntAndReturn()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    ShownTrigger shown(watch);
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    TriggerListItemWidget *row = shown.open(watch->conditionsItem->child(0));
    QVERIFY(row);
    PopupDriver driver([&](QMenu *menu) {
        // Place 4 is the spin box, after Cut, Copy, Paste and the separator.
        auto *manual = qobject_cast<VariableWidgetAction *>(menu->actions().at(4));
        QVERIFY(manual);
        QCOMPARE(manual->spinBox->value(), 3);
        // Selecting the old 3 makes the typed digits replace it instead of joining it.
        manual->spinBox->selectAll();
        QTest::keyClicks(manual->spinBox, "42");
        // Return both takes the number and ends the menu; no entry has to be chosen.
        QTest::keyClick(manual->spinBox, Qt::Key_Return);
    });
    rightClick(row->functionWidget->subWidgets.last());
    QVERIFY(driver.ran());
    std::unique_ptr<ruravor::TsBlock> block(watch->toBlock(watch->conditionsItem));
    QCOMPARE(block->ops(0).args(1).int_value(), 42);
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_fixture->window()->isWindowModified());
    // The typed value went in with the one change counted above, and no commit is left waiting
    // that could store it a second time.
    QVERIFY(!watch->commitPending);
}

void TestTriggerFunctionWidget::functionChoiceCarriesValues()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    ShownTrigger shown(watch);
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    TriggerListItemWidget *row = shown.open(watch->conditionsItem->child(1));
    QVERIFY(row);
    QStringList sections;
    PopupDriver driver([&](QMenu *menu) {
        // The menu of a whole call has no manual entry, so the sections of functions follow
        // directly after the four clipboard items.
        sections = entryTexts(menu).mid(4);
        chooseEntry(menu, { "Actor", "Actors Are Near" });
    });
    rightClick(row->functionWidget->subWidgets.at(1));
    QVERIFY(driver.ran());
    // Sections in the order of their first entry in text order.
    QCOMPARE(sections, QStringList({ "Logic", "Actor", "Variables", "System" }));
    std::unique_ptr<ruravor::TsBlock> block(watch->toBlock(watch->conditionsItem));
    const ruravor::TsCall &call = block->ops(1);
    // The call itself is another one now, at the same place among the conditions, with values
    // carried over where the types fit.
    QCOMPARE(call.functionname(), std::string("Actors Are Near"));
    // The old actor fills the first actor parameter; the second gets its default (the first
    // actor offered), not the same value again.
    QCOMPARE(textFormat(call.args(0)),
             textFormat(callValue(
                 makeCall("Get Map Item (Actor)", { stringValue(TriggerFixture::GuardId) }))));
    // Both arguments look alike because Dock Guard happens to be the first actor offered too. The
    // second value is a default and no copy, so it changes if the fixture's first actor does.
    QCOMPARE(textFormat(call.args(1)),
             textFormat(callValue(
                 makeCall("Get Map Item (Actor)", { stringValue(TriggerFixture::GuardId) }))));
    QCOMPARE(changed.count(), 1);
}

// Edits a number that lies three calls deep, Sum within Compare Int within AND, and checks that
// the change reaches the stored condition with nothing else disturbed.
void TestTriggerFunctionWidget::threeLevelEdit()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    ShownTrigger shown(watch);
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    TriggerListItemWidget *row = shown.open(watch->conditionsItem->child(2));
    QVERIFY(row);
    // AND stacks: its second part is the nested Compare Int, whose first part holds Sum.
    auto *compare = qobject_cast<TriggerFunctionWidget *>(row->functionWidget->subWidgets.at(2));
    QVERIFY(compare);
    // Place 0 of the nested Compare Int is its opening parenthesis, so its left argument is at 1.
    // The same holds for the 1 inside Sum further down.
    auto *sum = qobject_cast<TriggerFunctionWidget *>(compare->subWidgets.at(1));
    QVERIFY(sum);
    QCOMPARE(labelTexts(sum), QStringList({ "(", "(1)", "plus", "(2)", ")" }));
    PopupDriver driver([&](QMenu *menu) {
        auto *manual = qobject_cast<VariableWidgetAction *>(menu->actions().at(4));
        QVERIFY(manual);
        manual->spinBox->selectAll();
        QTest::keyClicks(manual->spinBox, "9");
        QTest::keyClick(manual->spinBox, Qt::Key_Enter);
    });
    rightClick(sum->subWidgets.at(1));
    QVERIFY(driver.ran());
    // The whole condition is compared, not just the number: 1 becomes 9, while the 2, the 4 and
    // the actor must come through as they were.
    std::unique_ptr<ruravor::TsBlock> block(watch->toBlock(watch->conditionsItem));
    const ruravor::TsCall expected =
        makeCall("AND",
                 { callValue(makeCall(
                       "Actor Is Alive",
                       { callValue(makeCall("Get Map Item (Actor)",
                                            { stringValue(TriggerFixture::SheetActorId) })) })),
                   callValue(makeCall("Compare Int",
                                      { callValue(makeCall("Sum", { intValue(9), intValue(2) })),
                                        intValue(4) })) });
    QCOMPARE(textFormat(block->ops(2)), textFormat(expected));
    // One edit gives one report, however many nested sentences lie between the number and its row.
    QCOMPARE(changed.count(), 1);
}

void TestTriggerFunctionWidget::escapeEndsTheEdit()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    // A copy of the entire trigger, taken before the editor opens, so that even a change made by
    // merely opening the row would be noticed.
    std::unique_ptr<ruravor::TsTriggerDef> before(watch->toTriggerDef());
    ShownTrigger shown(watch);
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    QStandardItem *item = watch->actionsItem->child(0);
    TriggerListItemWidget *row = shown.open(item);
    QVERIFY(row);
    // A QPointer becomes null when the editor is deleted, which gives a way to wait for its end
    // without touching a dead object.
    QPointer<TriggerListItemWidget> editor(row);
    PopupDriver driver([&](QMenu *menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    rightClick(row->functionWidget->subWidgets.last());
    QVERIFY(driver.ran());
    // The editor is still there when the menu returns and goes a little later through the event
    // loop, so this has to wait rather than check once.
    QTRY_VERIFY(!editor);
    std::unique_ptr<ruravor::TsTriggerDef> after(watch->toTriggerDef());
    QCOMPARE(textFormat(*after), textFormat(*before));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!m_fixture->window()->isWindowModified());
}

void TestTriggerFunctionWidget::cutCopyPaste()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    SceneDocument *scene = m_fixture->scene();
    ShownTrigger shown(watch);
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);

    // Copy on a nested argument copies the row's whole call and changes nothing.
    TriggerListItemWidget *row = shown.open(watch->actionsItem->child(0));
    QVERIFY(row);
    // The lambda captures nothing: the outcome is read from the clipboard and the model after the
    // menu has closed.
    PopupDriver copy([](QMenu *menu) { chooseEntry(menu, { "Copy" }); });
    rightClick(row->functionWidget->subWidgets.at(1));
    QVERIFY(copy.ran());
    QVERIFY(TriggerFunctionClipboard::function());
    // Teleport is the call of the row. Had the click on its actor argument copied only that part,
    // the name would be that of an actor getter.
    QCOMPARE(TriggerFunctionClipboard::function()->name(), std::string("Teleport"));
    // The category travels with the copied call: 2 for an action here, 3 for the else row cut
    // below.
    QCOMPARE(TriggerFunctionClipboard::category(), 2);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!m_fixture->window()->isWindowModified());

    // Cut the else row: gone from the model, on the clipboard, the scene modified.
    row = shown.open(watch->elseActionsItem->child(0));
    QVERIFY(row);
    PopupDriver cut([](QMenu *menu) { chooseEntry(menu, { "Cut" }); });
    rightClick(row->functionWidget);
    QVERIFY(cut.ran());
    // The row leaves the model at once on a cut, with no wait for a paste to follow.
    QCOMPARE(watch->elseActionsItem->rowCount(), 0);
    QCOMPARE(TriggerFunctionClipboard::function()->name(), std::string("No Effect"));
    QCOMPARE(TriggerFunctionClipboard::category(), 3);
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_fixture->window()->isWindowModified());

    // Paste from an actions row: the cut action lands at the end of the actions.
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    // The paste is asked for on the second action, yet the new one goes to the end of the list and
    // not next to that row.
    row = shown.open(watch->actionsItem->child(1));
    QVERIFY(row);
    PopupDriver paste([](QMenu *menu) { chooseEntry(menu, { "Paste" }); });
    rightClick(row->functionWidget);
    QVERIFY(paste.ran());
    std::unique_ptr<ruravor::TsTriggerDef> def(watch->toTriggerDef());
    // Three stored actions and the pasted one, at index 3. The call came from the else rows
    // (category 3) and is accepted here because both kinds draw on the same functions.
    QCOMPARE(def->actions().ops_size(), 4);
    QCOMPARE(def->actions().ops(3).functionname(), std::string("No Effect"));
    // The paste goes where the menu was opened and not back to where the call was cut.
    QCOMPARE(def->elseactions().ops_size(), 0);
    QCOMPARE(changed.count(), 2);
    QVERIFY(m_fixture->window()->isWindowModified());
    // Every category stays expanded after the refresh.
    for (QStandardItem *category :
         { watch->eventsItem, watch->conditionsItem, watch->actionsItem, watch->elseActionsItem })
        QVERIFY(shown.widget.treeView()->isExpanded(category->index()));
}

void TestTriggerFunctionWidget::clickToEditTextAndImage()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    ShownTrigger shown(watch);
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    TriggerListItemWidget *row = shown.open(watch->actionsItem->child(1));
    QVERIFY(row);
    QString prompt;
    // Choosing the menu entry opens a dialog, so two drivers have to be ready before the click:
    // this one for the dialog, the next for the menu.
    ModalDriver typeText([&](QWidget *modal) {
        auto *box = modal->findChild<QPlainTextEdit *>("inputTextEdit");
        prompt = box->toPlainText();
        box->setPlainText("Who goes there?");
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    PopupDriver menuText([](QMenu *menu) { chooseEntry(menu, { "Click to Enter Text" }); });
    rightClick(row->functionWidget->subWidgets.last());
    QVERIFY(menuText.ran());
    // The dialog started with the stored text, so a user changes a message instead of writing it
    // anew.
    QCOMPARE(prompt, QStringLiteral("Halt!"));
    std::unique_ptr<ruravor::TsBlock> block(watch->toBlock(watch->actionsItem));
    QCOMPARE(block->ops(1).args(0).string_value(), std::string("Who goes there?"));
    QCOMPARE(changed.count(), 1);

    // An empty text is a text like any other.
    row = shown.open(watch->actionsItem->child(1));
    QVERIFY(row);
    ModalDriver clearText([](QWidget *modal) {
        modal->findChild<QPlainTextEdit *>("inputTextEdit")->clear();
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    PopupDriver emptyText([](QMenu *menu) { chooseEntry(menu, { "Click to Enter Text" }); });
    // A left click this time, where the first edit used a right click. Both lead to the same menu
    // entry.
    QTest::mouseClick(row->functionWidget->subWidgets.last(), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(emptyText.ran());
    block.reset(watch->toBlock(watch->actionsItem));
    // An empty text has to be told from no value: both read as an empty string, and only the
    // presence check shows that one was set.
    QVERIFY(block->ops(1).args(0).has_string_value());
    QCOMPARE(block->ops(1).args(0).string_value(), std::string());
    QCOMPARE(changed.count(), 2);

    // An image from a folder whose name ends in "art" keeps its folder.
    ruravor::TsFunction *portrait = new ruravor::TsFunction(
        *m_fixture->scene()->editorLibraries()->libraryFunctions().value("Show Portrait"));
    // The function was added to the model behind the view's back. It is not an edit and sends no
    // change report, as the count at the end of this test confirms.
    watch->addFunction(watch->actionsItem, portrait);
    // Setting the trigger again rebuilds the view, so that the added row can be opened.
    shown.widget.setTrigger(watch, false);
    row = shown.open(watch->actionsItem->child(watch->actionsItem->rowCount() - 1));
    QVERIFY(row);
    ModalDriver pickImage([](QWidget *modal) {
        auto *list = modal->findChild<QListView *>("fileListView");
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            // The list's entries carry more than the file's name, so the image is found by how its
            // text ends.
            if (index.data().toString().endsWith(": x")) {
                // A real click in the viewport, at the middle of the entry, selects it as a user
                // would, and the dialog's own handling of the selection runs.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(index).center());
                modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                return;
            }
        }
    });
    PopupDriver menuImage([](QMenu *menu) { chooseEntry(menu, { "Click to Select Image" }); });
    rightClick(row->functionWidget->subWidgets.last());
    QVERIFY(menuImage.ran());
    block.reset(watch->toBlock(watch->actionsItem));
    // The stored value is the path below the image folder, without an extension. Cutting the path
    // behind the last "art/" would leave just "x" of "smart/x".
    QCOMPARE(block->ops(block->ops_size() - 1).args(0).string_value(), std::string("smart/x"));
    // The text, the empty text and the image make three reports.
    QCOMPARE(changed.count(), 3);
}

void TestTriggerFunctionWidget::unknownCallsSurvive()
{
    TriggerModel *legacy = m_fixture->trigger("Legacy");
    QVERIFY(legacy);
    // The stored form of the events before any row was shown. The comparisons further down use it
    // to detect a change made by painting, editing, saving or loading.
    const QString events =
        calls(*std::unique_ptr<ruravor::TsBlock>(legacy->toBlock(legacy->eventsItem)));
    QCOMPARE(
        events, textFormat([] {
            ruravor::TsBlock block;
            *block.add_ops() = makeCall("On Ancient Event", { stringValue("ghost"), intValue(7) });
            return block;
        }()));

    {
        // Painting every row, then editing another row of the same trigger.
        ShownTrigger shown(legacy);
        // grab() renders the widget into a pixmap, which forces the rows to be painted though no
        // window needs to be on the screen.
        shown.widget.grab();
        TriggerListItemWidget *root = shown.open(legacy->eventsItem->child(0));
        QVERIFY(root);
        // A call that the library lacks has no grammar to build a sentence from. It is shown as
        // one error label with its name, and its arguments stay hidden but stored.
        QCOMPARE(labelTexts(root->functionWidget),
                 QStringList({ "ERROR: UNKNOWN FUNCTION:On Ancient Event" }));
        QVERIFY(root->functionWidget->showsUnknownFunction());
        TriggerListItemWidget *message = shown.open(legacy->actionsItem->child(0));
        QVERIFY(message);
        auto *nested =
            qobject_cast<TriggerFunctionWidget *>(message->functionWidget->subWidgets.at(1));
        QVERIFY(nested);
        // For an unknown nested call the parentheses are part of the one label and not labels of
        // their own, as they are for a known call.
        QCOMPARE(labelTexts(nested), QStringList({ "(ERROR: UNKNOWN FUNCTION:Vanished Getter)" }));

        // An edit to a neighbouring row commits the trigger, and that is the moment at which the
        // unknown calls could get lost.
        TriggerListItemWidget *score = shown.open(legacy->actionsItem->child(1));
        QVERIFY(score);
        PopupDriver driver([](QMenu *menu) {
            auto *manual = qobject_cast<VariableWidgetAction *>(menu->actions().at(4));
            manual->spinBox->selectAll();
            QTest::keyClicks(manual->spinBox, "8");
            QTest::keyClick(manual->spinBox, Qt::Key_Return);
        });
        rightClick(score->functionWidget->subWidgets.at(1));
        QVERIFY(driver.ran());
        // Painted once more after the edit, as the rows are built again from the changed data.
        shown.widget.grab();
    }
    std::unique_ptr<ruravor::TsBlock> edited(legacy->toBlock(legacy->actionsItem));
    QCOMPARE(edited->ops(1).args(0).int_value(), 8);
    // The unknown getter keeps its name and both its arguments, a string and a number, though no
    // parameter list is known for it.
    QCOMPARE(textFormat(edited->ops(0)),
             textFormat(makeCall(
                 "Show Message",
                 { callValue(makeCall("Vanished Getter", { stringValue("old"), intValue(1) })) })));
    QCOMPARE(calls(*std::unique_ptr<ruravor::TsBlock>(legacy->toBlock(legacy->eventsItem))),
             events);

    // Saved and opened again, the calls the library lacks are as they were.
    QVERIFY(m_fixture->scene()->save());
    QVERIFY(m_fixture->reopenScene());
    // Looked up afresh, since the old pointer belongs to the scene as it was before the reopening.
    legacy = m_fixture->trigger("Legacy");
    QCOMPARE(calls(*std::unique_ptr<ruravor::TsBlock>(legacy->toBlock(legacy->eventsItem))),
             events);
    edited.reset(legacy->toBlock(legacy->actionsItem));
    QCOMPARE(textFormat(edited->ops(0)),
             textFormat(makeCall(
                 "Show Message",
                 { callValue(makeCall("Vanished Getter", { stringValue("old"), intValue(1) })) })));
    QCOMPARE(edited->ops(1).args(0).int_value(), 8);
}

void TestTriggerFunctionWidget::defaultFillingEnds()
{
    // Mood has no value but what functions give, and each of them needs a Mood or a Weather,
    // which needs a Mood again: a default fill must stop somewhere.
    TriggerModel *watch = m_fixture->trigger("Watch");
    ShownTrigger shown(watch);
    TriggerListItemWidget *row = shown.open(watch->elseActionsItem->child(0));
    QVERIFY(row);
    // Starts from the row "Do nothing", which has no argument to carry over, so Set Mood's
    // parameter has to be filled by default.
    PopupDriver function([](QMenu *menu) { chooseEntry(menu, { "Mood", "Set Mood" }); });
    rightClick(row->functionWidget);
    QVERIFY(function.ran());
    std::unique_ptr<ruravor::TsBlock> block(watch->toBlock(watch->elseActionsItem));
    // Blend Moods would need a Mood and Weather Of Mood a Mood again: neither is nested.
    QCOMPARE(
        textFormat(block->ops(0)),
        textFormat(makeCall("Set Mood",
                            { callValue(makeCall("Mood Of Weather", { ruravor::TsVariant() })) })));

    // A function chosen for the argument gets its own arguments filled the same way.
    row = shown.open(watch->elseActionsItem->child(0));
    QVERIFY(row);
    QStringList offered;
    PopupDriver argument([&](QMenu *menu) {
        // The submenu is read before an entry is chosen, for the same reason as in the other
        // drivers: the choice ends the menu.
        const QAction *functions = menuEntry(menu, { "Functions" });
        if (functions && functions->menu())
            offered = entryTexts(functions->menu());
        chooseEntry(menu, { "Functions", "Blend Moods" });
    });
    rightClick(row->functionWidget->subWidgets.last());
    QVERIFY(argument.ran());
    // A user may choose both functions by hand, even Blend Moods, which the automatic fill passed
    // over.
    QCOMPARE(offered, QStringList({ "Blend Moods", "Mood Of Weather" }));
    // Painting has to come to an end as well. A widget that went on filling arguments while
    // showing them would hang here.
    shown.widget.grab();
    block.reset(watch->toBlock(watch->elseActionsItem));
    const QString stored = textFormat(block->ops(0));
    QVERIFY2(stored.startsWith("functionName: \"Set Mood\""), qPrintable(stored));
    // Blend Moods takes moods itself, so an unchecked fill could nest it in its own arguments. It
    // must appear once, as the user's choice.
    QCOMPARE(stored.count("Blend Moods"), 1);
    QVERIFY(!stored.contains("Weather Of Mood"));
}

void TestTriggerFunctionWidget::libraryDefaultNestingItsCallEnds()
{
    // A library whose AND defaults its first part to AND: an AND stored without that part, and
    // one chosen from the menu, fill it as an unset part, never with AND in AND without end.
    SceneDocument *scene = m_fixture->scene();
    ruravor::TsFunction *andFunction = scene->editorLibraries()->libraryFunctions().value("AND");
    QVERIFY(andFunction);
    // The library's function is changed in place and not as a copy, so the change would reach
    // later tests. The guard undoes it also when a failing check returns early.
    const auto restore =
        qScopeGuard([andFunction] { andFunction->mutable_params(0)->clear_defaultvalue(); });
    // Only the name is set: the default is an AND without arguments of its own, whose first part
    // would by default be an AND again, and so on.
    andFunction->mutable_params(0)->mutable_defaultvalue()->mutable_call_value()->set_functionname(
        "AND");

    TriggerModel *watch = m_fixture->trigger("Watch");
    const ruravor::TsCall bare = makeCall("AND");
    // A stored call without arguments gets its parameters from the library here, which is the
    // first of the two ways into the endless nesting.
    watch->addFunction(watch->conditionsItem, scene->scripts().makeLibraryFunction(&bare));
    const int added = watch->conditionsItem->rowCount() - 1;
    {
        ShownTrigger shown(watch);
        // The rows are painted before one is opened, so both showing and opening the added AND
        // have to end.
        shown.widget.grab();
        QVERIFY(shown.open(watch->conditionsItem->child(added)));
        TriggerListItemWidget *row = shown.open(watch->conditionsItem->child(0));
        QVERIFY(row);
        // The second way in: the function comes from the menu and its unset parts are filled while
        // an edit is stored.
        PopupDriver choose([](QMenu *menu) { chooseEntry(menu, { "Logic", "AND" }); });
        rightClick(row->functionWidget);
        QVERIFY(choose.ran());
        shown.widget.grab();
    }
    const std::unique_ptr<ruravor::TsBlock> block(watch->toBlock(watch->conditionsItem));
    // Row 0 is the condition replaced through the menu, the other the one added by hand. The outer
    // call accounts for the one "AND" each may contain.
    for (int row : { 0, added }) {
        const QString stored = textFormat(block->ops(row));
        QVERIFY2(stored.startsWith("functionName: \"AND\""), qPrintable(stored));
        QVERIFY2(stored.count("\"AND\"") == 1, qPrintable(stored));
    }
}

// ---- Clicks, literals and typed values ----

void TestTriggerFunctionWidget::leftClickOpensTheArgumentMenu()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    ShownTrigger shown(watch);
    TriggerListItemWidget *row = shown.open(watch->conditionsItem->child(0));
    QVERIFY(row);
    // The last part of Compare Int is the right-hand number. The sentence has no closing
    // parenthesis, as it isn't nested.
    QWidget *right = row->functionWidget->subWidgets.last();
    // The argument says it can be clicked.
    QCOMPARE(right->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(right->toolTip().contains("Click"));
    // A plain word does not.
    QWidget *word = row->functionWidget->subWidgets.at(1);
    QCOMPARE(qobject_cast<QLabel *>(word)->text(), QStringLiteral("is"));
    // The tooltip's hint is given where a click opens a menu for an argument, so a word of the
    // sentence must not carry it.
    QVERIFY(word->toolTip().isEmpty());

    QStringList leftEntries;
    // The driver just reads the entries. Nothing is chosen, so the edit ends as if it had been
    // cancelled.
    PopupDriver left([&](QMenu *menu) { leftEntries = entryTexts(menu); });
    QTest::mouseClick(right, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(left.ran());
    // The row has to be opened again because its editor ended with the first menu; the part
    // clicked before is gone as well.
    row = shown.open(watch->conditionsItem->child(0));
    QVERIFY(row);
    QStringList rightEntries;
    PopupDriver rightDriver([&](QMenu *menu) { rightEntries = entryTexts(menu); });
    rightClick(row->functionWidget->subWidgets.last());
    QVERIFY(rightDriver.ran());
    // Left and right click must offer the same, entry by entry and in the same order.
    QCOMPARE(leftEntries, rightEntries);
    QVERIFY(leftEntries.contains("Functions"));

    // A click on a word of a nested call opens the menu of the argument it fills: the
    // stacked AND's first part, whose menu offers what a bool takes.
    row = shown.open(watch->conditionsItem->child(2));
    QVERIFY(row);
    auto *alive = qobject_cast<TriggerFunctionWidget *>(row->functionWidget->subWidgets.at(0));
    QVERIFY(alive);
    QCOMPARE(alive->cursor().shape(), Qt::PointingHandCursor);
    // The nested sentence begins with its opening parenthesis and the actor, so the word "is" is
    // at place 2.
    QWidget *isWord = alive->subWidgets.at(2);
    QCOMPARE(qobject_cast<QLabel *>(isWord)->text(), QStringLiteral("is"));
    QStringList nestedEntries;
    PopupDriver nested([&](QMenu *menu) { nestedEntries = entryTexts(menu); });
    // The word is not an argument itself. The click counts for the nested call that contains it,
    // which fills the first part of the AND.
    QTest::mouseClick(isWord, Qt::LeftButton, {}, QPoint(1, 1));
    QVERIFY(nested.ran());
    // The two literals come right after the four clipboard items, ahead of the variables and
    // functions a bool may take.
    QCOMPARE(nestedEntries.mid(4, 2), QStringList({ "true", "false" }));
    // Nothing was chosen: nothing changed.
    QVERIFY(!m_fixture->window()->isWindowModified());
}

// A left click on a call's own words opens the menu a right click opens, also for a call
// without arguments; pressed and moved, the words drag the row as before.
void TestTriggerFunctionWidget::leftClickOnACallOpensItsMenu()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    ShownTrigger shown(watch);
    TriggerListItemWidget *row = shown.open(watch->elseActionsItem->child(0));
    QVERIFY(row);
    // "No Effect" has no arguments, so there is no argument whose menu the click on these words
    // could open. It has to be the menu of the call.
    QCOMPARE(labelTexts(row->functionWidget), QStringList({ "Do", "nothing" }));
    QWidget *words = row->functionWidget->subWidgets.first();
    QStringList rightEntries;
    {
        // The driver lives in a block of its own, so it is gone before the next one is set up for
        // the left click.
        PopupDriver right([&](QMenu *menu) { rightEntries = entryTexts(menu); });
        rightClick(row->functionWidget);
        QVERIFY(right.ran());
    }
    QVERIFY(rightEntries.contains("Cut"));
    row = shown.open(watch->elseActionsItem->child(0));
    QVERIFY(row);
    // Taken anew from the reopened row: the earlier label belonged to an editor that closed with
    // its menu.
    words = row->functionWidget->subWidgets.first();
    QStringList leftEntries;
    {
        PopupDriver left([&](QMenu *menu) {
            leftEntries = entryTexts(menu);
            // Choosing an entry shows that the menu opened by a left click also works, beyond
            // having the same entries.
            chooseEntry(menu, { "Actor", "Teleport" });
        });
        QTest::mouseClick(words, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(left.ran());
    }
    QCOMPARE(leftEntries, rightEntries);
    std::unique_ptr<ruravor::TsBlock> block(watch->toBlock(watch->elseActionsItem));
    QCOMPARE(QString::fromStdString(block->ops(0).functionname()), QString("Teleport"));

    // Pressed and moved, the words drag their row instead of opening a menu: the last action
    // goes before the first.
    QStandardItem *actions = watch->actionsItem;
    const int last = actions->rowCount() - 1;
    // The name is copied into a std::string while the temporary block still exists. A reference
    // into the block would dangle after this statement.
    const std::string lastName =
        std::unique_ptr<ruravor::TsBlock>(watch->toBlock(actions))->ops(last).functionname();
    row = shown.open(actions->child(last));
    QVERIFY(row);
    words = row->functionWidget->subWidgets.first();
    bool menuShown = false;
    {
        // This driver is expected not to run. Should a menu open after all, it notes that and
        // closes it, so the test fails below instead of waiting on an open menu.
        PopupDriver none([&](QMenu *menu) {
            menuShown = true;
            menu->close();
        });
        QTest::mousePress(words, Qt::LeftButton, {}, QPoint(2, 2));
        // A move of 38 pixels, well past the 10 that Qt usually asks for before a press counts as
        // a drag.
        QTest::mouseMove(words, QPoint(40, 2));
        QTest::mouseRelease(words, Qt::LeftButton, {}, QPoint(40, 2));
        // Gives a menu that was put off to the event loop the chance to appear while the driver is
        // still there to see it.
        QApplication::processEvents();
    }
    QVERIFY(!menuShown);
    // The drop is made by a direct call with the first action as its target, because the simulated
    // mouse events above never leave the label.
    shown.widget.treeView()->moveDraggedRow(actions->child(0)->index());
    block.reset(watch->toBlock(actions));
    QCOMPARE(block->ops(0).functionname(), lastName);
}

void TestTriggerFunctionWidget::boolArgumentsTakeTrueAndFalse()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    ShownTrigger shown(watch);
    QSignalSpy changed(&shown.widget, &SceneDataTrigger::triggerChanged);
    // Two rounds on the same argument. The first replaces a nested call by true, the second a
    // literal by the other one, so false is stored over a value and not over nothing.
    for (const bool literal : { true, false }) {
        TriggerListItemWidget *row = shown.open(watch->conditionsItem->child(2));
        QVERIFY(row);
        const QString text = literal ? QStringLiteral("true") : QStringLiteral("false");
        PopupDriver driver([&](QMenu *menu) { chooseEntry(menu, { text }); });
        // The clicked part is a nested sentence in the first round and a plain label in the
        // second. Both have to open the argument's menu.
        QTest::mouseClick(row->functionWidget->subWidgets.at(0), Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(driver.ran());
        // Stored as the literal the game reads; the second part is untouched.
        std::unique_ptr<ruravor::TsBlock> block(watch->toBlock(watch->conditionsItem));
        ruravor::TsVariant expected;
        expected.set_bool_value(literal);
        // Comparing the text form checks the kind of the value too: an int of 1 or the word "true"
        // as a string would look different.
        QCOMPARE(textFormat(block->ops(2).args(0)), textFormat(expected));
        QCOMPARE(block->ops(2).args(1).call_value().functionname(), std::string("Compare Int"));
        // Shown as a word, not a number.
        QTRY_VERIFY(
            !shown.widget.treeView()->indexWidget(watch->conditionsItem->child(2)->index()));
        row = shown.open(watch->conditionsItem->child(2));
        QVERIFY(row);
        QCOMPARE(qobject_cast<QLabel *>(row->functionWidget->subWidgets.at(0))->text(),
                 "(" + text + ")");
    }
    // One report for each of the two rounds.
    QCOMPARE(changed.count(), 2);
    QVERIFY(m_fixture->window()->isWindowModified());
}

void TestTriggerFunctionWidget::typedValues_data()
{
    // The row among the actions: 2 waits a float; the int cases add a score row, 3.
    QTest::addColumn<int>("action");
    // Tells whether the test has to add the score row first. The float cases use the stored wait
    // at row 2 and need no further row.
    QTest::addColumn<bool>("isInt");
    QTest::addColumn<QString>("start"); // what the box starts with
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // what the box holds after typing
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<QString>("stored"); // "": unchanged

    QTest::newRow("int") << 3 << true << "5"
                         << "42"
                         << "42" << true << "int_value: 42\n";
    QTest::newRow("negative int") << 3 << true << "5"
                                  << "-7"
                                  << "-7" << true << "int_value: -7\n";
    // The refused key is dropped and the others stay: "4x2" leaves 42, which is then stored as a
    // valid number.
    QTest::newRow("letters are refused") << 3 << true << "5"
                                         << "4x2"
                                         << "42" << true << "int_value: 42\n";
    // The dot is dropped just like the x above, so typing 1.5 gives 15 and not 1 or 2.
    QTest::newRow("a dot is refused in an int") << 3 << true << "5"
                                                << "1.5"
                                                << "15" << true << "int_value: 15\n";
    // Each digit is allowed, but the number exceeds 2147483647, the largest 32-bit int. It stays
    // in the box, where the user can correct it, and OK is disabled.
    QTest::newRow("int out of range") << 3 << true << "5"
                                      << "99999999999"
                                      << "99999999999" << false << "";
    QTest::newRow("float with a dot") << 2 << false << "2.5"
                                      << "0.125"
                                      << "0.125" << true << "float_value: 0.125\n";
    // Sign and exponent are accepted while typing, and -1 times 10 to the third is stored as
    // -1000.
    QTest::newRow("float with an exponent") << 2 << false << "2.5"
                                            << "-1e3"
                                            << "-1e3" << true << "float_value: -1000\n";
    // The comma is dropped and not read as a decimal point: 1,5 gives 15, whatever a user's locale
    // writes.
    QTest::newRow("a comma is no decimal point") << 2 << false << "2.5"
                                                 << "1,5"
                                                 << "15" << true << "float_value: 15\n";
    // The largest float is about 3.4e38, so 1e39 can't be stored. A check against the range of
    // double would let it through.
    QTest::newRow("float out of range") << 2 << false << "2.5"
                                        << "1e39"
                                        << "1e39" << false << "";
    // A lone sign may stand in the box on the way to a number but isn't one, so OK must be
    // disabled.
    QTest::newRow("only a sign") << 2 << false << "2.5"
                                 << "-"
                                 << "-" << false << "";
}

void TestTriggerFunctionWidget::typedValues()
{
    QFETCH(int, action);
    QFETCH(bool, isInt);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, acceptable);
    QFETCH(QString, stored);
    TriggerModel *watch = m_fixture->trigger("Watch");
    // The stored actions take rows 0 to 2, so the score becomes row 3, the number the int rows of
    // the table give.
    if (isInt) {
        auto *score = new ruravor::TsFunction(
            *m_fixture->scene()->editorLibraries()->libraryFunctions().value("Add Score"));
        score->mutable_params(0)->mutable_defaultvalue()->set_int_value(5);
        watch->addFunction(watch->actionsItem, score);
    }
    // Taken after the score row was added, so a refused value is compared with the list as it was
    // when the editor opened.
    std::unique_ptr<ruravor::TsBlock> before(watch->toBlock(watch->actionsItem));
    ShownTrigger view(watch);
    QSignalSpy changed(&view.widget, &SceneDataTrigger::triggerChanged);
    QPointer<TriggerListItemWidget> row = view.open(watch->actionsItem->child(action));
    QVERIFY(row);
    QString started;
    QString held;
    // Starts as the opposite of what is expected. If the dialog never came up, the comparison
    // below would fail instead of passing by chance.
    bool okEnabled = !acceptable;
    ModalDriver typing([&](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>("valueEdit");
        QVERIFY(qobject_cast<ValueInputDialog *>(modal) && edit);
        started = edit->text();
        edit->clear();
        // Key by key through the line edit, so that its validator sees each character. Setting the
        // text directly would get past that check.
        QTest::keyClicks(edit, typed);
        held = edit->text();
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
        okEnabled = ok->isEnabled();
        // The dialog has to be closed one way or the other, because the click that opened it
        // doesn't return before that. The Cancel button ends the cases with a value that can't be
        // stored.
        if (okEnabled)
            ok->click();
        else
            buttons->button(QDialogButtonBox::Cancel)->click();
    });
    PopupDriver menu([](QMenu *popup) { chooseEntry(popup, { "Enter a Value..." }); });
    QTest::mouseClick(row->functionWidget->subWidgets.at(1), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(menu.ran());
    QCOMPARE(started, start);
    QCOMPARE(held, shown);
    QCOMPARE(okEnabled, acceptable);
    std::unique_ptr<ruravor::TsBlock> after(watch->toBlock(watch->actionsItem));
    // An empty column means that the value was refused: the actions stay as they were and no
    // change is reported.
    if (stored.isEmpty()) {
        QCOMPARE(textFormat(*after), textFormat(*before));
        QCOMPARE(changed.count(), 0);
        // The edit ended as an Escape would end it.
        QTRY_VERIFY(!row);
    } else {
        QCOMPARE(textFormat(after->ops(action).args(0)), stored);
        QCOMPARE(changed.count(), 1);
    }
}

// Rows painted, opened and edited elsewhere leave an argument that was never set unset, in
// the trigger and in the saved scene.
void TestTriggerFunctionWidget::shownArgumentsStayUnset()
{
    TriggerModel *watch = m_fixture->trigger("Watch");
    // Two calls for contrast: a Teleport with neither argument given and a Wait that has its one.
    ruravor::TsBlock block;
    *block.add_ops() = makeCall("Teleport");
    *block.add_ops() = makeCall("Wait", { floatValue(1.5f) });
    // The calls join the trigger's actions, after those it has, as an edit of the trigger.
    watch->loadBlock(watch->actionsItem, &block);
    // Loading a block into the model is not yet an edit. This report is what makes it one.
    SceneDataTrigger::reportChange(watch);
    // With the fixture's three actions there are five rows now, so first is 3: Teleport at 3, Wait
    // at 4.
    const int first = watch->actionsItem->rowCount() - 2;
    const QStringList unset = UnsetTriggerArguments(*m_fixture->scene());
    // The actor and the region of Teleport. Wait adds nothing, since its value is set.
    QCOMPARE(unset.size(), 2);
    {
        ShownTrigger shown(watch);
        shown.widget.grab();
        TriggerListItemWidget *teleport = shown.open(watch->actionsItem->child(first));
        QVERIFY(teleport);
        // An unset argument shows its parameter's name, not the first actor or region on offer, so
        // a user can see that it is missing.
        QCOMPARE(labelTexts(teleport->functionWidget),
                 QStringList({ "Move", "(actor)", "to", "(region)" }));
        // The menu of an unset argument opens and closes unused.
        openMenuOnce(teleport->functionWidget->subWidgets.at(1));
        TriggerListItemWidget *wait = shown.open(watch->actionsItem->child(first + 1));
        QVERIFY(wait);
        // Painted again after both rows were opened, in case the painting following an edit fills
        // what the first one left alone.
        shown.widget.grab();
    }
    std::unique_ptr<ruravor::TsBlock> shownBlock(watch->toBlock(watch->actionsItem));
    // Both arguments are present as places in the call though none was given, and each is an empty
    // value, as the loop below checks.
    QCOMPARE(shownBlock->ops(first).args_size(), 2);
    for (const ruravor::TsVariant &arg : shownBlock->ops(first).args())
        QCOMPARE(textFormat(arg), QString());
    QVERIFY(m_fixture->scene()->save());
    QVERIFY(m_fixture->reopenScene());
    // The list that was unset before must be the same after saving and loading: nothing filled in,
    // and nothing dropped from the report.
    QCOMPARE(UnsetTriggerArguments(*m_fixture->scene()), unset);
    // The scene file is the fixture's: it goes back to what the other tests read.
    watch = m_fixture->trigger("Watch");
    // From the last row upwards, so that removing one doesn't shift those still to go: 4 first,
    // then 3.
    for (int row = watch->actionsItem->rowCount() - 1; row >= first; --row)
        watch->removeFunction(watch->actionsItem, watch->actionsItem->child(row));
    SceneDataTrigger::reportChange(watch);
    QVERIFY(m_fixture->scene()->save());
}

void TestTriggerFunctionWidget::unsetArgumentsAreListed()
{
    SceneDocument *scene = m_fixture->scene();
    // The scene as stored sets everything it calls.
    QCOMPARE(UnsetTriggerArguments(*scene), QStringList());
    TriggerModel *watch = m_fixture->trigger("Watch");
    ruravor::TsBlock block;
    // An argument never given, an empty one, and "Nothing Selected" nested in a junction.
    *block.add_ops() = makeCall("Teleport");
    *block.add_ops() = makeCall("Show Message", { ruravor::TsVariant() });
    // Added behind the three stored actions, which have all their values and so don't appear in
    // the list below.
    watch->loadBlock(watch->actionsItem, &block);
    ruravor::TsBlock conditions;
    *conditions.add_ops() =
        makeCall("AND",
                 { callValue(makeCall("No Condition")),
                   callValue(makeCall("Compare Int",
                                      { callValue(makeCall("Nothing Selected")), intValue(1) })) });
    watch->loadBlock(watch->conditionsItem, &conditions);
    SceneDataTrigger::reportChange(watch);
    // Taken as saved: Validate asks nothing before it checks the triggers as they are.
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    // Conditions are reported before actions, and within a call the arguments keep their order.
    // "Nothing Selected" counts as no value and is reported for the Compare Int that holds it; the
    // AND around it, and "No Condition", give no line.
    QCOMPARE(UnsetTriggerArguments(*scene),
             QStringList({ "Trigger \"Watch\": \"Compare Int\" has no value for \"left\".",
                           "Trigger \"Watch\": \"Teleport\" has no value for \"actor\".",
                           "Trigger \"Watch\": \"Teleport\" has no value for \"region\".",
                           "Trigger \"Watch\": \"Show Message\" has no value for \"text\"." }));

    // The window's Validate says so, besides validating the pack.
    QStringList boxes;
    // Validate opens dialogs that block the test until they are answered. Their own event loop
    // still runs this timer, which answers whatever is on top every 10 ms.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // Message boxes are tried first because a QMessageBox is a QDialog too. In the other order
        // their texts would be lost and just the title kept.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.append(box->windowTitle() + ": " + box->text() + "\n" + box->informativeText());
            box->accept();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            // Any other dialog is noted by its title alone, without a colon, which the check at
            // the end of this test relies on.
            boxes.append(dialog->windowTitle());
            dialog->accept();
        }
    });
    answer.start();
    auto *validate =
        m_fixture->window()->findChild<QAction *>("actionValidate_Project_Dependencies");
    QVERIFY(validate);
    // Returns once the last dialog has been answered, so the list of boxes is complete from here
    // on.
    validate->trigger();
    answer.stop();
    const QStringList warnings = boxes.filter("Trigger Arguments Not Set");
    // filter() keeps the entries that contain this text. All unset arguments have to share a
    // single box instead of opening one each.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains("\"Teleport\" has no value for \"region\""));
    // The stored "Legacy" trigger calls functions the library lacks: the pack fails.
    QVERIFY2(boxes.contains("Content Pack Validation Failed"), qPrintable(boxes.join('\n')));
}

// Provides main() with a QApplication, which the widgets need. The class has Q_OBJECT but is
// defined in a .cpp file, so the output of moc has to be included after it.
QTEST_MAIN(TestTriggerFunctionWidget)
#include "tst_triggerfunctionwidget.moc"
