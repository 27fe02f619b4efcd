// The physics components' own logic: fields, registration with the scene's physics world, and
// property access that reads or writes the Bullet body when it exists.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

namespace engine {

using namespace physics_detail;

namespace {
// The offset is scaled before it is turned: a centre of (0, 1, 0) under a scale of 2 lies 2 units
// from the origin along the object's own y axis.
Vector3 ShapeCenterWorld(const Collider& c) {
    const Transform& t = c.transform();
    return t.Position() + t.Rotation() * (c.Center() * t.LossyScale());
}

Vector3 ClosestOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    // By the Voronoi regions of the triangle (vertices, edges, face).
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    // Projections of the point on the two edges from a. When neither is positive, the point lies
    // behind corner a, which is then nearest; b and c are tested the same way below.
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vector3 bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // vc, vb and va are the unscaled weights of corners c, b and a. A weight that is not positive
    // puts the point on or beyond the edge opposite that corner.
    const float vc = d1 * d4 - d3 * d2;
    // With a (0,0,0), b (4,0,0), c (0,4,0) and the point (1,-2,0), d1 is 4, d3 is -12 and vc is
    // -128, so the answer lies 4/16 along ab, at (1,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // The point projects inside the face. In the same triangle, (1,1,5) gives va 128, vb 64 and vc
    // 64, hence a quarter of each edge and the result (1,1,0).
    const float denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}
} // namespace

// ------------------------------------------------------------------------------------------ Collider

Collider::~Collider() {
    // _world stays set after a disable, so the ignore entries are dropped even when the shape has
    // already been removed from the world.
    if (!_world) return;
    if (_state) _world->Internal().Remove(*this);
    _world->Internal().ForgetIgnores(*this);
}

void Collider::OnEnable() {
    // A collider that already has a state is registered, and must not be added twice.
    if (_state) return;
    _world = &scene().Service<PhysicsWorld>();
    _world->Internal().Add(*this);
}

void Collider::OnDisable() {
    if (_world && _state) _world->Internal().Remove(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (_isTrigger == trigger) return;
    _isTrigger = trigger;
    ShapeChanged();
}

void Collider::SetCenter(const Vector3& center) {
    _center = center;
    ShapeChanged();
}

// Only marks the collider for the next sync. Before it is registered there is nothing to mark, as
// the fields already hold the new values.
void Collider::ShapeChanged() {
    if (_world && _state) _world->Internal().MarkDirty(*this);
}

Rigidbody* Collider::AttachedRigidbody() const {
    // A state that is up to date already knows its body. Otherwise the walk goes up from this
    // object to the nearest rigid body; once the collider is registered, bodies without a state of
    // their own are passed over.
    if (_state && !_state->dirty) return _state->body ? _state->body->body : nullptr;
    // Not simulated yet (or waiting for the next sync): the body it will move with.
    for (const Transform* t = &transform(); t; t = t->Parent())
        if (auto* r = t->gameObject().GetComponent<Rigidbody>(); r && (r->State() || !_state)) return r;
    return nullptr;
}

void Collider::VisitFields(FieldVisitor& v) {
    v.Field("isTrigger", _isTrigger);
    v.Field("center", _center);
}

// Built from the triangles, so a sphere is measured by its box: a radius of 0.5 turned 45 degrees
// about y reaches about 0.71 along x. With no triangles, both corners are the object's position.
void Collider::GetWorldBounds(Vector3& min, Vector3& max) const {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    AppendWorldTriangles(vertices, indices);
    min = max = vertices.empty() ? transform().Position() : vertices[0];
    for (const Vector3& p : vertices) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
}

// Appends to whatever the caller has gathered, so new indices are shifted by the vertex count on
// entry. An invalid mesh adds nothing.
void Collider::AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    const Transform& t = transform();
    if (auto* mesh = dynamic_cast<const MeshCollider*>(this)) {
        if (!mesh->HasValidMesh()) return;
        const Matrix4x4 m = t.LocalToWorldMatrix();
        const int base = static_cast<int>(vertices.size());
        for (const Vector3& v : mesh->Vertices())
            vertices.push_back(MultiplyPoint(m, v + Center()));
        for (int i : mesh->Triangles())
            indices.push_back(base + i);
        return;
    }
    // Boxes exactly; spheres and capsules by their bounding box.
    const Vector3 he = glm::abs(LocalHalfExtents() * t.LossyScale());
    const Quaternion q = t.Rotation();
    const Vector3 c = ShapeCenterWorld(*this);
    const int base = static_cast<int>(vertices.size());
    // The bits of i choose the signs: corner 5 (binary 101) is +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner((i & 1) ? he.x : -he.x, (i & 2) ? he.y : -he.y, (i & 4) ? he.z : -he.z);
        vertices.push_back(c + q * corner);
    }
    // Corners go round the edge of a face, so splitting along the first and third gives two
    // triangles that cover it without overlap.
    static constexpr int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : faces) {
        for (const auto& tri : {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
            const Vector3 a = vertices[static_cast<std::size_t>(base + tri[0])];
            const Vector3 b = vertices[static_cast<std::size_t>(base + tri[1])];
            const Vector3 d = vertices[static_cast<std::size_t>(base + tri[2])];
            // Compares the triangle's normal with the direction from the box centre to the
            // triangle's middle; when they oppose, the last two indices are swapped so that the
            // face points outward.
            const bool outward = Dot(Cross(b - a, d - a), (a + b + d) / 3.0f - c) >= 0;
            indices.push_back(base + tri[0]);
            indices.push_back(base + (outward ? tri[1] : tri[2]));
            indices.push_back(base + (outward ? tri[2] : tri[1]));
        }
    }
}

