/*
 * Drives the Scratchpad dialog as a user would and checks what it keeps, saves and sends. Before
 * each test init() copies the example packs to a temporary folder, replaces some of their scripts
 * with the texts below, opens the scene in a real window and binds a UDP socket that plays the
 * game. A test either builds the dialog directly or opens it through pressTestScene() with a
 * ModalDriver already waiting, since that call returns once the dialog has closed. The edited
 * values are static and outlive each dialog, so init() and cleanup() both reset them.
 */
#include "../propertiesdock/pagesheet.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "documentcontrollerchecks.h"
#include "mainwindow.h"
#include "mapview.h"
#include "modaldriver.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenetestrun.h"
#include "scratchpad.h"
#include "scratchpaddocument.h"
#include "standardfolders.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUdpSocket>
#include <QUndoStack>
#include <QtTest>

namespace {

// The ids of the two copied packs. runFields() expects both in the working directory it builds,
// and StoryId also finds the story pack's record in the registry.
const char *const BaseId = "65f2a1c0643431a51c000101";
const char *const StoryId = "65f2a1c0643431a51c000102";

// The functions the scenes of these tests call.
const char *const Library = R"pb(
functions { name: "On New Round" group: "EventFunction" }
functions { name: "On Value Reached" group: "EventFunction"
  params { name: "value" typeName: "int" } }
functions { name: "No Condition" group: "ConditionFunction" returnTypeName: "bool" }
functions { name: "No Effect" group: "EffectFunction" }
functions { name: "Compare Int" group: "ConditionFunction" returnTypeName: "bool"
  params { name: "a" typeName: "int" } params { name: "b" typeName: "int" } }
functions { name: "Add Int" group: "DataFunction" returnTypeName: "int"
  params { name: "a" typeName: "int" } params { name: "b" typeName: "int" } }
functions { name: "Get Variable (int)" group: "DataFunction" returnTypeName: "int"
  params { name: "variable" typeName: "SceneVariable" } }
functions { name: "Get Story Variable (int)" group: "DataFunction" returnTypeName: "int"
  params { name: "story" typeName: "string" } params { name: "variable" typeName: "StoryVariable" } }
functions { name: "Set Story Variable (int)" group: "EffectFunction"
  params { name: "story" typeName: "string" } params { name: "variable" typeName: "StoryVariable" }
  params { name: "value" typeName: "int" } }
functions { name: "Get Map Item (Conversation)" group: "DataFunction" returnTypeName: "Conversation"
  params { name: "conversation" typeName: "Conversation" } }
functions { name: "Start Conversation" group: "EffectFunction"
  params { name: "conversation" typeName: "Conversation" } }
)pb";

// In the fixture texts each name is read from one place, so a missing or extra entry tells which
// source was searched: trust in the trigger, met_guard and branch_read in greeting, second_read
// and prop_read in the conversations of those names. else_read is left to the rows of
// storyVariablesInUse_data(), and setonly is written but not read. The defaults differ from one
// another, which exposes a mixed-up value.
const char *const Story = R"pb(
id: "A night at the docks"
startScene: "dockside"
scenes: "dockside"
variables { name: "trust" typeName: "int" defaultValue { int_value: 3 } }
variables { name: "met_guard" typeName: "int" defaultValue { int_value: 0 } }
variables { name: "branch_read" typeName: "int" defaultValue { int_value: 1 } }
variables { name: "second_read" typeName: "int" defaultValue { int_value: 2 } }
variables { name: "prop_read" typeName: "int" defaultValue { int_value: 4 } }
variables { name: "else_read" typeName: "int" defaultValue { int_value: 5 } }
variables { name: "setonly" typeName: "int" defaultValue { int_value: 6 } }
)pb";

// Conversations: greeting leads to second and second back to greeting.
const char *const Greeting = R"pb(
idRef { id: "65f2a1c0643431a51c000160" }
nodes {
  idRef { id: "65f2a1c0643431a51c000161" } index: 0
  actions { ops { functionName: "Start Conversation" args { call_value {
    functionName: "Get Map Item (Conversation)" args { string_value: "second" } } } } }
  branches { nextNodeIndex: -1 actions { ops { functionName: "Set Story Variable (int)"
    args { string_value: "s" } args { string_value: "setonly" } args { call_value {
      functionName: "Get Story Variable (int)" args { string_value: "s" }
      args { string_value: "branch_read" } } } } } }
}
roots { nextNodeIndex: 0 conditions { ops { functionName: "Compare Int" args { call_value {
  functionName: "Get Story Variable (int)" args { string_value: "s" }
  args { string_value: "met_guard" } } } args { int_value: 0 } } } }
)pb";

// Its root names the other conversation as "GREETING" while the file is greeting.convo.txt: the
// expected lists rely on the match ignoring case. The two also form a loop, so a search that did
// not remember visited conversations would not end.
const char *const Second = R"pb(
idRef { id: "65f2a1c0643431a51c000162" }
nodes {
  idRef { id: "65f2a1c0643431a51c000163" } index: 0
  actions { ops { functionName: "Set Story Variable (int)" args { string_value: "s" }
    args { string_value: "setonly" } args { call_value { functionName: "Get Story Variable (int)"
      args { string_value: "s" } args { string_value: "second_read" } } } } }
}
roots { nextNodeIndex: 0 actions { ops { functionName: "Start Conversation" args { call_value {
  functionName: "Get Map Item (Conversation)" args { string_value: "GREETING" } } } } } }
)pb";

// No other conversation leads here. prop_read therefore turns up only when the barrel is given
// this conversation.
const char *const PropTalk = R"pb(
idRef { id: "65f2a1c0643431a51c000164" }
nodes {
  idRef { id: "65f2a1c0643431a51c000165" } index: 0
  actions { ops { functionName: "Set Story Variable (int)" args { string_value: "s" }
    args { string_value: "setonly" } args { call_value { functionName: "Get Story Variable (int)"
      args { string_value: "s" } args { string_value: "prop_read" } } } } }
}
)pb";

// The scene's file trigger: reads trust in its conditions.
const char *const TrustTrigger = R"pb(
name: "Watch"
events { ops { functionName: "On New Round" } }
conditions { ops { functionName: "Compare Int" args { call_value {
  functionName: "Get Story Variable (int)" args { string_value: "s" } args { string_value: "trust" }
} } args { int_value: 3 } } }
)pb";

// karma 4 is the value rememberedCharacter() expects back after it has changed the stored copy to
// 77.
const char *const HiredGun = R"pb(
character_sheet_id: "guard"
char_name: "Hired Gun"
karma: 4
)pb";

// Aborts the whole run on unreadable text: a broken fixture is a mistake in the test source, and
// going on with a half-filled message would mislead. Text that leaves out a required field of
// Message counts as unreadable too.
template<typename Message> Message parsed(const char *text)
{
    Message message;
    if (!google::protobuf::TextFormat::ParseFromString(text, &message))
        qFatal("bad fixture text: %s", text);
    return message;
}

ruravor::TsParam storyVariable(const std::string &name, int value)
{
    ruravor::TsParam variable;
    variable.set_name(name);
    // The trailing underscore comes from the generated code, as typename is a C++ keyword.
    variable.set_typename_("int");
    variable.mutable_defaultvalue()->set_int_value(value);
    return variable;
}

QStringList sceneNames(const ruravor::ScratchpadDef &scratchpad)
{
    QStringList names;
    // A scene variable keeps its name in its reference part, unlike a story variable, which
    // carries it directly.
    for (const ruravor::TsVariant &variable : scratchpad.scene_variables())
        names.append(QString::fromStdString(variable.variableref_value().name()));
    return names;
}

QStringList storyNames(const ruravor::ScratchpadDef &scratchpad)
{
    QStringList names;
    for (const ruravor::TsParam &variable : scratchpad.story_variables())
        names.append(QString::fromStdString(variable.name()));
    return names;
}

QStringList entries(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// Picks an entry from the open list with the mouse, as a user does.
void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    // On a missing entry this leaves the helper alone, not the calling test, which carries on to
    // its next line with the failure recorded.
    QVERIFY2(index >= 0, qPrintable(text));
    // The list has to be open before the click: the view gets its size then, and scrollTo() brings
    // a far entry into the viewport so that visualRect() gives a point that can be hit.
    box->showPopup();
    QAbstractItemView *view = box->view();
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(item).center());
    // The popup closes a little after the click, so this keeps the event loop running until it is
    // gone.
    QTRY_VERIFY(!view->isVisible());
}

// Types like a user, digit by digit, so the box can pass through 7, 75 and 750 on the way. The
// undo tests rely on this to show that a run of keys makes one step, which setValue() would not
// exercise.
void typeValue(QSpinBox *box, int value)
{
    QLineEdit *line = box->findChild<QLineEdit *>();
    box->setFocus();
    // The old text is removed first; otherwise the digits would be inserted into it.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, QString::number(value));
}

