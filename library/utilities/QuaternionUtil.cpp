/*
 * Computes rotation steps and smoothed rotations from quaternion components. AngVelToDeriv and
 * DerivToAngVel convert between angular velocity and rate of change, and IntegrateRotation builds
 * on the first. SmoothDamp works on the four components, while SmoothDampQuaternion goes through
 * Euler angles and SmoothDampEuler. The smoothing functions keep their speed in an argument owned
 * by the caller, which must be passed back on the next frame.
 */
#include "library/utilities/QuaternionUtil.h"

#include <cmath>
#include <limits>

#include "platform/core/Time.h"

namespace QuaternionUtil {

namespace {
Quaternion Normalize4(const Quaternion& q) {
    const float length = std::sqrt(glm::dot(q, q));
    if (length <= 1e-5f) return Quaternion(0, 0, 0, 0);
    return Quaternion(q.w / length, q.x / length, q.y / length, q.z / length);
}
constexpr float NoSpeedLimit = std::numeric_limits<float>::infinity();
} // namespace

Quaternion ShortestRotation(Quaternion to, Quaternion from) {
    // q and -q are the same rotation, so the sign flip only changes which way round the result
    // turns.
    if (glm::dot(to, from) < 0) from = Multiply(from, -1);
    return to * engine::Inverse(from);
}

Quaternion Multiply(const Quaternion& q, float s) {
    return Quaternion(q.w * s, q.x * s, q.y * s, q.z * s);
}

Quaternion AngVelToDeriv(const Quaternion& current, const Vector3& angVel) {
    const Quaternion spin(0, angVel.x, angVel.y, angVel.z);
    return Multiply(spin * current, 0.5f);
}

Vector3 DerivToAngVel(const Quaternion& current, const Quaternion& deriv) {
    // Solves deriv = 0.5 * spin * current for spin, undoing AngVelToDeriv.
    const Quaternion r = Multiply(deriv * engine::Inverse(current), 2);
    return {r.x, r.y, r.z};
}

Quaternion IntegrateRotation(const Quaternion& rotation, const Vector3& angularVelocity, float deltaTime) {
    const Quaternion d = Multiply(AngVelToDeriv(rotation, angularVelocity), deltaTime);
    // The added step lengthens the quaternion: from identity, 1 rad/s about z for 0.1 s gives w 1
    // and z 0.05, length about 1.00125, so it is scaled back.
    return Normalize4(Quaternion(rotation.w + d.w, rotation.x + d.x, rotation.y + d.y, rotation.z + d.z));
}

Quaternion SmoothDamp(const Quaternion& rot, const Quaternion& target, Quaternion& deriv, float time) {
    const float dt = engine::Time::DeltaTime();
    if (dt <= 0) return rot;
    const float s = glm::dot(rot, target) > 0 ? 1.0f : -1.0f;
    Quaternion r;
    for (int k = 0; k < 4; ++k)
        r[k] = engine::SmoothDamp(rot[k], s * target[k], deriv[k], time, NoSpeedLimit, dt);
    r = Normalize4(r);
    // Normalising has shifted r, so deriv is recomputed from the change actually made and the next
    // frame continues from that.
    for (int k = 0; k < 4; ++k)
        deriv[k] = (r[k] - rot[k]) / dt;
    return r;
}

Vector3 SmoothDampEuler(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime) {
    const float dt = engine::Time::DeltaTime();
    Vector3 out;
    for (int k = 0; k < 3; ++k) {
        const float t = target[k] - current[k];
        // Wraps the difference into 0..360. From 350 to 10 it is -340, which becomes 20; from 10
        // to 350 it stays 340, which the next line turns into -20.
        float d = std::clamp(t - std::floor(t / 360.0f) * 360.0f, 0.0f, 360.0f);
        if (d > 180) d -= 360;
        out[k] = engine::SmoothDamp(current[k], current[k] + d, velocity[k], smoothTime, NoSpeedLimit, dt);
    }
    return out;
}

Quaternion SmoothDampQuaternion(const Quaternion& current, const Quaternion& target, Vector3& velocity,
                                float smoothTime) {
    const Vector3 euler =
        SmoothDampEuler(engine::EulerAngles(current), engine::EulerAngles(target), velocity, smoothTime);
    return engine::Euler(euler);
}

} // namespace QuaternionUtil

namespace DampingOscillation {
// At t = 0 this is cos(fi0); a positive bOver2M shrinks the swing as t grows.
float Calculate(float t, float bOver2M, float omega, float fi0) {
    return std::pow(2.71828f, -t * bOver2M) * std::cos(t * omega + fi0);
}
} // namespace DampingOscillation
