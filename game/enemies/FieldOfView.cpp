/*
 * Turns the object's position and yaw into a fan mesh in two passes. DrawFieldOfView first sweeps
 * rays across the angle and collects world points in viewPoints, calling FindEdge for extra points
 * wherever two neighbours disagree; BuildMesh then converts those points to local space and
 * uploads them. LateUpdate decides whether a sweep is due by comparing the transform with the one
 * saved by StoreTransform. Start must run first, since it creates the mesh and sizes the point
 * buffer that the sweep writes by index.
 */
#include "game/enemies/FieldOfView.h"

#include <cmath>
#include <span>
#include <string>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"

using engine::Vector2;
using engine::Vector3;

namespace {
// Matches the zero that FindEdge leaves in a side no ray refined; the tolerance is 0.00001 units
// around the world origin.
bool IsNone(const Vector3& p) {
    return engine::SqrMagnitude(p) < 1e-10f;
}
} // namespace

int FieldOfView::StepCount() const {
    // Halves go to the even neighbour (the default rounding mode).
    const float steps = std::nearbyint(viewAngle * meshResolution);
    if (!(steps >= 1)) return 1; // also NaN: a cone of no steps would divide by zero
    // The cap is tested on the float because casting a value beyond int's range is undefined. 360
    // degrees at 1 ray per degree gives 99.
    return steps > MaxViewPoints - 1 ? MaxViewPoints - 1 : static_cast<int>(steps);
}

void FieldOfView::Start() {
    engine::MeshFilter* filter = viewMeshFilter.Get();
    if (filter) _viewMeshRenderer = engine::Handle(filter->GetComponent<engine::Renderer>());
    _viewMesh = std::make_shared<engine::Mesh>("View Mesh");
    _viewMesh->MarkDynamic();
    if (filter) filter->SetMesh(_viewMesh);
    StoreTransform();
    // AddViewPoint writes by index and never grows the buffer, so it needs its full size before
    // the first draw.
    viewPoints.assign(MaxViewPoints, Vector3(0));
    DrawFieldOfView();
}

void FieldOfView::LateUpdate() {
    engine::Renderer* renderer = _viewMeshRenderer.Get();
    // Leaving before StoreTransform keeps the old pose, so movement made while invisible still
    // triggers a rebuild once the cone is seen again.
    if (!renderer || !renderer->IsVisible()) return;
    const Vector3 position = transform().Position();
    const Vector3 rotation = transform().EulerAnglesWorld();
    const engine::RenderSystem* frames = scene().FindService<engine::RenderSystem>();
    const bool drawn = !frames || frames->Gathering();
    // Measured from the last stored pose, not the last frame, so slow drift adds up: at 0.004
    // units a frame the third frame reaches 0.012 and passes the limit.
    _shouldUpdate = engine::Distance(position, _lastPosition) > 0.01f ||
                    engine::Magnitude(rotation - _lastRotation) > 1.0f || (drawn && _meshStale);
    if (!_shouldUpdate) return;
    if (drawn) {
        DrawFieldOfView();
        _meshStale = false;
    } else {
        // Nothing is drawn (a headless run): no cone is built, but the simulation is brought up to
        // date as the cone's sight rays would have done, so that the game plays the same either way.
        scene().Service<engine::PhysicsWorld>().ApplyPendingChanges();
        _meshStale = true;
    }
    // Saved in both branches, so a headless run applies pending physics changes at the same
    // movement thresholds as a drawn one.
    StoreTransform();
}

void FieldOfView::StoreTransform() {
    _lastPosition = transform().Position();
    _lastRotation = transform().EulerAnglesWorld();
}

void FieldOfView::DrawFieldOfView() {
    const int stepCount = StepCount();
    // Compares with the unclamped count, so it fires for 0 and for more than 99 steps. NaN differs
    // from every number and is reported too.
    if (!_reportedStepClamp && stepCount != std::nearbyint(viewAngle * meshResolution)) {
        _reportedStepClamp = true;
        engine::Log::Warning(
            "FieldOfView on '" + name() + "': " + std::to_string(viewAngle) + " degrees at " +
            std::to_string(meshResolution) + " rays per degree cannot make a cone of 1 to " +
            std::to_string(MaxViewPoints - 1) + " steps; using " + std::to_string(stepCount));
    }
    // Dividing by the clamped count keeps the cone's full width: 198 degrees at 1 ray per degree
    // becomes 99 steps of 2 degrees.
    const float stepAngle = viewAngle / static_cast<float>(stepCount);
    const float yaw = transform().EulerAnglesWorld().y;
    _edgePool.Reset();
    _viewPointCount = 0;
    ViewCastInfo oldViewCast;
    // Both borders get a ray, so there are stepCount + 1 of them, at most 100, which exactly fills
    // viewPoints.
    for (int i = 0; i <= stepCount; ++i) {
        const float angle = yaw - viewAngle / 2 + stepAngle * static_cast<float>(i);
        const ViewCastInfo newViewCast = ViewCast(angle);
        if (i > 0) {
            const bool dstExceeded = std::fabs(oldViewCast.dst - newViewCast.dst) > edgeDstThreshold;
            if (oldViewCast.hit != newViewCast.hit || (oldViewCast.hit && newViewCast.hit && dstExceeded)) {
                const EdgeInfo edge = FindEdge(oldViewCast, newViewCast);
                // With 45 steps and i = 10, rays 10 to 45 are still to be stored, so 36 places are
                // reserved.
                const int raysLeft = stepCount - i + 1; // this ray and those after it
                if (!IsNone(edge.pointA)) AddViewPoint(edge.pointA, raysLeft);
                if (!IsNone(edge.pointB)) AddViewPoint(edge.pointB, raysLeft);
            }
        }
        AddViewPoint(newViewCast.point);
        oldViewCast = newViewCast;
    }
    BuildMesh();
    _viewPointCount = 0;
}

