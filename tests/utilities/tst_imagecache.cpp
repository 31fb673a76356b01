/*
 * Checks how pictures are found by bare file name, decoded, mirrored and cached. LoadImageFile
 * looks a name up in the project file index, reads the file from a folder or through the reader of
 * a registered archive pack, and keeps the result in a cache; GetCachedPixmap does the same for
 * pixmaps made from images. Caches, index and registry are shared by the whole process, so init
 * empties all three and rebuilds one folder pack before each test.
 */
#include "contentpackregistry.h"
#include "imagecache.h"
#include "projectfileindex.h"
#include "testfiles.h"
#include "zip/unzip.h"
#include "zip/zip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// PNG loses nothing and qRgb gives opaque colours, so pixels can be compared exactly after a save
// and a load.
const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb White = qRgb(255, 255, 255);

// A 2x2 picture whose four pixels tell every mirroring apart:
//   red   green
//   blue  white
QImage quadrants()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, Red);
    image.setPixel(1, 0, Green);
    image.setPixel(0, 1, Blue);
    image.setPixel(1, 1, White);
    return image;
}

QImage filled(QRgb color)
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Registers an archive pack with a reader of its own and indexes its files.
void addArchivePack(const QString &id, const QString &archivePath)
{
    auto *reader = new UnZip;
    QCOMPARE(reader->openArchive(archivePath), UnZip::Ok);
    // The open reader is handed over together with the pack, so nothing here deletes it.
    RegisterContentPack(ContentPackRegistry(), id, id, QString(), archivePath, QString(), true,
                        true, reader);
    // Uses the same archive path as the registration; that path ties an indexed file to the pack
    // holding its reader.
    IndexContentPackFiles(archivePath, archivePath, id, true, true);
}

QImage fallback()
{
    return QImage(QStringLiteral(":/images/resources/image-broken.png"));
}

} // namespace

class TestImageCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsAndMirrors_data();
    void loadsAndMirrors();
    void secondCallComesFromCache();
    void namesKeepTheirCase();
    void nameNotIndexed();
    void undecodableFileGivesFallback();
    void clearingReadsAgain();
    void archivePackImages();
    void archiveNameRepeatedInsideItsPath();
    void archivePackNotRegistered();
    void pixmapCache();

private:
    QTemporaryDir m_dir;
    QString m_pack;
    QString m_previousFolder;
};

void TestImageCache::initTestCase()
{
    // Sends QStandardPaths to test locations, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousFolder = QDir::currentPath();
}

void TestImageCache::init()
{
    ClearImageCaches();
    ProjectFileIndex::instance()->clearFiles();
    ClearContentPackRegistry(ContentPackRegistry());

    m_pack = m_dir.filePath(QStringLiteral("Mine"));
    // Tests overwrite and remove files in this pack, so it is written anew each time.
    QDir(m_pack).removeRecursively();
    QVERIFY(writeFile(m_pack + "/art/props/door_a.png", pngBytes(quadrants())));
    QVERIFY(writeFile(m_pack + "/art/props/broken.png", QByteArray("not an image")));
    QVERIFY(writeFile(m_pack + "/art/props/plain.png", pngBytes(filled(Green))));
    // Comes after the writes, since only files already on disk can be indexed.
    IndexContentPackFiles(m_pack, m_pack, QStringLiteral("mine"), false, false);
    QVERIFY(ProjectFileIndex::instance()->contains(QStringLiteral("door_a.png")));
}

// Runs after a failed test too, so a changed working folder does not carry over to the next one.
void TestImageCache::cleanup()
{
    QDir::setCurrent(m_previousFolder);
}

void TestImageCache::loadsAndMirrors_data()
{
    QTest::addColumn<bool>("flipH");
    QTest::addColumn<bool>("flipV");
    // The key is made of both mirrorings, t or f, and the name: left-right only gives
    // "Ht|Vf|door_a.png".
    QTest::addColumn<QString>("key");
    QTest::addColumn<QRgb>("topLeft");
    QTest::addColumn<QRgb>("topRight");
    QTest::addColumn<QRgb>("bottomLeft");
    QTest::newRow("as stored") << false << false << "Hf|Vf|door_a.png" << Red << Green << Blue;
    // The rows red green / blue white become green red / white blue. Three corners are enough to
    // tell the four cases apart.
    QTest::newRow("left-right") << true << false << "Ht|Vf|door_a.png" << Green << Red << White;
    QTest::newRow("top-bottom") << false << true << "Hf|Vt|door_a.png" << Blue << White << Red;
    QTest::newRow("both") << true << true << "Ht|Vt|door_a.png" << White << Blue << Green;
}

