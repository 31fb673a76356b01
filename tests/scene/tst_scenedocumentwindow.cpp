/*
 * Opens copies of the example packs in a real MainWindow and checks that the scene "dockside" and
 * its map come through opening, editing, undo, saving and a change of map view without loss. The
 * tests compare several pictures of the same objects: the document's data, the rows of Scene
 * Contents, the tiles on the MapView and the files written. Edits go through undo commands or
 * straight to mapObjects() and actors(); after a raw change to an object's fields the test itself
 * reports the change. Tests that close the map view show that the data belongs to the document,
 * with the view drawing it.
 */
#include "appfixtures.h"
#include "commandcontext.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancelocalpropertymodify.h"
#include "commandpropinstancemove.h"
#include "contentpackregistry.h"
#include "heldmapobjects.h"
#include "mainwindow.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "namechanges.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "qvector3.h"
#include "regiondata.h"
#include "regionitems.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "scenecontentsmodel.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenefixture.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "tile.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <QDirIterator>
#include <QLabel>
#include <QPointer>
#include <QStandardItem>
#include <QUndoStack>
#include <QtTest>

namespace {

// Every field compared, a field left out counting as its default; partial: only the fields
// the expected message sets.
QString differences(const google::protobuf::Message &expected,
                    const google::protobuf::Message &actual, bool partial = false)
{
    using google::protobuf::util::MessageDifferencer;
    // The result is empty when the messages agree and otherwise the list of differences, which
    // callers print when the check fails. In partial mode the order of the arguments matters,
    // since the first message decides which fields count.
    MessageDifferencer differ;
    differ.set_message_field_comparison(MessageDifferencer::EQUIVALENT);
    if (partial)
        differ.set_scope(MessageDifferencer::PARTIAL);
    // The names have to be real fields of MapDef, as FindFieldByName returns null for an unknown
    // one. They are registered for scene comparisons too, since the helper does not look at the
    // message type.
    for (const char *bound : { "minX", "minZ", "numX", "numZ" })
        differ.IgnoreField(ruravor::MapDef::descriptor()->FindFieldByName(bound));
    std::string report;
    // Has to be set before Compare, which fills the string while it runs.
    differ.ReportDifferencesToString(&report);
    return differ.Compare(expected, actual) ? QString() : QString::fromStdString(report);
}

// The map's props as the scene holds them, in the order of their numbers: each by its number
// from the first, its definition and pack, place, turn and stored id, and whether the model
// finds it and Scene Contents has its row; then how many objects the model holds.
QStringList placedProps(SceneDocument *scene)
{
    const auto &props = scene->sceneMap()->propInstances();
    QList<int> ids = props.keys();
    // Sorted because two documents may hand out their props in different orders, and the lists are
    // compared row by row.
    std::sort(ids.begin(), ids.end());
    QStringList rows;
    for (int id : std::as_const(ids)) {
        const PropInstance *prop = props.value(id);
        // Unique ids differ from one document to the next, so the distance from the lowest is
        // listed: ids 12, 13 and 15 give 0, 1 and 3. Two documents then agree when they created
        // the props in the same order.
        rows.append(QStringLiteral("%1 %2 %3 (%4, %5, %6) %7 %8 %9 %10")
                        .arg(id - ids.first())
                        .arg(prop->propDefId(), prop->contentPackId())
                        .arg(prop->position().x)
                        .arg(prop->position().y)
                        .arg(prop->position().z)
                        .arg(prop->orientation())
                        .arg(QString::fromStdString(prop->instanceData()->idref().id()))
                        .arg(scene->mapObjects().findPropInstanceByUniqueId(id) == prop)
                        .arg(prop->tagsNoted()));
    }
    // One more row than there are props; this count also takes in the actors, which the rows above
    // leave out.
    rows.append(QString::number(scene->sceneModel()->placedObjects().size()));
    return rows;
}

// Takes the direct children in row order, so a comparison checks the order as well as the names.
QStringList rowTexts(const QStandardItem *group)
{
    QStringList texts;
    for (int row = 0; row < group->rowCount(); ++row)
        texts.append(group->child(row)->text());
    return texts;
}

} // namespace

// The example packs opened in the real window, as a user would: the scene with its map, both
// trees, and saves that keep the pair of files whole.
class TestSceneDocumentWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void docksideOpensAndSavesUnchanged();
    void newActorGoesByItsCharacter();
    void actorsComeBackAsTheyWere();
    void mapSavesBackUnchanged();
    void everySceneFieldComesBack();
    void failedMapSaveKeepsBothFiles_data();
    void failedMapSaveKeepsBothFiles();
    void missingMapAsksForANameOnSave();
    void mapItemsMoveCopyAndRemove();
    void propOnTheCharacterLayerIsRemovedAsAProp();
    void deletedPathNodeComesBackInPlace();
    void mapOpensTheSameWithAndWithoutTheWindow();
    void regionsAndRoutesOutliveTheMapView();
    void actorsStandOnEachNewView_data();
    void actorsStandOnEachNewView();
    void savedFilesDoNotDependOnTheView();
    void mapViewFollowsTheDocument();

private:
    QString story() const { return m_work->path() + "/examples/story"; }
    QString scene() const { return story() + "/data/scenes/dockside.qvt.txt"; }
    QString map() const { return story() + "/data/maps/dockside.qvm.txt"; }
    bool openDockside();

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    // The scene the window shows: each scene opened is a document of its own.
    SceneDocument *shownScene() const { return m_window->getActiveScene(); }
};

void TestSceneDocumentWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestSceneDocumentWindow::init()
{
    m_work.reset(new QTemporaryDir);
    const QString examples = m_work->path() + "/examples";
    // The packs are copied side by side as in the source tree, so a test can overwrite or delete
    // their files without changing the examples.
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", examples + "/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
    m_window.reset(new MainWindow(story()));
    m_window->openContentPack(story(), false);
    m_window->show();
    // The window is really shown, unlike one that is merely constructed: a child such as the map
    // view counts as visible only when the window around it is.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
}

