#include "appfixtures.h"
#include "contentpackregistry.h"
#include "dialogscript.h"
#include "interactioneditor.h"
#include "mainwindow.h"
#include "mapview.h"
#include "modaldriver.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propertyrows.h"
#include "propinstance.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "testfiles.h"
#include "tile.h"

#include <functional>
#include <google/protobuf/text_format.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

namespace {

// The objects of the test map: the edited prop, two linkable props that share a name, and two
// matrix spawn points (LANs).
const char *const TargetId = "aa0000000000000000000001";
const char *const SwitchAId = "aa00000000000000000a0002";
const char *const SwitchBId = "bb0000000000000000b00003";
const char *const FrontLanId = "cc00000000000000000c0004";
const char *const BackLanId = "dd00000000000000000d0005";

using Steps = std::function<void(InteractionEditor *)>;

ruravor::InteractionBehaviorRoot parsedRoot(const QString &text)
{
    ruravor::InteractionBehaviorRoot root;
    google::protobuf::TextFormat::Parser parser;
    parser.AllowPartialMessage(true);
    if (!parser.ParseFromString(text.toStdString(), &root))
        qWarning() << "Unparsable root:" << text;
    return root;
}

// A copy of an editor of the open scene with that interaction of the first type, as the store
// reads it back.
RecoveryCopy copyOf(const ruravor::InteractionBehaviorRoot &root, const MainWindow &window)
{
    RecoveryCopy copy;
    copy.packId = window.getActiveProjectId();
    copy.packPath = window.getActiveProjectPath();
    copy.parts = { RecoverySource::part(
        QString::fromStdString(root.GetTypeName()), window.getActiveScene()->filePath(),
        QByteArray::fromStdString(root.SerializePartialAsString())) };
    copy.extra = { QStringLiteral("1") };
    return copy;
}

template<class T> T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qWarning() << "No widget" << name;
    return widget;
}

void click(QAbstractButton *button)
{
    QVERIFY(button);
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName() + " is disabled"));
    // A check box takes clicks on its box and text only, wherever its layout puts them.
    QPoint at(button->width() / 2, button->height() / 2);
    if (auto *box = qobject_cast<QCheckBox *>(button)) {
        QStyleOptionButton option;
        option.initFrom(box);
        at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    }
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// Picks an entry of a combo box as the user does with the list open.
void choose(QComboBox *box, int index)
{
    QVERIFY(box);
    QVERIFY2(index >= 0 && index < box->count(), qPrintable(box->objectName()));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void choose(QComboBox *box, const QString &text)
{
    QVERIFY(box);
    choose(box, box->findText(text));
}

void chooseType(InteractionEditor *editor, int type)
{
    choose(child<QComboBox>(editor, "InteractionTypeBox"), type);
}

// Replaces a spin box's or line edit's text by typing.
void typeInto(QWidget *widget, const QString &text)
{
    QVERIFY(widget);
    QLineEdit *line = qobject_cast<QLineEdit *>(widget);
    if (!line)
        line = widget->findChild<QLineEdit *>();
    QVERIFY(line);
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Tab);
}

QStringList tabTitles(InteractionEditor *editor)
{
    auto *tabs = child<QTabWidget>(editor, "typeTabs");
    QStringList titles;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

QListWidget *matrixRows(InteractionEditor *editor)
{
    return child<QListWidget>(editor, "matrixNodeLinkedObjectList");
}

QComboBox *rowBox(InteractionEditor *editor, int row)
{
    QListWidget *list = matrixRows(editor);
    QWidget *entry = list ? list->itemWidget(list->item(row)) : nullptr;
    return entry ? entry->findChild<QComboBox *>(QStringLiteral("comboBox")) : nullptr;
}

QStringList rowTexts(InteractionEditor *editor)
{
    QStringList texts;
    for (int row = 0; row < matrixRows(editor)->count(); ++row) {
        QComboBox *box = rowBox(editor, row);
        texts << (box ? box->currentText() : QStringLiteral("?"));
    }
    return texts;
}

// A menu as text: entries in order, sub-menus as title{...}.
QString menuTree(const QMenu *menu)
{
    QStringList parts;
    for (const QAction *action : menu->actions()) {
        if (action->menu())
            parts << QStringLiteral("%1{%2}").arg(action->text(), menuTree(action->menu()));
        else
            parts << action->text();
    }
    return parts.join(QLatin1Char('|'));
}

QAction *menuEntry(QMenu *menu, const QStringList &path)
{
    QAction *found = nullptr;
    for (const QString &step : path) {
        found = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == step)
                found = action;
        }
        if (!found)
            return nullptr;
        if (found->menu())
            menu = found->menu();
    }
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Steps)

// The interaction editor as the property dock opens it, over a map the test writes: what the
// user sees in the dialog and what lands in the edited prop.
class TestInteractionEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void applyFromTheDock_data();
    void applyFromTheDock();
    void cancelLeavesThePropUntouched();
    void recoveredEditorOutlivesItsProp();
    void recoveredEditorClosesBeforeTheWindow_data();
    void recoveredEditorClosesBeforeTheWindow();
    void undoInTheEditor();
    void returnInAFieldKeepsTheDialogOpen();
    void objectsThatShareANameKeepTheirIdentifiers();
    void matrixLabelOnAPropWithoutId();
    void jackPointWithoutLans();
    void conversationMenu();
    void conversationStoredByObjectId();

private:
    QString story() const { return m_work->path() + "/examples/story"; }
    // Writes the packs with the edited prop holding the root (none for ""), opens the window on
    // the scene and selects that prop on the map; without targetId the prop is stored without
    // an identifier.
    void openOn(const QString &storedRoot, bool withLans = true, bool targetId = true);
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    PropInstance *target() const;
    // The top rows of the Properties dock, each with its rows beneath, as the user reads them.
    QStringList dockRows() const;
    QUndoStack *undoStack() const { return m_window->sceneDocument()->undoStack(); }
    // Clicks the dock's interaction button and runs the steps on the dialog that opens.
    void editInteractions(const Steps &steps);
    static void apply(InteractionEditor *editor);
    static void cancel(InteractionEditor *editor);

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestInteractionEditor::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestInteractionEditor::cleanup()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
    m_work.reset();
}

