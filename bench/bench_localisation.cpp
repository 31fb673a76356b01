// Extracting a large pack's translatable texts against a bare loop that loads the same files.
#include "benchsupport.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "localizecontentpack.h"
#include "localizedstring.h"
#include "localizefile.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

namespace {

constexpr int kDistinctTexts = 40000;

class BenchContext : public HeadlessEditorContext
{
public:
    QString activeProjectId() const override { return QStringLiteral("bench"); }
    QString activeProjectPath() const override { return root; }
    QStringList projectPathList() const override { return { root }; }
    QString packIdForPath(const QString &) const override { return QStringLiteral("bench"); }
    QString root;
};

// Texts drawn from a fixed pool, so that each is used about two or three times.
struct TextPool
{
    std::string next()
    {
        const int n = int((counter++ * 7919LL) % kDistinctTexts);
        return "Text number " + std::to_string(n) + " of the bench pack, with a few words more";
    }
    long long counter = 0;
    int occurrences = 0;
    std::string use()
    {
        ++occurrences;
        return next();
    }
};

// Processor time of this thread: on a shared machine it varies far less than the clock.
template<typename Run> double cpuMs(Run run)
{
    timespec start {}, end {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    run();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
}

struct BenchFile
{
    QString path;
    const google::protobuf::Descriptor *type;
};

void addSay(ruravor::TsBlock *block, TextPool &texts)
{
    ruravor::TsCall *call = block->add_ops();
    call->set_functionname("Say");
    call->add_args()->set_string_value("speaker");
    call->add_args()->set_string_value(texts.use());
}

ruravor::SceneDef scene(TextPool &texts, int number)
{
    ruravor::SceneDef scene;
    scene.set_scene_title(texts.use());
    scene.set_scene_synopsis(texts.use());
    for (int t = 0; t < 10; ++t) {
        ruravor::TsTriggerDef *trigger = scene.add_triggers();
        trigger->set_name("Trigger " + std::to_string(t));
        for (int c = 0; c < 4; ++c)
            addSay(trigger->mutable_actions(), texts);
        ruravor::TsCall *ending = trigger->mutable_actions()->add_ops();
        ending->set_functionname("Show Ending");
        ending->add_args()->set_string_value("ending" + std::to_string((number + t) % 5));
    }
    return scene;
}

ruravor::Conversation conversation(TextPool &texts, int number)
{
    ruravor::Conversation conversation;
    conversation.mutable_idref()->set_id("c" + std::to_string(number));
    for (int n = 0; n < 50; ++n) {
        ruravor::ConversationNode *node = conversation.add_nodes();
        node->mutable_idref()->set_id("n" + std::to_string(n));
        node->set_index(n);
        node->set_text(texts.use());
        if (n % 2 == 0) {
            ruravor::ConversationLink *link = node->add_branches();
            link->set_responsetext(texts.use());
            link->set_nextnodeindex(n + 1);
        }
    }
    return conversation;
}

ruravor::MapDef map(TextPool &texts)
{
    ruravor::MapDef map;
    for (int p = 0; p < 500; ++p) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name("prop");
        prop->mutable_gridpoint()->set_x(float(p % 40));
        prop->mutable_gridpoint()->set_z(float(p / 40));
        prop->set_orientation(ruravor::ORIENTATION_N);
        if (p % 10 == 0) {
            ruravor::CustomProperty *ticker = prop->add_properties();
            ticker->set_property_id("NewsTickerText");
            ticker->set_string_value(texts.use());
        }
    }
    return map;
}

ruravor::ItemDef item(TextPool &texts, int number)
{
    ruravor::ItemDef item;
    item.set_id("item" + std::to_string(number));
    item.set_closeupcaption(texts.use());
    item.mutable_uirep()->set_name(texts.use());
    item.mutable_uirep()->set_description(texts.use());
    return item;
}

bool save(const google::protobuf::Message &message, const QString &path,
          std::vector<BenchFile> *files)
{
    files->push_back({ path, message.GetDescriptor() });
    return writeText(path, message);
}

ruravor::TsLibrary library()
{
    ruravor::TsLibrary library;
    ruravor::TsFunction *say = library.add_functions();
    say->set_name("Say");
    ruravor::TsParam *speaker = say->add_params();
    speaker->set_name("speaker");
    speaker->set_typename_("string");
    ruravor::TsParam *text = say->add_params();
    text->set_name("text");
    text->set_typename_("string");
    text->set_localize(true);
    ruravor::TsFunction *ending = library.add_functions();
    ending->set_name("Show Ending");
    ruravor::TsParam *epilogue = ending->add_params();
    epilogue->set_name("epilogue");
    epilogue->set_typename_("string");
    epilogue->set_localize(true);
    return library;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    BenchContext context;
    context.root = home.path() + QStringLiteral("/Bench");
    EditorContext::setInstance(&context);
    const QString root = context.root;
    const QString data = root + QStringLiteral("/data");

    // 5,000 content files: 500 scenes, 800 conversations, 200 maps, 2,000 items and 1,500
    // character instances, abilities and topics.
    TextPool texts;
    std::vector<BenchFile> files;
    bool written = true;
    ruravor::ProjectDef project;
    project.set_project_id("bench");
    project.set_project_name("Bench Pack");
    project.set_project_version("1.0");
    written &= writeText(root + QStringLiteral("/project.cpack.txt"), project);
    written &= writeText(data + QStringLiteral("/misc/bench.tlib.txt"), library());
    for (int e = 0; e < 5; ++e) {
        QFile ending(data + QStringLiteral("/misc/ending%1.txt").arg(e));
        written &= ending.open(QIODevice::WriteOnly)
            && ending.write(QByteArray(100 * 1024, 'e')) == 100 * 1024;
    }
    for (int i = 0; i < 500; ++i)
        written &= save(scene(texts, i), data + QStringLiteral("/scenes/s%1.qvt.txt").arg(i), &files);
    for (int i = 0; i < 800; ++i)
        written &= save(conversation(texts, i),
                        data + QStringLiteral("/convos/c%1.convo.txt").arg(i), &files);
    for (int i = 0; i < 200; ++i)
        written &= save(map(texts), data + QStringLiteral("/maps/m%1.qvm.txt").arg(i), &files);
    for (int i = 0; i < 2000; ++i)
        written &= save(item(texts, i), data + QStringLiteral("/items/i%1.item.txt").arg(i), &files);
    for (int i = 0; i < 1500; ++i) {
        if (i % 3 == 0) {
            ruravor::CharacterInstance instance;
            instance.set_char_name(texts.use());
            instance.set_description_bio(texts.use());
            written &= save(instance, data + QStringLiteral("/chars/c%1.ch_inst.txt").arg(i), &files);
        } else if (i % 3 == 1) {
            ruravor::AbilityDef ability;
            ability.set_id("a" + std::to_string(i));
            ability.mutable_uirep()->set_name(texts.use());
            written &= save(ability, data + QStringLiteral("/abilities/a%1.ab.txt").arg(i), &files);
        } else {
            ruravor::Topic topic;
            topic.mutable_idref()->set_id("t" + std::to_string(i));
            topic.set_title("Not collected");
            written &= save(topic, data + QStringLiteral("/topics/t%1.topic.txt").arg(i), &files);
        }
    }
    if (!written) {
        std::fprintf(stderr, "could not write the bench pack\n");
        return 1;
    }

    RegisterContentPack(ContentPackRegistry(), QStringLiteral("bench"), QStringLiteral("Bench"),
                        root + QStringLiteral("/project.cpack.txt"), root, QString(), false,
                        false, nullptr);
    IndexContentPackFiles(root, root, QStringLiteral("bench"), false, false);
    // Another loaded pack's records, which the run passes over.
    ProjectFileIndex *index = ProjectFileIndex::instance();
    for (int i = 0; i < 20000; ++i) {
        const QString name = QStringLiteral("o%1.item.txt").arg(i);
        index->addFile(ProjectFileIndex::fileKey(name), QStringLiteral("other"),
                       QStringLiteral("/data/items"),
                       home.path() + QStringLiteral("/Other/data/items/") + name, false, false);
    }

    SceneDocument document;
    document.loadEditorLibraries();
    if (!document.libraryFunctions.contains(QStringLiteral("Say"))) {
        std::fprintf(stderr, "the function library did not load\n");
        return 1;
    }

    ContentPackLocation location;
    location.rootPath = root;
    const auto bareLoop = [&] {
        for (const BenchFile &file : files)
            delete LoadProtobufFile(file.path, file.type, location, false);
    };
    bool succeeded = true;
    const auto run = [&] { succeeded &= localizeContentPack(root); };

    bareLoop(); // warms the file cache for both
    double bare = 1e300;
    double localise = 1e300;
    double bareCpu = 1e300;
    double localiseCpu = 1e300;
    for (int round = 0; round < 5; ++round) {
        bare = std::min(bare, elapsedMs(bareLoop));
        localise = std::min(localise, elapsedMs(run));
        bareCpu = std::min(bareCpu, cpuMs(bareLoop));
        localiseCpu = std::min(localiseCpu, cpuMs(run));
    }
    const double writing = elapsedMs([&] { writeLocalizationTemplate(root); });
    double collecting = 1e300;
    for (int round = 0; round < 3; ++round) {
        collecting = std::min(collecting, elapsedMs([&] {
            clearLocalizedStrings();
            setLocalizationPackPath(root);
            for (const BenchFile &file : files)
                localizeFile(file.path, file.type, location);
        }));
    }
    const QByteArray pot =
        [&] {
            QFile file(root + QStringLiteral("/resources/locale/Strings.pot"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

    std::printf("files %zu, index records %d, text occurrences %d, catalogue entries %lld, "
                "template %lld bytes\n",
                files.size(), index->size(), texts.occurrences,
                static_cast<long long>(localizedStrings().size()),
                static_cast<long long>(pot.size()));
    std::printf("bare load loop  %9.1f ms clock %9.1f ms processor\n", bare, bareCpu);
    std::printf("localisation    %9.1f ms clock %9.1f ms processor   ratio %.2f clock, %.2f "
                "processor (at most 1.5)%s\n",
                localise, localiseCpu, localise / bare, localiseCpu / bareCpu,
                succeeded ? "" : "   RUN FAILED");
    std::printf("  of which: loading and collecting %.1f ms, writing the template %.1f ms\n",
                collecting, writing);
    return succeeded && !pot.isEmpty() ? 0 : 1;
}
