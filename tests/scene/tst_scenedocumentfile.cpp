/*
 * Runs scenes through a round trip: a test builds a SceneDef message, writes it as text or binary
 * into a temporary pack, opens it into a SceneDocument, and checks the models, the message
 * toSceneDef() rebuilds or the files a save leaves. init() makes a fresh pack folder, document and
 * reporter, and cleanup() empties the process-wide registry, index and singletons that tests would
 * otherwise share. writeScene() comes before open(), which looks the scene up in the project file
 * index. Saves go through DocumentController with scripted answers, so a test can check both the
 * question asked and what the answer did to the disk.
 */
#include "appfixtures.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "documentcontrollerchecks.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "regiondata.h"
#include "ruravor.pb.h"
#include "scenecontentsmodel.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenefixture.h"
#include "scenelighting.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "scenetreeview.h"
#include "scenewindow.h"
#include "testfiles.h"
#include "triggerdata.h"
#include "triggermodel.h"
#include "triggerviews.h"
#include "zip/unzip.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <limits>

#include <QScopeGuard>
#include <QStandardItem>
#include <QUndoStack>
#include <QtTest>

namespace {

// Returns an empty string for equal messages, so comparing with QString() both tests equality and
// prints the differing fields on failure. Repeated fields are compared in order, and a field set
// to its default value differs from one left unset where the field tracks presence.
QString differences(const google::protobuf::Message &a, const google::protobuf::Message &b)
{
    google::protobuf::util::MessageDifferencer differ;
    std::string report;
    // The string has to be attached before Compare, which fills it. The result of Compare is
    // dropped because an empty report says the same.
    differ.ReportDifferencesToString(&report);
    differ.Compare(a, b);
    return QString::fromStdString(report);
}

} // namespace

// Qt Test calls each private slot as a test, except init and cleanup, which it runs around each
// test function and data row, and the slot ending in _data, which supplies rows to its namesake.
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
    void outOfRangeNumbersSaturate();
    void sceneTagMadeByAnActorIsSaved();
    void actorsSaveInTheModelsOrder();
    void mapSavedWideEnoughForItsOwnActors();
    void zippedSceneOpensFromTheDialogRecord();
    void openedCallsMatchCopiedCalls();
    void libraryDefaultsNestingTheirCallStayUnset();
    void saveQuestionsGoToTheController_data();
    void saveQuestionsGoToTheController();
    void deleteIsAskedOfTheHost();

private:
    // Depends on m_work, so it may be called only once init() has made the temporary folder.
    QString root() const { return m_work->path() + QLatin1String("/Pack"); }
    // The suffix picks the twin: ".txt" is the text form and ".bytes" the binary form of the same
    // scene, side by side in one folder.
    QString scenePath(const char *suffix = ".txt") const
    {
        return root() + QLatin1String("/data/scenes/dockside.qvt") + QLatin1String(suffix);
    }
    // Writes the scene (and the map it names) into the pack and indexes the pack.
    void writeScene(const ruravor::SceneDef &scene, bool binary = false);
    // Opens the scene that writeScene() put on disk and returns false when the document refuses
    // it.
    bool open();
    // Saves the scene through the document controller, its questions answered by the test.
    bool save(const QString &asked = QString(), QStringList *questions = nullptr,
              bool replace = false);
    // Actors drawn with a player icon of the test's own, so that a scene with actors opens.
    void usePlayerIcon();

    // Owns the folder that holds the pack. Replacing the pointer in init() deletes the folder of
    // the test before.
    QScopedPointer<QTemporaryDir> m_work;
    // Installed by address as the EditorContext instance, so it has to stay in place until
    // cleanup() removes it.
    SceneTestContext m_context;
    SceneTestReporter m_reporter;
    // Declared after the context and reporter, so even without cleanup() it would be destroyed
    // before them.
    QScopedPointer<SceneDocument> m_scene;
    // The load's progress reports, as done/total.
    QStringList m_progress;
};

void TestSceneDocumentFile::init()
{
    // Comes first, because root() and the paths built from it below read the new folder.
    m_work.reset(new QTemporaryDir);
    m_context.packId = QStringLiteral("pack");
    m_context.packPath = root();
    m_context.refreshes = 0;
    // A new reporter drops the boxes of the test before, which lets tests compare box counts with
    // fixed numbers.
    m_reporter = SceneTestReporter();
    EditorContext::setInstance(&m_context);
    Reporter::setInstance(&m_reporter);
    // A whole project file: the controller reads it to know whether the pack may be written.
    writeFile(root() + "/project.cpack.txt",
              "project_id: \"pack\"\nproject_name: \"Pack\"\nproject_version: \"1\"\n");
    // The map named harbour must exist for a scene naming it to open. An empty file is a valid
    // text-format message with no field set, so the map starts with no cells of its own.
    writeFile(root() + "/data/maps/harbour.qvm.txt", "");
    // Made after the context and reporter are installed and destroyed in cleanup() before they are
    // removed, so it has both for its whole life.
    m_scene.reset(new SceneDocument(nullptr, { m_context.packId, m_context.packPath }));
    m_progress.clear();
    // The callback writes to a member of this fixture, and the document holding it is reset in
    // cleanup() while the fixture still lives.
    m_scene->setLoadProgress([this](int done, int total) {
        m_progress.append(QStringLiteral("%1/%2").arg(done).arg(total));
    });
}

// Undoes init() in dependency order: the document first, then the instances it may use, then the
// shared registry and index.
void TestSceneDocumentFile::cleanup()
{
    m_scene.reset();
    EditorContext::setInstance(nullptr);
    Reporter::setInstance(nullptr);
    // The registry and the index outlive a test, but their entries name a temporary folder that
    // the next init() deletes. Entries left behind could lead a later test to files that are gone.
    ClearContentPackRegistry(ContentPackRegistry());
    ProjectFileIndex::instance()->clearFiles();
}