void TestInteractionEditor::openOn(const QString &storedRoot, bool withLans, bool targetId)
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", m_work->path() + "/examples/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));

    ruravor::MapDef map;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(story() + "/data/maps/dockside.qvm.txt").toStdString(), &map));
    map.clear_props();
    const auto addProp = [&map](const char *family, int x, int z, int uniqueId, const char *id,
                                const char *name, const QString &root) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name(family);
        prop->mutable_gridpoint()->set_x(x);
        prop->mutable_gridpoint()->set_y(0);
        prop->mutable_gridpoint()->set_z(z);
        prop->set_orientation(ruravor::ORIENTATION_S);
        prop->set_uniqueid(uniqueId);
        if (id)
            prop->mutable_idref()->set_id(id);
        prop->set_displayname(name);
        if (!root.isEmpty())
            *prop->mutable_interactionroot() = parsedRoot(root);
    };
    // The edited prop stands apart from the others, so a click on it hits nothing else.
    addProp("crate", 1, 10, 1, targetId ? TargetId : nullptr, "Target", storedRoot);
    addProp("crate", 6, 2, 2, SwitchAId, "Switch", "isEnabled: true");
    addProp("barrel", 9, 2, 3, SwitchBId, "Switch", "isEnabled: true");
    const QString lan = withLans ? "isEnabled: true matrixSpawnPoint { dimension: \"\" }" : "";
    addProp("street_lamp", 10, 5, 4, FrontLanId, "Front LAN", lan);
    addProp("barrel", 10, 9, 5, BackLanId, "Back LAN", lan);
    writeFile(story() + "/data/maps/dockside.qvm.txt", textOf(map));

    // Conversations whose names make sub-menus; "Dock Guard Greeting" is the pack's own. Their
    // object ids ("c1") are not their file names ("talk1").
    int number = 0;
    for (const char *name : { "Hello", "A-B", "A-C", "A-B-C", "-X", "Y-" }) {
        ruravor::Conversation conversation;
        conversation.mutable_idref()->set_id(QStringLiteral("c%1").arg(++number).toStdString());
        conversation.set_ui_name(name);
        writeFile(story() + QStringLiteral("/data/convos/talk%1.convo.txt").arg(number),
                  textOf(conversation));
    }
    // Matrix programs for a jack point; a suffix inside the name stays.
    for (const char *id : { "net.txtools", "deck" }) {
        ruravor::EquipmentSheet sheet;
        sheet.set_unique_id(id);
        writeFile(story() + "/data/chars/matrix/" + id + ".eq_sht.txt", textOf(sheet));
    }

    m_window.reset(new MainWindow(story()));
    m_window->openContentPack(story(), false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    QVERIFY(scene()->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    MapView *view = m_window->getMapView();
    QVERIFY(view);
    view->resize(900, 700);

    PropInstance *prop = target();
    QVERIFY(prop && mapTileOf(prop));
    const QPointF centre = mapTileOf(prop)->sceneBoundingRect().center();
    view->centerOn(centre);
    const QPoint point = view->mapFromScene(centre);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(m_window->findChild<PropertyBrowser *>()->selectedPropInstance(), prop);
    undoStack()->clear();
    m_window->setWindowModified(false);
}

PropInstance *TestInteractionEditor::target() const
{
    // Unique ids are given out afresh at loading: the stored identifier finds the prop, or its
    // name when it was stored without one.
    for (PropInstance *prop : std::as_const(m_window->getMapView()->sceneMap()->propInstances())) {
        if (prop && prop->instanceData()
            && (prop->instanceData()->idref().id() == TargetId || prop->displayName() == "Target"))
            return prop;
    }
    return nullptr;
}

QStringList TestInteractionEditor::dockRows() const
{
    return propertyLines(
        m_window->findChild<PropertyBrowser *>()->findChild<QtTreePropertyBrowser *>());
}

void TestInteractionEditor::editInteractions(const Steps &steps)
{
    bool ran = false;
    ModalDriver driver([&](QWidget *modal) {
        auto *editor = qobject_cast<InteractionEditor *>(modal);
        QVERIFY2(editor, "the interaction editor did not open");
        ran = true;
        steps(editor);
    });
    auto *dock = m_window->findChild<PropertyBrowser *>();
    click(dock->findChild<QToolButton *>(QStringLiteral("editInteractions")));
    QVERIFY(ran);
}

void TestInteractionEditor::apply(InteractionEditor *editor)
{
    QPushButton *ok = child<QDialogButtonBox>(editor, "buttonBox")->button(QDialogButtonBox::Ok);
    QCOMPARE(ok->text(), QString("Apply"));
    click(ok);
}

void TestInteractionEditor::cancel(InteractionEditor *editor)
{
    click(child<QDialogButtonBox>(editor, "buttonBox")->button(QDialogButtonBox::Cancel));
}

void TestInteractionEditor::applyFromTheDock_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("expected"); // empty: no interaction

    const Steps none = [](InteractionEditor *) {};

    QTest::newRow("no interaction stays none") << QString() << Steps([](InteractionEditor *editor) {
        QCOMPARE(child<QComboBox>(editor, "InteractionTypeBox")->currentIndex(), 0);
        QVERIFY(tabTitles(editor).isEmpty());
        QVERIFY(child<QCheckBox>(editor, "EnableAtStartBox")->isChecked());
        QCOMPARE(child<QSpinBox>(editor, "InteractionDistanceBox")->value(), 1);
        QCOMPARE(child<QComboBox>(editor, "genericIconComboBox")->currentIndex(), 0);
    }) << QString();
    QTest::newRow("type None removes the interaction")
        << "isEnabled: true doorPoint { doorState: true }"
        << Steps([](InteractionEditor *editor) { chooseType(editor, 0); }) << QString();
    // A summon point gives the prop's page the actor's rows.
    QTest::newRow("type None removes a summon point")
        << "isEnabled: true summonPoint { hasCharacter: false summon_icon: \"spirit\" "
           "max_summon_force: 150 }"
        << Steps([](InteractionEditor *editor) { chooseType(editor, 0); }) << QString();

    // Apply without an edit writes back what was stored, whatever the form shows or rounds.
    const QString warp = "isEnabled: false warpInteraction {} interactions_used: 4 "
                         "last_interaction_is_npc: true is_interaction_doc_wagon: true";
    QTest::newRow("untouched warp with runtime fields")
        << warp << Steps([](InteractionEditor *editor) {
               QCOMPARE(tabTitles(editor), QStringList("Generic"));
               // Without a stored radius the distance is 0.
               QCOMPARE(child<QSpinBox>(editor, "InteractionDistanceBox")->value(), 0);
           })
        << warp;
    const QString transition = "isEnabled: true interactionRadius: 2 transitionPoint { "
                               "scene_name: \"harbour\" open_hiring_screen: true "
                               "confirmation_text: \"Leave?\" }";
    QTest::newRow("untouched transition to the hiring screen") << transition << none << transition;
    const QString volumes = QStringLiteral("isEnabled: true matrixNode { hacking_objects: \"%1\" "
                                           "state_change_offline_sound_volume: 0.333 "
                                           "state_change_hacked_sound_volume: 0.125 }")
                                .arg(SwitchAId);
    QTest::newRow("untouched matrix node volumes")
        << volumes << Steps([](InteractionEditor *editor) {
               QCOMPARE(child<QDoubleSpinBox>(editor, "matrixNodeOfflineVolumeBox")->value(), 0.33);
           })
        << volumes;
    const QString times = "isEnabled: true inspectInteraction { dispalyTime: 2.125 fadeTime: "
                          "0.005 inspectText: \"Scratches\" disableAfterInteracting: true }";
    QTest::newRow("untouched inspection times") << times << none << times;
    const QString lost = "isEnabled: true jackPoint { LANIdentifier: \"gone\" LANEquipment: "
                         "\"old deck\" }";
    QTest::newRow("untouched jack point whose LAN is gone")
        << lost << Steps([](InteractionEditor *editor) {
               QCOMPARE(child<QComboBox>(editor, "LANIdentifierBox")->currentText(),
                        QString("gone (missing)"));
           })
        << lost;
    const QString label = "isEnabled: true matrixLabel { hackingObjectID: \"other\" label_text: "
                          "\"Gate\" } interactionIcon: InteractionIcon_Door";
    QTest::newRow("untouched matrix label") << label << none << label;
    const QString nodeAndSpawn =
        "isEnabled: true matrixNode { } matrixSpawnPoint { dimension: \"Mx\" }";
    QTest::newRow("untouched matrix spawn point beside a matrix node")
        << nodeAndSpawn << Steps([](InteractionEditor *editor) {
               QCOMPARE(tabTitles(editor), QStringList("Matrix Spawn Point"));
           })
        << nodeAndSpawn;
    const QString large = "isEnabled: true interactionRadius: 150 alarmPoint { isActive: true "
                          "soundRadius: 150 }";
    QTest::newRow("untouched large values") << large << Steps([](InteractionEditor *editor) {
        QCOMPARE(child<QSpinBox>(editor, "InteractionDistanceBox")->value(), 150);
        QCOMPARE(child<QSpinBox>(editor, "AlarmRadiusBox")->value(), 150);
    }) << large;

    // An edit writes its own field and leaves the rest as stored.
    QTest::newRow("jack point: equipment changed, door beside it kept")
        << QStringLiteral("isEnabled: true interactionRadius: 3 jackPoint { LANIdentifier: "
                          "\"%1\" LANEquipment: \"deck\" } doorPoint { doorState: true } "
                          "interaction_info_text: \"Jack in\"")
               .arg(BackLanId)
        << Steps([](InteractionEditor *editor) {
               QCOMPARE(tabTitles(editor), QStringList("Jack Point"));
               QCOMPARE(child<QComboBox>(editor, "LANIdentifierBox")->currentText(),
                        QString("Back LAN"));
               QCOMPARE(child<QComboBox>(editor, "LANEquipBox")->currentText(), QString("deck"));
               choose(child<QComboBox>(editor, "LANEquipBox"), "net.txtools");
           })
        << QStringLiteral("isEnabled: true interactionRadius: 3 jackPoint { LANIdentifier: "
                          "\"%1\" LANEquipment: \"net.txtools\" } doorPoint { doorState: true } "
                          "interaction_info_text: \"Jack in\"")
               .arg(BackLanId);
    QTest::newRow("jack point whose LAN is gone: equipment changed, LAN kept")
        << lost << Steps([](InteractionEditor *editor) {
               choose(child<QComboBox>(editor, "LANEquipBox"), "deck");
           })
        << "isEnabled: true jackPoint { LANIdentifier: \"gone\" LANEquipment: \"deck\" }";
    QTest::newRow("jack point whose LAN is gone: another LAN chosen")
        << lost << Steps([](InteractionEditor *editor) {
               choose(child<QComboBox>(editor, "LANIdentifierBox"), "Front LAN");
           })
        << QStringLiteral("isEnabled: true jackPoint { LANIdentifier: \"%1\" LANEquipment: "
                          "\"old deck\" }")
               .arg(FrontLanId);
    QTest::newRow("matrix node: one effect typed, volumes kept")
        << volumes << Steps([](InteractionEditor *editor) {
               typeInto(child<QLineEdit>(editor, "matrixNodeLockedFXBox"), "sparks");
           })
        << QStringLiteral("isEnabled: true matrixNode { hacking_objects: \"%1\" "
                          "state_change_offline_sound_volume: 0.333 "
                          "state_change_hacked_sound_volume: 0.125 state_change_locked_fx: "
                          "\"sparks\" }")
               .arg(SwitchAId);
    QTest::newRow("matrix node: a volume typed")
        << volumes << Steps([](InteractionEditor *editor) {
               typeInto(child<QDoubleSpinBox>(editor, "matrixNodeOfflineVolumeBox"), "0.5");
           })
        << QStringLiteral("isEnabled: true matrixNode { hacking_objects: \"%1\" "
                          "state_change_offline_sound_volume: 0.5 "
                          "state_change_hacked_sound_volume: 0.125 }")
               .arg(SwitchAId);
    QTest::newRow("summon force typed")
        << "isEnabled: true interactionRadius: 2 summonPoint { hasCharacter: false summon_icon: "
           "\"spirit\" max_summon_force: 150 }"
        << Steps([](InteractionEditor *editor) {
               // The summoned actor's rows offer the teams of the prop's scene.
               const QString team = editor->scene()->names().getTeamNames().value(0);
               QVERIFY(!team.isEmpty());
               QCOMPARE(propertyRow(editor, "propertyBrowser", "Team")->valueText(), team);
               typeInto(child<QSpinBox>(editor, "MaxSummonForceBox"), "2500");
           })
        << "isEnabled: true interactionRadius: 2 summonPoint { hasCharacter: false summon_icon: "
           "\"spirit\" max_summon_force: 2500 }";
    // Only the generic type has an icon.
    QTest::newRow("another type replaces the warp and its icon; runtime fields stay")
        << warp + " interactionIcon: InteractionIcon_Door"
        << Steps([](InteractionEditor *editor) { chooseType(editor, 8); })
        << "isEnabled: false alarmPoint { isActive: false soundRadius: 15 } interactions_used: 4 "
           "last_interaction_is_npc: true is_interaction_doc_wagon: true";

    // A new interaction is written whole.
    QTest::newRow("a new jack point takes the first LAN")
        << QString() << Steps([](InteractionEditor *editor) { chooseType(editor, 3); })
        << QStringLiteral("isEnabled: true interactionRadius: 1 jackPoint { LANIdentifier: "
                          "\"%1\" LANEquipment: \"deck\" } interaction_info_text: \"\"")
               .arg(FrontLanId);
    QTest::newRow("typed distance, roll-over text and inspection")
        << QString() << Steps([](InteractionEditor *editor) {
               chooseType(editor, 13);
               QCOMPARE(tabTitles(editor), QStringList("Inspect Interaction"));
               typeInto(child<QSpinBox>(editor, "InteractionDistanceBox"), "250");
               typeInto(child<QLineEdit>(editor, "rollOverText"), "Look closer");
               typeInto(child<QDoubleSpinBox>(editor, "displayTimeBox"), "150.5");
               auto *text = child<QWidget>(editor, "inspectText");
               QVERIFY(text);
               text->setFocus();
               QTest::keyClicks(text, "<b>Scratches</b>");
               click(child<QCheckBox>(editor, "disableAfterInteractingCheckbox"));
           })
        << "isEnabled: true interactionRadius: 250 inspectInteraction { dispalyTime: 150.5 "
           "fadeTime: 0 inspectText: \"<b>Scratches</b>\" disableAfterInteracting: true } "
           "interaction_info_text: \"Look closer\"";
    QTest::newRow("door values survive a detour to another type")
        << QString() << Steps([](InteractionEditor *editor) {
               chooseType(editor, 11);
               click(child<QCheckBox>(editor, "doorStateCheckBox"));
               choose(child<QComboBox>(editor, "doorSoundComboBox"), "Silence");
               chooseType(editor, 8);
               QCOMPARE(tabTitles(editor), QStringList("Alarm"));
               chooseType(editor, 11);
               QVERIFY(child<QCheckBox>(editor, "doorStateCheckBox")->isChecked());
               QCOMPARE(child<QComboBox>(editor, "doorSoundComboBox")->currentText(),
                        QString("Silence"));
           })
        << "isEnabled: true interactionRadius: 1 doorPoint { doorState: true aiOnlyDoor: false "
           "doorSound: \"Silence\" doorSoundBundle: \"\" } interaction_info_text: \"\"";
    QTest::newRow("a new matrix label names its own prop")
        << QString() << Steps([](InteractionEditor *editor) {
               chooseType(editor, 6);
               typeInto(child<QLineEdit>(editor, "matrixLabelTextBox"), "Gate");
           })
        << QStringLiteral("isEnabled: true interactionRadius: 1 matrixLabel { hackingObjectID: "
                          "\"%1\" label_text: \"Gate\" } interaction_info_text: \"\"")
               .arg(TargetId);

    // The matrix node's links.
    QTest::newRow("matrix node: old single link merged into the edited list")
        << QStringLiteral("isEnabled: true matrixNode { hackingObjectID: \"%1\" hacking_objects: "
                          "\"%1\" hacking_objects: \"nowhere\" }")
               .arg(SwitchBId)
        << Steps([](InteractionEditor *editor) {
               QCOMPARE(rowTexts(editor), QStringList("Switch (b00003)"));
               click(child<QToolButton>(editor, "matrixNodeAddButton"));
           })
        << QStringLiteral("isEnabled: true matrixNode { hacking_objects: \"%1\" hacking_objects: "
                          "\"%2\" }")
               .arg(SwitchBId, SwitchAId);
    QTest::newRow("matrix node rows are kept across a type switch")
        << QStringLiteral("isEnabled: true matrixNode { hacking_objects: \"%1\" hacking_objects: "
                          "\"%2\" }")
               .arg(SwitchAId, SwitchBId)
        << Steps([](InteractionEditor *editor) {
               QCOMPARE(rowTexts(editor), QStringList({ "Switch (0a0002)", "Switch (b00003)" }));
               // The first row goes; a new row starts on the first object and is set to the
               // target itself; another new row is left as it comes.
               QListWidget *list = matrixRows(editor);
               click(list->itemWidget(list->item(0))
                         ->findChild<QToolButton *>(QStringLiteral("removeButton")));
               QTest::qWait(1); // the removed row's widget goes with the event loop
               click(child<QToolButton>(editor, "matrixNodeAddButton"));
               choose(rowBox(editor, 1), "Target");
               click(child<QToolButton>(editor, "matrixNodeAddButton"));
               QCOMPARE(rowTexts(editor),
                        QStringList({ "Switch (b00003)", "Target", "Switch (0a0002)" }));
               chooseType(editor, 11);
               chooseType(editor, 5);
               QCOMPARE(rowTexts(editor),
                        QStringList({ "Switch (b00003)", "Target", "Switch (0a0002)" }));
           })
        << QStringLiteral("isEnabled: true matrixNode { hacking_objects: \"%1\" hacking_objects: "
                          "\"%2\" hacking_objects: \"%3\" }")
               .arg(SwitchBId, TargetId, SwitchAId);
}

