#include "contentfile.h"
#include "contentpackregistry.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenefixture.h"
#include "scenelighting.h"
#include "scenewindow.h"
#include "testfiles.h"
#include "triggermodel.h"
#include "zip/unzip.h"

#include <google/protobuf/util/message_differencer.h>

#include <QStandardItem>
#include <QtTest>

namespace {

// A scene with every field the writer sets, in the writer's own form, so that a load and a
// save must give it back byte for byte.
ruravor::SceneDef richScene()
{
    ruravor::SceneDef scene;
    ruravor::TsTriggerDef *trigger = scene.add_triggers();
    trigger->set_name("Door opens");
    trigger->set_isactive(true);
    trigger->set_is_oneshot(false);
    trigger->set_comment("keep me");
    trigger->mutable_idref()->set_id("00112233445566778899aabb");
    trigger->add_localvariables()->set_int_value(3);
    trigger->mutable_events();
    trigger->mutable_conditions();
    ruravor::TsCall *call = trigger->mutable_actions()->add_ops();
    call->set_functionname("Call From A Newer Library");
    call->add_args()->set_string_value("kept");
    call->add_args()->set_int_value(2);
    trigger->mutable_elseactions();
    ruravor::TsVariant *variable = scene.add_variables();
    variable->mutable_variableref_value()->set_name("alarm");
    variable->mutable_variableref_value()->set_scope(
        ruravor::TsVariableScope(ruravor::TsVariableScope_descriptor()->value(0)->number()));
    variable->set_int_value(1);
    scene.add_mapevents("Siren");
    scene.add_mapevents("");
    scene.add_sensetags("quiet");
    ruravor::SceneGoal *goal = scene.add_goals();
    goal->set_name("Escape");
    goal->set_type(ruravor::GoalType(ruravor::GoalType_descriptor()->value(0)->number()));
    goal->set_status(ruravor::GoalStatus(ruravor::GoalStatus_descriptor()->value(0)->number()));
    scene.mutable_worldmaplocation()->set_filename("world.png");
    scene.mutable_worldmaplocation()->mutable_location()->set_x(12);
    scene.mutable_worldmaplocation()->mutable_location()->set_y(-3);
    scene.set_mapname("harbour");
    scene.set_parentstory("story-7");
    scene.set_scene_title("Dockside");
    scene.set_scene_subtitle("Night");
    scene.set_scene_synopsis("Get out.");
    scene.set_scene_image("dock.png");
    scene.set_scene_continue_button_skip(true);
    scene.set_scene_restore_runner_health(false);
    scene.mutable_directional_light_dir()->set_x(0.25f);
    scene.mutable_directional_light_dir()->set_y(-1);
    scene.mutable_directional_light_dir()->set_z(0.5f);
    ruravor::ColorValue *light = scene.mutable_directional_light_color();
    light->set_r(1);
    light->set_g(0);
    light->set_b(0);
    light->set_a(float(QColor(0, 0, 0, 128).alphaF()));
    ruravor::ColorValue *ambient = scene.mutable_ambient_light_color();
    ambient->set_r(0);
    ambient->set_g(1);
    ambient->set_b(0);
    scene.set_allow_drawn_weapons(true);
    for (const char *team : { "Crew", "Cops" }) {
        ruravor::TeamAffiliation *entry = scene.add_team_affiliations();
        entry->set_team_name(team);
        entry->add_affiliation(0);
        entry->add_affiliation(1);
    }
    scene.add_scene_disguises()->set_id("coat");
    scene.add_scene_dimensions()->set_dimension_name("Default");
    scene.set_ambience_template("rain");
    scene.set_show_hiring_screen_on_scene_load(true);
    scene.mutable_scene_hiring_prerequisites()->set_prereq_description("two runners");
    scene.mutable_scene_hiring_prerequisites()->mutable_prereq_conditions();
    scene.set_hiring_slot_count(2);
    scene.set_hiring_minimum_karma(1);
    scene.set_hiring_maximum_karma(9);
    scene.add_hire_from_content_pack("other");
    scene.mutable_character_roster();
    scene.mutable_roster_overrides();
    scene.set_use_hiring_cost_warning(true);
    scene.set_hiring_average_cost(300);
    scene.set_override_hiring_average_cost(true);
    scene.set_show_equip_screen_on_scene_load(false);
    scene.set_is_persistant(true);
    scene.set_is_persistant_has_value(true);
    scene.set_can_move_outside_camera_regions(false);
    scene.set_can_start_before_triggers(true);
    scene.set_can_use_team_advancement(false);
    return scene;
}

QString differences(const google::protobuf::Message &a, const google::protobuf::Message &b)
{
    google::protobuf::util::MessageDifferencer differ;
    std::string report;
    differ.ReportDifferencesToString(&report);
    differ.Compare(a, b);
    return QString::fromStdString(report);
}

} // namespace

class TestSceneDocumentFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unchangedSceneSavesByteForByte();
    void binaryPackWritesOnlyTheBinaryTwin();
    void failedSaveKeepsTheFileAndTheFlag();
    void saveOutsideTheScenesFolderIsRefused();
    void missingMapLeavesANewScene();
    void missingActorDefinitionRefusesTheScene();
    void loadDefaultsAndRepairs();
    void sceneTagMadeByAnActorIsSaved();
    void zippedSceneOpensFromTheDialogRecord();

private:
    QString root() const { return m_work->path() + QLatin1String("/Pack"); }
    QString scenePath(const char *suffix = ".txt") const
    {
        return root() + QLatin1String("/data/scenes/dockside.qvt") + QLatin1String(suffix);
    }
    // Writes the scene (and the map it names) into the pack and indexes the pack.
    void writeScene(const ruravor::SceneDef &scene, bool binary = false);
    bool open();

    QScopedPointer<QTemporaryDir> m_work;
    SceneTestContext m_context;
    SceneTestReporter m_reporter;
    QScopedPointer<SceneDocument> m_scene;
};

void TestSceneDocumentFile::init()
{
    m_work.reset(new QTemporaryDir);
    m_context.packId = QStringLiteral("pack");
    m_context.packPath = root();
    m_context.refreshes = 0;
    m_reporter = SceneTestReporter();
    EditorContext::setInstance(&m_context);
    Reporter::setInstance(&m_reporter);
    writeFile(root() + "/project.cpack.txt", "project_id: \"pack\"\n");
    writeFile(root() + "/data/maps/harbour.qvm.txt", "");
    m_scene.reset(new SceneDocument);
}

void TestSceneDocumentFile::cleanup()
{
    m_scene.reset();
    EditorContext::setInstance(nullptr);
    Reporter::setInstance(nullptr);
    ClearContentPackRegistry(ContentPackRegistry());
    ProjectFileIndex::instance()->clearFiles();
}

void TestSceneDocumentFile::writeScene(const ruravor::SceneDef &scene, bool binary)
{
    if (binary)
        writeFile(scenePath(".bytes"), QByteArray::fromStdString(scene.SerializeAsString()));
    else
        writeFile(scenePath(), sceneTextOf(scene));
    registerScenePack("pack", root(), binary);
}

bool TestSceneDocumentFile::open()
{
    return m_scene->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt"));
}

void TestSceneDocumentFile::unchangedSceneSavesByteForByte()
{
    const ruravor::SceneDef source = richScene();
    writeScene(source);
    QVERIFY(open());

    QCOMPARE(m_scene->sceneName, QStringLiteral("dockside"));
    QCOMPARE(m_scene->parentStory, QStringLiteral("story-7"));
    QVERIFY(!m_scene->neverSaved);
    QCOMPARE(m_scene->triggersGroup->child(0)->text(), QStringLiteral("Door opens"));
    QCOMPARE(m_scene->eventsGroup->rowCount(), 2);
    QCOMPARE(m_scene->hasTag("quiet"), QStringLiteral("quiet"));
    QCOMPARE(m_reporter.progressLabel, QStringLiteral("Loading Scene Data..."));
    QVERIFY(!m_reporter.progressCancelable);
    QCOMPARE(m_reporter.lastProgress, SceneDocument::loadProgressMaximum(source));
    // The unknown call is named once and kept.
    QCOMPARE(m_reporter.boxes.size(), 1);
    QVERIFY(m_reporter.boxes.first().contains("Call From A Newer Library"));

    std::unique_ptr<ruravor::SceneDef> rebuilt(m_scene->toSceneDef());
    QCOMPARE(differences(*rebuilt, source), QString());

    const QByteArray before = readFile(scenePath());
    for (int pass = 0; pass < 2; ++pass) {
        SceneWindow::setModified();
        QVERIFY(m_scene->writeSceneFile(m_scene->sceneName, true, false));
        QCOMPARE(readFile(scenePath()), before);
        QVERIFY(!SceneWindow::isModified());
    }
    QVERIFY(!QFile::exists(scenePath(".bytes")));
}

