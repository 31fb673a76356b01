/*
 * Prepares two example packs with character data, opens a scene in a MainWindow and lets tests
 * work its second actor through the character editor. The constructor only writes files;
 * openWindow() must come next, then selectActor(), since editActor() needs the edit button
 * enabled. The free helpers and ModalSteps deal with menus and dialogs, which block their caller,
 * so the answers are set up before the step that opens them.
 */
#include "charfixtures.h"

#include "appfixtures.h"
#include "chareditor.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "tile.h"

#include <google/protobuf/text_format.h>
#include <tuple>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

namespace {

// An item of a category whose equipped effects change the essence by the given amounts;
// a value of attribute Attribute_Essence when essence is false.
ruravor::ItemDef item(const char *id, const char *category, const char *name,
                      std::initializer_list<float> changes, bool magicEssence = true)
{
    ruravor::ItemDef definition;
    definition.set_id(id);
    definition.set_sorting_group(category);
    definition.mutable_uirep()->set_name(name);
    // Adds one modifier for each change. With an empty list, as for leg_a, the status effects are
    // never touched and stay unset.
    for (float change : changes) {
        ruravor::StatMod *mod = definition.mutable_equippedstatuseffects()->add_statmods();
        mod->set_attribute(magicEssence ? ruravor::Attribute_Magic_Essence
                                        : ruravor::Attribute_Essence);
        mod->set_floatmodvalue(change);
    }
    return definition;
}

// Refers to other fixture data by name: the archetype is the one written to protect.ai.txt, and
// the portrait is one of the saved images. Renaming either side alone breaks the match.
ruravor::Character gangerSheet()
{
    ruravor::Character sheet;
    sheet.set_unique_id("ganger");
    sheet.set_archetypename("Guard - Protect");
    sheet.set_attitude(ruravor::AttitudeCautious);
    ruravor::Attributes *stats = sheet.mutable_stats();
    stats->set_body(3);
    stats->set_hp(0);
    stats->set_essence(6);
    stats->set_morale(60);
    stats->set_perception(50);
    sheet.mutable_skills()->set_ranged_combat(2);
    sheet.mutable_vulnerabilities()->set_fire(ruravor::VulnerabilityLevel_Less);
    sheet.mutable_portrait()->set_filename("Rogue_pcref_A7");
    return sheet;
}

// A Qt message handler is a plain function and carries no state, so these globals connect it to
// the MessageLog now alive.
QtMessageHandler g_previousHandler = nullptr;
QStringList *g_lines = nullptr;

// Passes each message on after storing it, so the output still reaches the handler that was there
// before.
void logMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_lines)
        g_lines->append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

