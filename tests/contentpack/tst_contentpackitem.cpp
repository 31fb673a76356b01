/*
 * Checks how an entry of a content pack gets its name, category and group, first from its
 * identifier and then from its loaded message, and how its pictures are found, cut, scaled and
 * cached. init gives each test function and data row an empty folder registered as pack A. The
 * tests write files below root() and then either build an item directly or call scan, which makes
 * a model index the folder. Images must be on disk before that scan, because the thumbnail
 * functions are static and take just a path, not a model.
 */
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "packfixtures.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtTest>

using google::protobuf::Descriptor;

// Lets a descriptor pointer be a column type for addColumn and QFETCH. The macro has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(const Descriptor *)

namespace {

// A picture of one opaque colour, so a single pixel is enough to tell which file a thumbnail came
// from.
QImage solid(QColor color, int width = 8, int height = 8)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Samples the middle, for a 200 by 200 icon the pixel (100, 100). It stays inside the picture even
// when scaling leaves transparent strips at two edges.
QColor centreOf(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// m_home lasts for the whole run, while m_dir and m_reporter are replaced around each test
// function and data row. They are held by pointer so that init can create them and cleanup can end
// them in a fixed order. root() reads m_dir, so it may be used just between those two calls.
class TestContentPackItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identifierSplit_data();
    void identifierSplit();
    void fieldsFromMessage_data();
    void fieldsFromMessage();
    void failedLoadIsNotRetried();

    void thumbnailCutScaledAndCentred();
    void thumbnailCacheAndKeys();
    void thumbnailFallbacks();
    void propIconShowsSouthView_data();
    void propIconShowsSouthView();
    void characterIcons();

private:
    QString root() const { return m_dir->path() + QStringLiteral("/A"); }
    // Refreshes a model over the pack at root(), so that its images are indexed.
    void scan(ContentPack &model);

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeReporter> m_reporter;
};

void TestContentPackItem::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

// The folder comes first because root() needs it. The file services are reset before the pack is
// registered, so that the registration is made on a clean state and is not wiped again.
void TestContentPackItem::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_reporter = std::make_unique<FakeReporter>();
    resetFileServices();
    registerFolderPack("A", root());
}

// Takes down in reverse: the services are reset while the folder still exists, then the reporter
// goes, and the folder is deleted last.
void TestContentPackItem::cleanup()
{
    resetFileServices();
    m_reporter.reset();
    m_dir.reset();
}

void TestContentPackItem::scan(ContentPack &model)
{
    model.addPack("A", root());
    model.refresh();
}

// The rules the rows pin down: an identifier is split at underscores. One part is the name; of
// two, the second is the name and there is no category; from three on, the second is the category,
// the third the name and the rest is dropped. So a_b_c_d gives b and c. Scenes and maps keep the
// whole identifier as name, though a scene still takes its category from the second part. The
// first part is not used as a group, which stays empty throughout.
void TestContentPackItem::identifierSplit_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<const Descriptor *>("type");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");

    const Descriptor *sheet = ruravor::Character::descriptor();
    QTest::newRow("no separator") << "chair" << sheet << ""
                                  << ""
                                  << "chair";
    QTest::newRow("a_b") << "a_b" << sheet << ""
                         << ""
                         << "b";
    QTest::newRow("a_b_c_d drops d") << "a_b_c_d" << sheet << ""
                                     << "b"
                                     << "c";
    QTest::newRow("_x") << "_x" << sheet << ""
                        << ""
                        << "x";
    QTest::newRow("a__c") << "a__c" << sheet << ""
                          << ""
                          << "c";
    QTest::newRow("empty") << "" << sheet << ""
                           << ""
                           << "";
    QTest::newRow("scene keeps its whole name")
        << "town_docks_night" << ruravor::SceneDef::descriptor() << ""
        << "docks"
        << "town_docks_night";
    QTest::newRow("map keeps its whole name")
        << "dockside_quay" << ruravor::MapDef::descriptor() << ""
        << ""
        << "dockside_quay";
}