void TestImageCache::loadsAndMirrors()
{
    QFETCH(bool, flipH);
    QFETCH(bool, flipV);
    QFETCH(QString, key);
    QFETCH(QRgb, topLeft);
    QFETCH(QRgb, topRight);
    QFETCH(QRgb, bottomLeft);

    QImage image;
    QVERIFY(LoadImageFile(QStringLiteral("door_a.png"), image, flipH, flipV));
    QCOMPARE(image.size(), QSize(2, 2));
    QCOMPARE(image.pixel(0, 0), topLeft);
    QCOMPARE(image.pixel(1, 0), topRight);
    QCOMPARE(image.pixel(0, 1), bottomLeft);
    QCOMPARE(ImageCache().keys(), QList<QString> { key });
    // The cache holds the picture already mirrored, so a hit needs no further work.
    QCOMPARE(ImageCache().value(key), image);
}

void TestImageCache::secondCallComesFromCache()
{
    QImage first;
    QVERIFY(LoadImageFile(QStringLiteral("door_a.png"), first, true, false));

    // Neither the index nor the disk is asked again.
    ProjectFileIndex::instance()->clearFiles();
    QVERIFY(QFile::remove(m_pack + "/art/props/door_a.png"));
    QImage second;
    QVERIFY(LoadImageFile(QStringLiteral("door_a.png"), second, true, false));
    QCOMPARE(second, first);

    // The other mirroring is its own entry and needs the file.
    QImage unmirrored;
    QVERIFY(!LoadImageFile(QStringLiteral("door_a.png"), unmirrored, false, false));
    QVERIFY(unmirrored.isNull());
    // The failed lookup has added no entry; only the mirrored picture is there.
    QCOMPARE(ImageCache().size(), 1);
}

// The index finds the file under either spelling, but the cache key keeps the name as asked. One
// file can thus fill two entries with equal pictures.
void TestImageCache::namesKeepTheirCase()
{
    QImage lower, upper;
    QVERIFY(LoadImageFile(QStringLiteral("door_a.png"), lower, false, false));
    QVERIFY(LoadImageFile(QStringLiteral("Door_A.png"), upper, false, false));
    QCOMPARE(upper, lower);
    QVERIFY(ImageCache().contains(QStringLiteral("Hf|Vf|door_a.png")));
    QVERIFY(ImageCache().contains(QStringLiteral("Hf|Vf|Door_A.png")));
    QCOMPARE(ImageCache().size(), 2);
}

void TestImageCache::nameNotIndexed()
{
    // The second round shows that an unknown name is not remembered and fails the same way again.
    // The image starts out filled to show that it is reset to null.
    for (int i = 0; i < 2; ++i) {
        QImage image = filled(Red);
        QVERIFY(!LoadImageFile(QStringLiteral("missing.png"), image, true, true));
        QVERIFY(image.isNull());
    }
    QVERIFY(ImageCache().isEmpty());
}

void TestImageCache::undecodableFileGivesFallback()
{
    // Were the resource not built in, both sides of the comparisons below would be null and equal.
    QVERIFY(!fallback().isNull());

    QImage image;
    // Unlike an unknown name, a file that is indexed but cannot be decoded returns false with the
    // fallback picture, and that picture is cached.
    QVERIFY(!LoadImageFile(QStringLiteral("broken.png"), image, true, false));
    QCOMPARE(image, fallback());
    QCOMPARE(ImageCache().value(QStringLiteral("Ht|Vf|broken.png")), fallback());

    // The fallback now answers for the key, unmirrored although mirroring was asked for.
    QImage again;
    QVERIFY(LoadImageFile(QStringLiteral("broken.png"), again, true, false));
    QCOMPARE(again, fallback());

    // A folder file that has gone away is a failed read too.
    QVERIFY(QFile::remove(m_pack + "/art/props/plain.png"));
    // The name is still in the index, so this counts as a failed read and not as an unknown name.
    QVERIFY(!LoadImageFile(QStringLiteral("plain.png"), image, false, false));
    QCOMPARE(image, fallback());
}

void TestImageCache::clearingReadsAgain()
{
    QImage image;
    QVERIFY(LoadImageFile(QStringLiteral("plain.png"), image, false, false));
    QCOMPARE(image.pixel(0, 0), Green);

    QVERIFY(writeFile(m_pack + "/art/props/plain.png", pngBytes(filled(Blue))));
    // The file is blue by now, but the cache does not watch the disk and still answers green until
    // it is cleared.
    QVERIFY(LoadImageFile(QStringLiteral("plain.png"), image, false, false));
    QCOMPARE(image.pixel(0, 0), Green);

    ClearImageCaches();
    QVERIFY(ImageCache().isEmpty());
    QVERIFY(LoadImageFile(QStringLiteral("plain.png"), image, false, false));
    QCOMPARE(image.pixel(0, 0), Blue);
}

