/*
 * Turns the opaque areas of a prop view's image into a triangle mesh stored in the view's message.
 * meshViewImage() scans for opaque pixels that no earlier island holds; from each, an outline is
 * traced, clipped to the silhouette of the box, triangulated, cut along the box edges and handed
 * to the MeshBuilder. The mask carries the finished islands through the scan, and the arena holds
 * the points. Vertices are lifted from the view plane to the box, and the buffers written, only
 * after the last island. generateImageMesh() loads the image and then runs all this.
 */
#include "imagemesher.h"

#include "alphareader.h"
#include "imagecache.h"
#include "imagegeometry.h"
#include "mat4d.h"
#include "meshbuilder.h"
#include "outlinesimplify.h"
#include "outlinetrace.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "silhouetteclip.h"
#include "stringconversion.h"
#include "trianglesplit.h"
#include "triangulation/cdt.h"

#include <cmath>
#include <cstring>

#include <QDebug>
#include <QFileInfo>

namespace {

using namespace imagemesher;

const int OutlineReserve = 25000;

// The box edges from the front top corner, as view-plane directions, in the order they cut.
const double RayDirections[3][2] = { { 2.0, 1.0 }, { -2.0, 1.0 }, { 0.0, -1.0 } };

bool finiteFloat(float value)
{
    return std::isfinite(value);
}

bool finiteVertex(const MeshVertex &v)
{
    for (const float value : { v.position_x, v.position_y, v.position_z, v.texcoord0_u,
                               v.texcoord0_v, v.normal_x, v.normal_y, v.normal_z })
        if (!std::isfinite(value))
            return false;
    return true;
}

// While one lives, the points made for an island; when it goes, the mesh's vertex map forgets
// them and the arena takes their room back.
class IslandPoints
{
public:
    // The mark must be taken before the island's first point is made, or the rewind would not
    // cover that point.
    IslandPoints(PointArena &arena, MeshBuilder &builder)
        : m_arena(arena)
        , m_builder(builder)
        , m_mark(arena.mark())
    {
    }
    ~IslandPoints()
    {
        // The map lets go first, so that it never refers to points whose room is already up for
        // reuse.
        m_builder.forgetIslandPoints();
        m_arena.rewind(m_mark);
    }
    // A copy would rewind the arena a second time, under points made since.
    IslandPoints(const IslandPoints &) = delete;
    IslandPoints &operator=(const IslandPoints &) = delete;

private:
    PointArena &m_arena;
    MeshBuilder &m_builder;
    std::size_t m_mark;
};

} // namespace

