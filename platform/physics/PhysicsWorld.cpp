/*
 * Keeps a Bullet world matched to the scene's colliders, rigidbodies and joints, and turns
 * contacts and overlaps into enter and exit callbacks. Components get a state record that is
 * marked dirty on change; SyncStructure later rebuilds colliders, then bodies, then joints,
 * because each stage uses results of the one before. A step pulls scene transforms in, rebuilds,
 * applies drag and gravity, simulates, writes placements back and then runs the callbacks. Stored
 * HierarchyVersion numbers tell a transform moved by scene code from one the step wrote itself.
 * The sets touching and overlapping carry over between steps, and events come from comparing old
 * and new.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/jobs/JobSystem.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RayScene.h"
#include "platform/scene/ComponentRegistry.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kFriction = 0.7745967f; // Bullet multiplies frictions: 0.6 combined, like common engines

// Bodies and collider objects store their user pointer as an Entry*, so the cast back from void*
// must name Entry too and not the derived state type. An object without an entry gives null.
Entry* EntryOf(const btCollisionObject* o) {
    return static_cast<Entry*>(o->getUserPointer());
}

// Pair filter of the broadphase: triggers are tested separately after each step, bodies without
// shapes never touch anything, and layer/ignore rules are checked per child shape below.
struct OverlapFilter final : btOverlapFilterCallback {
    // Bullet asks this when two bounding boxes begin to overlap, not at each contact, so rules
    // that can change at any moment are left to the child-shape filter. A change in HasShapes
    // still gets through, because RebuildBody takes the body out of the world and adds it again,
    // which forms its pairs anew.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // A custom callback replaces Bullet's own group and mask test, so that test is repeated
        // here in both directions.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const Entry* e0 = EntryOf(o0);
        const Entry* e1 = EntryOf(o1);
        if (!e0 || !e1) return true;
        if (e0->kind == EntryKind::Trigger || e1->kind == EntryKind::Trigger) return false;
        if (e0->kind == EntryKind::StaticCollider && e1->kind == EntryKind::StaticCollider) return false;
        for (const Entry* e : {e0, e1})
            if (e->kind == EntryKind::Body && !static_cast<const BodyState*>(e)->HasShapes()) return false;
        return true;
    }
};

// Child-shape filter used by Bullet's compound algorithms: every shape we build points back to its
// collider state, so the layer matrix and the ignore list apply per collider pair.
bool ChildShapesMayCollide(const btCollisionShape* s0, const btCollisionShape* s1) {
    // Shapes carry a plain ColliderState*, unlike collision objects, which carry an Entry*; the
    // two kinds of user pointer must not be mixed up.
    const auto* a = static_cast<const ColliderState*>(s0->getUserPointer());
    const auto* b = static_cast<const ColliderState*>(s1->getUserPointer());
    // A shape with no collider behind it, such as the compound made in RebuildBody, has no rules
    // of its own and is let through; its children are then judged pair by pair.
    if (!a || !b) return true;
    return a->world->PairAllowed(a, b);
}

// The targets are copied first because a callback may add components to the object, which would
// upset a loop running over the live list.
void DeliverTo(GameObject& go, const std::function<void(Component&)>& fn) {
    std::vector<Component*> targets;
    for (const auto& c : go.Components())
        if (!c->IsDestroying()) targets.push_back(c.get());
    for (Component* c : targets)
        fn(*c);
}

// Contacts are reported to the object with the body: a hit on a collider two levels below a
// Rigidbody reaches the Rigidbody's object. Without a body it is the collider's own object.
GameObject& PartyObject(const Collider& c) {
    Rigidbody* body = c.AttachedRigidbody();
    return body ? body->gameObject() : c.gameObject();
}

// Not being destroyed this frame (itself, its object or an ancestor: the scene marks them all).
bool Live(const Collider& c) {
    return !c.IsDestroying();
}

// Pairs and events hold ids rather than pointers, so a collider that went away since then shows up
// as null here instead of a dangling pointer. An id of some other kind of object gives null as
// well.
Collider* ResolveCollider(ObjectId id) {
    return dynamic_cast<Collider*>(detail::ResolveObject(id));
}

} // namespace

// ------------------------------------------------------------------------------------------ Impl

PhysicsWorld::Impl::Impl(Scene& s) : scene(s) {
    filter = std::make_unique<OverlapFilter>();
    world.getPairCache()->setOverlapFilterCallback(filter.get());
    world.setForceUpdateAllAabbs(false);  // static objects then settle into the static tree
    world.setGravity(btVector3(0, 0, 0)); // per body, see ApplyBodyProperties
    // These two hooks are globals of Bullet, shared by every world in the process. One function
    // serves them all, since each shape leads to its own world through its collider state.
    gCompoundChildShapePairCallback = &ChildShapesMayCollide;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMayCollide;
    stacks.resize(static_cast<std::size_t>(MaxJobThreads()) + 1);
    for (auto& st : stacks)
        st.nodes.reserve(256);
}

// Bullet holds raw pointers to what the state records own, so everything leaves the world before
// the records are freed, and constraints go before the bodies they refer to. The components can
// outlive this world, so their back pointers are cleared last; a null _state is what the other
// methods take as not registered.
PhysicsWorld::Impl::~Impl() {
    for (auto& js : joints)
        RemoveJointConstraint(*js);
    for (auto& bs : bodies)
        if (bs->inWorld) world.removeRigidBody(bs->rb.get());
    for (auto& cs : colliders)
        if (cs->object) world.removeCollisionObject(cs->object.get());
    for (auto& js : joints)
        js->joint->_state = nullptr, js->joint->_world = nullptr;
    for (auto& bs : bodies)
        bs->body->_state = nullptr, bs->body->_world = nullptr;
    for (auto& cs : colliders)
        cs->collider->_state = nullptr, cs->collider->_world = nullptr;
}

// A layer outside 0 to 31 counts as layer 0, which keeps shifts such as 1u << Layer() defined: 31
// stays 31, while 32 and -1 both become 0.
int ColliderState::Layer() const {
    const int layer = collider->gameObject().Layer();
    return layer >= 0 && layer < 32 ? layer : 0;
}

// Reads the layers and the ignore list at each call and keeps no copy, so a changed layer needs no
// rebuild of the shapes. The child-shape filter and both trigger callbacks share this one rule.
bool PhysicsWorld::Impl::PairAllowed(const ColliderState* a, const ColliderState* b) const {
    if (!Physics::LayersCollide(a->Layer(), b->Layer())) return false;
    return !ignored.contains(MakeKey(*a->collider, *b->collider));
}

// ------------------------------------------------------------------------------------------ registration

void PhysicsWorld::Impl::Add(Collider& c) {
    // Only the record is made here. The shape and the Bullet object wait for the next
    // SyncStructure, so several changes in a row cost one rebuild.
    auto cs = std::make_unique<ColliderState>();
    cs->collider = &c;
    cs->world = this;
    // The record knows its own slot, so Remove can take it out without a search; whoever moves a
    // record in the vector must update this.
    cs->index = colliders.size();
    c._state = cs.get();
    colliders.push_back(std::move(cs));
    structureDirty = true;
}

// Does nothing for a collider that is not registered. Otherwise Bullet, the body and the
// remembered pairs must all let go of the collider before its record dies.
void PhysicsWorld::Impl::Remove(Collider& c) {
    ColliderState* cs = c._state;
    if (!cs) return;
    ++placementEpoch;
    if (cs->object) world.removeCollisionObject(cs->object.get());
    DetachFromBody(*cs);
    ForgetPairs(c);
    const std::size_t i = cs->index;
    // The last record fills the gap: removing slot 1 of 4 moves record 3 into slot 1 and gives it
    // index 1. This assignment already frees cs unless cs is itself the last, so cs must not be
    // used from here on. For the last record it is a move onto itself, which unique_ptr handles,
    // and pop_back then frees it.
    colliders[i] = std::move(colliders.back());
    colliders[i]->index = i;
    colliders.pop_back(); // destroys cs
    c._state = nullptr;
    structureDirty = true;
}

void PhysicsWorld::Impl::Add(Rigidbody& b) {
    auto bs = std::make_unique<BodyState>();
    bs->body = &b;
    bs->index = bodies.size();
    // Mass 1 and the empty shape just get the object built. RebuildBody gives it the real shape
    // and ApplyBodyProperties the real mass, and the latter is also what puts it into the world.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &bs->empty);
    bs->rb = std::make_unique<btRigidBody>(info);
    bs->rb->setUserPointer(static_cast<Entry*>(bs.get()));
    // Bodies never fall asleep, so one at rest still reacts when scene code changes gravity or
    // takes away its support.
    bs->rb->setActivationState(DISABLE_DEACTIVATION);
    bs->rb->setFriction(kFriction);
    bs->rb->setWorldTransform(BodyFrameFromTransform(*bs));
    b._state = bs.get();
    bodies.push_back(std::move(bs));
    // Colliders at or below this object may so far stand alone as static objects or hang on a body
    // further up; their rebuild finds the new body.
    MarkSubtreeColliders(b.gameObject());
    structureDirty = true;
}

// The body's joints and colliders survive it: they are unhooked and marked dirty, so the next sync
// can leave the joints idle and turn the colliders static or attach them to a body further up.
void PhysicsWorld::Impl::Remove(Rigidbody& b) {
    BodyState* bs = b._state;
    if (!bs) return;
    ++placementEpoch;
    // The component takes over the last velocities, because the btRigidBody that held them is
    // destroyed below.
    b._velocity = FromBt(bs->rb->getLinearVelocity());
    b._angularVelocity = FromBt(bs->rb->getAngularVelocity());
    // Works on a copy because RemoveJointConstraint erases the joint from bs->joints, which would
    // break a loop over that list. The two collider loops below copy for the same reason, as
    // DetachFromBody edits solids and triggers.
    for (JointState* js : std::vector<JointState*>(bs->joints)) {
        RemoveJointConstraint(*js);
        js->dirty = true;
    }
    for (auto& js : joints) {
        if (js->a == bs) js->a = nullptr;
        if (js->b == bs) js->b = nullptr;
    }
    for (ColliderState* cs : std::vector<ColliderState*>(bs->solids))
        DetachFromBody(*cs), cs->dirty = true;
    for (ColliderState* cs : std::vector<ColliderState*>(bs->triggers))
        DetachFromBody(*cs), cs->dirty = true;
    if (bs->inWorld) world.removeRigidBody(bs->rb.get());
    const std::size_t i = bs->index;
    bodies[i] = std::move(bodies.back());
    bodies[i]->index = i;
    bodies.pop_back();
    // With _state cleared, RebuildCollider passes over this Rigidbody in its search up the
    // parents, even while the component is still on the object.
    b._state = nullptr;
    MarkSubtreeColliders(b.gameObject());
    structureDirty = true;
}

void PhysicsWorld::Impl::Add(Joint& j) {
    auto js = std::make_unique<JointState>();
    js->joint = &j;
    js->index = joints.size();
    j._state = js.get();
    joints.push_back(std::move(js));
    structureDirty = true;
}

// The constraint leaves the world before the record that owns it is freed. Nothing has to be
// rebuilt afterwards, so structureDirty is left alone.
void PhysicsWorld::Impl::Remove(Joint& j) {
    JointState* js = j._state;
    if (!js) return;
    RemoveJointConstraint(*js);
    const std::size_t i = js->index;
    joints[i] = std::move(joints.back());
    joints[i]->index = i;
    joints.pop_back();
    j._state = nullptr;
}

void PhysicsWorld::Impl::MarkDirty(Collider& c) {
    if (c._state) c._state->dirty = true, structureDirty = true;
}

// Unlike colliders and joints, a body's properties take effect at once. They do not alter its
// shape or centre of mass, so no rebuild is queued.
void PhysicsWorld::Impl::MarkDirty(Rigidbody& b) {
    if (!b._state) return;
    ApplyBodyProperties(*b._state);
}

// With keepRestPose the relative pose measured earlier stays valid, and a changed setting does not
// lock in whatever drift the bodies have now. Without it, configured is cleared and ConfigureJoint
// measures the pose afresh at the next rebuild.
void PhysicsWorld::Impl::MarkDirty(Joint& j, bool keepRestPose) {
    if (!j._state) return;
    j._state->dirty = true;
    if (!keepRestPose) j._state->configured = false;
    structureDirty = true;
}

// This also marks colliders that belong to a nearer Rigidbody further down; their rebuild simply
// finds the same body again.
void PhysicsWorld::Impl::MarkSubtreeColliders(GameObject& root) {
    for (Collider* c : root.GetComponentsInChildren<Collider>(true))
        MarkDirty(*c);
}

// Pairs dropped here are missing from the next comparison in CollectAndDeliver, so a removed
// collider causes no exit callback.
void PhysicsWorld::Impl::ForgetPairs(const Collider& c) {
    const ObjectId id = c.Id();
    auto involves = [&](const PairKey& k) { return k.first == id || k.second == id; };
    std::erase_if(touching, involves);
    std::erase_if(overlapping, involves);
}

// Kept apart from ForgetPairs, because Remove calls only that one: an ignored pair outlives a
// collider's removal and still holds if the same collider is added again.
void PhysicsWorld::Impl::ForgetIgnores(const Collider& c) {
    const ObjectId id = c.Id();
    std::erase_if(ignored, [&](const PairKey& k) { return k.first == id || k.second == id; });
}

// ------------------------------------------------------------------------------------------ structure

btTransform PhysicsWorld::Impl::BodyFrameFromTransform(const BodyState& bs) const {
    // Bullet puts a body's origin at its centre of mass, the scene at the object's origin. An
    // unrotated object at (2, 0, 0) with com (0, 1, 0) gives a body frame at (2, 1, 0).
    // Multiplying by -com goes the other way, as WriteTransformsOut does.
    const Transform& t = bs.body->transform();
    return ToBt(t.Position(), t.Rotation()) * btTransform(btQuaternion::getIdentity(), bs.com);
}

// Erasing from both lists saves asking which one holds the collider; erasing from the other does
// nothing. The remaining children keep outdated numbers until RebuildBody runs, hence shapeDirty.
void PhysicsWorld::Impl::DetachFromBody(ColliderState& cs) {
    if (!cs.body) return;
    std::erase(cs.body->solids, &cs);
    std::erase(cs.body->triggers, &cs);
    cs.body->shapeDirty = true;
    cs.body = nullptr;
    cs.childIndex = -1;
    structureDirty = true;
}

namespace {

// Sizes need just the magnitude of the scale, since a mirrored box is as large as the original.
// ShapeWorldFrame keeps the sign, because there the scale moves the centre.
Vector3 AbsScale(const Transform& t) {
    return glm::abs(t.LossyScale());
}

float MaxOf(const Vector3& v) {
    return std::max(v.x, std::max(v.y, v.z));
}

// Builds the collider's shape at the given scale; null when it has none (empty mesh).
void BuildShape(ColliderState& cs, const Vector3& scale) {
    // The shape goes first because a mesh shape points into meshInterface, which must not die
    // before it.
    cs.shape.reset();
    cs.meshInterface.reset();
    Collider& c = *cs.collider;
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        // Bullet wants half extents. Size (2, 1, 0) at scale (1, 3, 1) gives (1, 1.5, 0.0001); the
        // lower limit keeps a flat box from having no thickness at all.
        const Vector3 he = glm::max(glm::abs(box->Size()) * 0.5f * scale, Vector3(1e-4f));
        cs.shape = std::make_unique<btBoxShape>(ToBt(he));
        cs.volume = 8 * he.x * he.y * he.z;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
        // becomes 1.5.
        const float r = std::max(std::fabs(sphere->Radius()) * MaxOf(scale), 1e-4f);
        cs.shape = std::make_unique<btSphereShape>(r);
        cs.volume = 4.18879f * r * r * r;
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c)) {
        // The axis number indexes scale below, so a value outside 0 to 2 is pulled to the nearest
        // valid axis. The radius then follows the larger of the two scales across that axis.
        const int axis = std::clamp(capsule->Direction(), 0, 2);
        float across = 0;
        for (int i = 0; i < 3; ++i)
            if (i != axis) across = std::max(across, scale[i]);
        const float r = std::max(std::fabs(capsule->Radius()) * across, 1e-4f);
        // Height is measured over the caps, but Bullet wants the cylinder between them: height 2
        // with radius 0.5 leaves 1. A height of 0.8 would leave -0.2, which is raised to 0 and
        // gives a sphere.
        const float cylinder = std::max(0.0f, std::fabs(capsule->Height()) * scale[axis] - 2 * r);
        if (axis == 0)
            cs.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 1)
            cs.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        else
            cs.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        cs.volume = 3.14159f * r * r * cylinder + 4.18879f * r * r * r;
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
        // Returning here leaves cs.shape null, which RebuildCollider takes as nothing to add to
        // the world.
        if (!mesh->HasValidMesh() || mesh->Triangles().empty()) return;
        cs.meshVertices.clear();
        for (const Vector3& v : mesh->Vertices()) {
            // The scale is baked into the vertices, so a scaled mesh needs a new shape and not
            // just a new placement.
            const Vector3 s = v * scale;
            cs.meshVertices.insert(cs.meshVertices.end(), {s.x, s.y, s.z});
        }
        // btTriangleIndexVertexArray keeps pointers and copies nothing, so the indices and
        // vertices live in cs and must not be changed or reallocated while the shape exists. The
        // strides are in bytes: three ints a triangle and three btScalars a vertex.
        cs.meshIndices = mesh->Triangles();
        cs.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(cs.meshIndices.size() / 3), cs.meshIndices.data(),
            3 * static_cast<int>(sizeof(int)), static_cast<int>(mesh->Vertices().size()),
            cs.meshVertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
        cs.shape = std::make_unique<btBvhTriangleMeshShape>(cs.meshInterface.get(), true);
        // No volume is needed, because volumes only weigh the parts of a body and RebuildCollider
        // keeps meshes out of bodies.
        cs.volume = 0;
    }
    if (cs.shape) cs.shape->setUserPointer(&cs);
    // SyncTransformsIn compares against this scale to decide between a cheap move and a new shape.
    cs.scale = scale;
}

// The shape's frame in world space: the collider's object placement plus its scaled centre.
btTransform ShapeWorldFrame(const Collider& c) {
    // Bullet frames hold no scale, so it is applied to the centre before the rotation. Centre (1,
    // 0, 0) at scale 2 on an object turned 90 degrees about y ends up 2 units along -z from the
    // object.
    const Transform& t = c.transform();
    const Quaternion q = t.Rotation();
    return ToBt(t.Position() + q * (c.Center() * t.LossyScale()), q);
}

} // namespace

// For colliders with a Bullet object of their own: static ones and triggers. A solid part of a
// body has none and is moved by its body.
void PhysicsWorld::Impl::PlaceOwnObject(ColliderState& cs) {
    if (!cs.object) return;
    if (cs.kind == EntryKind::StaticCollider) ++cs.moves;
    ++placementEpoch;
    cs.object->setWorldTransform(ShapeWorldFrame(*cs.collider));
    // The broadphase works from stored boxes, so a move without this would leave the object to be
    // found at its old place.
    world.updateSingleAabb(cs.object.get());
}

// Starts from nothing each time: the old object leaves the world before BuildShape frees the shape
// it points to, and the old body forgets the collider before a new one is looked up. The outcome
// is a part of a body, an object of its own, or nothing when the collider is refused or has no
// shape.
void PhysicsWorld::Impl::RebuildCollider(ColliderState& cs) {
    cs.dirty = false;
    // A trigger built just now has no usable path behind it, so CollectAndDeliver tests it in
    // place and does not sweep it during its first step.
    cs.fresh = true;
    if (cs.object) {
        world.removeCollisionObject(cs.object.get());
        cs.object.reset();
    }
    DetachFromBody(cs);
    Collider& c = *cs.collider;
    Rigidbody* rigidbody = nullptr;
    // The nearest registered Rigidbody wins, starting with the collider's own object and going up
    // the parents; one without a state is passed over.
    for (const Transform* t = &c.transform(); t && !rigidbody; t = t->Parent())
        if (auto* r = t->gameObject().GetComponent<Rigidbody>(); r && r->_state) rigidbody = r;
    BodyState* body = rigidbody ? rigidbody->_state : nullptr;
    const bool trigger = c.IsTrigger();
    cs.kind = trigger ? EntryKind::Trigger : EntryKind::StaticCollider;
    if (body && !trigger && dynamic_cast<MeshCollider*>(&c)) {
        // The error is logged once. The flag clears when a later rebuild accepts the collider, so
        // a new refusal after that is logged again.
        if (!cs.refused)
            Log::Error(
                "MeshCollider on '" + c.gameObject().Name() +
                "' is static geometry only and cannot move with a Rigidbody; it is left out of physics");
        cs.refused = true;
        cs.version = c.transform().HierarchyVersion();
        return;
    }
    cs.refused = false;
    BuildShape(cs, AbsScale(c.transform()));
    cs.version = c.transform().HierarchyVersion();
    if (!cs.shape) return;
    cs.body = body;
    // A solid collider under a body gets no object of its own; it becomes a child of the body's
    // compound when RebuildBody runs, later in the same pass.
    if (body && !trigger) {
        body->solids.push_back(&cs);
        body->shapeDirty = true;
        return;
    }
    cs.object = std::make_unique<btCollisionObject>();
    cs.object->setCollisionShape(cs.shape.get());
    cs.object->setUserPointer(static_cast<Entry*>(&cs));
    cs.object->setFriction(kFriction);
    // A trigger is static for Bullet even below a moving body, because WriteTransformsOut places
    // it and not the solver.
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    cs.object->setCollisionFlags(flags);
    cs.object->setWorldTransform(ShapeWorldFrame(c));
    // Static objects leave each other out by this mask. Trigger tests are not bound by it, since
    // their callbacks override needsCollision.
    world.addCollisionObject(cs.object.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    // The list lets WriteTransformsOut carry the trigger along with its body after each step.
    if (body) body->triggers.push_back(&cs);
}

// Builds the compound around a new centre of mass. Whatever depends on that centre, meaning joint
// frames, world placement and inertia, has to be made again, in this order.
void PhysicsWorld::Impl::RebuildBody(BodyState& bs) {
    bs.shapeDirty = false;
    for (JointState* js : std::vector<JointState*>(bs.joints))
        RemoveJointConstraint(*js), js->dirty = true;
    const btVector3 velocity = bs.rb->getLinearVelocity();
    const btVector3 spin = bs.rb->getAngularVelocity();
    // Leaving the world drops the pairs and contacts Bullet cached for the old shape;
    // ApplyBodyProperties adds the body again at the end.
    if (bs.inWorld) world.removeRigidBody(bs.rb.get()), bs.inWorld = false;

    // Child frames in the body frame (object origin and rotation), centre of mass by volume.
    const Transform& bt = bs.body->transform();
    const btTransform bodyInverse = ToBt(bt.Position(), bt.Rotation()).inverse();
    btVector3 com(0, 0, 0);
    float totalVolume = 0;
    bs.layers = 0;
    for (ColliderState* cs : bs.solids) {
        cs->childFrame = bodyInverse * ShapeWorldFrame(*cs->collider);
        cs->version = cs->collider->transform().HierarchyVersion();
        // The weight floor keeps the sum above zero for tiny parts, so the division below is
        // defined. Volume 1 at x = 0 and volume 3 at x = 4 give a centre at x = 12 / 4 = 3.
        const float w = std::max(cs->volume, 1e-6f);
        com += cs->childFrame.getOrigin() * w;
        totalVolume += w;
        bs.layers |= 1u << cs->Layer();
    }
    bs.com = totalVolume > 0 ? com / totalVolume : btVector3(0, 0, 0);
    bs.compound.reset();
    if (bs.solids.empty()) {
        bs.rb->setCollisionShape(&bs.empty);
    } else {
        bs.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(bs.solids.size()));
        // Children are moved so that the centre of mass becomes the compound's origin: with the
        // centre at x = 3, a child at x = 4 goes to x = 1.
        const btTransform shift(btQuaternion::getIdentity(), -bs.com);
        for (std::size_t i = 0; i < bs.solids.size(); ++i) {
            // Children are added in the order of solids, so child i of the compound is solids[i].
            // Any change to the list calls for another rebuild.
            bs.solids[i]->childIndex = static_cast<int>(i);
            bs.compound->addChildShape(shift * bs.solids[i]->childFrame, bs.solids[i]->shape.get());
        }
        bs.rb->setCollisionShape(bs.compound.get());
    }
    // Computed only now, because it uses the new bs.com. The interpolated placement and the motion
    // state get it too, or a kinematic body would be pulled back to where its motion state last
    // stood.
    const btTransform frame = BodyFrameFromTransform(bs);
    bs.rb->setWorldTransform(frame);
    bs.rb->setInterpolationWorldTransform(frame);
    bs.motion.setWorldTransform(frame);
    bs.rb->setLinearVelocity(velocity);
    bs.rb->setAngularVelocity(spin);
    // Noting the version keeps the next SyncTransformsIn from taking this placement for a move
    // made by scene code.
    bs.version = bt.HierarchyVersion();
    ApplyBodyProperties(bs);
    for (JointState* js : bs.joints)
        js->dirty = true;
    // bs.joints was emptied above, so the whole list is searched for joints that name this body on
    // either side. This is also how a joint that sat idle for want of a body gets another try.
    for (auto& js : joints)
        if (js->joint->gameObject().GetComponent<Rigidbody>() == bs.body ||
            js->joint->ConnectedBody() == bs.body)
            js->dirty = true;
    structureDirty = true;
}

// Can run at any time after registration and ends with the body in the world. Mass comes before
// gravity because Bullet turns the acceleration into a force with the current mass.
void PhysicsWorld::Impl::ApplyBodyProperties(BodyState& bs) {
    Rigidbody& r = *bs.body;
    btRigidBody& rb = *bs.rb;
    // Bullet sorts a body into its static or moving groups when it is added, so a switch between
    // kinematic and dynamic needs a removal and a new add.
    if (bs.inWorld) world.removeRigidBody(&rb);
    const RigidbodyConstraints k = r._constraints;
    const btVector3 linear(HasFlag(k, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                           HasFlag(k, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                           HasFlag(k, RigidbodyConstraints::FreezePositionZ) ? 0 : 1);
    const btVector3 angular(HasFlag(k, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                            HasFlag(k, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                            HasFlag(k, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1);
    if (r._isKinematic) {
        rb.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setMassProps(0, btVector3(0, 0, 0));
        // The motion state first: setting it makes the body take its placement from it.
        bs.motion.setWorldTransform(rb.getWorldTransform());
        rb.setMotionState(&bs.motion);
        // Bullet derives a kinematic body's velocity from how far its motion state moves in a
        // step, so an old dynamic velocity must not linger. WriteTransformsOut also reads zero
        // here as not moved.
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        rb.setCollisionFlags(0);
        // A dynamic body needs no motion state: WriteTransformsOut reads its placement straight
        // from the body.
        rb.setMotionState(nullptr);
        // A mass of 0 would tell Bullet that the body is static, hence the lower limit.
        const float mass = std::max(r._mass, Rigidbody::MinimumMass);
        btVector3 inertia(0, 0, 0);
        if (bs.compound)
            bs.compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * mass); // a 0.5 m sphere
        rb.setMassProps(mass, inertia);
    }
    // Continuous bodies sweep a sphere as thick as their thinnest part once a step moves them that far.
    float thinnest = 0;
    // Half extents of 0.5, 0.1 and 2 give a motion threshold of 0.1 and a swept sphere of radius
    // 0.09. A threshold of 0, used for the other bodies, switches the sweep off in Bullet.
    if (r._collisionDetection == CollisionDetectionMode::Continuous && bs.compound) {
        btVector3 lo, hi;
        bs.compound->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        thinnest = std::max(1e-3f, std::min(half.x(), std::min(half.y(), half.z())));
    }
    rb.setCcdMotionThreshold(thinnest);
    rb.setCcdSweptSphereRadius(thinnest * 0.9f);
    // Without this flag addRigidBody would replace the body's own gravity with the world's, which
    // is zero.
    rb.setFlags(BT_DISABLE_WORLD_GRAVITY); // no gyroscopic term: frozen axes stay frozen
    rb.setLinearFactor(linear);
    rb.setAngularFactor(angular);
    // The factors act on forces and impulses only, so speed already held along an axis that is now
    // frozen has to be removed by hand.
    rb.setLinearVelocity(rb.getLinearVelocity() * linear);
    rb.setAngularVelocity(rb.getAngularVelocity() * angular);
    rb.setDamping(0, 0); // drag is applied by us with the engine's formula
    rb.setGravity(r._useGravity && !r._isKinematic ? ToBt(Physics::Gravity()) : btVector3(0, 0, 0));
    // setMassProps stores the inertia in the body's own axes; this turns it into world axes for
    // the current rotation.
    rb.updateInertiaTensor();
    world.addRigidBody(&rb);
    rb.setGravity(r._useGravity && !r._isKinematic ? ToBt(Physics::Gravity()) : btVector3(0, 0, 0));
    bs.inWorld = true;
}

// Harmless to call again, since the constraint and both bodies are null afterwards. It does not
// mark the joint dirty; callers that want it rebuilt do so themselves.
void PhysicsWorld::Impl::RemoveJointConstraint(JointState& js) {
    if (js.constraint) {
        world.removeConstraint(js.constraint.get());
        js.constraint.reset();
    }
    for (BodyState* b : {js.a, js.b})
        if (b) std::erase(b->joints, &js);
    js.a = js.b = nullptr;
}

// The rest pose is where the joint's object sits as seen from the connected one: at x = 3 with the
// other at x = 1, both unrotated, it is 2 along x. Without a connected body the world takes that
// place, so restAInB is simply the object's world placement.
void PhysicsWorld::Impl::ConfigureJoint(JointState& js) {
    const Joint& j = *js.joint;
    const Rigidbody* other = j.ConnectedBody();
    const Transform& ta = j.transform();
    const btTransform objectA = ToBt(ta.Position(), ta.Rotation());
    const btTransform objectB = other ? ToBt(other->transform().Position(), other->transform().Rotation())
                                      : btTransform::getIdentity();
    js.restAInB = objectB.inverse() * objectA;
    js.configured = true;
}

// The joint frames in both objects from the rest pose, the anchors and the joint's axes.
void PhysicsWorld::Impl::PlaceJointFrames(JointState& js) {
    Joint& j = *js.joint;
    const Rigidbody* other = j.ConnectedBody();
    // Frames carry no scale, so the anchor is scaled here into world-sized units.
    js.frameA = btTransform(ToBt(j.LocalFrame()), ToBt(j.Anchor() * j.transform().LossyScale()));
    js.frameB = js.restAInB * js.frameA; // the rest pose holds both frames together
    const Vector3 s = other ? other->transform().LossyScale() : Vector3(1);
    // In automatic mode the connected anchor is a result, written back in the other object's
    // unscaled units: an origin at 2 under scale 4 is stored as 0.5, and the floor avoids dividing
    // by zero. Otherwise the given anchor replaces the origin, while the rotation still comes from
    // the rest pose.
    if (j.AutoConfigureConnectedAnchor())
        j._connectedAnchor = FromBt(js.frameB.getOrigin()) / glm::max(glm::abs(s), Vector3(1e-6f));
    else
        js.frameB.setOrigin(ToBt(j.ConnectedAnchor() * s));
}

void PhysicsWorld::Impl::RebuildJoint(JointState& js) {
    js.dirty = false;
    RemoveJointConstraint(js);
    Joint& j = *js.joint;
    Rigidbody* own = j.gameObject().GetComponent<Rigidbody>();
    BodyState* a = own ? own->_state : nullptr;
    Rigidbody* other = j.ConnectedBody();
    BodyState* b = other ? other->_state : nullptr;
    // A connected body that was set and has gone (destroyed) leaves the joint idle; it never falls
    // back to holding this body to the world.
    const bool connectedGone = j._connectedBody.Id() && !other;
    // The joint stays idle with dirty cleared, so it is not tried again in every sync; RebuildBody
    // marks it once a body it names is built.
    if (!a || (other && !b) || connectedGone) {
        if (!a && !js.reportedMissingBody)
            Log::Error(std::string(j.TypeName()) + " on '" + j.gameObject().Name() +
                       "' needs a Rigidbody on its object");
        // One error for each time the body is missing: the flag clears as soon as the joint's own
        // body exists.
        js.reportedMissingBody = !a;
        return; // rebuilt when the body comes back
    }
    if (a->shapeDirty || (b && b->shapeDirty)) {
        js.dirty = true; // after the bodies' shapes, in the same sync
        return;
    }
    if (!js.configured) ConfigureJoint(js);
    PlaceJointFrames(js);
    // Joint frames are kept relative to the objects, but Bullet wants them relative to the centres
    // of mass: an anchor at y = 2 with com at y = 0.5 becomes y = 1.5. With no second body, frameB
    // is already in world space and is used as it is.
    const btTransform inA = btTransform(btQuaternion::getIdentity(), -a->com) * js.frameA;
    const btTransform inB = b ? btTransform(btQuaternion::getIdentity(), -b->com) * js.frameB : js.frameB;
    js.constraint = MakeConstraint(j, *a->rb, b ? b->rb.get() : nullptr, inA, inB);
    js.a = a;
    js.b = b;
    a->joints.push_back(&js);
    if (b) b->joints.push_back(&js);
    // Bullet's second argument switches collisions between the linked bodies off, hence the
    // negation.
    world.addConstraint(js.constraint.get(), !j.EnableCollision());
}

void PhysicsWorld::Impl::SyncStructure() {
    if (structureDirty) ++placementEpoch;
    // Rebuilding can raise structureDirty again, as RebuildBody does, so another pass looks for
    // work left over. The limit of three makes sure this ends; if the flag is still set then, the
    // next sync carries on.
    for (int pass = 0; pass < 3 && structureDirty; ++pass) {
        structureDirty = false;
        for (std::size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i]->dirty) RebuildCollider(*colliders[i]);
        for (auto& bs : bodies)
            if (bs->shapeDirty) RebuildBody(*bs);
        for (auto& js : joints)
            if (js->dirty) RebuildJoint(*js);
    }
}

// ------------------------------------------------------------------------------------------ transforms

void PhysicsWorld::Impl::TeleportBody(BodyState& bs, const Vector3& p, const Quaternion& q,
                                      bool carryWelded) {
    // p and q place the object, and the centre of mass is added for Bullet. The velocity stays as
    // it was, and Bullet sees no movement from the old place to the new one.
    const btTransform before = bs.rb->getWorldTransform();
    const btTransform frame = ToBt(p, q) * btTransform(btQuaternion::getIdentity(), bs.com);
    ++placementEpoch;
    bs.rb->setWorldTransform(frame);
    bs.rb->setInterpolationWorldTransform(frame);
    bs.motion.setWorldTransform(frame);
    if (bs.inWorld) world.updateSingleAabb(bs.rb.get());
    // A held body follows a teleport of its holder at once; left to the joint's solver it would lag
    // behind (a body turned by code at 13 degrees a step drags a welded one through the turn).
    if (carryWelded) CarryWelded(bs, before, frame);
}

void PhysicsWorld::Impl::CarryWelded(BodyState& holder, const btTransform& /*from*/,
                                     const btTransform& /*to*/) {
    // Only joints that sit on the holder count, so a held body that is moved does not drag its
    // holder along. SnapWelded does not call back here, so one call reaches just the bodies joined
    // directly to this one.
    for (JointState* js : holder.joints)
        if (js->a == &holder) SnapWelded(*js, true);
}

