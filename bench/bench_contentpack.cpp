// The content-pack model's refresh and lookups against bare loops over the same data:
//  - refresh of one pack against reading and text-parsing its files of the model's ten types;
//  - refresh of two packs, the second shadowing every file of the first, against twice the
//    one-pack refresh (replacing rows must stay linear);
//  - getItem (plain, "pack||id", mixed case) against a bare hash lookup of the same texts,
//    the pack part dropped and the identifier lower-cased as the lookup goes;
//  - the index of names and references built for one pack open (its files listed, each
//    file's references read) against listing the pack's folders and parsing every content
//    file.
//
//   bench_contentpack [content files, 5000 by default] [runs, 5 by default]
//
// Prints the medians and the four ratios. Targets: 1.3, 1.2, 5 and 1.3. Works in a temporary folder
// (TMPDIR, on disk by default) with a temporary home; nothing else is touched.

#include "benchsupport.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "folderlisting.h"
#include "packgenerator.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QSet<const google::protobuf::Descriptor *> &rowTypes()
{
    static const QSet<const google::protobuf::Descriptor *> types = {
        ruravor::PropDef::descriptor(),           ruravor::Character::descriptor(),
        ruravor::CharacterInstance::descriptor(), ruravor::Topic::descriptor(),
        ruravor::Conversation::descriptor(),      ruravor::StoryDef::descriptor(),
        ruravor::SceneDef::descriptor(),          ruravor::MapDef::descriptor(),
        ruravor::ItemDef::descriptor(),           ruravor::HiringSet::descriptor(),
    };
    return types;
}

// What a refresh cannot do without: read and parse every file that may become a row.
bool floorLoop(const GeneratedPack &pack)
{
    for (const GeneratedFile &file : pack.contentFiles) {
        if (!rowTypes().contains(file.type))
            continue;
        QFile in(file.path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = in.readAll();
        std::unique_ptr<google::protobuf::Message> message(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(file.type)->New());
        if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), message.get()))
            return false;
    }
    return true;
}

// What an index of a pack cannot do without: list its folders and parse every content file.
int listAndParse(const QString &folder, const GeneratedPack &pack)
{
    int entries = 0;
    QList<FolderEntry> listing;
    const std::function<void(const QString &)> list = [&](const QString &path) {
        listing.clear();
        ListFolder(path, &listing);
        const QList<FolderEntry> here = listing;
        for (const FolderEntry &entry : here) {
            ++entries;
            if (entry.isDir)
                list(path + '/' + entry.name);
        }
    };
    list(folder);
    for (const GeneratedFile &file : pack.contentFiles) {
        QFile in(file.path);
        if (!in.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = in.readAll();
        std::unique_ptr<google::protobuf::Message> message(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(file.type)->New());
        if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), message.get()))
            return -1;
    }
    return entries;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

