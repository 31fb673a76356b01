// The scene with its map as a kind of document without a window: the row the document kinds
// table adds for it, run through the same checks. Its edit moves a prop of the map, a step
// that puts the scene and the map back whole.
#include "contentpackregistry.h"
#include "documentcontrollerchecks.h"
#include "documentkindchecks.h"
#include "editorcontext.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "qvector3.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenefixture.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "testfiles.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QUndoStack>
#include <QtTest>

namespace {

const char *const CrateDefinition = R"(ui_name: "Crate"
mapLayer: MAPLAYER_PROPS
views {
  orientation: ORIENTATION_S
  texture { filename: "props/crate.png" }
  grid_data { width: 1 depth: 1 flagmap: 1 }
}
)";

const char *const HarbourMap = R"(name: "harbour"
minX: 0
minZ: 0
numX: 8
numZ: 8
props {
  name: "crate"
  gridPoint { x: 2 y: 0 z: 3 }
  orientation: ORIENTATION_S
  uniqueId: 1
}
props {
  name: "crate"
  gridPoint { x: 4 y: 0 z: 3 }
  orientation: ORIENTATION_S
  uniqueId: 2
}
)";

SceneDocument *sceneOf(const Document *document)
{
    return static_cast<SceneDocument *>(const_cast<Document *>(document));
}

// The scene's file names its map; the map and the definition it places lie in the same pack.
DocumentKindCase sceneCase()
{
    DocumentKindCase kind;
    // A reload makes the scene's objects anew, which its steps hold.
    kind.historyUnderReload = false;
    kind.file = QStringLiteral("data/scenes/dockside.qvt.txt");
    ruravor::SceneDef scene;
    scene.set_mapname("harbour");
    scene.set_scene_title("Dockside");
    kind.content = sceneTextOf(scene);
    kind.open = [](const QString &path, QString *why) -> std::shared_ptr<Document> {
        const QString root = path.left(path.lastIndexOf(QLatin1String("/data/scenes/")));
        // The active pack's, as the editor opens a scene.
        const QString activeId = EditorContext::instance()->activeProjectId();
        const QString packId = activeId.isEmpty() ? QStringLiteral("pack") : activeId;
        registerScenePack(packId, root, false);
        auto scene =
            std::make_shared<SceneDocument>(nullptr, SceneDocument::ActivePack { packId, root });
        const ProjectFile record =
            ProjectFileIndex::instance()->getProjectFile(QStringLiteral("dockside.qvt"));
        if (!scene->openScene(record)) {
            *why = scene->openFailure(record);
            return nullptr;
        }
        return scene;
    };
    kind.edit = [](Document *document) {
        auto *mapDocument = static_cast<SceneDocument *>(document);
        SceneDocument::State before = mapDocument->takeState();
        // The props take numbers of this run as they are placed: the second crate has the
        // higher.
        const QMap<int, PropInstance *> &props = sceneOf(document)->sceneMap()->propInstances();
        QVERIFY(props.size() == 2);
        PropInstance *crate = props.last();
        crate->setPosition(QVector3(6, 0, 5));
        mapDocument->pushStateStep(QStringLiteral("Move Props"), std::move(before));
    };
    kind.shown = [](const Document *document) {
        SceneDocument *scene = sceneOf(document);
        const std::unique_ptr<ruravor::SceneDef> stored = scene->sceneMessage();
        ruravor::MapDef map;
        scene->writeMap(&map);
        return QString::fromStdString(stored->DebugString() + map.DebugString());
    };
    return kind;
}

// The same through the document controller, the pack holding the map and its definition.
DocumentKindCase sceneControllerCase()
{
    DocumentKindCase kind = sceneCase();
    kind.preparePack = [](const QString &root) {
        writeFile(root + "/data/props/crate.pb.txt", CrateDefinition);
        writeFile(root + "/data/maps/harbour.qvm.txt", HarbourMap);
    };
    ruravor::SceneDef theirs;
    theirs.set_mapname("harbour");
    theirs.set_scene_title("Dockside, by another program");
    kind.changed = sceneTextOf(theirs);
    kind.renamedFile = QStringLiteral("data/scenes/pier.qvt.txt");
    kind.renamedTo = QStringLiteral("pier");
    return kind;
}