// Puts the held body exactly where the joint's frames meet and returns whether it did. The body
// carrying the joint leads and the connected one follows.
bool PhysicsWorld::Impl::SnapWelded(JointState& js, bool writeTransform) {
    BodyState* holder = js.a;
    BodyState* held = js.b;
    if (!holder || !held || held == holder || !js.constraint || js.joint->IsDestroying()) return false;
    // The snap passes no reaction back to the holder, so it is kept to bodies that are light next
    // to it; a kinematic body is placed by scene code and is left alone.
    if (held->body->IsKinematic() || held->body->Mass() > LightWeldMass * holder->body->Mass()) return false;
    const btTransform inA = btTransform(btQuaternion::getIdentity(), -holder->com) * js.frameA;
    const btTransform inB = btTransform(btQuaternion::getIdentity(), -held->com) * js.frameB;
    // Both frames must coincide, holder * inA = held * inB, which is solved for held. A holder at
    // x = 10 with inA at 1 and inB at -0.5 puts the held body at 10 + 1 + 0.5 = 11.5.
    const btTransform frame = holder->rb->getWorldTransform() * inA * inB.inverse();
    held->rb->setWorldTransform(frame);
    held->rb->setInterpolationWorldTransform(frame);
    held->motion.setWorldTransform(frame);
    // A point on a turning holder moves by spin cross arm: a spin of 2 about y with an arm of 1
    // along x adds 2 along -z. Without it the held body would start the next step at the wrong
    // speed and strain the joint.
    const btVector3 arm = frame.getOrigin() - holder->rb->getWorldTransform().getOrigin();
    held->rb->setLinearVelocity(holder->rb->getLinearVelocity() +
                                holder->rb->getAngularVelocity().cross(arm));
    held->rb->setAngularVelocity(holder->rb->getAngularVelocity());
    if (held->inWorld) world.updateSingleAabb(held->rb.get());
    // Needed for a teleport between steps. WriteTransformsOut passes false, because it writes the
    // transforms of the bodies itself right afterwards, parents first.
    if (writeTransform) {
        const btTransform object = frame * btTransform(btQuaternion::getIdentity(), -held->com);
        held->body->transform().SetPositionAndRotation(FromBt(object.getOrigin()),
                                                       NormalizedQ(FromBt(object.getRotation())));
        held->version = held->body->transform().HierarchyVersion();
    }
    return true;
}
// Reads scene changes since the last sync. Colliders go first, and bodies compare their own
// version, so the two loops do not hide changes from each other.
void PhysicsWorld::Impl::SyncTransformsIn() {
    for (auto& cs : colliders) {
        const Transform& t = cs->collider->transform();
        const std::uint64_t v = t.HierarchyVersion();
        if (v == cs->version) continue;
        cs->version = v;
        if (cs->refused) continue;
        // A changed scale needs a new shape; 1e-5 absorbs the rounding that comes from multiplying
        // scales down the hierarchy.
        if (glm::any(glm::greaterThan(glm::abs(AbsScale(t) - cs->scale), Vector3(1e-5f)))) {
            cs->dirty = true;
            structureDirty = true;
        } else if (cs->object) {
            PlaceOwnObject(*cs);
        } else if (cs->body) {
            // A collider below its body's object may have moved relative to it.
            const Transform& bt = cs->body->body->transform();
            const btTransform rel =
                ToBt(bt.Position(), bt.Rotation()).inverse() * ShapeWorldFrame(*cs->collider);
            // When the whole body moves, the relative frame stays the same up to rounding and
            // nothing is rebuilt. length2 is squared, so 1e-10 stands for a distance of 1e-5.
            const bool moved = (rel.getOrigin() - cs->childFrame.getOrigin()).length2() > 1e-10f ||
                               (rel.getRotation() - cs->childFrame.getRotation()).length2() > 1e-10f;
            if (moved) cs->body->shapeDirty = true, structureDirty = true;
        }
    }
    for (auto& bs : bodies) {
        bs->layers = 0; // objects may have changed layers since the last step
        for (const ColliderState* cs : bs->solids)
            bs->layers |= 1u << cs->Layer();
        const Transform& t = bs->body->transform();
        const std::uint64_t v = t.HierarchyVersion();
        if (v != bs->version) {
            bs->version = v;
            TeleportBody(*bs, t.Position(), t.Rotation());
        }
        // Requested moves come after teleports, so a half that was not requested is taken from the
        // newest placement. The flags are cleared so that one request acts once.
        if (bs->hasMove || bs->hasTurn) {
            const btTransform current =
                bs->rb->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -bs->com);
            const Vector3 p = bs->hasMove ? bs->movePosition : FromBt(current.getOrigin());
            const Quaternion q = bs->hasTurn ? bs->moveRotation : FromBt(current.getRotation());
            bs->hasMove = bs->hasTurn = false;
            // A kinematic body gets just its target: Bullet carries it there during the step, with
            // a velocity that pushes what it meets. A dynamic one jumps there at once.
            if (bs->body->_isKinematic)
                bs->motion.setWorldTransform(ToBt(p, q) * btTransform(btQuaternion::getIdentity(), bs->com));
            else
                TeleportBody(*bs, p, q);
        }
    }
}

