#pragma once
// Internal to platform/physics: the Bullet side of the physics world. Never included by code above.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/core/Assert.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace engine::physics_detail {

struct BodyState;
class RayScene;

inline btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBt(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const Vector3& p, const Quaternion& q) {
    return btTransform(ToBt(q), ToBt(p));
}

// What a Bullet collision object stands for (its user pointer).
enum class EntryKind { StaticCollider, Trigger, Body };
struct Entry {
    EntryKind kind;
    explicit Entry(EntryKind k) : kind(k) {}
};

struct ColliderState : Entry {
    ColliderState() : Entry(EntryKind::StaticCollider) {}
    Collider* collider = nullptr;
    PhysicsWorld::Impl* world = nullptr;
    std::size_t index = 0; // in Impl::colliders
    // Shape in the collider's frame (scale baked in); child shapes of a body point back here.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    // Own collision object: static colliders and triggers.
    std::unique_ptr<btCollisionObject> object;
    BodyState* body = nullptr; // attached body
    int childIndex = -1;       // in the body's compound
    btTransform childFrame;    // shape frame in the body frame (before the centre-of-mass shift)
    Vector3 scale{1};          // lossy scale the shape was built with
    float volume = 0;
    std::uint64_t version = 0; // transform HierarchyVersion last seen
    bool dirty = true;         // rebuild shape and placement at the next sync
    bool refused = false;      // left out of the simulation (error logged once)
    // Moving triggers: the placement before the last step, so a fast one is swept along its path.
    btTransform sweepFrom;
    bool sweepValid = false;
    bool fresh = true;       // built since the last overlap test: nothing is known of what it overlaps
    std::uint32_t moves = 0; // static colliders: times moved after they were built (sight-ray scene)
    bool IsTrigger() const { return collider->IsTrigger(); }
    int Layer() const;
};

struct JointState {
    Joint* joint = nullptr;
    std::size_t index = 0;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    bool dirty = true;
    bool configured = false; // the rest pose below is known
    btTransform restAInB;    // A's object frame in B's object frame (world without B) at rest
    btTransform frameA;      // joint frame in A's object frame (built from the rest pose)
    btTransform frameB;      // joint frame in B's object frame (world when there is no connected body)
    bool reportedMissingBody = false;
};

struct BodyState : Entry {
    BodyState() : Entry(EntryKind::Body) {}
    Rigidbody* body = nullptr;
    std::size_t index = 0;
    std::unique_ptr<btRigidBody> rb;
    btDefaultMotionState motion;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderState*> solids;   // compound children, in child order
    std::vector<ColliderState*> triggers; // attached triggers (own objects, follow the body)
    std::vector<JointState*> joints;
    btVector3 com{0, 0, 0};   // centre of mass in the body frame
    std::uint32_t layers = 0; // union of the solids' layers
    std::uint64_t version = 0;
    int depth = 0;
    bool shapeDirty = true;
    bool inWorld = false;
    bool hasMove = false, hasTurn = false;
    Vector3 movePosition{0};
    Quaternion moveRotation{1, 0, 0, 0};
    Vector3 preStepVelocity{0};
    bool HasShapes() const { return !solids.empty(); }
};

// Collider pair key (ordered ids) for contact and trigger bookkeeping.
using PairKey = std::pair<ObjectId, ObjectId>;
inline PairKey MakeKey(const Collider& a, const Collider& b) {
    return a.Id() < b.Id() ? PairKey{a.Id(), b.Id()} : PairKey{b.Id(), a.Id()};
}

struct ContactAccum {
    Collider* first = nullptr; // key.first's collider
    Collider* second = nullptr;
    Vector3 impulseOnFirst{0};
    std::vector<ContactPoint> pointsForFirst;
};

} // namespace engine::physics_detail

namespace engine {

struct PhysicsWorld::Impl {
    explicit Impl(Scene& s);
    ~Impl();

    Scene& scene;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::unique_ptr<btOverlapFilterCallback> filter;
    Scene::HookId hook = 0;