void TestImageCache::archivePackImages()
{
    // A pack zipped below a top folder of its own.
    const QString archive = m_dir.filePath(QStringLiteral("zips/Zipped.zip"));
    QVERIFY(writeArchive(archive,
                         { { "Zipped/project.cpack.bytes", QByteArray() },
                           { "Zipped/art/props/tile.png", pngBytes(quadrants()) },
                           { "Zipped/art/props/junk.png", QByteArray("junk") } }));
    addArchivePack(QStringLiteral("zipped"), archive);

    QImage image;
    QVERIFY(LoadImageFile(QStringLiteral("tile.png"), image, false, true));
    // Mirrored top to bottom, the picture reads blue white / red green.
    QCOMPARE(image.pixel(0, 0), Blue);
    QCOMPARE(image.pixel(1, 1), Green);

    QVERIFY(!LoadImageFile(QStringLiteral("junk.png"), image, false, false));
    QCOMPARE(image, fallback());
    // As with folder files, the first call reports the failure and the second finds the cached
    // fallback and returns true.
    QVERIFY(LoadImageFile(QStringLiteral("junk.png"), image, false, false));
    QCOMPARE(image, fallback());
}

void TestImageCache::archiveNameRepeatedInsideItsPath()
{
    // A pack registered by a relative path whose text recurs inside the archive: only the
    // leading archive path is taken off the record's path to get the entry name.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const QString archive = QStringLiteral("packs/Pack.zip");
    QVERIFY(writeArchive(archive,
                         { { "packs/Pack.zip/art/tile.png", pngBytes(filled(Red)) },
                           { "art/tile2.png", pngBytes(filled(Blue)) } }));
    addArchivePack(QStringLiteral("pack"), archive);

    ProjectFile record;
    QVERIFY(ProjectFileIndex::instance()->find(QStringLiteral("tile.png"), &record));
    // The record's path is the archive path, a slash and the entry name. Taking out every
    // "packs/Pack.zip" would leave only art/tile.png, which is no entry of this archive.
    QCOMPARE(record.path, QStringLiteral("packs/Pack.zip/packs/Pack.zip/art/tile.png"));

    QImage image;
    QVERIFY(LoadImageFile(QStringLiteral("tile.png"), image, false, false));
    QCOMPARE(image.pixel(0, 0), Red);
    QVERIFY(LoadImageFile(QStringLiteral("tile2.png"), image, false, false));
    QCOMPARE(image.pixel(0, 0), Blue);
}

void TestImageCache::archivePackNotRegistered()
{
    // Indexed as an archive file, but no registered pack holds a reader for it.
    ProjectFileIndex::instance()->addFile(
        QStringLiteral("lost.png"), QStringLiteral("gone"), QStringLiteral("/art"),
        m_dir.filePath(QStringLiteral("Gone.zip/art/lost.png")), true, true);
    QImage image;
    // The name is found but cannot be read, so the result is the fallback and not a null image.
    QVERIFY(!LoadImageFile(QStringLiteral("lost.png"), image, false, false));
    QCOMPARE(image, fallback());
}

void TestImageCache::pixmapCache()
{
    QPixmap pixmap;
    // The key is only text here: the pixmap comes from the image passed in, and no file is read.
    QVERIFY(GetCachedPixmap(QStringLiteral("Hf|Vf|door_a.png"), pixmap, quadrants()));
    QCOMPARE(pixmap.size(), QSize(2, 2));
    QCOMPARE(pixmap.toImage().pixel(0, 0), Red);

    // A key already cached ignores the image passed with it.
    QPixmap again;
    QVERIFY(GetCachedPixmap(QStringLiteral("Hf|Vf|door_a.png"), again, filled(Blue)));
    QCOMPARE(again.toImage().pixel(0, 0), Red);
    // Equal cache keys mean both pixmaps share the same data, so nothing was converted a second
    // time.
    QCOMPARE(again.cacheKey(), pixmap.cacheKey());

    // A null image gives a null pixmap and caches nothing.
    QPixmap none;
    QVERIFY(!GetCachedPixmap(QStringLiteral("empty"), none, QImage()));
    QVERIFY(none.isNull());
    QCOMPARE(PixmapCache().size(), 1);

    ClearImageCaches();
    QVERIFY(PixmapCache().isEmpty());
    // With the cache emptied, the same key takes the image passed now.
    QVERIFY(GetCachedPixmap(QStringLiteral("Hf|Vf|door_a.png"), again, filled(Blue)));
    QCOMPARE(again.toImage().pixel(0, 0), Blue);
}

// QPixmap needs a GUI application object, so the guiless main will not do here.
QTEST_MAIN(TestImageCache)
#include "tst_imagecache.moc"
