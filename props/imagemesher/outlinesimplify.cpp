#include "outlinesimplify.h"

#include "edgegrid.h"

#include <cmath>
#include <limits>
#include <memory>

#include <QtGlobal>
#include <QtNumeric>

namespace imagemesher {

namespace {

const double CollinearTolerance = 1e-6;
const double FlatteningTolerance = 5.1;
const double InitialBestTurn = 360.0;
const double Pi = 3.14159265358979323846;

bool nearZero(double t)
{
    return qFuzzyCompare(t + 1.0, 1.0);
}

bool nearOne(double t)
{
    return qFuzzyCompare(t, 1.0);
}

bool inBox(const p2t::Point &p, const p2t::Point &c1, const p2t::Point &c2)
{
    return p.x >= qMin(c1.x, c2.x) && p.x <= qMax(c1.x, c2.x) && p.y >= qMin(c1.y, c2.y)
        && p.y <= qMax(c1.y, c2.y);
}

double cross(const p2t::Point &a, const p2t::Point &m, const p2t::Point &p)
{
    return (m.x - a.x) * (p.y - m.y) - (m.y - a.y) * (p.x - m.x);
}

// The bodies of pointsFuzzyEqual and segmentsIntersect, local so that the edge tests inline.
inline bool fuzzyEqualPoints(const p2t::Point &p, const p2t::Point &q)
{
    return qFuzzyCompare(p.x + 1.0, q.x + 1.0) && qFuzzyCompare(p.y + 1.0, q.y + 1.0);
}

inline bool crosses(const p2t::Point &a1, const p2t::Point &a2, const p2t::Point &b1,
                    const p2t::Point &b2)
{
    const double d = (b2.y - b1.y) * (a2.x - a1.x) - (b2.x - b1.x) * (a2.y - a1.y);
    const double na = (b2.x - b1.x) * (a1.y - b1.y) - (b2.y - b1.y) * (a1.x - b1.x);
    const double nb = (a2.x - a1.x) * (a1.y - b1.y) - (a2.y - a1.y) * (a1.x - b1.x);

    if (d != 0.0) {
        const double ua = na / d;
        const double ub = nb / d;
        if (ua < 0.0 || ua > 1.0 || ub < 0.0 || ub > 1.0)
            return false;
        if (nearZero(ua) && nearOne(ub))
            return false;
        if (!nearOne(ua))
            return true;
        return !nearZero(ub);
    }
    if (na != 0.0 && nb != 0.0)
        return false;

    // Collinear.
    if (!inBox(b1, a1, a2) && !inBox(b2, a1, a2) && !inBox(a1, b1, b2) && !inBox(a2, b1, b2))
        return false;
    if (fuzzyEqualPoints(a1, b2) && !fuzzyEqualPoints(a2, b1))
        return false;
    if (fuzzyEqualPoints(a1, b1) && !fuzzyEqualPoints(a2, b2))
        return false;
    if (fuzzyEqualPoints(a2, b1) && !fuzzyEqualPoints(a1, b2))
        return false;
    if (fuzzyEqualPoints(a2, b2))
        return fuzzyEqualPoints(a1, b1);
    return true;
}

// The turn at cur from prev towards cand, in degrees: 0 when in line, below 180 for c < 0,
// above for c > 0; NaN when rounding pushes the cosine beyond one. The arc cosine is put off:
// turns of one side order as their cosines do, equal cosines give equal turns, and the arc
// cosine changes at least as fast as its argument, so cosines more than CosineMargin apart
// give turns over ten times the fuzzy tolerance apart, and a cosine at least EndMargin
// inside the range keeps the sides' turns well apart. Most comparisons need only the cosine;
// close ones, and cosines at or beyond the ends, take the turns in degrees.
class Turn
{
public:
    // The starting best turn, InitialBestTurn.
    Turn() = default;
    // The incoming direction (d1x, d1y) with its length, which stays for a point's candidates;
    // the outgoing one from cur to cand with its squared length.
    Turn(double d1x, double d1y, double length1, const p2t::Point &cur, const p2t::Point &cand,
         double squared2)
    {
        const double d2x = cand.x - cur.x, d2y = cand.y - cur.y;
        const double c = d1x * d2y - d1y * d2x;
        if (!(std::fabs(c) > CollinearTolerance)) {
            m_side = Straight;
            m_degrees = 0.0;
            return;
        }
        m_side = c < 0 ? Right : Left;
        m_cosine = (d1x * d2x + d1y * d2y) / (length1 * std::sqrt(squared2));
        // At the ends of the range the sides meet (and rounding may pass them).
        m_regular = std::fabs(m_cosine) <= 1.0 - EndMargin;
        m_known = false;
    }