    std::vector<std::unique_ptr<physics_detail::ColliderState>> colliders;
    std::vector<std::unique_ptr<physics_detail::BodyState>> bodies;
    std::vector<std::unique_ptr<physics_detail::JointState>> joints;
    std::set<physics_detail::PairKey> ignored;
    std::set<physics_detail::PairKey> touching;    // solid contacts after the last step
    std::set<physics_detail::PairKey> overlapping; // trigger pairs after the last step
    // Per job thread, for ray traversal; one cache line each so threads never share one.
    struct alignas(64) TraversalStack {
        btAlignedObjectArray<const btDbvtNode*> nodes;
    };
    std::vector<TraversalStack> stacks;
    std::unique_ptr<physics_detail::RayScene> rayScene; // batched rays, made at the first batch
    std::uint64_t placementEpoch = 0; // bumped whenever what the queries see may have moved or changed
    BatchRayTracer batchTracer = BatchRayTracer::Embree; // asked for; Bullet when Embree is missing
    bool structureDirty = false;
    bool inStep = false;
    // True (and asserted: a caller's mistake) when a query comes while the simulation steps, i.e.
    // from a job thread racing the step or from inside the solver; queries from FixedUpdate, Update
    // and contact callbacks run outside it.
    bool RefuseQueryInStep() const {
        SR_ASSERT(!inStep, "physics query during the simulation step; query from FixedUpdate, Update or a "
                           "contact callback, never from a thread that overlaps the step");
        return inStep;
    }
    std::uint64_t steps = 0;

    // ---- registration (components) ----
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& b);
    void Remove(Rigidbody& b);
    void Add(Joint& j);
    void Remove(Joint& j);
    void MarkDirty(Collider& c);
    void MarkDirty(Rigidbody& b);
    // keepRestPose: rebuild with the same rest pose (limits or axes changed).
    void MarkDirty(Joint& j, bool keepRestPose = false);
    void MarkSubtreeColliders(GameObject& root);

    // ---- sync ----
    void SyncStructure();
    void SyncTransformsIn();
    void WriteTransformsOut();
    void RebuildCollider(physics_detail::ColliderState& cs);
    void DetachFromBody(physics_detail::ColliderState& cs);
    void RebuildBody(physics_detail::BodyState& bs);
    void ApplyBodyProperties(physics_detail::BodyState& bs);
    void RebuildJoint(physics_detail::JointState& js);
    // Takes the joint's rest pose (how the two objects sit relative to each other) from now.
    void ConfigureJoint(physics_detail::JointState& js);
    void PlaceJointFrames(physics_detail::JointState& js);
    void RemoveJointConstraint(physics_detail::JointState& js);
    void PlaceOwnObject(physics_detail::ColliderState& cs);
    // Places the body at once; bodies it holds with fixed joints are carried along rigidly (the
    // weld's own body is the holder, its connected body the held one).
    void TeleportBody(physics_detail::BodyState& bs, const Vector3& p, const Quaternion& q,
                      bool carryWelded = true);
    void CarryWelded(physics_detail::BodyState& holder, const btTransform& from, const btTransform& to);
    // A body far lighter than the one it is welded to (a carried, weightless body) is put exactly at
    // its weld pose with the holder's point velocity: the solver alone lets it lag, wobble and, with
    // mass ratios of 1e7, overshoot. False when the joint is not such a weld.
    static constexpr float LightWeldMass = 1e-4f; // held mass / holder mass at or below this
    bool SnapWelded(physics_detail::JointState& js, bool writeTransform);
    btTransform BodyFrameFromTransform(const physics_detail::BodyState& bs) const;
    void ForgetPairs(const Collider& c);
    void ForgetIgnores(const Collider& c); // when the collider itself goes away

    // ---- contacts ----
    bool PairAllowed(const physics_detail::ColliderState* a, const physics_detail::ColliderState* b) const;
    void RememberTriggerPlacements();
    void CollectAndDeliver();

    // ---- queries ----
    void PrepareQuery();
    bool CastClosest(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t mask,
                     bool triggers, btAlignedObjectArray<const btDbvtNode*>& stack, RaycastHit& hit) const;
};

namespace physics_detail {
// The solver constraint for a joint (by its kind) between a and b (b null: the world), with the
// joint frames in each body's centre-of-mass frame.
std::unique_ptr<btTypedConstraint> MakeConstraint(const Joint& joint, btRigidBody& a, btRigidBody* b,
                                                  const btTransform& inA, const btTransform& inB);
// The collider a hit on `object` stands for (child index for bodies), or null.
ColliderState* ResolveHit(const btCollisionObject* object, int childIndex);
bool QueryAccepts(const ColliderState& cs, std::uint32_t mask, bool triggers);
bool ObjectMayMatch(const btCollisionObject* object, std::uint32_t mask, bool triggers);
} // namespace physics_detail

} // namespace engine
