// The scene with its map as a kind of document without a window: the row the document kinds
// table adds for it, run through the same checks. Its edit moves a prop of the map, a step
// that puts the scene and the map back whole.
#include "contentpackregistry.h"
#include "documentkindchecks.h"
#include "editorcontext.h"
#include "projectfileindex.h"
#include "propertybrowser/qvector3.h"
#include "propinstance.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenefixture.h"
#include "scenemap.h"
#include "scenemapdocument.h"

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
    return static_cast<SceneDocument *>(static_cast<const SceneMapDocument *>(document)->content());
}

// The scene's file names its map; the map and the definition it places lie in the same pack.
DocumentKindCase sceneCase()
{
    DocumentKindCase kind;
    kind.file = QStringLiteral("data/scenes/dockside.qvt.txt");
    ruravor::SceneDef scene;
    scene.set_mapname("harbour");
    scene.set_scene_title("Dockside");
    kind.content = sceneTextOf(scene);
    kind.open = [](const QString &path, QString *why) -> std::shared_ptr<Document> {
        const QString root = path.left(path.lastIndexOf(QLatin1String("/data/scenes/")));
        registerScenePack(QStringLiteral("pack"), root, false);
        auto scene = std::make_shared<SceneDocument>();
        const ProjectFile record =
            ProjectFileIndex::instance()->getProjectFile(QStringLiteral("dockside.qvt"));
        if (!scene->openScene(record)) {
            *why = scene->openFailure(record);
            return nullptr;
        }
        return std::shared_ptr<Document>(scene, scene->document());
    };
    kind.edit = [](Document *document) {
        auto *mapDocument = static_cast<SceneMapDocument *>(document);
        SceneMapDocument::State before = mapDocument->takeState();
        // The props take numbers of this run as they are placed: the second crate has the
        // higher.
        const QMap<int, PropInstance *> &props = sceneOf(document)->sceneMap()->propInstances;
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
    void mapOpensWithoutAWindow();

private:
    static DocumentKindRows rows() { return { { "scene with its map", sceneCase() } }; }

    DocumentKindChecks m_checks;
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
    QCOMPARE(scene->sceneMap()->propInstances.size(), 2);
    for (PropInstance *prop : std::as_const(scene->sceneMap()->propInstances)) {
        QVERIFY(prop->tagsNoted);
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

QTEST_MAIN(TestSceneDocumentKind)
#include "tst_scenedocumentkind.moc"