// No file is written here, so what the item knows comes from the identifier alone. The null
// message and the unset loadFailed show that building the item has not tried to load it.
void TestContentPackItem::identifierSplit()
{
    QFETCH(QString, id);
    QFETCH(const Descriptor *, type);
    ContentPack model;
    ContentPackItem item(&model, "p", "P", root(), "/data", id, id + ".x.txt", type, false, false);
    QTEST(item.group, "group");
    QTEST(item.category, "category");
    QTEST(item.name, "name");
    QVERIFY(!item.message);
    QVERIFY(!item.loadFailed);
    // The full id joins pack id and item id with two bars, as in "p||a_b".
    QCOMPARE(item.getFullId(), "p||" + id);
    QCOMPARE(item.getFilePath(), root() + "/data/" + id + ".x.txt");
}

// Each row gives a file name, its type and its text, and the fields expected after loading.
// Message fields replace what the identifier gave, but which ones do so depends on the type.
// hasTags is true for the prop rows alone, and itemType is other than 0 just for the two quest
// rows.
void TestContentPackItem::fieldsFromMessage_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<const Descriptor *>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("itemType");
    QTest::addColumn<bool>("hasTags");
    QTest::addColumn<QString>("group");

    // The group is what the file states; a part of its name is none.
    QTest::newRow("prop with a name")
        << "props_cargo_crate.pb.txt" << ruravor::PropDef::descriptor()
        << QByteArray("ui_name: \"Big Crate\" ui_group: \"Dockside\" ui_tag: \"x\"") << "Big Crate"
        << "cargo" << 0 << true << "Dockside";
    QTest::newRow("prop with an empty group")
        << "props_cargo_crate.pb.txt" << ruravor::PropDef::descriptor()
        << QByteArray("ui_name: \"Crate\" ui_group: \"\"") << "Crate"
        << "cargo" << 0 << true << "";
    // The identifier alone would give the name "c". Once the message is loaded, its missing
    // ui_name leaves the name empty; the category "b" still comes from the file name.
    QTest::newRow("prop without a name is unnamed")
        << "a_b_c.pb.txt" << ruravor::PropDef::descriptor() << QByteArray() << ""
        << "b" << 0 << true << "";
    QTest::newRow("topic with a type")
        << "t.topic.txt" << ruravor::Topic::descriptor()
        << QByteArray("idRef { id: \"t\" } title: \"Docks\" topicType: TopicType_Clue") << "Docks"
        << "Clue" << 0 << false << QString();
    // An unset topic type reads as Person and replaces the category taken from the file name.
    // Topic categories drop the "TopicType_" prefix, while item categories further down keep
    // "ItemType_" in full.
    QTest::newRow("topic without a type is a person")
        << "g_t.topic.txt" << ruravor::Topic::descriptor() << QByteArray("idRef { id: \"t\" }")
        << ""
        << "Person" << 0 << false << QString();
    QTest::newRow("story") << "story.story.txt" << ruravor::StoryDef::descriptor()
                           << QByteArray("id: \"Main Story\"") << "Main Story"
                           << "" << 0 << false << QString();
    // With no name in the message, an instance shows its whole identifier and not the last part
    // "one". Its category is the fixed word Characters, and a team id, where given, becomes the
    // group as in the next row.
    QTest::newRow("character instance")
        << "gang_thug_one.ch_inst.txt" << ruravor::CharacterInstance::descriptor() << QByteArray()
        << "gang_thug_one"
        << "Characters" << 0 << false << QString();
    QTest::newRow("character instance with a name and a team")
        << "dock_guard.ch_inst.txt" << ruravor::CharacterInstance::descriptor()
        << QByteArray("char_name: \"Dock Guard\" team_id: \"Guards\"") << "Dock Guard"
        << "Characters" << 0 << false << QString("Guards");
    // The name inside uirep wins over the id; the two item rows after this one have no uirep and
    // show their id. 21 here and 22 in the next row are the type numbers for which isQuestItem()
    // must be true.
    QTest::newRow("quest item with a UI name")
        << "harbor_pass.item.txt" << ruravor::ItemDef::descriptor()
        << QByteArray(
               "id: \"harbor_pass\" type: ItemType_QuestItem uirep { name: \"Harbor Pass\" }")
        << "Harbor Pass"
        << "ItemType_QuestItem" << 21 << false << QString();
    QTest::newRow("quest note") << "n.item.txt" << ruravor::ItemDef::descriptor()
                                << QByteArray("id: \"Note\" type: ItemType_QuestNote") << "Note"
                                << "ItemType_QuestNote" << 22 << false << QString();
    QTest::newRow("item without a type")
        << "i.item.txt" << ruravor::ItemDef::descriptor() << QByteArray("id: \"Gun\"") << "Gun"
        << "ItemType_None" << 0 << false << QString();
    QTest::newRow("conversation") << "a_b.convo.txt" << ruravor::Conversation::descriptor()
                                  << QByteArray("idRef { id: \"c\" } ui_name: \"Hello\"") << "Hello"
                                  << "" << 0 << false << QString();
}