// Writes one twin only, binary or text, and registers the pack with the same flag so that the
// index and the file on disk agree on the form.
void TestSceneDocumentFile::writeScene(const ruravor::SceneDef &scene, bool binary)
{
    if (binary)
        writeFile(scenePath(".bytes"), QByteArray::fromStdString(scene.SerializeAsString()));
    else
        writeFile(scenePath(), sceneTextOf(scene));
    // Runs after the write, so the scene file is already there when the pack is indexed.
    registerScenePack("pack", root(), binary);
}

bool TestSceneDocumentFile::open()
{
    // The name carries neither .txt nor .bytes, so the same call serves text and binary packs.
    return m_scene->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt"));
}

// An empty path saves the scene where it lies; any other path is a save as. A caller that passes a
// question list expects to look at the questions itself; without one, a failed save logs them,
// which explains the failing check.
bool TestSceneDocumentFile::save(const QString &asked, QStringList *questions, bool replace)
{
    // Has to live until the controller returns, since its answers are what the controller gets
    // during the save.
    ScriptedQuestionsInPlace scripted;
    // With false, the default, the question about replacing a twin is answered with a cancel.
    scripted->replace = replace;
    DocumentController *controller = DocumentController::instance();
    const bool saved = asked.isEmpty() ? controller->save(m_scene.data())
                                       : controller->saveAs(m_scene.data(), asked);
    // The list is overwritten, not added to, so a list used for two saves holds the questions of
    // the last one.
    if (questions)
        *questions = scripted->asked;
    else if (!saved)
        qWarning().noquote() << "not saved:" << scripted->asked.join(QLatin1String("; "));
    return saved;
}

// Call this before opening a scene with actors: without the icon the actor's definition cannot be
// found and the whole scene is refused, as missingActorDefinitionRefusesTheScene() shows. The
// library takes ownership of the definition.
void TestSceneDocumentFile::usePlayerIcon()
{
    auto icon = std::make_unique<ruravor::PropDef>();
    icon->set_ui_name("Player");
    icon->add_views()->mutable_texture()->set_filename("player.png");
    m_scene->editorLibraries()->setPlayerIcon(std::move(icon));
}

// Guards against a save that rewrites what the user never touched: the load must keep enough of
// the source for the text to come out identical.
void TestSceneDocumentFile::unchangedSceneSavesByteForByte()
{
    const ruravor::SceneDef source = richScene();
    writeScene(source);
    QVERIFY(open());

    QCOMPARE(m_scene->sceneName(), QStringLiteral("dockside"));
    QCOMPARE(m_scene->sceneModel()->settings().parentStory, QStringLiteral("story-7"));
    QVERIFY(!m_scene->filePath().isEmpty());
    QCOMPARE(sceneGroup(m_scene.data(), SceneDataKind::Trigger)->child(0)->text(),
             QStringLiteral("Door opens"));
    QCOMPARE(sceneGroup(m_scene.data(), SceneDataKind::Event)->rowCount(), 2);
    // hasTag gives back the tag's text and not a flag, hence the comparison with a string.
    QCOMPARE(m_scene->names().hasTag("quiet"), QStringLiteral("quiet"));
    // The progress starts empty and ends full.
    const int total = SceneDocument::loadProgressMaximum(source);
    // Two reports are the least that can show both ends; with one, first() and last() would be the
    // same entry.
    QVERIFY(m_progress.size() >= 2);
    QCOMPARE(m_progress.first(), QStringLiteral("0/%1").arg(total));
    // One arg() call replaces both %1 markers, so a total of 22 would give "22/22".
    QCOMPARE(m_progress.last(), QStringLiteral("%1/%1").arg(total));
    // The unknown call is named once and kept.
    QCOMPARE(m_reporter.boxes.size(), 1);
    QVERIFY(m_reporter.boxes.first().contains("Call From A Newer Library"));

    // toSceneDef() hands over a new message that the caller must delete, so it goes straight into
    // a unique_ptr.
    std::unique_ptr<ruravor::SceneDef> rebuilt(m_scene->toSceneDef());
    QCOMPARE(differences(*rebuilt, source), QString());

    const QByteArray before = readFile(scenePath());
    // The second pass saves from the state the first one left, so a save that changed the document
    // or its path would show here.
    for (int pass = 0; pass < 2; ++pass) {
        QVERIFY(save());
        QCOMPARE(readFile(scenePath()), before);
        QVERIFY(!m_scene->isModified());
    }
    // A text pack must not gain a binary twin as a side effect of saving.
    QVERIFY(!QFile::exists(scenePath(".bytes")));
}

// Follows both answers to the twin question: a cancel must leave both files untouched, and a
// replace must leave only the binary one.
void TestSceneDocumentFile::binaryPackWritesOnlyTheBinaryTwin()
{
    const ruravor::SceneDef source = richScene();
    writeScene(source, true);
    // A binary pack reads its project file as binary too.
    ruravor::ProjectDef project;
    project.set_project_id("pack");
    project.set_project_name("Pack");
    project.set_project_version("1");
    writeFile(root() + "/project.cpack.txt",
              QByteArray::fromStdString(project.SerializeAsString()));
    // This is not text a scene could be parsed from, so reading it in place of the binary twin
    // could not give the scene checked below.
    writeFile(scenePath(), "old text twin");
    QVERIFY(open());
    // Taken after opening and before the first save, so it shows whether the cancelled save
    // touched the file.
    const QByteArray binaryBefore = readFile(scenePath(".bytes"));
    // The text twin builds to the same output: asked about, and Cancel writes neither.
    QStringList asked;
    QVERIFY(!save(QString(), &asked));
    QCOMPARE(asked, QStringList { "replace" });
    QCOMPARE(readFile(scenePath(".bytes")), binaryBefore);
    QCOMPARE(readFile(scenePath()), QByteArray("old text twin"));
    // Replace writes the binary form alone, and the twin it replaces goes.
    QVERIFY(save(QString(), &asked, true));
    ruravor::SceneDef saved;
    QVERIFY(saved.ParseFromString(readFile(scenePath(".bytes")).toStdString()));
    // Compares parsed messages and not bytes, since protobuf does not promise one fixed binary
    // encoding for equal messages.
    QCOMPARE(differences(saved, source), QString());
    QVERIFY(!QFile::exists(scenePath()));
}