using Change = std::function<void(ruravor::ScratchpadDef &)>;

bool same(const google::protobuf::Message &a, const google::protobuf::Message &b)
{
    // Equals() tells an unset field from one set to its default, so the tests also notice a field
    // that was merely touched.
    return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

// "title | text" of a message box, then presses the button of that text (the default button
// when empty).
std::function<void(QWidget *)> answerBox(QStringList *seen, const QString &button = QString())
{
    // The list is captured as a pointer and must outlive the driver that calls this; the button
    // text is copied.
    return [seen, button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            // Another kind of dialog is noted but left unanswered here, and the entry in the list
            // makes the test's comparison fail.
            seen->append(QStringLiteral("not a box: ") + modal->metaObject()->className());
            return;
        }
        seen->append(box->windowTitle() + QLatin1String(" | ") + box->text());
        QAbstractButton *press = box->defaultButton();
        for (QAbstractButton *candidate : box->buttons()) {
            // Button texts may carry an ampersand for the mnemonic, so "&Cancel" matches "Cancel".
            // A text that matches no button leaves the default button chosen.
            if (!button.isEmpty() && candidate->text().remove(QLatin1Char('&')) == button)
                press = candidate;
        }
        if (!press)
            press = box->buttons().value(0);
        QTest::mouseClick(press, Qt::LeftButton);
    };
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestScratchpad : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void goSendsTheEditedRun();
    void windowCloseAsksAboutUnsavedValues_data();
    void windowCloseAsksAboutUnsavedValues();
    void storyVariablesInUse_data();
    void storyVariablesInUse();
    void sortOrder();
    void namelessSceneVariable();
    void withoutStory();
    void moneyAndCharacter_data();
    void moneyAndCharacter();
    void rememberedCharacter();
    void resetRestoresTheScene();
    void undoTakesBackEachChange();
    void eachEditIsOneStep_data();
    void eachEditIsOneStep();
    void typingRunsAreStepsOfTheirOwn();
    void saveAndLoadBack();
    void loadShowsWhatGoSends_data();
    void loadShowsWhatGoSends();
    void returnInAFieldStaysOpen();
    void savedNames_data();
    void savedNames();
    void protectedPackRefuses_data();
    void protectedPackRefuses();
    void directoryAtTarget();
    void saveThroughTheController_data();
    void saveThroughTheController();
    void listing();
    void largeScratchpadGoesThroughTheFile();

private:
    QString story() const { return m_work->path() + "/packs/story"; }
    QString scratchFolder() const { return story() + "/data/scratchpad"; }
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    void writeScratchFile(const QString &relative, const char *sceneName, int nuyen);
    // Saves through the save button, typing name into the prompt; notes the proposal. then
    // answers the dialog that comes after the prompt, if any.
    void saveAs(Scratchpad &dialog, const QString &name, QString *proposal = nullptr,
                std::function<void(QWidget *)> then = {});
    // Stops the run at a wrong object name instead of handing back null, which the callers do not
    // check for.
    template<typename T> T *child(QWidget &dialog, const char *name)
    {
        T *found = dialog.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    QByteArray receive();
    ruravor::ScratchpadDef runFields() const;
    void pressTestScene();

    // Declared first and so destroyed last: the window works on files in this folder. cleanup()
    // keeps to that order too.
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    QScopedPointer<QUdpSocket> m_game;
};

// Runs before each test function and again for each data row, so a test may change packs, registry
// and scene freely.
void TestScratchpad::init()
{
    Scratchpad::resetStatics();
    m_work.reset(new QTemporaryDir);
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", m_work->path() + "/packs/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
    // This library and scene's scripts stand in for the examples' own.
    QFile::remove(story() + "/data/misc/dockside.tlib.txt");
    writeFile(story() + "/data/misc/scratch.tlib.txt", Library);
    writeFile(story() + "/data/stories/story.story.txt", Story);
    writeFile(story() + "/data/convos/greeting.convo.txt", Greeting);
    writeFile(story() + "/data/convos/second.convo.txt", Second);
    writeFile(story() + "/data/convos/prop_talk.convo.txt", PropTalk);
    writeFile(story() + "/data/chars/hired_gun.ch_inst.txt", HiredGun);

    // The scene: two variables, a trigger reading trust, a guard who opens greeting.
    const QString scenePath = story() + "/data/scenes/dockside.qvt.txt";
    auto sceneDef = parsed<ruravor::SceneDef>(readFile(scenePath).constData());
    // The example's own triggers and variables go, which leaves alarm, door_open and the one trust
    // trigger as the known start.
    sceneDef.clear_triggers();
    sceneDef.clear_variables();
    *sceneDef.add_variables() = sceneVariable("alarm", 2);
    ruravor::TsVariant *door = sceneDef.add_variables();
    *door = sceneVariable("door_open", 0);
    // sceneVariable() fills in an int, which is cleared so that the variable holds just the bool.
    door->clear_int_value();
    door->set_bool_value(false);
    *sceneDef.add_triggers() = parsed<ruravor::TsTriggerDef>(TrustTrigger);
    // Character 1 is the guard that storyVariablesInUse() later fetches with getActorAt(1).
    ruravor::InteractionBehaviorRoot *talk =
        sceneDef.mutable_characters(1)->mutable_interactionroot();
    talk->set_isenabled(true);
    talk->mutable_conversationpoint()->set_conversationid("greeting");
    writeFile(scenePath, textOf(sceneDef));

    QDir(EditorDataTestPath()).removeRecursively();
    QDir().mkpath(EditorDataTestPath());
    m_window.reset(new MainWindow(story()));
    m_window->openContentPack(story(), false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    QVERIFY(scene()->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    QCOMPARE(scene()->sceneName(), QStringLiteral("dockside"));
    // Whatever the opening left on the undo stack is taken as saved; otherwise the window's close
    // could ask about the scene, and windowCloseAsksAboutUnsavedValues() expects no such question.
    m_window->sceneDocument()->undoStack()->setClean();

    m_game.reset(new QUdpSocket);
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the run is then
    // pointed at the port chosen.
    QVERIFY(m_game->bind(QHostAddress::LocalHost, 0));
    SceneTestRun::setPort(m_game->localPort());
}

// The order matters: the window goes before the registry is emptied and before the folder its
// files lie in is removed. The registry is shared by the process and would otherwise keep the
// zipped, read-only or binary marks a test has set.
void TestScratchpad::cleanup()
{
    m_game.reset();
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
    m_work.reset();
    SceneTestRun::setPort(8061);
    Scratchpad::resetStatics();
}

void TestScratchpad::writeScratchFile(const QString &relative, const char *sceneName, int nuyen)
{
    ruravor::ScratchpadDef file;
    // working_directory is set but empty, as in a file written by a save. listing() shows that a
    // file with scene_name alone is not offered.
    file.set_working_directory("");
    file.set_project_id(StoryId);
    file.set_scene_name(sceneName);
    file.set_nuyen(nuyen);
    writeFile(scratchFolder() + "/" + relative, textOf(file));
}

void TestScratchpad::saveAs(Scratchpad &dialog, const QString &name, QString *proposal,
                            std::function<void(QWidget *)> then)
{
    // Declared outside the handler because the second driver has to live on after the prompt is
    // answered, until the box that follows has been handled.
    std::unique_ptr<ModalDriver> next;
    ModalDriver driver([&](QWidget *modal) {
        auto *input = modal->findChild<QLineEdit *>(QStringLiteral("inputBox"));
        if (!input)
            return;
        if (proposal)
            *proposal = input->text();
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        // A null name only reads the proposal.
        if (name.isNull()) {
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return;
        }
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Delete);
        QTest::keyClicks(input, name);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // Installed once Ok is pressed and before the save goes on, so it is waiting when a
        // further box opens. Set up earlier, it could have caught the prompt itself.
        if (then)
            next.reset(new ModalDriver(then));
    });
    // The click returns when the save is over, prompts included, so callers can look at the file
    // straight away.
    QTest::mouseClick(child<QToolButton>(dialog, "saveButton"), Qt::LeftButton);
}

void TestScratchpad::pressTestScene()
{
    // Opening the scene's progress leaves no window active: shortcuts need one.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    // Runs the command behind Ctrl+P and blocks while the dialog is open, so the caller's
    // ModalDriver must exist before this call.
    QTest::keyClick(m_window.data(), Qt::Key_P, Qt::ControlModifier);
}

QByteArray TestScratchpad::receive()
{
    // Waits up to five seconds for the first datagram. An empty result stands for none, and it
    // cannot equal an expected run, which holds at least the run fields.
    if (!m_game->hasPendingDatagrams())
        m_game->waitForReadyRead(5000);
    if (!m_game->hasPendingDatagrams())
        return QByteArray();
    const QByteArray bytes = m_game->receiveDatagram().data();
    // Listens a further 100 ms. The text returned for a second datagram differs from the bytes a
    // run should have, so the caller's comparison fails.
    if (m_game->waitForReadyRead(100))
        return "more than one datagram";
    return bytes;
}

// The fields the run itself sets.
ruravor::ScratchpadDef TestScratchpad::runFields() const
{
    ruravor::ScratchpadDef run;
    // Two folders, one per line, the base pack first; each is named by pack id and pack title.
    run.set_working_directory((EditorDataTestPath() + "/" + BaseId + "-Dockside Base\n"
                               + EditorDataTestPath() + "/" + StoryId + "-Dockside Story")
                                  .toStdString());
    run.set_project_id(StoryId);
    // The run names the scene by its file, dockside.qvt, while the stored scratchpad says
    // dockside.
    run.set_scene_name("dockside.qvt");
    return run;
}

void TestScratchpad::goSendsTheEditedRun()
{
    QAction *command =
        m_window->findChild<QAction *>(QStringLiteral("actionEdit_Scene_Scratchpad"));
    QVERIFY(command);
    QCOMPARE(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QVERIFY(command->isEnabled());

    QStringList seen;
    {
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<Scratchpad *>(modal);
            if (!dialog) {
                seen.append(modal->windowTitle());
                return;
            }
            // "Scene Scratchpad - <scene>[*]".
            seen.append(dialog->windowTitle().section(" - ", 0, 0));
            // Money first, then the hire: a choice made with money already in the box leaves the
            // 750 alone, where an empty box would get 10000.
            typeValue(child<QSpinBox>(*dialog, "nuyenBox"), 750);
            choose(child<QComboBox>(*dialog, "characterOverrideComboBox"),
                   QStringLiteral("Hire Main Character"));
            PropertyBrowser &sheet = *child<PropertyBrowser>(*dialog, "propertyBrowser");
            // Variables are sorted under their headings. setonly is absent, since the scene's
            // scripts write it without reading it.
            QCOMPARE(PageSheet::rows(sheet),
                     QStringList({ "Scene Variables", "  alarm", "  door_open", "Story Variables",
                                   "  branch_read", "  met_guard", "  second_read", "  trust" }));
            QVERIFY(PageSheet::typeInto(sheet, QStringLiteral("alarm"), QStringLiteral("9")));
            QVERIFY(PageSheet::typeInto(sheet, QStringLiteral("trust"), QStringLiteral("-4")));
            QTest::mouseClick(child<QToolButton>(*dialog, "goButton"), Qt::LeftButton);
        });
        pressTestScene();
    }
    QCOMPARE(seen, QStringList({ "Scene Scratchpad" }));

    ruravor::ScratchpadDef expected = runFields();
    expected.set_nuyen(750);
    expected.set_dont_show_character_load(true);
    *expected.add_scene_variables() = sceneVariable("alarm", 9);
    ruravor::TsVariant *door = expected.add_scene_variables();
    *door = sceneVariable("door_open", 0);
    door->clear_int_value();
    door->set_bool_value(false);
    *expected.add_story_variables() = storyVariable("branch_read", 1);
    *expected.add_story_variables() = storyVariable("met_guard", 0);
    *expected.add_story_variables() = storyVariable("second_read", 2);
    *expected.add_story_variables() = storyVariable("trust", -4);
    // Byte comparison works because both sides are written by the same generated class, in
    // field-number order. It also shows up a field the run ought not to carry.
    QCOMPARE(receive(), QByteArray::fromStdString(expected.SerializeAsString()));
    // The run read the scratchpad and left it as it was.
    QCOMPARE(Scratchpad::activeScratchpad()->scene_name(), std::string("dockside"));
    QVERIFY(!Scratchpad::activeScratchpad()->has_working_directory());

    // Next opening: the edits stay, a deleted variable is gone, a new one comes with its value.
    scene()->names().removeVariable(
        scene()->sceneModel()->dataList(SceneObjectKind::Variable).ids().at(1));
    scene()->names().addVariable(new ruravor::TsVariant(sceneVariable("curfew", 22)));
    // Building the dialog again brings the kept values in line with the scene: door_open, the
    // second variable, was removed and curfew added, while alarm keeps the edited 9 over the
    // scene's 2.
    Scratchpad again(scene());
    const ruravor::ScratchpadDef &now = *Scratchpad::activeScratchpad();
    QCOMPARE(sceneNames(now), QStringList({ "alarm", "curfew" }));
    QCOMPARE(now.scene_variables(0).int_value(), 9);
    QCOMPARE(now.scene_variables(1).int_value(), 22);
    QCOMPARE(now.story_variables(3).defaultvalue().int_value(), -4);
    QCOMPARE(child<QSpinBox>(again, "nuyenBox")->value(), 750);
    QCOMPARE(child<QComboBox>(again, "characterOverrideComboBox")->currentText(),
             QStringLiteral("Hire Main Character"));
    QVERIFY(now.dont_show_character_load());

    // Esc: no run and no question, and the settings stay for the next opening.
    QStringList asked;
    {
        ModalDriver driver([&asked](QWidget *modal) {
            // Waits inside the handler so that a question raised by Esc would be noted and
            // cancelled; asked staying empty proves there was none.
            ModalDriver question(answerBox(&asked, QStringLiteral("Cancel")));
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        // exec() returns 0 for a rejected dialog, and the short wait below makes sure no run went
        // out.
        QCOMPARE(again.exec(), 0);
    }
    QCOMPARE(asked, QStringList());
    QVERIFY(!m_game->waitForReadyRead(200));
    QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 750);
    QVERIFY(Scratchpad::hasUnsavedEdits());
}

void TestScratchpad::windowCloseAsksAboutUnsavedValues_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("save");
    QTest::newRow("opened only") << false << false;
    QTest::newRow("edited and saved") << true << true;
    QTest::newRow("edited") << true << false;
}

// The values outlive the dialog: the window's close asks about them when they hold unsaved
// edits, and only then; Cancel keeps the window and the values.
void TestScratchpad::windowCloseAsksAboutUnsavedValues()
{
    QFETCH(bool, edit);
    QFETCH(bool, save);
    {
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<Scratchpad *>(modal);
            QVERIFY(dialog);
            if (edit)
                typeValue(child<QSpinBox>(*dialog, "nuyenBox"), 420);
            if (save)
                saveAs(*dialog, QStringLiteral("kept"));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        pressTestScene();
    }
    // The money starts at 0 after init(), and Esc leaves the typed 420 in the static values.
    QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), edit ? 420 : 0);
    QCOMPARE(QFileInfo::exists(scratchFolder() + "/kept.scratch.txt"), save);

    QStringList asked;
    bool closed = false;
    {
        ModalDriver question(answerBox(&asked, QStringLiteral("Cancel")));
        // close() returns false when the window refuses, which is the case if the question was
        // cancelled.
        closed = m_window->close();
    }
    if (edit && !save) {
        QCOMPARE(asked,
                 QStringList({ "Confirm Discard | Are you sure you want to discard unsaved "
                               "changes to the scratchpad \"dockside\"?" }));
        QVERIFY(!closed && m_window->isVisible());
        QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 420);
        QVERIFY(Scratchpad::hasUnsavedEdits());
    } else {
        QCOMPARE(asked, QStringList());
        QVERIFY(closed);
    }
}

