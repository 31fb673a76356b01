// The game-version scan of a publish against the floor of its work: a bare loop loading the
// same scenes, conversations and maps. Usage: bench_publish [scenes conversations maps] [runs]
//
// The ratio (scan time / load loop time, best run of each) is what this reports; absolute
// times on shared machines are noisy.

#include "benchsupport.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "gameversionscan.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"

#include <algorithm>
#include <google/protobuf/text_format.h>
#include <limits>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Writes a generated pack to a temporary folder, registers and indexes it, then times two jobs on
// it in turn: loading each indexed scene, conversation and map, and asking a GameVersionScan for
// the version the project needs. The generated calls name functions of a library built in memory,
// which the scan reaches only through a lookup by name. The order in main matters: the files must
// be on disk before they are indexed, and the index and registry must be filled before either job
// runs.
constexpr int LibrarySize = 400;

// Discards each message, so that printing warnings does not count towards either time while it is
// installed.
void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) { }

// Library entries and generated calls both take their names from here; the lookup is by exact
// name, so the two sides must spell them alike.
QString functionName(int index)
{
    return QStringLiteral("Function%1").arg(index);
}

// Every tenth function is newer; every fifth defaults a parameter to a later function, so
// the library holds chains of default values as real ones do.
void fillLibrary(ruravor::TsLibrary *library)
{
    for (int i = 0; i < LibrarySize; ++i) {
        ruravor::TsFunction *function = library->add_functions();
        function->set_name(functionName(i).toStdString());
        function->set_grammartext("Do something with {0} and {1}");
        // Function10 gets 1.0 + 3/10 = 1.3 and Function20 gets 1.6; the remainder keeps the
        // versions between 1.0 and 1.6.
        if (i % 10 == 0)
            function->set_game_version_added(1.0f + float(i % 7) / 10.0f);
        for (int p = 0; p < 2; ++p) {
            ruravor::TsParam *param = function->add_params();
            param->set_name(p == 0 ? "first" : "second");
            param->set_typename_("Int");
            // Function5 defaults its first parameter to a call of Function12. The bound keeps the
            // named function inside the library: 395 + 7 = 402 is too high, so Function395 gets a
            // plain number. As the target has a higher index, defaults cannot form a cycle.
            if (p == 0 && i % 5 == 0 && i + 7 < LibrarySize)
                param->mutable_defaultvalue()->mutable_call_value()->set_functionname(
                    functionName(i + 7).toStdString());
            else
                param->mutable_defaultvalue()->set_int_value(p);
        }
    }
}

void fillBlock(ruravor::TsBlock *block, QRandomGenerator &random, int calls)
{
    for (int i = 0; i < calls; ++i) {
        ruravor::TsCall *call = block->add_ops();
        // The range runs 20 past the library, so about one call in 21 names a function,
        // Function400 to Function419, for which the lookup gives null.
        call->set_functionname(functionName(random.bounded(LibrarySize + 20)).toStdString());
        ruravor::TsVariant *arg = call->add_args();
        // The first call of a block, and each third one after it, takes a nested call as its
        // argument: in a block of four these are calls 0 and 3.
        if (i % 3 == 0)
            arg->mutable_call_value()->set_functionname(functionName(1).toStdString());
        else
            arg->set_string_value("some text an author wrote for this call");
    }
}

// Serves both the characters of scenes and the props of maps, as both are PropInstance messages.
void fillInteraction(ruravor::PropInstance *prop, int index, QRandomGenerator &random)
{
    prop->set_name(QStringLiteral("prop%1").arg(index).toStdString());
    prop->mutable_gridpoint()->set_x(float(index % 40));
    // Integer division, done before the cast, lays the props out in rows of 40: index 85 lands at
    // x 5, z 2.
    prop->mutable_gridpoint()->set_z(float(index / 40));
    prop->set_orientation(ruravor::ORIENTATION_N);
    // One in four carries prerequisites, so a scene's 20 characters give 5 such blocks and a map's
    // 300 props give 75. These are the only calls a map holds.
    if (index % 4 == 0) {
        ruravor::InteractionBehaviorRoot *root = prop->mutable_interactionroot();
        root->set_isenabled(true);
        fillBlock(root->mutable_prerequisites(), random, 2);
    }
}

