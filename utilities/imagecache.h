#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>

// Images named by content files, found through the project file index and read from a pack
// folder or a zip pack, kept decoded until the active pack's data is reloaded. Keys of both
// caches are "Hf|"/"Ht|", "Vf|"/"Vt|" (mirroring off/on) and the name as the caller gave it.

// Loads the named image, mirrored as asked, through the image cache. False with a null image
// when the name is not indexed; false with the fallback image when the file cannot be read or
// decoded (that fallback is cached, so the next call for the key answers true with it).
bool LoadImageFile(const QString &fileName, QImage &image, bool flipH, bool flipV);

// The pixmap cached under key, else the image converted and cached. False only when nothing
// was cached and the image converts to a null pixmap. Needs a QGuiApplication.
bool GetCachedPixmap(const QString &key, QPixmap &pixmap, const QImage &image);

// The editor's own picture at the resource path, read once and then taken from Qt's pixmap
// cache: a pixmap made from a path looks the file up each time. Needs a QGuiApplication.
QPixmap ResourcePixmap(const QString &path);

// Empties both caches.
void ClearImageCaches();

// The process-wide caches, for reading; they change only through the functions above.
const QHash<QString, QImage> &ImageCache();
const QHash<QString, QPixmap> &PixmapCache();