void TestSceneDocumentFile::binaryPackWritesOnlyTheBinaryTwin()
{
    const ruravor::SceneDef source = richScene();
    writeScene(source, true);
    writeFile(scenePath(), "old text twin");
    QVERIFY(open());
    QVERIFY(m_scene->writeSceneFile(m_scene->sceneName, false, false));
    ruravor::SceneDef saved;
    QVERIFY(saved.ParseFromString(readFile(scenePath(".bytes")).toStdString()));
    QCOMPARE(differences(saved, source), QString());
    QCOMPARE(readFile(scenePath()), QByteArray("old text twin"));
}

void TestSceneDocumentFile::failedSaveKeepsTheFileAndTheFlag()
{
    writeScene(richScene());
    QVERIFY(open());
    m_scene->sceneTitle = QStringLiteral("Changed");
    SceneWindow::setModified();
    // A folder where the new file must go: the rename over it fails.
    QDir().mkpath(root() + "/data/scenes/blocked.qvt.txt/inside");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error saving scene!"));
    QVERIFY(!m_scene->writeSceneFile(QStringLiteral("blocked"), true, false));
    QVERIFY(SceneWindow::isModified());
    QVERIFY(QFileInfo(root() + "/data/scenes/blocked.qvt.txt").isDir());
    QCOMPARE(fileTree(root() + "/data/scenes"),
             QStringList({ "blocked.qvt.txt", "blocked.qvt.txt/inside", "dockside.qvt.txt" }));
}

void TestSceneDocumentFile::saveOutsideTheScenesFolderIsRefused()
{
    writeScene(richScene());
    QVERIFY(open());
    m_scene->scenesFolder = m_work->path() + QLatin1String("/elsewhere");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error saving scene!"));
    QVERIFY(!m_scene->writeSceneFile(m_scene->sceneName, true, false));
    QVERIFY(!QFile::exists(m_scene->scenesFolder));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error saving scene!"));
    m_scene->scenesFolder = root() + QLatin1String("/data/scenes");
    QVERIFY(!m_scene->writeSceneFile(QStringLiteral("../dockside"), true, false));
}

void TestSceneDocumentFile::missingMapLeavesANewScene()
{
    ruravor::SceneDef scene = richScene();
    scene.set_mapname("nowhere");
    writeScene(scene);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot find project file"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FAILED TO LOAD MAP"));
    QVERIFY(!open());
    QVERIFY(m_scene->neverSaved);
    QCOMPARE(m_scene->sceneName, QStringLiteral("New Scene"));
    QCOMPARE(m_scene->scenesFolder, root() + QLatin1String("/data/scenes"));
    QCOMPARE(m_scene->triggersGroup->rowCount(), 0);
    QVERIFY(!SceneWindow::isModified());
}

void TestSceneDocumentFile::missingActorDefinitionRefusesTheScene()
{
    writeScene(richScene());
    QVERIFY(open());
    ruravor::SceneDef withActor = richScene();
    withActor.set_scene_title("With an actor");
    ruravor::PropInstance *actor = withActor.add_characters();
    actor->set_name("guard");
    actor->mutable_gridpoint();
    actor->set_orientation(
        ruravor::Orientation(ruravor::Orientation_descriptor()->value(0)->number()));
    actor->mutable_character_instance()->set_pc_spawn_number(0);
    m_reporter.boxes.clear();

    QVERIFY(!m_scene->loadScene(&withActor, scenePath()));
    QCOMPARE(m_reporter.boxes.size(), 1);
    QVERIFY(m_reporter.boxes.first().contains("system_spawner_playerSpawner.pb"));
    QCOMPARE(m_scene->sceneTitle, QStringLiteral("Dockside"));
    QCOMPARE(m_scene->triggersGroup->rowCount(), 1);
}