// A failed save must be without effect: the old file, the scene's name and the modified flag stay,
// so the edit can still be saved elsewhere.
void TestSceneDocumentFile::failedSaveKeepsTheFileAndTheFlag()
{
    writeScene(richScene());
    QVERIFY(open());
    // The edit raises the modified flag; without it, the check after the failure could not tell a
    // kept flag from one never set.
    editSceneSettings(m_scene.get(), [](SceneSettings &settings) {
        settings.sceneTitle = QStringLiteral("Changed");
    });
    QVERIFY(m_scene->isModified());
    // A folder where the new file must go: the rename over it fails.
    const QString blocked = root() + "/data/scenes/blocked.qvt.txt";
    // The folder gets a child because an empty folder could be removed to make room for the file,
    // while one with content cannot.
    QDir().mkpath(blocked + "/inside");
    QStringList asked;
    QVERIFY(!save(blocked, &asked));
    // The one failure box names the file as it lies on disk.
    QCOMPARE(asked, QStringList { "failed: " + blocked });
    QVERIFY(m_scene->isModified());
    // A save as takes over the new name only on success; after this failure the scene is still
    // dockside, not blocked.
    QCOMPARE(m_scene->sceneName(), QStringLiteral("dockside"));
    QVERIFY(QFileInfo(blocked).isDir());
    // The full listing also catches a temporary file that the failed save left behind.
    QCOMPARE(fileTree(root() + "/data/scenes"),
             QStringList({ "blocked.qvt.txt", "blocked.qvt.txt/inside", "dockside.qvt.txt" }));
}

// Tries both ways out of the scenes folder: a plain save of a scene that already lies outside, and
// a save as to a path outside.
void TestSceneDocumentFile::saveOutsideTheScenesFolderIsRefused()
{
    writeScene(richScene());
    const QByteArray before = readFile(scenePath());
    // A scene opened from a file outside its pack's scenes folder.
    const QString outside = m_work->path() + QLatin1String("/elsewhere/dockside.qvt.txt");
    writeFile(outside, before);
    // The record is made by hand and not looked up, because the index would lead to the dockside
    // scene inside the pack.
    QVERIFY(m_scene->openScene(ProjectFile { QStringLiteral("pack"), QString(), outside }));
    // The scenes folder follows the opened file, so the refusal below has to come from a
    // comparison with the pack's own folder, not with this one.
    QCOMPARE(m_scene->scenesFolder(), m_work->path() + QLatin1String("/elsewhere"));
    QStringList asked;
    QVERIFY(!save(QString(), &asked));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith("refused: Save Scene: Error saving scene!"),
             qPrintable(asked.first()));
    QCOMPARE(fileTree(m_scene->scenesFolder()), QStringList { "dockside.qvt.txt" });
    QCOMPARE(readFile(outside), before);
    // A save as outside the scenes folder is refused the same way.
    QVERIFY(!save(root() + "/data/dockside.qvt.txt", &asked));
    QVERIFY2(asked.value(0).startsWith("refused: Save Scene: Error saving scene!"),
             qPrintable(asked.join('\n')));
    QCOMPARE(readFile(scenePath()), before);
    QVERIFY(!QFile::exists(root() + "/data/dockside.qvt.txt"));
}

// A scene whose map is missing must not be left half loaded: the document ends up as a new,
// unnamed one with no triggers and a clean undo stack.
void TestSceneDocumentFile::missingMapLeavesANewScene()
{
    ruravor::SceneDef scene = richScene();
    scene.set_mapname("nowhere");
    writeScene(scene);
    // Both expectations must be set before open(). Qt Test also fails the test if an announced
    // message never comes, so these two lines check that the warnings are given.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot find project file"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FAILED TO LOAD MAP"));
    QVERIFY(!open());
    QVERIFY(m_scene->filePath().isEmpty());
    QCOMPARE(m_scene->sceneName(), QStringLiteral("New Scene"));
    QCOMPARE(m_scene->scenesFolder(), root() + QLatin1String("/data/scenes"));
    QCOMPARE(sceneGroup(m_scene.data(), SceneDataKind::Trigger)->rowCount(), 0);
    QVERIFY(m_scene->undoStack()->isClean());
}

// Unlike a missing map, which leaves a new scene, a missing actor definition must leave the scene
// already open as it was.
void TestSceneDocumentFile::missingActorDefinitionRefusesTheScene()
{
    writeScene(richScene());
    // A good scene is opened first so that the refused load has something to lose.
    QVERIFY(open());
    ruravor::SceneDef withActor = richScene();
    withActor.set_scene_title("With an actor");
    ruravor::PropInstance *actor = withActor.add_characters();
    actor->set_name("guard");
    // Called for its side effect: asking for the mutable submessage makes it present, with its
    // coordinates at their defaults.
    actor->mutable_gridpoint();
    // Takes the first value the enum declares from its descriptor, which is sure to be valid
    // without naming one here.
    actor->set_orientation(
        ruravor::Orientation(ruravor::Orientation_descriptor()->value(0)->number()));
    actor->mutable_character_instance()->set_pc_spawn_number(0);
    // Opening the rich scene already reported its unknown call; clearing that leaves only the box
    // of the refused load to count.
    m_reporter.boxes.clear();

    QVERIFY(!m_scene->loadScene(&withActor, scenePath()));
    QCOMPARE(m_reporter.boxes.size(), 1);
    QVERIFY(m_reporter.boxes.first().contains("system_spawner_playerSpawner.pb"));
    // The refused message was titled "With an actor", so the old title proves that its settings
    // were not applied before the actor failed.
    QCOMPARE(m_scene->sceneModel()->settings().sceneTitle, QStringLiteral("Dockside"));
    QCOMPARE(sceneGroup(m_scene.data(), SceneDataKind::Trigger)->rowCount(), 1);
}