void TestContentPackItem::fieldsFromMessage()
{
    QFETCH(QString, fileName);
    QFETCH(const Descriptor *, type);
    QFETCH(QByteArray, text);
    QFETCH(int, itemType);
    // The file has to exist before the item is built, because an item definition is read in the
    // constructor.
    writeFile(root() + "/data/" + fileName, text);

    ContentPack model;
    // The identifier ends at the first dot, so props_cargo_crate.pb.txt gives props_cargo_crate.
    const QString id = fileName.left(fileName.indexOf('.'));
    ContentPackItem item(&model, "A", "A Pack", root(), "/data", id, fileName, type, false, false);
    // Item definitions load at once: the scan needs their item type.
    QCOMPARE(item.message != nullptr, type == ruravor::ItemDef::descriptor());
    QVERIFY(item.ensureLoaded());
    QTEST(item.name, "name");
    QTEST(item.category, "category");
    QCOMPARE(item.itemType, itemType);
    QCOMPARE(item.isQuestItem(), itemType == 21 || itemType == 22);
    QTEST(item.tagField != nullptr, "hasTags");
    // Rows with QString() and rows with "" expect the same thing here: Qt compares a null string
    // and an empty one as equal.
    QTEST(item.group, "group");
}

// A failed load is remembered for the life of the item. The file is repaired between the two
// attempts, and the second must still fail; an item that read the file again would pick up "now
// fine".
void TestContentPackItem::failedLoadIsNotRetried()
{
    const QString path = root() + "/data/props/bad.pb.txt";
    // A field name without a value does not parse as text format, so the load fails.
    writeFile(path, "ui_name: ");
    ContentPack model;
    ContentPackItem item(&model, "A", "A Pack", root(), "/data/props", "bad", "bad.pb.txt",
                         ruravor::PropDef::descriptor(), false, false);
    QVERIFY(!item.ensureLoaded());
    QVERIFY(item.loadFailed);
    QVERIFY(!item.tagField);
    writeFile(path, "ui_name: \"now fine\"");
    QVERIFY(!item.ensureLoaded());
    QVERIFY(item.getIcon().isNull());
    QVERIFY(item.getDecoration().isNull());
    // The name from the identifier survives the failed load, and the last check shows that the
    // item has not written to the file.
    QCOMPARE(item.name, QStringLiteral("bad"));
    QCOMPARE(readFile(path), QByteArray("ui_name: \"now fine\""));
}

void TestContentPackItem::thumbnailCutScaledAndCentred()
{
    // 50 by 20 with a transparent border of 5: the visible part is 40 by 10.
    QImage framed(50, 20, QImage::Format_ARGB32);
    framed.fill(Qt::transparent);
    // The left half of the visible part, columns 5 to 24, is red and the right half blue, so a
    // mirrored picture can be told from a plain one.
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 45; ++x)
            framed.setPixelColor(x, y, x < 25 ? Qt::red : Qt::blue);
    writeImage(root() + "/art/framed.png", framed);
    ContentPack model;
    scan(model);

    const QImage thumb =
        ContentPack::getThumbnail(QString(), "framed.png", false, false, 200).toImage();
    // The visible 40 by 10 is scaled by 5 to 200 by 50 and centred, leaving (200 - 50) / 2 = 75
    // empty rows above. The picture fills rows 75 to 124, so rows 74 and 125 must be transparent.
    // If the border were kept, the factor would be 4 and the corner pixels checked here would be
    // transparent.
    QCOMPARE(thumb.size(), QSize(200, 200));
    QCOMPARE(thumb.pixelColor(100, 74).alpha(), 0);
    QCOMPARE(thumb.pixelColor(0, 75), QColor(Qt::red));
    QCOMPARE(thumb.pixelColor(199, 124), QColor(Qt::blue));
    QCOMPARE(thumb.pixelColor(100, 125).alpha(), 0);

    // Mirrored as asked.
    const QImage flipped =
        ContentPack::getThumbnail(QString(), "framed.png", true, false, 200).toImage();
    QCOMPARE(flipped.pixelColor(0, 75), QColor(Qt::blue));

    // Size 0 keeps the whole image, border included.
    const QPixmap whole = ContentPack::getThumbnail(QString(), "framed.png", false, false, 0);
    QCOMPARE(whole.size(), QSize(50, 20));

    // A fully transparent image is scaled whole: a transparent square.
    QImage clear(10, 4, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    writeImage(root() + "/art/clear.png", clear);
    // clear.png was written after the first scan, so the model is refreshed to index it.
    model.refresh();
    const QImage empty =
        ContentPack::getThumbnail(QString(), "clear.png", false, false, 20).toImage();
    QCOMPARE(empty.size(), QSize(20, 20));
    QCOMPARE(empty.pixelColor(10, 10).alpha(), 0);
}

