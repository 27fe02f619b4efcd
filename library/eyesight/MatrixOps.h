#pragma once
// engine::MultiplyPoint / engine::MultiplyVector for the per-ray loops (9,000+ rays a frame), four
// lanes at a time (the fourth unused): each lane sums the same products in the same order as the
// engine's matrix product, so the results are identical. Pure; any thread.
#include <cstring>

#include "platform/core/Math.h"

namespace TazuLabs::EyeSight::detail {

class ColumnProducts {
public:
    explicit ColumnProducts(const engine::Matrix4x4& m)
        : _c0(Lanes(m[0])), _c1(Lanes(m[1])), _c2(Lanes(m[2])), _c3(Lanes(m[3])), _c3Direction(_c3 * 0.0f) {}
    // m applied to p as a point.
    void Point(const engine::Vector3& p, engine::Vector3& out) const { Store(PointLanes(p), out); }
    // m applied to v as a direction.
    void Direction(const engine::Vector3& v, engine::Vector3& out) const { Store(DirectionLanes(v), out); }
    // The same, times `scale`.
    void ScaledDirection(const engine::Vector3& v, float scale, engine::Vector3& out) const {
        Store(DirectionLanes(v) * scale, out);
    }

private:
    using Vec4 = float __attribute__((vector_size(16)));
    static Vec4 Lanes(const engine::Vector4& column) {
        Vec4 lanes;
        std::memcpy(&lanes, &column, sizeof lanes);
        return lanes;
    }
    // Lane by lane: a float store lets the compiler keep the callers' array pointers in registers
    // (a byte copy might alias them) and skips a round trip through the stack.
    static void Store(const Vec4& lanes, engine::Vector3& out) {
        out.x = lanes[0];
        out.y = lanes[1];
        out.z = lanes[2];
    }
    Vec4 PointLanes(const engine::Vector3& p) const { return (_c0 * p.x + _c1 * p.y) + (_c2 * p.z + _c3); }
    Vec4 DirectionLanes(const engine::Vector3& v) const {
        return (_c0 * v.x + _c1 * v.y) + (_c2 * v.z + _c3Direction);
    }
    Vec4 _c0, _c1, _c2, _c3, _c3Direction;
};

} // namespace TazuLabs::EyeSight::detail
