// The views are given their scene document: no product file below the window finds the scene
// through the window's global accessor, or pushes a step anywhere but on its own document.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The product's source files below app/, by their path in the source tree.
QHash<QString, QString> productSourcesBelowTheWindow()
{
    const QDir root(QStringLiteral(DUSKWIREL_SOURCE_DIR));
    QHash<QString, QString> sources;
    QDirIterator it(root.path(), { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        const QString top = path.section(QLatin1Char('/'), 0, 0);
        // The window, the tests and the programs that only measure or shake the product.
        if (top == QLatin1String("app") || top == QLatin1String("tests")
            || top == QLatin1String("bench") || top == QLatin1String("fuzz")
            || top.startsWith(QLatin1String("build")) || top.startsWith(QLatin1Char('.')))
            continue;
        QFile file(it.filePath());
        if (file.open(QIODevice::ReadOnly))
            sources.insert(path, QString::fromUtf8(file.readAll()));
    }
    return sources;
}

} // namespace

class TestSceneReach : public QObject
{
    Q_OBJECT

private slots:
    void noFileBelowTheWindowReachesItsScene_data();
    void noFileBelowTheWindowReachesItsScene();
    void windowInterfaceIsNoPackContext();
};

void TestSceneReach::noFileBelowTheWindowReachesItsScene_data()
{
    QTest::addColumn<QString>("call");
    // Where the files looked at start (a folder, or a folder and the start of a name); empty:
    // every one below the window.
    QTest::addColumn<QString>("folder");
    QTest::newRow("the window's scene") << QStringLiteral(R"(getActiveScene\s*\()") << QString();
    QTest::newRow("a push through the window")
        << QStringLiteral(R"(CommandContext::(push|beginMacro|endMacro)\s*\()") << QString();
    QTest::newRow("a step through the window")
        << QStringLiteral(R"((pushUndoCommand|beginUndoMacro|endUndoMacro)\s*\()") << QString();
    // The pack the scene is edited in is its document's own, given as it is made.
    QTest::newRow("the scene document reading the window's pack")
        << QStringLiteral(R"(EditorContext::instance\(\)\s*->\s*activeProject)")
        << QStringLiteral("scene/scenedocument");
    // The map's pack, where its saves go and its definitions are what its document gives it.
    QTest::newRow("a process-wide map source") << QStringLiteral(
        R"((^|[=(,!]|return)\s*SceneMap::(setEditorSource|placeableDefinition)\s*\()")
                                               << QString();
    QTest::newRow("a map tile reading the window's pack")
        << QStringLiteral(R"(EditorContext::instance\s*\()") << QStringLiteral("map/tile");
    QTest::newRow("the map's file strip reading the window's pack")
        << QStringLiteral(R"(EditorContext::instance\s*\()")
        << QStringLiteral("map/activefileinfowidget");
    QTest::newRow("the open scene's file named by the window's pack")
        << QStringLiteral(R"(EditorWindow::instance\s*\(|getActiveProjectId\s*\()")
        << QStringLiteral("map/openscenefile");
    // The scene and its panels are edited in their document's pack, never the window's.
    QTest::newRow("the scene reading the window's pack")
        << QStringLiteral(R"(EditorContext::instance\(\)\s*->\s*activeProject)")
        << QStringLiteral("scene/");
    QTest::newRow("the scene panels reading the window's pack") << QStringLiteral(
        R"(EditorContext::instance\(\)\s*->\s*activeProject|PackContext::instance\s*\()")
                                                                << QStringLiteral("scenepanels/");
    // The editors given their pack when made look up no process-wide one.
    QTest::newRow("the character editor finding its pack")
        << QStringLiteral(R"(PackContext::instance\s*\()")
        << QStringLiteral("characters/chareditor");
    QTest::newRow("the hiring template dialog finding its pack")
        << QStringLiteral(R"(PackContext::instance\s*\()")
        << QStringLiteral("characters/chartemplatesave");
    QTest::newRow("the crew dialog finding its pack")
        << QStringLiteral(R"(PackContext::instance\s*\()")
        << QStringLiteral("characters/crewdialog");
    QTest::newRow("the interaction editor finding its pack")
        << QStringLiteral(R"(PackContext::instance\s*\()")
        << QStringLiteral("interactions/interactioneditor");
    QTest::newRow("Add Topic Reference finding its pack")
        << QStringLiteral(R"(PackContext::instance\s*\()")
        << QStringLiteral("conversations/addtopicref");
    QTest::newRow("the Properties dock finding its pack")
        << QStringLiteral(R"(PackContext::instance\s*\()") << QStringLiteral("propertiesdock/");
    // The route new path nodes go to is the map view's state, not the scene's.
    QTest::newRow("the active route kept by the scene")
        << QStringLiteral(R"(mapObjects\(\)\s*\.\s*(setA|a)ctivePatrolRoute)") << QString();
}

void TestSceneReach::noFileBelowTheWindowReachesItsScene()
{
    QFETCH(QString, call);
    QFETCH(QString, folder);
    const QRegularExpression calls(call, QRegularExpression::MultilineOption);
    const QHash<QString, QString> sources = productSourcesBelowTheWindow();
    QVERIFY(sources.contains(QStringLiteral("map/mapview.cpp")));
    QStringList reaching;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        // The interface that declares it is not a call.
        if (it.key() == QLatin1String("windowinterface/editorwindow.h")
            || !it.key().startsWith(folder))
            continue;
        if (calls.match(it.value()).hasMatch())
            reaching.append(it.key());
    }
    reaching.sort();
    QCOMPARE(reaching, QStringList());
}

// Editors are given the pack they work in; the window's interface does not stand in for it.
void TestSceneReach::windowInterfaceIsNoPackContext()
{
    const QHash<QString, QString> sources = productSourcesBelowTheWindow();
    const QString header = sources.value(QStringLiteral("windowinterface/editorwindow.h"));
    QVERIFY(header.contains(QStringLiteral("class EditorWindow")));
    QVERIFY(!header.contains(QRegularExpression(QStringLiteral(R"(class EditorWindow\s*:)"))));
    QVERIFY(!header.contains(QStringLiteral("packcontext.h")));
}

QTEST_GUILESS_MAIN(TestSceneReach)
#include "tst_scenereach.moc"
