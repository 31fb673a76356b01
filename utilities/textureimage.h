#pragma once

#include <QSize>
#include <QString>

namespace ruravor {
class TextureRef;
} // namespace ruravor

class QImage;

// What a texture of a prop's view draws, known without drawing it.
namespace TextureImage {
// The image's file name, without its folder.
QString fileNameOf(const ruravor::TextureRef &texture);
// The file name with the flips: one key per distinct image drawn.
QString pixmapKeyOf(const ruravor::TextureRef &texture);
// The size of the image's opaque part; empty when it has none. readable tells whether the
// image could be read at all.
QSize opaqueSizeOf(const ruravor::TextureRef &texture, bool *readable);
QSize opaqueSize(const QImage &image);
} // namespace TextureImage