void TestContentPackItem::thumbnailCacheAndKeys()
{
    writeImage(root() + "/art/props/chair.png", solid(Qt::green));
    ContentPack model;
    scan(model);

    // A path with folders finds the image by its file name; "%2" in it is no placeholder.
    const QPixmap first =
        ContentPack::getThumbnail("ignored", "other/%2/chair.png", false, false, 50);
    QCOMPARE(centreOf(first), QColor(Qt::green));
    QPixmap cached;
    // The cache key is the path as it was asked for, followed by both flips and the size. It is
    // spelled out here and in the checks below, so a change to its form must be made in these
    // places too.
    QVERIFY(QPixmapCache::find("other/%2/chair.png?fh=0,fv=0,thumb=50", &cached));
    QCOMPARE(cached.cacheKey(), first.cacheKey());
    // This model has no packs and was never refreshed, yet it gets the same pixmap: the cache is
    // shared by the whole process and not held by a model. Another size or flip gives another key
    // and so a new pixmap.
    ContentPack other;
    QCOMPARE(other.getThumbnail(QString(), "other/%2/chair.png", false, false, 50).cacheKey(),
             first.cacheKey());
    QVERIFY(ContentPack::getThumbnail(QString(), "other/%2/chair.png", false, false, 51).cacheKey()
            != first.cacheKey());
    QVERIFY(ContentPack::getThumbnail(QString(), "other/%2/chair.png", false, true, 50).cacheKey()
            != first.cacheKey());

    // The editor's own pictures are never mirrored.
    const QString map = QStringLiteral(":/images/resources/map.png");
    const QImage plain = ContentPack::getThumbnail(QString(), map, false, false, 32).toImage();
    const QImage flags = ContentPack::getThumbnail(QString(), map, true, true, 32).toImage();
    QVERIFY(!plain.isNull());
    QCOMPARE(flags, plain);
    // The flips are still part of the key, although they do not change a built-in picture.
    QVERIFY(QPixmapCache::find(map + "?fh=1,fv=1,thumb=32", &cached));

    // The texture's flips count only when asked for.
    ruravor::TextureRef texture;
    texture.set_filename("art/props/chair.png");
    texture.set_flip_vertical(true);
    // The third argument decides whether the flips stored in the texture are used. The same
    // texture is therefore cached once with fv=1 and once with fv=0.
    ContentPack::getTextureThumbnail(QString(), texture, true, 40);
    QVERIFY(QPixmapCache::find("art/props/chair.png?fh=0,fv=1,thumb=40", &cached));
    ContentPack::getTextureThumbnail(QString(), texture, false, 40);
    QVERIFY(QPixmapCache::find("art/props/chair.png?fh=0,fv=0,thumb=40", &cached));
}