// The controller's checks for as long as it lives, in place of the kind checks' own pack.
class ControllerRun
{
public:
    explicit ControllerRun(DocumentControllerChecks &checks)
        : m_checks(checks)
    {
        m_checks.init();
    }
    ~ControllerRun() { m_checks.cleanup(); }
    ControllerRun(const ControllerRun &) = delete;
    ControllerRun &operator=(const ControllerRun &) = delete;

private:
    DocumentControllerChecks &m_checks;
};

} // namespace

class TestSceneDocumentKind : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editUndoRedoSave_data() { DocumentKindChecks::addKindRows(rows()); }
    void editUndoRedoSave();
    void failedSaveKeepsTheFile_data() { DocumentKindChecks::addSaveFailureRows(rows()); }
    void failedSaveKeepsTheFile();
    void recoveryCopyGoesWithTheSave_data() { DocumentKindChecks::addKindRows(rows()); }
    void recoveryCopyGoesWithTheSave();
    void recoveryIsAStepOverTheFile_data() { DocumentKindChecks::addKindRows(rows()); }
    void recoveryIsAStepOverTheFile();
    void recoveryTurnedOnAgain_data() { DocumentKindChecks::addKindRows(rows()); }
    void recoveryTurnedOnAgain();
    void closeAsks_data() { DocumentControllerChecks::addCloseRows(controllerRows()); }
    void closeAsks();
    void changedOnDisk_data() { DocumentControllerChecks::addDiskChangeRows(controllerRows()); }
    void changedOnDisk();
    void renameAroundAnOutsideChange_data()
    {
        DocumentControllerChecks::addRenameRows(controllerRows());
    }
    void renameAroundAnOutsideChange();
    void mapOpensWithoutAWindow();
    void mapTellsWhatAViewFollows();
    void twoScenesOpenAtOnce();

private:
    // The example packs copied below root, the story pack active; the example scene opened
    // in a document of its own.
    void useExamplePacks(const QString &root);
    std::unique_ptr<SceneDocument> openExampleScene();

    static DocumentKindRows rows() { return { { "scene with its map", sceneCase() } }; }
    static DocumentKindRows controllerRows()
    {
        return { { "scene with its map", sceneControllerCase() } };
    }

    DocumentKindChecks m_checks;
    DocumentControllerChecks m_controller;
    SceneTestContext m_context;
    SceneTestReporter m_reporter;
};

void TestSceneDocumentKind::init()
{
    m_checks.init();
    const QString root = m_checks.packPath();
    m_context.packId = QStringLiteral("pack");
    m_context.packPath = root;
    m_reporter = SceneTestReporter();
    EditorContext::setInstance(&m_context);
    Reporter::setInstance(&m_reporter);
    writeFile(root + "/project.cpack.txt", "project_id: \"pack\"\n");
    writeFile(root + "/data/props/crate.pb.txt", CrateDefinition);
    writeFile(root + "/data/maps/harbour.qvm.txt", HarbourMap);
}

void TestSceneDocumentKind::cleanup()
{
    EditorContext::setInstance(nullptr);
    Reporter::setInstance(nullptr);
    ClearContentPackRegistry(ContentPackRegistry());
    ProjectFileIndex::instance()->clearFiles();
    m_checks.cleanup();
}

void TestSceneDocumentKind::editUndoRedoSave()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.editUndoRedoSave(kind);
}

void TestSceneDocumentKind::failedSaveKeepsTheFile()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(QString, how);
    m_checks.failedSaveKeepsTheFile(kind, how);
}

void TestSceneDocumentKind::recoveryCopyGoesWithTheSave()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.recoveryCopyGoesWithTheSave(kind);
}

void TestSceneDocumentKind::recoveryIsAStepOverTheFile()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.recoveryIsAStepOverTheFile(kind);
}

void TestSceneDocumentKind::recoveryTurnedOnAgain()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.recoveryTurnedOnAgain(kind);
}