void FieldOfView::AddViewPoint(const Vector3& point, int reserved) {
    // With 36 places reserved, an edge point is accepted at a count of 63 and dropped at 64, where
    // it would take a ray's place.
    if (_viewPointCount + reserved >= MaxViewPoints) return;
    viewPoints[static_cast<std::size_t>(_viewPointCount++)] = point;
}

// Yaw 0 points along +Z and 90 along +X. A miss reports viewRadius as its distance, so the caller
// can compare distances without a special case.
FieldOfView::ViewCastInfo FieldOfView::ViewCast(float globalAngle) {
    const float a = globalAngle * engine::Deg2Rad;
    const Vector3 direction(std::sin(a), 0, std::cos(a));
    const Vector3 origin = transform().Position();
    engine::PhysicsWorld& physics = scene().Service<engine::PhysicsWorld>();
    if (physics.RaycastNonAlloc(origin, direction, _results, viewRadius,
                                static_cast<std::uint32_t>(obstacleMask)) > 0)
        return {true, _results[0].point, _results[0].distance, globalAngle};
    return {false, origin + direction * viewRadius, viewRadius, globalAngle};
}

// Halves the angle between two disagreeing rays, always comparing with the original min ray: a
// match moves the lower bound up, anything else moves the upper bound down. Rays 1 degree apart
// end 0.0625 degrees apart after 4 rounds. If every midpoint falls on one side, the other point
// stays zero, and with no iterations both do. The returned reference is to a pool entry, so read
// it before the pool is reset.
FieldOfView::EdgeInfo& FieldOfView::FindEdge(const ViewCastInfo& minViewCast,
                                             const ViewCastInfo& maxViewCast) {
    float minAngle = minViewCast.angle;
    float maxAngle = maxViewCast.angle;
    Vector3 minPoint(0), maxPoint(0);
    for (int i = 0; i < edgeResolveIterations; ++i) {
        const float angle = (minAngle + maxAngle) / 2;
        const ViewCastInfo cast = ViewCast(angle);
        const bool dstExceeded = std::fabs(minViewCast.dst - cast.dst) > edgeDstThreshold;
        if (cast.hit == minViewCast.hit && !dstExceeded) {
            minAngle = angle;
            minPoint = cast.point;
        } else {
            maxAngle = angle;
            maxPoint = cast.point;
        }
    }
    EdgeInfo& edge = _edgePool.GetNext();
    edge.pointA = minPoint;
    edge.pointB = maxPoint;
    return edge;
}

void FieldOfView::BuildMesh() {
    const int n = _viewPointCount;
    const auto vertexCount = static_cast<std::size_t>(n + 1);
    _vertices.resize(vertexCount);
    _uvs.resize(vertexCount);
    // A fan of n rim points has n - 1 triangles: 46 points make 47 vertices and 135 indices.
    _triangles.resize(n > 1 ? static_cast<std::size_t>(3 * (n - 1)) : 0);
    _vertices[0] = Vector3(0);
    _uvs[0] = Vector2(0.5f);
    // Maps the cone's full circle onto the unit square with the apex at its centre: at radius 8
    // the point 8 units ahead gets (0.5, 1). A zero radius would divide by zero, so it puts every
    // UV at the centre.
    const float uvScale = viewRadius > 0 ? 1.0f / (2 * viewRadius) : 0.0f;
    const engine::Transform& t = transform();
    for (int k = 0; k < n; ++k) {
        const Vector3 local = t.InverseTransformPoint(viewPoints[static_cast<std::size_t>(k)]);
        _vertices[static_cast<std::size_t>(k + 1)] = local;
        _uvs[static_cast<std::size_t>(k + 1)] = Vector2(local.x, local.z) * uvScale + Vector2(0.5f);
    }
    for (int k = 0; k + 1 < n; ++k) {
        _triangles[static_cast<std::size_t>(3 * k)] = 0;
        _triangles[static_cast<std::size_t>(3 * k + 1)] = k + 1;
        _triangles[static_cast<std::size_t>(3 * k + 2)] = k + 2;
    }
    // Cleared first so that indices of a larger previous cone never meet a shorter vertex array.
    _viewMesh->Clear();
    _viewMesh->SetVertices(std::span<const Vector3>(_vertices));
    _viewMesh->SetTriangles(std::span<const int>(_triangles));
    _viewMesh->SetUVs(std::span<const Vector2>(_uvs));
}

void FieldOfView::VisitFields(engine::FieldVisitor& v) {
    v.Field("viewRadius", viewRadius, engine::NonNegative);
    v.Field("viewAngle", viewAngle, engine::Between(0, 360));
    v.Field("obstacleMask", obstacleMask);
    v.Field("meshResolution", meshResolution, engine::NonNegative);
    v.Field("edgeResolveIterations", edgeResolveIterations, engine::Between(0, 30));
    v.Field("edgeDstThreshold", edgeDstThreshold, engine::NonNegative);
    v.Field("viewMeshFilter", viewMeshFilter);
}
