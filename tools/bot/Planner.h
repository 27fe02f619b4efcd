#pragma once
// Planner: the bot's map and route finding. A grid over the level's floor (cells of CellSize
// units) holds, per cell, how far the nearest obstacle is; cells closer than the walker's radius are
// blocked. Routes are A* searches over the 8-neighbour grid whose step cost grows near walls and in
// the extra cost a caller lays over the grid (enemy cones, enemies to keep away from). Frame thread
// only; nothing is kept between levels. Units: world units on the ground plane (x, z).
#include <functional>
#include <optional>
#include <vector>

#include "tools/bot/WorldView.h"

namespace bot {

class NavGrid {
public:
    static constexpr float CellSize = 0.5f;
    static constexpr float WalkerRadius = 0.55f; // the player's capsule (0.4) and a margin

    // Measures every cell's distance to the obstacles of `view`.
    void Build(const WorldView& view);
    bool Empty() const { return _width == 0; }
    int Width() const { return _width; }
    int Depth() const { return _depth; }
    int CellCount() const { return _width * _depth; }

    // Cell index of a point (clamped into the grid) and the centre of a cell.
    int CellOf(Flat p) const;
    Flat CentreOf(int cell) const;
    int X(int cell) const { return cell % _width; }
    int Z(int cell) const { return cell / _width; }
    bool Inside(int x, int z) const { return x >= 0 && z >= 0 && x < _width && z < _depth; }

    // Distance from the cell's centre to the nearest obstacle (capped at a few units).
    float Clearance(int cell) const { return _clearance[static_cast<std::size_t>(cell)]; }
    bool Blocked(int cell) const { return Clearance(cell) < WalkerRadius; }
    // Inside an obstacle itself (what blocks sight), not merely too close to walk.
    bool Solid(int cell) const { return Clearance(cell) < CellSize * 0.5f; }

    // Whether a straight walk from a to b stays on free cells (`solidOnly`: only obstacles count,
    // for lines of sight and throws).
    bool LineClear(Flat a, Flat b, bool solidOnly = false) const;

    // The nearest free cell to a point, searched outwards up to `reach` cells; -1 when none.
    int NearestFree(Flat p, int reach = 8) const;

private:
    // Whether the cells of the box spanned by a and b, widened by a cell each way (what rounding may
    // reach), hold no blocked (or, `solidOnly`, no solid) cell: then no sample between them can hit
    // one.
    bool BoxFree(Flat a, Flat b, bool solidOnly) const;
    int CellX(float x) const;
    int CellZ(float z) const;

    Flat _origin{0};
    int _width = 0, _depth = 0;
    std::vector<float> _clearance;
    // Counts of blocked and of solid cells in the rectangle from cell (0, 0) up to (x, z) excluded,
    // at (z * (width + 1) + x): any box's count in four reads.
    std::vector<int> _blockedBelow, _solidBelow;
};

// Extra cost per unit walked through each cell (0 = none), laid over the grid for one search.
using CostField = std::vector<float>;

struct Route {
    std::vector<Flat> points; // from the start towards the goal, cell centres
    float cost = 0;
};

// The cheapest route from `from` to a cell that `isGoal` accepts, guided by `remaining` (an
// estimate of the distance left from a point, never more than the true distance). Empty when no
// goal can be reached within `maxExpanded` cells.
std::optional<Route> FindRoute(const NavGrid& grid, const CostField& extra, Flat from,
                               const std::function<bool(Flat)>& isGoal,
                               const std::function<float(Flat)>& remaining, int maxExpanded = 200000);

// The farthest point of `route` (at most `reach` units ahead of the walker at `at`) that can be
// walked to in a straight line: where to steer now.
Flat SteerPoint(const NavGrid& grid, const Route& route, Flat at, float reach);

} // namespace bot