void TestSceneDocumentWindow::cleanup()
{
    // Window first, registry second, so no open scene is left with unregistered packs.
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

// Looks the scene up by its name without the storage suffix. The result is that of openScene,
// which is false when the scene's map cannot be found.
bool TestSceneDocumentWindow::openDockside()
{
    return shownScene()->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt"));
}

void TestSceneDocumentWindow::newActorGoesByItsCharacter()
{
    // The editor's name for the icon that draws an actor is not the actor's: a new one is
    // listed by its character alone, until the user names the prop.
    QVERIFY(openDockside());
    PropInstance *actor = shownScene()->actors().addActor(
        QVector3(2, 0, 2), shownScene()->editorLibraries()->playerIcon(), nullptr, nullptr);
    QVERIFY(actor);
    // The row is found by the actor's unique id and not by its position, so the check holds
    // wherever the new row is put.
    QCOMPARE(contentsRows(shownScene())->row(SceneDataKind::Actor, actor->uniqueId())->text(),
             QStringLiteral("New Actor"));
    // Naming goes through the undo stack as an edit by the user does; the row then shows the
    // character, a colon and the given name.
    m_window->pushUndoCommand(new CommandPropInstanceLocalPropertyModify(
        shownScene(), actor, QStringLiteral("Prop Name"), QStringLiteral("Lookout")));
    QCOMPARE(contentsRows(shownScene())->row(SceneDataKind::Actor, actor->uniqueId())->text(),
             QStringLiteral("New Actor : Lookout"));
}

void TestSceneDocumentWindow::docksideOpensAndSavesUnchanged()
{
    // Other tests pass playerIcon() straight to addActor, so a missing library shows here first.
    QVERIFY(shownScene()->editorLibraries()->playerIcon()
            && shownScene()->editorLibraries()->playerSpawner());
    QVERIFY(openDockside());
    QVERIFY(CommandContext::sceneMapView(shownScene()));
    // Commands reach the view through the document and the window through its own pointer; both
    // must lead to the same view.
    QCOMPARE(m_window->getMapView(), CommandContext::sceneMapView(shownScene()));
    QCOMPARE(m_window->getActiveSceneName(), QStringLiteral("dockside"));
    QCOMPARE(shownScene()->sceneModel()->settings().parentStory,
             QStringLiteral("A night at the docks"));
    QCOMPARE(rowTexts(sceneGroup(shownScene(), SceneDataKind::Actor)),
             QStringList({ "Player 1", "Dock Guard" }));
    // Actors are numbered like their rows, so index 1 is "Dock Guard" and index 0 the player
    // spawner.
    PropInstance *guard = shownScene()->actors().getActorAt(1);
    QVERIFY(guard && mapTileOf(guard));
    QCOMPARE(mapTileOf(guard)->scene(), CommandContext::sceneMapView(shownScene())->mapScene());
    QVERIFY(shownScene()->actors().getActorAt(0)->isPlayerSpawner());
    QVERIFY(MapItemKeys::hoverText(mapTileOf(shownScene()->actors().getActorAt(0)))
                .contains("\nNew Actor\n"));
    // Renamed and named back: the row keeps showing the default name, the message stays bare.
    m_window->pushUndoCommand(new CommandPropInstanceLocalPropertyModify(
        shownScene(), shownScene()->actors().getActorAt(0), QStringLiteral("Prop Name"),
        QStringLiteral("Runner")));
    QCOMPARE(sceneGroup(shownScene(), SceneDataKind::Actor)->child(0)->text(),
             QStringLiteral("Runner"));
    QVERIFY(MapItemKeys::hoverText(mapTileOf(shownScene()->actors().getActorAt(0)))
                .startsWith("Runner\nNew Actor\n"));
    m_window->sceneDocument()->undoStack()->undo();
    QCOMPARE(sceneGroup(shownScene(), SceneDataKind::Actor)->child(0)->text(),
             QStringLiteral("Player 1"));
    // The undo has to clear the field again. A default or empty name left in it would count as set
    // and be written by the next save.
    QVERIFY(!shownScene()
                 ->actors()
                 .getActorAt(0)
                 ->instanceData()
                 ->character_instance()
                 .has_char_name());
    // The rename and its undo leave a step that can be redone; marking this point clean makes the
    // saved state explicit for the check on the window below.
    m_window->sceneDocument()->undoStack()->setClean();
    QCOMPARE(shownScene()->actors().findActorById("65f2a1c0643431a51c000131"), guard);
    QVERIFY(!m_window->isWindowModified());

    // Read before the first save, which overwrites the file it is compared with.
    ruravor::SceneDef source;
    QVERIFY(
        google::protobuf::TextFormat::ParseFromString(readFile(scene()).toStdString(), &source));
    QVERIFY(m_window->saveScene());
    const QByteArray first = readFile(scene());
    // The second save must give the same bytes as the first, so saving an unchanged scene never
    // alters its file.
    QVERIFY(m_window->saveScene());
    QCOMPARE(readFile(scene()), first);
    // The scene was stored as text and stays so; a binary twin would be a second source of the
    // same scene.
    QVERIFY(!QFile::exists(story() + "/data/scenes/dockside.qvt.bytes"));

    // Every field the example sets comes back as it was (the fields it leaves out are in
    // everySceneFieldComesBack); the unnamed actor is shown as "New Actor" but keeps its
    // stored name.
    ruravor::SceneDef saved;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(first.toStdString(), &saved));
    QVERIFY(!saved.characters(0).character_instance().has_char_name());
    // The source goes first, because a partial comparison looks at the fields the first message
    // sets.
    const QString report = differences(source, saved, true);
    QVERIFY2(report.isEmpty(), qPrintable(report));
    QVERIFY(!m_window->isWindowModified());

    // Deleted on the map and undone: the unnamed actor stays unnamed, and is back in its place.
    CommandContext::sceneMapView(shownScene())
        ->selectItems({ mapTileOf(shownScene()->actors().getActorAt(0)) });
    // The command works on what is selected on the view, so the selection has to be made just
    // before it.
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(shownScene(), CommandContext::selectedMapObjects()));
    m_window->sceneDocument()->undoStack()->undo();
    QCOMPARE(rowTexts(sceneGroup(shownScene(), SceneDataKind::Actor)),
             QStringList({ "Player 1", "Dock Guard" }));
    QVERIFY(!shownScene()
                 ->actors()
                 .getActorAt(0)
                 ->instanceData()
                 ->character_instance()
                 .has_char_name());
}