// Loads a sparse scene with uneven team rows and checks what is filled in, what is trimmed, and
// which of those changes reach the saved message.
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
    // With two teams a row should hold two relations. The three given here, 0, 1, 1, are cut to 0,
    // 1, and the empty row of the second team is filled up to 0, 0.
    crew->add_affiliation(0);
    crew->add_affiliation(1);
    crew->add_affiliation(1); // one too many
    ruravor::TeamAffiliation *cops = scene.add_team_affiliations();
    cops->set_team_name("Cops"); // none at all
    scene.add_scene_dimensions()->set_dimension_name("North");
    scene.add_scene_dimensions()->set_dimension_name("default");
    writeScene(scene);
    QVERIFY(open());

    QCOMPARE(m_progress.last(), QStringLiteral("22/22")); // 18 + 2 + 2
    QCOMPARE(m_scene->sceneModel()->settings().sceneTitle, QStringLiteral("New Scene"));
    QCOMPARE(m_scene->sceneModel()->settings().lighting.directionX, 0.0f);
    QCOMPARE(m_scene->sceneModel()->settings().lighting.directionZ, -1.0f);
    QCOMPARE(m_scene->sceneModel()->settings().lighting.lightColor, QColor(255, 255, 255, 255));
    // Channels are scaled by 255 and cut, not rounded: 0.999 gives 254.745 and so 254, 0.5 gives
    // 127.5 and so 127. The alpha left unset loads as 255.
    QCOMPARE(m_scene->sceneModel()->settings().lighting.ambientColor, QColor(254, 127, 0, 255));
    QCOMPARE(m_scene->sceneModel()->teamRelations().relationRows,
             QList<QList<int>>({ { 0, 1 }, { 0, 0 } }));
    // The presets follow the order of the teams, so index 1 is the second team.
    QCOMPARE(m_scene->editorLibraries()->scriptTypes().value("FactionList").presets(1).name(),
             std::string("Cops"));
    QStringList dimensions;
    for (const ruravor::DimensionInformation *dimension : m_scene->names().getFactionList())
        dimensions.append(QString::fromStdString(dimension->dimension_name()));
    // A "Default" entry is put in front when the scene has none of exactly that name. The match
    // minds case, so the scene's own "default" stays as a separate entry.
    QCOMPARE(dimensions, QStringList({ "Default", "North", "default" }));

    std::unique_ptr<ruravor::SceneDef> saved(m_scene->toSceneDef());
    // The repaired row is what gets saved; the third relation does not come back.
    QCOMPARE(saved->team_affiliations(0).affiliation_size(), 2);
    // The alpha of 255 exists only in the model. Writing it out would change a file whose author
    // never set it.
    QVERIFY(!saved->ambient_light_color().has_a());
}

// Converting a float beyond the range of int, or a NaN, to int is undefined behaviour in C++, so
// the load has to clamp before it converts.
void TestSceneDocumentFile::outOfRangeNumbersSaturate()
{
    // Content files may hold any float; whole numbers made of them stay in range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ruravor::SceneDef scene;
    scene.set_mapname("harbour");
    scene.mutable_worldmaplocation()->mutable_location()->set_x(1e30f);
    scene.mutable_worldmaplocation()->mutable_location()->set_y(-1e30f);
    ruravor::ColorValue *ambient = scene.mutable_ambient_light_color();
    ambient->set_r(1e30f);
    ambient->set_g(nan);
    ambient->set_b(-3);
    ruravor::RegionDef *region = scene.add_regions();
    region->set_name("Pier");
    // These two sizes have no check of their own below; they are here so that opening has to cope
    // with them.
    region->mutable_position()->set_width(1e30f);
    region->mutable_position()->set_height(nan);
    region->mutable_highlight_color()->set_r(-1e30f);
    region->mutable_highlight_color()->set_g(2);
    region->mutable_highlight_color()->set_b(nan);
    region->mutable_ambient_light_color()->set_r(nan);
    region->mutable_ambient_light_color()->set_a(1e30f);
    writeScene(scene);
    QVERIFY(open());

    QCOMPARE(m_scene->sceneModel()->settings().worldMapX, std::numeric_limits<int>::max());
    QCOMPARE(m_scene->sceneModel()->settings().worldMapY, std::numeric_limits<int>::min());
    // Red 1e30 clamps to 255, green NaN becomes 0, blue -3 clamps to 0, and the unset alpha is
    // 255.
    QCOMPARE(m_scene->sceneModel()->settings().lighting.ambientColor, QColor(255, 0, 0, 255));
    const RegionData *pier = m_scene->mapObjects().getRegionAt(0);
    QVERIFY(pier);
    // Red -1e30 gives 0, green 2 would be 510 and clamps to 255, and blue NaN gives 0.
    QCOMPARE(pier->highlightColor, QColor(0, 255, 0, 255));
    // Red NaN gives 0, the unset green and blue give 0, and alpha 1e30 clamps to 255.
    QCOMPARE(pier->ambientLightColor, QColor(0, 0, 0, 255));
}

// The saved tag list holds the tags the scene itself uses. "hidden" is used by the object alone
// and is left out; "guard" is first used by the object and then by the scene, and must still be
// saved.
void TestSceneDocumentFile::sceneTagMadeByAnActorIsSaved()
{
    m_scene->names().updateTagRefs({}, { "hidden", "guard" }, nullptr, SceneNameUser::object(3));
    m_scene->names().updateTagRefs({}, { "guard", "quiet" }, nullptr, SceneNameUser::scene());
    std::unique_ptr<ruravor::SceneDef> saved(m_scene->toSceneDef());
    QCOMPARE(saved->sensetags_size(), 2);
    QCOMPARE(saved->sensetags(0), std::string("guard"));
    QCOMPARE(saved->sensetags(1), std::string("quiet"));
}

