// A scene opened through its document, without a window: the scene file, the map it names and
// the pack's trigger library come from the input, as three parts split by the line "----", in
// the places of the example story's scene, map and library; the example packs give the
// definitions the map's props and the actors name. The scene's scripts are checked against the
// library as a validation checks them. Nothing may crash, and a scene that opens, opened again
// from what the document would save, gives the same scene.
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "fuzzsupport.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenescriptcheck.h"
#include "scenescriptlibrary.h"

#include <memory>

#include <QDir>

namespace {

// The example packs as the window has them open: the story active, the base below it.
class Packs : public HeadlessEditorContext
{
public:
    Packs()
        : dir(QStringLiteral("fuzz_scenedocument"))
        , base(dir.filePath(QStringLiteral("examples/base")))
        , story(dir.filePath(QStringLiteral("examples/story")))
        , scene(story + QStringLiteral("/data/scenes/dockside.qvt.txt"))
        , library(story + QStringLiteral("/data/misc/dockside.tlib.txt"))
    {
        fuzzApplication();
        fuzzCopyExamples(dir.filePath(QStringLiteral("examples")));
        for (const auto &[id, root] : { std::pair(BaseId, base), std::pair(StoryId, story) })
            RegisterContentPack(ContentPackRegistry(), id, id,
                                root + QStringLiteral("/project.cpack.txt"), root, QString(),
                                false, false, nullptr);
        EditorContext::setInstance(this);
        Reporter::setInstance(&reporter);
    }

    QString activeProjectId() const override { return StoryId; }
    QString activeProjectPath() const override { return story; }
    QStringList projectPathList() const override { return { base, story }; }
    QString packIdForPath(const QString &rootPath) const override
    {
        return rootPath == base ? BaseId : rootPath == story ? StoryId : QString();
    }

    // The packs' files listed again, as the window does when it opens the pack.
    void index() const
    {
        ProjectFileIndex::instance()->clearFiles();
        IndexContentPackFiles(base, base, BaseId, false, false);
        IndexContentPackFiles(story, story, StoryId, false, false);
    }

    static inline const QString BaseId = QStringLiteral("65f2a1c0643431a51c000101");
    static inline const QString StoryId = QStringLiteral("65f2a1c0643431a51c000102");
    FuzzScratch dir;
    QString base;
    QString story;
    QString scene;
    QString library;
    HeadlessReporter reporter;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Packs *const packs = new Packs;
    const QList<QByteArray> parts = fuzzParts(data, size, 3);
    QDir(packs->story + QStringLiteral("/data/maps")).removeRecursively();
    fuzzWrite(packs->scene, parts.at(0));
    fuzzWrite(fuzzSceneMapFile(packs->story, parts.at(0)), parts.at(1));
    fuzzWrite(packs->library, parts.at(2));
    packs->index();

    {
        SceneDocument document;
        document.reloadEditorLibraries();
        const ProjectFile record = ProjectFileIndex::instance()->getProjectFile("dockside.qvt");
        if (!record.path.isEmpty() && document.openScene(record)) {
            // Saved to memory and opened again from it: the same scene.
            const std::unique_ptr<ruravor::SceneDef> saved(document.toSceneDef());
            FUZZ_CHECK(saved);
            ruravor::MapDef map;
            if (document.hasMap())
                document.writeMap(&map);
            const SceneScriptLibrary library =
                SceneScriptLibrary::fromFiles(IndexedTriggerLibraryFiles(Packs::StoryId));
            for (const SceneScriptFault &fault :
                 CheckSceneScripts(*saved, library, document.hasMap() ? &map : nullptr))
                FUZZ_CHECK(!fault.owner.isEmpty() && !fault.text.isEmpty());
            ruravor::SceneDef again(*saved);
            FUZZ_CHECK(document.loadScene(&again, record.path));
            const std::unique_ptr<ruravor::SceneDef> resaved(document.toSceneDef());
            FUZZ_CHECK(resaved && resaved->SerializeAsString() == saved->SerializeAsString());
        }
    }
    fuzzSettle();
    return 0;
}
