// Opening, saving and recounting one large scene against bare protobuf work on the same data.
//
//   bench_scene [actors, 5000 by default]
//
// More actors show how the open grows with the scene.
#include "benchsupport.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "mainwindow.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "triggerdata.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QStandardItem>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Generates a pack with one large scene in a temporary home, then divides the editor's times for
// opening, saving and recounting it by those of plain protobuf parsing, writing and walking. The
// work is measured first on a SceneDocument alone, then through a MainWindow with its map view.
// The context answers for the single generated pack, so its root must be set before it becomes the
// instance. The files are written before they are indexed, and indexed before the scene is opened.
// Library, scene, sheets and map are generated separately but refer to one another by name, so
// their spellings and counts must stay in step.
class BenchContext : public HeadlessEditorContext
{
public:
    QString activeProjectId() const override { return QStringLiteral("bench"); }
    QString activeProjectPath() const override { return root; }
    QStringList projectPathList() const override { return { root }; }
    QString packIdForPath(const QString &) const override { return QStringLiteral("bench"); }
    // Empty until main fills it in; both path overrides read it at each call.
    QString root;
};

// Fills in one function that the caller has already added to a library; the parameter called
// library is that function, not the library. Parameters are named p0, p1 and so on.
void addGetter(ruravor::TsFunction *library, const char *name, int params)
{
    library->set_name(name);
    for (int i = 0; i < params; ++i) {
        ruravor::TsParam *param = library->add_params();
        param->set_name("p" + std::to_string(i));
        param->set_typename_("string");
    }
}

ruravor::TsLibrary triggerLibrary()
{
    ruravor::TsLibrary library;
    // largeScene lists the same four names for its nested calls. Change both lists together, or
    // those calls name functions the library does not have.
    const char *getters[] = { "Get Map Item (Event)", "Get Map Item (Goal)", "Get Variable (int)",
                              "Get Story Variable (int)" };
    for (const char *name : getters) {
        ruravor::TsFunction *fn = library.add_functions();
        addGetter(fn, name, 1);
        fn->set_group("ValueGetterFunction");
    }
    for (const char *name : { "On New Round", "No Condition", "No Effect" })
        addGetter(library.add_functions(), name, 0);
    ruravor::TsFunction *action = library.add_functions();
    // Three parameters, to match the three arguments that each "Do" call of largeScene passes.
    addGetter(action, "Do", 3);
    action->set_group("EffectFunction");
    return library;
}