// Follows one order through three places, the actor model, the Scene Contents rows and the saved
// file, while actors are removed, put back and moved.
void TestSceneDocumentFile::actorsSaveInTheModelsOrder()
{
    usePlayerIcon();
    ruravor::SceneDef source = richScene();
    source.clear_characters();
    for (const char *name : { "Ann", "Bo", "Cy", "Di" }) {
        ruravor::PropInstance *actor = source.add_characters();
        // The four actors share definition and position, so only the character name tells them
        // apart.
        actor->set_name("chars_icon_playerIcon");
        actor->mutable_gridpoint()->set_x(2);
        actor->set_orientation(
            ruravor::Orientation(ruravor::Orientation_descriptor()->value(0)->number()));
        actor->mutable_character_instance()->set_char_name(name);
    }
    writeScene(source);
    QVERIFY(open());
    // Reads the model anew at each call, so the same lambda serves after each change.
    const auto names = [this] {
        QStringList names;
        for (int i = 0; i < m_scene->actors().actorCount(); ++i)
            names.append(QString::fromStdString(
                m_scene->actors().getActorAt(i)->instanceData()->character_instance().char_name()));
        return names;
    };
    // Scene Contents lists them as the model orders them.
    const auto rowsFollow = [this, &names] {
        // A row's text may go on after the name, so only the part before the first space is
        // compared; the names used here hold no space themselves.
        QStringList rows;
        for (int row = 0; row < sceneGroup(m_scene.data(), SceneDataKind::Actor)->rowCount(); ++row)
            rows.append(sceneGroup(m_scene.data(), SceneDataKind::Actor)
                            ->child(row)
                            ->text()
                            .section(QLatin1Char(' '), 0, 0));
        return rows == names();
    };
    QCOMPARE(names(), QStringList({ "Ann", "Bo", "Cy", "Di" }));
    QVERIFY(rowsFollow());

    // A removal undone as the delete command does it: a copy back, then to its old place.
    PropInstance *bo = m_scene->actors().getActorAt(1);
    // The id and the place are read while the actor is still in the model; after removeActor() the
    // old pointer is not used again.
    const int boId = bo->uniqueId();
    const int place = m_scene->actors().actorPosition(bo);
    QCOMPARE(place, 1);
    std::unique_ptr<PropInstance> held(bo->clone(true, true));
    // The copy is given the original's id so that whatever refers to the actor by id finds it
    // again once the removal is undone.
    held->setUniqueId(boId);
    m_scene->actors().removeActor(bo);
    QCOMPARE(names(), QStringList({ "Ann", "Cy", "Di" }));
    // Looks the row up by id, which catches a stale entry that a comparison of names alone could
    // miss.
    QVERIFY(!contentsRows(m_scene.data())->row(SceneDataKind::Actor, boId));
    QVERIFY(rowsFollow());
    // Adding puts the actor at the end, after Di, so the move to place 1 below is needed to
    // restore the order.
    PropInstance *back = m_scene->actors().cloneActor(held.get(), true);
    QCOMPARE(names(), QStringList({ "Ann", "Cy", "Di", "Bo" }));
    m_scene->actors().moveActorRow(back, place);
    QCOMPARE(names(), QStringList({ "Ann", "Bo", "Cy", "Di" }));
    QCOMPARE(back->uniqueId(), boId);
    QVERIFY(rowsFollow());

    // A move, and a place out of range that leaves the order alone.
    m_scene->actors().moveActorRow(m_scene->actors().getActorAt(3), 0);
    // With four actors the valid places are 0 to 3, so 4 is just past the end and Di stays in
    // front.
    m_scene->actors().moveActorRow(m_scene->actors().getActorAt(0), 4);
    QCOMPARE(names(), QStringList({ "Di", "Ann", "Bo", "Cy" }));
    QVERIFY(rowsFollow());

    QVERIFY(save());
    ruravor::SceneDef saved;
    // The saved text is parsed back, so the check reads the order from the file and not from the
    // document's memory.
    QVERIFY(
        google::protobuf::TextFormat::ParseFromString(readFile(scenePath()).toStdString(), &saved));
    QStringList savedNames;
    for (const ruravor::PropInstance &actor : saved.characters())
        savedNames.append(QString::fromStdString(actor.character_instance().char_name()));
    QCOMPARE(savedNames, QStringList({ "Di", "Ann", "Bo", "Cy" }));
}

// Saving widens the map to cover the scene's actors. The map file starts empty, so the bounds read
// at the end can only come from the save.
void TestSceneDocumentFile::mapSavedWideEnoughForItsOwnActors()
{
    usePlayerIcon();
    // The scene's only actor stands off its empty map.
    ruravor::SceneDef source = richScene();
    source.clear_characters();
    ruravor::PropInstance *actor = source.add_characters();
    actor->set_name("chars_icon_playerIcon");
    actor->mutable_gridpoint()->set_x(30);
    actor->mutable_gridpoint()->set_z(25);
    actor->set_orientation(
        ruravor::Orientation(ruravor::Orientation_descriptor()->value(0)->number()));
    actor->mutable_character_instance()->set_char_name("Ann");
    writeScene(source);
    QVERIFY(open());
    // Another scene open beside it, whose actor stands far away, is no part of its map.
    SceneDocument other(nullptr, { m_context.packId, m_context.packPath });
    // The second document has libraries of its own and takes ownership of the icon, so it gets a
    // copy and not the first one's object.
    other.editorLibraries()->setPlayerIcon(
        std::make_unique<ruravor::PropDef>(*m_scene->editorLibraries()->playerIcon()));
    ruravor::SceneDef far = source;
    // If this actor were counted, the map would reach from 30 to 90 and from 25 to 90, making it
    // 61 by 66 cells and not 1 by 1.
    far.mutable_characters(0)->mutable_gridpoint()->set_x(90);
    far.mutable_characters(0)->mutable_gridpoint()->set_z(90);
    QVERIFY(other.loadScene(&far, root() + "/data/scenes/far.qvt.txt"));
    QCOMPARE(other.actors().actorCount(), 1);

    // Saved without a window, the map holds the actor's cell and no other.
    editSceneSettings(m_scene.data(), [](SceneSettings &settings) {
        settings.sceneTitle = QStringLiteral("Edited");
    });
    QVERIFY(save());
    ruravor::MapDef map;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(root() + "/data/maps/harbour.qvm.txt").toStdString(), &map));
    QCOMPARE(map.minx(), 30);
    QCOMPARE(map.minz(), 25);
    // A size counts both ends: the lowest and highest x are 30, and 30 - 30 + 1 is 1.
    QCOMPARE(map.numx(), 1);
    QCOMPARE(map.numz(), 1);
}