void PhysicsWorld::Impl::WriteTransformsOut() {
    // Held bodies are put in place before anything is written, so the scene never sees the lag of
    // the joint solver.
    for (auto& js : joints)
        SnapWelded(*js, false);
    // World placements are written parents first: a parent written after its child would carry the
    // child away from the place just given to it.
    for (auto& bs : bodies) {
        int depth = 0;
        for (const Transform* t = bs->body->transform().Parent(); t; t = t->Parent())
            ++depth;
        bs->depth = depth;
    }
    std::vector<BodyState*> order;
    order.reserve(bodies.size());
    for (auto& bs : bodies)
        order.push_back(bs.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const BodyState* x, const BodyState* y) { return x->depth < y->depth; });
    for (BodyState* bs : order) {
        btRigidBody& rb = *bs->rb;
        // A kinematic body that did not move keeps its transform untouched, so rounding cannot
        // creep in step by step.
        if (bs->body->_isKinematic && bs->rb->getLinearVelocity().isZero() &&
            bs->rb->getAngularVelocity().isZero())
            continue;
        // Frozen axes stay exactly frozen (the solver's position correction can drift them).
        rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
        rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
        const btTransform object =
            rb.getWorldTransform() * btTransform(btQuaternion::getIdentity(), -bs->com);
        bs->body->transform().SetPositionAndRotation(FromBt(object.getOrigin()),
                                                     NormalizedQ(FromBt(object.getRotation())));
    }
    // A second loop, because writing one body also changes the versions of objects below it.
    // Versions noted before the last write would look like scene moves and cause teleports in the
    // next step.
    for (auto& bs : bodies) {
        bs->version = bs->body->transform().HierarchyVersion();
        for (ColliderState* cs : bs->solids)
            cs->version = cs->collider->transform().HierarchyVersion();
        for (ColliderState* cs : bs->triggers) {
            // The solver does not move a trigger's own object, so it is brought to its body's new
            // place here, before overlaps are tested.
            PlaceOwnObject(*cs);
            cs->version = cs->collider->transform().HierarchyVersion();
        }
    }
}

