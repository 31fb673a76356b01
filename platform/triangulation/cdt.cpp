#include "cdt.h"

// The only place that includes the triangulation library: it is slow to compile.
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_face_base_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_data_structure_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <exception>

namespace {

struct VertexInfo
{
    int index = -1; // position in the polyline, then among the added points
};

struct FaceInfo
{
    int nesting = -1; // constrained edges crossed on the way in from outside
};

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<VertexInfo, Kernel>;
using FaceInfoBase = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfoBase>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
// Constraints may meet only at their end points: anything else is refused with an exception
// instead of being resolved by new points, which the caller would not own.
using Triangulation =
    CGAL::Constrained_Delaunay_triangulation_2<Kernel, DataStructure,
                                               CGAL::No_constraint_intersection_tag>;

// Gives every face its nesting level: 0 for the faces reached from the infinite face without
// crossing a constraint, one more behind each constrained edge.
void markNesting(Triangulation &triangulation)
{
    std::deque<Triangulation::Face_handle> border;
    border.push_back(triangulation.infinite_face());
    int level = 0;
    while (!border.empty()) {
        std::deque<Triangulation::Face_handle> next;
        while (!border.empty()) {
            const Triangulation::Face_handle start = border.front();
            border.pop_front();
            if (start->info().nesting != -1)
                continue;
            std::deque<Triangulation::Face_handle> queue { start };
            start->info().nesting = level;
            while (!queue.empty()) {
                const Triangulation::Face_handle face = queue.front();
                queue.pop_front();
                for (int i = 0; i < 3; ++i) {
                    const Triangulation::Face_handle neighbour = face->neighbor(i);
                    if (neighbour->info().nesting != -1)
                        continue;
                    if (triangulation.is_constrained(Triangulation::Edge(face, i))) {
                        next.push_back(neighbour);
                    } else {
                        neighbour->info().nesting = level;
                        queue.push_back(neighbour);
                    }
                }
            }
        }
        border.swap(next);
        ++level;
    }
}

} // namespace

namespace p2t {

CDT::CDT(const std::vector<Point *> &polyline)
    : m_polyline(polyline)
{
}

CDT::~CDT() = default;

void CDT::AddPoint(Point *point)
{
    m_points.push_back(point);
}

bool CDT::Triangulate()
{
    m_triangles.clear();
    m_error.clear();

    std::vector<Point *> all(m_polyline);
    all.insert(all.end(), m_points.begin(), m_points.end());
    const int edges = int(m_polyline.size());
    if (edges < 3) {
        m_error = "fewer than three polyline points";
        return false;
    }
    for (const Point *point : all) {
        if (!point || !std::isfinite(point->x) || !std::isfinite(point->y)) {
            m_error = "a point is missing or not finite";
            return false;
        }
    }

    std::vector<std::array<int, 3>> inside;
    try {
        Triangulation triangulation;
        std::vector<Triangulation::Vertex_handle> vertices;
        vertices.reserve(all.size());
        for (int i = 0; i < int(all.size()); ++i) {
            const Triangulation::Vertex_handle vertex =
                triangulation.insert(Kernel::Point_2(all[i]->x, all[i]->y));
            if (vertex->info().index != -1) {
                m_error = "two points at one position";
                return false;
            }
            vertex->info().index = i;
            vertices.push_back(vertex);
        }
        if (triangulation.dimension() < 2) {
            m_error = "the points lie on one line";
            return false;
        }
        for (int i = 0; i < edges; ++i)
            triangulation.insert_constraint(vertices[i], vertices[(i + 1) % edges]);

        // A polyline edge through another point is split there into two constrained edges.
        int constrained = 0;
        for (auto edge = triangulation.finite_edges_begin();
             edge != triangulation.finite_edges_end(); ++edge) {
            if (triangulation.is_constrained(*edge))
                ++constrained;
        }
        if (constrained != edges) {
            m_error = "a polyline edge passes through another point";
            return false;
        }

        markNesting(triangulation);
        for (auto face = triangulation.finite_faces_begin();
             face != triangulation.finite_faces_end(); ++face) {
            if (face->info().nesting % 2 != 1)
                continue;
            std::array<int, 3> corners { face->vertex(0)->info().index,
                                         face->vertex(1)->info().index,
                                         face->vertex(2)->info().index };
            // Start at the first corner, keeping the counter-clockwise order.
            std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()),
                        corners.end());
            inside.push_back(corners);
        }
    } catch (const std::exception &) {
        // Crossing or overlapping edges, or a point on an edge; with assertions enabled, any
        // other failed check of the library.
        m_error = "the polyline edges cross or overlap";
        return false;
    }

    std::sort(inside.begin(), inside.end());
    m_triangles.reserve(inside.size());
    for (const std::array<int, 3> &corners : inside)
        m_triangles.push_back(
            std::make_unique<Triangle>(*all[corners[0]], *all[corners[1]], *all[corners[2]]));
    return true;
}

std::vector<Triangle *> CDT::GetTriangles() const
{
    std::vector<Triangle *> triangles;
    triangles.reserve(m_triangles.size());
    for (const std::unique_ptr<Triangle> &triangle : m_triangles)
        triangles.push_back(triangle.get());
    return triangles;
}

} // namespace p2t
