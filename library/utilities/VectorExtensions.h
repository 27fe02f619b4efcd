/*
 * Builds the single-axis edits on a few general functions. The named Set and Add forms pass an
 * empty optional for each axis they leave alone, and the clamps share detail::ClampComponent. The
 * editing functions return the reference they were given, so calls can be nested on one vector,
 * and a temporary cannot be passed to them. The Get and To forms build a new vector and leave the
 * source unchanged.
 */
#pragma once
// Small vector edits: copies with a component zeroed, setting, adding and clamping single components
// in place (the Set, Add and Clamp forms change the vector given and return it). Pure; thread-safe.
#include <limits>
#include <optional>

#include "platform/core/Math.h"

namespace VectorExtensions {

using engine::Vector2;
using engine::Vector3;
using Opt = std::optional<float>;

inline Vector3 GetXY(const Vector3& v) {
    return {v.x, v.y, 0};
}
inline Vector3 GetXZ(const Vector3& v) {
    return {v.x, 0, v.z};
}
inline Vector3 GetYZ(const Vector3& v) {
    return {0, v.y, v.z};
}
// The 2D y becomes the 3D z, so (3, 4) gives (3, 0, 4); xzVector2 goes the other way and drops the
// height.
inline Vector3 ToXZ(const Vector2& v) {
    return {v.x, 0, v.y};
}
inline Vector2 xzVector2(const Vector3& v) {
    return {v.x, v.z};
}

// Replaces each component whose value is present.
inline Vector3& Set(Vector3& v, Opt x = {}, Opt y = {}, Opt z = {}) {
    // This tests whether a value is present, not whether it is non-zero, so passing 0 does write
    // 0.
    if (x) v.x = *x;
    if (y) v.y = *y;
    if (z) v.z = *z;
    return v;
}
inline Vector2& Set(Vector2& v, Opt x = {}, Opt y = {}) {
    if (x) v.x = *x;
    if (y) v.y = *y;
    return v;
}
inline Vector3& SetX(Vector3& v, float x) {
    return Set(v, x);
}
// The empty braces become an absent x, which Set skips; a plain 0 there would overwrite v.x.
inline Vector3& SetY(Vector3& v, float y) {
    return Set(v, {}, y);
}
inline Vector3& SetZ(Vector3& v, float z) {
    return Set(v, {}, {}, z);
}
inline Vector3& SetXY(Vector3& v, float x, float y) {
    return Set(v, x, y);
}
inline Vector3& SetXZ(Vector3& v, float x, float z) {
    return Set(v, x, {}, z);
}
inline Vector3& SetYZ(Vector3& v, float y, float z) {
    return Set(v, {}, y, z);
}
inline Vector2& SetX(Vector2& v, float x) {
    return Set(v, x);
}
inline Vector2& SetY(Vector2& v, float y) {
    return Set(v, {}, y);
}

// Adds each present value to its component.
inline Vector3& Add(Vector3& v, Opt x = {}, Opt y = {}, Opt z = {}) {
    // Here an absent value and 0 have the same effect, unlike in Set.
    if (x) v.x += *x;
    if (y) v.y += *y;
    if (z) v.z += *z;
    return v;
}
inline Vector2& Add(Vector2& v, Opt x = {}, Opt y = {}) {
    if (x) v.x += *x;
    if (y) v.y += *y;
    return v;
}
inline Vector3& AddX(Vector3& v, float x) {
    return Add(v, x);
}
inline Vector3& AddY(Vector3& v, float y) {
    return Add(v, {}, y);
}
inline Vector3& AddZ(Vector3& v, float z) {
    return Add(v, {}, {}, z);
}
inline Vector3& AddXY(Vector3& v, float x, float y) {
    return Add(v, x, y);
}
inline Vector3& AddXZ(Vector3& v, float x, float z) {
    return Add(v, x, {}, z);
}
inline Vector3& AddYZ(Vector3& v, float y, float z) {
    return Add(v, {}, y, z);
}
inline Vector2& AddX(Vector2& v, float x) {
    return Add(v, x);
}
inline Vector2& AddY(Vector2& v, float y) {
    return Add(v, {}, y);
}

namespace detail {
// Expects min <= max. The lower bound is tested first, so with min 5 and max 1 a value of 3 gives
// 5 while 7 gives 1. A NaN value fails both comparisons and comes back unchanged.
inline float ClampComponent(float value, Opt min, Opt max) {
    const float lo = min.value_or(-std::numeric_limits<float>::infinity());
    const float hi = max.value_or(std::numeric_limits<float>::infinity());
    return value < lo ? lo : value > hi ? hi : value;
}
} // namespace detail

// Clamps one component to [min, max]; an absent min counts as -infinity, an absent max as +infinity.
inline Vector3& ClampX(Vector3& v, Opt min = {}, Opt max = {}) {
    v.x = detail::ClampComponent(v.x, min, max);
    return v;
}
inline Vector3& ClampY(Vector3& v, Opt min = {}, Opt max = {}) {
    v.y = detail::ClampComponent(v.y, min, max);
    return v;
}
inline Vector3& ClampZ(Vector3& v, Opt min = {}, Opt max = {}) {
    v.z = detail::ClampComponent(v.z, min, max);
    return v;
}
inline Vector2& ClampX(Vector2& v, Opt min = {}, Opt max = {}) {
    v.x = detail::ClampComponent(v.x, min, max);
    return v;
}
inline Vector2& ClampY(Vector2& v, Opt min = {}, Opt max = {}) {
    v.y = detail::ClampComponent(v.y, min, max);
    return v;
}
// Limits come in min, max pairs per axis, so Clamp(v, 0, 10) restricts only x, and bounding y
// alone needs {} for the first two. The axes are independent, so their order does not affect the
// result.
inline Vector3& Clamp(Vector3& v, Opt minX = {}, Opt maxX = {}, Opt minY = {}, Opt maxY = {}, Opt minZ = {},
                      Opt maxZ = {}) {
    ClampX(v, minX, maxX);
    ClampY(v, minY, maxY);
    return ClampZ(v, minZ, maxZ);
}
inline Vector2& Clamp(Vector2& v, Opt minX = {}, Opt maxX = {}, Opt minY = {}, Opt maxY = {}) {
    ClampX(v, minX, maxX);
    return ClampY(v, minY, maxY);
}

} // namespace VectorExtensions
