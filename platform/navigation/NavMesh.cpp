/*
 * Bakes a scene's static colliders into a Detour navigation mesh and moves a crowd of registered
 * agents over it. Bake gathers world triangles, runs them through Recast's voxel stages and passes
 * the resulting bytes to Load; a process-wide cache keyed by the bake's inputs skips the voxel
 * work. Load publishes mesh, query and crowd together and Release drops them together, so the
 * agent and lookup code tests for them before use. Agents are held by raw pointer and carry a
 * crowd index, -1 while they have no place in the crowd. After each frame's update, arriving
 * agents are braked, the crowd is stepped, and Drive runs for every agent.
 */
#include "platform/navigation/NavMesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/navigation/NavMeshInternal.h"
#include "platform/physics/Collider.h"
#include "platform/scene/ComponentRegistry.h"

namespace engine {

namespace {

// Recast objects must go back through their matching rcFree function. One overload per type lets a
// single deleter serve every stage of the bake, including its early returns.
struct RecastDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T> using RcPtr = std::unique_ptr<T, RecastDeleter>;

// One collider's share of the input geometry.
struct Piece {
    // Counted in triangles, not indices: triangle t starts at indices[3 * t].
    int firstTriangle = 0, triangleCount = 0;
    float bottom = 0, top = 0;
    // Empty when the collider has fewer than three distinct points in plan; the bake then carves
    // no volume for it.
    std::vector<float> hull; // footprint (x, y, z per vertex; y unused) for obstacles
};

// Convex hull of points in the xz plane (monotone chain), as Recast polygon vertices.
std::vector<float> FootprintHull(std::vector<Vector2> pts) {
    // The Vector2's y holds world z here. The sweep needs points ordered by x, then z, and unique
    // only removes equal points that are neighbours.
    std::sort(pts.begin(), pts.end(),
              [](const Vector2& a, const Vector2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return {};
    // Positive when o, a, b turn left, zero when they lie on one line: (0,0), (1,0), (1,1) gives 1
    // * 1 - 0 * 1 = 1.
    auto cross = [](const Vector2& o, const Vector2& a, const Vector2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vector2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // Popping on zero as well drops points in the middle of a straight edge, so a square with
        // an extra point on one side still yields four corners.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    // The second chain walks back from the last point but one. t stops it from popping anything of
    // the finished first chain.
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0)
            --k;
        hull[k++] = pts[i - 1];
    }
    // The walk back ends by pushing the starting point again; the last entry is that duplicate.
    hull.resize(k - 1);
    std::vector<float> out;
    for (const Vector2& p : hull)
        out.insert(out.end(), {p.x, 0.0f, p.y});
    return out;
}

// Destroyed this frame (itself or an ancestor): a level being replaced must not shape the new mesh.
bool Doomed(const Component& c) {
    return c.IsDestroying(); // set on everything below a destroyed object too
}

} // namespace

// ------------------------------------------------------------------------------------------ NavMesh

NavMesh::NavMesh(Scene& scene) : _impl(std::make_unique<Impl>(scene)) {
    _impl->hook = scene.AddHook(FramePhase::AfterUpdate, [this] { UpdateAgents(Time::DeltaTime()); });
}

// Registered agents point back at this mesh and the hook's lambda captures it, so both ties are
// cut before the members go.
NavMesh::~NavMesh() {
    for (NavMeshAgent* a : _impl->agents)
        a->_mesh = nullptr, a->_crowdIndex = -1;
    _impl->scene.RemoveHook(_impl->hook);
}

// Load sets the mesh only once everything has succeeded, so this is false after a failed bake,
// even if an earlier one had worked.
bool NavMesh::IsBaked() const {
    return _impl->mesh != nullptr;
}
// Stored at the start of Bake, so these are the settings of the last attempt, successful or not.
const NavMeshBuildSettings& NavMesh::Settings() const {
    return _impl->settings;
}
int NavMesh::PolygonCount() const {
    return _impl->polygons;
}

// Names match exactly, including case. Area n corresponds to bit n of an area mask, so test for
// the -1 of an unknown name before shifting by it.
int NavMesh::GetAreaFromName(std::string_view name) {
    if (name == "Walkable") return WalkableArea;
    if (name == "Not Walkable") return NotWalkableArea;
    if (name == "Jump") return 2;
    return -1;
}

// Query and crowd hold raw pointers into the mesh, so the mesh goes last. Agents stay registered,
// which lets the next Load place them again, but their paths are forgotten.
void NavMesh::Release() {
    for (NavMeshAgent* a : _impl->agents)
        a->_crowdIndex = -1, a->_hasPath = false;
    _impl->crowd.reset();
    _impl->query.reset();
    _impl->mesh.reset();
    _impl->polygons = 0;
}

namespace {

// Copies raw memory, so T must be a plain type without padding or pointers; stray bytes would make
// equal inputs look different.
template <class T> void Append(std::string& key, const T* values, std::size_t count) {
    key.append(reinterpret_cast<const char*>(values), count * sizeof(T));
}

// Everything a bake's result follows from, as bytes: the same key gives the same navigation data.
std::string BakeKey(const NavMeshBuildSettings& s, const std::vector<float>& verts,
                    const std::vector<int>& indices, const std::vector<Piece>& pieces) {
    std::string key;
    // A new build setting that changes the result must be added here too, or a cached mesh made
    // with another value would be returned.
    const float settings[] = {s.agentRadius, s.agentHeight, s.agentClimb,
                              s.agentSlope,  s.cellSize,    s.cellHeight};
    Append(key, settings, std::size(settings));
    // Lengths come before the contents, so that two inputs which divide the same bytes differently
    // between the arrays still get different keys.
    const std::size_t sizes[] = {verts.size(), indices.size(), pieces.size()};
    Append(key, sizes, std::size(sizes));
    Append(key, verts.data(), verts.size());
    Append(key, indices.data(), indices.size());
    for (const Piece& p : pieces) {
        const int counts[] = {p.firstTriangle, p.triangleCount, static_cast<int>(p.hull.size())};
        const float heights[] = {p.bottom, p.top};
        Append(key, counts, std::size(counts));
        Append(key, heights, std::size(heights));
        Append(key, p.hull.data(), p.hull.size());
    }
    return key;
}

// The last bakes' navigation data by their inputs: a level loaded again in the same process (a
// benchmark playing it run after run, a replay after its recording) is not baked again.
struct BakedData {
    // The full input bytes rather than a hash, so two different inputs can't be mistaken for each
    // other.
    std::string key;
    std::vector<unsigned char> data;
    int polygons = 0;
};
constexpr std::size_t BakesKept = 4;
// Guards bakes, which all NavMesh instances in the process share.
std::mutex bakesMutex;
std::vector<BakedData> bakes; // newest last

// Returns false so that a failing step can log and leave in one statement.
bool BakeFailed(const std::string& why) {
    Log::Error("NavMesh bake failed: " + why);
    return false;
}

// The caller must hold bakesMutex. The result points into the vector and is valid only until bakes
// next changes.
const BakedData* FindBake(const std::string& key) {
    for (const BakedData& b : bakes)
        if (b.key == key) return &b;
    return nullptr;
}

} // namespace

// The old mesh is released before anything is checked, so a failed bake leaves no mesh at all
// rather than the previous one.
bool NavMesh::Bake(const NavMeshBuildSettings& s) {
    Release();
    _impl->settings = s;

    // ---- input: static colliders as world triangles ----
    std::vector<Vector3> points;
    // Indices count from the start of points across all colliders, not from each collider's own
    // first point.
    std::vector<int> indices;
    std::vector<Piece> pieces;
    for (Collider* c : _impl->scene.FindObjectsOfType<Collider>()) {
        // Only geometry that stays put and blocks movement counts: triggers and colliders attached
        // to a rigidbody are left out.
        if (!c->IsActiveAndEnabled() || c->IsTrigger() || c->AttachedRigidbody() || Doomed(*c)) continue;
        Piece piece;
        const std::size_t firstPoint = points.size();
        piece.firstTriangle = static_cast<int>(indices.size() / 3);
        c->AppendWorldTriangles(points, indices);
        piece.triangleCount = static_cast<int>(indices.size() / 3) - piece.firstTriangle;
        // Colliders that yield no triangles are not recorded, so the emptiness test after the loop
        // covers a scene made only of those.
        if (piece.triangleCount == 0) continue;
        piece.bottom = std::numeric_limits<float>::max();
        piece.top = std::numeric_limits<float>::lowest();
        std::vector<Vector2> footprint;
        for (std::size_t i = firstPoint; i < points.size(); ++i) {
            piece.bottom = std::min(piece.bottom, points[i].y);
            piece.top = std::max(piece.top, points[i].y);
            footprint.emplace_back(points[i].x, points[i].z);
        }
        piece.hull = FootprintHull(std::move(footprint));
        pieces.push_back(std::move(piece));
    }
    if (pieces.empty()) return BakeFailed("the scene has no static colliders");
    // The lowest top of any piece is taken as ground level, and whatever rises more than
    // agentClimb above it is an obstacle. With a floor at 0 and a climb of 0.4, a step of 0.3 is
    // ground, while a crate of 1 is carved out and its top is not walkable.
    float groundTop = std::numeric_limits<float>::max();
    for (const Piece& p : pieces)
        groundTop = std::min(groundTop, p.top);
    auto isObstacle = [&](const Piece& p) { return p.top > groundTop + s.agentClimb; };

    // Ground surfaces face up whichever way they were wound. Triangles wholly below the ground level
    // (the underside of a ground slab) constrain nothing and would double the voxels: drop them.
    const float below = groundTop - s.agentClimb;
    for (Piece& p : pieces) {
        if (isObstacle(p)) continue;
        // Kept triangles are packed to the front of the piece's own slots. kept never passes t, so
        // a write can't hit a triangle not yet read, and the index count stays the same, so other
        // pieces' firstTriangle remains right.
        int kept = p.firstTriangle;
        for (int t = p.firstTriangle; t < p.firstTriangle + p.triangleCount; ++t) {
            int* tri = &indices[static_cast<std::size_t>(3 * t)];
            const Vector3 a = points[static_cast<std::size_t>(tri[0])],
                          b = points[static_cast<std::size_t>(tri[1])],
                          c = points[static_cast<std::size_t>(tri[2])];
            // All three corners must be below, so the sides of a slab that reach up to its surface
            // stay in.
            if (a.y < below && b.y < below && c.y < below) continue;
            int* dst = &indices[static_cast<std::size_t>(3 * kept++)];
            // Swapping two corners reverses the facing: (0,0,0), (1,0,0), (0,0,1) has a cross
            // product with y = -1, so it is stored as a, c, b. Recast's slope test would otherwise
            // reject it as facing down.
            const bool flip = Cross(b - a, c - a).y < 0;
            // Read all three first, because dst and tri are the same slot until a triangle has
            // been dropped.
            const int i0 = tri[0], i1 = tri[1], i2 = tri[2];
            dst[0] = i0;
            dst[1] = flip ? i2 : i1;
            dst[2] = flip ? i1 : i2;
        }
        // Fill the dropped slots with degenerate triangles (zero area rasterises nothing).
        for (int t = kept; t < p.firstTriangle + p.triangleCount; ++t)
            for (int k = 0; k < 3; ++k)
                indices[static_cast<std::size_t>(3 * t + k)] =
                    indices[static_cast<std::size_t>(3 * p.firstTriangle)];
    }
    std::vector<float> verts;
    verts.reserve(points.size() * 3);
    for (const Vector3& p : points)
        verts.insert(verts.end(), {p.x, p.y, p.z});
    const int nverts = static_cast<int>(points.size());
    const int ntris = static_cast<int>(indices.size() / 3);
    // Built from the final arrays, after dropping and flipping, so it describes exactly what
    // Recast is given.
    const std::string key = BakeKey(s, verts, indices, pieces);
    {
        const std::lock_guard lock(bakesMutex);
        // Load runs under the lock because known points into bakes; Load must therefore never take
        // bakesMutex itself.
        if (const BakedData* known = FindBake(key)) return Load(known->data, known->polygons);
    }

    // ---- voxelise ----
    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Height and radius round up and climb rounds down, so the mesh never promises more than the
    // agent can do. With 0.2 cells, a radius of 0.5 becomes 3 cells and a climb of 0.5 becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    // Twelve world units expressed in cells: 60 at a cell size of 0.2.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Both areas are in cells. At a cell size of 0.2, isolated regions under 2.56 square units are
    // dropped and those under 16 are merged into neighbours where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Six is also Detour's limit for vertices per polygon; more would make the data creation below
    // fail.
    cfg.maxVertsPerPoly = 6;
    // The two detail values are in world units, unlike the cell counts above.
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    // Headroom above the highest point; a perfectly flat floor would otherwise give a box of zero
    // height.
    cfg.bmax[1] += s.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    RcPtr<rcHeightfield> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return BakeFailed("out of memory for the height field");
    // Obstacle triangles keep the null area but are still rasterised, so they take up space and
    // limit headroom without becoming walkable.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
    for (const Piece& p : pieces)
        if (!isObstacle(p))
            rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts,
                                    &indices[static_cast<std::size_t>(3 * p.firstTriangle)], p.triangleCount,
                                    &areas[static_cast<std::size_t>(p.firstTriangle)]);
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, indices.data(), areas.data(), ntris, *hf,
                              cfg.walkableClimb))
        return BakeFailed("could not rasterise the colliders");
    // This filter can turn spans walkable again, so it must run before the two that remove them,
    // or it would undo part of their work.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return BakeFailed("could not compact the height field");
    // Later stages read only the compact field, so the larger one is freed early to lower peak
    // memory.
    hf.reset();
    // Recast sees surfaces, not solids: carve the obstacles' volumes before eroding.
    for (const Piece& p : pieces)
        if (isObstacle(p) && !p.hull.empty())
            rcMarkConvexPolyArea(&ctx, p.hull.data(), static_cast<int>(p.hull.size() / 3),
                                 p.bottom - s.agentClimb, p.top + s.agentHeight, RC_NULL_AREA, *chf);
    // Pulls the walkable area back from walls and carved obstacles by the agent's radius, so an
    // agent can be steered as a point on the mesh.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return BakeFailed("could not erode the walkable area");
    // Monotone partitioning: a third of the watershed's cost, and our levels are open floors where its
    // long thin regions do no harm.
    if (!rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return BakeFailed("could not build regions");

    RcPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return BakeFailed("could not trace contours");
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh))
        return BakeFailed("could not build polygons");
    // Samples surface heights from the compact field, which must therefore live until this stage
    // is done.
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return BakeFailed("could not build the detail mesh");
    // Recast reports success for an empty result, so it has to be caught here.
    if (pmesh->npolys == 0) return BakeFailed("no walkable surface (is there a ground collider?)");
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Recast's own walkable value, 63, is too large to serve as a bit number in the 16-bit
        // flags, so it is replaced by the engine's area first.
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = WalkableArea;
        // One bit per area, the same bit an areaMask uses: area 2 gets flag 4. Area numbers must
        // stay below 16.
        pmesh->flags[i] = static_cast<unsigned short>(1u << pmesh->areas[i]);
    }

    // ---- Detour ----
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in world units, not the rounded cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return BakeFailed("could not create the navigation data");
    // The buffer comes from Detour's allocator, so it is copied into the cache entry and returned
    // with dtFree.
    BakedData baked{key, std::vector<unsigned char>(data, data + size), pmesh->npolys};
    dtFree(data);
    // Loading comes first, so data that Detour refuses never enters the cache.
    if (!Load(baked.data, baked.polygons)) return false;
    const std::lock_guard lock(bakesMutex);
    // The oldest entry makes room: after A, B, C and D, storing E leaves B, C, D and E.
    if (bakes.size() == BakesKept) bakes.erase(bakes.begin());
    bakes.push_back(std::move(baked));
    return true;
}