void TestSceneDocumentWindow::actorsComeBackAsTheyWere()
{
    QVERIFY(openDockside());
    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    // Pairs the id used while the program runs with the id stored in the file, in row order. One
    // comparison of these lists therefore covers both ids and the place of each actor.
    const auto identities = [this] {
        QStringList list;
        for (int row = 0; row < shownScene()->actors().actorCount(); ++row) {
            const PropInstance *actor = shownScene()->actors().getActorAt(row);
            list.append(QStringLiteral("%1 %2")
                            .arg(actor->uniqueId())
                            .arg(QString::fromStdString(actor->instanceData()->idref().id())));
        }
        return list;
    };
    const QStringList before = identities();
    QCOMPARE(before.size(), 2);

    // Both deleted, the guard first: undone, each is back under its id, number and row.
    CommandContext::sceneMapView(shownScene())
        ->selectItems({ mapTileOf(shownScene()->actors().getActorAt(1)),
                        mapTileOf(shownScene()->actors().getActorAt(0)) });
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(shownScene(), CommandContext::selectedMapObjects()));
    QCOMPARE(sceneGroup(shownScene(), SceneDataKind::Actor)->rowCount(), 0);
    stack->undo();
    QCOMPARE(identities(), before);
    QVERIFY(shownScene()->actors().findActorById("65f2a1c0643431a51c000131"));
    // A second round: after the undo the command has to delete and bring back actors that it has
    // already restored once.
    stack->redo();
    stack->undo();
    QCOMPARE(identities(), before);
    std::unique_ptr<ruravor::SceneDef> written(shownScene()->toSceneDef());
    // The caller owns the message made by toSceneDef. The guard must be written second, so the
    // restored order reaches the file as well as the list.
    QCOMPARE(written->characters(1).idref().id(), std::string("65f2a1c0643431a51c000131"));

    // A pasted actor gets ids of its own; a redone paste brings back those of the first.
    CommandContext::sceneMapView(shownScene())
        ->selectItems({ mapTileOf(shownScene()->actors().getActorAt(1)) });
    // Copying takes the selected tiles, here the guard alone.
    CommandContext::sceneMapView(shownScene())->copyTiles();
    CommandContext::sceneMapView(shownScene())->pasteTiles();
    QCOMPARE(sceneGroup(shownScene(), SceneDataKind::Actor)->rowCount(), 3);
    const QString pasted = identities().at(2);
    QVERIFY(!before.contains(pasted));
    // The check above would already pass with a new number in front; this one makes sure that the
    // stored id is new too, as two actors with one stored id could not be told apart in the file.
    QVERIFY(!pasted.endsWith("65f2a1c0643431a51c000131"));
    stack->undo();
    QCOMPARE(identities(), before);
    stack->redo();
    // The same ids have to return, or steps made after the paste and redone later would no longer
    // find their actor.
    QCOMPARE(identities(), before + QStringList({ pasted }));
}

// The map file is given its extra values as text before the scene is opened, then the map is
// compared as a parsed message after the save. Layout and field order in the file therefore do not
// matter, while a value lost or added does.
void TestSceneDocumentWindow::mapSavesBackUnchanged()
{
    // Every kind of value a placed prop keeps: custom properties, tags, a name, a level above
    // the ground, an orientation, a level of detail; and the map's own properties.
    QByteArray text = readFile(map());
    text.replace("name: \"dockside\"\n",
                 "name: \"dockside\"\nproperties {\n  property_id: \"weather\"\n"
                 "  string_value: \"rain\"\n}\n");
    text.replace("  uniqueId: 3\n",
                 "  uniqueId: 3\n  properties {\n    property_id: \"weight\"\n"
                 "    int_value: 3\n  }\n  properties {\n    property_id: \"label\"\n"
                 "    string_value: \"fragile\"\n  }\n  properties {\n"
                 "    property_id: \"open\"\n    bool_value: true\n  }\n"
                 "  GeneralTags: \"cargo\"\n  displayName: \"Rain barrel\"\n"
                 "  tablet_optional: true\n  lod: 2\n");
    text.replace("    x: 4\n    y: 0\n    z: 4\n", "    x: 4\n    y: 1\n    z: 4\n");
    QVERIFY(writeFile(map(), text));
    ruravor::MapDef source;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(text.toStdString(), &source));
    // A replace that finds no match changes nothing, so these two checks make sure the edits above
    // really reached the text: three properties on the third prop and a height of 1 on the second.
    QCOMPARE(source.props(2).properties_size(), 3);
    QCOMPARE(source.props(1).gridpoint().y(), 1.0f);

    QVERIFY(openDockside());
    QVERIFY(m_window->saveScene());
    ruravor::MapDef saved;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(map()).toStdString(), &saved));
    // The bounds are worked out again from the props; everything else is as it was.
    const QString report = differences(source, saved);
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

// Builds a scene message with its fields set, writes it over the example, opens and saves it
// through the window and compares the result with what went in. A new scene field belongs in this
// test or in richScene, or its loss on saving would go unnoticed.
void TestSceneDocumentWindow::everySceneFieldComesBack()
{
    // Every field of a scene set, with the example's actors, a region and a patrol route.
    ruravor::SceneDef example;
    QVERIFY(
        google::protobuf::TextFormat::ParseFromString(readFile(scene()).toStdString(), &example));
    ruravor::SceneDef source = richScene();
    // The map name has to be one the pack holds, because a scene whose map is missing does not
    // open.
    source.set_mapname("dockside");
    *source.mutable_characters() = example.characters();
    source.set_combat_music("drums");
    source.set_matrix_music("hum");
    // The flags are true and the strings and sizes filled in on purpose: differences counts a
    // missing field as its default, so a field lost on the way would pass if it had held that
    // default.
    ruravor::RegionDef *region = source.add_regions();
    region->set_name("Pier gate");
    region->mutable_position()->set_x(2);
    region->mutable_position()->set_y(3);
    region->mutable_position()->set_width(2);
    region->mutable_position()->set_height(1);
    region->set_enabledatstart(true);
    region->set_is_teleporter_region(true);
    region->set_linked_teleporter_region("Quay");
    region->set_teleport_pc_only(true);
    region->set_teleport_facing(2);
    region->set_teleport_sound_fx("creak");
    region->set_teleport_sound_volume(0.5f);
    region->set_teleport_source_fx("mist");
    region->set_teleport_destination_fx("splash");
    region->set_visible_at_start(true);
    region->set_is_closet(true);
    region->mutable_idref()->set_id("65f2a1c0643431a51c0001a0");
    // One colour for the three fields, with red and blue full and green at zero.
    for (ruravor::ColorValue *colour :
         { region->mutable_highlight_color(), region->mutable_ambient_light_color(),
           region->mutable_directional_light_color() }) {
        colour->set_r(1);
        colour->set_g(0);
        colour->set_b(1);
        colour->set_a(1);
    }
    // Halves and quarters are exact in a float, so the values come back equal after being written
    // as text, sign and fraction included.
    region->mutable_directional_light_dir()->set_x(0.5f);
    region->mutable_directional_light_dir()->set_y(-1);
    region->mutable_directional_light_dir()->set_z(0.25f);
    region->set_ambience_template("waves");
    region->set_combat_music("drums");
    region->set_default_music("gulls");
    region->set_loop_combat_music(true);
    region->set_loop_default_music(true);
    region->set_no_fow_in_region(true);
    ruravor::PathRoute *route = source.add_patrolroutes();
    route->set_name("Beat");
    route->set_pathtype(1);
    route->set_can_move_beyond_node(true);
    route->mutable_idref()->set_id("65f2a1c0643431a51c0001b0");
    // The nodes stand at x 7 and 8 with indexes 0 and 1. Their y is left out, which the comparison
    // takes as equal to a stored 0.
    for (int i = 0; i < 2; ++i) {
        ruravor::PathNode *node = route->add_nodes();
        node->mutable_position()->set_x(float(7 + i));
        node->mutable_position()->set_z(9);
        node->set_index(i);
    }
    QVERIFY(writeFile(scene(), textOf(source)));

    DialogScript script({ DialogScript::press("OK") }); // the call no library has
    QVERIFY(openDockside());
    QCOMPARE(script.shown(), 1);
    QVERIFY(m_window->saveScene());
    ruravor::SceneDef saved;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(scene()).toStdString(), &saved));
    // A player spawner gets the "Player" archetype when it has none.
    ruravor::SceneDef expected(source);
    expected.mutable_characters(0)
        ->mutable_character_instance()
        ->mutable_character_mod()
        ->set_archetypename("Player");
    const QString report = differences(expected, saved);
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