// A null view or image gives a default result and leaves the view alone, as does a box or anchor
// out of range, which is reported as Abandoned. Any later failure leaves the view with its new
// bounds but without mesh data.
ImageMeshResult meshViewImage(ruravor::PropView *view, const QImage &image, const QString &fileName,
                              int alphaThreshold)
{
    ImageMeshResult result;
    if (!view || image.isNull())
        return result;

    const int width = image.width();
    const int height = image.height();
    const ruravor::Rect &uv = view->texture().uv_rect();
    const QPointF offset = GetPropImageOffset(*view, image);
    const double anchorX = -offset.x();
    const double anchorY = (double(uv.y()) + double(uv.height())) * (height - 1)
        + double(uv.y()) * (height - 1) + offset.y();

    const ruravor::Dimension &render = view->render().bounds();
    const float boundsWidth = render.width();
    const float boundsHeight = meshBoundsHeight(render.height());
    const float boundsDepth = render.depth();
    const double hx = double(boundsWidth) / 2.0;
    const double hy = double(boundsHeight) / 2.0;
    const double hz = double(boundsDepth) / 2.0;

    // Both directions are needed: boxToView brings the box into the view plane for clipping,
    // viewToBox lifts the finished vertices at the end.
    const Mat4d viewToBox = cameraViewToBox();
    Mat4d boxToView;
    viewToBox.inverted(&boxToView);

    PointArena arena;
    PointList silhouette;
    buildSilhouette(arena, hx, hy, hz, boxToView, silhouette);
    // Made before any island's mark, so the rewinds leave it in place and all islands can share
    // it. It stays in the view plane while the silhouette moves to image coordinates: clipping
    // happens there, but the outline is back in the view plane when it meets this point.
    p2t::Point *centre = boxPointToView(arena, hx, hy, hz, boxToView);
    moveToImagePlane(silhouette, anchorX, anchorY);

    // Checked before the view is touched: such a box or anchor gives no usable geometry and
    // could reach neither the clip library nor the buffers.
    bool inRange = finiteFloat(render.width()) && finiteFloat(render.height())
        && finiteFloat(render.depth()) && withinClipRange(anchorX) && withinClipRange(anchorY)
        && withinClipRange(centre->x) && withinClipRange(centre->y);
    for (const p2t::Point *point : silhouette)
        inRange = inRange && withinClipRange(point->x) && withinClipRange(point->y);
    if (!inRange) {
        qWarning() << "render bounds or texture rectangle out of range, mesh left as it was:"
                   << fileName;
        result.status = ImageMeshResult::Abandoned;
        result.reason = ImageMeshResult::OutOfRange;
        return result;
    }

    // From here on the view is changed. The old data goes at once, so an abandoned run cannot
    // leave old triangles under new bounds.
    ruravor::Mesh *mesh = view->mutable_mesh();
    mesh->clear_meshdata();
    ruravor::Dimension *bounds = mesh->mutable_bounds();
    bounds->set_width(boundsWidth);
    bounds->set_height(boundsHeight);
    bounds->set_depth(boundsDepth);

    const int preset =
        view->has_normals_preset() ? int(view->normals_preset()) : ruravor::NORMALS_PRESET_FLOOR;
    const bool disjoint = preset == ruravor::NORMALS_PRESET_BOX_DISJOINT;

    PointList outline;
    outline.reserve(OutlineReserve);
    ClipBuffers clipBuffers;
    MeshBuilder builder(arena, outline, centre, anchorX, anchorY, width, height, preset);
    Mask mask(std::size_t(width) * std::size_t(height));
    const AlphaReader alpha(image, alphaThreshold);

    // Returns a copy of the result, which keeps the count of outlines refused so far.
    const auto abandon = [&](ImageMeshResult::Reason reason) {
        result.status = ImageMeshResult::Abandoned;
        result.reason = reason;
        return result;
    };

    // The next opaque pixel of the row from x on that no finished island holds, or width.
    // Runs that finished islands hold are passed over on the mask, without reading pixels.
    const auto nextStart = [&](int x, int y) {
        const std::uint8_t *maskRow = mask.data() + std::size_t(y) * width;
        if (const QRgb *line = alpha.line(y)) {
            // skipTransparent() stops at a run of eight that may hold an opaque pixel, not at the
            // pixel itself, so each stop is tested. With the first opaque pixel at 11 in a clear
            // row of 20, it passes 0 to 7 and stops at 8; then 8, 9 and 10 are tested and passed
            // before 11 is returned.
            for (x = alpha.skipTransparent(line, x, width); x < width;) {
                if (maskRow[x] != MaskFree) {
                    // Jumps a held stretch in one search; null means that the rest of the row is
                    // held.
                    const void *free = std::memchr(maskRow + x, MaskFree, std::size_t(width - x));
                    if (!free)
                        return width;
                    x = int(static_cast<const std::uint8_t *>(free) - maskRow);
                    x = alpha.skipTransparent(line, x, width);
                    continue;
                }
                if (alpha.opaqueValue(line[x]))
                    return x;
                x = alpha.skipTransparent(line, x + 1, width);
            }
            return width;
        }
        // For formats that have no line in place, each free pixel is asked for singly.
        for (; x < width; ++x)
            if (maskRow[x] == MaskFree && alpha.opaque(x, y))
                return x;
        return width;
    };

    for (int y = 0; y < height; ++y) {
        for (int x = nextStart(0, y); x < width; x = nextStart(x + 1, y)) {
            // The island's points go with it: a large image's outlines would otherwise keep
            // megabytes of points no triangle refers to, each page of them new to the process.
            const IslandPoints islandPoints(arena, builder);

            QRect visited;
            if (!traceOutline(alpha, mask, QPoint(x, y), arena, outline, &visited)) {
                qWarning() << "outline trace did not close, mesh not generated:" << fileName;
                return abandon(ImageMeshResult::TraceNotClosed);
            }
            // Nothing outside the island's box, grown by a pixel, can be enclosed by it.
            fillFromBorder(mask, width, height, visited.adjusted(-1, -1, 1, 1));
            // Clipping follows the mask's filling, so the pixels it cuts away still belong to a
            // finished island and do not start another.
            clipOutline(arena, outline, silhouette, clipBuffers);
            // An outline turned down here is not counted; outlinesRefused grows only when
            // triangulation fails.
            if (!acceptOutline(outline)) {
                clearPoints(outline);
                continue;
            }
            moveToViewPlane(outline, anchorX, anchorY);
            // Must come before the triangulation, which needs a simple polygon. A crossing gives
            // up the whole mesh, while a failed triangulation costs only its own outline.
            if (outlineSelfIntersects(outline)) {
                qWarning() << "image contains unsupported feature(s):" << fileName;
                return abandon(ImageMeshResult::UnsupportedFeature);
            }

            p2t::CDT triangulation(outline);
            // The corner where the box edges meet becomes a vertex of the triangulation, so no
            // triangle spans it. Outside the outline it is left out, as an added point has to lie
            // within the polygon.
            if (insideOutline(outline, *centre)) {
                outline.push_back(centre);
                triangulation.AddPoint(centre);
            }
            if (!triangulation.Triangulate()) {
                qWarning().nospace() << "outline not triangulated ("
                                     << triangulation.error().c_str() << "), dropped: " << fileName;
                ++result.outlinesRefused;
                clearPoints(outline);
                continue;
            }

            // A list of its own, since the cuts extend it. It only points at triangles, so the
            // triangulation and the piece store have to outlive the walk.
            const std::vector<p2t::Triangle *> library = triangulation.GetTriangles();
            TriangleList triangles(library.begin(), library.end());
            PieceStore pieces;
            // By position: cuts append their pieces to the list being walked.
            for (std::size_t i = 0; i < triangles.size(); ++i) {
                const p2t::Triangle *triangle = triangles[i];
                // The first ray that cuts ends the search. The triangle itself is then not
                // emitted; its pieces, further down the list, are tried against all three rays in
                // their turn, and only what no ray cuts reaches the builder.
                unsigned cut = 0;
                for (const auto &direction : RayDirections) {
                    cut = splitTriangleAlongRay(*triangle, *centre, disjoint, direction[0],
                                                direction[1], triangles, pieces, outline, arena);
                    if (cut)
                        break;
                }
                if (cut)
                    continue;
                // Indices are 16 bits wide, so a mesh that outgrows them is given up as a whole.
                if (!builder.emitMeshTriangle(*triangle)) {
                    qWarning("16 bit index overflow");
                    return abandon(ImageMeshResult::IndexOverflow);
                }
            }
            // The triangles handed on refer to these points; the arena keeps them.
            clearPoints(outline);
        }
    }

    // The scan is over, so the map and the mask can go before the buffers are built.
    builder.releasePointMap();
    mask = {};
    clearPoints(silhouette);

    // Reached by a fully transparent image, or when no outline survived; the bounds stay set,
    // without mesh data.
    if (builder.triangles().empty()) {
        result.status = ImageMeshResult::NoTriangles;
        return result;
    }

    builder.liftMeshVertices(viewToBox, hx, hy, hz);
    // Tested after the lift, on the very floats that would be stored, and before anything is
    // written to the message.
    for (const MeshVertex &vertex : builder.vertices()) {
        if (!finiteVertex(vertex)) {
            qWarning() << "mesh vertex out of range, mesh not generated:" << fileName;
            return abandon(ImageMeshResult::OutOfRange);
        }
    }

    // Named locals, so that the bytes stay alive while the message copies them.
    const QByteArray vertices = builder.vertexBuffer();
    const QByteArray indices = builder.indexBuffer();
    ruravor::MeshData *data = mesh->mutable_meshdata();
    data->set_vbuf_pt0n(vertices.constData(), std::size_t(vertices.size()));
    data->set_ibuf16_triangles(indices.constData(), std::size_t(indices.size()));

    result.status = ImageMeshResult::Meshed;
    result.vertexCount = int(builder.vertices().size());
    result.triangleCount = int(builder.triangles().size());
    return result;
}

