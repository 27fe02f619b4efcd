// Ray, sphere and overlap queries. Every Bullet ray (single, or batched with the Bullet tracer) goes
// through CastClosest, which walks the broadphase's two trees with a caller-owned traversal stack and
// finishes each candidate with btCollisionWorld::rayTestSingle: Bullet's own world ray test shares one
// stack between threads. Batched rays are traced by the sight-ray scene (RayScene.h) by default.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/jobs/JobSystem.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RayScene.h"
#include "platform/physics/RayShapes.h"

namespace engine {

using namespace physics_detail;

// Null when the query hit nothing, since a cleared hit has a null collider.
Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

namespace physics_detail {

// Maps what Bullet reports back to a collider through the object's user pointer. An entry that
// isn't a body is itself the collider, so childIndex is ignored for it; for a body, childIndex
// selects one of its solids. Null means the hit can't be attributed, and the callbacks here then
// drop it.
ColliderState* ResolveHit(const btCollisionObject* object, int childIndex) {
    auto* e = static_cast<Entry*>(object->getUserPointer());
    if (!e) return nullptr;
    if (e->kind != EntryKind::Body) return static_cast<ColliderState*>(e);
    auto* b = static_cast<BodyState*>(e);
    // Covers -1, which the callbacks pass when Bullet gives no shape info, as well as an index
    // past the list. The negative test must come first, because the cast to size_t would turn -1
    // into a huge number.
    if (childIndex < 0 || static_cast<std::size_t>(childIndex) >= b->solids.size()) return nullptr;
    return b->solids[static_cast<std::size_t>(childIndex)];
}

// The layer is used as a bit position, so it must lie in 0..31. For example, mask 0b0100 accepts
// layer 2 (4 >> 2 = 1) and rejects layer 1 (4 >> 1 = 2, low bit 0).
bool QueryAccepts(const ColliderState& cs, std::uint32_t mask, bool triggers) {
    if (cs.kind == EntryKind::Trigger && !triggers) return false;
    return (mask >> cs.Layer()) & 1u;
}

// Cheap filter run before the narrow test. For a body it compares the body's whole layer mask, so
// true means only that some collider of it may match; the callbacks still run QueryAccepts on the
// collider they resolve.
bool ObjectMayMatch(const btCollisionObject* object, std::uint32_t mask, bool triggers) {
    const auto* e = static_cast<const Entry*>(object->getUserPointer());
    if (!e) return false;
    if (e->kind == EntryKind::Body) return (static_cast<const BodyState*>(e)->layers & mask) != 0;
    return QueryAccepts(*static_cast<const ColliderState*>(e), mask, triggers);
}

} // namespace physics_detail

namespace {

// Expects point and normal in world space and distance in world units, not as a fraction of the
// ray. The normal may have any length; rigidbody stays null for a collider without a body.
void FillHit(RaycastHit& hit, const ColliderState& cs, const Vector3& point, const Vector3& normal,
             float distance) {
    hit.collider = cs.collider;
    hit.rigidbody = cs.body ? cs.body->body : nullptr;
    hit.point = point;
    hit.normal = Normalized(normal);
    hit.distance = distance;
}

// Nearest accepted hit; per child collider for bodies.
struct ClosestRay final : btCollisionWorld::RayResultCallback {
    std::uint32_t mask;
    bool triggers;
    const ColliderState* collider = nullptr;
    btVector3 normal{0, 0, 0};
    ClosestRay(std::uint32_t m, bool t) : mask(m), triggers(t) {}
    // m_closestHitFraction starts at 1, the end of the ray, and shrinks with each nearer hit.
    // Fractions 0.4, 0.7, 0.25 arriving in that order keep 0.4, drop 0.7, then settle on 0.25. On
    // a tie the first one reported stays.
    void Report(const ColliderState* cs, btScalar fraction, const btVector3& n) {
        if (fraction >= m_closestHitFraction) return;
        m_closestHitFraction = fraction;
        collider = cs;
        normal = n;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const ColliderState* cs = ResolveHit(r.m_collisionObject, child);
        // Returning the unchanged fraction makes a rejected hit count for nothing, so it can't
        // hide an accepted collider behind it.
        if (!cs || !QueryAccepts(*cs, mask, triggers)) return m_closestHitFraction;
        Report(cs, r.m_hitFraction,
               normalInWorldSpace ? r.m_hitNormalLocal
                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
        return m_closestHitFraction;
    }
};

// Every accepted collider along the ray, nearest hit per collider.
struct AllRay final : btCollisionWorld::RayResultCallback {
    std::uint32_t mask;
    bool triggers;
    struct Hit {
        const ColliderState* collider;
        float fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    AllRay(std::uint32_t m, bool t) : mask(m), triggers(t) {}
    // Keeps one entry per collider, lowered when a nearer hit on it arrives, since a mesh can be
    // hit in several triangles. The search is linear in the number of colliders hit so far.
    void Report(const ColliderState* cs, btScalar fraction, const btVector3& n) {
        auto it = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.collider == cs; });
        if (it == hits.end())
            hits.push_back({cs, fraction, n});
        else if (fraction < it->fraction)
            *it = {cs, fraction, n};
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const ColliderState* cs = ResolveHit(r.m_collisionObject, child);
        if (!cs || !QueryAccepts(*cs, mask, triggers)) return m_closestHitFraction;
        Report(cs, r.m_hitFraction,
               normalInWorldSpace ? r.m_hitNormalLocal
                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
        // The fraction is never lowered in this callback, so it stays at 1 and Bullet doesn't cull
        // the hits that lie behind nearer ones.
        return m_closestHitFraction; // keep going
    }
};

// Broadphase walk with a caller-owned stack (thread-safe as long as each thread has its own).
template <class Callback>
void WalkRay(const btDbvtBroadphase& bp, const btVector3& from, const btVector3& to, std::uint32_t mask,
             bool triggers, Callback& cb, btAlignedObjectArray<const btDbvtNode*>& stack) {
    // from and to must differ, or normalizing would divide by zero. For from (0,0,0) and to
    // (3,0,4), dir is (0.6, 0, 0.8), inverse is (1.67, BT_LARGE_FLOAT, 1.25) and lambdaMax is 5,
    // the ray's length.
    btVector3 dir = to - from;
    dir.normalize();
    // An axis the ray doesn't move along gets a large finite value in place of 1/0, because
    // infinity times zero in the box test would give NaN.
    btVector3 inverse;
    for (int i = 0; i < 3; ++i)
        inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    // Tells the box test which face of a box the ray meets first on each axis.
    unsigned int signs[3] = {inverse[0] < 0, inverse[1] < 0, inverse[2] < 0};
    const btScalar lambdaMax = dir.dot(to - from);
    const btTransform fromT(btQuaternion::getIdentity(), from);
    const btTransform toT(btQuaternion::getIdentity(), to);
    struct Leaf : btDbvt::ICollide {
        Callback* cb;
        const btTransform* fromT;
        const btTransform* toT;
        std::uint32_t mask;
        bool triggers;

        // Exact test for primitives, Bullet's own for the rest (triangle meshes).
        void Test(const ColliderState* c, const btCollisionObject* object, const btCollisionShape* shape,
                  const btTransform& frame) {
            Primitive p;
            if (!ReadPrimitive(*shape, p)) {
                btCollisionWorld::rayTestSingle(*fromT, *toT, const_cast<btCollisionObject*>(object), shape,
                                                frame, *cb);
                return;
            }
            // The ray is moved into the shape's frame instead of moving the shape. d keeps the
            // full length of the ray, so t is a fraction of the whole ray and compares directly
            // with m_closestHitFraction; the normal needs only the frame's rotation to return to
            // world space.
            const btTransform inverse = frame.inverse();
            const btVector3 o = inverse * fromT->getOrigin();
            const btVector3 d = inverse * toT->getOrigin() - o;
            btScalar t = 0;
            btVector3 n;
            const bool hit = RayPrimitive(p, o, d, t, n);
            if (hit) cb->Report(c, t, frame.getBasis() * n);
        }

        void Process(const btDbvtNode* leaf) override {
            // A hit at the very start of the ray can't be beaten, so the remaining leaves are
            // skipped. The tree walk itself isn't shortened by nearer hits, nor does it visit
            // leaves in order of distance; Report sorts that out.
            if (cb->m_closestHitFraction == btScalar(0)) return;
            const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const auto* e = static_cast<const Entry*>(object->getUserPointer());
            if (!e) return;
            if (e->kind != EntryKind::Body) {
                const auto* c = static_cast<const ColliderState*>(e);
                if (QueryAccepts(*c, mask, triggers))
                    Test(c, object, object->getCollisionShape(), object->getWorldTransform());
                return;
            }
            const auto* body = static_cast<const BodyState*>(e);
            // The layer mask rejects the whole body before any child is looked at, and a body
            // without a compound has nothing to hit.
            if (!(body->layers & mask) || !body->compound) return;
            const btCompoundShape& compound = *body->compound;
            for (int i = 0; i < compound.getNumChildShapes(); ++i) {
                // Child i of the compound belongs to solids[i]. Both lists must stay in the same
                // order and solids at least as long, or hits are credited to the wrong collider or
                // read past the end.
                const ColliderState* c = body->solids[static_cast<std::size_t>(i)];
                if (QueryAccepts(*c, mask, triggers))
                    Test(c, object, compound.getChildShape(i),
                         object->getWorldTransform() * compound.getChildTransform(i));
            }
        }
    } leaf;
    leaf.cb = &cb;
    leaf.fromT = &fromT;
    leaf.toT = &toT;
    leaf.mask = mask;
    leaf.triggers = triggers;
    const btVector3 zero(0, 0, 0);
    // The broadphase keeps moving and resting objects in separate trees, so both must be walked.
    // The zero extents give the ray no thickness.
    for (const btDbvt& tree : bp.m_sets)
        tree.rayTestInternal(tree.m_root, from, to, inverse, signs, lambdaMax, zero, zero, stack, leaf);
}

} // namespace

// Changes nothing in the world and takes its traversal stack from the caller, so several threads
// can run it at once if each brings its own stack. It doesn't call PrepareQuery; the caller must
// have done that beforehand.
bool PhysicsWorld::Impl::CastClosest(const Vector3& origin, const Vector3& direction, float maxDistance,
                                     std::uint32_t mask, bool triggers,
                                     btAlignedObjectArray<const btDbvtNode*>& stack, RaycastHit& hit) const {
    // Cleared before any early return, so a miss leaves a null collider and not the previous
    // answer.
    hit = RaycastHit{};
    Vector3 unit;
    if (!PrepareRay(direction, maxDistance, unit)) return false;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + unit * maxDistance);
    ClosestRay cb(mask, triggers);
    WalkRay(broadphase, from, to, mask, triggers, cb, stack);
    if (!cb.collider) return false;
    // The fraction gives both the point and the distance: 0.25 of a ray with maxDistance 20 is a
    // hit 5 units from the origin.
    const float f = cb.m_closestHitFraction;
    FillHit(hit, *cb.collider, FromBt(from.lerp(to, f)), FromBt(cb.normal), f * maxDistance);
    return true;
}

void PhysicsWorld::ApplyPendingChanges() {
    // Does nothing during a step, when the simulation must not be changed.
    if (!_impl->RefuseQueryInStep()) _impl->PrepareQuery();
}

// Clears hit before the step check, so a refused query also reads as a miss. It borrows the stack
// in slot 0, one of those the batched Bullet casts index by thread, so it must not overlap with
// such a cast.
bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                           float maxDistance, std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    Impl& w = *_impl;
    hit = RaycastHit{};
    if (w.RefuseQueryInStep()) return false;
    w.PrepareQuery();
    return w.CastClosest(origin, direction, maxDistance, layerMask,
                         triggers == QueryTriggerInteraction::Collide, w.stacks[0].nodes, hit);
}