// For the simple shapes the point is moved into a frame centred on the shape and without its
// rotation, but still in world lengths, so the scale goes into the extents and distances stay
// true.
Vector3 Collider::ClosestPoint(const Vector3& point) const {
    const Transform& t = transform();
    const Vector3 scale = glm::abs(t.LossyScale());
    const Quaternion q = t.Rotation();
    const Vector3 c = ShapeCenterWorld(*this);
    const Vector3 local = Inverse(q) * (point - c);
    if (auto* box = dynamic_cast<const BoxCollider*>(this)) {
        const Vector3 he = glm::abs(box->Size()) * 0.5f * scale;
        // Clamping leaves an inside point as it is and pulls an outside one to the surface: for
        // half extents of 1, (3, 0.5, 0) becomes (1, 0.5, 0).
        return c + q * glm::clamp(local, -he, he);
    }
    if (auto* sphere = dynamic_cast<const SphereCollider*>(this)) {
        const float r = std::fabs(sphere->Radius()) * std::max(scale.x, std::max(scale.y, scale.z));
        const float d = Magnitude(local);
        // The first case also takes a point at the centre, so d is never zero in the division.
        // With r 0.5 and d 2 the offset shrinks to a quarter.
        return d <= r ? point : c + q * (local * (r / d));
    }
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(this)) {
        const int axis = std::clamp(capsule->Direction(), 0, 2);
        // The radius follows the larger scale of the two axes across the capsule; the scale along
        // it affects only the length.
        float across = 0;
        for (int i = 0; i < 3; ++i)
            if (i != axis) across = std::max(across, scale[i]);
        const float r = std::fabs(capsule->Radius()) * across;
        // Half the length of the inner segment between the cap centres: height 2 and radius 0.5
        // give 0.5. If the height is less than the diameter it is 0, and the capsule acts as a
        // sphere.
        const float half = std::max(0.0f, std::fabs(capsule->Height()) * scale[axis] * 0.5f - r);
        Vector3 onSegment(0);
        // Once the nearest point on the segment is known, the rest is the sphere case around that
        // point.
        onSegment[axis] = std::clamp(local[axis], -half, half);
        const Vector3 off = local - onSegment;
        const float d = Magnitude(off);
        return d <= r ? point : c + q * (onSegment + off * (r / d));
    }
    // Mesh: nearest point over the surface triangles.
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    AppendWorldTriangles(vertices, indices);
    // Stays the answer when the mesh yields no triangles.
    Vector3 best = point;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Vector3 p = ClosestOnTriangle(point, vertices[static_cast<std::size_t>(indices[i])],
                                            vertices[static_cast<std::size_t>(indices[i + 1])],
                                            vertices[static_cast<std::size_t>(indices[i + 2])]);
        // Squared distances order the candidates just as well, without a square root.
        const float d = SqrMagnitude(p - point);
        if (d < bestDistance) bestDistance = d, best = p;
    }
    return best;
}

