/*
 * Provides scalar, angle, vector, quaternion and matrix helpers on top of glm. Angles are in
 * degrees and are converted to radians at the glm and standard library calls, except in the vector
 * RotateTowards, which takes radians. Larger operations build on smaller ones: the angle functions
 * reduce to DeltaAngle, and the vector Slerp goes through RotateTowards. Inputs without a
 * direction mostly yield zero, the identity or a linear move, which avoids dividing by zero.
 */
#include "platform/core/Math.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

// A negative maxDelta moves away from the target.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

// floor makes negatives wrap upwards: -30 with length 360 gives 330. The clamp absorbs rounding,
// so the result can equal length. length must be positive.
float Repeat(float t, float length) {
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Folds a wrap of twice the length: t = 4 with length 3 gives 3 - |4 - 3| = 2.
float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// The shortest signed turn, above -180 and up to 180: from 350 to 10 is 20, from 10 to 350 is -20.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// The result is not wrapped: halfway from 350 to 10 is 360.
float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    // Within reach it returns target itself, not current + delta, which may be a full turn off:
    // from 350 towards 10, a step of 30 gives 10 and a step of 5 gives 355.
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

namespace {
// Taylor approximation of exp(-x) used by the critically damped spring.
float DampFactor(float x) {
    return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}
} // namespace

// Moves a critically damped spring one step. The caller keeps velocity between calls, as it is the
// spring's only memory. A deltaTime of 0 gives a damp of 1.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float damp = DampFactor(omega * deltaTime);
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limiting the distance the spring sees limits its speed; target is then moved to match, and
    // originalTo keeps the real goal for the overshoot test.
    const float change = std::clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * damp;
    float output = target + (change + temp) * damp;
    // True when output has reached or passed the goal from either side. It then lands on the goal,
    // and velocity becomes 0.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : 0.0f;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float deltaTime) {
    // Moves the goal to within half a turn of current, so 350 towards 10 eases to 370.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

Vector3 SmoothDamp(const Vector3& current, const Vector3& targetIn, Vector3& velocity, float smoothTime,
                   float maxSpeed, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float damp = DampFactor(omega * deltaTime);
    const Vector3 originalTo = targetIn;
    // Limits the length of the whole vector rather than each axis, which keeps the direction of
    // travel.
    const Vector3 change = ClampMagnitude(current - targetIn, maxSpeed * smoothTime);
    const Vector3 target = current - change;
    const Vector3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * damp;
    Vector3 output = target + (change + temp) * damp;
    // A positive dot product means output lies beyond the goal as seen from the start.
    if (Dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : Vector3(0);
    }
    return output;
}

Vector3 Normalized(const Vector3& v) {
    const float m = Magnitude(v);
    return m > NormalizeEpsilon ? v / m : Vector3(0);
}

Vector2 Normalized(const Vector2& v) {
    const float m = Magnitude(v);
    return m > NormalizeEpsilon ? v / m : Vector2(0);
}

Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    const float sq = SqrMagnitude(v);
    // Comparing squares skips the root for short vectors and keeps the zero vector away from the
    // division.
    if (sq <= maxLength * maxLength) return v;
    return v / std::sqrt(sq) * maxLength;
}

Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
    const float sq = glm::dot(v, v);
    if (sq <= maxLength * maxLength) return v;
    return v / std::sqrt(sq) * maxLength;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * Clamp01(t);
}
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * t;
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    const Vector3 d = target - current;
    const float sq = SqrMagnitude(d);
    // The zero test prevents 0/0 when a negative step, which moves away, is used at the target.
    if (sq == 0.0f || (maxDistanceDelta >= 0 && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + d / std::sqrt(sq) * maxDistanceDelta;
}

Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
    const Vector2 d = target - current;
    const float sq = glm::dot(d, d);
    if (sq == 0.0f || (maxDistanceDelta >= 0 && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + d / std::sqrt(sq) * maxDistanceDelta;
}

float Angle(const Vector3& a, const Vector3& b) {
    const float denominator = std::sqrt(SqrMagnitude(a) * SqrMagnitude(b));
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos returns NaN.
    return std::acos(std::clamp(Dot(a, b) / denominator, -1.0f, 1.0f)) * Rad2Deg;
}

// The sign is that of the turn about axisIn: from X to Y is 90 about Z and -90 about -Z.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axisIn) {
    const float unsignedAngle = Angle(from, to);
    return Dot(axisIn, Cross(from, to)) < 0.0f ? -unsignedAngle : unsignedAngle;
}

float Angle(const Vector2& a, const Vector2& b) {
    const float denominator = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denominator < 1e-15f) return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / denominator, -1.0f, 1.0f)) * Rad2Deg;
}