void TestInteractionEditor::applyFromTheDock()
{
    QFETCH(QString, stored);
    QFETCH(Steps, steps);
    QFETCH(QString, expected);

    openOn(stored);
    if (QTest::currentTestFailed())
        return;
    // The dock shows the prop's page as it is before the edit; a summon point adds the actor's
    // rows.
    const auto hasActorRows = [this] {
        return dockRows().contains(QStringLiteral("Actor Properties = "));
    };
    const QStringList storedPage = dockRows();
    QVERIFY(!storedPage.isEmpty());
    QCOMPARE(hasActorRows(), stored.contains("summonPoint"));
    editInteractions([&](InteractionEditor *editor) {
        steps(editor);
        apply(editor);
    });
    PropInstance *prop = target();
    QCOMPARE(hasActorRows(), expected.contains("summonPoint"));
    const QStringList appliedPage = dockRows();
    QCOMPARE(prop->instanceData()->has_interactionroot(), !expected.isEmpty());
    if (!expected.isEmpty())
        QCOMPARE(textOf(prop->instanceData()->interactionroot()), textOf(parsedRoot(expected)));
    QCOMPARE(scene()->actors().getInteractableProps().contains(prop), !expected.isEmpty());
    QCOMPARE(m_window->findChild<PropertyBrowser *>()->selectedPropInstance(), prop);
    // Apply is one step of the scene's history, when it changes the prop; Undo takes the prop
    // back to what it stored, and Redo gives the edit again.
    const bool changed = expected.isEmpty() ? !stored.isEmpty()
                                            : textOf(parsedRoot(expected))
            != (stored.isEmpty() ? QByteArray() : textOf(parsedRoot(stored)));
    QCOMPARE(undoStack()->count(), changed ? 1 : 0);
    if (!changed)
        return;
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(undoStack()->undoText(), QStringLiteral("Edit Interaction"));
    undoStack()->undo();
    QCOMPARE(prop->instanceData()->has_interactionroot(), !stored.isEmpty());
    if (!stored.isEmpty())
        QCOMPARE(textOf(prop->instanceData()->interactionroot()), textOf(parsedRoot(stored)));
    QCOMPARE(scene()->actors().getInteractableProps().contains(prop), !stored.isEmpty());
    // The dock follows the scene's model: it shows the prop as each state has it.
    QCOMPARE(m_window->findChild<PropertyBrowser *>()->selectedPropInstance(), prop);
    QCOMPARE(dockRows(), storedPage);
    undoStack()->redo();
    QCOMPARE(prop->instanceData()->has_interactionroot(), !expected.isEmpty());
    QCOMPARE(dockRows(), appliedPage);
    QCOMPARE(hasActorRows(), expected.contains("summonPoint"));
}