int PhysicsWorld::RaycastNonAlloc(const Vector3& origin, const Vector3& direction,
                                  std::span<RaycastHit> results, float maxDistance, std::uint32_t layerMask,
                                  QueryTriggerInteraction triggers) {
    Impl& w = *_impl;
    Vector3 unit;
    // An empty results span or a rejected ray returns before PrepareQuery, so such a call leaves
    // pending changes waiting.
    if (w.RefuseQueryInStep() || results.empty() || !PrepareRay(direction, maxDistance, unit)) return 0;
    w.PrepareQuery();
    const bool withTriggers = triggers == QueryTriggerInteraction::Collide;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + unit * maxDistance);
    AllRay cb(layerMask, withTriggers);
    WalkRay(w.broadphase, from, to, layerMask, withTriggers, cb, w.stacks[0].nodes);
    // All hits are gathered and sorted before the list is cut to size, since the tree walk finds
    // them in no useful order. With 5 hits and room for 3, the nearest 3 are written; results past
    // the returned count are left untouched. Colliders at equal fractions come in no fixed order.
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const AllRay::Hit& a, const AllRay::Hit& b) { return a.fraction < b.fraction; });
    const std::size_t n = std::min(results.size(), cb.hits.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& h = cb.hits[i];
        FillHit(results[i], *h.collider, FromBt(from.lerp(to, h.fraction)), FromBt(h.normal),
                h.fraction * maxDistance);
    }
    return static_cast<int>(n);
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    Impl& w = *_impl;
    hit = RaycastHit{};
    Vector3 unit;
    if (w.RefuseQueryInStep() || radius <= 0 || !PrepareRay(direction, maxDistance, unit)) return false;
    w.PrepareQuery();
    struct Sweep final : btCollisionWorld::ConvexResultCallback {
        std::uint32_t mask;
        bool triggers;
        const ColliderState* collider = nullptr;
        btVector3 point{0, 0, 0}, normal{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return ObjectMayMatch(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                                  triggers);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            // Returning the current fraction unchanged lets the sweep go on to colliders further
            // along, where accepting 0 would end it at the start.
            if (r.m_hitFraction <= 0) return m_closestHitFraction; // overlapping at the start
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const ColliderState* cs = ResolveHit(r.m_hitCollisionObject, child);
            if (!cs || !QueryAccepts(*cs, mask, triggers)) return m_closestHitFraction;
            // Bullet offers no hit beyond this fraction, so lowering it is what makes the last
            // accepted hit the nearest one.
            m_closestHitFraction = r.m_hitFraction;
            collider = cs;
            // Despite its name, Bullet fills this member in world space for sweeps, so it needs no
            // transform.
            point = r.m_hitPointLocal;
            normal = normalInWorldSpace
                         ? r.m_hitNormalLocal
                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } cb;
    cb.mask = layerMask;
    cb.triggers = triggers == QueryTriggerInteraction::Collide;
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + unit * maxDistance));
    w.world.convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.collider) return false;
    // The distance is how far the sphere's centre travels, not how far away the touched point is.
    // A sphere of radius 0.5 swept straight at a wall 10 units away reports 9.5, with the point on
    // the wall at 10.
    FillHit(hit, *cb.collider, FromBt(cb.point), FromBt(cb.normal), cb.m_closestHitFraction * maxDistance);
    return true;
}

