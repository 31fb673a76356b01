// Two open scenes without a window, their props under the same numbers: a step made for one
// scene changes that scene alone, whichever document is the active one.
#include "commandinteractionmodify.h"
#include "commandpropinstancelocalpropertymodify.h"
#include "commandpropinstancemove.h"
#include "documentregistry.h"
#include "editorcontext.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "uniqueids.h"

#include <memory>

#include <QUndoStack>
#include <QtTest>

namespace {

// Each value names one command that the test builds in its switch, so a new value needs a case
// there and a row in the data table.
enum class Step { Interaction, NoInteraction, Move, Tags, PropName };

// Reports the same pack id that the scenes and crates below are made with.
class PackContext : public HeadlessEditorContext
{
public:
    QString activeProjectId() const override { return QStringLiteral("pack"); }
};

// A prop of one grid cell with a single view, enough for a crate to be placed without loading a
// pack.
ruravor::PropDef crateDef()
{
    ruravor::PropDef def;
    def.set_ui_name("crate");
    def.set_maplayer(ruravor::MAPLAYER_PROPS);
    ruravor::PropView *view = def.add_views();
    view->set_orientation(ruravor::ORIENTATION_S);
    view->mutable_texture()->set_filename("props/crate.png");
    view->mutable_grid_data()->set_width(1);
    view->mutable_grid_data()->set_depth(1);
    return def;
}

} // namespace

// Lets a Step travel through the data table, where addColumn and QFETCH hold it as a meta type.
// The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestStepsOfTwoScenes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before every data row, so no row sees scenes or histories left by the one before.
    void init();
    void cleanup();
    void stepChangesItsOwnScene_data();
    void stepChangesItsOwnScene();

private:
    // Places a crate in the scene, stored with an interaction; with id, under that number.
    PropInstance *placeCrate(SceneDocument *scene, int id = 0);
    // The whole stored message on one line, so that comparing two of these texts catches a change
    // in any set field, not just the one a step is about.
    static QString stored(const PropInstance *prop)
    {
        return QString::fromStdString(prop->instanceData()->ShortDebugString());
    }

    PackContext m_context;
    // Every crate is constructed with the address of this definition. Being declared before the
    // scenes, it is also destroyed after them.
    ruravor::PropDef m_def = crateDef();
    std::unique_ptr<SceneDocument> m_edited;
    std::unique_ptr<SceneDocument> m_other;
    PropInstance *m_crate = nullptr;
    PropInstance *m_twin = nullptr;
};

void TestStepsOfTwoScenes::initTestCase()
{
    EditorContext::setInstance(&m_context);
}

PropInstance *TestStepsOfTwoScenes::placeCrate(SceneDocument *scene, int id)
{
    // Lives until the function returns, so the wanted number is in force both while the crate is
    // constructed and while it is placed. With id 0 there is no replay and the crate is numbered
    // as usual.
    std::unique_ptr<UniqueIdReplay> replay;
    if (id)
        replay = std::make_unique<UniqueIdReplay>(QList<int> { id });
    ruravor::PropInstance message;
    message.set_name("crate");
    message.mutable_interactionroot()->set_isenabled(true);
    // A door to begin with, so that replacing it by an alarm and removing it both leave a visible
    // difference.
    message.mutable_interactionroot()->mutable_doorpoint()->set_doorstate(true);
    auto *prop = new PropInstance(&m_def, QStringLiteral("pack"), &message, true, false, nullptr);
    scene->mapObjects().placeMapProp(prop, QVector3(2, 0, 3), -1, nullptr);
    return prop;
}

void TestStepsOfTwoScenes::init()
{
    m_edited = std::make_unique<SceneDocument>(
        nullptr, SceneDocument::ActivePack { QStringLiteral("pack"), QString() });
    m_other = std::make_unique<SceneDocument>(
        nullptr, SceneDocument::ActivePack { QStringLiteral("pack"), QString() });
    // This crate has to come first: the number it receives is the one handed to the twin.
    m_crate = placeCrate(m_edited.get());
    m_twin = placeCrate(m_other.get(), m_crate->uniqueId());
    // The rest of the test rests on this. With different numbers, a command that looked in the
    // wrong scene would find no prop there and the mix-up could go unnoticed.
    QCOMPARE(m_twin->uniqueId(), m_crate->uniqueId());
    m_other->actors().updateActorAppearance(m_twin);
    m_edited->actors().updateActorAppearance(m_crate);
    // The other scene is the one the user last worked in.
    DocumentRegistry::instance()->setActiveDocument(m_other.get());
}

