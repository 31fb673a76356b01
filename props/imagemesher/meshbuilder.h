#pragma once

#include "mat4d.h"
#include "pointarena.h"
#include "triangulation/triangle.h"

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QDataStream>
#include <QVector3D>

namespace imagemesher {

// One vertex of the buffer, eight floats in the order the game reads them.
struct MeshVertex
{
    float position_x = 0, position_y = 0, position_z = 0;
    float texcoord0_u = 0, texcoord0_v = 0;
    float normal_x = 0, normal_y = 0, normal_z = 0;
};

// Three vertex indices in stored order.
struct MeshTriangle
{
    std::uint16_t index[3] = { 0, 0, 0 };
};

// 32 and 6 bytes; the stream must be little-endian, and single precision for the vertex.
QDataStream &writeMeshVertex(const MeshVertex &vertex, QDataStream &stream);
QDataStream &writeMeshTriangle(const MeshTriangle &triangle, QDataStream &stream);

// The mesh height the game expects for a render height: times 0.81649658, in single precision.
float meshBoundsHeight(float renderHeight);

// QVector3D::normalized() on the three components: unchanged when the length is within
// Qt's fuzzy tolerance of one, zero when it is within that tolerance of zero.
void normalizeVector(float &x, float &y, float &z);

// normalize(b x a), the right-handed normal of a triangle whose edges from its middle corner
// are a and b; zero only when b x a is zero, however small the triangle.
QVector3D faceNormal(const QVector3D &b, const QVector3D &a);

// Vertex indices by point object: open addressing on the address, linear probing. No
// allocation per entry, as a run looks up three points per triangle.
class PointIndexMap
{
public:
    // The index stored for the point, or -1.
    int find(const p2t::Point *point) const
    {
        if (m_slots.empty())
            return -1;
        for (std::size_t at = slotOf(point);; at = (at + 1) & (m_slots.size() - 1)) {
            const Slot &slot = m_slots[at];
            if (slot.point == point)
                return slot.index;
            if (!slot.point)
                return -1;
        }
    }
    // For a point not stored yet (never null).
    void insert(const p2t::Point *point, int index);
    void release() { *this = PointIndexMap(); }
    // Empty, keeping its room unless that is far more than it held.
    void clear();

private:
    struct Slot
    {
        const p2t::Point *point = nullptr;
        int index = -1;
    };
    std::size_t slotOf(const p2t::Point *point) const
    {
        return std::size_t(
            (std::uint64_t(reinterpret_cast<std::uintptr_t>(point)) * 0x9E3779B97F4A7C15ull)
            >> m_shift);
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    int m_shift = 64;
};

// The vertex and triangle lists of one run: a vertex per point object in the order of first
// use, triangles stored with their points reversed, then lifted onto the box, given normals
// by preset and packed into the two buffers.
class MeshBuilder
{
public:
    // The anchor is the view plane's origin in the image; width and height the image's size.
    MeshBuilder(PointArena &arena, PointList &outlinePoints, const p2t::Point *centrePoint,
                double anchorX, double anchorY, int width, int height, int normalsPreset);

    // False when a vertex index would pass 65,535: the run is over.
    bool emitMeshTriangle(const p2t::Triangle &triangle);

    // Moves every vertex from the view plane onto the face of the box (half extents hx, hy,
    // hz) that the camera sees there, and gives it its normal; the disjoint preset then takes
    // each triangle's face normal.
    void liftMeshVertices(const Mat4d &viewToBox, double hx, double hy, double hz);

    QByteArray vertexBuffer() const;
    QByteArray indexBuffer() const;

    const std::vector<MeshVertex> &vertices() const { return m_vertices; }
    const std::vector<MeshTriangle> &triangles() const { return m_triangles; }
    // Drops the point map; the lift needs only the vertices.
    void releasePointMap();
    // Forgets the points of the island just emitted, whose objects go: no later island meets
    // them, only the centre, which keeps its vertex.
    void forgetIslandPoints();

private:
    PointArena &m_arena;
    PointList &m_outlinePoints;
    const p2t::Point *m_centrePoint;
    double m_anchorX, m_anchorY;
    int m_width, m_height;
    int m_preset;
    std::vector<MeshVertex> m_vertices;
    std::vector<MeshTriangle> m_triangles;
    PointIndexMap m_vertexIndexByPoint;
};

} // namespace imagemesher
