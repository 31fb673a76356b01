/*
 * Keeps decoded images and pixmaps in two process-wide tables, so that repeated requests skip
 * loading and converting. LoadImageFile finds a name through the project file index, reads it from
 * disk or from a content pack's archive, flips it and stores the result; GetCachedPixmap stores
 * conversions under the caller's own key. No lock guards the tables, so calls must not overlap,
 * and entries stay until ClearImageCaches.
 */
#include "imagecache.h"

#include "contentpackregistry.h"
#include "fileoperations.h"
#include "projectfileindex.h"

#include <QDebug>
#include <QPixmapCache>

// The fallback image is compiled into this library; a static library must register it itself.
static void initImageResources()
{
    // The static local makes the registration run once. Q_INIT_RESOURCE must not be used inside a
    // namespace, so this function stands outside the one below.
    static const bool registered = [] {
        Q_INIT_RESOURCE(utilities);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

// Created on first use and never destroyed: pixmaps must not outlive the GUI application in
// static destructors.
QHash<QString, QImage> &imageCache()
{
    static auto *cache = new QHash<QString, QImage>;
    return *cache;
}

QHash<QString, QPixmap> &pixmapCache()
{
    static auto *cache = new QHash<QString, QPixmap>;
    return *cache;
}

QImage fallbackImage()
{
    initImageResources();
    return QImage(QStringLiteral(":/images/resources/image-broken.png"));
}

bool readArchiveImage(const ProjectFile &record, const QString &fileName, QImage &image)
{
    const ContentPackLocation location = ContentPackRegistry()->value(record.packId);
    qDebug() << "loading zip image:" << fileName;
    if (!location.zip) {
        qWarning() << "No open archive for content pack" << record.packId << "to read"
                   << record.path;
        return false;
    }
    const QByteArray bytes =
        ReadFile(location.zip, ArchiveEntryName(record.path, location.rootPath));
    return !bytes.isEmpty() && image.loadFromData(bytes);
}

} // namespace

bool LoadImageFile(const QString &fileName, QImage &image, bool flipH, bool flipV)
{
    // Each flip has its own entry: "ui.png" flipped only horizontally is kept as "Ht|Vf|ui.png".
    const QString key =
        QLatin1String(flipH ? "Ht|" : "Hf|") + QLatin1String(flipV ? "Vt|" : "Vf|") + fileName;

    QHash<QString, QImage> &cache = imageCache();
    image = cache.value(key);
    if (!image.isNull())
        return true;

    ProjectFile record;
    // An unknown name leaves the image null and stores nothing, so it is found once the index has
    // it.
    if (!ProjectFileIndex::instance()->find(fileName, &record))
        return false;

    const bool loaded =
        record.zipped ? readArchiveImage(record, fileName, image) : image.load(record.path);
    if (!loaded) {
        // Storing the fallback keeps an unreadable file from being tried again until the caches
        // are cleared.
        image = fallbackImage();
        cache.insert(key, image);
        return false;
    }

    image = image.mirrored(flipH, flipV);
    cache.insert(key, image);
    return true;
}

bool GetCachedPixmap(const QString &key, QPixmap &pixmap, const QImage &image)
{
    QHash<QString, QPixmap> &cache = pixmapCache();
    // On a hit the given image is not looked at, so a changed picture needs another key.
    pixmap = cache.value(key);
    if (!pixmap.isNull())
        return true;

    pixmap = QPixmap::fromImage(image);
    if (pixmap.isNull())
        return false;
    cache.insert(key, pixmap);
    return true;
}

void ClearImageCaches()
{
    // The tables are emptied in place, so references from ImageCache() and PixmapCache() stay
    // valid.
    imageCache() = QHash<QString, QImage>();
    pixmapCache() = QHash<QString, QPixmap>();
}

const QHash<QString, QImage> &ImageCache()
{
    return imageCache();
}

const QHash<QString, QPixmap> &PixmapCache()
{
    return pixmapCache();
}

QPixmap ResourcePixmap(const QString &path)
{
    // QPixmapCache is shared by the whole application; the prefix keeps these keys apart. It may
    // also drop entries to stay within its limit, and the pixmap is then loaded again.
    const QString key = QStringLiteral("resource|") + path;
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}