template<typename Phase> double timed(Phase phase)
{
    QElapsedTimer timer;
    timer.start();
    phase();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    // The home before the application: it would make its runtime folder in the temporary
    // folder.
    QTemporaryDir work;
    if (!work.isValid())
        return 2;
    useBenchHome(work.path() + "/home");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int contentFiles = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    const int runs = qMax(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5);
    if (contentFiles <= 0)
        return 2;

    // Two packs with the same file names: the second shadows every file of the first.
    PackGeneratorOptions baseOptions;
    baseOptions.contentFiles = contentFiles;
    baseOptions.packId = QStringLiteral("basepack");
    PackGeneratorOptions topOptions = baseOptions;
    topOptions.packId = QStringLiteral("toppack");
    topOptions.dependencies = { baseOptions.packId };
    GeneratedPack base, top;
    const QString baseRoot = work.path() + "/packs/Base", topRoot = work.path() + "/packs/Top";
    if (!GenerateContentPack(baseRoot, baseOptions, &base)
        || !GenerateContentPack(topRoot, topOptions, &top)) {
        std::fprintf(stderr, "cannot generate the packs\n");
        return 1;
    }
    const qint64 rowFiles =
        std::count_if(base.contentFiles.cbegin(), base.contentFiles.cend(),
                      [](const GeneratedFile &f) { return rowTypes().contains(f.type); });
    std::printf("pack: %lld content files (%lld of the model's types, %.1f MB of text) in %s\n",
                qint64(base.contentFiles.size()), rowFiles, double(base.textBytes) / 1e6,
                qPrintable(work.path()));
    RegisterContentPack(ContentPackRegistry(), baseOptions.packId, baseOptions.packName,
                        baseRoot + "/project.cpack.txt", baseRoot, QString(), false, false,
                        nullptr);
    RegisterContentPack(ContentPackRegistry(), topOptions.packId, topOptions.packName,
                        topRoot + "/project.cpack.txt", topRoot, QString(), false, false, nullptr);

    qInstallMessageHandler(quietMessages);

    ContentPack model;
    auto refreshOne = [&] {
        model.clearPacks();
        model.addPack(baseOptions.packId, baseRoot);
        model.refresh();
    };
    auto refreshTwo = [&] {
        model.clearPacks();
        model.addPack(baseOptions.packId, baseRoot);
        model.addPack(topOptions.packId, topRoot);
        model.refresh();
    };
    // Warm the page cache once, so that every phase reads from memory.
    floorLoop(base);
    refreshTwo();

    QList<double> floorTimes, oneTimes, twoTimes;
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            floorTimes << timed([&] { floorLoop(base); });
            oneTimes << timed(refreshOne);
        } else {
            oneTimes << timed(refreshOne);
            floorTimes << timed([&] { floorLoop(base); });
        }
        twoTimes << timed(refreshTwo);
    }
    const int oneRows = [&] {
        refreshOne();
        return model.rowCount();
    }();
    refreshTwo();
    std::printf("rows: %d for one pack, %d for two\n", oneRows, model.rowCount());

    // Lookups: 20,000 of the rows' identifiers, a third plain, a third with the pack part, a
    // third in mixed case.
    struct Query
    {
        QString text;
        const google::protobuf::Descriptor *type;
    };
    QList<Query> queries;
    QHash<QString, int> bare;
    const QSet<QString> packIds = { baseOptions.packId, topOptions.packId };
    for (int row = 0; row < model.rowCount(); ++row) {
        const ContentPackItem *item = model.itemFromIndex(model.index(row, 0));
        bare.insert(item->id.toLower(), row);
    }
    const int lookups = 20000;
    for (int i = 0; queries.size() < lookups; ++i) {
        const ContentPackItem *item = model.itemFromIndex(model.index(i % model.rowCount(), 0));
        QString text = item->id;
        if (i % 3 == 1)
            text = item->getFullId();
        else if (i % 3 == 2)
            for (int c = 0; c < text.size(); c += 2)
                text[c] = text.at(c).toUpper();
        queries.append({ text, item->type });
    }
    // The bare side takes the queries as getItem does: a known pack part dropped, the rest
    // lower-cased and looked up, the row's type compared.
    QList<const google::protobuf::Descriptor *> rowTypesByRow;
    for (int row = 0; row < model.rowCount(); ++row)
        rowTypesByRow.append(model.itemFromIndex(model.index(row, 0))->type);
    const auto bareLookup = [&](const QString &text, const google::protobuf::Descriptor *type) {
        QStringView id(text);
        const qsizetype bar = id.indexOf(QLatin1String("||"));
        if (bar >= 0) {
            if (!packIds.contains(id.left(bar).toString()))
                return false;
            id = id.mid(bar + 2);
        }
        const auto row = bare.constFind(id.toString().toLower());
        return row != bare.cend() && rowTypesByRow.at(row.value()) == type;
    };
    QList<double> getItemTimes, hashTimes;
    int found = 0, hashed = 0;
    for (int run = 0; run < runs; ++run) {
        getItemTimes << timed([&] {
            for (const Query &query : std::as_const(queries))
                found += model.getItem(query.text, query.type).isValid();
        });
        hashTimes << timed([&] {
            for (const Query &query : std::as_const(queries))
                hashed += bareLookup(query.text, query.type);
        });
    }
    if (found != hashed) {
        std::fprintf(stderr, "getItem found %d of %d identifiers\n", found, hashed);
        return 1;
    }

    // The index of one pack, as a pack open fills it and its first query reads the references.
    auto buildIndex = [&] {
        ProjectFileIndex::instance()->clearFiles();
        IndexContentPackFiles(baseRoot, baseRoot, baseOptions.packId, false, false);
        ContentIndex::instance()->readAllReferences();
    };
    listAndParse(baseRoot, base);
    buildIndex();
    QList<double> indexTimes, listParseTimes;
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            indexTimes << timed(buildIndex);
            listParseTimes << timed([&] { listAndParse(baseRoot, base); });
        } else {
            listParseTimes << timed([&] { listAndParse(baseRoot, base); });
            indexTimes << timed(buildIndex);
        }
    }
    std::printf("index: %d files\n", ContentIndex::instance()->size());

    const double floor = median(floorTimes), one = median(oneTimes), two = median(twoTimes);
    const double getItem = median(getItemTimes), hash = median(hashTimes);
    std::printf("medians of %d runs:\n", runs);
    std::printf("  floor (read, text-parse)          %8.3f s\n", floor);
    std::printf("  refresh, one pack                 %8.3f s\n", one);
    std::printf("  refresh, two packs (shadowing)    %8.3f s\n", two);
    std::printf("  %d getItem calls                %8.3f ms\n", lookups, getItem * 1e3);
    std::printf("  %d bare hash lookups            %8.3f ms\n", lookups, hash * 1e3);
    std::printf("refresh / floor            %.2f (target <= 1.3)\n", atMost(one / floor, 1.3));
    std::printf("two packs / 2 x one pack   %.2f (target <= 1.2)\n", atMost(two / (2 * one), 1.2));
    std::printf("  index of one pack                 %8.3f s\n", median(indexTimes));
    std::printf("  list and parse every file         %8.3f s\n", median(listParseTimes));
    std::printf("getItem / bare hash        %.2f (target <= 5)\n", atMost(getItem / hash, 5));
    std::printf("index / list and parse     %.2f (target <= 1.3)\n",
                atMost(median(indexTimes) / median(listParseTimes), 1.3));
    return goalsExitCode();
}