// A recovered editor opens beside the window. Its prop deleted meanwhile, the editor goes on
// without it and Apply says so, keeping the dialog and its edits; once Undo has brought the
// prop back, Apply stores the edits into it.
void TestInteractionEditor::recoveredEditorOutlivesItsProp()
{
    openOn("isEnabled: true interactionRadius: 4");
    if (QTest::currentTestFailed())
        return;
    const RecoveryCopy copy =
        copyOf(parsedRoot("isEnabled: true interaction_info_text: \"Night Door\""), *m_window);
    QVERIFY(m_window->findChild<PropertyBrowser *>()->editInteractions(target(), &copy));
    QPointer<InteractionEditor> editor = m_window->findChild<InteractionEditor *>();
    QVERIFY(editor && editor->isVisible() && !editor->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(child<QLineEdit>(editor, "rollOverText")->text(), QStringLiteral("Night Door"));

    m_window->getMapView()->setFocus();
    QTest::keyClick(m_window->getMapView(), Qt::Key_Delete);
    QVERIFY(!target());
    // The form reads the scene's objects again (the matrix node's links): none is the deleted.
    chooseType(editor, 5);
    chooseType(editor, 1);
    SeenBox refused;
    {
        DialogScript steps({ answerBox(&refused, "OK") });
        apply(editor);
        QVERIFY(steps.done());
    }
    QCOMPARE(refused.title, QStringLiteral("Interaction Not Applied"));
    QVERIFY(editor && editor->isVisible() && editor->hasChanges());

    undoStack()->undo();
    QVERIFY(target());
    apply(editor);
    QTRY_VERIFY(!editor);
    QCOMPARE(target()->instanceData()->interactionroot().interaction_info_text(),
             std::string("Night Door"));
    // Apply is a step of the scene's history.
    QVERIFY(undoStack()->canUndo());
    undoStack()->setClean();
}

void TestInteractionEditor::recoveredEditorClosesBeforeTheWindow_data()
{
    QTest::addColumn<QString>("answer"); // to the editor's question
    QTest::newRow("cancel") << "Cancel";
    QTest::newRow("save") << "Save Changes";
    QTest::newRow("discard") << "Discard";
}

// Closing the window with a recovered editor open and edited asks about the editor's edits
// first: Save applies them to the scene, which the window then asks about and saves; Cancel
// keeps the window and the editor with its edits; Discard drops them and the window closes.
void TestInteractionEditor::recoveredEditorClosesBeforeTheWindow()
{
    QFETCH(QString, answer);
    openOn("isEnabled: true interactionRadius: 4");
    if (QTest::currentTestFailed())
        return;
    const QString mapFile = story() + "/data/maps/dockside.qvm.txt";
    const QByteArray mapBefore = readFile(mapFile);
    const RecoveryCopy copy =
        copyOf(parsedRoot("isEnabled: true interaction_info_text: \"Night Door\""), *m_window);
    QVERIFY(m_window->findChild<PropertyBrowser *>()->editInteractions(target(), &copy));
    QPointer<InteractionEditor> editor = m_window->findChild<InteractionEditor *>();
    QVERIFY(editor && editor->isVisible() && !editor->isModal());
    typeInto(child<QLineEdit>(editor, "rollOverText"), "Night Gate");

    SeenBox asked;
    SeenBox sceneAsked;
    bool closed = false;
    {
        QList<DialogScript::Step> steps { answerBox(&asked, answer) };
        if (answer == "Save Changes")
            steps << answerBox(&sceneAsked, "Save Changes");
        DialogScript script(steps);
        closed = m_window->close();
        QVERIFY(script.done());
    }
    QCOMPARE(asked.title, QStringLiteral("Confirm Discard"));
    QCOMPARE(asked.text,
             QStringLiteral("Are you sure you want to discard unsaved changes to the "
                            "interaction \"Target\"?"));
    if (answer == "Cancel") {
        QVERIFY(!closed);
        QVERIFY(m_window->isVisible());
        QVERIFY(editor && editor->isVisible());
        QVERIFY(editor->hasChanges());
        QCOMPARE(child<QLineEdit>(editor, "rollOverText")->text(), QStringLiteral("Night Gate"));
        QCOMPARE(undoStack()->count(), 0);
        QCOMPARE(readFile(mapFile), mapBefore);
        return;
    }
    QVERIFY(closed);
    QTRY_VERIFY(!editor);
    if (answer == "Discard") {
        QVERIFY(!target()->instanceData()->interactionroot().has_interaction_info_text());
        QVERIFY(!scene()->isModified());
        QCOMPARE(readFile(mapFile), mapBefore);
        return;
    }
    // Applied before the window asked about the scene, and saved with it.
    QCOMPARE(sceneAsked.title, QStringLiteral("Confirm Discard"));
    QCOMPARE(target()->instanceData()->interactionroot().interaction_info_text(),
             std::string("Night Gate"));
    QVERIFY(readFile(mapFile).contains("interaction_info_text: \"Night Gate\""));
}

void TestInteractionEditor::cancelLeavesThePropUntouched()
{
    openOn("isEnabled: true interactionRadius: 4 summonPoint { hasCharacter: true summon_icon: "
           "\"spirit\" max_summon_force: 3 }");
    if (QTest::currentTestFailed())
        return;
    const std::string before = target()->instanceData()->SerializeAsString();
    const QString propName = target()->displayName();
    QVERIFY(!propName.isEmpty());
    editInteractions([&propName](InteractionEditor *editor) {
        QCOMPARE(tabTitles(editor), QStringList("Shaman Summon Point"));
        // "<editor> - <document>", with the modified mark where Qt puts it.
        QCOMPARE(editor->windowTitle(), "Prop Interaction Editor - " + propName + "[*]");
        QVERIFY(!editor->isWindowModified());
        // The summon page's sheet shows the prop and takes no edits.
        auto *sheet = child<PropertyBrowser>(editor, "summonProperties");
        QVERIFY(sheet);
        QTreeWidget *tree = sheet->findChild<QtTreePropertyBrowser *>()->treeWidget();
        QVERIFY(tree->topLevelItemCount() > 0);
        QList<QTreeWidgetItem *> items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            items << *it;
        for (QTreeWidgetItem *item : std::as_const(items)) {
            tree->scrollToItem(item);
            const QRect rect = tree->visualItemRect(item);
            QTest::mouseClick(
                tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                QPoint(tree->header()->sectionViewportPosition(1) + 5, rect.center().y()));
            QVERIFY2(!tree->itemWidget(item, 1), qPrintable(item->text(0)));
            QTest::keyClicks(tree->viewport(), "9");
            QTest::keyClick(tree->viewport(), Qt::Key_Return);
        }
        QVERIFY(!sheet->findChild<QToolButton *>(QStringLiteral("editInteractions"))->isVisible());

        typeInto(child<QSpinBox>(editor, "MaxSummonForceBox"), "8");
        QTRY_VERIFY(editor->isWindowModified());
        typeInto(child<QSpinBox>(editor, "InteractionDistanceBox"), "9");
        chooseType(editor, 10);
        // Cancel asks first; Cancel in the box keeps the dialog with its edits.
        editor->setProperty("scriptSeen", true);
        SeenBox discard;
        {
            DialogScript steps({ answerBox(&discard, "Cancel") });
            cancel(editor);
            QVERIFY(steps.done());
        }
        QCOMPARE(discard.title, QString("Confirm Discard"));
        const QString question = QStringLiteral("Are you sure you want to discard unsaved "
                                                "changes to the interaction \"%1\"?");
        QCOMPARE(discard.text, question.arg(propName));
        QVERIFY(editor->isVisible());
        QCOMPARE(tabTitles(editor), QStringList("Conversation"));
        // The close button asks the same; Discard drops the edits.
        {
            DialogScript steps({ answerBox(&discard, "Discard") });
            editor->close();
            QVERIFY(steps.done());
        }
        QVERIFY(!editor->isVisible());
    });
    QCOMPARE(target()->instanceData()->SerializeAsString(), before);
    QCOMPARE(undoStack()->count(), 0);
    QVERIFY(!m_window->isWindowModified());

    // Escape after an edit taken back closes at once.
    editInteractions([](InteractionEditor *editor) {
        editor->setProperty("scriptSeen", true);
        DialogScript none({});
        chooseType(editor, 0);
        typeInto(child<QSpinBox>(editor, "InteractionDistanceBox"), "9");
        typeInto(child<QSpinBox>(editor, "InteractionDistanceBox"), "4");
        chooseType(editor, 7);
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(none.shown(), 0);
        QVERIFY(!editor->isVisible());
    });
    QCOMPARE(target()->instanceData()->SerializeAsString(), before);
}

// Each edit in the dialog is a step of its own history: Undo shows the form as it was, back to
// the stored interaction, which Apply then leaves alone; typing in one field is one step.
void TestInteractionEditor::undoInTheEditor()
{
    openOn("isEnabled: true interactionRadius: 4 doorPoint { doorState: true doorSound: "
           "\"Silence\" }");
    if (QTest::currentTestFailed())
        return;
    const std::string before = target()->instanceData()->SerializeAsString();
    editInteractions([](InteractionEditor *editor) {
        auto *undo = editor->findChild<QAction *>(QStringLiteral("undoAction"));
        auto *redo = editor->findChild<QAction *>(QStringLiteral("redoAction"));
        QVERIFY(undo && redo);
        QVERIFY(!undo->isEnabled());
        auto *distance = child<QSpinBox>(editor, "InteractionDistanceBox");
        auto *aiOnly = child<QCheckBox>(editor, "doorAIOnlyCheckBox");
        // Each edit is taken once its event is handled; hasChanges takes it at once.
        typeInto(distance, "12");
        QTRY_VERIFY(editor->isWindowModified());
        click(aiOnly);
        QVERIFY(editor->hasChanges());
        chooseType(editor, 13);
        QVERIFY(editor->hasChanges());
        QCOMPARE(tabTitles(editor), QStringList("Inspect Interaction"));

        // Back over the type change: the door page shows the edit made on it.
        undo->trigger();
        QCOMPARE(tabTitles(editor), QStringList("Door"));
        QVERIFY(aiOnly->isChecked());
        undo->trigger();
        QVERIFY(!aiOnly->isChecked());
        QCOMPARE(distance->value(), 12);
        // The typed "12" is one step.
        undo->trigger();
        QCOMPARE(distance->value(), 4);
        QVERIFY(!undo->isEnabled());
        QTRY_VERIFY(!editor->isWindowModified());
        QVERIFY(!editor->hasChanges());

        redo->trigger();
        QCOMPARE(distance->value(), 12);
        QVERIFY(editor->hasChanges());
        undo->trigger();
        QVERIFY(!editor->hasChanges());
        apply(editor);
    });
    // Apply at the stored state changes nothing and pushes no step.
    QCOMPARE(target()->instanceData()->SerializeAsString(), before);
    QCOMPARE(undoStack()->count(), 0);

    // Applied after an undo, the dialog stores the state it shows.
    editInteractions([](InteractionEditor *editor) {
        auto *undo = editor->findChild<QAction *>(QStringLiteral("undoAction"));
        typeInto(child<QSpinBox>(editor, "InteractionDistanceBox"), "7");
        QVERIFY(editor->hasChanges());
        click(child<QCheckBox>(editor, "doorAIOnlyCheckBox"));
        QVERIFY(editor->hasChanges());
        undo->trigger();
        apply(editor);
    });
    QCOMPARE(target()->instanceData()->interactionroot().interactionradius(), 7);
    QVERIFY(!target()->instanceData()->interactionroot().doorpoint().aionlydoor());
    QCOMPARE(undoStack()->count(), 1);
}

void TestInteractionEditor::returnInAFieldKeepsTheDialogOpen()
{
    openOn(QString());
    if (QTest::currentTestFailed())
        return;
    editInteractions([](InteractionEditor *editor) {
        chooseType(editor, 13);
        auto *rollOver = child<QLineEdit>(editor, "rollOverText");
        rollOver->setFocus();
        QTest::keyClicks(rollOver, "Look");
        QTest::keyClick(rollOver, Qt::Key_Return);
        QVERIFY(editor->isVisible());
        for (const char *name : { "InteractionDistanceBox", "displayTimeBox" }) {
            auto *box = child<QAbstractSpinBox>(editor, name);
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, "7");
            QTest::keyClick(box, Qt::Key_Enter);
            QVERIFY2(editor->isVisible(), name);
        }
        auto *types = child<QComboBox>(editor, "InteractionTypeBox");
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Return);
        QVERIFY(editor->isVisible());
        // On the Apply button Return applies.
        QPushButton *ok =
            child<QDialogButtonBox>(editor, "buttonBox")->button(QDialogButtonBox::Ok);
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
        QVERIFY(!editor->isVisible());
    });
    QCOMPARE(textOf(target()->instanceData()->interactionroot()),
             textOf(parsedRoot("isEnabled: true interactionRadius: 7 inspectInteraction { "
                               "dispalyTime: 7 fadeTime: 0 inspectText: \"\" "
                               "disableAfterInteracting: false } interaction_info_text: "
                               "\"Look\"")));
}

