#pragma once
// Shortcut builders for the things the game animates. Each returns the tween (chain ease, delay,
// loops, callbacks on it) and sets its target, so the tween stops when the target is destroyed and
// TweenManager::KillTweensOf(target) stops it. The tween runs in the target's scene. Frame thread
// only. Durations in seconds; with SetSpeedBased() the duration is a speed (units per second, or
// degrees per second for rotations).
#include <functional>
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Tween.h"

namespace engine {

// The tween manager of the scene that owns an object.
TweenManager& TweensOf(const Transform& transform);

// ---- transform (target: the transform) ----
Tween TweenMove(Transform& transform, const Vector3& worldEnd, float duration);
Tween TweenMoveLocal(Transform& transform, const Vector3& localEnd, float duration);
// One axis of the world position (0 = x, 1 = y, 2 = z).
Tween TweenMoveAxis(Transform& transform, int axisIndex, float worldEnd, float duration);
Tween TweenRotate(Transform& transform, const Quaternion& worldEnd, float duration);
Tween TweenRotateLocal(Transform& transform, const Quaternion& localEnd, float duration);
// Turns the transform, when the tween starts, to look at `worldPoint` with `up` as up (the world up by
// default); the end rotation is fixed at the start.
Tween TweenLookAt(Transform& transform, const Vector3& worldPoint, float duration,
                  const Vector3& up = axis::Up);
Tween TweenScale(Transform& transform, const Vector3& localEnd, float duration);
Tween TweenScale(Transform& transform, float uniformEnd, float duration);

// ---- any value (no target unless set) ----
Tween TweenFloat(TweenManager& tweens, float from, float to, float duration,
                 std::function<void(float)> onValue);

} // namespace engine
