#pragma once
// Internal to platform/physics: the sight-ray scene, a copy of the physics world's solid colliders
// in a packet/stream ray tracer (Embree), kept beside the Bullet world and answering batched rays
// with the same answers as the Bullet queries (same collider; distance within float rounding).
//
// Static colliders (boxes and meshes) are built into one scene at level load and rebuilt only when
// one of them is added, removed, reshaped or moved; every other solid collider (the shapes of the
// bodies, spheres and capsules, static boxes that have moved once) is exact user geometry in a small
// second scene, updated after every step. The same rules as the Bullet queries apply: triggers are
// skipped, a collider's layer must be in the ray's mask, a ray that starts inside a collider does not
// report it. No tracer type leaves this header (the implementation is behind a pointer).
#include <memory>
#include <span>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

class RayScene {
public:
    RayScene();
    ~RayScene();
    RayScene(const RayScene&) = delete;
    RayScene& operator=(const RayScene&) = delete;

    // Whether this build and machine can trace with it (false: the Bullet path answers).
    static bool Available();

    // Frame thread, no step in progress: brings the copy up to the world's current placements,
    // shapes and layers (cheap when nothing changed: one pass over the colliders).
    void Sync(const PhysicsWorld::Impl& world);
    // Nearest solid hit of each command into results[i] (a null collider = no hit). Any number of
    // threads at once, between two Syncs; results must be as long as commands.
    void Cast(std::span<const RaycastCommand> commands, std::span<RaycastHit> results) const;

    // Counters for tests and benchmarks: static scene builds, mover scene updates so far.
    std::uint64_t StaticBuilds() const;
    std::uint64_t MoverUpdates() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace engine::physics_detail
