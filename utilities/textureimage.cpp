/*
 * Derives a texture's file name, its pixmap key and the size of its opaque part. Names come from a
 * static table filled on first use, while sizes are measured from the image on each call.
 */
#include "textureimage.h"

#include "imagecache.h"
#include "imagegeometry.h"
#include "ruravor.pb.h"

#include <string>
#include <unordered_map>

#include <QFileInfo>
#include <QImage>

namespace {

struct TextureNames
{
    QString fileName;
    QString key;
};

// Taken apart once per texture rather than at every refresh of every tile (a map load
// refreshes each tile twice).
const TextureNames &textureNames(const ruravor::TextureRef &texture)
{
    static std::unordered_map<std::string, TextureNames> known[4];
    // One table per pair of flips: horizontal alone gives 2, both give 3. With horizontal alone,
    // walls/a.png gets the key Ht|Vf|a.png.
    auto &names = known[(texture.flip_horizontal() ? 2 : 0) + (texture.flip_vertical() ? 1 : 0)];
    auto found = names.find(texture.filename());
    if (found == names.end()) {
        TextureNames made;
        made.fileName = QFileInfo(QString::fromStdString(texture.filename())).fileName();
        made.key = QStringLiteral("%1%2%3").arg(
            texture.flip_horizontal() ? QStringLiteral("Ht|") : QStringLiteral("Hf|"),
            texture.flip_vertical() ? QStringLiteral("Vt|") : QStringLiteral("Vf|"), made.fileName);
        found = names.emplace(texture.filename(), made).first;
    }
    // The reference outlives later insertions, since an unordered_map does not move its elements
    // when it grows and nothing is erased here.
    return found->second;
}

} // namespace

namespace TextureImage {

QString fileNameOf(const ruravor::TextureRef &texture)
{
    return textureNames(texture).fileName;
}

QString pixmapKeyOf(const ruravor::TextureRef &texture)
{
    return textureNames(texture).key;
}

QSize opaqueSize(const QImage &image)
{
    const QRect bounds = GetOpaqueBounds(image, 15);
    if (bounds.isNull())
        return QSize(0, 0);
    // Both edges are inclusive, so left 3 and right 10 make a width of 8.
    return QSize(bounds.right() - bounds.left() + 1, bounds.bottom() - bounds.top() + 1);
}

QSize opaqueSizeOf(const ruravor::TextureRef &texture, bool *readable)
{
    QImage read;
    *readable =
        LoadImageFile(fileNameOf(texture), read, texture.flip_horizontal(), texture.flip_vertical())
        && !read.isNull();
    return opaqueSize(read);
}

} // namespace TextureImage