// Everything is built in local pointers and moved into _impl only when all of it works, so a
// failure leaves the released state untouched.
bool NavMesh::Load(const std::vector<unsigned char>& navData, int polygons) {
    // Detour keeps (and frees) its own copy of the data.
    const int size = static_cast<int>(navData.size());
    auto* data = static_cast<unsigned char*>(dtAlloc(navData.size(), DT_ALLOC_PERM));
    if (!data) return BakeFailed("out of memory for the navigation data");
    std::copy(navData.begin(), navData.end(), data);
    std::unique_ptr<dtNavMesh, DetourDeleter> mesh(dtAllocNavMesh());
    // The flag hands the buffer to the mesh, but only if init succeeds; on failure it is still
    // ours to free.
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return BakeFailed("could not initialise the navigation mesh");
    }
    // Declared after the mesh, so on an early return they are destroyed before the mesh they point
    // to.
    std::unique_ptr<dtNavMeshQuery, DetourDeleter> query(dtAllocNavMeshQuery());
    std::unique_ptr<dtCrowd, DetourDeleter> crowd(dtAllocCrowd());
    if (!query || dtStatusFailed(query->init(mesh.get(), 4096)) || !crowd ||
        !crowd->init(Impl::MaxAgents, Impl::MaxAgentRadius, mesh.get()))
        return BakeFailed("could not initialise queries");
    // Slot 0 is the one ParamsOf selects for every agent. Sampling is set to five directions on
    // two rings, refined over two passes.
    dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoidance);
    crowd->getEditableFilter(0)->setIncludeFlags(0xffff);
    _impl->mesh = std::move(mesh);
    _impl->query = std::move(query);
    _impl->crowd = std::move(crowd);
    _impl->polygons = polygons;
    // Picks up agents that registered before the bake. It must follow the moves above, since Place
    // works through _impl's crowd and query.
    for (NavMeshAgent* a : _impl->agents)
        _impl->Place(*a, a->FootPosition());
    return true;
}

