/*
 * Works out where a prop image sits around its anchor, which of its pixels count as opaque, where
 * two segments cross, and which names and files belong to a prop. The functions share no state and
 * answer from their arguments, except the file search, which also asks the disk. Both pixel
 * searches use the same strict alpha test, one along a line, the other row by row over the whole
 * image.
 */
#include "imagegeometry.h"

#include "ruravor.pb.h"
#include "stringconversion.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// The range test comes first because QImage::pixel has no defined answer outside the image. A null
// image has no valid position, so nothing in it is opaque.
bool isOpaqueAt(const QImage &image, int x, int y, int threshold)
{
    return image.valid(x, y) && qAlpha(image.pixel(x, y)) > threshold;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

QPointF GetPropImageOffset(const ruravor::PropView &view, const QImage &image)
{
    const ruravor::TextureRef &texture = view.texture();
    const ruravor::Rect &uv = texture.uv_rect();
    double anchorX = double(uv.x()) + 0.5 * double(uv.width());
    double anchorY = double(uv.y()) + 0.5 * double(uv.height());
    // Mirroring moves a point at fraction f to 1 - f: with the uv centre at 0.3 and an image 101
    // pixels wide, the x offset goes from -30 to -70.
    if (texture.flip_horizontal())
        anchorX = 1.0 - anchorX;
    if (texture.flip_vertical())
        anchorY = 1.0 - anchorY;
    return QPointF(-anchorX * (image.width() - 1), -anchorY * (image.height() - 1));
}

bool FindFirstOpaquePixel(const QImage &image, const QLine &line, QPoint *found, int threshold)
{
    const int x0 = line.x1(), y0 = line.y1(), x1 = line.x2(), y1 = line.y2();
    auto answer = [found](int x, int y) {
        if (found)
            *found = QPoint(x, y);
        return true;
    };
    if (isOpaqueAt(image, x0, y0, threshold))
        return answer(x0, y0);

    // An integer line walk: one pixel per step along the longer axis, while d, kept in doubled
    // units to avoid fractions, tells when the shorter axis is due a step. From (0,0) to (4,2) d
    // starts at 0 and the walk visits (1,1), (2,1), (3,2) and (4,2).
    const int dx = x1 - x0, dy = y1 - y0;
    const int sx = sign(dx), sy = sign(dy);
    const int ax = 2 * std::abs(dx), ay = 2 * std::abs(dy);

    if (ax >= ay) {
        if (x0 == x1)
            return false;
        int d = ay - ax / 2;
        int x = x0 + sx, y = y0;
        for (;;) {
            // A tie steps only when walking towards larger x, so both directions of a line visit
            // the same pixels: (4,2) to (0,0) also passes (3,2), (2,1) and (1,1).
            if (d > 0 || (d == 0 && sx > 0)) {
                d -= ax;
                y += sy;
            }
            if (isOpaqueAt(image, x, y, threshold))
                return answer(x, y);
            if (x == x1)
                return false;
            x += sx;
            d += ay;
        }
    }

    if (y0 == y1)
        return false;
    // The same walk with the axes exchanged, for lines that change more in y than in x; ties now
    // depend on the direction of y.
    int d = ax - ay / 2;
    int y = y0 + sy, x = x0;
    for (;;) {
        if (d > 0 || (d == 0 && sy > 0)) {
            d -= ay;
            x += sx;
        }
        if (isOpaqueAt(image, x, y, threshold))
            return answer(x, y);
        if (y == y1)
            return false;
        y += sy;
        d += ax;
    }
}

QRect GetOpaqueBounds(const QImage &image, int threshold)
{
    if (image.isNull())
        return QRect();
    // One format, so that rows can be read directly rather than pixel by pixel.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    // left and right start beyond the opposite edges, so the first row with an opaque pixel sets
    // both.
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        int first = 0;
        while (first < width && qAlpha(row[first]) <= threshold)
            ++first;
        if (first == width)
            continue;
        // This scan needs no lower bound, as it stops at first at the latest.
        int last = width - 1;
        while (qAlpha(row[last]) <= threshold)
            --last;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0)
        return QRect();
    // Both corners belong to the rectangle: opaque pixels at (2,1) and (5,3) alone give a width of
    // 4 and a height of 3.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QPointF *IntersectSegments(const QPointF &p1, const QPointF &p2, const QPointF &p3,
                           const QPointF &p4)
{
    const float x1 = float(p1.x()), y1 = float(p1.y()), x2 = float(p2.x()), y2 = float(p2.y());
    const float x3 = float(p3.x()), y3 = float(p3.y()), x4 = float(p4.x()), y4 = float(p4.y());

    // The determinant of the two directions. For (0,0)-(4,4) and (0,4)-(4,0) it is -32, a is 0 and
    // b is -16, which gives the point (2,2).
    const float d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (d == 0.0f)
        return nullptr;
    const float a = x1 * y2 - y1 * x2;
    const float b = x3 * y4 - y3 * x4;
    const float px = ((x3 - x4) * a - (x1 - x2) * b) / d;
    const float py = ((y3 - y4) * a - (y1 - y2) * b) / d;

    auto within = [](float value, float end1, float end2) {
        return value >= std::min(end1, end2) && value <= std::max(end1, end2);
    };
    // The point so far is where the endless lines cross; it counts only within the x and y ranges
    // of both segments.
    if (!within(px, x1, x2) || !within(px, x3, x4) || !within(py, y1, y2) || !within(py, y3, y4))
        return nullptr;
    return new QPointF(px, py);
}

QString GetPropFamilyName(const ruravor::PropDef *definition)
{
    if (!definition)
        return QString();
    // Prop files are outside input: a definition without views or an image without a folder
    // has no family.
    if (definition->views_size() == 0)
        return QLatin1String("");
    // Read in place rather than split: every placed and pasted prop asks.
    const QString path = FromStdString(definition->views(0).texture().filename());
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return QLatin1String("");
    qsizetype end = path.indexOf(QLatin1Char('/'), slash + 1);
    if (end < 0)
        end = path.size();
    // A view into path, which must therefore outlive it.
    const QStringView folder = QStringView(path).mid(slash + 1, end - slash - 1);

    // The fourth '_'-separated part goes, with the separator before it.
    qsizetype third = -1;
    int separators = 0;
    for (qsizetype i = 0; i < folder.size(); ++i) {
        if (folder[i] == QLatin1Char('_') && ++separators == 3) {
            third = i;
            break;
        }
    }
    QString family;
    if (third < 0) {
        family = folder.toString();
    } else {
        // Whatever follows the fourth part stays: "a_b_c_ne_0.png" becomes "a_b_c" plus "_0.png",
        // and "a_b_c_0" once the extension is removed.
        const qsizetype fourth = folder.indexOf(QLatin1Char('_'), third + 1);
        family = folder.left(third).toString();
        if (fourth >= 0)
            family += folder.mid(fourth);
    }
    family.remove(QStringLiteral(".png"));
    if (family.endsWith(QLatin1Char('_')))
        family.chop(1);
    return family;
}

QString FindFirstExistingPath(const QStringList &folders, const QString &fileName)
{
    // Names come from content files: they may name sub-folders but never leave the folder.
    if (QDir::isAbsolutePath(fileName) || fileName.startsWith(QLatin1Char('\\'))
        || fileName.split(QRegularExpression(QStringLiteral("[/\\\\]")))
               .contains(QStringLiteral("..")))
        return QString();
    // The order of the folders is their priority: a file in an earlier one hides its namesakes in
    // later ones.
    for (const QString &folder : folders) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

QColor ColorFromName(const QString &name)
{
    return QColor::fromString(name);
}