// ------------------------------------------------------------------------------------------ stepping

void PhysicsWorld::Impl::PrepareQuery() {
    // Only dirty structure is handled. Transforms changed by scene code reach Bullet through
    // SyncTransforms or the next Step.
    if (structureDirty) SyncStructure();
}

void PhysicsWorld::Step(float dt) {
    Impl& w = *_impl;
    // inStep refuses a step started from inside the simulation. A dt of 0 or less returns before
    // anything is touched, so pending changes wait.
    if (w.inStep || dt <= 0) return;
    w.SyncTransformsIn();
    w.SyncStructure();
    const btVector3 gravity = ToBt(Physics::Gravity());
    for (auto& bs : w.bodies) {
        Rigidbody& r = *bs->body;
        btRigidBody& rb = *bs->rb;
        // Gravity is read anew each step, so a change of the global value reaches all bodies
        // without marking them dirty.
        rb.setGravity(r._useGravity && !r._isKinematic ? gravity : btVector3(0, 0, 0));
        if (!r._isKinematic) {
            // Drag 2 with dt 0.02 keeps 0.96 of the speed. Drag 60 would give -0.2, and the limit
            // at 0 stops the body instead of throwing it backwards.
            rb.setLinearVelocity(rb.getLinearVelocity() * std::max(0.0f, 1 - r._drag * dt));
            rb.setAngularVelocity(rb.getAngularVelocity() * std::max(0.0f, 1 - r._angularDrag * dt));
        }
        // The solver changes velocities as bodies collide, so the speed before impact is saved
        // here for Collision::relativeVelocity.
        bs->preStepVelocity = FromBt(rb.getLinearVelocity());
    }
    // Must come after the syncs and before the simulation, as this is where the swept path of each
    // trigger begins.
    w.RememberTriggerPlacements();
    w.inStep = true;
    // With 0 substeps Bullet takes a single step of exactly dt and neither saves up time nor
    // interpolates, so the placements read afterwards are the simulated ones.
    w.world.stepSimulation(dt, 0, dt);
    w.inStep = false;
    ++w.steps;
    ++w.placementEpoch;
    w.WriteTransformsOut();
    // Callbacks come last: they see transforms that are already written, and they run outside the
    // simulation.
    w.CollectAndDeliver();
}