// Opens the same record twice, once as an archive entry and once as a plain file, to show that the
// zipped flag decides where the bytes are read from.
void TestSceneDocumentFile::zippedSceneOpensFromTheDialogRecord()
{
    const QString archive = m_work->path() + "/Zipped.zip";
    // The map entry has no bytes at all, which is the binary encoding of a message with no field
    // set.
    QVERIFY(writeArchive(archive,
                         { { "data/scenes/dockside.qvt.bytes", binaryOf(richScene()) },
                           { "data/maps/harbour.qvm.bytes", QByteArray() } }));
    auto *zip = new UnZip;
    // The archive is opened before the pack is registered with it.
    QCOMPARE(zip->openArchive(archive), UnZip::Ok);
    RegisterContentPack(ContentPackRegistry(), "zipped", "Zipped", archive + "/project.cpack.bytes",
                        archive, QString(), true, true, zip);
    ProjectFile record;
    record.packId = "zipped";
    record.folder = "/data/scenes";
    // Joins the archive's path and the entry's name. No such path exists on disk, since the
    // archive is a file and not a folder.
    record.path = archive + "/data/scenes/dockside.qvt.bytes";
    record.binary = true;
    record.zipped = true;
    // Without a window the map step only checks a plain file: give it one.
    writeFile(root() + "/data/maps/harbour.qvm.txt", "");
    registerScenePack("pack", root(), false);

    QVERIFY(m_scene->openChosenScene(record));
    QCOMPARE(m_scene->sceneName(), QStringLiteral("dockside"));
    QCOMPARE(m_scene->sceneModel()->settings().sceneTitle, QStringLiteral("Dockside"));

    // The record read as a plain file is not there: without a window the reporter says so,
    // with one the window does.
    ProjectFile missing = record;
    missing.zipped = false;
    // Opening the scene above may already have reported something, so the checks below count from
    // here.
    const int boxesBefore = m_reporter.boxes.size();
    QVERIFY(!m_scene->openChosenScene(missing));
    QCOMPARE(m_reporter.boxes.size(), boxesBefore + 1);
    QVERIFY(m_reporter.boxes.last().startsWith("Scene Editor: Cannot read file"));
    // Declared before the guard that detaches it: locals are destroyed in reverse order, so the
    // document lets go of the host while it is still alive.
    FakeSceneHost host;
    m_scene->setHost(&host);
    // A failed check leaves no host behind to be called once it is gone.
    const auto detach = qScopeGuard([this] { m_scene->setHost(nullptr); });
    QVERIFY(!m_scene->openChosenScene(missing));
    QCOMPARE(m_reporter.boxes.size(), boxesBefore + 1);
    QCOMPARE(host.messages.size(), 1);
    QVERIFY(host.messages.first().startsWith("Scene Editor: Cannot read file"));
}

