/*
 * Builds ready-made tweens for transforms and plain floats. Most shortcuts pass the scene's
 * TweenManager a getter and a setter that work through a captured Transform pointer, then register
 * that transform as the target. Turning towards a point has its own operations type, because its
 * end rotation can only be computed once the tween starts.
 */
#include "platform/tween/Shortcuts.h"

#include "platform/scene/GameObject.h"

namespace engine {

namespace {

// Rotation towards a point fixed when the tween starts.
struct LookAtOps final : detail::ValueOps<Quaternion> {
    Transform* transform;
    Vector3 point, up;
    LookAtOps(Transform* t, const Vector3& p, const Vector3& u) : transform(t), point(p), up(u) {}
    // Unless s.fixed is set, the end rotation is computed from where the transform stands now, so
    // movement between creation and start is taken into account. If the point practically
    // coincides with the position there is no direction to look along, and the current rotation
    // becomes the end.
    float Start(const detail::TweenStart& s) override {
        const Quaternion from = transform->Rotation();
        if (!s.fixed) {
            const Vector3 direction = point - transform->Position();
            end = Magnitude(direction) > NormalizeEpsilon ? LookRotation(direction, up) : from;
        }
        return Begin(from, {false, s.fixed});
    }
    void Apply(float p, bool snapping) override { transform->SetRotation(At(p, snapping)); }
};

} // namespace

TweenManager& TweensOf(const Transform& transform) {
    return TweenManager::Of(transform.gameObject().scene());
}

Tween TweenMove(Transform& transform, const Vector3& worldEnd, float duration) {
    Transform* t = &transform;
    return TweensOf(transform)
        .To([t] { return t->Position(); }, [t](const Vector3& v) { t->SetPosition(v); }, worldEnd, duration)
        .SetTarget(t);
}

Tween TweenMoveLocal(Transform& transform, const Vector3& localEnd, float duration) {
    Transform* t = &transform;
    return TweensOf(transform)
        .To([t] { return t->LocalPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); }, localEnd,
            duration)
        .SetTarget(t);
}

Tween TweenMoveAxis(Transform& transform, int axisIndex, float worldEnd, float duration) {
    Transform* t = &transform;
    // Out-of-range indices are clamped, not rejected: -1 animates x and 5 animates z.
    const int k = std::clamp(axisIndex, 0, 2);
    return TweensOf(transform)
        .To([t, k] { return t->Position()[k]; },
            [t, k](float v) {
                // The position is read again on every update, so the other two axes keep whatever
                // other tweens or code have set, and tweens on different axes can run side by
                // side.
                Vector3 p = t->Position();
                p[k] = v;
                t->SetPosition(p);
            },
            worldEnd, duration)
        .SetTarget(t);
}

Tween TweenRotate(Transform& transform, const Quaternion& worldEnd, float duration) {
    Transform* t = &transform;
    return TweensOf(transform)
        .To([t] { return t->Rotation(); }, [t](const Quaternion& q) { t->SetRotation(q); }, worldEnd,
            duration)
        .SetTarget(t);
}

// Works relative to the parent, so the object still follows a turning parent while it runs;
// TweenRotate instead writes a world rotation on each update.
Tween TweenRotateLocal(Transform& transform, const Quaternion& localEnd, float duration) {
    Transform* t = &transform;
    return TweensOf(transform)
        .To([t] { return t->LocalRotation(); }, [t](const Quaternion& q) { t->SetLocalRotation(q); },
            localEnd, duration)
        .SetTarget(t);
}

Tween TweenLookAt(Transform& transform, const Vector3& worldPoint, float duration, const Vector3& up) {
    return TweensOf(transform).Create<LookAtOps>(duration, &transform, worldPoint, up).SetTarget(&transform);
}

Tween TweenScale(Transform& transform, const Vector3& localEnd, float duration) {
    Transform* t = &transform;
    return TweensOf(transform)
        .To([t] { return t->LocalScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, localEnd,
            duration)
        .SetTarget(t);
}

// Forwards to the vector overload with the same value on each axis: 2 becomes (2, 2, 2).
Tween TweenScale(Transform& transform, float uniformEnd, float duration) {
    return TweenScale(transform, Vector3(uniformEnd), duration);
}

// The getter returns the captured start value, so the tween does not depend on any outside state
// for its beginning. No target is set here, so whatever onValue refers to must outlive the tween
// unless the caller sets one.
Tween TweenFloat(TweenManager& tweens, float from, float to, float duration,
                 std::function<void(float)> onValue) {
    return tweens.To([from] { return from; },
                     [fn = std::move(onValue)](float v) {
                         // Calling an empty std::function would throw, so without a callback the
                         // tween just runs for its duration.
                         if (fn) fn(v);
                     },
                     to, duration);
}

} // namespace engine