void TestScratchpad::storyVariablesInUse_data()
{
    // The columns are the trigger texts that replace the scene's, the guard's conversation,
    // whether the barrel talks, and the story variables expected in sorted order.
    QTest::addColumn<QStringList>("triggers");
    QTest::addColumn<QString>("actorConversation");
    QTest::addColumn<bool>("propConversation");
    QTest::addColumn<QStringList>("expected");

    // Builds a nested read as an argument in text form. The second argument names the variable;
    // first exists so that a row can put the name of a real variable in the wrong place.
    const auto read = [](const char *name, const char *first = "s") {
        return QStringLiteral("{ call_value { functionName: \"Get Story Variable (int)\" "
                              "args { string_value: \"%1\" } args { string_value: \"%2\" } } }")
            .arg(QLatin1String(first), QLatin1String(name));
    };
    // Builds a complete operation that writes setonly; value is the argument in braces, so the row
    // decides what is read inside.
    const auto set = [](const QString &value) {
        return QStringLiteral("{ functionName: \"Set Story Variable (int)\" args { string_value: "
                              "\"s\" } args { string_value: \"setonly\" } args %1 }")
            .arg(value);
    };
    const QString readTrust = read("trust");

    QTest::newRow("nothing read") << QStringList() << QString() << false << QStringList();
    // trust stands as the first argument and must not be picked up; else_read as the second must.
    QTest::newRow("second argument names it")
        << QStringList({ "actions { ops " + set(read("else_read", "trust")) + " }" }) << QString()
        << false << QStringList({ "else_read" });
    // The scene variable reader also has an argument called trust, but its parameter type is
    // SceneVariable, so it does not count.
    QTest::newRow("Get Variable reads a scene variable")
        << QStringList({ "conditions { ops { functionName: \"Compare Int\" args { call_value { "
                         "functionName: \"Get Variable (int)\" args { string_value: \"trust\" } "
                         "} } } }" })
        << QString() << false << QStringList();
    QTest::newRow("nested in a condition")
        << QStringList({ "conditions { ops { functionName: \"Compare Int\" args " + readTrust
                         + " args { int_value: 3 } } }" })
        << QString() << false << QStringList({ "trust" });
    QTest::newRow("nested twice") << QStringList(
        { "actions { ops "
          + set("{ call_value { functionName: \"Add Int\" args " + readTrust
                + " args { int_value: 1 } } }")
          + " }" }) << QString() << false
                                  << QStringList({ "trust" });
    QTest::newRow("a setter alone")
        << QStringList({ "actions { ops " + set("{ int_value: 1 }") + " }" }) << QString() << false
        << QStringList();
    // The same read as in other rows, put in an event, where it is ignored.
    QTest::newRow("events are not read") << QStringList(
        { "events { ops { functionName: \"On Value Reached\" args " + readTrust + " } }" })
                                         << QString() << false << QStringList();
    QTest::newRow("else actions are read")
        << QStringList({ "elseActions { ops " + set(read("else_read")) + " }" }) << QString()
        << false << QStringList({ "else_read" });
    // Arguments of a function the library lacks are not searched, even though they hold a valid
    // read.
    QTest::newRow("unknown nested function") << QStringList(
        { "actions { ops "
          + set("{ call_value { functionName: \"Nobody Knows\" args " + readTrust + " } }")
          + " }" }) << QString() << false << QStringList();
    // ghost is read but not declared by the story, so there is no value to offer.
    QTest::newRow("not a story variable")
        << QStringList({ "actions { ops " + set(read("ghost")) + " }" }) << QString() << false
        << QStringList();
    QTest::newRow("read twice, listed once") << QStringList(
        { "actions { ops " + set(readTrust) + " }", "elseActions { ops " + set(readTrust) + " }" })
                                             << QString() << false << QStringList({ "trust" });
    // greeting starts second and second starts greeting, so entering at either end finds the reads
    // of both.
    const QStringList conversations { "branch_read", "met_guard", "second_read" };
    QTest::newRow("an actor's conversations, each once")
        << QStringList() << QStringLiteral("greeting") << false << conversations;
    QTest::newRow("a conversation named by a call")
        << QStringList({ "actions { ops { functionName: \"Start Conversation\" args { call_value "
                         "{ functionName: \"Get Map Item (Conversation)\" args { string_value: "
                         "\"second\" } } } } }" })
        << QString() << false << conversations;
    QTest::newRow("an interactable prop's conversation")
        << QStringList() << QString() << true << QStringList({ "prop_read" });
    QTest::newRow("a conversation the packs lack")
        << QStringList() << QStringLiteral("nowhere") << false << QStringList();
}