// Opening a file moves each call's arguments into its row and each actor's message into the
// actor; loading a message the caller keeps copies them. Both give the same rows and actors,
// and the kept message is left as it was.
void TestSceneDocumentFile::openedCallsMatchCopiedCalls()
{
    // Adds a function with the given number of string parameters to the library. A null default
    // text leaves the parameters without a default, which is not the same as an empty one.
    const auto library = [this](const char *name, int params, const char *defaultText) {
        auto fn = std::make_unique<ruravor::TsFunction>();
        fn->set_name(name);
        fn->set_tooltiptext(std::string("About ") + name);
        for (int i = 0; i < params; ++i) {
            ruravor::TsParam *param = fn->add_params();
            param->set_name("p" + std::to_string(i));
            param->set_typename_("string");
            param->set_hint("hint");
            if (defaultText)
                param->mutable_defaultvalue()->set_string_value(defaultText);
        }
        m_scene->editorLibraries()->insertFunction(std::move(fn));
    };
    // The functions have to be in the library before the scene is opened, because opening binds
    // each call to them.
    library("Do", 2, "library default");
    library("Get", 1, nullptr);
    usePlayerIcon();

    ruravor::SceneDef source = richScene();
    ruravor::TsTriggerDef *trigger = source.add_triggers();
    trigger->set_name("Calls");
    // The trigger's id is fixed because the comparison at the end clears only the actors' ids; an
    // id that changed between the loads would show as a difference.
    trigger->mutable_idref()->set_id("aabbccddeeff001122334455");
    // More arguments than parameters, a nested call, fewer arguments than parameters, an
    // unset argument.
    ruravor::TsCall *call = trigger->mutable_actions()->add_ops();
    call->set_functionname("Do");
    ruravor::TsCall *nested = call->add_args()->mutable_call_value();
    nested->set_functionname("Get");
    nested->add_args()->set_string_value("door");
    call->add_args()->set_int_value(7);
    call->add_args()->set_string_value("one too many");
    call = trigger->mutable_actions()->add_ops();
    call->set_functionname("Do");
    call->add_args()->set_string_value("only one");
    call = trigger->mutable_conditions()->add_ops();
    call->set_functionname("Do");
    // Adds an argument with no value. It still takes the first position, so the bool after it
    // belongs to the second parameter.
    call->add_args();
    call->add_args()->set_bool_value(true);
    call = trigger->mutable_events()->add_ops();
    call->set_functionname("Get");
    // Actors named, unnamed, and named with an empty name, one with a tag.
    for (const char *name : std::initializer_list<const char *> { "Guard", nullptr, "" }) {
        ruravor::PropInstance *actor = source.add_characters();
        actor->set_name("chars_icon_playerIcon");
        actor->mutable_gridpoint()->set_x(2);
        actor->set_orientation(
            ruravor::Orientation(ruravor::Orientation_descriptor()->value(0)->number()));
        if (name)
            actor->mutable_character_instance()->set_char_name(name);
        else
            actor->add_generaltags("watch");
    }
    writeScene(source);

    // The trigger editor's trees, made from what was opened.
    TriggerViews views(m_scene.data());
    // Lists the bound functions as text, in the order events, conditions, actions, else actions.
    // For this trigger that makes index 0 the event, 1 the condition, and 2 and 3 the two actions.
    const auto rows = [&views] {
        QStringList rows;
        // The rich scene brings one trigger, so the one added here is at index 1.
        const TriggerModel *model = views.treeAt(1);
        if (!model)
            return rows;
        for (QStandardItem *category : { model->eventsItem, model->conditionsItem,
                                         model->actionsItem, model->elseActionsItem }) {
            for (int row = 0; row < category->rowCount(); ++row) {
                const int id = category->child(row)->data(TriggerModel::RowIdRole).toInt();
                const ruravor::TsFunction *fn = model->functions.value(id);
                // A row without a bound function gives an empty string and is not skipped, so the
                // indexes used below stay in step with the rows.
                rows.append(fn ? QString::fromStdString(fn->ShortDebugString()) : QString());
            }
        }
        return rows;
    };
    const auto actors = [this] {
        QStringList actors;
        for (int row = 0; row < sceneGroup(m_scene.data(), SceneDataKind::Actor)->rowCount();
             ++row) {
            const PropInstance *actor = m_scene->actors().getActorAt(row);
            // Ids are made anew at each load for actors that have none.
            ruravor::PropInstance shown(*actor->instanceData());
            shown.clear_idref();
            actors.append(sceneGroup(m_scene.data(), SceneDataKind::Actor)->child(row)->text()
                          + QLatin1Char(' ') + QString::fromStdString(shown.ShortDebugString()));
        }
        return actors;
    };
    QVERIFY(open());
    const QStringList opened = rows();
    const QStringList openedActors = actors();
    std::unique_ptr<ruravor::SceneDef> openedDef(m_scene->toSceneDef());

    // Copied before the load, as the reference that shows whether loadScene() changed the message
    // it was given.
    const ruravor::SceneDef kept = source;
    QVERIFY(m_scene->loadScene(&source, scenePath()));
    QCOMPARE(differences(source, kept), QString());
    QCOMPARE(rows(), opened);
    QCOMPARE(openedActors.size(), 3);
    QCOMPARE(actors(), openedActors);
    QVERIFY(m_scene->names().hasTag("watch") == QStringLiteral("watch"));
    QCOMPARE(opened.size(), 4);
    QVERIFY(opened.at(1).contains("bool_value: true"));
    // The condition stores its first argument without a value. Being stored, it stays unset and
    // does not fall back to the library's default.
    QVERIFY(!opened.at(1).contains("library default"));
    QVERIFY(opened.at(2).contains("door"));
    // An argument beyond the library's parameters is kept, and named when opened.
    QVERIFY(opened.at(2).contains("one too many"));
    QVERIFY(m_reporter.boxes.last().contains("more arguments"));
    QVERIFY(m_reporter.boxes.last().contains("Do"));
    QVERIFY(opened.at(3).contains("only one"));
    // This call stores one argument for two parameters. The second was never stored, so the
    // library's default fills it.
    QVERIFY(opened.at(3).contains("library default"));
    std::unique_ptr<ruravor::SceneDef> copiedDef(m_scene->toSceneDef());
    for (ruravor::SceneDef *def : { openedDef.get(), copiedDef.get() }) {
        for (ruravor::PropInstance &actor : *def->mutable_characters())
            actor.clear_idref();
    }
    QCOMPARE(differences(*openedDef, *copiedDef), QString());
    // The unnamed actors keep their stored names: none, and an empty one.
    QVERIFY(!copiedDef->characters(1).character_instance().has_char_name());
    QVERIFY(copiedDef->characters(2).character_instance().has_char_name());
    // Reading an absent name also gives an empty string, which is why the presence checks above
    // are needed to tell the two actors apart.
    QCOMPARE(copiedDef->characters(2).character_instance().char_name(), std::string());
}