// Each row stops the save at another point: while writing the map, while writing the scene, or at
// a question before either.
void TestSceneDocumentWindow::failedMapSaveKeepsBothFiles_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("directory where the map goes") << "map directory";
    QTest::newRow("directory where the scene goes") << "scene directory";
    QTest::newRow("cancel at External Map") << "external map";
}

void TestSceneDocumentWindow::failedMapSaveKeepsBothFiles()
{
    QFETCH(QString, failure);
    QVERIFY(openDockside());
    const QByteArray sceneBefore = readFile(scene());
    const QByteArray mapBefore = readFile(map());
    {
        // Gives the scene an unsaved change, so the test can tell that a failed save neither
        // writes it nor loses it.
        editSceneSettings(shownScene(), [](SceneSettings &settings) {
            settings.sceneTitle = QStringLiteral("Changed");
        });
    }
    QVERIFY(m_window->isWindowModified());

    // The item to be blocked; the "external map" row does not use it.
    QString target = failure == "scene directory" ? scene() : map();
    QList<DialogScript::Step> steps;
    // Changes the pack the active map is said to belong to, which makes the save ask; Cancel there
    // has to end the whole save and not just the part for the map.
    if (failure == "external map") {
        // The map belongs to another pack than the one now active.
        m_window->setActiveMap(shownScene()->mapName(), QStringLiteral("another-pack"));
        steps.append(DialogScript::press("Cancel"));
    } else {
        // The new file cannot replace a folder; move the real one aside and back after.
        QVERIFY(QFile::rename(target, target + ".kept"));
        // The inner folder keeps the target from being empty, so it could not be cleared away with
        // a plain removal of an empty folder.
        QVERIFY(QDir().mkpath(target + "/inside"));
        // The file is not the one read: saved over anyway, the write then fails.
        steps.append(DialogScript::press("Save"));
        steps.append(DialogScript::press("OK"));
    }
    DialogScript script(steps);
    QVERIFY(!m_window->saveScene());
    QCOMPARE(script.shown(), steps.size());
    // A failed save must leave the scene marked as modified, or the window could be closed without
    // a question and the change lost.
    QVERIFY(m_window->isWindowModified());
    if (failure != "external map") {
        // The folder has to be where it was put; it is then removed so that the real file can take
        // its name back for the comparison below.
        QVERIFY(QFileInfo(target).isDir());
        QDir(target).removeRecursively();
        QVERIFY(QFile::rename(target + ".kept", target));
    }
    // Both files are checked in every row. If one of the pair fails, the other must not be
    // replaced either, or scene and map would no longer belong together.
    QCOMPARE(readFile(scene()), sceneBefore);
    QCOMPARE(readFile(map()), mapBefore);
}

void TestSceneDocumentWindow::missingMapAsksForANameOnSave()
{
    QFile::remove(map());
    // The pack was opened in init while the map still existed; opening it again makes the window
    // see the folder without it.
    m_window->openContentPack(story(), false);
    const QByteArray before = readFile(scene());
    QVERIFY(!openDockside());
    // After the failed opening the scene has no file, so the save that follows asks for a name and
    // cannot write a scene without its map over the stored one.
    QVERIFY(shownScene()->filePath().isEmpty());
    QCOMPARE(shownScene()->sceneName(), QStringLiteral("New Scene"));
    DialogScript script({ DialogScript::typeAndAccept("Rescued") });
    QVERIFY(m_window->saveScene());
    QCOMPARE(script.shown(), 1);
    // The rescued scene goes into a file of its own and the stored scene keeps its bytes.
    QCOMPARE(readFile(scene()), before);
    QVERIFY(QFile::exists(story() + "/data/scenes/Rescued.qvt.txt"));
}

