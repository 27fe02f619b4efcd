#pragma once
// Bounds: an axis-aligned box in world space given by centre and size (world units). Contains is
// inclusive of the faces; ClosestPoint clamps a point into the box. Pure value type.
#include <algorithm>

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
