#pragma once
// PhysicsWorld: the scene's rigid-body simulation, a per-scene service added where the scene is built
// (scene.AddService<PhysicsWorld>()) and required by every physics component; it steps at every fixed step of
// the frame loop (FramePhase::FixedStep, after the components' FixedUpdate), then moves the transforms of the
// bodies and delivers the step's contact and trigger callbacks. Frame thread only; the batched ray query uses
// the job threads internally and returns when they are done. No query may run during a step (callbacks run
// after it, so queries inside them are fine).
//
// Callbacks: a contact between two colliders that begins (ends) during a step calls OnCollisionEnter
// (OnCollisionExit) on every component of each party's object (the object of the collider's body, or
// the collider's own object when it has none). A pair involving a trigger calls OnTriggerEnter /
// OnTriggerExit once per pair on every component of each collider's own object and of its body's
// object. A trigger moving with a body further than half its thinnest extent in one step is swept
// along its path: it enters everything it passed (thin walls, bodies), earliest touch first. At least one
// party must have a rigid body; layers must collide (Physics), and pairs told to ignore each other never do.
// Collision::impulse is the step's total contact impulse on the receiving party (summed over the contact
// points, pointing toward it); relativeVelocity is the receiver's body velocity minus the other's at the
// start of the step. Callbacks reach disabled components too (so a component may enable itself on a contact),
// but not objects being destroyed; a collider that leaves the simulation (disabled, destroyed) ends its pairs
// without exit callbacks.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"

namespace engine {

class Collider;
class Rigidbody;
class RaycastBatchQuery;

class PhysicsWorld final : public SceneService {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- simulation ----
    // One step of dt seconds (the frame loop calls it with the fixed 0.02 s step).
    void Step(float dt);
    // Applies transform moves made since the last step to the simulation now (queries normally see
    // placements as of the last step plus colliders added since).
    void SyncTransforms();
    // What every query does first, without querying: colliders and bodies added, removed or reshaped
    // since the last step join the simulation now. For code that skips its queries (nothing to show)
    // and must leave the simulation as its queries would have.
    void ApplyPendingChanges();
    std::uint64_t StepCount() const;

    // Never report contacts between these two colliders (or stop ignoring them). Kept while both exist.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool IsIgnoringCollision(const Collider& a, const Collider& b) const;

    // ---- queries (triggers are skipped unless `triggers` is Collide; a ray or sweep that starts
    // inside a collider does not report that collider) ----
    // Nearest hit along the ray within maxDistance (direction need not be unit length).
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                 float maxDistance = MaxQueryDistance,
                 std::uint32_t layerMask = LayerMask::DefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // Every collider hit along the ray (one hit per collider), nearest first, written into `results`
    // up to its size; returns the number written. Allocates nothing on the caller's side.
    int RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                        float maxDistance = MaxQueryDistance,
                        std::uint32_t layerMask = LayerMask::DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // Sweeps a sphere of `radius` from origin along direction; the nearest collider it would touch.
    // Colliders already overlapping the sphere at the origin are not reported.
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                    float maxDistance = MaxQueryDistance,
                    std::uint32_t layerMask = LayerMask::DefaultRaycastLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // Colliders overlapping the sphere, written into `results` up to its size (the first found);
    // returns the number written.
    int OverlapSphereNonAlloc(const Vector3& center, float radius, std::span<Collider*> results,
                              std::uint32_t layerMask = LayerMask::Everything,
                              QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // Answers every command (nearest hit, triggers skipped) into results[i] (null collider = no hit),
    // spread over the job threads in batches of at least minCommandsPerJob; returns when all are done.
    // Each answer names the collider Raycast gives for the same ray, at the same distance within
    // 1e-3 (exactly the same hit with the Bullet tracer). results must be as long as commands.
    void RaycastBatch(std::span<const RaycastCommand> commands, std::span<RaycastHit> results,
                      int minCommandsPerJob = 10);
    // Prepares a batched query whose Cast may run on job threads (see RaycastBatchQuery). During a
    // step it logs an error and returns a query that answers every ray with no hit.
    RaycastBatchQuery PrepareRaycastBatch();
    // The tracer of the batched queries. Embree is the default when the build has it (the CMake
    // option SR_EMBREE, on by default); without it, or asked for Bullet, the Bullet queries answer.
    void SetBatchRayTracer(BatchRayTracer tracer);
    BatchRayTracer GetBatchRayTracer() const; // the one in use

    // ---- internal (components) ----
    struct Impl;
    Impl& Internal() { return *_impl; }

private:
    std::unique_ptr<Impl> _impl;
};

// A batched ray query prepared on the frame thread (PhysicsWorld::PrepareRaycastBatch). Cast may run
// on the frame thread and on the job threads of a job the frame thread waits for, many calls at once,
// until the world next changes (a step, SyncTransforms, a collider or body added, removed or
// changed, another query prepared). A default-constructed query answers every ray with no hit.
class RaycastBatchQuery {
public:
    RaycastBatchQuery() = default;
    // Nearest hit (triggers skipped) of each command into results[i], as RaycastBatch answers it;
    // results must be as long as commands. Allocates nothing.
    void Cast(std::span<const RaycastCommand> commands, std::span<RaycastHit> results) const;
    // The same world and tracer (two such queries answer alike).
    bool operator==(const RaycastBatchQuery&) const = default;

private:
    friend class PhysicsWorld;
    PhysicsWorld::Impl* _world = nullptr;
    bool _embree = false;
};

// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, FixedJoint and
// CharacterJoint
// with the ComponentRegistry under their class names. Call once at start-up (idempotent).
void RegisterPhysicsComponents();

} // namespace engine
