/*
 * Turns the triangles of a triangulation into the packed vertex and index buffers of a mesh.
 * Triangles are emitted first, while vertices are still flat: texture coordinates come from the
 * view-plane position, and a map keyed by point address lets triangles share vertices. The lift
 * then overwrites those positions with box positions and adds normals, so it must run once, after
 * the last triangle and before the vertex buffer is packed.
 */
#include "meshbuilder.h"

#include "ruravor.pb.h"

#include <algorithm>
#include <cstring>

#include <QIODevice>
#include <QVector3D>
#include <QtEndian>

namespace imagemesher {

namespace {

const double MeshHeightFactor = 0.81649658;
const int LargestIndex = 65535;
// The viewing direction in the box frame, single precision.
const float ViewX = -0.6123726f;
// Exactly -0.5, which is why the lift multiplies by -2.0 instead of dividing by it; change the two
// together.
const float ViewY = -0.5f;
const float ViewZ = -0.6123721f;

} // namespace

QDataStream &writeMeshVertex(const MeshVertex &vertex, QDataStream &stream)
{
    stream << vertex.position_x << vertex.position_y << vertex.position_z << vertex.texcoord0_u
           << vertex.texcoord0_v << vertex.normal_x << vertex.normal_y << vertex.normal_z;
    return stream;
}

QDataStream &writeMeshTriangle(const MeshTriangle &triangle, QDataStream &stream)
{
    stream << quint16(triangle.index[0]) << quint16(triangle.index[1])
           << quint16(triangle.index[2]);
    return stream;
}

float meshBoundsHeight(float renderHeight)
{
    return float(double(renderHeight) * MeshHeightFactor);
}

void normalizeVector(float &x, float &y, float &z)
{
    // The game reads the buffers byte for byte: Qt's own rounding and tolerances, no other.
    const QVector3D normal = QVector3D(x, y, z).normalized();
    x = normal.x();
    y = normal.y();
    z = normal.z();
}

QVector3D faceNormal(const QVector3D &b, const QVector3D &a)
{
    QVector3D normal = QVector3D::crossProduct(b, a);
    // A thin sliver along a cut has a cross product short enough for Qt's fuzzy test to take
    // it for zero, though it faces somewhere: its vertices would go black in the game.
    // Scaling by a power of two is exact, so the direction stays; only a true zero stays zero.
    while (!normal.isNull() && qFuzzyIsNull(normal.length()))
        normal *= 65536.0f;
    // A length of 1e-9 leaves the loop after one pass at about 6.6e-5, above Qt's limit of 1e-5.
    return normal.normalized();
}

void PointIndexMap::insert(const p2t::Point *point, int index)
{
    // At most half full, so that probe runs stay short.
    if (2 * (m_count + 1) > m_slots.size()) {
        std::vector<Slot> old;
        old.swap(m_slots);
        // The size must stay a power of two, as probing wraps with a mask of size - 1.
        const std::size_t size = std::max<std::size_t>(64, old.size() * 2);
        m_slots.assign(size, Slot());
        // Ends at 64 minus the base-2 logarithm of the size, so that slotOf keeps just enough top
        // bits for a slot number: 64 slots give a shift of 58.
        m_shift = 64;
        for (std::size_t bits = size; bits > 1; bits >>= 1)
            --m_shift;
        // The nested inserts count the entries again. They cannot trigger another growth, since
        // the old entries fill at most a quarter of the new table.
        m_count = 0;
        for (const Slot &slot : old)
            if (slot.point)
                insert(slot.point, slot.index);
    }
    // The probe ends because at least half the slots are empty. It does not look for the same
    // point, so a second insert would leave two entries, of which find returns the first.
    std::size_t at = slotOf(point);
    while (m_slots[at].point)
        at = (at + 1) & (m_slots.size() - 1);
    m_slots[at] = { point, index };
    ++m_count;
}

void PointIndexMap::clear()
{
    if (m_count == 0)
        return;
    // Emptying many slots for a few entries would cost more than making room anew.
    if (m_slots.size() > 256 && m_slots.size() > 16 * m_count) {
        // With 1024 slots, 50 entries lead here (16 * 50 = 800), while 100 entries have the slots
        // refilled. The next insert starts again from 64 slots.
        release();
        return;
    }
    std::fill(m_slots.begin(), m_slots.end(), Slot());
    m_count = 0;
}

// The arena and the outline list are held by reference and must outlive the builder's triangle
// emission. Width and height divide the texture coordinates, so neither may be zero.
MeshBuilder::MeshBuilder(PointArena &arena, PointList &outlinePoints, const p2t::Point *centrePoint,
                         double anchorX, double anchorY, int width, int height, int normalsPreset)
    : m_arena(arena)
    , m_outlinePoints(outlinePoints)
    , m_centrePoint(centrePoint)
    , m_anchorX(anchorX)
    , m_anchorY(anchorY)
    , m_width(width)
    , m_height(height)
    , m_preset(normalsPreset)
{
    m_vertices.reserve(25000);
    m_triangles.reserve(10000);
}

bool MeshBuilder::emitMeshTriangle(const p2t::Triangle &triangle)
{
    const p2t::Point *points[3] = { triangle.GetPoint(0), triangle.GetPoint(1),
                                    triangle.GetPoint(2) };
    // Disjoint faces: each triangle at the centre gets a vertex of its own there.
    if (m_preset == ruravor::NORMALS_PRESET_BOX_DISJOINT) {
        for (const p2t::Point *&point : points) {
            if (point == m_centrePoint) {
                // The map goes by address, so a copy with equal coordinates still gets a new
                // vertex. Only the local array is changed, not the triangle itself.
                p2t::Point *copy = m_arena.make(point->x, point->y);
                m_outlinePoints.push_back(copy);
                point = copy;
                break;
            }
        }
    }

    MeshTriangle stored;
    for (int corner = 0; corner < 3; ++corner) {
        // Taking the points from last to first reverses the winding; the middle corner stays in
        // the middle.
        const p2t::Point *point = points[2 - corner];
        int index = m_vertexIndexByPoint.find(point);
        if (index < 0) {
            index = int(m_vertices.size());
            m_vertexIndexByPoint.insert(point, index);
            MeshVertex vertex;
            vertex.position_x = float(point->x);
            vertex.position_y = float(point->y);
            // Adding the anchor turns view-plane coordinates into image ones. With x = -10, anchor
            // 50 and width 200, u is 0.2; v runs from 0 at y = anchorY - height to 1 at y =
            // anchorY.
            vertex.texcoord0_u = float((point->x + m_anchorX) / m_width);
            vertex.texcoord0_v = float((point->y + m_height - m_anchorY) / m_height);
            m_vertices.push_back(vertex);
        }
        // Index 65,535 still fits in 16 bits. On failure the vertex just added stays in the list
        // without its triangle, so the lists are incomplete.
        if (index > LargestIndex)
            return false;
        stored.index[corner] = std::uint16_t(index);
    }
    m_triangles.push_back(stored);
    return true;
}

void MeshBuilder::releasePointMap()
{
    m_vertexIndexByPoint.release();
}

void MeshBuilder::forgetIslandPoints()
{
    // Looked up before the map is emptied, so later islands go on sharing the centre's vertex.
    // With the disjoint preset the centre itself is never stored, only its copies, and this gives
    // -1.
    const int centre = m_vertexIndexByPoint.find(m_centrePoint);
    m_vertexIndexByPoint.clear();
    if (centre >= 0)
        m_vertexIndexByPoint.insert(m_centrePoint, centre);
}

void MeshBuilder::liftMeshVertices(const Mat4d &viewToBox, double hx, double hy, double hz)
{
    const auto &m = viewToBox.m;
    for (MeshVertex &vertex : m_vertices) {
        const double x = vertex.position_x, y = vertex.position_y;
        // The view-plane point is taken at depth 0, so row 2 of the matrix plays no part.
        const float qx = float(x * m[0][0] + y * m[1][0] + m[3][0]);
        const float qy = float(x * m[0][1] + y * m[1][1] + m[3][1]);
        const float qz = float(x * m[0][2] + y * m[1][2] + m[3][2]);

        // Distances along the viewing direction to the planes x = hx, y = hy and z = hz. The
        // largest wins, as the direction is negative on each axis and a smaller one would leave
        // the point beyond another plane. For q = 0 and half extents of 1 they are about -1.633,
        // -2 and -1.633: the point lands near (1, 0.82, 1), whereas -2 would put x at 1.22.
        const double tX = (hx - qx) / double(ViewX);
        const double tY = (hy - qy) * -2.0;
        const double tZ = (hz - qz) / double(ViewZ);
        double t = tZ;
        if (!(tY < t))
            t = tY;
        if (!(tX < t))
            t = tX;

        // The product is narrowed to single precision before the sum is; merging the two roundings
        // could change the stored bytes.
        vertex.position_x = float(double(qx) + double(float(t * ViewX)));
        vertex.position_y = float(double(qy) + double(float(t * ViewY)));
        vertex.position_z = float(double(qz) + double(float(t * ViewZ)));

        float nx = 0, ny = 1, nz = 0;
        switch (m_preset) {
        case ruravor::NORMALS_PRESET_BOX:
        case ruravor::NORMALS_PRESET_SPHERE:
            // The normal points from the box centre through the vertex.
            nx = vertex.position_x, ny = vertex.position_y, nz = vertex.position_z;
            normalizeVector(nx, ny, nz);
            break;
        case ruravor::NORMALS_PRESET_COLUMN:
            // Leaving out y keeps the normal horizontal; a vertex on the vertical axis gets a zero
            // normal.
            nx = vertex.position_x, ny = 0, nz = vertex.position_z;
            normalizeVector(nx, ny, nz);
            break;
        case ruravor::NORMALS_PRESET_WALL_N:
            nx = -1, ny = 0, nz = 0;
            break;
        case ruravor::NORMALS_PRESET_WALL_E:
            nx = 0, ny = 0, nz = 1;
            break;
        case ruravor::NORMALS_PRESET_WALL_S:
            nx = 1, ny = 0, nz = 0;
            break;
        case ruravor::NORMALS_PRESET_WALL_W:
            nx = 0, ny = 0, nz = -1;
            break;
        default: // floor, disjoint (until the face pass) and values the schema does not know
            break;
        }
        vertex.normal_x = nx, vertex.normal_y = ny, vertex.normal_z = nz;
    }

    if (m_preset != ruravor::NORMALS_PRESET_BOX_DISJOINT)
        return;
    // A separate pass, because a face normal needs all three corners lifted. Where triangles share
    // a vertex, the last one in the list sets its normal.
    for (const MeshTriangle &triangle : m_triangles) {
        MeshVertex &v0 = m_vertices[triangle.index[0]];
        MeshVertex &v1 = m_vertices[triangle.index[1]];
        MeshVertex &v2 = m_vertices[triangle.index[2]];
        const QVector3D p0(v0.position_x, v0.position_y, v0.position_z);
        const QVector3D p1(v1.position_x, v1.position_y, v1.position_z);
        const QVector3D p2(v2.position_x, v2.position_y, v2.position_z);
        // Both edges start at the middle corner. With p0 = (0, 1, 0), p1 = (0, 0, 0) and p2 = (1,
        // 0, 0) the normal is (0, 0, 1).
        const QVector3D n = faceNormal(p2 - p1, p0 - p1);
        const float nx = n.x(), ny = n.y(), nz = n.z();
        for (MeshVertex *vertex : { &v0, &v1, &v2 })
            vertex->normal_x = nx, vertex->normal_y = ny, vertex->normal_z = nz;
    }
}

// The bytes QDataStream writes for these records, little-endian, floats in single precision,
// put down directly: a stream's device call per value costs more than the whole lift.
QByteArray MeshBuilder::vertexBuffer() const
{
    // Eight floats of 4 bytes per vertex. The memory starts uninitialized, so this size must match
    // exactly what the loop writes, in the field order of writeMeshVertex.
    QByteArray bytes(qsizetype(m_vertices.size()) * 32, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(bytes.data());
    for (const MeshVertex &vertex : m_vertices) {
        for (const float value :
             { vertex.position_x, vertex.position_y, vertex.position_z, vertex.texcoord0_u,
               vertex.texcoord0_v, vertex.normal_x, vertex.normal_y, vertex.normal_z }) {
            quint32 word;
            std::memcpy(&word, &value, sizeof word);
            qToLittleEndian(word, out);
            out += 4;
        }
    }
    return bytes;
}

QByteArray MeshBuilder::indexBuffer() const
{
    // Three 16-bit indices take 6 bytes; without triangles the buffer is empty.
    QByteArray bytes(qsizetype(m_triangles.size()) * 6, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(bytes.data());
    for (const MeshTriangle &triangle : m_triangles) {
        for (const std::uint16_t index : triangle.index) {
            qToLittleEndian(quint16(index), out);
            out += 2;
        }
    }
    return bytes;
}

} // namespace imagemesher
