#pragma once
// Internal to platform/physics: the exact ray tests shared by the Bullet queries and the sight-ray
// scene, so both paths answer with the same arithmetic. Pure functions; any thread.
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/Physics.h"

namespace engine::physics_detail {

// Exact segment tests for the primitive shapes (Bullet's generic convex cast is several times
// slower). Segment o + t * d, t in [0, 1], in the shape's local space. A segment starting inside a
// shape does not hit it. Return false on a miss; t and the local normal on a hit.

inline bool RayBox(const btVector3& o, const btVector3& d, const btVector3& he, btScalar& t, btVector3& n) {
    btScalar tmin = 0, tmax = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (std::fabs(o[i]) > he[i]) return false;
            continue;
        }
        const btScalar inv = 1 / d[i];
        btScalar t1 = (-he[i] - o[i]) * inv, t2 = (he[i] - o[i]) * inv;
        btScalar s = -1;
        if (t1 > t2) std::swap(t1, t2), s = 1;
        if (t1 > tmin) tmin = t1, axis = i, sign = s;
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    if (axis < 0) return false; // started inside
    t = tmin;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

inline bool RaySphere(const btVector3& o, const btVector3& d, btScalar r, btScalar& t, btVector3& n) {
    const btScalar a = d.dot(d), b = o.dot(d), c = o.dot(o) - r * r;
    if (c <= 0 || b >= 0 || a <= 0) return false; // inside, or heading away
    const btScalar disc = b * b - a * c;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    if (t > 1) return false;
    n = (o + d * t) / r;
    return true;
}

inline bool RayCapsule(const btVector3& o, const btVector3& d, int up, btScalar half, btScalar r, btScalar& t,
                       btVector3& n) {
    // Inside: the origin is within r of the core segment.
    btVector3 core(0, 0, 0);
    core[up] = std::clamp(o[up], -half, half);
    const btVector3 away = o - core;
    if (away.length2() <= r * r) return false;
    // Outside a convex shape, a ray that does not head towards the nearest point of its core
    // never enters it (the common case of sight rays leaving their own body).
    if (away.dot(d) >= 0) return false;
    btScalar best = 2;
    btVector3 bestNormal;
    // Cylinder side: drop the axis component.
    btVector3 o2 = o, d2 = d;
    o2[up] = 0;
    d2[up] = 0;
    const btScalar a = d2.dot(d2), b = o2.dot(d2), c = o2.dot(o2) - r * r;
    if (a > btScalar(1e-12) && c > 0 && b < 0) {
        const btScalar disc = b * b - a * c;
        if (disc >= 0) {
            const btScalar tc = (-b - std::sqrt(disc)) / a;
            const btScalar h = o[up] + d[up] * tc;
            if (tc <= 1 && h >= -half && h <= half) best = tc, bestNormal = (o2 + d2 * tc) / r;
        }
    }
    for (btScalar end : {-half, half}) {
        btVector3 centre(0, 0, 0);
        centre[up] = end;
        btScalar ts;
        btVector3 ns;
        if (RaySphere(o - centre, d, r, ts, ns) && ts < best) {
            const btScalar h = o[up] + d[up] * ts;
            if ((end < 0 && h <= -half) || (end > 0 && h >= half)) best = ts, bestNormal = ns;
        }
    }
    if (best > 1) return false;
    t = best;
    n = bestNormal;
    return true;
}

// Unit direction and clamped length of a query ray; false when the ray can hit nothing (zero or
// non-finite direction, length at or below 0). An infinite or NaN length becomes MaxQueryDistance.
inline bool PrepareRay(const Vector3& direction, float& maxDistance, Vector3& unit) {
    unit = Normalized(direction);
    if (!std::isfinite(maxDistance)) maxDistance = MaxQueryDistance;
    maxDistance = std::min(maxDistance, MaxQueryDistance);
    return unit != Vector3(0) && maxDistance > 0 && std::isfinite(unit.x + unit.y + unit.z);
}

// A box, sphere or capsule with its parameters read once.
struct Primitive {
    int type = INVALID_SHAPE_PROXYTYPE; // Bullet's shape type
    btVector3 halfExtents{0, 0, 0};     // box
    btScalar radius = 0;                // sphere, capsule
    btScalar half = 0;                  // capsule: half the core segment
    int up = 1;                         // capsule axis
};

// The primitive a Bullet shape stands for; false for every other shape (triangle meshes).
inline bool ReadPrimitive(const btCollisionShape& shape, Primitive& p) {
    p.type = shape.getShapeType();
    if (p.type == BOX_SHAPE_PROXYTYPE) {
        p.halfExtents = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
    } else if (p.type == SPHERE_SHAPE_PROXYTYPE) {
        p.radius = static_cast<const btSphereShape&>(shape).getRadius();
    } else if (p.type == CAPSULE_SHAPE_PROXYTYPE) {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        p.up = capsule.getUpAxis();
        p.half = capsule.getHalfHeight();
        p.radius = capsule.getRadius();
    } else {
        return false;
    }
    return true;
}

// Segment o + t * d (shape-local space, t in [0, 1]) against the primitive: t and the local normal.
inline bool RayPrimitive(const Primitive& p, const btVector3& o, const btVector3& d, btScalar& t,
                         btVector3& n) {
    if (p.type == BOX_SHAPE_PROXYTYPE) return RayBox(o, d, p.halfExtents, t, n);
    if (p.type == SPHERE_SHAPE_PROXYTYPE) return RaySphere(o, d, p.radius, t, n);
    return RayCapsule(o, d, p.up, p.half, p.radius, t, n);
}

} // namespace engine::physics_detail