// Builds the message that is saved as the scene file. Its 2000 triggers of 10 "Do" calls, each
// with a nested getter, make 40,000 calls; only the number of actors varies with the argument.
ruravor::SceneDef largeScene(int actors)
{
    ruravor::SceneDef scene;
    scene.set_mapname("empty");
    const char *getters[] = { "Get Map Item (Event)", "Get Map Item (Goal)", "Get Variable (int)",
                              "Get Story Variable (int)" };
    for (int t = 0; t < 2000; ++t) {
        ruravor::TsTriggerDef *trigger = scene.add_triggers();
        trigger->set_name("Trigger " + std::to_string(t));
        // The number in hexadecimal, padded with zeros to 24 digits, gives each trigger its own id
        // of the same length: trigger 255 ends in ff after 22 zeros.
        trigger->mutable_idref()->set_id(
            QStringLiteral("%1").arg(t, 24, 16, QLatin1Char('0')).toStdString());
        for (int c = 0; c < 10; ++c) {
            // Calls 0 to 2 become conditions and calls 3 to 9 actions, so a trigger has three of
            // the first and seven of the second.
            ruravor::TsCall *call =
                (c < 3 ? trigger->mutable_conditions() : trigger->mutable_actions())->add_ops();
            call->set_functionname("Do");
            ruravor::TsCall *nested = call->add_args()->mutable_call_value();
            // Over ten calls the remainder picks the event and goal getters three times each and
            // the two variable getters twice each.
            nested->set_functionname(getters[c % 4]);
            // Wraps at 500, so trigger 498 with call 5 refers to "name 3". Variables, map events
            // and goals of that spelling are all made below, so each reference has a target of its
            // kind by name.
            nested->add_args()->set_string_value("name " + std::to_string((t + c) % 500));
            call->add_args()->set_string_value("literal");
            call->add_args()->set_int_value(c);
        }
    }
    for (int v = 0; v < 2000; ++v) {
        ruravor::TsVariant *variable = scene.add_variables();
        variable->mutable_variableref_value()->set_name("name " + std::to_string(v));
        // Takes the first value the enum declares, whatever its name or number; the same is done
        // below for goal types, goal states and orientations.
        variable->mutable_variableref_value()->set_scope(
            ruravor::TsVariableScope(ruravor::TsVariableScope_descriptor()->value(0)->number()));
        variable->set_int_value(v);
    }
    // The count equals the modulus used for the names above, and for the actors' tags below; a
    // smaller one would leave some of them without an entry here.
    for (int i = 0; i < 500; ++i) {
        scene.add_mapevents("name " + std::to_string(i));
        scene.add_sensetags("tag " + std::to_string(i));
        ruravor::SceneGoal *goal = scene.add_goals();
        goal->set_name("name " + std::to_string(i));
        goal->set_type(ruravor::GoalType(ruravor::GoalType_descriptor()->value(0)->number()));
        goal->set_status(ruravor::GoalStatus(ruravor::GoalStatus_descriptor()->value(0)->number()));
    }
    for (int r = 0; r < 200; ++r) {
        ruravor::RegionDef *region = scene.add_regions();
        region->set_name("Region " + std::to_string(r));
        region->mutable_position()->set_x(r % 40);
        region->mutable_position()->set_y(r / 40);
        ruravor::PathRoute *route = scene.add_patrolroutes();
        route->set_name("Route " + std::to_string(r));
        // The nodes run in a straight line along x, with each route on its own z.
        for (int n = 0; n < 10; ++n) {
            ruravor::PathNode *node = route->add_nodes();
            node->mutable_position()->set_x(n);
            node->mutable_position()->set_z(r);
        }
    }
    const auto orientation =
        ruravor::Orientation(ruravor::Orientation_descriptor()->value(0)->number());
    for (int a = 0; a < actors; ++a) {
        ruravor::PropInstance *actor = scene.add_characters();
        actor->set_name("actor");
        // Rows of 70 actors: number 145 stands at x 5, z 2. The map that main writes is 80 wide
        // and grows in z with the same divisor, so a change here needs one there.
        actor->mutable_gridpoint()->set_x(a % 70);
        actor->mutable_gridpoint()->set_z(a / 70);
        actor->set_orientation(orientation);
        actor->add_generaltags("tag " + std::to_string(a % 500));
        ruravor::CharacterInstance *instance = actor->mutable_character_instance();
        // Odd actors refer to a sheet and even ones carry their own name. As a % 50 is odd for an
        // odd a, sheets 1, 3, up to 49 are used, and main writes files for 0 to 49.
        if (a % 2)
            instance->set_character_sheet_id("sheet" + std::to_string(a % 50));
        else
            instance->set_char_name("Runner " + std::to_string(a));
    }
    return scene;
}

// Every string argument of every call, nested ones too.
int readStrings(const ruravor::TsCall &call)
{
    int count = 0;
    // Recurses into nested calls and counts strings that are not empty; other values add nothing.
    // A generated "Do" call gives 2: the name inside its getter and "literal", but not the number.
    for (const ruravor::TsVariant &arg : call.args()) {
        if (arg.has_call_value())
            count += readStrings(arg.call_value());
        else if (arg.has_string_value())
            count += int(arg.string_value().size() > 0);
    }
    return count;
}