void TestSceneDocumentWindow::mapItemsMoveCopyAndRemove()
{
    QVERIFY(openDockside());
    PropInstance *guard = shownScene()->actors().getActorAt(1);
    QCOMPARE(MapView::propInstanceOf(mapTileOf(guard)), guard);
    const QVector3 start = guard->position();
    // The vector is an offset and not a target: the guard moves by 1 in x and 2 in z from where it
    // stands.
    m_window->pushUndoCommand(new CommandPropInstanceMove(
        shownScene(), { { SceneObjectKind::PlacedObject, guard->uniqueId() } }, QVector3(1, 0, 2),
        false, false));
    QCOMPARE(guard->position(), QVector3(start.x + 1, start.y, start.z + 2));
    // The move leaves the actor with its tile, and the lookup by id still leads to that tile.
    QCOMPARE(shownScene()->mapObjects().findMapItemByUniqueId(guard->uniqueId()), mapTileOf(guard));

    // A node kept for undo outlives its route: pasting it starts a new route.
    RouteData *route = shownScene()->mapObjects().addPatrolRoute(nullptr);
    RouteNodeData *node = shownScene()->mapObjects().addPathNode(route, QVector3(2, 0, 3));
    QVERIFY(
        route
        && CommandContext::sceneMapView(shownScene())->routeNodeItems(node->uniqueId())->iconItem);
    // A route node has an icon on the map but is no prop, so the lookup gives null instead of a
    // wrong prop.
    QCOMPARE(
        MapView::propInstanceOf(
            CommandContext::sceneMapView(shownScene())->routeNodeItems(node->uniqueId())->iconItem),
        nullptr);
    QCOMPARE(
        shownScene()->mapObjects().findMapItemByUniqueId(node->uniqueId()),
        CommandContext::sceneMapView(shownScene())->routeNodeItems(node->uniqueId())->iconItem);
    // The held copy does not depend on the route, which is removed next.
    HeldMapObjects kept = shownScene()->mapObjects().copyMapObjects(
        { { SceneObjectKind::RouteNode, node->uniqueId() } });
    QCOMPARE(kept.size(), 1);
    shownScene()->mapObjects().removePatrolRoute(route);
    QCOMPARE(sceneGroup(shownScene(), SceneDataKind::Path)->rowCount(), 0);
    // What is put on the map is a copy of the held objects, so the held ones stay available for
    // another paste.
    HeldMapObjects copies = kept.copy(false);
    const QList<MapObjectRef> pasted = shownScene()->mapObjects().putMapObjects(copies);
    QCOMPARE(pasted.size(), 1);
    QCOMPARE(sceneGroup(shownScene(), SceneDataKind::Path)->rowCount(), 1);
    // The first route was removed, so its pointer is not used again; the pasted node's route is
    // fetched anew.
    RouteData *made = shownScene()->mapObjects().getPatrolRouteAt(0);
    QCOMPARE(made->nodes.size(), 1);
    QCOMPARE(made->nodes.first()->position, QVector3(2, 0, 3));

    // Removing the last node leaves its route, empty.
    QCOMPARE(shownScene()->mapObjects().takeMapObjects(pasted).size(), 1);
    QCOMPARE(sceneGroup(shownScene(), SceneDataKind::Path)->rowCount(), 1);
    // The route itself stays when its last node goes, which is why this pointer may still be read.
    QVERIFY(made->nodes.isEmpty());

    // The objects taken off the map are returned and not kept here, so the guard is not touched
    // afterwards; the check below searches by stored id.
    QCOMPARE(shownScene()
                 ->mapObjects()
                 .takeMapObjects({ { SceneObjectKind::PlacedObject, guard->uniqueId() } })
                 .size(),
             1);
    QCOMPARE(sceneGroup(shownScene(), SceneDataKind::Actor)->rowCount(), 1);
    QVERIFY(!shownScene()->actors().findActorById("65f2a1c0643431a51c000131"));
}

// A definition may name any layer; a prop made from one on the character layer is still a
// prop, and removing it takes it off the map instead of leaving the map a freed prop.
void TestSceneDocumentWindow::propOnTheCharacterLayerIsRemovedAsAProp()
{
    QVERIFY(openDockside());
    MapView *view = CommandContext::sceneMapView(shownScene());
    QVERIFY(view && !view->sceneMap()->propInstances().isEmpty());
    const PropInstance *placed = view->sceneMap()->propInstances().first();
    // The definition is copied before its layer is changed, so the prop already on the map keeps
    // its own.
    ruravor::PropDef def(*placed->propDef());
    def.set_maplayer(ruravor::MAPLAYER_CHARACTERS);
    auto *prop = new PropInstance(&def, placed->contentPackId(), nullptr, true, false, nullptr);
    view->showPropInstance(prop, QVector3(2, 0, 2), 2);
    // The prop is shown on the view first and then handed to the map, after which it counts among
    // the map's props.
    shownScene()->mapObjects().placeMapProp(prop, QVector3(2, 0, 2), 2, view->sceneMap(), true);
    // Both counts are taken with the new prop in place, so its removal must lower the number of
    // props by one and leave the number of actors alone.
    const int actors = sceneGroup(shownScene(), SceneDataKind::Actor)->rowCount();
    const auto props = view->sceneMap()->propInstances().size();
    QVERIFY(view->sceneMap()->propInstances().values().contains(prop));

    QCOMPARE(shownScene()
                 ->mapObjects()
                 .takeMapObjects({ { SceneObjectKind::PlacedObject, prop->uniqueId() } })
                 .size(),
             1);
    QCOMPARE(view->sceneMap()->propInstances().size(), props - 1);
    // Compares the pointer without following it, since the prop may no longer exist.
    QVERIFY(!view->sceneMap()->propInstances().values().contains(prop));
    QCOMPARE(sceneGroup(shownScene(), SceneDataKind::Actor)->rowCount(), actors);
}

void TestSceneDocumentWindow::deletedPathNodeComesBackInPlace()
{
    QVERIFY(openDockside());
    // Three different places, so a list of positions shows the order of the nodes.
    const QList<QVector3> places { QVector3(1, 0, 1), QVector3(2, 0, 2), QVector3(3, 0, 3) };
    RouteData *route = shownScene()->mapObjects().addPatrolRoute(nullptr);
    for (const QVector3 &place : places)
        shownScene()->mapObjects().addPathNode(route, place);
    QVERIFY(route);
    // Reads the nodes afresh at each call. It keeps the route's pointer, which is fine because
    // this test never removes the route.
    const auto positions = [route] {
        QList<QVector3> list;
        for (const RouteNodeData *node : std::as_const(route->nodes))
            list.append(node->position);
        return list;
    };

    // Deleted from the middle and undone: the node is back between its neighbours.
    const int uniqueId = route->nodes.at(1)->uniqueId();
    CommandContext::sceneMapView(shownScene())
        ->selectItems({ CommandContext::sceneMapView(shownScene())
                            ->routeNodeItems(route->nodes.at(1)->uniqueId())
                            ->iconItem });
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(shownScene(), CommandContext::selectedMapObjects()));
    QCOMPARE(positions(), QList<QVector3>({ places.at(0), places.at(2) }));
    m_window->sceneDocument()->undoStack()->undo();
    QCOMPARE(positions(), places);
    // The node returns under its old unique id, so other steps on the undo stack can still find
    // it.
    QCOMPARE(route->nodes.at(1)->uniqueId(), uniqueId);
    QCOMPARE(route->nodes.at(1)->index, 1);

    // Two neighbours deleted together come back in their order.
    shownScene()->mapObjects().addPathNode(route, QVector3(4, 0, 4));
    const QList<QVector3> four = positions();
    // Places 1 and 4 stay behind. Inserted at index 1 and then 2, the others give 1, 2, 3, 4;
    // inserted at 2 and then 1 they would give 1, 2, 4, 3, so neighbours have to go back in
    // ascending order.
    CommandContext::sceneMapView(shownScene())
        ->selectItems({ CommandContext::sceneMapView(shownScene())
                            ->routeNodeItems(route->nodes.at(1)->uniqueId())
                            ->iconItem,
                        CommandContext::sceneMapView(shownScene())
                            ->routeNodeItems(route->nodes.at(2)->uniqueId())
                            ->iconItem });
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(shownScene(), CommandContext::selectedMapObjects()));
    QCOMPARE(positions(), QList<QVector3>({ four.at(0), four.at(3) }));
    m_window->sceneDocument()->undoStack()->undo();
    QCOMPARE(positions(), four);
    // Takes the fourth node off directly, without an undo step, to get back to the first three
    // places.
    shownScene()->mapObjects().takeMapObjects(
        { { SceneObjectKind::RouteNode, route->nodes.at(3)->uniqueId() } });
    QCOMPARE(positions(), places);

    // A pasted copy is a new last node.
    HeldMapObjects copies =
        shownScene()
            ->mapObjects()
            .copyMapObjects({ { SceneObjectKind::RouteNode, route->nodes.at(0)->uniqueId() } })
            .copy(false);
    shownScene()->mapObjects().putMapObjects(copies);
    // The copy comes from the first node but goes to the end, so the places read 1, 2, 3, 1.
    QCOMPARE(positions(), places + QList<QVector3>({ places.at(0) }));
}