int PhysicsWorld::OverlapSphereNonAlloc(const Vector3& center, float radius, std::span<Collider*> results,
                                        std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    Impl& w = *_impl;
    // Written as a negated comparison so that a NaN radius is refused as well.
    if (w.RefuseQueryInStep() || results.empty() || !(radius > 0)) return 0;
    w.PrepareQuery();
    btSphereShape sphere(radius);
    // The probe is never added to the world. It holds a pointer to the sphere, so both must live
    // until contactTest returns.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    struct Overlap final : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* self;
        std::uint32_t mask;
        bool triggers;
        std::span<Collider*> out;
        std::size_t count = 0;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            // Once the output is full, the remaining objects are spared the narrow test.
            if (count >= out.size()) return false;
            return ObjectMayMatch(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                                  triggers);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            // Bullet can also report points that are close but still apart; a positive distance is
            // such a gap. The count is checked again because one object can deliver many points
            // after the buffer has filled.
            if (cp.getDistance() > 0 || count >= out.size()) return 0;
            // Bullet may pass the pair in either order, so the probe has to be recognised before
            // the other side and its matching child index are picked.
            const bool firstIsSelf = w0->getCollisionObject() == self;
            const ColliderState* cs = ResolveHit(
                firstIsSelf ? w1->getCollisionObject() : w0->getCollisionObject(), firstIsSelf ? i1 : i0);
            if (!cs || !QueryAccepts(*cs, mask, triggers)) return 0;
            // A collider can touch the sphere at several points but must take one slot only.
            for (std::size_t i = 0; i < count; ++i)
                if (out[i] == cs->collider) return 0;
            out[count++] = cs->collider;
            return 0;
        }
    } cb;
    cb.self = &probe;
    cb.mask = layerMask;
    cb.triggers = triggers == QueryTriggerInteraction::Collide;
    cb.out = results;
    w.world.contactTest(&probe, cb);
    return static_cast<int>(cb.count);
}