float SignedAngle(const Vector2& from, const Vector2& to) {
    // The z part of the cross product: (1,0) to (0,1) gives +90.
    const float sign = (from.x * to.y - from.y * to.x) >= 0.0f ? 1.0f : -1.0f;
    return Angle(from, to) * sign;
}

// Dividing by the squared length lets onNormal have any length: (3,4,0) onto (2,0,0) is 6 / 4 * 2
// = 3 along x. A near-zero normal gives zero, so ProjectOnPlane then returns v unchanged.
Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    const float sq = SqrMagnitude(onNormal);
    if (sq < Epsilon) return Vector3(0);
    return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    return v - Project(v, planeNormal);
}

// normal must have unit length: (1,-1,0) off (0,1,0) gives (1,1,0).
Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
    return direction - 2.0f * Dot(normal, direction) * normal;
}

// Turns the direction by at most maxRadiansDelta and changes the length by at most
// maxMagnitudeDelta, each on its own.
Vector3 RotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                      float maxMagnitudeDelta) {
    const float currentLength = Magnitude(current);
    const float targetLength = Magnitude(target);
    if (currentLength <= NormalizeEpsilon || targetLength <= NormalizeEpsilon)
        return MoveTowards(current, target, maxMagnitudeDelta);
    const float angleRad = Angle(current, target) * Deg2Rad;
    const float length = MoveTowards(currentLength, targetLength, maxMagnitudeDelta);
    if (angleRad <= maxRadiansDelta) return Normalized(target) * length;
    Vector3 rotationAxis = Cross(current, target);
    // Opposite vectors have no cross product to turn about, so a perpendicular axis is picked.
    if (SqrMagnitude(rotationAxis) < 1e-12f)
        rotationAxis = Cross(current, std::fabs(current.y) < 0.99f ? axis::Up : axis::Right);
    const Quaternion q = glm::angleAxis(maxRadiansDelta, Normalized(rotationAxis));
    return Normalized(q * current) * length;
}

Vector3 Slerp(const Vector3& a, const Vector3& b, float t) {
    t = Clamp01(t);
    const float la = Magnitude(a), lb = Magnitude(b);
    const float length = la + (lb - la) * t;
    if (la <= NormalizeEpsilon || lb <= NormalizeEpsilon) return Lerp(a, b, t);
    const float angleRad = Angle(a, b) * Deg2Rad;
    // A magnitude step of 0 keeps length la, so dividing by la leaves a pure direction. Lengths 2
    // and 4 at t = 0.5 give length 3.
    return RotateTowards(a, b, angleRad * t, 0.0f) / la * length;
}

Quaternion Euler(const Vector3& d) {
    const Quaternion qx = glm::angleAxis(d.x * Deg2Rad, axis::Right);
    const Quaternion qy = glm::angleAxis(d.y * Deg2Rad, axis::Up);
    const Quaternion qz = glm::angleAxis(d.z * Deg2Rad, axis::Forward);
    // Applies z first, then x, then y; EulerAngles takes rotations apart in this same order.
    return qy * qx * qz;
}

namespace {
// fmod keeps the sign, so -90 becomes 270. A tiny negative plus 360 can round to 360, which the
// last test turns into 0.
float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
} // namespace