// One path for the map: the document places it in the window as without one, and the view
// shows what the document placed, a tile for each prop.
void TestSceneDocumentWindow::mapOpensTheSameWithAndWithoutTheWindow()
{
    QVERIFY(openDockside());
    // Kept as text, because the window and the props in it are destroyed before the comparison.
    const QStringList withWindow = placedProps(shownScene());
    // Four props and the final row with the count.
    QCOMPARE(withWindow.size(), 5);
    MapView *view = m_window->getMapView();
    // The view works on the document's own map and not on a copy of it.
    QVERIFY(view && view->sceneMap() == shownScene()->sceneMap());
    for (PropInstance *prop : std::as_const(shownScene()->sceneMap()->propInstances())) {
        QVERIFY(mapTileOf(prop));
        QCOMPARE(view->tileFor(prop->uniqueId()), mapTileOf(prop));
        QCOMPARE(mapTileOf(prop)->scene(), view->mapScene());
    }
    int tiles = 0;
    // items() lists children too; tiles with a parent are skipped, so a tile counts once for the
    // object it stands for.
    for (QGraphicsItem *item : view->mapScene()->items())
        tiles += item->type() == MapView::TileType && !item->parentItem();
    // One tile for each prop and one for each actor. A tile drawn twice or left over from an
    // earlier map would raise the sum.
    QCOMPARE(tiles,
             shownScene()->sceneMap()->propInstances().size()
                 + sceneGroup(shownScene(), SceneDataKind::Actor)->rowCount());

    // The window goes; the same packs serve a scene document of its own.
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
    ProjectFileIndex *index = ProjectFileIndex::instance();
    // The index is one shared instance and outlives the window, so the entries that the window
    // made are cleared before the packs are listed by hand.
    index->clearFiles();
    const QList<std::pair<QString, QString>> packs {
        { "65f2a1c0643431a51c000101", m_work->path() + "/examples/base" },
        { "65f2a1c0643431a51c000102", story() },
    };
    // Does by hand what opening a pack in the window does: registers it and enters the files below
    // its data folder in the index.
    for (const auto &[id, root] : packs) {
        RegisterContentPack(ContentPackRegistry(), id, id, root + "/project.cpack.txt", root,
                            QString(), false, false, nullptr);
        QDirIterator it(root + "/data", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The folder is kept relative to the pack with its leading slash: a file in
            // data/scenes below the root gives "/data/scenes".
            const QString folder = QFileInfo(path).path().mid(root.size());
            index->addFile(ProjectFileIndex::fileKey(QFileInfo(path).fileName()), id, folder, path,
                           false, false);
        }
    }
    SceneDocument scene;
    // No window does this for a document of its own, so the editor's libraries are loaded before
    // the scene is opened.
    scene.editorLibraries()->load();
    QVERIFY(scene.openScene(index->getProjectFile("dockside.qvt")));
    QVERIFY(!scene.mapViewLink());
    // The lists agree on ids, places, turns and the count, although this document never had a
    // view.
    QCOMPARE(placedProps(&scene), withWindow);
}