void TestSceneDocumentKind::closeAsks()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(int, answer);
    const ControllerRun run(m_controller);
    m_controller.close(kind, DocumentQuestions::CloseAnswer(answer));
}

void TestSceneDocumentKind::changedOnDisk()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(QString, how);
    QFETCH(bool, edited);
    const ControllerRun run(m_controller);
    m_controller.changedOnDisk(kind, how, edited);
}

void TestSceneDocumentKind::renameAroundAnOutsideChange()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(QString, order);
    const ControllerRun run(m_controller);
    m_controller.renameAroundAnOutsideChange(kind, order);
}

// The scene's map is read and placed as data: its props registered with the model and listed,
// saved with the scene, and a map placing a family no pack holds refused with the text a box
// would show.
void TestSceneDocumentKind::mapOpensWithoutAWindow()
{
    const DocumentKindCase kind = sceneCase();
    const QString path = m_checks.packPath() + QLatin1Char('/') + kind.file;
    writeFile(path, kind.content);
    QString why;
    std::shared_ptr<Document> document = kind.open(path, &why);
    QVERIFY2(document, qPrintable(why));
    SceneDocument *scene = sceneOf(document.get());
    QVERIFY(scene->hasMap());
    QCOMPARE(scene->sceneMap()->propInstances().size(), 2);
    for (PropInstance *prop : std::as_const(scene->sceneMap()->propInstances())) {
        QVERIFY(prop->tagsNoted());
        QCOMPARE(prop->sceneModel(), scene->sceneModel());
    }
    QCOMPARE(scene->mapFilePath(true),
             QDir::cleanPath(m_checks.packPath() + "/data/maps/harbour.qvm.txt"));

    // The crate's definition goes: the map no longer opens, and says why.
    QVERIFY(QFile::remove(m_checks.packPath() + "/data/props/crate.pb.txt"));
    document.reset();
    QVERIFY(!kind.open(path, &why));
    QVERIFY2(why.contains("Missing 1 prop definition(s)") && why.contains("crate"),
             qPrintable(why));
}