void PhysicsWorld::RaycastBatch(std::span<const RaycastCommand> commands, std::span<RaycastHit> results,
                                int minCommandsPerJob) {
    Impl& w = *_impl;
    // Nothing is written here or in the refusal below, so results keep their old contents and must
    // not be read as answers.
    if (results.size() < commands.size()) {
        Log::Error("RaycastBatch: the results buffer holds " + std::to_string(results.size()) + " hits for " +
                   std::to_string(commands.size()) + " commands; nothing was cast");
        return;
    }
    if (w.RefuseQueryInStep()) {
        Log::Error("RaycastBatch during a physics step; nothing was cast");
        return;
    }
    // Prepared once on the calling thread before the work is split, because preparing changes the
    // world while Cast only reads it.
    const RaycastBatchQuery query = PrepareRaycastBatch();
    // At least the caller's minimum; beyond it, a few batches per thread for the traced rays (tens of
    // nanoseconds each, so fork/join costs dominate small batches) and about sixteen for Bullet's
    // (enough to even out rays of unequal cost, few enough that task overhead stays small).
    const std::size_t perThread = query._embree ? 4 : 16;
    // With 8 threads and 6400 commands, traced rays go in batches of 6400 / 32 = 200 and Bullet's
    // in 6400 / 128 = 50. With 100 commands both divisions fall below the default minimum of 10,
    // which then applies. The inner max keeps a zero or negative minimum from becoming an empty or
    // huge batch.
    const std::size_t batch =
        std::max(static_cast<std::size_t>(std::max(1, minCommandsPerJob)),
                 commands.size() / (perThread * static_cast<std::size_t>(MaxJobThreads())));
    // Each batch writes its own part of results, so no locking is needed. The call waits for the
    // batches, which keeps the captured locals alive.
    ParallelForBatches(0, commands.size(), batch, [&](std::size_t begin, std::size_t end) {
        query.Cast(commands.subspan(begin, end - begin), results.subspan(begin, end - begin));
    });
}