// Filling a missing argument from the library must come to an end even when the default is itself
// a call with defaults, so a default that leads back to the call being filled is left out.
void TestSceneDocumentFile::libraryDefaultsNestingTheirCallStayUnset()
{
    // AND's first parameter defaults to AND, Ping's to Pong and Pong's to Ping; Watch's
    // default reads a variable and nests nothing being filled.
    const auto library = [this](const char *name, const char *paramType,
                                const ruravor::TsVariant *defaultValue) {
        auto made = std::make_unique<ruravor::TsFunction>();
        // Moving the unique_ptr does not move the object, so this pointer stays good after the
        // insertion; AND gets its second parameter through it.
        ruravor::TsFunction *fn = made.get();
        fn->set_name(name);
        fn->set_returntypename("bool");
        ruravor::TsParam *param = fn->add_params();
        param->set_name("first");
        param->set_typename_(paramType);
        if (defaultValue)
            *param->mutable_defaultvalue() = *defaultValue;
        m_scene->editorLibraries()->insertFunction(std::move(made));
        return fn;
    };
    // Builds a value that holds a call, with one string argument or with none.
    const auto callOf = [](const char *name, const char *argument = nullptr) {
        ruravor::TsVariant value;
        value.mutable_call_value()->set_functionname(name);
        if (argument)
            value.mutable_call_value()->add_args()->set_string_value(argument);
        return value;
    };
    const ruravor::TsVariant andCall = callOf("AND");
    const ruravor::TsVariant pingCall = callOf("Ping");
    const ruravor::TsVariant pongCall = callOf("Pong");
    const ruravor::TsVariant readsAlarm = callOf("Get Variable (int)", "alarm");
    ruravor::TsParam *second = library("AND", "bool", &andCall)->add_params();
    second->set_name("second");
    second->set_typename_("bool");
    library("Ping", "bool", &pongCall);
    library("Pong", "bool", &pingCall);
    library("Watch", "int", &readsAlarm);
    // Watch's default already names this function, although it is added later; the name has to
    // resolve only when the scene is opened.
    library("Get Variable (int)", "string", nullptr);

    ruravor::SceneDef source = richScene();
    ruravor::TsTriggerDef *trigger = source.add_triggers();
    trigger->set_name("Loop");
    trigger->mutable_idref()->set_id("aabbccddeeff001122334466");
    // These calls store no arguments, so their first parameter has to come from the library. They
    // become rows 0 to 2, the two calls added after them rows 3 and 4.
    for (const char *name : { "AND", "Ping", "Watch" })
        trigger->mutable_conditions()->add_ops()->set_functionname(name);
    // Stored arguments are taken as they stand, a nesting AND among them.
    ruravor::TsCall *stored = trigger->mutable_conditions()->add_ops();
    stored->set_functionname("Pong");
    *stored->add_args() = andCall;
    // A parameter the library gives no default stays unset too.
    trigger->mutable_conditions()->add_ops()->set_functionname("Get Variable (int)");
    writeScene(source);
    QVERIFY(open());

    TriggerViews views(m_scene.data());
    const TriggerModel *loop = views.treeAt(1);
    QVERIFY(loop);
    QCOMPARE(loop->conditionsItem->rowCount(), 5);
    // Returns a copy of the row's first parameter, so a pointer into the result is good only
    // within the statement that made it.
    const auto argument = [loop](int row) {
        const int id = loop->conditionsItem->child(row)->data(TriggerModel::RowIdRole).toInt();
        return loop->functions.value(id)->params(0);
    };
    // AND's default is AND, which would again need a first argument, without end.
    QVERIFY(!argument(0).has_defaultvalue());
    // The loop has two steps here, Ping to Pong to Ping, so looking only for a function that names
    // itself would not stop it.
    QVERIFY(!argument(1).has_defaultvalue());
    QCOMPARE(argument(2).defaultvalue().call_value().functionname(),
             std::string("Get Variable (int)"));
    // The library's default for Pong is Ping; the stored AND wins over it.
    QCOMPARE(argument(3).defaultvalue().call_value().functionname(), std::string("AND"));
    QVERIFY(!argument(4).has_defaultvalue());
    // The uses counted as before: the variable read by a library default, once per call.
    QCOMPARE(m_scene->sceneModel()->nameUses().users(SceneNameKind::Variable, "alarm"),
             QList({ SceneNameUser::trigger(m_scene->sceneModel()->triggerAt(1)->objectId()) }));

    // A nested call binds the same way, and the count walks it to its end.
    std::unique_ptr<ruravor::TsFunction> nested(
        m_scene->scripts().makeLibraryFunction(&argument(3).defaultvalue().call_value()));
    QVERIFY(nested);
    // The nested AND stored no argument, and its default is AND again, so it is left unset just as
    // in row 0.
    QVERIFY(!nested->params(0).has_defaultvalue());
    m_scene->names().recountReferences(false);
    // A recount starts afresh: adding to the earlier count would give 2.
    QCOMPARE(m_scene->sceneModel()->nameUses().count(SceneNameKind::Variable, "alarm"), 1);

    std::unique_ptr<ruravor::SceneDef> saved(m_scene->toSceneDef());
    const ruravor::TsBlock &conditions = saved->triggers(1).conditions();
    // The argument left unset in the model must not turn into the library's default on the way to
    // the file.
    QVERIFY(!conditions.ops(0).args(0).has_call_value());
    QCOMPARE(conditions.ops(3).args(0).call_value().functionname(), std::string("AND"));
    // An unset argument is written as an empty value.
    QCOMPARE(conditions.ops(4).args_size(), 1);
    // A size of 0 means that no field is set. The argument is still written because its position
    // is what ties it to its parameter.
    QCOMPARE(int(conditions.ops(4).args(0).ByteSizeLong()), 0);
}

// One row for each outcome of a save. The %1 in an expected question stands for the scene's path,
// which is put in when the test compares.
void TestSceneDocumentFile::saveQuestionsGoToTheController_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("saved");

    QTest::newRow("changed on disk, saved over") << false << true << "changed: %1" << true;
    QTest::newRow("changed on disk, cancelled") << false << false << "changed: %1" << false;
    QTest::newRow("read-only pack")
        << true << true
        << "refused: Read-Only Content Pack: Saving data is disabled for Read-Only Content Packs."
        << false;
}

// Shows that questions about saving come from the controller and not from the scene's window, for
// a file changed on disk and for a read-only pack.
void TestSceneDocumentFile::saveQuestionsGoToTheController()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, answer);
    QFETCH(QString, asked);
    QFETCH(bool, saved);

    writeScene(richScene());
    QVERIFY(open());
    FakeSceneHost host;
    m_scene->setHost(&host);
    const auto detach = qScopeGuard([this] { m_scene->setHost(nullptr); });
    (*ContentPackRegistry())[QStringLiteral("pack")].readOnly = readOnly;
    // Another program writes the scene after it was read.
    writeFile(scenePath(), "changed elsewhere");

    ScriptedQuestionsInPlace scripted;
    scripted->saveOver = answer;
    QCOMPARE(DocumentController::instance()->save(m_scene.data()), saved);
    // Compares two bools: a save must have replaced the foreign text, and a refused or cancelled
    // one must have left it there.
    QCOMPARE(readFile(scenePath()) != QByteArray("changed elsewhere"), saved);
    QCOMPARE(scripted->asked, ScriptedQuestionsInPlace::about({ asked }, scenePath()));
    // The scene asks none of these of its host.
    QVERIFY2(host.asked.isEmpty(), qPrintable(host.asked.join('\n')));
    QVERIFY2(host.messages.isEmpty(), qPrintable(host.messages.join('\n')));
    QCOMPARE(m_reporter.boxes.size(), 1); // the unknown call of the rich scene
}

// Unlike the save questions, this one is put to the scene's host.
void TestSceneDocumentFile::deleteIsAskedOfTheHost()
{
    // Without a window the delete goes ahead; with one the user's answer counts.
    QVERIFY(m_scene->confirmDelete());
    FakeSceneHost host;
    m_scene->setHost(&host);
    const auto detach = qScopeGuard([this] { m_scene->setHost(nullptr); });
    host.answer = false;
    QVERIFY(!m_scene->confirmDelete());
    host.answer = true;
    QVERIFY(m_scene->confirmDelete());
    // Only two entries: the first confirmDelete() ran before the host was set and asked nobody.
    QCOMPARE(host.asked, QStringList({ "confirmDelete", "confirmDelete" }));
}

// The class with Q_OBJECT is defined in a source file and not in a header, so its generated moc
// code has to be included after it.
QTEST_MAIN(TestSceneDocumentFile)
#include "tst_scenedocumentfile.moc"
