#pragma once
// Bounds: an axis-aligned box in world space given by centre and size (world units). Contains is
// inclusive of the faces; ClosestPoint clamps a point into the box. Pure value type.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/core/Math.h"

struct Bounds {
    engine::Vector3 center{0};
    engine::Vector3 size{0};

    engine::Vector3 Extents() const { return size * 0.5f; }
    engine::Vector3 Min() const { return center - Extents(); }
    engine::Vector3 Max() const { return center + Extents(); }
    bool Contains(const engine::Vector3& p) const {
        const engine::Vector3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    engine::Vector3 ClosestPoint(const engine::Vector3& p) const {
        const engine::Vector3 lo = Min(), hi = Max();
        return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
    }
    // Where the ray origin + t * direction (direction need not be unit length; distances are in its
    // units) meets the box's surface. From outside: the entry, t >= 0. From inside: the exit, given
    // as -t (negative = the ray starts inside). False when the ray misses the box or leaves it behind
    // its origin, or the direction is zero.
    bool IntersectRay(const engine::Vector3& origin, const engine::Vector3& direction,
                      float& distance) const {
        const engine::Vector3 lo = Min(), hi = Max();
        float tNear = -std::numeric_limits<float>::infinity();
        float tFar = std::numeric_limits<float>::infinity();
        bool moves = false;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(direction[i]) < 1e-12f) {
                if (origin[i] < lo[i] || origin[i] > hi[i]) return false;
                continue;
            }
            moves = true;
            float t0 = (lo[i] - origin[i]) / direction[i];
            float t1 = (hi[i] - origin[i]) / direction[i];
            if (t0 > t1) std::swap(t0, t1);
            tNear = std::max(tNear, t0);
            tFar = std::min(tFar, t1);
        }
        if (!moves || tNear > tFar || tFar < 0) return false;
        distance = tNear >= 0 ? tNear : -tFar;
        return true;
    }
};

// A box whose bounds can be recomputed (world markers, the camera's ground footprint).
class IBoundsProvider {
public:
    virtual ~IBoundsProvider() = default;
    virtual const Bounds& GetBounds() const = 0;
    virtual void UpdateBounds() = 0;
};

// Changes a requested follow position (e.g. keeps it inside bounds).
class IPositionModifier {
public:
    virtual ~IPositionModifier() = default;
    virtual engine::Vector3 Modify(const engine::Vector3& position) = 0;
};
