/*
 * Turns a WorldView into a grid of distances to obstacles, searches that grid for a cheapest route
 * and picks the point of the route to steer at. Build comes first: it measures each cell's
 * clearance, and whether a cell is blocked or solid follows from that number alone. From those
 * answers it also sums running counts, which let a straight line be cleared without looking at its
 * cells one by one. FindRoute and SteerPoint only read the grid, so a route holds good only for
 * the map it was found on. The search keeps its working tables per thread and resets them at each
 * start.
 */
#include "tools/bot/Planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bot {
namespace {

constexpr float ClearanceCap = 3.0f; // farther obstacles do not matter to a cell
constexpr float Margin = 2.0f;       // grid border around what the level holds
constexpr float WallShyness = 1.5f;  // extra cost per unit walked right beside a wall
constexpr float ShyDistance = 1.2f;  // clearance under which walking costs more

// Starts inside out, with min above max, so the first point added sets both corners. Build takes a
// min still above max as a sign that nothing was added.
struct Extent {
    Flat min{std::numeric_limits<float>::max()}, max{std::numeric_limits<float>::lowest()};
    void Add(Flat p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
};

// Floors are boxes given as (min corner, max corner), edges included. A level that lists no floors
// counts as floor everywhere, otherwise every cell would be blocked.
bool OnFloor(const WorldView& view, Flat p) {
    if (view.floors.empty()) return true;
    return std::any_of(view.floors.begin(), view.floors.end(), [p](const std::pair<Flat, Flat>& f) {
        return p.x >= f.first.x && p.x <= f.second.x && p.y >= f.first.y && p.y <= f.second.y;
    });
}

// Off the floor the answer is 0, which is under both the blocked and the solid limit, so such
// cells stop walks and sight lines alike. A floor's edge does not lower the clearance of cells
// inside it; only obstacles do.
float Clearance(const WorldView& view, Flat p) {
    if (!OnFloor(view, p)) return 0.0f;
    float best = ClearanceCap;
    for (const ObstacleView& o : view.obstacles) {
        // Far outside the footprint's box: cannot be nearer than what was found.
        const float dx = std::max({o.min.x - p.x, 0.0f, p.x - o.max.x});
        const float dz = std::max({o.min.y - p.y, 0.0f, p.y - o.max.y});
        if (dx * dx + dz * dz >= best * best) continue;
        best = std::min(best, engine::Magnitude(ClosestPoint(o, p, view.groundTop) - p));
    }
    return best;
}

} // namespace

void NavGrid::Build(const WorldView& view) {
    Extent e;
    for (const auto& [lo, hi] : view.floors)
        e.Add(lo), e.Add(hi);
    for (const ObstacleView& o : view.obstacles)
        e.Add(o.min), e.Add(o.max);
    if (view.player.exists) e.Add(view.player.position);
    // Makes room beyond the finish line without widening the grid, since it reuses the smallest x
    // found so far; it therefore has to follow the other additions. A finish at 40 brings the far
    // edge to at least 42, and the border then adds 2 more.
    if (view.hasFinish) e.Add({e.min.x, view.finish.y + Margin});
    if (e.min.x > e.max.x) {
        _width = _depth = 0;
        _clearance.clear();
        _blockedBelow.clear();
        _solidBelow.clear();
        return;
    }
    _origin = e.min - Flat{Margin};
    // A level 10 units wide gives (10 + 4) / 0.5 = 28 cells; ceil keeps a partial last cell.
    _width = static_cast<int>(std::ceil((e.max.x - e.min.x + 2 * Margin) / CellSize));
    _depth = static_cast<int>(std::ceil((e.max.y - e.min.y + 2 * Margin) / CellSize));
    _clearance.assign(static_cast<std::size_t>(_width * _depth), 0.0f);
    for (int cell = 0; cell < CellCount(); ++cell)
        _clearance[static_cast<std::size_t>(cell)] = bot::Clearance(view, CentreOf(cell));
    const std::size_t stride = static_cast<std::size_t>(_width) + 1;
    // One more row and column than the grid has, left at zero, so the sums below can read the
    // entry to the left and the one a row back without edge tests. The clearances must be complete
    // by now, because Blocked and Solid read them.
    _blockedBelow.assign(stride * static_cast<std::size_t>(_depth + 1), 0);
    _solidBelow.assign(_blockedBelow.size(), 0);
    for (int z = 0; z < _depth; ++z)
        for (int x = 0; x < _width; ++x) {
            const std::size_t at = static_cast<std::size_t>(z + 1) * stride + static_cast<std::size_t>(x + 1);
            const int cell = z * _width + x;
            // The count to the left and the count a row back both contain the rectangle diagonally
            // behind, so it is taken off once.
            _blockedBelow[at] = (Blocked(cell) ? 1 : 0) + _blockedBelow[at - 1] + _blockedBelow[at - stride] -
                                _blockedBelow[at - stride - 1];
            _solidBelow[at] = (Solid(cell) ? 1 : 0) + _solidBelow[at - 1] + _solidBelow[at - stride] -
                              _solidBelow[at - stride - 1];
        }
}

int NavGrid::CellX(float x) const {
    // With the origin at -2, x = 0.3 gives floor(2.3 / 0.5) = cell 4. Points outside the grid land
    // in its border cells.
    return std::clamp(static_cast<int>(std::floor((x - _origin.x) / CellSize)), 0, _width - 1);
}

int NavGrid::CellZ(float z) const {
    return std::clamp(static_cast<int>(std::floor((z - _origin.y) / CellSize)), 0, _depth - 1);
}

bool NavGrid::BoxFree(Flat a, Flat b, bool solidOnly) const {
    // Must come before CellX and CellZ: with no cells, the upper bound of their clamp would lie
    // below the lower one.
    if (Empty()) return false;
    const int x0 = std::max(CellX(std::min(a.x, b.x)) - 1, 0),
              x1 = std::min(CellX(std::max(a.x, b.x)) + 1, _width - 1);
    const int z0 = std::max(CellZ(std::min(a.y, b.y)) - 1, 0),
              z1 = std::min(CellZ(std::max(a.y, b.y)) + 1, _depth - 1);
    const std::vector<int>& below = solidOnly ? _solidBelow : _blockedBelow;
    const std::size_t stride = static_cast<std::size_t>(_width) + 1;
    const auto at = [stride](int x, int z) {
        return static_cast<std::size_t>(z) * stride + static_cast<std::size_t>(x);
    };
    // Whole rectangle, less the part left of the box and the part before it, plus the corner
    // removed twice. For columns 2 to 4 and rows 0 to 1 it reads (5, 2) - (2, 2) - (5, 0) + (2,
    // 0). False only means that something lies in the box, not that the line hits it.
    return below[at(x1 + 1, z1 + 1)] - below[at(x0, z1 + 1)] - below[at(x1 + 1, z0)] + below[at(x0, z0)] == 0;
}

int NavGrid::CellOf(Flat p) const {
    return CellZ(p.y) * _width + CellX(p.x);
}

Flat NavGrid::CentreOf(int cell) const {
    return _origin + Flat{(static_cast<float>(X(cell)) + 0.5f) * CellSize,
                          (static_cast<float>(Z(cell)) + 0.5f) * CellSize};
}

bool NavGrid::LineClear(Flat a, Flat b, bool solidOnly) const {
    if (BoxFree(a, b, solidOnly)) return true; // the common case in the open, without sampling
    const float length = engine::Magnitude(b - a);
    // Sight lines are sampled a cell apart; walks twice as finely (a body must not clip a corner).
    const float spacing = solidOnly ? CellSize : CellSize * 0.5f;
    // At least one step, so that two equal points still get their cell tested and the division in
    // sample is never by zero. A walk of 3 units takes 12 steps, a sight line of the same length
    // 6.
    const int steps = std::max(1, static_cast<int>(std::ceil(length / spacing)));
    const auto sample = [&](int i) {
        return a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps));
    };
    // Samples go a few at a time: those of a stretch lie in the box of its first and last (each
    // coordinate grows or shrinks steadily with i), so a stretch whose box is free is clear.
    constexpr int Stretch = 4;
    // Sample 0, the start itself, is not tested, so a walker already standing too close to a wall
    // can still find a clear line away from it.
    for (int first = 1; first <= steps; first += Stretch) {
        const int last = std::min(first + Stretch - 1, steps);
        if (last > first && BoxFree(sample(first), sample(last), solidOnly)) continue;
        for (int i = first; i <= last; ++i) {
            const int cell = CellOf(sample(i));
            if (solidOnly ? Solid(cell) : Blocked(cell)) return false;
        }
    }
    return true;
}