void PhysicsWorld::SyncTransforms() {
    _impl->SyncTransformsIn();
    _impl->SyncStructure();
}

std::uint64_t PhysicsWorld::StepCount() const {
    return _impl->steps;
}

PhysicsWorld::PhysicsWorld(Scene& scene) : _impl(std::make_unique<Impl>(scene)) {
    // The hook captures this, so the destructor has to remove it or the scene would call into a
    // dead world.
    _impl->hook = scene.AddHook(FramePhase::FixedStep, [this] { Step(Time::FixedDeltaTime); });
}

PhysicsWorld::~PhysicsWorld() {
    _impl->scene.RemoveHook(_impl->hook);
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    const PairKey key = MakeKey(a, b);
    if (ignore == _impl->ignored.contains(key)) return;
    if (ignore)
        _impl->ignored.insert(key);
    else
        _impl->ignored.erase(key);
    // Drop cached contacts so the change applies from the next step.
    for (Collider* c : {&a, &b}) {
        ColliderState* cs = c->_state;
        if (!cs) continue;
        // A solid part of a body has no object of its own, so the body's contacts are dropped as a
        // whole; those still allowed form again in the next step. An object that is not in the
        // world has no broadphase handle and is skipped.
        btCollisionObject* o = cs->object ? cs->object.get() : (cs->body ? cs->body->rb.get() : nullptr);
        if (o && o->getBroadphaseHandle())
            _impl->world.getPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &_impl->dispatcher);
    }
}