// Without a window the document tells of its map all the same: before the map places its props
// (a view made then hears of each), once they are placed, and before they go; the names of the
// scene and map come with their packs.
void TestSceneDocumentKind::mapTellsWhatAViewFollows()
{
    QTemporaryDir work;
    useExamplePacks(work.path());
    SceneDocument scene;
    scene.editorLibraries()->load();
    QStringList told;
    const auto props = [&scene] {
        return QString::number(scene.sceneMap()->propInstances().size());
    };
    connect(&scene, &SceneDocument::mapOpening, this, [&] { told << "opening " + props(); });
    connect(&scene, &SceneDocument::mapOpened, this,
            [&](const QString &packId) { told << "opened " + props() + ' ' + packId; });
    connect(&scene, &SceneDocument::mapClosing, this, [&] { told << "closing " + props(); });
    connect(&scene, &SceneDocument::sceneNamed, this,
            [&](const QString &name, const QString &) { told << "scene " + name; });
    connect(&scene, &SceneDocument::mapNamed, this,
            [&](const QString &name, const QString &) { told << "map " + name; });

    QVERIFY(scene.openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    const int placed = int(scene.sceneMap()->propInstances().size());
    QVERIFY(placed > 0);
    QVERIFY(told.contains("opening 0"));
    QVERIFY(told.contains("opened " + QString::number(placed) + " 65f2a1c0643431a51c000102"));
    QVERIFY(told.indexOf("opening 0") < told.indexOf(QRegularExpression("opened .*")));
    QVERIFY(told.contains("scene dockside") && told.contains("map dockside"));

    told.clear();
    scene.closeSceneMap();
    QCOMPARE(told, QStringList { "closing " + QString::number(placed) });
    QVERIFY(scene.sceneMap()->propInstances().isEmpty());
}

void TestSceneDocumentKind::useExamplePacks(const QString &root)
{
    QVERIFY(::useExamplePacks(root, &m_context));
}

std::unique_ptr<SceneDocument> TestSceneDocumentKind::openExampleScene()
{
    return ::openExampleScene(m_context);
}

// Two documents on the example scene at once, driven through the frame: an edit in one is its
// own (history, modified state, file, copy), and the other neither changes nor is marked.
void TestSceneDocumentKind::twoScenesOpenAtOnce()
{
    QTemporaryDir work;
    useExamplePacks(work.path());
    std::unique_ptr<SceneDocument> first = openExampleScene();
    std::unique_ptr<SceneDocument> second = openExampleScene();
    QVERIFY(first && second);
    Document *edited = first.get();
    Document *other = second.get();
    QCOMPARE(edited->filePath(), other->filePath());
    QVERIFY(edited->undoStack() != other->undoStack());
    QVERIFY(!edited->isModified() && !other->isModified());
    const QStringList events = second->names().events();
    const std::string otherBefore = second->sceneMessage()->SerializeAsString();

    SceneDocument::State before = first->takeState();
    QVERIFY(first->sceneModel()->addEvent(QStringLiteral("Storm")) > 0);
    first->pushStateStep(QStringLiteral("Add Event"), std::move(before));
    QCOMPARE(edited->undoStack()->count(), 1);
    QVERIFY(edited->isModified());
    QVERIFY(first->names().events().contains(QStringLiteral("Storm")));
    QVERIFY(!other->isModified());
    QCOMPARE(other->undoStack()->count(), 0);
    QCOMPARE(second->names().events(), events);
    QCOMPARE(second->sceneMessage()->SerializeAsString(), otherBefore);

    // Modified follows the stack: back to the file's state and forward again.
    edited->undoStack()->undo();
    QVERIFY(!edited->isModified());
    QVERIFY(!first->names().events().contains(QStringLiteral("Storm")));
    edited->undoStack()->redo();
    QVERIFY(edited->isModified());

    // The copy of the unsaved edit comes back over a third document on the same files.
    RecoveryCopy copy;
    copy.kind = edited->kind();
    copy.packPath = m_context.packPath;
    copy.parts = edited->recovery()->takeSnapshot();
    QCOMPARE(copy.kind, SceneDocument::kindName());
    {
        std::unique_ptr<SceneDocument> third = openExampleScene();
        QVERIFY(third);
        QString why;
        QVERIFY2(static_cast<Document *>(third.get())->recover(copy, &why), qPrintable(why));
        QVERIFY(third->names().events().contains(QStringLiteral("Storm")));
        QVERIFY(third->isModified());
        third->undoStack()->undo();
        QVERIFY(!third->names().events().contains(QStringLiteral("Storm")));
        QVERIFY(!third->isModified());
    }

    // Saved through the frame: clean, and a document opened afterwards reads the edit; the
    // other open one still shows the file as it read it.
    const SaveResult saved = edited->save();
    QVERIFY2(saved, qPrintable(saved.reason));
    QVERIFY(!edited->isModified());
    QVERIFY(!other->isModified());
    QCOMPARE(second->names().events(), events);
    QVERIFY(other->filesChangedOnDisk().contains(edited->filePath()));
    std::unique_ptr<SceneDocument> reopened = openExampleScene();
    QVERIFY(reopened);
    QVERIFY(reopened->names().events().contains(QStringLiteral("Storm")));
    QVERIFY(!static_cast<Document *>(reopened.get())->isModified());

    // A data step of the first scene, made while later scenes exist, is that scene's alone,
    // and so are its undo and redo.
    const QStringList reopenedEvents = reopened->names().events();
    first->pushStep(CommandSceneRecords::addEntry(first.get(), QStringLiteral("Add Event"),
                                                  SceneObjectKind::Event, "Squall"));
    QVERIFY(edited->isModified());
    QCOMPARE(edited->undoStack()->undoText(), QStringLiteral("Add Event"));
    QCOMPARE(reopened->undoStack()->count(), 0);
    edited->undoStack()->undo();
    QVERIFY(!first->names().events().contains(QStringLiteral("Squall")));
    edited->undoStack()->redo();
    QVERIFY(first->names().events().contains(QStringLiteral("Squall")));
    QCOMPARE(reopened->names().events(), reopenedEvents);
    QCOMPARE(second->names().events(), events);
}

QTEST_MAIN(TestSceneDocumentKind)
#include "tst_scenedocumentkind.moc"
