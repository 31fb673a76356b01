#pragma once

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

namespace ruravor {
class PropDef;
class PropView;
} // namespace ruravor

// Image geometry and naming helpers shared by the map view and the prop editors. They work on
// QImage only, so they run without a display. "Opaque" means an alpha strictly above the
// threshold the caller passes; images without an alpha channel are opaque everywhere.

// Where a view's image is drawn relative to the prop's anchor: the negated centre of the
// texture's uv rectangle, mirrored with the image, in pixels of the image.
QPointF GetPropImageOffset(const ruravor::PropView &view, const QImage &image);

// Walks the line from its first point to its second (both included) and answers the first
// opaque pixel inside the image; pixels outside the image are skipped. found may be null.
bool FindFirstOpaquePixel(const QImage &image, const QLine &line, QPoint *found, int threshold);

// The smallest rectangle holding every opaque pixel; a null rectangle when there is none.
QRect GetOpaqueBounds(const QImage &image, int threshold);

// The crossing point of two segments (ends included), computed in single precision; null when
// they are parallel or do not meet. The caller owns the point.
QPointF *IntersectSegments(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                           const QPointF &p4);

// The image name of the definition's first view without its orientation part:
// "props/tiles_crates_big_ne.png" gives "tiles_crates_big". A null text for a null definition;
// an empty one for a definition without views or an image name without a folder.
QString GetPropFamilyName(const ruravor::PropDef *definition);

// folder + "/" + fileName for the first folder in which that file (or folder) exists; a null
// text when none holds it. Names that could leave the folder (absolute, "..") find nothing.
QString FindFirstExistingPath(const QStringList &folders, const QString &fileName);

// An SVG colour name or a "#" form; an invalid colour for a name Qt does not know.
QColor ColorFromName(const QString &name);