bool PhysicsWorld::IsIgnoringCollision(const Collider& a, const Collider& b) const {
    return _impl->ignored.contains(MakeKey(a, b));
}

// ------------------------------------------------------------------------------------------ contacts

namespace {

// Whether a trigger may report the object: never itself, its own body or a body without shapes, and
// never two static parties.
bool TriggerMayTouch(const ColliderState* self, const btCollisionObject* o) {
    if (o == self->object.get()) return false;
    const Entry* e = EntryOf(o);
    if (!e) return false;
    if (e->kind == EntryKind::Body) {
        const auto* b = static_cast<const BodyState*>(e);
        return b != self->body && b->HasShapes();
    }
    const auto* other = static_cast<const ColliderState*>(e);
    // No body on either side means that both are fixed in place. A trigger on a body does meet
    // static colliders, and other triggers too.
    if (!self->body && !other->body) return false;
    if (self->body && other->body == self->body) return false;
    return true;
}

struct TriggerCallback final : btCollisionWorld::ContactResultCallback {
    const ColliderState* self;
    std::set<PairKey>& found;
    std::map<PairKey, std::pair<Collider*, Collider*>>& colliders;
    TriggerCallback(const ColliderState* s, std::set<PairKey>& f,
                    std::map<PairKey, std::pair<Collider*, Collider*>>& c)
        : self(s), found(f), colliders(c) {}