// extents are half sizes of the search box. Detour reports success with a zero ref when the box
// holds no polygon, so both are tested; out is written only on success. Vector3 is passed as three
// consecutive floats.
bool NavMesh::Impl::Nearest(const Vector3& p, const Vector3& extents, unsigned short flags, dtPolyRef& ref,
                            Vector3& out) const {
    ref = 0;
    if (!query) return false;
    dtQueryFilter filter;
    filter.setIncludeFlags(flags);
    float nearest[3];
    if (dtStatusFailed(query->findNearestPoly(&p.x, &extents.x, &filter, &ref, nearest)) || !ref)
        return false;
    out = Vector3(nearest[0], nearest[1], nearest[2]);
    return true;
}

NavMeshHit NavMesh::SamplePosition(const Vector3& point, float maxDistance, int areaMask) const {
    NavMeshHit result;
    result.position = point;
    result.distance = std::numeric_limits<float>::infinity();
    // The negated comparison also rejects a NaN distance, and the sum is not finite if any
    // coordinate isn't, so one test covers all three.
    if (!(maxDistance > 0) || !std::isfinite(point.x + point.y + point.z)) return result;
    dtPolyRef ref = 0;
    Vector3 nearest;
    // Bit n admits area n, matching the flags set in Bake; bits above 15 are ignored.
    const unsigned short flags = static_cast<unsigned short>(areaMask & 0xffff);
    if (!_impl->Nearest(point, Vector3(maxDistance), flags, ref, nearest)) return result;
    const float d = Distance(nearest, point);
    // The search covers a box, whose corners lie beyond maxDistance: with 1, a point offset by 0.9
    // in both x and z is about 1.27 away and is refused.
    if (d > maxDistance) return result;
    unsigned char area = 0;
    _impl->mesh->getPolyArea(ref, &area);
    result.hit = true;
    result.position = nearest;
    result.distance = d;
    result.area = area;
    return result;
}