void TestInteractionEditor::objectsThatShareANameKeepTheirIdentifiers()
{
    openOn(QStringLiteral("isEnabled: true matrixNode { hacking_objects: \"%1\" }").arg(SwitchBId));
    if (QTest::currentTestFailed())
        return;
    editInteractions([](InteractionEditor *editor) {
        // Each object once, under a name of its own; the LANs are offered only as LANs.
        QComboBox *box = rowBox(editor, 0);
        QVERIFY(box);
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i) + '=' + box->itemData(i).toString();
        QCOMPARE(entries,
                 QStringList({ QString("Switch (0a0002)=") + SwitchAId,
                               QString("Switch (b00003)=") + SwitchBId,
                               QString("Target=") + TargetId }));
        auto *lans = child<QComboBox>(editor, "LANIdentifierBox");
        QCOMPARE(lans->count(), 2);
        QCOMPARE(lans->itemText(0), QString("Front LAN"));
        QCOMPARE(lans->itemText(1), QString("Back LAN"));
        // Choosing the first of the two links that object, not the last of the name.
        choose(box, 0);
        apply(editor);
    });
    const ruravor::InteractionBehaviorMatrixNode &node =
        target()->instanceData()->interactionroot().matrixnode();
    QCOMPARE(node.hacking_objects_size(), 1);
    QCOMPARE(QString::fromStdString(node.hacking_objects(0)), QString(SwitchAId));

    // Reopened, the row shows the object that was chosen.
    editInteractions([](InteractionEditor *editor) {
        QCOMPARE(rowTexts(editor), QStringList("Switch (0a0002)"));
        cancel(editor);
    });
}