void TestStepsOfTwoScenes::cleanup()
{
    // The registry was given a plain pointer to the other scene, so it is cleared before that
    // scene is destroyed.
    DocumentRegistry::instance()->setActiveDocument(nullptr);
    m_crate = m_twin = nullptr;
    m_edited.reset();
    m_other.reset();
}

void TestStepsOfTwoScenes::stepChangesItsOwnScene_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("after"); // a part of what the edited crate stores then
    QTest::addColumn<bool>("interactable");

    // The fragments must match the spacing and field order of the one-line text that stored()
    // returns.
    QTest::newRow("interaction replaced")
        << Step::Interaction << QStringLiteral("alarmPoint { isActive: true }") << true;
    QTest::newRow("interaction removed") << Step::NoInteraction << QString() << false;
    // The crate is placed at x 2 and moved by 3, hence x 5; y and z stay as they were.
    QTest::newRow("move") << Step::Move << QStringLiteral("gridPoint { x: 5 y: 0 z: 3 }") << true;
    // The quotes matter: the value entered is "lid, heavy", and only a tag stored on its own gives
    // "lid" with a quote on both sides.
    QTest::newRow("tags") << Step::Tags << QStringLiteral("\"lid\"") << true;
    // The crate stores no name of its own: after Undo it stores none again.
    QTest::newRow("prop name") << Step::PropName << QStringLiteral("displayName: \"Lid\"") << true;
}

void TestStepsOfTwoScenes::stepChangesItsOwnScene()
{
    QFETCH(Step, step);
    QFETCH(QString, after);
    QFETCH(bool, interactable);

    const QString crateBefore = stored(m_crate);
    const QString twinBefore = stored(m_twin);
    // The interaction and move commands get only the scene and this number, which fits a prop in
    // either scene. The property commands get the crate itself.
    const int id = m_crate->uniqueId();
    SceneDocument *scene = m_edited.get();
    QUndoCommand *command = nullptr;
    switch (step) {
    case Step::Interaction: {
        ruravor::InteractionBehaviorRoot alarm;
        alarm.set_isenabled(true);
        alarm.mutable_alarmpoint()->set_isactive(true);
        auto *edit = new CommandInteractionModify(scene, id, &alarm);
        QVERIFY(edit->changesSomething());
        command = edit;
        break;
    }
    case Step::NoInteraction:
        // A null root asks for the interaction to be taken away, not replaced.
        command = new CommandInteractionModify(scene, id, nullptr);
        break;
    case Step::Move:
        command = new CommandPropInstanceMove(scene, { { SceneObjectKind::PlacedObject, id } },
                                              QVector3(3, 0, 0), false);
        break;
    case Step::Tags:
        command = new CommandPropInstanceLocalPropertyModify(scene, m_crate, QStringLiteral("Tags"),
                                                             QStringLiteral("lid, heavy"));
        break;
    case Step::PropName:
        command = new CommandPropInstanceLocalPropertyModify(
            scene, m_crate, QStringLiteral("Prop Name"), QStringLiteral("Lid"));
        break;
    }
    scene->pushStep(command);

    // One edit has to be one step in the history, because a single undo further down must take all
    // of it back.
    QCOMPARE(scene->undoStack()->count(), 1);
    const QString changed = stored(m_crate);
    // Without this check a command that did nothing would pass the comparisons with the twin and
    // the one after undo.
    QVERIFY2(changed != crateBefore, qPrintable(changed));
    // The row without a fragment is the removal, where the missing field itself is the result to
    // check.
    if (after.isEmpty())
        QVERIFY(!m_crate->instanceData()->has_interactionroot());
    else
        QVERIFY2(changed.contains(after), qPrintable(changed));
    QCOMPARE(scene->actors().getInteractableProps().contains(m_crate), interactable);
    // The other scene's prop of the same number stays as it was, and so does its history.
    QCOMPARE(stored(m_twin), twinBefore);
    // Holds in all rows, also in the one where the edited crate stops being interactable.
    QVERIFY(m_other->actors().getInteractableProps().contains(m_twin));
    QCOMPARE(m_other->undoStack()->count(), 0);
    QVERIFY(!m_other->isModified());

    scene->undoStack()->undo();
    QCOMPARE(stored(m_crate), crateBefore);
    QVERIFY(scene->actors().getInteractableProps().contains(m_crate));
    scene->undoStack()->redo();
    // Redo is compared with the full text after the first run, so it must restore every field and
    // not only the fragment.
    QCOMPARE(stored(m_crate), changed);
    QCOMPARE(stored(m_twin), twinBefore);
}

QTEST_MAIN(TestStepsOfTwoScenes)
#include "tst_stepsoftwoscenes.moc"