void TestScratchpad::storyVariablesInUse()
{
    QFETCH(QStringList, triggers);
    QFETCH(QString, actorConversation);
    QFETCH(bool, propConversation);
    QFETCH(QStringList, expected);

    // Removes the trust trigger from init(), leaving the row's triggers as the only ones.
    scene()->clearTriggers();
    for (const QString &text : triggers) {
        const auto definition = parsed<ruravor::TsTriggerDef>(text.toUtf8().constData());
        scene()->addStoredTrigger(&definition);
    }
    // Replaces the greeting that init() gave the guard, so a row that names no conversation starts
    // from none.
    PropInstance *guard = scene()->actors().getActorAt(1);
    guard->instanceData()
        ->mutable_interactionroot()
        ->mutable_conversationpoint()
        ->set_conversationid(actorConversation.toStdString());
    if (propConversation) {
        PropInstance *barrel = nullptr;
        // Props are reached through the items of the map's graphics scene; an item without a prop
        // or without instance data is passed over.
        for (QGraphicsItem *item : m_window->getMapView()->mapScene()->items()) {
            PropInstance *prop = MapView::propInstanceOf(item);
            if (prop && prop->instanceData() && prop->instanceData()->name() == "barrel")
                barrel = prop;
        }
        QVERIFY(barrel);
        ruravor::InteractionBehaviorRoot *talk = barrel->instanceData()->mutable_interactionroot();
        talk->set_isenabled(true);
        talk->mutable_conversationpoint()->set_conversationid("prop_talk");
        scene()->actors().updateActorAppearance(barrel);
        // Checked on its own, so that a barrel that is not interactable shows up here rather than
        // as an empty variable list.
        QVERIFY(scene()->actors().getInteractableProps().contains(barrel));
    }
    // A story variable left from an earlier opening goes when nothing reads it any more.
    Scratchpad::document()->edit(QStringLiteral("Values"), [](ruravor::ScratchpadDef &values) {
        *values.add_story_variables() = storyVariable("trust", 99);
    });

    // The constructor does the work under test: it drops, keeps and adds variables before the
    // dialog is shown.
    Scratchpad dialog(scene());
    QCOMPARE(storyNames(*Scratchpad::activeScratchpad()), expected);
    QCOMPARE(sceneNames(*Scratchpad::activeScratchpad()), QStringList({ "alarm", "door_open" }));
    // An entry that was there keeps its value; a new one carries the story's.
    const QMap<QString, int> storyValues { { "trust", 99 },      { "met_guard", 0 },
                                           { "branch_read", 1 }, { "second_read", 2 },
                                           { "prop_read", 4 },   { "else_read", 5 } };
    // trust keeps the 99 set above where it is expected, the other names take the story's
    // defaults, and -1 marks a name the table does not know.
    for (const ruravor::TsParam &variable : Scratchpad::activeScratchpad()->story_variables())
        QCOMPARE(variable.defaultvalue().int_value(),
                 storyValues.value(QString::fromStdString(variable.name()), -1));
}

void TestScratchpad::sortOrder()
{
    // Two names equal but for case keep their order in the scene.
    for (const char *name : { "abcd", "abc", "B", "aB", "_x", "\xc3\xa9t\xc3\xa9", "Ab", "a" })
        scene()->names().addVariable(new ruravor::TsVariant(sceneVariable(name, 1)));
    Scratchpad first(scene());
    // The accented name comes first, then the underscore, then letters without regard to case, and
    // a shorter name goes before a longer one it begins. aB stands before Ab because it was added
    // earlier, so the sort has to be stable.
    const QStringList expected { QString::fromUtf8("\xc3\xa9t\xc3\xa9"),
                                 "_x",
                                 "a",
                                 "aB",
                                 "Ab",
                                 "abc",
                                 "abcd",
                                 "alarm",
                                 "B",
                                 "door_open" };
    QCOMPARE(sceneNames(*Scratchpad::activeScratchpad()), expected);
    // A second opening starts from a sorted list and must not swap the two equal names.
    Scratchpad second(scene());
    QCOMPARE(sceneNames(*Scratchpad::activeScratchpad()), expected);
}

void TestScratchpad::namelessSceneVariable()
{
    auto *nameless = new ruravor::TsVariant;
    nameless->set_int_value(5);
    scene()->names().addVariable(nameless);
    QStringList seen;
    // Created before the dialog because the error box appears while the constructor runs.
    ModalDriver driver(answerBox(&seen));
    Scratchpad dialog(scene());
    QCOMPARE(seen,
             QStringList({ "Scene Variable Error | The scene variable you are trying to use "
                           "does not have a unique name!" }));
    // The nameless variable is left out and the others are still listed.
    QCOMPARE(sceneNames(*Scratchpad::activeScratchpad()), QStringList({ "alarm", "door_open" }));
}

void TestScratchpad::withoutStory()
{
    // Without a story there are no story variables to offer, although the trigger still reads
    // trust.
    m_window->setActiveStory(nullptr);
    Scratchpad dialog(scene());
    QVERIFY(Scratchpad::activeScratchpad()->story_variables().empty());
    PropertyBrowser &sheet = *child<PropertyBrowser>(dialog, "propertyBrowser");
    QCOMPARE(PageSheet::rows(sheet),
             QStringList({ "Scene Variables", "  alarm", "  door_open", "Story Variables" }));
}