// Scans the whole square around the point, 17 by 17 cells at a reach of 8, because the first free
// cell met need not be the nearest. Distance is measured from the point itself, not from its
// cell's centre; on a tie the first found stays.
int NavGrid::NearestFree(Flat p, int reach) const {
    const int centre = CellOf(p);
    if (!Blocked(centre)) return centre;
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (int dz = -reach; dz <= reach; ++dz)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int x = X(centre) + dx, z = Z(centre) + dz;
            if (!Inside(x, z) || Blocked(z * _width + x)) continue;
            const float d = engine::Magnitude(CentreOf(z * _width + x) - p);
            if (d < bestDistance) best = z * _width + x, bestDistance = d;
        }
    return best;
}

// A* search. `extra` is either empty or holds one entry per cell, and its entries must not be
// negative, or `remaining` could exceed the true cost and the route found might not be the
// cheapest. The two callbacks must not start another search on the same thread, as it would
// overwrite the tables in use.
std::optional<Route> FindRoute(const NavGrid& grid, const CostField& extra, Flat from,
                               const std::function<bool(Flat)>& isGoal,
                               const std::function<float(Flat)>& remaining, int maxExpanded) {
    if (grid.Empty()) return std::nullopt;
    const int start = grid.NearestFree(from);
    if (start < 0) return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(grid.CellCount());
    // The search's tables, kept from one search to the next on this thread (a search every few
    // frames would otherwise allocate them anew).
    thread_local std::vector<float> cost;
    thread_local std::vector<int> cameFrom;
    thread_local std::vector<char> closed;
    using Entry = std::pair<float, int>;  // estimated total, cell
    thread_local std::vector<Entry> open; // a binary heap, cheapest on top
    cost.assign(n, std::numeric_limits<float>::max());
    cameFrom.assign(n, -1);
    closed.assign(n, 0);
    open.clear();
    const auto push = [](Entry e) {
        open.push_back(e);
        std::push_heap(open.begin(), open.end(), std::greater<>());
    };
    cost[static_cast<std::size_t>(start)] = 0;
    push({remaining(grid.CentreOf(start)), start});
    // The four straight steps come first and the four diagonal ones last; the tests for k >= 4
    // below rely on this order.
    static constexpr int Dx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int Dz[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    const int width = grid.Width();
    // The limit counts entries taken off the heap, including outdated ones that are skipped.
    for (int expanded = 0; !open.empty() && expanded < maxExpanded; ++expanded) {
        std::pop_heap(open.begin(), open.end(), std::greater<>());
        const int cell = open.back().second;
        open.pop_back();
        // A cell is pushed again whenever a cheaper way to it turns up, and the old entry stays in
        // the heap. The cheapest comes off first; later ones are dropped here.
        if (closed[static_cast<std::size_t>(cell)]) continue;
        closed[static_cast<std::size_t>(cell)] = 1;
        // Tested when a cell is taken off the heap, not when it is first reached, since a cheaper
        // way to it could still turn up until then.
        if (isGoal(grid.CentreOf(cell))) {
            Route route;
            route.cost = cost[static_cast<std::size_t>(cell)];
            // The start keeps -1 as its predecessor, because no step can undercut its cost of 0,
            // and that ends the walk back.
            for (int c = cell; c >= 0; c = cameFrom[static_cast<std::size_t>(c)])
                route.points.push_back(grid.CentreOf(c));
            std::reverse(route.points.begin(), route.points.end());
            return route;
        }
        const int cx = grid.X(cell), cz = grid.Z(cell);
        const float here = cost[static_cast<std::size_t>(cell)];
        for (int k = 0; k < 8; ++k) {
            const int x = cx + Dx[k], z = cz + Dz[k];
            if (!grid.Inside(x, z)) continue;
            const int next = z * width + x;
            // Diagonal steps may not cut a blocked corner.
            if (grid.Blocked(next) ||
                (k >= 4 && (grid.Blocked(cz * width + x) || grid.Blocked(z * width + cx))))
                continue;
            const float step = (k >= 4 ? 1.41421356f : 1.0f) * NavGrid::CellSize;
            // The surcharge grows as the clearance drops. At a clearance of 0.6 it is (1.2 - 0.6)
            // * 1.5 = 0.9 per unit, so a straight step of 0.5 costs 0.95 instead of 0.5; from 1.2
            // on there is none.
            const float shy = std::max(0.0f, ShyDistance - grid.Clearance(next)) * WallShyness;
            const float through =
                here + step * (1.0f + shy + (extra.empty() ? 0.0f : extra[static_cast<std::size_t>(next)]));
            if (through >= cost[static_cast<std::size_t>(next)]) continue;
            cost[static_cast<std::size_t>(next)] = through;
            cameFrom[static_cast<std::size_t>(next)] = cell;
            push({through + remaining(grid.CentreOf(next)), next});
        }
    }
    return std::nullopt;
}

Flat SteerPoint(const NavGrid& grid, const Route& route, Flat at, float reach) {
    if (route.points.empty()) return at;
    // The route point nearest the walker: progress along the route from there on.
    std::size_t nearest = 0;
    float nearestDistance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < route.points.size(); ++i)
        if (const float d = engine::Magnitude(route.points[i] - at); d < nearestDistance)
            nearest = i, nearestDistance = d;
    // The fallback is the very next route point, taken without a test of line or reach, so the
    // walker always has somewhere to go. At the route's end it is the last point.
    Flat best = route.points[std::min(nearest + 1, route.points.size() - 1)];
    for (std::size_t i = nearest + 1; i < route.points.size(); ++i) {
        if (engine::Magnitude(route.points[i] - at) > reach) break;
        // A point out of a straight line does not end the search: a later one within reach may be
        // clear again, and the last clear one wins.
        if (grid.LineClear(at, route.points[i])) best = route.points[i];
    }
    return best;
}

} // namespace bot