    // Replaces Bullet's group and mask test, which would keep a trigger from static colliders,
    // since both are added as static objects.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return TriggerMayTouch(self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet also reports points that are near but still apart; a positive distance is not an
        // overlap.
        if (cp.getDistance() > 0) return 0;
        // Bullet may hand over the two objects in either order, so the side that is not the
        // trigger is picked together with its own child index.
        const bool firstIsSelf = w0->getCollisionObject() == self->object.get();
        const btCollisionObject* o = firstIsSelf ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderState* other = ResolveHit(o, firstIsSelf ? i1 : i0);
        if (!other || other == self) return 0;
        if (!self->world->PairAllowed(self, other)) return 0;
        const PairKey key = MakeKey(*self->collider, *other->collider);
        // One overlap can produce many points, and two triggers each report the other; the set
        // keeps the pair once, so one event results.
        if (found.insert(key).second) colliders[key] = {self->collider, other->collider};
        return 0;
    }
};

// Everything a moving trigger's shape touched on its way through the last step, with the fraction
// of the step's motion at which it first touched (a trigger faster than its own size would
// otherwise pass thin walls and bodies between two overlap tests).
struct TriggerSweepCallback final : btCollisionWorld::ConvexResultCallback {
    const ColliderState* self;
    std::set<PairKey>& found;
    std::map<PairKey, std::pair<Collider*, Collider*>>& colliders;
    std::map<PairKey, float>& firstTouch;
    TriggerSweepCallback(const ColliderState* s, std::set<PairKey>& f,
                         std::map<PairKey, std::pair<Collider*, Collider*>>& c, std::map<PairKey, float>& t)
        : self(s), found(f), colliders(c), firstTouch(t) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return TriggerMayTouch(self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        // Hits on a compound carry the child's number here, and -1 stands for an object without
        // parts.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* other = ResolveHit(r.m_hitCollisionObject, child);
        if (!other || other == self || !self->world->PairAllowed(self, other)) return m_closestHitFraction;
        const PairKey key = MakeKey(*self->collider, *other->collider);
        if (found.insert(key).second) colliders[key] = {self->collider, other->collider};
        // A wide shape can hit the same collider several times, so the smallest fraction is kept
        // as the moment of first touch.
        auto [it, added] = firstTouch.emplace(key, r.m_hitFraction);
        if (!added) it->second = std::min(it->second, r.m_hitFraction);
        return m_closestHitFraction; // kept at 1: every hit along the path is reported
    }
};

// A trigger moved further than half its thinnest extent during the step.
bool MovedFast(const ColliderState& cs) {
    // The sweep works on convex shapes only, and the cast in CollectAndDeliver relies on this
    // check. For a box of 1 by 0.2 by 2 the limit is 0.1. Turning on the spot does not count as
    // movement.
    if (!cs.sweepValid || !cs.object || !cs.shape || !cs.shape->isConvex()) return false;
    btVector3 lo, hi;
    cs.shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 size = hi - lo;
    const float thinnest = std::min(size.x(), std::min(size.y(), size.z()));
    return (cs.object->getWorldTransform().getOrigin() - cs.sweepFrom.getOrigin()).length() > 0.5f * thinnest;
}

} // namespace

void PhysicsWorld::Impl::RememberTriggerPlacements() {
    for (auto& cs : colliders) {
        // Only triggers on a body are swept. One without a body is moved by scene code between
        // steps, so the simulation gives it no path.
        cs->sweepValid = cs->object && cs->kind == EntryKind::Trigger && cs->body;
        if (cs->sweepValid) cs->sweepFrom = cs->object->getWorldTransform();
    }
}