// ------------------------------------------------------------------------------------------ agents

void NavMesh::Impl::Register(NavMeshAgent& a) {
    // Registering twice keeps one entry, though the agent is placed afresh. Without a crowd it
    // waits for Load to place it.
    if (std::find(agents.begin(), agents.end(), &a) == agents.end()) agents.push_back(&a);
    if (crowd) Place(a, a.FootPosition());
}

void NavMesh::Impl::Unregister(NavMeshAgent& a) {
    Unplace(a);
    std::erase(agents, &a);
}

// The crowd is created for MaxAgentRadius at most, hence the clamp. The search ranges scale with
// the radius: 0.5 gives 6 units for neighbours and 15 for path shortcuts. Separation weight runs
// from 0.5 at priority 0 to 3 at MaxAvoidancePriority.
dtCrowdAgentParams NavMesh::Impl::ParamsOf(const NavMeshAgent& a) const {
    dtCrowdAgentParams p{};
    p.radius = std::min(a._radius, MaxAgentRadius);
    p.height = a._height;
    p.maxAcceleration = a._acceleration;
    p.maxSpeed = a._speed;
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    // Detour has no priorities: an important agent (low value) pushes others less aside and is
    // avoided more by them through its lower separation weight.
    p.separationWeight =
        0.5f + 2.5f * static_cast<float>(a._avoidancePriority) / NavMeshAgent::MaxAvoidancePriority;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

// Also serves to move an agent that already has a place, by removing it and adding it anew. If the
// crowd is full the agent stays registered with index -1, and the per-frame braking skips it.
void NavMesh::Impl::Place(NavMeshAgent& a, const Vector3& position) {
    Unplace(a);
    if (!crowd) return;
    const dtCrowdAgentParams params = ParamsOf(a);
    const int index = crowd->addAgent(&position.x, &params);
    if (index < 0) {
        Log::Error("NavMeshAgent on '" + a.gameObject().Name() + "': too many agents on the navigation mesh");
        return;
    }
    a._crowdIndex = index;
    a._lastWritten = position;
    // A newly added crowd agent has no target, so a path under way is requested again. If no
    // polygon lies within 2 units sideways and 4 vertically of the destination, the path is given
    // up.
    if (a._hasPath) {
        dtPolyRef ref = 0;
        Vector3 target;
        if (Nearest(a._destination, Vector3(2, 4, 2), 0xffff, ref, target))
            crowd->requestMoveTarget(index, ref, &target.x);
        else
            a._hasPath = false;
    }
}

// Can be called repeatedly, or without a crowd: the index is -1 afterwards either way.
void NavMesh::Impl::Unplace(NavMeshAgent& a) {
    if (crowd && a._crowdIndex >= 0) crowd->removeAgent(a._crowdIndex);
    a._crowdIndex = -1;
}

void NavMesh::UpdateAgents(float dt) {
    Impl& w = *_impl;
    if (!w.crowd || dt <= 0) return;
    for (NavMeshAgent* a : w.agents) {
        if (a->_crowdIndex < 0) continue;
        // Arrival: brake so as to halt at the stopping distance (Detour only slows for the very end).
        const dtCrowdAgent* ag = w.crowd->getAgent(a->_crowdIndex);
        // Horizontal speed only. At speed 4 and acceleration 8 the braking distance is 0.8 * 16 /
        // 16 = 0.8, so with a stopping distance of 2 the agent starts braking at 2.8 from its
        // goal.
        const float speed2 = ag->vel[0] * ag->vel[0] + ag->vel[2] * ag->vel[2];
        // Braking distance at the agent's deceleration, a little short so it halts inside, not before.
        const float braking = a->_acceleration > 0 ? 0.8f * speed2 / (2 * a->_acceleration) : 0;
        // _arrived makes the braking request happen once per arrival, and the target state holds
        // it back until Detour has resolved the path.
        if (a->_hasPath && !a->_arrived && !a->_isStopped && a->_stoppingDistance > 0 &&
            a->RemainingDistance() <= a->_stoppingDistance + braking &&
            ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            const float zero[3] = {0, 0, 0};
            // A zero velocity request replaces the move target, so the agent slows within its
            // acceleration limit instead of stopping dead.
            w.crowd->requestMoveVelocity(a->_crowdIndex, zero);
            a->_arrived = true;
        }
    }
    // Comes after the braking requests, so they take effect in this same step.
    w.crowd->update(dt, nullptr);
    // Loops over a copy, so a change to the agent list during Drive does not invalidate the
    // iteration.
    for (NavMeshAgent* a : std::vector<NavMeshAgent*>(w.agents))
        w.Drive(*a, dt);
}

void RegisterNavigationComponents() {
    ComponentRegistry::Register<NavMeshAgent>("NavMeshAgent");
}

} // namespace engine
