/*
 * Holds the Detour objects behind NavMesh and the operations that agents call on them, keeping the
 * Detour headers out of the public NavMesh header.
 */
#pragma once
// Internal to platform/navigation: the Recast/Detour side of NavMesh. Never included by code above.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"

namespace engine {

struct DetourDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

// One per NavMesh, shared by the scene's agents, which reach it through NavMesh::Internal().
struct NavMesh::Impl {
    static constexpr int MaxAgents = 256;
    static constexpr float MaxAgentRadius = 2.0f;

    Scene& scene;
    Scene::HookId hook = 0;
    NavMeshBuildSettings settings;
    // Members are destroyed in reverse order, so the crowd and the query, which point to the mesh,
    // are freed before it. Keep this order.
    std::unique_ptr<dtNavMesh, DetourDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, DetourDeleter> query;
    std::unique_ptr<dtCrowd, DetourDeleter> crowd;
    // Not owned: an agent unregisters itself when it is disabled or destroyed.
    std::vector<NavMeshAgent*> agents; // enabled agents
    int polygons = 0;

    explicit Impl(Scene& s) : scene(s) {}
    void Register(NavMeshAgent& a);
    void Unregister(NavMeshAgent& a);
    void Place(NavMeshAgent& a, const Vector3& position); // (re)adds a to the crowd at position
    void Unplace(NavMeshAgent& a);
    dtCrowdAgentParams ParamsOf(const NavMeshAgent& a) const;
    bool Nearest(const Vector3& p, const Vector3& extents, unsigned short flags, dtPolyRef& ref,
                 Vector3& out) const;
    void Drive(NavMeshAgent& a, float dt);
};

} // namespace engine