void TestScratchpad::moneyAndCharacter_data()
{
    // money is typed first, where 0 means the box is left untouched; choices are then picked in
    // turn.
    QTest::addColumn<int>("money");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<int>("nuyen");
    QTest::addColumn<bool>("hire");
    QTest::addColumn<QString>("character");

    const QString load = QStringLiteral("Load Main Character");
    const QString hire = QStringLiteral("Hire Main Character");
    QTest::newRow("first opening") << 0 << QStringList() << 0 << false << QString();
    // Hiring or taking a character with an empty purse gives 10000; money that is already there
    // stays.
    QTest::newRow("hire without money") << 0 << QStringList({ hire }) << 10000 << true << QString();
    QTest::newRow("hire keeps money") << 500 << QStringList({ hire }) << 500 << true << QString();
    // Going back to loading takes the 10000 away again.
    QTest::newRow("load after hire") << 0 << QStringList({ hire, load }) << 0 << false << QString();
    QTest::newRow("a character") << 0 << QStringList({ "hired_gun" }) << 10000 << false
                                 << QStringLiteral("hired_gun");
    QTest::newRow("load drops the character")
        << 0 << QStringList({ "hired_gun", load }) << 0 << false << QString();
    // dock_guard finds 250 in the box and keeps it, and hiring then removes the character but not
    // the money.
    QTest::newRow("hire drops the character")
        << 250 << QStringList({ "dock_guard", hire }) << 250 << true << QString();
}

void TestScratchpad::moneyAndCharacter()
{
    QFETCH(int, money);
    QFETCH(QStringList, choices);
    QFETCH(int, nuyen);
    QFETCH(bool, hire);
    QFETCH(QString, character);

    Scratchpad dialog(scene());
    dialog.show();
    auto *list = child<QComboBox>(dialog, "characterOverrideComboBox");
    // Two fixed entries come ahead of the characters from the pack; hired_gun is the file that
    // init() wrote.
    QCOMPARE(
        entries(list),
        QStringList({ "Load Main Character", "Hire Main Character", "dock_guard", "hired_gun" }));
    QCOMPARE(list->currentText(), QStringLiteral("Load Main Character"));
    auto *box = child<QSpinBox>(dialog, "nuyenBox");
    QCOMPARE(box->prefix(), QString::fromUtf16(u"\u00A5"));
    if (money)
        typeValue(box, money);
    for (const QString &choice : choices)
        choose(list, choice);

    const ruravor::ScratchpadDef &scratchpad = *Scratchpad::activeScratchpad();
    QCOMPARE(box->value(), nuyen);
    QCOMPARE(scratchpad.nuyen(), nuyen);
    // The flag is written even when it is false, so the run states the choice outright.
    QVERIFY(scratchpad.has_dont_show_character_load());
    QCOMPARE(scratchpad.dont_show_character_load(), hire);
    QCOMPARE(scratchpad.has_main_character_override(), !character.isEmpty());
    if (!character.isEmpty()) {
        // The cast holds because the message was built from the descriptor passed in. The caller
        // owns the result, hence the delete below.
        auto *file = static_cast<ruravor::CharacterInstance *>(
            LoadProtobufFile(story() + "/data/chars/" + character + ".ch_inst.txt",
                             ruravor::CharacterInstance::descriptor()));
        QVERIFY(file);
        QVERIFY(same(scratchpad.main_character_override(), *file));
        delete file;
    }
}

void TestScratchpad::rememberedCharacter()
{
    {
        // The inner block ends the dialog, so what the next one shows must come from the
        // remembered choice.
        Scratchpad dialog(scene());
        dialog.show();
        choose(child<QComboBox>(dialog, "characterOverrideComboBox"), QStringLiteral("hired_gun"));
    }
    // A copy of the character: the next opening takes it afresh from the packs.
    Scratchpad::document()->edit(QStringLiteral("Karma"), [](ruravor::ScratchpadDef &values) {
        // Alters the stored copy, so the 4 found afterwards can only come from the character's
        // file.
        values.mutable_main_character_override()->set_karma(77);
    });
    {
        Scratchpad dialog(scene());
        QCOMPARE(child<QComboBox>(dialog, "characterOverrideComboBox")->currentText(),
                 QStringLiteral("hired_gun"));
        QCOMPARE(Scratchpad::activeScratchpad()->main_character_override().karma(), 4);
        QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 10000);
    }
    // A character no longer listed gives way to loading the main character.
    Scratchpad::lastCharacterChoice = QStringLiteral("gone");
    Scratchpad dialog(scene());
    QCOMPARE(child<QComboBox>(dialog, "characterOverrideComboBox")->currentText(),
             QStringLiteral("Load Main Character"));
    // The remembered name is brought in line as well, so the missing character is not looked for
    // again.
    QCOMPARE(Scratchpad::lastCharacterChoice, QStringLiteral("Load Main Character"));
    QVERIFY(!Scratchpad::activeScratchpad()->has_main_character_override());
    QVERIFY(!Scratchpad::activeScratchpad()->dont_show_character_load());
}

void TestScratchpad::undoTakesBackEachChange()
{
    Scratchpad dialog(scene());
    dialog.show();
    // The keys reach the window's actions only in the active window.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // What the opening brought in line with the scene is no unsaved work.
    QVERIFY(!Scratchpad::hasUnsavedEdits());
    auto *nuyen = child<QSpinBox>(dialog, "nuyenBox");
    const int before = nuyen->value();
    typeValue(nuyen, 750);
    QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 750);
    QVERIFY(Scratchpad::hasUnsavedEdits());
    // The sum typed is one step: Undo in the box takes it back whole.
    QTest::keyClick(nuyen, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(nuyen->value(), before);
    QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), before);
    // Back at the starting point the document counts as unmodified again, without a save.
    QVERIFY(!Scratchpad::hasUnsavedEdits());
    auto *redo = child<QToolButton>(dialog, "redoButton");
    QVERIFY(redo->isEnabled());
    QTest::mouseClick(redo, Qt::LeftButton);
    QCOMPARE(nuyen->value(), 750);
    QVERIFY(Scratchpad::hasUnsavedEdits());
}

void TestScratchpad::eachEditIsOneStep_data()
{
    QTest::addColumn<QString>("how"); // money, character, toggle or type (a row of the sheet)
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    // change makes the expected content: the test applies it to a copy of the content before the
    // edit, so an edit that touches more than it should is noticed.
    QTest::addColumn<Change>("change");

    QTest::newRow("money typed") << "money" << QString() << "750"
                                 << Change([](ruravor::ScratchpadDef &pad) { pad.set_nuyen(750); });
    // Money and character change in a single step, so one Undo takes back both.
    QTest::newRow("a character, with its money")
        << "character" << QString() << "hired_gun" << Change([](ruravor::ScratchpadDef &pad) {
               pad.set_nuyen(10000);
               *pad.mutable_main_character_override() =
                   parsed<ruravor::CharacterInstance>(HiredGun);
           });
    QTest::newRow("scene flag") << "toggle"
                                << "door_open" << QString()
                                << Change([](ruravor::ScratchpadDef &pad) {
                                       // Index 1 is door_open and index 0 alarm, by the sorted
                                       // order.
                                       pad.mutable_scene_variables(1)->set_bool_value(true);
                                   });
    QTest::newRow("scene number typed") << "type"
                                        << "alarm"
                                        << "125" << Change([](ruravor::ScratchpadDef &pad) {
                                               pad.mutable_scene_variables(0)->set_int_value(125);
                                           });
    QTest::newRow("story number typed")
        << "type"
        << "trust"
        << "-40" << Change([](ruravor::ScratchpadDef &pad) {
               pad.mutable_story_variables(3)->mutable_defaultvalue()->set_int_value(-40);
           });
}

void TestScratchpad::eachEditIsOneStep()
{
    QFETCH(QString, how);
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(Change, change);

    Scratchpad dialog(scene());
    dialog.show();
    ScratchpadDocument *pad = Scratchpad::document();
    PropertyBrowser &sheet = *child<PropertyBrowser>(dialog, "propertyBrowser");
    auto *money = child<QSpinBox>(dialog, "nuyenBox");
    auto *character = child<QComboBox>(dialog, "characterOverrideComboBox");
    // Reads what the user sees. Choosing a character changes the money too, so both controls are
    // read together for those two kinds of edit.
    const auto shown = [&] {
        if (how == "money" || how == "character")
            return QString::number(money->value()) + " " + character->currentText();
        return PageSheet::shown(sheet, field);
    };
    // Bringing the values in line with the scene at opening is not an undo step.
    QCOMPARE(pad->undoStack()->count(), 0);
    const ruravor::ScratchpadDef before = pad->content();
    const QString shownBefore = shown();

    if (how == "money")
        typeValue(money, input.toInt());
    else if (how == "character")
        choose(character, input);
    else if (how == "toggle")
        QVERIFY(PageSheet::toggle(sheet, field));
    else
        QVERIFY(PageSheet::typeInto(sheet, field, input));
    ruravor::ScratchpadDef expected = before;
    change(expected);
    // Compares the complete content, so a side effect on another field fails here.
    QVERIFY(same(pad->content(), expected));
    QCOMPARE(pad->undoStack()->count(), 1);
    const QString shownAfter = shown();
    QVERIFY(shownAfter != shownBefore);

    QTest::mouseClick(child<QToolButton>(dialog, "undoButton"), Qt::LeftButton);
    QVERIFY(same(pad->content(), before));
    QCOMPARE(shown(), shownBefore);
    QVERIFY(!pad->isModified());
    QTest::mouseClick(child<QToolButton>(dialog, "redoButton"), Qt::LeftButton);
    QCOMPARE(shown(), shownAfter);

    saveAs(dialog, QStringLiteral("steps"));
    QVERIFY(!pad->isModified());
    // A save fills in the project id and an empty working directory; the other fields go to the
    // file as they stand in the content.
    expected.set_project_id(StoryId);
    expected.set_working_directory("");
    QCOMPARE(readFile(scratchFolder() + "/steps.scratch.txt"), textOf(expected));
}