void TestSceneDocumentFile::loadDefaultsAndRepairs()
{
    ruravor::SceneDef scene;
    scene.set_mapname("harbour");
    scene.add_triggers()->set_name("a");
    scene.add_triggers()->set_name("b");
    scene.mutable_ambient_light_color()->set_r(0.999f);
    scene.mutable_ambient_light_color()->set_g(0.5f);
    scene.mutable_ambient_light_color()->set_b(0);
    ruravor::TeamAffiliation *crew = scene.add_team_affiliations();
    crew->set_team_name("Crew");
    crew->add_affiliation(0);
    crew->add_affiliation(1);
    crew->add_affiliation(1); // one too many
    ruravor::TeamAffiliation *cops = scene.add_team_affiliations();
    cops->set_team_name("Cops"); // none at all
    scene.add_scene_dimensions()->set_dimension_name("North");
    scene.add_scene_dimensions()->set_dimension_name("default");
    writeScene(scene);
    QVERIFY(open());

    QCOMPARE(m_reporter.progressMaximum, 18 + 2 + 2);
    QCOMPARE(m_scene->sceneTitle, QStringLiteral("New Scene"));
    QCOMPARE(m_scene->lighting->directionX, 0.0f);
    QCOMPARE(m_scene->lighting->directionZ, -1.0f);
    QCOMPARE(m_scene->lighting->lightColor, QColor(255, 255, 255, 255));
    QCOMPARE(m_scene->lighting->ambientColor, QColor(254, 127, 0, 255));
    QCOMPARE(m_scene->teamRelations.relationRows, QList<QList<int>>({ { 0, 1 }, { 0, 0 } }));
    QCOMPARE(m_scene->scriptTypes.value("FactionList").presets(1).name(), std::string("Cops"));
    QStringList dimensions;
    for (const ruravor::DimensionInformation *dimension : m_scene->dimensions)
        dimensions.append(QString::fromStdString(dimension->dimension_name()));
    QCOMPARE(dimensions, QStringList({ "Default", "North", "default" }));

    std::unique_ptr<ruravor::SceneDef> saved(m_scene->toSceneDef());
    QCOMPARE(saved->team_affiliations(0).affiliation_size(), 2);
    QVERIFY(!saved->ambient_light_color().has_a());
}

void TestSceneDocumentFile::sceneTagMadeByAnActorIsSaved()
{
    QStandardItem actorRow("actor");
    m_scene->updateTagRefs({}, { "hidden", "guard" }, nullptr, &actorRow, QString());
    m_scene->updateTagRefs({}, { "guard", "quiet" }, nullptr, m_scene->sceneItem, QString());
    std::unique_ptr<ruravor::SceneDef> saved(m_scene->toSceneDef());
    QCOMPARE(saved->sensetags_size(), 2);
    QCOMPARE(saved->sensetags(0), std::string("guard"));
    QCOMPARE(saved->sensetags(1), std::string("quiet"));
}

void TestSceneDocumentFile::zippedSceneOpensFromTheDialogRecord()
{
    const QString archive = m_work->path() + "/Zipped.zip";
    QVERIFY(writeArchive(archive,
                         { { "data/scenes/dockside.qvt.bytes", binaryOf(richScene()) },
                           { "data/maps/harbour.qvm.bytes", QByteArray() } }));
    auto *zip = new UnZip;
    QCOMPARE(zip->openArchive(archive), UnZip::Ok);
    RegisterContentPack(ContentPackRegistry(), "zipped", "Zipped", archive + "/project.cpack.bytes",
                        archive, QString(), true, true, zip);
    ProjectFile record;
    record.packId = "zipped";
    record.folder = "/data/scenes";
    record.path = archive + "/data/scenes/dockside.qvt.bytes";
    record.binary = true;
    record.zipped = true;
    // Without a window the map step only checks a plain file: give it one.
    writeFile(root() + "/data/maps/harbour.qvm.txt", "");
    registerScenePack("pack", root(), false);

    QVERIFY(m_scene->openChosenScene(record));
    QCOMPARE(m_scene->sceneName, QStringLiteral("dockside"));
    QCOMPARE(m_scene->sceneTitle, QStringLiteral("Dockside"));

    ProjectFile missing = record;
    missing.zipped = false;
    DialogScript script({ DialogScript::press("OK") });
    QVERIFY(!m_scene->openChosenScene(missing));
    QCOMPARE(script.shown(), 1);
    QVERIFY(script.texts().first().startsWith("Scene Editor: Cannot read file"));
}

QTEST_MAIN(TestSceneDocumentFile)
#include "tst_scenedocumentfile.moc"