void BoxCollider::SetSize(const Vector3& size) {
    _size = size;
    ShapeChanged();
}
void BoxCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("size", _size);
}

void SphereCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}
void SphereCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("radius", _radius);
}

void CapsuleCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float height) {
    _height = height;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
    _direction = std::clamp(axis, 0, 2);
    ShapeChanged();
}
Vector3 CapsuleCollider::LocalHalfExtents() const {
    Vector3 he(_radius);
    // The cylinder never makes the shape shorter than its caps: radius 0.5 with height 0.6 still
    // gives 0.5. The direction is clamped because VisitFields stores it unchecked.
    he[std::clamp(_direction, 0, 2)] = std::max(_radius, _height * 0.5f);
    return he;
}
void CapsuleCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("radius", _radius);
    v.Field("height", _height);
    v.Field("direction", _direction);
}

// An empty mesh passes: zero is a multiple of three and there is no index to fail.
bool MeshCollider::HasValidMesh() const {
    if (_triangles.size() % 3 != 0) return false;
    return std::all_of(_triangles.begin(), _triangles.end(),
                       [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < _vertices.size(); });
}
void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
    _vertices = std::move(vertices);
    _triangles = std::move(triangles);
    // Checked after the move, because the parameters no longer hold the data; the message takes
    // its counts before the arrays are cleared.
    if (!HasValidMesh()) {
        Log::Error("MeshCollider on '" + gameObject().Name() + "': malformed mesh (" +
                   std::to_string(_triangles.size()) + " indices over " + std::to_string(_vertices.size()) +
                   " vertices); the collider is left empty");
        _vertices.clear();
        _triangles.clear();
    }
    ShapeChanged();
}
// The box is symmetric about the local origin, not fitted to the mesh: vertices from x = 1 to x =
// 3 give a half extent of 3.
Vector3 MeshCollider::LocalHalfExtents() const {
    Vector3 he(0);
    for (const Vector3& p : _vertices)
        he = glm::max(he, glm::abs(p));
    return he;
}
void MeshCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("vertices", _vertices);
    v.Field("triangles", _triangles);
}

// ------------------------------------------------------------------------------------------ Rigidbody

Rigidbody::~Rigidbody() {
    if (_world && _state) _world->Internal().Remove(*this);
}

// Velocities set before there was a Bullet body were kept in the fields, and are handed over once
// Add has created the state.
void Rigidbody::OnEnable() {
    if (_state) return;
    _world = &scene().Service<PhysicsWorld>();
    _world->Internal().Add(*this);
    _state->rb->setLinearVelocity(ToBt(_velocity));
    _state->rb->setAngularVelocity(ToBt(_angularVelocity));
}

void Rigidbody::OnDisable() {
    if (_world && _state) _world->Internal().Remove(*this);
}

void Rigidbody::PropertiesChanged() {
    if (_world && _state) _world->Internal().MarkDirty(*this);
}

void Rigidbody::SetMass(float mass) {
    // The comparison is false for NaN as well, so NaN, zero and negative masses all become
    // MinimumMass.
    _mass = mass > 0 ? std::max(mass, MinimumMass) : MinimumMass;
    PropertiesChanged();
}
void Rigidbody::SetDrag(float drag) {
    _drag = std::max(0.0f, drag);
}
void Rigidbody::SetAngularDrag(float drag) {
    _angularDrag = std::max(0.0f, drag);
}
void Rigidbody::SetUseGravity(bool use) {
    _useGravity = use;
    PropertiesChanged();
}
void Rigidbody::SetIsKinematic(bool kinematic) {
    if (_isKinematic == kinematic) return;
    _isKinematic = kinematic;
    PropertiesChanged();
}
void Rigidbody::SetCollisionDetection(CollisionDetectionMode mode) {
    _collisionDetection = mode;
    PropertiesChanged();
}
void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    _constraints = constraints;
    PropertiesChanged();
}