bool makePack(const QString &root, int scenes, int conversations, int maps)
{
    // The fixed seed makes the same counts give the same pack on each run. All the fill functions
    // draw from this one generator, so changing the order of their calls changes the content too.
    QRandomGenerator random(116);
    QDir().mkpath(root + QStringLiteral("/data/scenes"));
    QDir().mkpath(root + QStringLiteral("/data/convos"));
    QDir().mkpath(root + QStringLiteral("/data/maps"));
    bool written = true;
    for (int s = 0; s < scenes; ++s) {
        ruravor::SceneDef scene;
        // A trigger holds 1 + 2 + 4 = 7 outer calls, so the triggers of a scene hold 175 and its
        // characters add 10.
        for (int t = 0; t < 25; ++t) {
            ruravor::TsTriggerDef *trigger = scene.add_triggers();
            trigger->set_name(QStringLiteral("trigger %1").arg(t).toStdString());
            fillBlock(trigger->mutable_events(), random, 1);
            fillBlock(trigger->mutable_conditions(), random, 2);
            fillBlock(trigger->mutable_actions(), random, 4);
        }
        for (int c = 0; c < 20; ++c)
            fillInteraction(scene.add_characters(), c, random);
        // A failed write does not stop the loop; it only turns the final result false, and main
        // then gives up.
        written &= writeText(root + QStringLiteral("/data/scenes/scene%1.qvt.txt").arg(s), scene);
    }
    for (int c = 0; c < conversations; ++c) {
        ruravor::Conversation conversation;
        conversation.mutable_idref()->set_id(QStringLiteral("convo%1").arg(c).toStdString());
        for (int r = 0; r < 2; ++r) {
            ruravor::ConversationLink *link = conversation.add_roots();
            link->set_responsetext("Hello there.");
            fillBlock(link->mutable_conditions(), random, 1);
        }
        // With one call in each root, node and branch, a conversation holds 2 + 15 + 15 = 32 outer
        // calls.
        for (int n = 0; n < 15; ++n) {
            ruravor::ConversationNode *node = conversation.add_nodes();
            node->mutable_idref()->set_id(QStringLiteral("node%1").arg(n).toStdString());
            node->set_index(n);
            node->set_text("A line of the conversation that someone will read.");
            fillBlock(node->mutable_actions(), random, 1);
            ruravor::ConversationLink *branch = node->add_branches();
            branch->set_responsetext("And an answer.");
            fillBlock(branch->mutable_conditions(), random, 1);
        }
        written &=
            writeText(root + QStringLiteral("/data/convos/talk%1.convo.txt").arg(c), conversation);
    }
    for (int m = 0; m < maps; ++m) {
        ruravor::MapDef map;
        map.set_name(QStringLiteral("map%1").arg(m).toStdString());
        for (int p = 0; p < 300; ++p)
            fillInteraction(map.add_props(), p, random);
        written &= writeText(root + QStringLiteral("/data/maps/map%1.qvm.txt").arg(m), map);
    }
    return written;
}

} // namespace