// Regions and routes are the scene's data: without a map view nothing draws them and the
// scene keeps, edits and saves them; the view opened later draws each as it stands.
void TestSceneDocumentWindow::regionsAndRoutesOutliveTheMapView()
{
    QVERIFY(openDockside());
    // Counts the graphics items of one layer on the view open at the time of the call, so it works
    // for each new view but needs one to be open.
    const auto itemsOnMap = [this](int layer) {
        int count = 0;
        for (const QGraphicsItem *item : m_window->getMapView()->mapScene()->items())
            count += MapItemKeys::layer(item) == layer;
        return count;
    };
    RegionData *gone = shownScene()->mapObjects().addRegion(QVector3(4, 0, 2), nullptr, false);
    QVERIFY(CommandContext::sceneMapView(shownScene())->regionItems(gone->uniqueId()));
    // The example has no regions, so the seven items belong to the one just added.
    QCOMPARE(itemsOnMap(ruravor::MAPLAYER_REGIONS), 7);

    m_window->closeMapView();
    QVERIFY(!CommandContext::sceneMapView(shownScene()) && !m_window->getMapView());
    RegionData *kept = shownScene()->mapObjects().addRegion(QVector3(6, 0, 5), nullptr, false);
    kept->isCamera = true;
    kept->size = QVector3(2, 0, 3);
    // The far corner follows from position and size, so it is placed after the size is set. The
    // fields are written directly, and tellChanged then passes the change on.
    kept->placeFarCorner();
    kept->tellChanged();
    // This region was drawn on the view now closed, and removing it has to work without its items.
    shownScene()->mapObjects().removeRegion(gone);
    RouteData *route = shownScene()->mapObjects().addPatrolRoute(nullptr);
    // Nodes at x 1, 3 and 5; the first is removed below, which leaves 3 and 5.
    for (int x : { 1, 3, 5 })
        shownScene()->mapObjects().addPathNode(route, QVector3(x, 0, 7));
    QVERIFY(route && route->nodes.size() == 3);
    route->name = QStringLiteral("Rounds");
    route->tellChanged();
    shownScene()->mapObjects().removePathNode(route, 0);
    const std::unique_ptr<ruravor::SceneDef> saved(shownScene()->toSceneDef());
    QCOMPARE(saved->regions_size(), 1);
    // The saved width is the x of the size set above.
    QCOMPARE(saved->regions(0).position().width(), 2.0f);
    QCOMPARE(saved->patrolroutes_size(), 1);
    QCOMPARE(saved->patrolroutes(0).nodes_size(), 2);

    // The view is made in two steps, begun and then shown, as other tests here do after closing
    // one.
    m_window->beginMapView();
    m_window->showMapView(QString());
    MapView *view = m_window->getMapView();
    QVERIFY(view && CommandContext::sceneMapView(shownScene()) == view);
    // Seven again: the region removed without a view has left nothing behind, and the one added
    // meanwhile is drawn in full.
    QCOMPARE(itemsOnMap(ruravor::MAPLAYER_REGIONS), 7);
    const RegionItems *drawn = view->regionItems(kept->uniqueId());
    QVERIFY(drawn);
    // The icon stands at the far corner: position 6, 5 plus size 2, 3 gives 8, 8.
    QCOMPARE(drawn->iconItem->pos(), QPointF(MapView::gridToScene(8, 8)));
    // A camera region is drawn by its frame lines in place of the outline.
    QVERIFY(drawn->frameLines[0]->isVisible() && !drawn->outlineItem->isVisible());
    // Two items for each of the two nodes left, an icon and a line.
    QCOMPARE(itemsOnMap(ruravor::MAPLAYER_PATHS), 4);
    for (int i = 0; i < 2; ++i) {
        const RouteNodeItems *node = view->routeNodeItems(route->nodes.at(i)->uniqueId());
        QVERIFY(node);
        QCOMPARE(node->iconItem->pos(), QPointF(MapView::gridToScene(3 + 2 * i, 7)));
        // The hover text ends in the node's index. It reads 0 and 1 here, so the nodes were
        // renumbered when the first was removed.
        QCOMPARE(MapItemKeys::hoverText(node->iconItem), QStringLiteral("Rounds\n%1").arg(i));
    }
    // The first node's line starts where it stands; the next comes from it.
    QCOMPARE(view->routeNodeItems(route->nodes.at(0)->uniqueId())->linkLine->line().length(), 0.0);
    QCOMPARE(view->routeNodeItems(route->nodes.at(1)->uniqueId())->linkLine->line().p1(),
             QPointF(MapView::gridToScene(3, 7)));
}

// Crosses two conditions: whether a view was open during the edits and whether the added actor has
// an interaction. What the next view shows has to be the same either way.
void TestSceneDocumentWindow::actorsStandOnEachNewView_data()
{
    QTest::addColumn<bool>("viewOpen");
    QTest::addColumn<bool>("interactive");
    QTest::newRow("edited on the view") << true << false;
    QTest::newRow("edited on the view, interactive") << true << true;
    QTest::newRow("edited without a view") << false << false;
    QTest::newRow("edited without a view, interactive") << false << true;
}

// Actors are the scene's: whatever was done to them with or without the map view, each one
// stands on the view that opens next at its place, with the badge of an interactive actor and
// the hover text of its team, and again on a view opened after that one.
void TestSceneDocumentWindow::actorsStandOnEachNewView()
{
    QFETCH(bool, viewOpen);
    QFETCH(bool, interactive);
    QVERIFY(openDockside());
    if (!viewOpen)
        m_window->closeMapView();
    PropInstance *added = shownScene()->actors().addActor(
        QVector3(3, 0, 4), shownScene()->editorLibraries()->playerIcon(), nullptr, nullptr);
    PropInstance *gone = shownScene()->actors().addActor(
        QVector3(6, 0, 2), shownScene()->editorLibraries()->playerIcon(), nullptr, nullptr);
    QVERIFY(added && gone);
    // Read before the removal, after which the pointer must not be used.
    const int goneId = gone->uniqueId();
    shownScene()->actors().removeActor(gone);
    if (interactive) {
        // Asking for the mutable field is enough to create it: it counts as set from then on, even
        // with nothing in it. The appearance is then updated so that an open view shows the badge.
        added->instanceData()->mutable_interactionroot();
        shownScene()->actors().updateActorAppearance(added);
    }
    PropInstance *guard = shownScene()->actors().getActorAt(1);
    guard->setPosition(QVector3(7, 0, 3));
    // setPosition changes the actor alone; the model is told separately, so that a view can move
    // the tile.
    shownScene()->sceneModel()->placedObjectChanged(guard->uniqueId());
    NameChanges teams;
    // Maps the old team name to the new one. The second argument of the call below is an empty set
    // of changes.
    teams.renamed.insert(QStringLiteral("Guards"), QStringLiteral("Wardens"));
    shownScene()->names().followNameChanges(teams, NameChanges());

    // Fetches the view anew at each call, so it can be used after every change of view. A failed
    // check returns from this lambda and not from the test, which is why callers ask whether the
    // test has failed.
    const auto checkView = [&] {
        const MapView *view = m_window->getMapView();
        QVERIFY(view && CommandContext::sceneMapView(shownScene()) == view);
        // The two actors of the example and the added one; the removed one must not count.
        QCOMPARE(shownScene()->actors().actorCount(), 3);
        for (int row = 0; row < shownScene()->actors().actorCount(); ++row) {
            const PropInstance *actor = shownScene()->actors().getActorAt(row);
            const Tile *tile = view->tileFor(actor->uniqueId());
            QVERIFY(tile && tile->owner == actor);
            QVERIFY(tile->scene() == view->mapScene() && tile->isVisible());
            QVERIFY(tile->getPosition() == actor->position());
            // A badge that is missing and one that is hidden both count as no badge.
            const bool badged = tile->badgeItem() && tile->badgeItem()->isVisible();
            QCOMPARE(badged, actor->instanceData()->has_interactionroot());
        }
        // The team stands in the last line of the hover text.
        QCOMPARE(MapItemKeys::hoverText(view->tileFor(guard->uniqueId())).section('\n', -1),
                 QStringLiteral("Wardens"));
        QVERIFY(!view->tileFor(goneId));
        QCOMPARE(shownScene()->mapObjects().findMapItemByUniqueId(added->uniqueId()),
                 view->tileFor(added->uniqueId()));
        QCOMPARE(MapView::propInstanceOf(view->tileFor(added->uniqueId())), added);
    };
    if (!viewOpen) {
        m_window->beginMapView();
        m_window->showMapView(QString());
    }
    checkView();
    if (QTest::currentTestFailed())
        return;

    m_window->closeMapView();
    // The actor lives on without a view, but the lookup must not return a tile that was destroyed
    // with it.
    QVERIFY(!shownScene()->mapObjects().findMapItemByUniqueId(added->uniqueId()));
    // The badge goes with the interaction while no view shows it.
    added->instanceData()->clear_interactionroot();
    shownScene()->actors().updateActorAppearance(added);
    m_window->beginMapView();
    m_window->showMapView(QString());
    checkView();
    if (QTest::currentTestFailed())
        return;
    // This time the interaction comes back while the view is open, so the badge has to appear on a
    // tile already drawn.
    added->instanceData()->mutable_interactionroot();
    shownScene()->actors().updateActorAppearance(added);
    checkView();
}

