// A scene opened as the window opens one: the scene file, the map it names and the pack's
// trigger library all come from the input, as three parts split by the line "----". They take
// the places of the example story's scene, map and library; the example packs give the
// definitions the map's props and the actors name. Nothing may crash, and a scene that opens,
// opened again from what the document would save, gives the same scene.
#include "fuzzsupport.h"
#include "mainwindow.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"

#include <memory>

#include <QDir>

namespace {

struct Window
{
    Window()
        : dir(QStringLiteral("fuzz_scene"))
        , story(dir.filePath(QStringLiteral("examples/story")))
        , scene(story + QStringLiteral("/data/scenes/dockside.qvt.txt"))
        , library(story + QStringLiteral("/data/misc/dockside.tlib.txt"))
    {
        fuzzApplication();
        fuzzCopyExamples(dir.filePath(QStringLiteral("examples")));
        fuzzWindowSettings(story, QStringLiteral("dockside"),
                           { dir.filePath(QStringLiteral("examples")) });
        window = std::make_unique<MainWindow>(QString());
        window->resize(1300, 900);
        window->show();
        fuzzSettle();
        FUZZ_CHECK(window->getActiveScene());
    }

    FuzzScratch dir;
    QString story;
    QString scene;
    QString library;
    std::unique_ptr<MainWindow> window;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Window *const open = new Window;
    const QList<QByteArray> parts = fuzzParts(data, size, 3);
    QDir(open->story + QStringLiteral("/data/maps")).removeRecursively();
    fuzzWrite(open->scene, parts.at(0));
    fuzzWrite(fuzzSceneMapFile(open->story, parts.at(0)), parts.at(1));
    fuzzWrite(open->library, parts.at(2));

    // The pack is read again, its trigger library with it, and the scene opened from it.
    open->window->openContentPack(open->story, false);
    SceneDocument *document = open->window->getActiveScene();
    const ProjectFile record = ProjectFileIndex::instance()->getProjectFile("dockside.qvt");
    if (record.path.isEmpty() || !document->openScene(record)) {
        fuzzSettle();
        return 0;
    }
    fuzzSettle();

    const std::unique_ptr<ruravor::SceneDef> saved(document->toSceneDef());
    FUZZ_CHECK(saved);
    ruravor::SceneDef again(*saved);
    FUZZ_CHECK(document->loadScene(&again, record.path));
    fuzzSettle();
    const std::unique_ptr<ruravor::SceneDef> resaved(document->toSceneDef());
    FUZZ_CHECK(resaved && resaved->SerializeAsString() == saved->SerializeAsString());
    return 0;
}
