/*
 * Turns one tweened number, running from 1 to 0, into a camera pose. Play starts the tween, each
 * tween step calls SetFollowRange, and that reads both splines and places the camera. The tween's
 * callbacks capture this component, which is why it is killed on destruction.
 */
#include "game/flow/CutSceneAnimationController.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/spline/Spline.h"
#include "platform/tween/Shortcuts.h"

void CutSceneAnimationController::Play() {
    // A replay must not leave two tweens writing the camera.
    _followTween.Kill();
    // Shows the opening pose at once, since the tween waits out its delay before it moves
    // anything.
    SetFollowRange(1);
    _followTween = engine::TweenFloat(engine::TweensOf(transform()), 1, 0, _duration,
                                      [this](float value) { SetFollowRange(value); })
                       .SetTarget(this)
                       .SetDelay(_initialDelay)
                       .SetEase(engine::Ease::InOutSine)
                       .OnComplete([this] { AnimationFinishedEvent.Raise(); });
}

void CutSceneAnimationController::SetFollowRange(float value) {
    _followRange = value;
    engine::Transform* camera = _cameraTransform.Get();
    engine::Spline* follow = _followSpline.Get();
    engine::Spline* lookAt = _lookAtSpline.Get();
    if (!camera || !follow || !lookAt) {
        if (!_reportedMissing)
            engine::Log::Error("CutSceneAnimationController on '" + gameObject().Name() + "' has no " +
                               (!camera   ? "_cameraTransform"
                                : !follow ? "_followSpline"
                                          : "_lookAtSpline") +
                               ": the camera stays where it is");
        // Stays set, so a missing reference is logged once and not on each tween step.
        _reportedMissing = true;
        return;
    }
    const engine::Vector3 p = follow->GetPoint(value);
    const float lookAhead = _offsetRange.Lerp(value);
    // The look-ahead runs along world +z, not along the spline. With an offset range of 2 to 6,
    // value 0.25 gives 3 units ahead of p.
    const engine::Vector3 q = lookAt->GetClosestPoint(p + lookAhead * engine::axis::Forward);
    // Position before LookAt, which aims from where the camera stands.
    camera->SetPosition(p);
    camera->LookAt(q);
}

void CutSceneAnimationController::OnDestroy() {
    _followTween.Kill();
}

void CutSceneAnimationController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_cameraTransform", _cameraTransform);
    v.Field("_followSpline", _followSpline);
    v.Field("_lookAtSpline", _lookAtSpline);
    v.Field("_offsetRange", _offsetRange);
    v.Field("_duration", _duration, engine::AtLeast(0));
    v.Field("_initialDelay", _initialDelay, engine::AtLeast(0));
}
