// Opening the scratchpad dialog on a large scene against a bare walk over the same data: the
// same calls bound (nested ones too), the same conversations scanned once, names collected in
// a hash, the character instances copied and the scratchpad files parsed. Goal: at most 2, first
// opening and later.
#include "benchsupport.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "mainwindow.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scratchpad.h"
#include "storypackframe.h"
#include "triggerdata.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QSet>
#include <QStandardItem>
#include <QTemporaryDir>

namespace {

// Writes a pack of triggers, conversations, characters and scratchpad files, opens its scene in a
// MainWindow and times building and destroying the Scratchpad dialog against bareWalk. Story
// variables and conversations are named through storyName and conversationName, so that
// definitions and calls agree. bareWalk collects names from the bound calls and queues the
// conversation ids it meets, whose own calls lead to more, until the queue is empty. Each run goes
// bare walk, reset, first opening, later opening, and the reset is what makes the first opening a
// first one. The lowest time of each kind gives the ratios.
constexpr int Triggers = 2000;
constexpr int Actors = 300;
constexpr int Conversations = 100;
constexpr int SceneVariables = 1000;
constexpr int StoryVariables = 500;
constexpr int Instances = 2000;
constexpr int ScratchFiles = 200;

// An empty second text adds no argument at all, so the same helper serves getters of one argument
// and of two.
ruravor::TsCall getter(const char *name, const std::string &first, const std::string &second = {})
{
    ruravor::TsCall call;
    call.set_functionname(name);
    call.add_args()->set_string_value(first);
    if (!second.empty())
        call.add_args()->set_string_value(second);
    return call;
}

// Wraps at 500, so any index names a variable the story defines: storyName(700) is story_200.
std::string storyName(int i)
{
    return "story_" + std::to_string(i % StoryVariables);
}

// Wraps at 100, which closes the chain of conversations into a ring: the one after conv_99 is
// conv_0.
std::string conversationName(int i)
{
    return "conv_" + std::to_string(i % Conversations);
}

// A call with a getter nested two levels down.
void addNestedCall(ruravor::TsBlock *block, const ruravor::TsCall &inner)
{
    ruravor::TsCall *call = block->add_ops();
    call->set_functionname("Set Story Variable (int)");
    call->add_args()->set_string_value("s");
    call->add_args()->set_string_value("target");
    // The result has the shape Set Story Variable ("s", "target", Add Int (inner, 1)), so the walk
    // has to descend through two argument lists to reach the strings of the inner call.
    ruravor::TsCall *add = call->add_args()->mutable_call_value();
    add->set_functionname("Add Int");
    *add->add_args()->mutable_call_value() = inner;
    add->add_args()->set_int_value(1);
}

void writePack(const QString &root)
{
    const QString data = root + "/data";
    // The number of each function equals the count of arguments that the calls built below give
    // it, such as 3 for Set Story Variable and 2 for Compare Int. A call built differently needs
    // its entry changed too.
    writeStoryPackFrame(root,
                        { { "On New Round", "EventFunction", 0 },
                          { "No Condition", "ConditionFunction", 0 },
                          { "No Effect", "EffectFunction", 0 },
                          { "Compare Int", "ConditionFunction", 2 },
                          { "Add Int", "DataFunction", 2 },
                          { "Get Variable (int)", "DataFunction", 1 },
                          { "Get Story Variable (int)", "DataFunction", 2 },
                          { "Get Map Item (Conversation)", "DataFunction", 1 },
                          { "Set Story Variable (int)", "EffectFunction", 3 },
                          { "Start Conversation", "EffectFunction", 1 } },
                        "string");

    ruravor::StoryDef story;
    story.set_id("Bench story");
    // Defines 1,000 variables: story_0 to story_499, which calls read, and unread_500 to
    // unread_999, which no call written here names.
    for (int i = 0; i < StoryVariables * 2; ++i) {
        ruravor::TsParam *variable = story.add_variables();
        variable->set_name(i < StoryVariables ? storyName(i) : "unread_" + std::to_string(i));
        // The trailing underscore comes from protobuf, which adds it to a field name that is a C++
        // keyword.
        variable->set_typename_("int");
        variable->mutable_defaultvalue()->set_int_value(i);
    }
    writeText(data + "/stories/story.story.txt", story);

    for (int c = 0; c < Conversations; ++c) {
        ruravor::Conversation conversation;
        conversation.mutable_idref()->set_id("c" + std::to_string(c));
        for (int n = 0; n < 20; ++n) {
            ruravor::ConversationNode *node = conversation.add_nodes();
            node->mutable_idref()->set_id("n" + std::to_string(n));
            node->set_index(n);
            node->set_text("Some words of the speaker.");
            // c * 20 + n runs from 0 to 1999 over all nodes, so each of the 500 story variables is
            // read by four of them.
            addNestedCall(node->mutable_actions(),
                          getter("Get Story Variable (int)", "s", storyName(c * 20 + n)));
            ruravor::ConversationLink *link = node->add_branches();
            link->set_responsetext("An answer.");
            // Links run from node to node: node 18 leads to 19, and node 19, the last, gets -1.
            link->set_nextnodeindex(n + 1 < 20 ? n + 1 : -1);
            ruravor::TsCall *condition = link->mutable_conditions()->add_ops();
            condition->set_functionname("Compare Int");
            *condition->add_args()->mutable_call_value() =
                getter("Get Variable (int)", "scene_" + std::to_string(n));
            condition->add_args()->set_int_value(n);
            // Each conversation leads on to the next.
            ruravor::TsCall *start = link->mutable_actions()->add_ops();
            // All 20 links of a conversation start the same next one, so its id is met 20 times
            // within this conversation alone.
            start->set_functionname("Start Conversation");
            *start->add_args()->mutable_call_value() =
                getter("Get Map Item (Conversation)", conversationName(c + 1));
        }
        conversation.add_roots()->set_nextnodeindex(0);
        // Calls and actors refer to a conversation by this file name, conv_7 for example, and not
        // by the id c7 stored inside.
        writeText(data + "/convos/" + QString::fromStdString(conversationName(c)) + ".convo.txt",
                  conversation);
    }

    ruravor::SceneDef scene;
    scene.set_mapname("bench");
    for (int v = 0; v < SceneVariables; ++v) {
        ruravor::TsVariant *variable = scene.add_variables();
        variable->mutable_variableref_value()->set_scope(ruravor::TsVariableScope_Scene);
        variable->mutable_variableref_value()->set_name("scene_" + std::to_string(v));
        variable->set_int_value(v);
    }
    for (int t = 0; t < Triggers; ++t) {
        ruravor::TsTriggerDef *trigger = scene.add_triggers();
        trigger->set_name("Trigger " + std::to_string(t));
        // The id is the trigger's number in hexadecimal, padded with zeros to 24 digits, so it is
        // distinct for each: trigger 255 ends in ff after 22 zeros.
        trigger->mutable_idref()->set_id(
            QStringLiteral("%1").arg(t, 24, 16, QLatin1Char('0')).toStdString());
        trigger->mutable_events()->add_ops()->set_functionname("On New Round");
        // Both arguments of the comparison are nested getters, so one condition reads a scene
        // variable and a story variable. The scene variables repeat after 1,000 triggers and the
        // story variables after 500.
        ruravor::TsCall *condition = trigger->mutable_conditions()->add_ops();
        condition->set_functionname("Compare Int");
        *condition->add_args()->mutable_call_value() =
            getter("Get Variable (int)", "scene_" + std::to_string(t % SceneVariables));
        *condition->add_args()->mutable_call_value() =
            getter("Get Story Variable (int)", "s", storyName(t));
        // The factor 7 has no common divisor with 500, so the actions still reach all the story
        // variables, but in another order than the conditions: trigger 100 reads story_100 there
        // and story_200 here.
        addNestedCall(trigger->mutable_actions(),
                      getter("Get Story Variable (int)", "s", storyName(t * 7)));
        ruravor::TsCall *start = trigger->mutable_elseactions()->add_ops();
        start->set_functionname("Start Conversation");
        *start->add_args()->mutable_call_value() =
            getter("Get Map Item (Conversation)", conversationName(t));
    }
    for (int a = 0; a < Actors; ++a) {
        ruravor::PropInstance *actor = scene.add_characters();
        actor->set_name("chars_icon_playerIcon");
        // Twenty actors to a row make 15 rows: actor 45 stands at x 5, z 2.
        actor->mutable_gridpoint()->set_x(a % 20);
        actor->mutable_gridpoint()->set_z(a / 20);
        actor->set_orientation(ruravor::ORIENTATION_S);
        actor->mutable_idref()->set_id("actor" + std::to_string(a));
        actor->mutable_character_instance()->set_char_name("Runner " + std::to_string(a));
        ruravor::InteractionBehaviorRoot *talk = actor->mutable_interactionroot();
        talk->set_isenabled(true);
        // 300 actors share 100 conversations, three to each.
        talk->mutable_conversationpoint()->set_conversationid(conversationName(a));
    }
    writeText(data + "/scenes/bench.qvt.txt", scene);

    for (int i = 0; i < Instances; ++i) {
        ruravor::CharacterInstance instance;
        instance.set_char_name("Hireling " + std::to_string(i));
        // The long text gives each character some weight when it is copied.
        instance.set_description_bio(std::string(200, 'd'));
        instance.set_karma(i % 40);
        writeText(data + "/chars/hire" + QString::number(i) + ".ch_inst.txt", instance);
    }

    for (int f = 0; f < ScratchFiles; ++f) {
        ruravor::ScratchpadDef file;
        file.set_working_directory("");
        file.set_project_id("benchpack");
        // Odd files belong to the bench scene and even ones to another, 100 of each.
        file.set_scene_name(f % 2 ? "bench" : "elsewhere");
        file.set_nuyen(f);
        // Adds variables until the message reaches 51,200 bytes. ByteSizeLong() measures the
        // binary form, so the text file written afterwards has a different length.
        while (file.ByteSizeLong() < 50 * 1024) {
            ruravor::TsVariant *variable = file.add_scene_variables();
            variable->mutable_variableref_value()->set_scope(ruravor::TsVariableScope_Scene);
            // The size already counts the variable just added, so the names begin with scene_1.
            variable->mutable_variableref_value()->set_name(
                "scene_" + std::to_string(file.scene_variables_size()));
            variable->set_string_value(std::string(30, 'v'));
        }
        writeText(data + "/scratchpad/file" + QString::number(f) + ".scratch.txt", file);
    }
}

// The least the dialog's opening must do, bare.
size_t bareWalk(SceneDocument *scene, ContentPack *pack, const QString &scratchFolder)
{
    // A set, because the same few names turn up in thousands of calls and each is to be counted
    // once.
    std::unordered_set<std::string> names;
    QSet<const ContentPackItem *> visited;
    std::vector<QString> pending;

    // A std::function because the lambda has to call itself by name. It takes a function already
    // bound to its call and reads the arguments from the default values of the parameters. Strings
    // go into names, and a nested call is bound in turn and walked the same way.
    std::function<void(const ruravor::TsFunction &)> walk = [&](const ruravor::TsFunction &fn) {
        for (const ruravor::TsParam &param : fn.params()) {
            const ruravor::TsVariant &value = param.defaultvalue();
            if (value.has_string_value())
                names.insert(value.string_value());
            // The argument of this getter is a conversation's name. It is only queued here, and
            // the loop further down opens it, so walking stays independent of loading.
            if (fn.name() == "Get Map Item (Conversation)")
                pending.push_back(QString::fromStdString(value.string_value()));
            if (value.has_call_value()) {
                // The bound function is owned here and freed after its walk. A call that cannot be
                // bound gives null and is passed over.
                const std::unique_ptr<ruravor::TsFunction> nested(
                    scene->scripts().makeLibraryFunction(&value.call_value()));
                if (nested)
                    walk(*nested);
            }
        }
    };
    const auto walkBlock = [&](const ruravor::TsBlock &block) {
        for (const ruravor::TsCall &call : block.ops()) {
            const std::unique_ptr<ruravor::TsFunction> bound(
                scene->scripts().makeLibraryFunction(&call));
            if (bound)
                walk(*bound);
        }
    };

    for (const ruravor::TsVariant *variable : scene->names().variables())
        names.insert(variable->variableref_value().name());
    for (const TriggerData *trigger : scene->sceneModel()->triggers()) {
        const ruravor::TsTriggerDef &stored = trigger->stored();
        // The events block is not among the three, so the calls that name a trigger's events are
        // not walked.
        for (const ruravor::TsBlock *block :
             { &stored.conditions(), &stored.actions(), &stored.elseactions() }) {
            for (const ruravor::TsCall &call : block->ops()) {
                const std::unique_ptr<ruravor::TsFunction> fn(
                    scene->scripts().boundOrStandIn(call));
                // Used without a null check, unlike the results of makeLibraryFunction(), so
                // boundOrStandIn() has to return a function for any call.
                walk(*fn);
            }
        }
    }
    for (int row = 0; row < scene->actors().actorCount(); ++row) {
        const PropInstance *actor = scene->actors().getActorAt(row);
        pending.push_back(QString::fromStdString(
            actor->instanceData()->interactionroot().conversationpoint().conversationid()));
    }
    // Walking a conversation can push new ids while the loop runs, so it takes the last one off
    // first and goes on until none are left. Triggers, actors and links queue 4,300 ids for the
    // 100 conversations.
    while (!pending.empty()) {
        const QString id = pending.back();
        pending.pop_back();
        ContentPackItem *item =
            pack->itemFromIndex(pack->getItem(id, ruravor::Conversation::descriptor()));
        // Skips ids that lead to no item, conversations already walked and those that do not load.
        // Without the visited check the ring of conversations would keep the loop going forever.
        if (!item || visited.contains(item) || !item->ensureLoaded())
            continue;
        visited.insert(item);
        const auto *conversation = static_cast<const ruravor::Conversation *>(item->message);
        for (const ruravor::ConversationNode &node : conversation->nodes()) {
            walkBlock(node.actions());
            for (const ruravor::ConversationLink &link : node.branches()) {
                walkBlock(link.conditions());
                walkBlock(link.actions());
            }
        }
    }

    std::vector<ruravor::CharacterInstance> copies;
    for (ContentPackItem *item : pack->getItems(ruravor::CharacterInstance::descriptor())) {
        // The message is read only after ensureLoaded() has succeeded.
        if (item->ensureLoaded())
            copies.emplace_back(*static_cast<const ruravor::CharacterInstance *>(item->message));
    }

    size_t parsed = 0;
    QDirIterator it(scratchFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Each file is parsed in full and dropped at once. One that fails to load gives null and
        // adds nothing to the count.
        const std::unique_ptr<google::protobuf::Message> file(
            LoadProtobufFile(it.next(), ruravor::ScratchpadDef::descriptor()));
        parsed += file ? 1 : 0;
    }
    // The sum depends on all four parts of the work. The caller adds it up and prints it, so the
    // result is visibly used.
    return names.size() + size_t(visited.size()) + copies.size() + parsed;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    const QString root = home.path() + "/packs/bench";
    writePack(root);
    auto *window = new MainWindow(root);
    window->openContentPack(root, false);
    SceneDocument *scene = window->getActiveScene();
    // The scene is looked up by its file name without the extension, as writePack stored it.
    // Without an open scene there is nothing to time, so the program ends with 1.
    if (!scene->openScene(ProjectFileIndex::instance()->getProjectFile("bench.qvt"))) {
        std::fprintf(stderr, "the bench scene did not open\n");
        return 1;
    }
    ContentPack *pack = window->getContentPack();
    // Loads the pack before any clock starts, so that the first measurement does not pay for
    // reading files the later ones find in memory.
    pack->loadAllItems();
    const QString scratchFolder = root + "/data/scratchpad";

    constexpr int Runs = 3;
    double bare = 1e300;
    double first = 1e300;
    double again = 1e300;
    size_t sink = 0;
    for (int run = 0; run < Runs; ++run) {
        // Keeps the lowest time of the three runs, as other load on the machine can only add to
        // it.
        bare = std::min(bare, elapsedMs([&] { sink += bareWalk(scene, pack, scratchFolder); }));
        // Without this, the first opening of the second run would find the scratchpad left by the
        // run before and be a later one in fact.
        Scratchpad::resetStatics();
        // The dialog is a local of the lambda, so its destruction is inside the measured time as
        // well.
        first = std::min(first, elapsedMs([&] { Scratchpad dialog(scene); }));
        // A later opening reconciles a scratchpad that already holds every entry.
        again = std::min(again, elapsedMs([&] { Scratchpad dialog(scene); }));
    }
    // Reads the scratchpad after the dialogs are gone, so it does not belong to any of them. At
    // least one opening has to come before.
    const ruravor::ScratchpadDef &scratchpad = *Scratchpad::activeScratchpad();
    std::printf("scratchpad: %d scene and %d story variables gathered (walk sink %zu)\n",
                scratchpad.scene_variables_size(), scratchpad.story_variables_size(), sink);
    std::printf("bare walk           %9.1f ms\n", bare);
    std::printf("first opening       %9.1f ms  ratio %.2f (goal <= 2)\n", first,
                atMost(first / bare, 2));
    std::printf("later opening       %9.1f ms  ratio %.2f (goal <= 2)\n", again,
                atMost(again / bare, 2));
    // The scene and the pack were obtained from the window, so it is deleted after their last use,
    // and before the application object goes at the end of main.
    delete window;
    return goalsExitCode();
}