RaycastBatchQuery PhysicsWorld::PrepareRaycastBatch() {
    Impl& w = *_impl;
    RaycastBatchQuery query;
    if (w.RefuseQueryInStep()) {
        Log::Error("PrepareRaycastBatch during a physics step; its rays hit nothing");
        // The world pointer is still null here, which is how Cast knows to answer with no hit.
        return query;
    }
    w.PrepareQuery();
    query._world = &w;
    // The tracer is fixed at this point; a later SetBatchRayTracer doesn't alter this query.
    query._embree = GetBatchRayTracer() == BatchRayTracer::Embree;
    if (query._embree) {
        // The scene is created on first use and brought up to date here, before any job thread
        // reads it.
        if (!w.rayScene) w.rayScene = std::make_unique<RayScene>();
        w.rayScene->Sync(w);
    } else if (w.stacks.size() < static_cast<std::size_t>(MaxJobThreads())) {
        // Grown here and not in Cast, since a resize while other threads are casting would move
        // the stacks they are using.
        w.stacks.resize(static_cast<std::size_t>(MaxJobThreads()));
    }
    return query;
}

void RaycastBatchQuery::Cast(std::span<const RaycastCommand> commands, std::span<RaycastHit> results) const {
    if (!_world) {
        std::fill_n(results.begin(), commands.size(), RaycastHit{});
    } else if (_embree) {
        _world->rayScene->Cast(commands, results);
    } else {
        // Each thread works in its own slot, which is what allows many Cast calls at once on one
        // query.
        auto& stack = _world->stacks[static_cast<std::size_t>(JobThreadIndex())].nodes;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const RaycastCommand& c = commands[i];
            _world->CastClosest(c.origin, c.direction, c.distance, c.layerMask, false, stack, results[i]);
        }
    }
}

void PhysicsWorld::SetBatchRayTracer(BatchRayTracer tracer) {
    // The request is stored even if the build can't honour it; GetBatchRayTracer settles which
    // tracer is really used.
    _impl->batchTracer = tracer;
}

BatchRayTracer PhysicsWorld::GetBatchRayTracer() const {
    return _impl->batchTracer == BatchRayTracer::Embree && RayScene::Available() ? BatchRayTracer::Embree
                                                                                 : BatchRayTracer::Bullet;
}

} // namespace engine