// Works in three stages: gather the contacts and overlaps of this step, compare them with the last
// step's sets, then deliver. Nothing is called back before the comparison is done, so handlers
// cannot disturb it.
void PhysicsWorld::Impl::CollectAndDeliver() {
    // Solid contacts of this step, per collider pair.
    std::map<PairKey, ContactAccum> contacts;
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(m);
        for (int p = 0; p < pm->getNumContacts(); ++p) {
            const btManifoldPoint& pt = pm->getContactPoint(p);
            // A gap of up to 0.001 still counts as touching. A wider gap counts only if the solver
            // pushed there, as with bodies that met and parted within the step.
            if (pt.getDistance() > 1e-3f && pt.getAppliedImpulse() <= 0) continue;
            ColliderState* a = ResolveHit(pm->getBody0(), pt.m_index0);
            ColliderState* b = ResolveHit(pm->getBody1(), pt.m_index1);
            if (!a || !b || a == b) continue;
            const PairKey key = MakeKey(*a->collider, *b->collider);
            // Bullet's order of the two bodies need not match the key, so normals and impulses are
            // turned to the key's first collider before they are summed over points and manifolds.
            const bool aFirst = key.first == a->collider->Id();
            ContactAccum& acc = contacts[key];
            acc.first = aFirst ? a->collider : b->collider;
            acc.second = aFirst ? b->collider : a->collider;
            // normalWorldOnB points from B towards A.
            const Vector3 towardsFirst = FromBt(pt.m_normalWorldOnB) * (aFirst ? 1.0f : -1.0f);
            acc.impulseOnFirst += towardsFirst * pt.getAppliedImpulse();
            acc.pointsForFirst.push_back(
                ContactPoint{FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                             towardsFirst, pt.getDistance()});
        }
    }
    // Trigger overlaps of this step.
    std::set<PairKey> overlapsNow;
    std::map<PairKey, std::pair<Collider*, Collider*>> overlapColliders;
    std::vector<ColliderState*> swept;
    for (auto& cs : colliders) {
        if (!cs->object || cs->kind != EntryKind::Trigger) continue;
        TriggerCallback cb(cs.get(), overlapsNow, overlapColliders);
        if (MovedFast(*cs) && !cs->fresh) {
            // The sweep below meets everything the path touched, the end placement included; only
            // what the trigger already overlapped before the step needs a look of its own.
            swept.push_back(cs.get());
            for (const PairKey& key : overlapping) {
                if (key.first != cs->collider->Id() && key.second != cs->collider->Id()) continue;
                Collider* other = ResolveCollider(key.first == cs->collider->Id() ? key.second : key.first);
                ColliderState* os = other ? other->State() : nullptr;
                // The other collider is either an object of its own or part of a body. For a body
                // the whole compound is tested, and other children found that way are overlaps
                // just as real.
                btCollisionObject* o = !os          ? nullptr
                                       : os->object ? os->object.get()
                                       : os->body   ? os->body->rb.get()
                                                    : nullptr;
                if (o) world.contactPairTest(cs->object.get(), o, cb);
            }
            continue;
        }
        world.contactTest(cs->object.get(), cb);
    }
    for (auto& cs : colliders)
        cs->fresh = false;
    std::map<PairKey, float> firstTouch;
    // Sweeps add to the same overlap set as the tests in place, so the code below treats fast and
    // slow triggers alike.
    for (ColliderState* cs : swept) {
        TriggerSweepCallback cb(cs, overlapsNow, overlapColliders, firstTouch);
        world.convexSweepTest(static_cast<const btConvexShape*>(cs->shape.get()), cs->sweepFrom,
                              cs->object->getWorldTransform(), cb, 0);
    }

    // Events name colliders by id, because an earlier handler may destroy one before its turn
    // comes.
    struct Event {
        ObjectId a, b;
        ContactAccum contact;
    };
    std::vector<Event> collisionEnters, collisionExits, triggerEnters, triggerExits;
    std::set<PairKey> touchingNow;
    for (auto& [key, acc] : contacts) {
        touchingNow.insert(key);
        if (!touching.contains(key)) collisionEnters.push_back({key.first, key.second, acc});
    }
    // An exit has no contact data: its Collision carries a zero impulse and an empty list of
    // points, while relativeVelocity is still filled in.
    for (const PairKey& key : touching)
        if (!touchingNow.contains(key)) collisionExits.push_back({key.first, key.second, {}});
    for (const PairKey& key : overlapsNow)
        if (!overlapping.contains(key)) triggerEnters.push_back({key.first, key.second, {}});
    for (const PairKey& key : overlapping)
        if (!overlapsNow.contains(key)) triggerExits.push_back({key.first, key.second, {}});
    // A fast trigger meets things in the order it reached them along its path.
    auto touchedAt = [&](const Event& e) {
        const auto it = firstTouch.find({e.a, e.b});
        // A pair found without a sweep counts as met at the end of the step. Fractions 0.7, none
        // and 0.2 are delivered as 0.2, 0.7, none, and ties keep the order of their keys.
        return it == firstTouch.end() ? 1.0f : it->second;
    };
    std::stable_sort(triggerEnters.begin(), triggerEnters.end(),
                     [&](const Event& x, const Event& y) { return touchedAt(x) < touchedAt(y); });
    // Stored before any handler runs: if a handler removes a collider, ForgetPairs then edits the
    // new sets and its work is not overwritten.
    touching = std::move(touchingNow);
    overlapping = std::move(overlapsNow);

    // The linear velocity before the step; a collider without a body counts as standing still.
    auto velocityOf = [](const Collider& c) {
        Rigidbody* r = c.AttachedRigidbody();
        return r && r->_state ? r->_state->preStepVelocity : Vector3(0);
    };
    auto deliverCollision = [&](const Event& e, bool enter) {
        Collider* first = ResolveCollider(e.a);
        Collider* second = ResolveCollider(e.b);
        if (!first || !second || !Live(*first) || !Live(*second)) return;
        // Builds the collision as one side sees it. With sign -1 an impulse of (0, 3, 0) on the
        // first becomes (0, -3, 0) for the second, and the normals flip with it.
        auto view = [&](Collider& self, Collider& other, float sign) {
            Collision c;
            c.collider = &other;
            c.rigidbody = other.AttachedRigidbody();
            c.gameObject = &PartyObject(other);
            c.impulse = e.contact.impulseOnFirst * sign;
            c.relativeVelocity = velocityOf(self) - velocityOf(other);
            for (ContactPoint p : e.contact.pointsForFirst) {
                p.normal *= sign;
                c.contacts.push_back(p);
            }
            DeliverTo(PartyObject(self), [&](Component& target) {
                if (enter)
                    target.OnCollisionEnter(c);
                else
                    target.OnCollisionExit(c);
            });
        };
        view(*first, *second, 1.0f);
        // Checked again because a handler on the first side may have destroyed either collider.
        if (Live(*first) && Live(*second)) view(*second, *first, -1.0f);
    };
    auto deliverTrigger = [&](const Event& e, bool enter) {
        Collider* first = ResolveCollider(e.a);
        Collider* second = ResolveCollider(e.b);
        if (!first || !second || !Live(*first) || !Live(*second)) return;
        auto tell = [&](Collider& self, Collider& other) {
            auto call = [&](Component& target) {
                if (enter)
                    target.OnTriggerEnter(other);
                else
                    target.OnTriggerExit(other);
            };
            // Unlike collisions, which go to the body's object alone, trigger events also reach
            // the collider's own object. The comparison keeps a collider that sits on the body's
            // object from being told twice.
            GameObject& own = self.gameObject();
            GameObject& party = PartyObject(self);
            DeliverTo(own, call);
            if (&party != &own) DeliverTo(party, call);
        };
        tell(*first, *second);
        if (Live(*first) && Live(*second)) tell(*second, *first);
    };
    // Enters go out before exits within each kind, and collisions before triggers, so a handler
    // that counts contacts does not drop to zero when one is swapped for another.
    for (const Event& e : collisionEnters)
        deliverCollision(e, true);
    for (const Event& e : collisionExits)
        deliverCollision(e, false);
    for (const Event& e : triggerEnters)
        deliverTrigger(e, true);
    for (const Event& e : triggerExits)
        deliverTrigger(e, false);
}

// ------------------------------------------------------------------------------------------ registry

void RegisterPhysicsComponents() {
    // The string is the name the registry files the type under, so it has to stay stable for
    // whatever looks a component up by name.
    ComponentRegistry::Register<Rigidbody>("Rigidbody");
    ComponentRegistry::Register<BoxCollider>("BoxCollider");
    ComponentRegistry::Register<SphereCollider>("SphereCollider");
    ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider");
    ComponentRegistry::Register<MeshCollider>("MeshCollider");
    ComponentRegistry::Register<FixedJoint>("FixedJoint");
    ComponentRegistry::Register<CharacterJoint>("CharacterJoint");
    ComponentRegistry::Register<PhysicsSettingsApplier>("PhysicsSettingsApplier");
}

} // namespace engine