// A save writes the scene and its map the same with the map view closed and open: what the
// scene's objects and the map's props hold, edited while no view showed them.
void TestSceneDocumentWindow::savedFilesDoNotDependOnTheView()
{
    QVERIFY(openDockside());
    const QByteArray storedMap = readFile(map());
    m_window->closeMapView();
    RouteData *route = shownScene()->mapObjects().addPatrolRoute(nullptr);
    for (int x : { 2, 4, 6 })
        shownScene()->mapObjects().addPathNode(route, QVector3(x, 0, 6));
    // Leaves the nodes at x 4 and 6, which move up to indexes 0 and 1.
    shownScene()->mapObjects().removePathNode(route, 0);
    shownScene()->mapObjects().addRegion(QVector3(4, 0, 2), nullptr, false);
    PropInstance *crate = shownScene()->sceneMap()->propInstances().first();
    crate->setPosition(QVector3(3, 0, 7));
    // The prop was moved directly, so the model is told of it, with no view open to show it.
    shownScene()->sceneModel()->placedObjectChanged(crate->uniqueId());
    QVERIFY(m_window->saveScene());
    const QByteArray sceneWithout = readFile(scene());
    const QByteArray mapWithout = readFile(map());
    // Shows that the moved prop reached the file. Without this, two saves that both left the map
    // alone would look equal and prove nothing.
    QVERIFY(mapWithout != storedMap);
    ruravor::SceneDef saved;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(sceneWithout.toStdString(), &saved));
    QCOMPARE(saved.patrolroutes_size(), 1);
    QCOMPARE(saved.patrolroutes(0).nodes_size(), 2);
    // The index follows the node's place after the removal; the old number would have been 2.
    QCOMPARE(saved.patrolroutes(0).nodes(1).index(), 1);

    m_window->beginMapView();
    m_window->showMapView(QString());
    QVERIFY(shownScene()->mapObjects().findMapItemByUniqueId(crate->uniqueId()));
    // Nothing was edited since the first save, so opening the view is the one thing that could
    // change the files.
    QVERIFY(m_window->saveScene());
    QCOMPARE(readFile(scene()), sceneWithout);
    QCOMPARE(readFile(map()), mapWithout);
}

// The window makes its map view when the scene shown says its map opened and drops it when
// the map closes; a scene opened after it leaves no view, tile or name of the first, and a
// scene the window does not show makes no view in it.
void TestSceneDocumentWindow::mapViewFollowsTheDocument()
{
    QVERIFY(openDockside());
    // These pointers become null when their object is destroyed, which lets the test check for
    // destruction and not just for a view out of sight.
    QPointer<SceneDocument> first = shownScene();
    QPointer<MapView> firstView = m_window->getMapView();
    QVERIFY(firstView && firstView->sceneDocument() == first);
    QCOMPARE(CommandContext::sceneMapView(first), firstView.data());
    QVERIFY(firstView->isVisible());
    QCOMPARE(m_window->getActiveSceneName(), QStringLiteral("dockside"));
    const auto *sceneLabel = firstView->findChild<QLabel *>(QStringLiteral("SceneNameTxt"));
    QVERIFY(sceneLabel);
    QCOMPARE(sceneLabel->text(), QStringLiteral("dockside"));

    // The map is closed through the document and not through the window, which has to notice it
    // and drop its view.
    first->closeSceneMap();
    // No events are processed in between, so the view must be gone by the time the call returns.
    QVERIFY(!firstView && !m_window->getMapView());
    QVERIFY(!first->mapViewLink());
    // The document keeps its map object, emptied, so asking for it is still valid after the close.
    QVERIFY(first->sceneMap()->propInstances().isEmpty());
    QVERIFY(openDockside());
    firstView = m_window->getMapView();
    QVERIFY(firstView && firstView->sceneDocument() == first);

    // The map opened again, in a scene document of its own.
    const ProjectFile mapFile = ProjectFileIndex::instance()->getProjectFile("dockside.qvm");
    QVERIFY(m_window->openMapWindow(mapFile.path, mapFile.packId, false));
    QPointer<SceneDocument> second = shownScene();
    QVERIFY(second && second != first);
    // The earlier document and its view are both destroyed, so nothing can go on drawing or
    // editing the first scene.
    QVERIFY(!first && !firstView);
    MapView *view = m_window->getMapView();
    QVERIFY(view && view->sceneDocument() == second);
    // Counts the views below the window, which would also find an old one that was hidden and not
    // deleted.
    QCOMPARE(m_window->findChildren<MapView *>().size(), 1);
    QCOMPARE(CommandContext::sceneMapView(second), view);
    for (PropInstance *prop : std::as_const(second->sceneMap()->propInstances())) {
        const Tile *tile = view->tileFor(prop->uniqueId());
        // The tile must belong to this document's prop and lie in this view, as tiles taken over
        // from the first scene would not.
        QVERIFY(tile && tile->owner == prop && tile->scene() == view->mapScene());
    }

    // A scene the window does not show opens its map with no view in the window.
    SceneDocument other;
    // This document is made outside the window, so it loads the editor's libraries itself.
    other.editorLibraries()->load();
    QVERIFY(other.openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    // The map is open in full; a missing view is a normal state and no failure.
    QVERIFY(other.hasMap() && !other.mapViewLink());
    QCOMPARE(m_window->getMapView(), view);
    QCOMPARE(m_window->findChildren<MapView *>().size(), 1);
    other.closeSceneMap();
    // Closing that map must not reach the window's view, although both documents have the same map
    // file open.
    QCOMPARE(m_window->getMapView(), view);
}

QTEST_MAIN(TestSceneDocumentWindow)
#include "tst_scenedocumentwindow.moc"