// Typing the money, then a row of the sheet, then the money again: three steps, however many
// runs came before. After Undo, typing the money again is a step of its own, not part of the
// run before it.
void TestScratchpad::typingRunsAreStepsOfTheirOwn()
{
    Scratchpad dialog(scene());
    dialog.show();
    ScratchpadDocument *pad = Scratchpad::document();
    QUndoStack *history = pad->undoStack();
    PropertyBrowser &sheet = *child<PropertyBrowser>(dialog, "propertyBrowser");
    auto *money = child<QSpinBox>(dialog, "nuyenBox");
    // Lists the texts of the steps, undone ones included, as count() covers the whole stack.
    const auto texts = [history] {
        QStringList steps;
        for (int i = 0; i < history->count(); ++i)
            steps << history->text(i);
        return steps;
    };
    QCOMPARE(history->count(), 0);

    typeValue(money, 750);
    QVERIFY(PageSheet::typeInto(sheet, QStringLiteral("alarm"), QStringLiteral("125")));
    typeValue(money, 900);
    // The sheet edit in between keeps the two money runs apart, though both carry the same text.
    QCOMPARE(texts(), QStringList({ "Change Money", "Change Variable", "Change Money" }));
    QCOMPARE(pad->content().nuyen(), 900);
    QCOMPARE(pad->content().scene_variables(0).int_value(), 125);

    auto *undo = child<QToolButton>(dialog, "undoButton");
    QTest::mouseClick(undo, Qt::LeftButton);
    QTest::mouseClick(undo, Qt::LeftButton);
    // Two steps back from 900 and 125: the money is 750 and alarm has the scene's 2 again.
    QCOMPARE(money->value(), 750);
    QCOMPARE(pad->content().scene_variables(0).int_value(), 2);
    typeValue(money, 800);
    // Typing 800 discards the two undone steps and adds one. Merged into the 750 run it would
    // leave a single step, and Undo would then go back past 750.
    QCOMPARE(texts(), QStringList({ "Change Money", "Change Money" }));
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(money->value(), 750);
    QCOMPARE(pad->content().nuyen(), 750);
}

void TestScratchpad::resetRestoresTheScene()
{
    writeScratchFile("saved.scratch.txt", "dockside", 40);
    // Checked again at the end: validation is a setting of its own that a reset leaves alone.
    Scratchpad::validationEnabled = true;
    Scratchpad dialog(scene());
    dialog.show();
    QVERIFY(child<QCheckBox>(dialog, "validationCheckBox")->isChecked());
    choose(child<QComboBox>(dialog, "characterOverrideComboBox"), QStringLiteral("dock_guard"));
    choose(child<QComboBox>(dialog, "scratchpadComboBox"), QStringLiteral("saved"));
    PropertyBrowser &sheet = *child<PropertyBrowser>(dialog, "propertyBrowser");
    // The loaded file held no variables.
    QCOMPARE(PageSheet::rows(sheet), QStringList({ "Scene Variables", "Story Variables" }));
    QTest::mouseClick(child<QToolButton>(dialog, "resetButton"), Qt::LeftButton);
    // Typing into alarm works only if the first reset has brought the scene's variables back after
    // the load emptied the sheet.
    QVERIFY(PageSheet::typeInto(sheet, QStringLiteral("alarm"), QStringLiteral("7")));
    QCOMPARE(Scratchpad::activeScratchpad()->scene_variables(0).int_value(), 7);

    QTest::mouseClick(child<QToolButton>(dialog, "resetButton"), Qt::LeftButton);
    const ruravor::ScratchpadDef &scratchpad = *Scratchpad::activeScratchpad();
    QCOMPARE(scratchpad.scene_variables(0).int_value(), 2);
    QCOMPARE(storyNames(scratchpad),
             QStringList({ "branch_read", "met_guard", "second_read", "trust" }));
    QCOMPARE(scratchpad.story_variables(3).defaultvalue().int_value(), 3);
    QCOMPARE(scratchpad.nuyen(), 0);
    QCOMPARE(child<QSpinBox>(dialog, "nuyenBox")->value(), 0);
    QVERIFY(!scratchpad.has_main_character_override());
    QVERIFY(!scratchpad.dont_show_character_load());
    QCOMPARE(child<QComboBox>(dialog, "characterOverrideComboBox")->currentText(),
             QStringLiteral("Load Main Character"));
    QCOMPARE(child<QComboBox>(dialog, "scratchpadComboBox")->currentText(),
             QStringLiteral("Active Scratchpad"));
    QCOMPARE(PageSheet::value(sheet, QStringLiteral("alarm")).toInt(), 2);
    QVERIFY(Scratchpad::validationEnabled);
    QVERIFY(child<QCheckBox>(dialog, "validationCheckBox")->isChecked());
}

void TestScratchpad::saveAndLoadBack()
{
    Scratchpad dialog(scene());
    dialog.show();
    typeValue(child<QSpinBox>(dialog, "nuyenBox"), 321);
    QString proposal;
    saveAs(dialog, QStringLiteral("boss"), &proposal);
    QCOMPARE(proposal, QStringLiteral("dockside"));
    const QString boss = scratchFolder() + "/boss.scratch.txt";
    QVERIFY(QFileInfo::exists(boss));
    auto *list = child<QComboBox>(dialog, "scratchpadComboBox");
    QCOMPARE(entries(list), QStringList({ "Active Scratchpad", "boss" }));
    QCOMPARE(list->currentIndex(), 0);

    ruravor::ScratchpadDef expected(*Scratchpad::activeScratchpad());
    expected.set_project_id(StoryId);
    expected.set_working_directory("");
    std::unique_ptr<google::protobuf::Message> written(
        LoadProtobufFile(boss, ruravor::ScratchpadDef::descriptor()));
    QVERIFY(written);
    QVERIFY(same(*written, expected));
    // Kept to show further down that the second save really rewrote the file.
    const QByteArray savedBytes = readFile(boss);

    // The next save proposes the last name; saved under it again, the values' own file is
    // written without a question.
    typeValue(child<QSpinBox>(dialog, "nuyenBox"), 5);
    QStringList seen;
    saveAs(dialog, QStringLiteral("boss"), &proposal, answerBox(&seen, QStringLiteral("Cancel")));
    QCOMPARE(proposal, QStringLiteral("boss"));
    QCOMPARE(seen, QStringList());
    QVERIFY(readFile(boss) != savedBytes);
    written.reset(LoadProtobufFile(boss, ruravor::ScratchpadDef::descriptor()));
    QCOMPARE(static_cast<ruravor::ScratchpadDef *>(written.get())->nuyen(), 5);

    // Another opening lists it; choosing it brings the file's settings back.
    Scratchpad again(scene());
    again.show();
    typeValue(child<QSpinBox>(again, "nuyenBox"), 600);
    // Money and variables are made to differ from the file, so that the load has something to
    // bring back.
    Scratchpad::document()->edit(QStringLiteral("Clear"), [](ruravor::ScratchpadDef &values) {
        values.clear_scene_variables();
    });
    auto *againList = child<QComboBox>(again, "scratchpadComboBox");
    QCOMPARE(entries(againList), QStringList({ "Active Scratchpad", "boss" }));
    choose(againList, QStringLiteral("boss"));
    // The load takes the file as it is, without matching it to the scene again.
    QVERIFY(same(*Scratchpad::activeScratchpad(), *written));
    // The money box shows the file's money, which Go sends.
    QCOMPARE(child<QSpinBox>(again, "nuyenBox")->value(), 5);
    QCOMPARE(
        PageSheet::value(*child<PropertyBrowser>(again, "propertyBrowser"), QStringLiteral("alarm"))
            .toInt(),
        2);
    // Choosing the active scratchpad changes nothing.
    Scratchpad::document()->edit(QStringLiteral("Money"),
                                 [](ruravor::ScratchpadDef &values) { values.set_nuyen(42); });
    // The first entry stands for the values in hand, so choosing it is not a load and the 42
    // survives.
    choose(againList, QStringLiteral("Active Scratchpad"));
    QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 42);
}

