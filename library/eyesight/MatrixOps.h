#pragma once
// Inline forms of engine::MultiplyPoint / engine::MultiplyVector for the per-ray loops (9,000+ rays a
// frame): the same products summed in the same order, so the results are identical. Pure; any thread.
#include "platform/core/Math.h"

namespace TazuLabs::EyeSight::detail {

inline engine::Vector3 ApplyToPoint(const engine::Matrix4x4& m, const engine::Vector3& p) {
    return engine::Vector3((m[0] * p.x + m[1] * p.y) + (m[2] * p.z + m[3]));
}

inline engine::Vector3 ApplyToDirection(const engine::Matrix4x4& m, const engine::Vector3& v) {
    return engine::Vector3((m[0] * v.x + m[1] * v.y) + (m[2] * v.z + m[3] * 0.0f));
}

} // namespace TazuLabs::EyeSight::detail