int main(int argc, char *argv[])
{
    // Whatever the pipelines make in the user's folders stays in a temporary home.
    QTemporaryDir home;
    useBenchHome(home.path());
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The three counts are read only when all three are given. Text that is not a number converts
    // to 0 and is raised to 1, as is anything lower.
    const int scenes = args.size() > 3 ? std::max(1, args.at(1).toInt()) : 200;
    const int conversations = args.size() > 3 ? std::max(1, args.at(2).toInt()) : 500;
    const int maps = args.size() > 3 ? std::max(1, args.at(3).toInt()) : 100;
    // A single argument is the number of runs on a pack of the default size: "bench_publish 3"
    // runs three times.
    const int runs = args.size() > 4 ? std::max(1, args.at(4).toInt())
        : args.size() == 2           ? std::max(1, args.at(1).toInt())
                                     : 5;

    QTemporaryDir work;
    const QString root = work.path() + QStringLiteral("/Pack");
    ruravor::ProjectDef project;
    project.set_project_id("abc");
    project.set_project_name("Pack");
    project.set_project_version("1.0");
    if (!work.isValid() || !makePack(root, scenes, conversations, maps)
        || !writeText(root + QStringLiteral("/project.cpack.txt"), project)) {
        std::fprintf(stderr, "cannot write the pack\n");
        return 1;
    }
    RegisterContentPack(ContentPackRegistry(), QStringLiteral("abc"), QStringLiteral("Pack"),
                        root + QStringLiteral("/project.cpack.txt"), root, QString(), false, false,
                        nullptr);
    IndexContentPackFiles(root, root, QStringLiteral("abc"), false, false);

    ruravor::TsLibrary library;
    fillLibrary(&library);
    // Holds pointers into the library's own messages, so the library must outlive this table and
    // stay unchanged while it is in use.
    QHash<QString, const ruravor::TsFunction *> functions;
    for (const ruravor::TsFunction &function : library.functions())
        functions.insert(QString::fromStdString(function.name()), &function);

    const ProjectFileIndex *index = ProjectFileIndex::instance();
    // Fetched once here, so that the timed loop does not pay for a registry lookup per file.
    const ContentPackLocation location = ContentPackRegistry()->value(QStringLiteral("abc"));
    // Each loaded message is freed at once by its temporary unique_ptr, so the loop never holds
    // the whole pack in memory. A null result is left out of the count, which the report prints so
    // that failed loads show.
    auto loadAll = [&] {
        int loaded = 0;
        for (const ProjectFile &file :
             index->getFilesOfType(ruravor::SceneDef::descriptor(), "abc"))
            loaded += std::unique_ptr<ruravor::SceneDef>(LoadSceneDef(file.path, location)) ? 1 : 0;
        for (const ProjectFile &file :
             index->getFilesOfType(ruravor::Conversation::descriptor(), "abc"))
            loaded += std::unique_ptr<ruravor::Conversation>(LoadConversation(file.path, location))
                ? 1
                : 0;
        for (const ProjectFile &file : index->getFilesOfType(ruravor::MapDef::descriptor(), "abc"))
            loaded += std::unique_ptr<ruravor::MapDef>(LoadMapDef(file.path, location)) ? 1 : 0;
        return loaded;
    };

    qInstallMessageHandler(dropMessages);
    int loaded = 0;
    float version = 0.0f;
    // Starting from the largest double lets the first run replace the value without a special
    // case.
    double loadMs = std::numeric_limits<double>::max();
    double scanMs = std::numeric_limits<double>::max();
    // Interleaved, best of each, so that a burst of load elsewhere spoils one run of each side.
    for (int i = 0; i < runs; ++i) {
        loadMs = std::min(loadMs, elapsedMs([&] { loaded = loadAll(); }));
        scanMs = std::min(scanMs, elapsedMs([&] {
                              // The scan is built anew inside the timed part, so its construction
                              // counts and nothing kept in the object carries over to the next
                              // run. An unknown name yields null.
                              GameVersionScan scan([&](const QString &name) {
                                  return functions.value(name, nullptr);
                              });
                              version = scan.requiredGameVersion(project);
                          }));
    }
    // Null puts Qt's default handler back.
    qInstallMessageHandler(nullptr);

    QTextStream out(stdout);
    out << "pack: " << scenes << " scenes, " << conversations << " conversations, " << maps
        << " maps (" << loaded << " loaded), required game version " << version << ", best of "
        << runs << " runs\n";
    out << "bare load loop:    " << QString::number(loadMs, 'f', 1) << " ms\n";
    out << "game-version scan: " << QString::number(scanMs, 'f', 1) << " ms\n";
    // A scan of 110 ms against a loop of 100 ms prints 1.10, within the target.
    out << "ratio scan / load loop: " << QString::number(atMost(scanMs / loadMs, 1.2), 'f', 2)
        << " (target <= 1.2)\n";
    out.flush();
    return goalsExitCode();
}
