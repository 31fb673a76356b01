#pragma once

#include <memory>

#include <QImage>
#include <QPixmap>
#include <QString>

namespace ruravor {
class PropDef;
} // namespace ruravor

// What a tile draws of a definition turned one way: the view chosen for the orientation, its
// image's names, and the image and pixmap drawn. Kept once per definition and orientation, so
// that a turn, a move or a tile made anew takes them instead of choosing the view, reading the
// names and looking the image up again.
struct TurnedImage
{
    int view = 0; // the definition's view drawn
    bool matched = false; // whether that view has the orientation
    QString fileName;
    QString pixmapKey;
    QImage image;
    QPixmap pixmap;
};

// The pictures kept, by definition and orientation. A kept picture holds only while its
// definition lives and the image caches still hold its pixmap: a definition loaded again, or
// images read again from the packs, are drawn anew.
class TurnedImages
{
public:
    // The picture kept for the definition turned to the orientation; null when there is none.
    static const TurnedImage *find(const std::shared_ptr<const ruravor::PropDef> &definition,
                                   int orientation);
    // Keeps the picture of an image that was drawn.
    static void keep(const std::shared_ptr<const ruravor::PropDef> &definition, int orientation,
                     const TurnedImage &picture);
};