// A file that is in no pack, a file that is not an image and a built-in path that does not exist
// must all give the same "broken" picture at the size asked for.
void TestContentPackItem::thumbnailFallbacks()
{
    writeFile(root() + "/art/garbled.png", "not an image");
    ContentPack model;
    scan(model);
    const QImage broken = ContentPack::getThumbnail(
                              QString(), ":/images/resources/image-broken.png", false, false, 64)
                              .toImage();
    QVERIFY(!broken.isNull());
    // Makes sure that the reference picture shows something in the middle; otherwise the
    // comparisons below would also pass for empty squares.
    QCOMPARE(broken.pixelColor(32, 32).alpha() > 0, true);
    for (const char *path : { "nowhere.png", "garbled.png", ":/images/resources/missing.png" })
        QCOMPARE(ContentPack::getThumbnail(QString(), path, false, false, 64).toImage(), broken);
}

// Orientation 2 is south. shown is the position in the list of views, not an orientation: the last
// south view wins, so 2, 0, 2 shows position 2, and without a south view position 0 is shown, as
// for 3, 1.
void TestContentPackItem::propIconShowsSouthView_data()
{
    QTest::addColumn<QList<int>>("orientations");
    QTest::addColumn<int>("shown"); // the view whose picture the icon shows

    QTest::newRow("N E S W") << QList<int>({ 0, 1, 2, 3 }) << 2;
    QTest::newRow("two south views: the second") << QList<int>({ 2, 0, 2 }) << 2;
    QTest::newRow("only east") << QList<int>({ 1 }) << 0;
    QTest::newRow("no south view: the first") << QList<int>({ 3, 1 }) << 0;
}

void TestContentPackItem::propIconShowsSouthView()
{
    QFETCH(QList<int>, orientations);
    QFETCH(int, shown);
    // View number i is painted in colour number i, so the colour in the middle of the icon tells
    // which view was used. There are four colours, which limits a row to four views.
    const QList<QColor> colors = { Qt::red, Qt::green, Qt::blue, Qt::yellow };
    ruravor::PropDef definition;
    for (int i = 0; i < orientations.size(); ++i) {
        writeImage(root() + QStringLiteral("/art/props/v%1.png").arg(i), solid(colors.at(i)));
        ruravor::PropView *view = definition.add_views();
        view->set_orientation(ruravor::Orientation(orientations.at(i)));
        // The texture names its file from below the art folder, while the image itself is written
        // to art/props.
        view->mutable_texture()->set_filename(QStringLiteral("props/v%1.png").arg(i).toStdString());
    }
    writeMessage(root() + "/data/props/thing.pb.txt", definition);
    ContentPack model;
    scan(model);
    ContentPackItem *item = model.itemFromIndex(model.index(0, 0));
    QVERIFY(item);
    const QPixmap icon = item->getIcon();
    QCOMPARE(icon.size(), QSize(200, 200));
    QCOMPARE(centreOf(icon), colors.at(shown));
    // A second call must return the very same pixmap, not one drawn again.
    QCOMPARE(item->getIcon().cacheKey(), icon.cacheKey());
    // Column 2 of the model is the one that carries the picture.
    QVERIFY(!model.index(0, 2).data(Qt::DecorationRole).value<QIcon>().isNull());
}

// A character sheet and a character instance both show the built-in character picture, with no
// image in the pack. The prop sorts after them, so the rows are 0 and 1 for the characters and 2
// for the prop.
void TestContentPackItem::characterIcons()
{
    ruravor::Character sheet;
    sheet.set_unique_id("joe");
    writeMessage(root() + "/data/chars/joe.ch_sht.txt", sheet);
    writeMessage(root() + "/data/chars/joe.ch_inst.txt", ruravor::CharacterInstance());
    writeMessage(root() + "/data/props/bare.pb.txt", ruravor::PropDef());
    ContentPack model;
    scan(model);
    QCOMPARE(model.rowCount(), 3);
    // Fetched at 200, the size of the item icons, because the images are compared pixel by pixel.
    const QImage character =
        ContentPack::getThumbnail(QString(), ":/images/resources/iconChar.png", false, false, 200)
            .toImage();
    QCOMPARE(model.itemFromIndex(model.index(0, 0))->getIcon().toImage(), character);
    QCOMPARE(model.itemFromIndex(model.index(1, 0))->getIcon().toImage(), character);
    // A prop without views has no picture.
    QVERIFY(model.itemFromIndex(model.index(2, 0))->getIcon().isNull());
    QVERIFY(model.index(2, 2).data(Qt::DecorationRole).value<QIcon>().isNull());
}

QTEST_MAIN(TestContentPackItem)
#include "tst_contentpackitem.moc"