    // turn < best, or the two fuzzily equal, as the turns in degrees compare.
    bool eligibleAgainst(Turn &best)
    {
        if (m_side == best.m_side && m_side != Initial && m_cosine == best.m_cosine)
            return true;
        if (m_regular && best.m_regular) {
            if (best.m_side == Initial)
                return true;
            if (m_side != best.m_side)
                return m_side < best.m_side;
            // Right turns grow with the cosine, left turns shrink.
            const double ahead =
                m_side == Right ? best.m_cosine - m_cosine : m_cosine - best.m_cosine;
            if (ahead > CosineMargin)
                return true;
            if (ahead < -CosineMargin)
                return false;
        }
        const double turn = degrees();
        const double bestTurn = best.degrees();
        return turn < bestTurn || qFuzzyCompare(turn + 1.0, bestTurn + 1.0);
    }

private:
    // In the order of their turns.
    enum Side { Straight, Right, Left, Initial };
    static constexpr double CosineMargin = 1e-10;
    static constexpr double EndMargin = 1e-12;

    double degrees()
    {
        if (!m_known) {
            const double theta = std::acos(m_cosine);
            const double turn = m_side == Right ? Pi - theta : Pi + theta;
            m_degrees = turn * 180.0 / Pi;
            m_known = true;
        }
        return m_degrees;
    }

    Side m_side = Initial;
    bool m_regular = true;
    bool m_known = true;
    double m_cosine = 0.0;
    double m_degrees = InitialBestTurn;
};

// The edges (list[q - 1], list[q]) for q in [first, last], tested against segment (a, b).
class EdgeSet
{
public:
    // extent holds every point the list will hold; expected is about how many edges it gets.
    EdgeSet(const PointList &list, const PointList &extent, std::size_t expected, EdgeSearch search)
        : m_list(list)
    {
        if (search == EdgeSearch::Indexed) {
            m_grid = std::make_unique<EdgeGrid>(extent, expected);
            for (std::size_t q = 1; q < list.size(); ++q)
                m_grid->insert(int(q), *list[q - 1], *list[q]);
        }
    }

    // For a list that grows: index the edge that ends at list[q].
    void addEdge(std::size_t q)
    {
        if (m_grid)
            m_grid->insert(int(q), *m_list[q - 1], *m_list[q]);
    }