// The trees are copied first because the files written afterwards are laid over them, and the
// scene changed at the end is read from the copy.
CharFixture::CharFixture()
{
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", base()));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));

    write(base(), "data/chars/ganger.ch_sht.txt", gangerSheet());
    ruravor::Character elite;
    elite.set_unique_id("elite");
    elite.mutable_stats()->set_hp(12);
    elite.set_prefab_name("Core/Troll");
    write(base(), "data/chars/elite.ch_sht.txt", elite);
    // High and Alert share the value 75, so a number can fit two names. The ganger's perception of
    // 50 fits Normal alone.
    writeFile(base() + "/data/misc/ai_perception.txt", "Low 25\nNormal 50\nHigh 75\nAlert 75\n");
    ruravor::ObjectiveArchetype protect;
    protect.set_name("Guard - Protect");
    write(base(), "data/ai/protect.ai.txt", protect);
    ruravor::HiringSet gangs;
    gangs.set_id("gangs");
    write(base(), "data/hiring/gangs.hiring.txt", gangs);

    // Both eyes have the same category and name and differ only in id and in essence change, -0.5
    // against -1.5.
    write(base(), "data/items/eye_a.item.txt", item("eye_a", "CyberwareEyes", "Eye", { -0.5f }));
    write(base(), "data/items/eye_b.item.txt", item("eye_b", "CyberwareEyes", "Eye", { -1.5f }));
    write(base(), "data/items/body_a.item.txt",
          item("body_a", "CyberwareBody", "Plating", { -0.25f }));
    // Changes Attribute_Essence and not the magic essence that the other items change.
    write(base(), "data/items/jack_a.item.txt",
          item("jack_a", "CyberwareJack", "Jack", { 7.0f }, false));
    write(base(), "data/items/arm_a.item.txt", item("arm_a", "CyberwareArms", "Arm", { -1.0f }));
    write(base(), "data/items/leg_a.item.txt", item("leg_a", "CyberwareLegs", "Leg", {}));

    // The entries hold a name found in two groups, HumanMale in Core and Extra, and one with an
    // empty bundle, Troll, which the elite sheet names as "Core/Troll".
    ruravor::CharacterPrefabLibrary library;
    for (const auto &[bundle, group, name] :
         { std::tuple("Harrowmere", "Core", "HumanMale"), std::tuple("", "Core", "Troll"),
           std::tuple("Other", "Extra", "HumanMale"),
           std::tuple("Harrowmere", "Core", "TrollFemale"),
           std::tuple("Harrowmere", "Core", "HumanFemale") }) {
        ruravor::CharacterPrefabData *entry = library.add_entries();
        entry->set_bundle_group(bundle);
        entry->set_prefab_group(group);
        entry->set_prefab_name(name);
        entry->set_prefab_race("Human");
        entry->set_prefab_gender("x");
    }
    write(base(), "data/misc/people.pflib.txt", library);
    ruravor::EquipmentSheet guards;
    guards.set_unique_id("guards");
    guards.add_equipment()->set_prefab_name("pistol");
    ruravor::Equipment *vest = guards.add_equipment();
    vest->set_prefab_name("vest");
    vest->add_properties()->set_property_id("worn");
    write(base(), "data/chars/guards.eq_sht.txt", guards);
    // A sheet of the story pack itself: saving over it asks about no other pack.
    ruravor::Character local;
    local.set_unique_id("local");
    local.mutable_stats()->set_hp(0);
    local.mutable_stats()->set_body(2);
    write(story(), "data/chars/local.ch_sht.txt", local);
    QImage portrait(4, 4, QImage::Format_ARGB32);
    portrait.fill(Qt::darkCyan);
    // Saving an image does not create folders, so the path has to exist first.
    QDir().mkpath(base() + "/art/portraits");
    QVERIFY(portrait.save(base() + "/art/portraits/Rogue_pcref_A7.png"));
    // A second colour under the shorter name "Rogue" makes it visible which of the two files was
    // loaded.
    portrait.fill(Qt::darkRed);
    QVERIFY(portrait.save(base() + "/art/portraits/Rogue.png"));

    ruravor::SceneDef scene;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(story() + "/data/scenes/dockside.qvt.txt").toStdString(), &scene));
    // The scene's second character, the same one that actor() returns once the scene is open.
    ruravor::CharacterInstance *guard = scene.mutable_characters(1)->mutable_character_instance();
    guard->set_character_sheet_id("ganger");
    // A modifier of 1 on top of the ganger sheet's body of 3, so sheet and instance hold different
    // numbers.
    guard->mutable_character_mod()->mutable_stats()->set_body(1);
    // No file written here defines "ghosts" or "lost_kit"; the hiring set above is called "gangs".
    guard->set_hiring_set_randomizer("ghosts");
    guard->add_equipment_sheet_id("lost_kit");
    // Leaves the instance without a portrait of its own, while its sheet still names one.
    guard->clear_portrait();
    write(story(), "data/scenes/dockside.qvt.txt", scene);
}

// The window is destroyed before the registry is cleared, and the next fixture then starts with an
// empty registry.
CharFixture::~CharFixture()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

void CharFixture::write(const QString &packRoot, const QString &relative,
                        const google::protobuf::Message &message)
{
    writeFile(packRoot + "/" + relative, textOf(message));
}

// The pack is opened before the scene, which is looked up in the project file index. The window
// has to be exposed and the map view given a fixed size because selectActor() sends mouse events
// to it.
void CharFixture::openWindow()
{
    m_window.reset(new MainWindow(story()));
    m_window->openContentPack(story(), false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->getActiveScene()->openScene(
        ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    QVERIFY(m_window->getMapView());
    m_window->getMapView()->resize(900, 700);
    // Opening may leave entries behind; clearing them lets a test count only its own changes.
    undoStack()->clear();
}

QUndoStack *CharFixture::undoStack() const
{
    return m_window->sceneDocument()->undoStack();
}

PropInstance *CharFixture::actor() const
{
    // The scene's second actor; the first is the player spawner.
    return m_window->getActiveScene()->actors().getActorAt(1);
}

// Returns a pointer into the actor's own data, so writing through it changes the scene without an
// undo step. It is null if there is no such actor, and creates the character part if that was not
// set.
ruravor::CharacterInstance *CharFixture::actorInstance() const
{
    PropInstance *prop = actor();
    return prop ? prop->instanceData()->mutable_character_instance() : nullptr;
}

void CharFixture::selectActor()
{
    MapView *view = m_window->getMapView();
    PropInstance *prop = actor();
    QVERIFY(prop);
    // Scrolls first and maps afterwards, since the viewport position of the tile depends on the
    // scrolling.
    view->centerOn(mapTileOf(prop)->sceneBoundingRect().center());
    const QPoint point = view->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(m_window->findChild<PropertyBrowser *>()->selectedPropInstance(), prop);
    undoStack()->clear();
}

// Runs the action on the open editor from inside the click that opens it. The driver is therefore
// made first, and the flag shows afterwards that the action did run.
void CharFixture::editActor(std::function<void(CharEditor *)> action)
{
    bool ran = false;
    ModalDriver driver([&](QWidget *modal) {
        auto *editor = qobject_cast<CharEditor *>(modal);
        QVERIFY2(editor, "the character editor did not open");
        ran = true;
        action(editor);
    });
    auto *button = m_window->findChild<PropertyBrowser *>()->findChild<QToolButton *>("editChar");
    QVERIFY(button && button->isEnabled());
    click(button);
    QVERIFY(ran);
}

void click(QAbstractButton *button)
{
    QVERIFY(button);
    // A disabled button ignores mouse clicks without any error, so the test would fail later and
    // far from the cause.
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName() + " is disabled"));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                      QPoint(button->width() / 2, button->height() / 2));
}