// While a Bullet body exists it holds the true velocity; the field serves only when there is none.
Vector3 Rigidbody::Velocity() const {
    return _state ? FromBt(_state->rb->getLinearVelocity()) : _velocity;
}
void Rigidbody::SetVelocity(const Vector3& velocity) {
    if (!_state) {
        _velocity = velocity;
        return;
    }
    if (_isKinematic) return;
    // The linear factor scales the velocity per axis: with a factor of (1, 0, 1), a velocity of
    // (2, 3, 4) is set as (2, 0, 4).
    _state->rb->setLinearVelocity(ToBt(velocity) * _state->rb->getLinearFactor());
}
Vector3 Rigidbody::AngularVelocity() const {
    return _state ? FromBt(_state->rb->getAngularVelocity()) : _angularVelocity;
}
void Rigidbody::SetAngularVelocity(const Vector3& velocity) {
    if (!_state) {
        _angularVelocity = velocity;
        return;
    }
    if (_isKinematic) return;
    _state->rb->setAngularVelocity(ToBt(velocity) * _state->rb->getAngularFactor());
}

Vector3 Rigidbody::Position() const {
    return transform().Position();
}
Quaternion Rigidbody::Rotation() const {
    return transform().Rotation();
}
// The transform is written first and its version read last, so that the state records this change
// as one the body already has. SetRotation keeps the same order.
void Rigidbody::SetPosition(const Vector3& position) {
    transform().SetPosition(position);
    if (_state) {
        _world->Internal().TeleportBody(*_state, position, transform().Rotation());
        _state->version = transform().HierarchyVersion();
    }
}
void Rigidbody::SetRotation(const Quaternion& rotation) {
    transform().SetRotation(rotation);
    if (_state) {
        _world->Internal().TeleportBody(*_state, transform().Position(), transform().Rotation());
        _state->version = transform().HierarchyVersion();
    }
}
// With a body this only records a request, and a later call before it is used replaces it. Without
// one, the transform moves at once.
void Rigidbody::MovePosition(const Vector3& position) {
    if (!_state) {
        transform().SetPosition(position);
        return;
    }
    _state->hasMove = true;
    _state->movePosition = position;
}
void Rigidbody::MoveRotation(const Quaternion& rotation) {
    if (!_state) {
        transform().SetRotation(rotation);
        return;
    }
    _state->hasTurn = true;
    _state->moveRotation = NormalizedQ(rotation);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (_isKinematic) return;
    if (!_state) {
        // Without a body, changes that do not depend on time add to the stored velocity: an
        // impulse of 10 on mass 2 adds 5. Force and Acceleration need a time step to act over and
        // are dropped.
        if (mode == ForceMode::VelocityChange)
            _velocity += force;
        else if (mode == ForceMode::Impulse)
            _velocity += force / std::max(_mass, MinimumMass);
        return;
    }
    btRigidBody& rb = *_state->rb;
    const float mass = std::max(_mass, MinimumMass);
    switch (mode) {
    case ForceMode::Force:
        rb.applyCentralForce(ToBt(force));
        break;
    case ForceMode::Acceleration:
        // Bullet divides a force by the mass, so multiplying first cancels it: an acceleration of
        // 3 on mass 2 is applied as a force of 6.
        rb.applyCentralForce(ToBt(force * mass));
        break;
    case ForceMode::Impulse:
        rb.applyCentralImpulse(ToBt(force));
        break;
    case ForceMode::VelocityChange:
        // Writes the velocity directly, so the mass plays no part; the factor has to be applied by
        // hand here.
        rb.setLinearVelocity(rb.getLinearVelocity() + ToBt(force) * rb.getLinearFactor());
        break;
    }
}