    bool hit(const p2t::Point &a, const p2t::Point &b, long long first, long long last)
    {
        if (first > last)
            return false;
        if (!m_grid) {
            for (long long q = first; q <= last; ++q)
                if (crosses(a, b, *m_list[q - 1], *m_list[q]))
                    return true;
            return false;
        }
        if (first > std::numeric_limits<int>::max())
            return false;
        return m_grid->anyCandidateFrom(a, b, int(first), [&](int q) {
            return q >= first && q <= last && crosses(a, b, *m_list[q - 1], *m_list[q]);
        });
    }

private:
    const PointList &m_list;
    std::unique_ptr<EdgeGrid> m_grid;
};

} // namespace

bool pointsFuzzyEqual(const p2t::Point &p, const p2t::Point &q)
{
    return fuzzyEqualPoints(p, q);
}

bool segmentsIntersect(const p2t::Point &a1, const p2t::Point &a2, const p2t::Point &b1,
                       const p2t::Point &b2)
{
    return crosses(a1, a2, b1, b2);
}

bool outlineSelfIntersects(const PointList &points, EdgeSearch search)
{
    const std::size_t n = points.size();
    if (n < 2)
        return false;
    const auto edgeEnd = [&](std::size_t i) { return points[(i + 1) % n]; };
    if (search == EdgeSearch::Plain) {
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                if (j != i && crosses(*points[i], *edgeEnd(i), *points[j], *edgeEnd(j)))
                    return true;
        return false;
    }
    EdgeGrid grid(points, n);
    for (std::size_t i = 0; i < n; ++i)
        grid.insert(int(i), *points[i], *edgeEnd(i));
    for (std::size_t i = 0; i < n; ++i) {
        const bool crossed = grid.anyCandidate(*points[i], *edgeEnd(i), [&](int j) {
            return std::size_t(j) != i && crosses(*points[i], *edgeEnd(i), *points[j], *edgeEnd(j));
        });
        if (crossed)
            return true;
    }
    return false;
}

bool simplifyOutline(PointList &points, unsigned window, EdgeSearch search)
{
    const std::size_t n = points.size();
    if (n < 4 || window == 0)
        return false;
    const PointList input = points;
    points.clear();
    PointList chain;
    chain.reserve(n);
    const double reach = double(window) * double(window);

    EdgeSet inputEdges(input, input, n, search);
    EdgeSet chainEdges(chain, input, n, search);

    // The walk: from each kept point, the shortcut that turns least within the window.
    std::size_t i = 0;
    while (i < n) {
        chain.push_back(input[i]);
        if (chain.size() >= 2)
            chainEdges.addEdge(chain.size() - 1);
        const p2t::Point &cur = *input[i];
        const p2t::Point &prev = i == 0 ? *input[n - 1] : *chain[chain.size() - 2];
        const std::size_t end = qMin<std::size_t>(i + window, n);
        const double d1x = cur.x - prev.x, d1y = cur.y - prev.y;
        const double length1 = std::sqrt(d1x * d1x + d1y * d1y);
        std::size_t best = 0;
        bool found = false;
        Turn bestTurn;
        for (std::size_t j = i + 1; j < end; ++j) {
            const p2t::Point &cand = *input[j];
            const double dx = cur.x - cand.x, dy = cur.y - cand.y;
            // The same as the outgoing direction's squared length: the signs do not count.
            const double squared = dx * dx + dy * dy;
            if (squared > reach)
                break;
            Turn turn(d1x, d1y, length1, cur, cand, squared);
            if (!turn.eligibleAgainst(bestTurn))
                continue;
            if (chainEdges.hit(cur, cand, 1, (long long)chain.size() - 1))
                continue;
            if (inputEdges.hit(cur, cand, (long long)j + 1, (long long)n - 1))
                continue;
            best = j;
            found = true;
            bestTurn = turn;
        }
        i = found ? best : i + 1;
    }

    const auto giveBack = [&] {
        points = input;
        return false;
    };
    if (chain.size() < 3)
        return giveBack();

    // The flattening: drop a middle point lying almost on the line between its neighbours,
    // when that line crosses no other edge of the walk's chain. The walk's set holds exactly
    // those edges by now.
    const std::size_t m = chain.size();
    EdgeSet &flatEdges = chainEdges;
    points.push_back(chain[0]);
    std::size_t a = 0;
    for (std::size_t k = 2; k < m; ++k) {
        const p2t::Point &A = *chain[a];
        const p2t::Point &M = *chain[k - 1];
        const p2t::Point &P = *chain[k];
        if (std::fabs(cross(A, M, P)) <= FlatteningTolerance
            && !flatEdges.hit(A, P, 1, (long long)a - 1)
            && !flatEdges.hit(A, P, (long long)k + 1, (long long)m - 1))
            continue;
        points.push_back(chain[k - 1]);
        a = k - 1;
    }

    // The closing point.
    const p2t::Point &L = *chain[m - 1];
    const p2t::Point &B = *chain[m - 2];
    const p2t::Point &F = *chain[0];
    if (!(m >= 4 && std::fabs(cross(B, L, F)) <= FlatteningTolerance))
        points.push_back(chain[m - 1]);

    if (points.size() < 3)
        return giveBack();
    return true;
}

bool acceptOutline(PointList &points, EdgeSearch search)
{
    const std::size_t n = points.size();
    if (n > 4)
        return simplifyOutline(points, 8, search);
    if (n < 3)
        return false;
    if (std::fabs(cross(*points[0], *points[1], *points[2])) <= CollinearTolerance)
        return false;
    return !outlineSelfIntersects(points, search);
}

} // namespace imagemesher