void TestScratchpad::loadShowsWhatGoSends_data()
{
    QTest::addColumn<int>("nuyen");
    QTest::addColumn<QString>("character"); // a file's text of the override; empty: none
    QTest::addColumn<bool>("hire");
    QTest::addColumn<QString>("shown");

    QTest::newRow("money and a listed character")
        << 500 << QString::fromLatin1(HiredGun) << false << "hired_gun";
    QTest::newRow("hire") << 0 << QString() << true << "Hire Main Character";
    QTest::newRow("load") << 40 << QString() << false << "Load Main Character";
    // An override that matches no listed character is shown by its own name with a note, and is
    // still sent.
    QTest::newRow("a character the packs lack")
        << 7 << QStringLiteral("char_name: \"Stranger\" karma: 2") << false
        << "Stranger (from file)";
}

void TestScratchpad::loadShowsWhatGoSends()
{
    QFETCH(int, nuyen);
    QFETCH(QString, character);
    QFETCH(bool, hire);
    QFETCH(QString, shown);

    ruravor::ScratchpadDef file;
    file.set_working_directory("");
    file.set_project_id(StoryId);
    file.set_scene_name("dockside");
    file.set_nuyen(nuyen);
    file.set_dont_show_character_load(hire);
    if (!character.isEmpty())
        *file.mutable_main_character_override() =
            parsed<ruravor::CharacterInstance>(character.toUtf8().constData());
    writeFile(scratchFolder() + "/saved.scratch.txt", textOf(file));

    // Starts at a number no row uses, so a handler that was not reached fails the comparison.
    int boxValue = -1;
    QString listed;
    {
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<Scratchpad *>(modal);
            if (!dialog)
                return;
            // Another choice and money first: the load replaces them.
            choose(child<QComboBox>(*dialog, "characterOverrideComboBox"),
                   QStringLiteral("dock_guard"));
            choose(child<QComboBox>(*dialog, "scratchpadComboBox"), QStringLiteral("saved"));
            boxValue = child<QSpinBox>(*dialog, "nuyenBox")->value();
            listed = child<QComboBox>(*dialog, "characterOverrideComboBox")->currentText();
            QTest::mouseClick(child<QToolButton>(*dialog, "goButton"), Qt::LeftButton);
        });
        pressTestScene();
    }
    QCOMPARE(boxValue, nuyen);
    QCOMPARE(listed, shown);
    // The run is the file's content with just the working directory and the scene name replaced.
    ruravor::ScratchpadDef expected(file);
    const ruravor::ScratchpadDef run = runFields();
    expected.set_working_directory(run.working_directory());
    expected.set_scene_name(run.scene_name());
    QCOMPARE(receive(), QByteArray::fromStdString(expected.SerializeAsString()));

    // The next opening starts from what was shown (a hire without money gets its 10000 as
    // always) and again shows what it sends.
    Scratchpad again(scene());
    QCOMPARE(child<QSpinBox>(again, "nuyenBox")->value(), Scratchpad::activeScratchpad()->nuyen());
    // The one case that differs is the hire row: 0 in the file, 10000 after the next opening.
    QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), nuyen == 0 && hire ? 10000 : nuyen);
    QCOMPARE(child<QComboBox>(again, "characterOverrideComboBox")->currentText(), shown);
    // Stranger matches no pack character, so in that row it must be kept from the stored values
    // rather than looked up.
    QVERIFY(same(Scratchpad::activeScratchpad()->main_character_override(),
                 file.main_character_override()));
}

void TestScratchpad::returnInAFieldStaysOpen()
{
    // A shortcut presses its button at once and clicks it a moment later: a Go button held
    // down is a run on its way.
    QStringList pressed;
    {
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<Scratchpad *>(modal);
            if (!dialog)
                return;
            // Shortcuts work in the active window only.
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto *go = child<QToolButton>(*dialog, "goButton");
            QSpinBox *box = child<QSpinBox>(*dialog, "nuyenBox");
            typeValue(box, 250);
            // Sent to the window handle, so that it takes the way of a real key press and can meet
            // a shortcut before it reaches the box.
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            if (go->isDown() || !dialog->isVisible())
                pressed << "money";
            QVERIFY(PageSheet::typeInto(*child<PropertyBrowser>(*dialog, "propertyBrowser"),
                                        QStringLiteral("alarm"), QStringLiteral("6")));
            if (go->isDown() || !dialog->isVisible())
                pressed << "sheet";
            // Esc closes the dialog without a run; the values typed are checked once it is gone.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        pressTestScene();
    }
    QCOMPARE(pressed, QStringList());
    QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 250);
    QCOMPARE(Scratchpad::activeScratchpad()->scene_variables(0).int_value(), 6);
}

void TestScratchpad::savedNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file"); // empty: nothing written
    QTest::addColumn<QString>("box");

    const QString invalid = QStringLiteral("Invalid File Name | ");
    QTest::newRow("trimmed") << "  night run  "
                             << "night run.scratch.txt" << QString();
    // Blanks alone leave nothing after trimming, and the save ends without a message.
    QTest::newRow("empty") << "   " << QString() << QString();
    QTest::newRow("parent folder") << "../x" << QString() << invalid;
    QTest::newRow("sub-folder") << "sub/x" << QString() << invalid;
    QTest::newRow("backslash") << "a\\x" << QString() << invalid;
    // Two dots in a row are refused even without a slash.
    QTest::newRow("dots") << "x..y" << QString() << invalid;
}

void TestScratchpad::savedNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(QString, box);

    // The folder tree before the save; subtracting it afterwards leaves the new entries, wherever
    // in the packs they were written.
    const QStringList before = fileTree(m_work->path());
    Scratchpad dialog(scene());
    dialog.show();
    QStringList seen;
    saveAs(dialog, typed, nullptr, answerBox(&seen));
    if (box.isEmpty())
        QCOMPARE(seen, QStringList());
    else
        QVERIFY2(seen.size() == 1 && seen.first().startsWith(box), qPrintable(seen.join('\n')));
    QStringList added = fileTree(m_work->path());
    for (const QString &path : before)
        added.removeOne(path);
    if (file.isEmpty()) {
        QCOMPARE(added, QStringList());
        // scratchpadFolder holds the last saved name and not a path. It stays empty when nothing
        // was written.
        QCOMPARE(Scratchpad::scratchpadFolder, QString());
    } else {
        // last() allows for other new entries ahead of the file, such as a folder made for it.
        QCOMPARE(added.last(), "packs/story/data/scratchpad/" + file);
        QCOMPARE(Scratchpad::scratchpadFolder, typed.trimmed());
    }
}

void TestScratchpad::protectedPackRefuses_data()
{
    QTest::addColumn<bool>("zipped");
    QTest::newRow("read-only") << false;
    QTest::newRow("zipped") << true;
}

void TestScratchpad::protectedPackRefuses()
{
    QFETCH(bool, zipped);
    writeScratchFile("kept.scratch.txt", "dockside", 1);
    // Marks the live registry record before the dialog is built, so the list is already filled for
    // a protected pack.
    ContentPackLocation &record = (*ContentPackRegistry())[StoryId];
    (zipped ? record.zipped : record.readOnly) = true;
    Scratchpad dialog(scene());
    dialog.show();
    // The file in the pack is not offered, although it exists and names this scene.
    QCOMPARE(entries(child<QComboBox>(dialog, "scratchpadComboBox")),
             QStringList({ "Active Scratchpad" }));
    QStringList seen;
    {
        ModalDriver refusal(answerBox(&seen));
        QTest::mouseClick(child<QToolButton>(dialog, "saveButton"), Qt::LeftButton);
    }
    QCOMPARE(seen,
             QStringList({ "Read-Only Content Pack | Saving data is disabled for Read-Only "
                           "Content Packs." }));
    QCOMPARE(fileTree(scratchFolder()), QStringList({ "kept.scratch.txt" }));
}

void TestScratchpad::directoryAtTarget()
{
    // A folder of that name makes the write fail in a way that does not depend on file
    // permissions.
    QVERIFY(QDir().mkpath(scratchFolder() + "/boss.scratch.txt"));
    Scratchpad dialog(scene());
    dialog.show();
    QStringList seen;
    saveAs(dialog, QStringLiteral("boss"), nullptr, answerBox(&seen));
    // The one failed-save box.
    QCOMPARE(seen, QStringList({ "Duskwirel Editor Error | The scratchpad could not be saved." }));
    QVERIFY(QFileInfo(scratchFolder() + "/boss.scratch.txt").isDir());
    // The proposal stays until a file is written.
    QString proposal;
    // A null name makes saveAs() read the proposal and cancel. It is still the scene's name, not
    // boss, because the failed save recorded nothing.
    saveAs(dialog, QString(), &proposal);
    QCOMPARE(proposal, QStringLiteral("dockside"));
}

