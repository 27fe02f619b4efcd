#pragma once
// Rotation maths on quaternions (Hamilton products; Inverse is the quaternion inverse) and two
// interpolation formulas. Pure except the SmoothDamp forms, which read this frame's scaled time step
// (frame thread only).
#include "platform/core/Math.h"

namespace QuaternionUtil {

using engine::Quaternion;
using engine::Vector3;

// to x Inverse(from), with from negated first when dot(to, from) < 0 (the shorter way).
Quaternion ShortestRotation(Quaternion to, Quaternion from);
Quaternion Multiply(const Quaternion& input, float scalar);
// 0.5 x (S x current), S = (angVel, 0).
Quaternion AngVelToDeriv(const Quaternion& current, const Vector3& angVel);
// x, y, z of 2 x (deriv x Inverse(current)).
Vector3 DerivToAngVel(const Quaternion& current, const Quaternion& deriv);
// rotation + AngVelToDeriv(rotation, angularVelocity) x deltaTime, normalised as a 4-vector (the zero
// quaternion when its length is 1e-5 or less). Angular velocity in radians per second.
Quaternion IntegrateRotation(const Quaternion& rotation, const Vector3& angularVelocity, float deltaTime);
// Critically damped smoothing of each component towards target (sign-matched), normalised; deriv is
// the per-second change and is updated. With a zero time step (paused game) nothing moves and deriv is
// kept (instead of dividing by zero).
Quaternion SmoothDamp(const Quaternion& rot, const Quaternion& target, Quaternion& deriv, float time);
// Per-axis smoothing of Euler angles (degrees) along the shorter way round.
Vector3 SmoothDampEuler(const Vector3& current, const Vector3& target, Vector3& currentVelocity,
                        float smoothTime);
Quaternion SmoothDampQuaternion(const Quaternion& current, const Quaternion& target, Vector3& currentVelocity,
                                float smoothTime);

} // namespace QuaternionUtil

namespace QuadraticLerp {
// Bilinear interpolation over the quadrilateral a-b-c-d, u and v clamped to 0..1:
// P = a + (b - a) u, Q = d + (c - d) u, result = P + (Q - P) v.
template <class T> T Lerp(const T& a, const T& b, const T& c, const T& d, float u, float v) {
    u = engine::Clamp01(u);
    v = engine::Clamp01(v);
    const T p = a + (b - a) * u;
    const T q = d + (c - d) * u;
    return p + (q - p) * v;
}
} // namespace QuadraticLerp

namespace DampingOscillation {
// 2.71828^(-t * bOver2M) * cos(t * omega + fi0).
float Calculate(float t, float bOver2M, float omega, float fi0);
} // namespace DampingOscillation