void TestInteractionEditor::matrixLabelOnAPropWithoutId()
{
    openOn(QString(), true, false);
    if (QTest::currentTestFailed())
        return;
    PropInstance *prop = target();
    QVERIFY(!prop->instanceData()->has_idref());
    editInteractions([](InteractionEditor *editor) {
        chooseType(editor, 6);
        typeInto(child<QLineEdit>(editor, "matrixLabelTextBox"), "Gate");
        apply(editor);
    });
    // The prop has an identifier now, and the label names exactly that one.
    const std::string id = prop->instanceData()->idref().id();
    QVERIFY(!id.empty());
    QCOMPARE(prop->instanceData()->interactionroot().matrixlabel().hackingobjectid(), id);
    QVERIFY(scene()->actors().getInteractableProps().contains(prop));
}

void TestInteractionEditor::jackPointWithoutLans()
{
    // An unnamed object must not stand in for the missing LAN.
    openOn(QString(), false);
    if (QTest::currentTestFailed())
        return;
    editInteractions([](InteractionEditor *editor) {
        chooseType(editor, 3);
        QCOMPARE(child<QComboBox>(editor, "LANIdentifierBox")->count(), 0);
        apply(editor);
    });
    QCOMPARE(target()->instanceData()->interactionroot().jackpoint().lanidentifier(),
             std::string());
    QVERIFY(target()->instanceData()->interactionroot().jackpoint().has_lanidentifier());
}