// Outside the unnamed namespace because Q_INIT_RESOURCE cannot be used within one.
static QImage brokenImagePicture()
{
    // The picture lives in the file services' resources.
    Q_INIT_RESOURCE(utilities);
    return QImage(QStringLiteral(":/images/resources/image-broken.png"));
}

bool isBrokenImagePicture(const QImage &image)
{
    // What the image cache hands out, unmirrored, for a file it could not read.
    static const QImage picture = brokenImagePicture();
    // Should the resource be missing, the answer is false for every image. Sizes are compared
    // first, which spares most images the pixel comparison.
    return !picture.isNull() && image.size() == picture.size() && image == picture;
}

// fileName is set even on failure, for use in the caller's message. Only the last part of the
// stored path counts: "a/b.png" is looked up as "b.png".
bool loadViewImage(const ruravor::PropView &view, QImage *image, QString *fileName)
{
    *fileName = QFileInfo(FromStdString(view.texture().filename())).fileName();
    if (!LoadImageFile(*fileName, *image, view.texture().flip_horizontal(), false))
        return false;
    return !isBrokenImagePicture(*image);
}

// An image that cannot be loaded is reported in a box and leaves the view's mesh as it was. The
// result of meshViewImage() is not passed on.
void generateImageMesh(ruravor::PropView *view, int alphaThreshold)
{
    if (!view)
        return;
    QImage image;
    QString fileName;
    if (!loadViewImage(*view, &image, &fileName)) {
        Reporter::instance()->warningBox(
            QString(), QStringLiteral("Warning: Cannot load image for prop view:") + fileName);
        return;
    }
    meshViewImage(view, image, fileName, alphaThreshold);
}
