#pragma once
// Inline forms of engine::MultiplyPoint / engine::MultiplyVector for the per-ray loops (9,000+ rays a
// frame): the same products summed in the same order, so the results are identical. Pure; any thread.
#include "platform/core/Math.h"

namespace TazuLabs::EyeSight::detail {

// Lane by lane, the fourth lane (unused) left out.
inline engine::Vector3 ApplyToPoint(const engine::Matrix4x4& m, const engine::Vector3& p) {
    return engine::Vector3((m[0].x * p.x + m[1].x * p.y) + (m[2].x * p.z + m[3].x),
                           (m[0].y * p.x + m[1].y * p.y) + (m[2].y * p.z + m[3].y),
                           (m[0].z * p.x + m[1].z * p.y) + (m[2].z * p.z + m[3].z));
}

inline engine::Vector3 ApplyToDirection(const engine::Matrix4x4& m, const engine::Vector3& v) {
    return engine::Vector3((m[0].x * v.x + m[1].x * v.y) + (m[2].x * v.z + m[3].x * 0.0f),
                           (m[0].y * v.x + m[1].y * v.y) + (m[2].y * v.z + m[3].y * 0.0f),
                           (m[0].z * v.x + m[1].z * v.y) + (m[2].z * v.z + m[3].z * 0.0f));
}

} // namespace TazuLabs::EyeSight::detail