// Unlike AddForce, this stores nothing for later: without a Bullet body the torque is dropped in
// every mode.
void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (_isKinematic || !_state) return;
    btRigidBody& rb = *_state->rb;
    const btMatrix3x3& inverseInertia = rb.getInvInertiaTensorWorld();
    switch (mode) {
    case ForceMode::Force:
        rb.applyTorque(ToBt(torque));
        break;
    case ForceMode::Acceleration:
        // Inverting the inverse tensor gives the world inertia, which cancels Bullet's own
        // division by it, so the torque acts as an angular acceleration whatever the body's shape.
        rb.applyTorque(inverseInertia.inverse() * ToBt(torque));
        break;
    case ForceMode::Impulse:
        rb.applyTorqueImpulse(ToBt(torque));
        break;
    case ForceMode::VelocityChange:
        rb.setAngularVelocity(rb.getAngularVelocity() + ToBt(torque) * rb.getAngularFactor());
        break;
    }
}

void Rigidbody::VisitFields(FieldVisitor& v) {
    v.Field("mass", _mass);
    v.Field("drag", _drag);
    v.Field("angularDrag", _angularDrag);
    v.Field("useGravity", _useGravity);
    v.Field("isKinematic", _isKinematic);
    v.Field("collisionDetection", _collisionDetection);
    // The flags are visited as a plain integer, and the mask then drops bits outside FreezeAll.
    int constraints = static_cast<int>(_constraints);
    v.Field("constraints", constraints);
    _constraints =
        static_cast<RigidbodyConstraints>(constraints & static_cast<int>(RigidbodyConstraints::FreezeAll));
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(_mass > 0)) _mass = MinimumMass;
}

// ------------------------------------------------------------------------------------------ Joint

Joint::~Joint() {
    if (_world && _state) _world->Internal().Remove(*this);
}

void Joint::OnEnable() {
    // CharacterJoint::OnEnable calls this and then captures the rest pose, which needs the state
    // that registration gives.
    if (_state) return;
    _world = &scene().Service<PhysicsWorld>();
    _world->Internal().Add(*this);
}

void Joint::OnDisable() {
    if (_world && _state) _world->Internal().Remove(*this);
}

void Joint::Changed() {
    if (_world && _state) _world->Internal().MarkDirty(*this);
}

// The extra argument tells the world that only the shape changed (kind, axes or limits), so the
// rest pose is kept; Changed() is for edits to the connected body, the anchors and the collision
// setting.
void Joint::Reshaped() {
    if (_world && _state) _world->Internal().MarkDirty(*this, true);
}

// Configures the joint at once from where the bodies are now, without waiting for the next sync,
// by which time they could have moved. It does nothing before registration.
void Joint::CaptureRestPose() {
    if (_world && _state) _world->Internal().ConfigureJoint(*_state);
}

Rigidbody* Joint::ConnectedBody() const {
    return _connectedBody.Get();
}

// Kept as a handle, which ConnectedBody() resolves on each call; a null body is stored the same
// way.
void Joint::SetConnectedBody(Rigidbody* body) {
    _connectedBody = Handle<Rigidbody>(body);
    Changed();
}
void Joint::SetAnchor(const Vector3& anchor) {
    _anchor = anchor;
    Changed();
}
void Joint::SetConnectedAnchor(const Vector3& anchor) {
    _connectedAnchor = anchor;
    Changed();
}
void Joint::SetAutoConfigureConnectedAnchor(bool automatic) {
    _autoConfigure = automatic;
    Changed();
}
void Joint::SetEnableCollision(bool enable) {
    _enableCollision = enable;
    Changed();
}

// Writes the fields directly without marking the joint as changed, unlike the setters.
void Joint::VisitFields(FieldVisitor& v) {
    v.Field("connectedBody", _connectedBody);
    v.Field("anchor", _anchor);
    v.Field("connectedAnchor", _connectedAnchor);
    v.Field("autoConfigureConnectedAnchor", _autoConfigure);
    v.Field("enableCollision", _enableCollision);
}

} // namespace engine
