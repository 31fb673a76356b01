#include "charfixtures.h"

// The window tests' modal driver, shared rather than copied.
#include "../app/modaldriver.cpp"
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

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

namespace {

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
    return sheet;
}

QtMessageHandler g_previousHandler = nullptr;
QStringList *g_lines = nullptr;

void logMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_lines)
        g_lines->append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

CharFixture::CharFixture()
{
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", base()));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));

    write(base(), "data/chars/ganger.ch_sht.txt", gangerSheet());
    ruravor::Character elite;
    elite.set_unique_id("elite");
    elite.mutable_stats()->set_hp(12);
    write(base(), "data/chars/elite.ch_sht.txt", elite);
    writeFile(base() + "/data/misc/ai_perception.txt", "Low 25\nNormal 50\nHigh 75\nAlert 75\n");
    ruravor::ObjectiveArchetype protect;
    protect.set_name("Guard - Protect");
    write(base(), "data/ai/protect.ai.txt", protect);
    ruravor::HiringSet gangs;
    gangs.set_id("gangs");
    write(base(), "data/hiring/gangs.hiring.txt", gangs);

    ruravor::SceneDef scene;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(story() + "/data/scenes/dockside.qvt.txt").toStdString(), &scene));
    ruravor::CharacterInstance *guard = scene.mutable_characters(1)->mutable_character_instance();
    guard->set_character_sheet_id("ganger");
    guard->mutable_character_mod()->mutable_stats()->set_body(1);
    guard->set_hiring_set_randomizer("ghosts");
    guard->add_equipment_sheet_id("lost_kit");
    guard->clear_portrait();
    write(story(), "data/scenes/dockside.qvt.txt", scene);
}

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
    undoStack()->clear();
}

QUndoStack *CharFixture::undoStack() const
{
    return m_window->findChild<QUndoStack *>();
}

PropInstance *CharFixture::actor() const
{
    // The scene's second actor; the first is the player spawner.
    return m_window->getActiveScene()->getActorAt(1);
}

ruravor::CharacterInstance *CharFixture::actorInstance() const
{
    PropInstance *prop = actor();
    return prop ? prop->instanceData->mutable_character_instance() : nullptr;
}

void CharFixture::selectActor()
{
    MapView *view = m_window->getMapView();
    PropInstance *prop = actor();
    QVERIFY(prop);
    view->centerOn(prop->tile->sceneBoundingRect().center());
    const QPoint point = view->mapFromScene(prop->tile->sceneBoundingRect().center());
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(m_window->findChild<PropertyBrowser *>()->selectedPropInstance, prop);
    undoStack()->clear();
}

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
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName() + " is disabled"));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                      QPoint(button->width() / 2, button->height() / 2));
}

MessageLog::MessageLog()
{
    g_lines = &m_lines;
    g_previousHandler = qInstallMessageHandler(logMessage);
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    g_lines = nullptr;
}

void chooseFromNextMenu(const QStringList &path)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        timer->deleteLater();
        QMenu *current = menu;
        QAction *chosen = nullptr;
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
        menu->close();
    });
    timer->start();
}