void TestInteractionEditor::conversationMenu()
{
    openOn(QString());
    if (QTest::currentTestFailed())
        return;
    editInteractions([](InteractionEditor *editor) {
        chooseType(editor, 10);
        QCOMPARE(tabTitles(editor), QStringList("Conversation"));
        auto *button = child<QToolButton>(editor, "conversationSelectButton");
        QString tree;
        bool chosen = false;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            timer.stop();
            tree = menuTree(menu);
            if (QAction *entry = menuEntry(menu, { "A", "B", "A-B-C" })) {
                entry->trigger();
                chosen = true;
            }
            menu->close();
        });
        timer.start();
        click(button);
        QCOMPARE(tree,
                 QString("{-X}|A{A-B|B{A-B-C}|A-C}|Generic Conversations{Dock Guard "
                         "Greeting|Hello}|Y{Y-}"));
        QVERIFY(chosen);
        QCOMPARE(button->text(), QString("A-B-C"));
        click(child<QCheckBox>(editor, "conversationTurnCheckBox"));
        apply(editor);
    });
    QCOMPARE(textOf(target()->instanceData()->interactionroot()),
             textOf(parsedRoot("isEnabled: true interactionRadius: 1 conversationPoint { "
                               "conversationID: \"talk4\" turnToFace: true } "
                               "interaction_info_text: \"\"")));
    // Reopened, the button names the chosen conversation.
    editInteractions([](InteractionEditor *editor) {
        QCOMPARE(child<QToolButton>(editor, "conversationSelectButton")->text(), QString("A-B-C"));
        cancel(editor);
    });
}

// An older form named the conversation by its object id: the map is read with the file name,
// and an interaction still holding an object id shows its conversation and applies the name.
void TestInteractionEditor::conversationStoredByObjectId()
{
    openOn("isEnabled: true conversationPoint { conversationID: \"c2\" }");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(target()->instanceData()->interactionroot().conversationpoint().conversationid(),
             std::string("talk2"));
    target()
        ->instanceData()
        ->mutable_interactionroot()
        ->mutable_conversationpoint()
        ->set_conversationid("c3");
    editInteractions([](InteractionEditor *editor) {
        QCOMPARE(child<QToolButton>(editor, "conversationSelectButton")->text(), QString("A-C"));
        auto *note = editor->findChild<QLabel *>("conversationFormNote");
        QVERIFY(note);
        QVERIFY2(note->text().contains("\"talk3\""), qPrintable(note->text()));
        apply(editor);
    });
    QCOMPARE(target()->instanceData()->interactionroot().conversationpoint().conversationid(),
             std::string("talk3"));
}

QTEST_MAIN(TestInteractionEditor)
#include "tst_interactioneditor.moc"