// Only one log may be alive at a time. A second would receive logMessage as its previous handler,
// which would then call itself without end.
MessageLog::MessageLog()
{
    g_lines = &m_lines;
    g_previousHandler = qInstallMessageHandler(logMessage);
}

// The old handler is back in place before the pointers that logMessage uses are cleared.
MessageLog::~MessageLog()
{
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    g_lines = nullptr;
}

// Returns at once. A timer looks for an open popup every 10 ms, because the call that opens the
// menu blocks until the menu closes.
void chooseFromNextMenu(const QStringList &path)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before the entry is triggered, since a dialog opened by it would run an event
        // loop in which the timer could fire again.
        timer->stop();
        timer->deleteLater();
        QMenu *current = menu;
        QAction *chosen = nullptr;
        // Goes one menu deeper for each step: for a path of two, the first names a submenu and the
        // second the entry in it. A step without a match resets the choice, so the entry found
        // before it is not triggered.
        for (const QString &step : path) {
            chosen = nullptr;
            for (QAction *action : current->actions())
                if (action->text() == step)
                    chosen = action;
            if (!chosen)
                break;
            if (chosen->menu())
                current = chosen->menu();
        }
        if (chosen)
            chosen->trigger();
        else
            qWarning() << "No menu entry" << path;
        // Closes the menu after a failed search too, as the caller would otherwise stay blocked.
        menu->close();
    });
    timer->start();
}

// Answers one dialog with each step, in the given order.
ModalSteps::ModalSteps(QList<Step> steps)
    : m_steps(std::move(steps))
{
    next();
}

// Sets up a driver for the first remaining step. With none left it sets up nothing, so a further
// dialog gets no answer from here.
void ModalSteps::next()
{
    if (m_steps.isEmpty())
        return;
    m_driver = std::make_unique<ModalDriver>([this](QWidget *modal) {
        // Taken off the list before next() is called, so that the next driver is set up for the
        // following step.
        const Step step = m_steps.takeFirst();
        m_titles << modal->windowTitle();
        // The driver answering now stays until the next one has answered.
        m_answered = std::move(m_driver);
        // Comes before the step runs, because the step may itself open the next dialog and block
        // until that is answered.
        next();
        step(modal);
    });
}

ModalSteps::Step ModalSteps::type(const QString &text)
{
    return [text](QWidget *dialog) {
        auto *input = dialog->findChild<QLineEdit *>(QStringLiteral("inputBox"));
        QVERIFY(input);
        // As typed or pasted: control characters arrive too.
        input->setText(text);
        // Accepts the dialog directly and not through its OK button, so the state of that button
        // plays no part.
        static_cast<QDialog *>(dialog)->accept();
    };
}

// The text is copied before the click, as the box may be gone afterwards. The string it points to
// must live until the dialog has been answered.
ModalSteps::Step ModalSteps::press(int standardButton, QString *text)
{
    return [standardButton, text](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY2(box, "not a message box");
        if (text)
            *text = box->text();
        QAbstractButton *button = box->button(QMessageBox::StandardButton(standardButton));
        QVERIFY(button);
        button->click();
    };
}

// For buttons with a custom label, which have no standard button value. The label must match
// exactly, and the search ends at the first match.
ModalSteps::Step ModalSteps::pressNamed(const QString &buttonText, QString *text)
{
    return [buttonText, text](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY2(box, "not a message box");
        if (text)
            *text = box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        QFAIL(qPrintable("no button " + buttonText));
    };
}