Vector3 EulerAngles(const Quaternion& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm indexes by column first; this reads row, then column.
    auto e = [&](int row, int col) { return m[col][row]; };
    const float sinX = std::clamp(-e(1, 2), -1.0f, 1.0f);
    float x = std::asin(sinX), y, z;
    // Near x = ±90 the cosine of x nears 0 and the entries used here for y and z vanish together.
    if (std::fabs(sinX) < 0.9999f) {
        y = std::atan2(e(0, 2), e(2, 2));
        z = std::atan2(e(1, 0), e(1, 1));
    } else { // gimbal lock: fold z into y
        y = std::atan2(-e(2, 0), e(0, 0));
        z = 0.0f;
    }
    return {Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg)};
}

Quaternion AngleAxis(float degrees, const Vector3& axisIn) {
    const Vector3 n = Normalized(axisIn);
    if (SqrMagnitude(n) == 0.0f) return QuaternionIdentity();
    return glm::angleAxis(degrees * Deg2Rad, n);
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = Normalized(from), b = Normalized(to);
    if (SqrMagnitude(a) == 0.0f || SqrMagnitude(b) == 0.0f) return QuaternionIdentity();
    const float d = Dot(a, b);
    if (d >= 1.0f - 1e-6f) return QuaternionIdentity();
    // For opposite directions both 1 + d and the cross product near 0, so it makes a half turn
    // about a perpendicular axis, built from Up when a lies along Right.
    if (d <= -1.0f + 1e-6f) {
        Vector3 ortho = Cross(axis::Right, a);
        if (SqrMagnitude(ortho) < 1e-6f) ortho = Cross(axis::Up, a);
        return glm::angleAxis(Pi, Normalized(ortho));
    }
    const Vector3 c = Cross(a, b);
    // 1 + cos and the cross product, normalized, form the half-angle quaternion: X to Y gives (1,
    // 0, 0, 1) / √2, which is 90 degrees about Z.
    return glm::normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = Normalized(forward);
    if (SqrMagnitude(f) == 0.0f) return QuaternionIdentity();
    Vector3 r = Cross(up, f);
    // With up parallel to forward there is no sideways axis, so up is ignored.
    if (SqrMagnitude(r) < 1e-12f) return FromToRotation(axis::Forward, f);
    r = glm::normalize(r);
    // Recomputing up makes the three axes perpendicular even when the given up is tilted.
    const Vector3 u = Cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion end = b;
    float cosTheta = glm::dot(a, b);
    // b and -b are the same rotation; flipping the sign takes the shorter arc.
    if (cosTheta < 0.0f) {
        end = -b;
        cosTheta = -cosTheta;
    }
    // Near-equal rotations would divide by a sine close to 0, so they blend linearly.
    if (cosTheta > 1.0f - 1e-6f)
        return glm::normalize(Quaternion(glm::mix(a.w, end.w, t), glm::mix(a.x, end.x, t),
                                         glm::mix(a.y, end.y, t), glm::mix(a.z, end.z, t)));
    const float angle = std::acos(cosTheta);
    return glm::normalize((std::sin((1.0f - t) * angle) * a + std::sin(t * angle) * end) / std::sin(angle));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

// Cheaper than Slerp, but the turning speed varies along the way.
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    const Quaternion end = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(a * (1.0f - t) + end * t);
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // The dot product is the cosine of half the angle, hence the doubling: 0.7071 gives 90
    // degrees. fabs treats q and -q as equal.
    const float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // Turns the step into a fraction of the arc: 30 of 90 degrees is t = 1/3.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Quaternion Inverse(const Quaternion& q) {
    return glm::inverse(q);
}
Quaternion NormalizedQ(const Quaternion& q) {
    return glm::normalize(q);
}

// Scaling the rotation's columns equals position * rotation * scale, so scale acts first, along
// local axes.
Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Matrix4x4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vector4(position, 1.0f);
    return m;
}

// w = 1 lets the translation act, and the result is not divided by w; MultiplyVector uses w = 0 to
// leave translation out.
Vector3 MultiplyPoint(const Matrix4x4& m, const Vector3& p) {
    return Vector3(m * Vector4(p, 1.0f));
}
Vector3 MultiplyVector(const Matrix4x4& m, const Vector3& v) {
    return Vector3(m * Vector4(v, 0.0f));
}

Color LerpUnclamped(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color Lerp(const Color& a, const Color& b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

} // namespace engine
