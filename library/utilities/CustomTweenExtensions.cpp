/*
 * Builds an integer tween and a move tween whose getters return the captured start value, so the
 * target's current value has no influence on where they begin.
 */
#include "library/utilities/CustomTweenExtensions.h"

namespace CustomTweenExtensions {

engine::Tween AnimateNumber(engine::TweenManager& tweens, int startValue, int endValue, float duration,
                            std::function<void(int)> callback) {
    return tweens
        .To([startValue] { return startValue; },
            [cb = std::move(callback)](int v) {
                // Calling an empty std::function would throw, so the tween runs silently instead.
                if (cb) cb(v);
            },
            endValue, duration)
        .SetEase(engine::Ease::Linear);
}

engine::Tween AnimateNumber(int startValue, int endValue, float duration, std::function<void(int)> callback) {
    return AnimateNumber(engine::TweenManager::Current(), startValue, endValue, duration,
                         std::move(callback));
}

engine::Tween AnimateMove(engine::Transform& transform, const engine::Vector3& startValue,
                          const engine::Vector3& endValue, float duration, bool snapping) {
    engine::Transform* t = &transform;
    // The setter holds only a raw pointer; SetTarget ties the tween to the transform so that it
    // stops when the transform is destroyed.
    return engine::TweensOf(transform)
        .To([startValue] { return startValue; }, [t](const engine::Vector3& p) { t->SetPosition(p); },
            endValue, duration)
        .SetSnapping(snapping)
        .SetTarget(t);
}

} // namespace CustomTweenExtensions