// Both times are in nanoseconds, so the units cancel. A baseline of zero is taken as 1 to avoid
// dividing by zero.
double ratio(qint64 measured, qint64 baseline)
{
    return double(measured) / double(std::max<qint64>(baseline, 1));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    // Qt picks its platform plugin while the application object is constructed, so this must be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Drops debug and info messages but still prints warnings and worse, so that a problem during
    // a measurement stays visible.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    const QStringList arguments = QCoreApplication::arguments();
    const int actors = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 5000;

    BenchContext context;
    context.root = home.path() + "/Bench";
    // The instance points at a local object, so it is cleared at the end of main before that
    // object goes away.
    EditorContext::setInstance(&context);
    const QString data = context.root + "/data";
    for (const char *folder : { "/scenes", "/misc", "/props", "/chars", "/maps" })
        QDir().mkpath(data + folder);
    SaveProtobufFile(triggerLibrary(), data + "/misc/bench.tlib.txt", true);
    ruravor::PropDef player;
    player.set_ui_name("Player");
    player.add_views()->mutable_texture()->set_filename("player.png");
    SaveProtobufFile(player, data + "/props/chars_icon_playerIcon.pb.txt", true);
    QDir().mkpath(context.root + "/art");
    QImage icon(32, 48, QImage::Format_ARGB32);
    icon.fill(Qt::darkCyan);
    icon.save(context.root + "/art/player.png");
    // The same message is written again under another file name; only the shown name changes, and
    // both props keep the view with player.png.
    player.set_ui_name("Spawner");
    SaveProtobufFile(player, data + "/props/system_spawner_playerSpawner.pb.txt", true);
    for (int s = 0; s < 50; ++s) {
        ruravor::Character sheet;
        sheet.set_unique_id("sheet" + std::to_string(s));
        sheet.set_char_name("Sheet runner " + std::to_string(s));
        SaveProtobufFile(sheet, data + "/chars/sheet" + QString::number(s) + ".ch_sht.txt", true);
    }
    // Big enough for every actor, for the variant that opens it in the map view.
    ruravor::MapDef map;
    map.set_numx(80);
    // 5000 actors fill 72 rows, so the minimum of 80 holds; 7000 actors need 100 rows and get 101.
    map.set_numz(std::max(80, actors / 70 + 1));
    SaveProtobufFile(map, data + "/maps/empty.qvm.txt", true);
    ruravor::ProjectDef project;
    project.set_project_id("bench");
    project.set_project_name("Bench");
    project.set_project_version("1.0");
    SaveProtobufFile(project, context.root + "/project.cpack.txt", true);
    const QString scenePath = data + "/scenes/large.qvt.txt";
    // The generated scene is a temporary, freed at the end of this statement, before the first
    // parse is timed.
    SaveProtobufFile(largeScene(actors), scenePath, true);

    RegisterContentPack(ContentPackRegistry(), "bench", "Bench",
                        context.root + "/project.cpack.txt", context.root, QString(), false, false,
                        nullptr);
    ProjectFileIndex *index = ProjectFileIndex::instance();
    QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Cutting the root off the folder leaves the path within the pack: a file in the maps
        // folder is recorded under "/data/maps".
        index->addFile(ProjectFileIndex::fileKey(QFileInfo(path).fileName()), "bench",
                       QFileInfo(path).path().mid(context.root.size()), path, false, false);
    }

    SceneDocument scene;
    // Loaded before the clock starts, so this call is not part of the open time.
    scene.editorLibraries()->load();
    QElapsedTimer timer;

    timer.start();
    std::unique_ptr<ruravor::SceneDef> parsed(LoadSceneDef(scenePath));
    const qint64 parse = timer.nsecsElapsed();
    // The parse ran in memory the generated scene had used and freed; the open's own parse gets
    // the same, instead of fresh pages while this copy holds that memory.
    const bool wasParsed = parsed != nullptr;
    parsed.reset();
    // Restarted after the parsed message is freed, so that the cost of freeing it is not charged
    // to the open.
    timer.restart();
    const bool opened = scene.openScene(index->getProjectFile("large.qvt"));
    const qint64 open = timer.nsecsElapsed();
    if (!opened || !wasParsed) {
        std::fprintf(stderr, "the scene did not open\n");
        return 1;
    }

    // The fastest of a few runs, so that one allocator pause does not decide the ratio.
    const auto fastest = [](int runs, const std::function<void()> &work) {
        // Needs at least one run; with none, the largest value would come back as the time.
        qint64 best = std::numeric_limits<qint64>::max();
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            work();
            best = std::min(best, clock.nsecsElapsed());
        }
        return best;
    };
    // Made outside the timed part, so the bare save only prints and writes. The walk of the parsed
    // message reads it again further down.
    std::unique_ptr<ruravor::SceneDef> built(scene.toSceneDef());
    // Goes to a file of its own, so the bare save does not overwrite the scene that the document
    // saves.
    const qint64 bareSave =
        fastest(3, [&] { SaveProtobufFile(*built, data + "/scenes/baseline.qvt.txt", true); });
    const qint64 save = fastest(3, [&] { static_cast<void>(scene.save()); });

    // The bare walks read every string argument, nested ones too: once over the calls as the
    // document holds them (the recount's own data), once over the parsed message.
    int strings = 0;
    // Sets the count back to zero on each walk, so the printed number is that of one walk and not
    // the sum of the 18 timed ones.
    const auto bareWalk = [&] {
        strings = 0;
        for (const TriggerData *trigger : scene.sceneModel()->triggers()) {
            for (const ruravor::TsBlock *block : trigger->blocks()) {
                for (const ruravor::TsCall &call : block->ops())
                    strings += readStrings(call);
            }
        }
    };
    int parsedStrings = 0;
    const qint64 parsedWalk = fastest(5, [&] {
        parsedStrings = 0;
        for (const ruravor::TsTriggerDef &trigger : built->triggers()) {
            // largeScene fills only conditions and actions, so leaving out the events misses no
            // strings.
            for (const ruravor::TsBlock *block : { &trigger.conditions(), &trigger.actions() }) {
                for (const ruravor::TsCall &call : block->ops())
                    parsedStrings += readStrings(call);
            }
        }
    });
    // Walk and recount take turns, so that both meet the same load of a shared machine; each
    // is the median of its samples, which one lucky or unlucky sample does not move.
    std::vector<qint64> walks;
    std::vector<qint64> recounts;
    for (int i = 0; i < 9; ++i) {
        walks.push_back(fastest(1, bareWalk));
        recounts.push_back(fastest(1, [&] { scene.names().recountReferences(false); }));
    }
    // Takes the samples by value because nth_element reorders them. Nine samples give index 4, the
    // fifth smallest, and seven give index 3. The list must not be empty.
    const auto median = [](std::vector<qint64> samples) {
        std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
        return samples[samples.size() / 2];
    };
    const qint64 walk = median(walks);
    const qint64 recount = median(recounts);
    // The same when every trigger holds a stored form the recount has not met (each renamed
    // between samples, outside the timing), so that none of them is taken from the last count.
    std::vector<qint64> freshWalks;
    std::vector<qint64> freshRecounts;
    for (int i = 0; i < 9; ++i) {
        for (TriggerData *trigger : scene.sceneModel()->triggers()) {
            // Works on a copy and hands it over whole. The names grow by one sign a round,
            // "Trigger 0+", then "Trigger 0+-", so no round repeats an earlier name. This document
            // is not saved again, so the file that the window opens below keeps the plain names.
            auto renamed = std::make_unique<ruravor::TsTriggerDef>(trigger->stored());
            renamed->set_name(renamed->name() + (i % 2 ? "-" : "+"));
            trigger->setStored(std::move(renamed));
        }
        freshWalks.push_back(fastest(1, bareWalk));
        freshRecounts.push_back(fastest(1, [&] { scene.names().recountReferences(false); }));
    }
    const qint64 freshWalk = median(freshWalks);
    const qint64 freshRecount = median(freshRecounts);

    std::printf("%d actors\n", actors);
    // Nanoseconds divided by 1e6 are milliseconds.
    std::printf("open without the map view %.1f ms, parse %.1f ms: ratio %.2f (goal <= 3)\n",
                open / 1e6, parse / 1e6, atMost(ratio(open, parse), 3));
    std::printf("save without the window %.1f ms, bare save %.1f ms: ratio %.2f (goal <= 2)\n",
                save / 1e6, bareSave / 1e6, atMost(ratio(save, bareSave), 2));
    std::printf("recount %.1f ms, bare walk %.1f ms (%d strings), medians of 9 in turns: ratio "
                "%.2f (goal <= 3)\n",
                recount / 1e6, walk / 1e6, strings, atMost(ratio(recount, walk), 3));
    // This ratio and the next do not pass through atMost: they are printed for comparison and have
    // no goal.
    std::printf("recount against the walk of the parsed message %.1f ms (%d strings): ratio %.2f\n",
                parsedWalk / 1e6, parsedStrings, ratio(recount, parsedWalk));
    std::printf("recount of triggers it has not met %.1f ms, bare walk %.1f ms, medians of 9 in "
                "turns: ratio %.2f\n",
                freshRecount / 1e6, freshWalk / 1e6, ratio(freshRecount, freshWalk));
    std::printf("references: %d variables, %d events, %d goals\n",
                scene.sceneModel()->nameUses().total(SceneNameKind::Variable),
                scene.sceneModel()->nameUses().total(SceneNameKind::Event),
                scene.sceneModel()->nameUses().total(SceneNameKind::Goal));

    // As the window opens a scene: its map in the map view, and the actors placed there.
    {
        // The block ends the window's life before the context instance is cleared below.
        MainWindow window { QString() };
        window.openContentPack(context.root, false);
        SceneDocument *document = window.getActiveScene();
        const ProjectFile record = ProjectFileIndex::instance()->getProjectFile("large.qvt");
        qint64 windowOpen = std::numeric_limits<qint64>::max();
        qint64 windowParse = windowOpen;
        bool shown = true;
        for (int i = 0; i < 3; ++i) {
            // Parse and open alternate over three rounds and the best of each is kept. Here the
            // parse time also includes freeing the message, unlike the first parse above.
            windowParse =
                std::min(windowParse, fastest(1, [&] {
                             std::unique_ptr<ruravor::SceneDef> again(LoadSceneDef(scenePath));
                         }));
            // The open stands before "&& shown" so that it still runs after an earlier failure;
            // the other way round, a skipped open would be timed as a very fast one.
            windowOpen = std::min(
                windowOpen, fastest(1, [&] { shown = document->openScene(record) && shown; }));
        }
        MapView *view = window.getMapView();
        // An open that put nothing into the view would look fast, so an empty view ends the run as
        // a failure.
        if (!shown || !view || view->scene()->items().isEmpty()) {
            std::fprintf(stderr, "the scene did not open in the map view\n");
            return 1;
        }
        std::printf("open with the map view %.1f ms, parse %.1f ms: ratio %.2f (goal <= 3)\n",
                    windowOpen / 1e6, windowParse / 1e6, atMost(ratio(windowOpen, windowParse), 3));

        // The save the user makes: the window's checks, the files written with the map, the
        // pack's item given the saved scene. The bare side prints and writes the same two
        // messages; the two take turns, and each is the median of its samples.
        const std::unique_ptr<ruravor::SceneDef> sceneDef(document->toSceneDef());
        ruravor::MapDef mapDef;
        document->writeMap(&mapDef);
        // Lies beside the pack's root and not below it, so these copies do not become files of the
        // open pack.
        const QString bareFolder = home.path() + "/bare";
        QDir().mkpath(bareFolder);
        bool saved = true;
        std::vector<qint64> windowSaves;
        std::vector<qint64> bareWrites;
        for (int i = 0; i < 7; ++i) {
            bareWrites.push_back(fastest(1, [&] {
                saved = SaveProtobufFile(*sceneDef, bareFolder + "/large.qvt.txt", true) && saved;
                saved = SaveProtobufFile(mapDef, bareFolder + "/empty.qvm.txt", true) && saved;
            }));
            // As with the open, the save comes first in the expression so that it runs in each
            // round.
            windowSaves.push_back(fastest(1, [&] { saved = document->save() && saved; }));
        }
        // Reads the file back after the last timed save and compares serialised bytes, so a save
        // that was quick because it lost data does not pass.
        std::unique_ptr<ruravor::SceneDef> reread(LoadSceneDef(scenePath));
        if (!saved || !reread || reread->SerializeAsString() != sceneDef->SerializeAsString()) {
            std::fprintf(stderr, "the window's save did not write the scene\n");
            return 1;
        }
        const qint64 windowSave = median(windowSaves);
        const qint64 bareWrite = median(bareWrites);
        std::printf("save through the window %.1f ms, bare write %.1f ms (%lld bytes), medians of "
                    "7 in turns: ratio %.2f (goal <= 2)\n",
                    windowSave / 1e6, bareWrite / 1e6,
                    static_cast<long long>(QFileInfo(scenePath).size()),
                    atMost(ratio(windowSave, bareWrite), 2));
    }
    EditorContext::setInstance(nullptr);
    return goalsExitCode();
}
