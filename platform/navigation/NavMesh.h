#pragma once
// NavMesh: the scene's navigation mesh (a per-scene service added where the scene is built,
// scene.AddService<NavMesh>(), and required by NavMeshAgents), baked on
// demand from the scene's static colliders and released on demand (the game bakes when a level has
// loaded and releases when it goes). It also moves the scene's NavMeshAgents once per frame (after
// Update). Frame thread only. Units: world units, degrees for the slope.
//
// Baking: every enabled, non-trigger collider without a rigid body counts. The lowest collider top
// is the ground level; a collider whose top rises more than agentClimb above it is an obstacle: its
// volume and surfaces are carved out (plus the agent radius around them), so nothing is walkable on
// or inside walls and boxes. Upward surfaces up to agentSlope are walkable (mesh triangles from
// either side). Area 0 ("Walkable") is the only area baked; area masks are bit sets of areas, so
// mask 1 means "walkable".
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Scene.h"

namespace engine {

class NavMeshAgent;

struct NavMeshBuildSettings {
    float agentRadius = 0.5f; // clearance kept from obstacles and edges
    float agentHeight = 2.0f; // headroom needed
    float agentClimb = 0.4f;  // highest step walked over
    float agentSlope = 45.0f; // steepest walkable slope, degrees
    float cellSize = 0.3f;    // horizontal voxel size (precision of edges)
    float cellHeight = 0.2f;  // vertical voxel size
};

// Result of a nearest-point search. When nothing is found, `hit` is false, `position` is the query
// point itself (not a mesh point) and `distance` is infinite.
struct NavMeshHit {
    bool hit = false;
    Vector3 position{0};
    float distance = 0;
    int area = -1; // area of the polygon found, -1 when none
};

class NavMesh final : public SceneService {
public:
    static constexpr int WalkableArea = 0;
    static constexpr int NotWalkableArea = 1;
    static constexpr int AllAreas = -1;

    explicit NavMesh(Scene& scene);
    ~NavMesh() override;
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Replaces the mesh by one baked from the scene's static colliders now. Returns false (with an
    // error in the log, and no mesh) when there is no walkable geometry or the build fails. Agents
    // are placed on the new mesh at their objects' positions. The same colliders and settings as one
    // of the last few bakes of the process (on any thread) give that bake's mesh without baking.
    bool Bake(const NavMeshBuildSettings& settings = {});
    // Frees the mesh; agents stay but do nothing until the next bake.
    void Release();
    bool IsBaked() const;
    const NavMeshBuildSettings& Settings() const;
    int PolygonCount() const;

    // Nearest point of the mesh on the given areas (mask bits) within maxDistance of point.
    NavMeshHit SamplePosition(const Vector3& point, float maxDistance, int areaMask = AllAreas) const;
    // Area index of a name ("Walkable" 0, "Not Walkable" 1, "Jump" 2), -1 when unknown.
    static int GetAreaFromName(std::string_view name);

    // Moves every agent by dt seconds (the frame hook calls it with the frame's scaled time).
    void UpdateAgents(float dt);

    // ---- internal (agents) ----
    struct Impl;
    Impl& Internal() { return *_impl; }

private:
    // Puts baked navigation data (with its polygon count) in charge, as the end of a bake.
    bool Load(const std::vector<unsigned char>& navData, int polygons);

    std::unique_ptr<Impl> _impl;
};

// Registers NavMeshAgent with the ComponentRegistry. Call once at start-up (idempotent).
void RegisterNavigationComponents();

} // namespace engine