void TestScratchpad::saveThroughTheController_data()
{
    // Adds the columns how, asked and written, which the test fetches; the rows for changes on
    // disk come from the same helper.
    ScriptedQuestionsInPlace::addEditorColumns();
    // Saved under its own name again: a plain save.
    QTest::newRow("saved again") << "saved again" << QStringList() << true;
    // Here the file exists but does not belong to the values in the dialog, so the save asks
    // before replacing it.
    QTest::newRow("saved as another file") << "saved as" << QStringList { "replace" } << true;
    ScriptedQuestionsInPlace::addEditorDiskRows();
}

void TestScratchpad::saveThroughTheController()
{
    QFETCH(QString, how);
    QFETCH(QStringList, asked);
    QFETCH(bool, written);
    const QString boss = scratchFolder() + "/boss.scratch.txt";
    asked = ScriptedQuestionsInPlace::about(asked, boss);
    Scratchpad dialog(scene());
    dialog.show();
    // Two starting points: a file written behind the dialog's back, or one the dialog saved itself
    // and so knows as its own.
    if (how == "saved as") {
        writeScratchFile("boss.scratch.txt", "dockside", 1);
    } else {
        typeValue(child<QSpinBox>(dialog, "nuyenBox"), 321);
        saveAs(dialog, QStringLiteral("boss"));
        QVERIFY(!Scratchpad::document()->isModified());
    }
    // Put in place after the first save, so that it records questions from here on.
    ScriptedQuestionsInPlace questions;
    DocumentController *controller = DocumentController::instance();
    questions->replace = true;
    typeValue(child<QSpinBox>(dialog, "nuyenBox"), 777);
    QVERIFY(Scratchpad::document()->isModified());
    const QByteArray saved = readFile(boss);
    QTest::qWait(20); // a later time for the touch
    if (how == "changed" || how == "changed and put back")
        QVERIFY(writeFile(boss, saved + "# changed by another program\n"));
    // For "changed and put back" this write follows the one above: the bytes are the old ones
    // again and the file time is new, as with "touched".
    if (how == "touched" || how == "changed and put back")
        QVERIFY(writeFile(boss, saved));
    if (how == "deleted")
        QVERIFY(QFile::remove(boss));
    std::unique_ptr<SaveFailure> failure;
    if (how == "read-only") {
        failure = std::make_unique<SaveFailure>(how, boss);
        // Where the failure cannot be set up on this system the row is skipped, not passed.
        if (!failure->ready())
            QSKIP(qPrintable(failure->skipReason()));
    }
    // As the window does when it comes to the front.
    controller->checkFiles();
    // Taken after the outside change and before the save, so a refused save can be shown to leave
    // the file alone.
    const QByteArray onDisk = readFile(boss);
    saveAs(dialog, QStringLiteral("boss"));
    QCOMPARE(questions->asked, asked);
    if (failure)
        questions.checkFailure(boss, *failure);
    failure.reset();
    // The document counts as modified just when nothing was written, so a failed save does not
    // hide unsaved work.
    QCOMPARE(Scratchpad::document()->isModified(), !written);
    QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 777);
    if (written) {
        std::unique_ptr<google::protobuf::Message> file(
            LoadProtobufFile(boss, ruravor::ScratchpadDef::descriptor()));
        QVERIFY(file);
        QCOMPARE(static_cast<ruravor::ScratchpadDef *>(file.get())->nuyen(), 777);
    } else {
        // The other program's bytes, or the file as it was before the failed write.
        QCOMPARE(readFile(boss), onDisk);
    }
}

void TestScratchpad::listing()
{
    // The money values differ from file to file, so a load shows which one was read.
    writeScratchFile("b.scratch.txt", "dockside", 1);
    // Kept, as dock is the beginning of dockside. An empty scene name is kept too, while docksides
    // and Dockside are not.
    writeScratchFile("short.scratch.txt", "dock", 2);
    writeScratchFile("any.scratch.txt", "", 3);
    writeScratchFile("longer.scratch.txt", "docksides", 4);
    writeScratchFile("cased.scratch.txt", "Dockside", 5);
    // Passed over: an upper-case ending does not match, and neither the .bytes form nor a plain
    // .txt counts.
    writeScratchFile("a.SCRATCH.TXT", "dockside", 6);
    writeScratchFile("a.scratch.bytes", "dockside", 7);
    writeScratchFile("a.txt", "dockside", 8);
    // Files in sub-folders are found and shown without the folder. 77 against 9 tells this deep
    // from the one for another scene.
    writeScratchFile("sub/deep.scratch.txt", "dockside", 77);
    writeScratchFile("deep.scratch.txt", "elsewhere", 9); // same display name, not listed
    // Shown as c, so the inner .txt goes from the display name as well.
    writeScratchFile("c.txt.scratch.txt", "dockside", 11);
    // Unreadable text, and below it a file with nothing but a scene name: both are left out of the
    // list.
    writeFile(scratchFolder() + "/broken.scratch.txt", "nuyen: {");
    writeFile(scratchFolder() + "/partial.scratch.txt", "scene_name: \"dockside\"");

    // The second round marks the pack binary in the registry and expects the same list from the
    // same text files.
    for (const bool binary : { false, true }) {
        // Scratchpad files are text in a binary pack too.
        (*ContentPackRegistry())[StoryId].binary = binary;
        Scratchpad dialog(scene());
        dialog.show();
        auto *list = child<QComboBox>(dialog, "scratchpadComboBox");
        QStringList shown = entries(list);
        QCOMPARE(shown.takeFirst(), QStringLiteral("Active Scratchpad"));
        shown.sort();
        QCOMPARE(shown, QStringList({ "any", "b", "c", "deep", "short" }));
        choose(list, QStringLiteral("deep"));
        QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 77);
        choose(list, QStringLiteral("c"));
        QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 11);
    }
}

void TestScratchpad::largeScratchpadGoesThroughTheFile()
{
    // A variable made in the editor without its scope still reaches the game whole.
    auto *bare = new ruravor::TsVariant;
    // Named but without a scope; the copy in the scratchpad is expected to have
    // TsVariableScope_Scene filled in.
    bare->mutable_variableref_value()->set_name("bare");
    bare->set_string_value(std::string(100, 'b'));
    scene()->names().addVariable(bare);
    // 80 strings of 100 characters make 8000 bytes, which puts the scratchpad above the 7168
    // checked below.
    for (int i = 0; i < 80; ++i) {
        auto *variable = new ruravor::TsVariant(sceneVariable("v" + std::to_string(i), 0));
        variable->clear_int_value();
        variable->set_string_value(std::string(100, 'x'));
        scene()->names().addVariable(variable);
    }
    QStringList seen;
    {
        ModalDriver driver([&](QWidget *modal) {
            if (auto *dialog = qobject_cast<Scratchpad *>(modal))
                QTest::mouseClick(child<QToolButton>(*dialog, "goButton"), Qt::LeftButton);
        });
        pressTestScene();
    }
    QVERIFY(Scratchpad::activeScratchpad()->ByteSizeLong() > 7168);
    // Sorted order puts bare between alarm and door_open, hence index 1.
    const ruravor::TsVariant &copy = Scratchpad::activeScratchpad()->scene_variables(1);
    QCOMPARE(copy.variableref_value().name(), std::string("bare"));
    QCOMPARE(copy.variableref_value().scope(), ruravor::TsVariableScope_Scene);
    const QByteArray datagram = receive();
    const QString scratchPath = SceneTestRun::scratchFilePath();
    // The datagram carries the run fields, the money and a path; the variables travel in the file
    // named there.
    ruravor::ScratchpadDef expected = runFields();
    expected.set_nuyen(0);
    expected.set_file_load_path(scratchPath.toStdString());
    QCOMPARE(datagram, QByteArray::fromStdString(expected.SerializeAsString()));

    // The file is in binary form, so the loader is given a location marked binary.
    ContentPackLocation binary;
    binary.binary = true;
    std::unique_ptr<google::protobuf::Message> file(
        LoadProtobufFile(scratchPath, ruravor::ScratchpadDef::descriptor(), binary));
    QVERIFY(file);
    auto *written = static_cast<ruravor::ScratchpadDef *>(file.get());
    // 80 made in the loop, plus bare, alarm and door_open.
    QCOMPARE(written->scene_variables_size(), 83);
    QCOMPARE(written->file_load_path(), scratchPath.toStdString());
}

// Widgets need a full QApplication, which this macro creates; the moc include supplies the code
// for the slots.
QTEST_MAIN(TestScratchpad)
#include "tst_scratchpad.moc"
