/*
 * Turns a throw event into a temporary rise of the body's drag. Awake records the resting drag and
 * subscribes; OnThrow starts the tween, and OnRampEnd closes it. Each ramp starts from the
 * recorded value, so repeated throws do not accumulate drag.
 */
#include "game/enemies/DynamicFrictionController.h"

#include "game/enemies/Catchable.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

void DynamicFrictionController::Awake() {
    if (Catchable* catchable = _catchable.Get())
        catchable->ThrowEvent.Subscribe(this, &DynamicFrictionController::OnThrow);
    if (const engine::Rigidbody* body = _body.Get()) _initialDrag = body->Drag();
}

void DynamicFrictionController::OnDestroy() {
    // The end step runs now, so a body that outlives this component is not left with a raised drag.
    _dragChangerTween.Kill(true);
    if (Catchable* catchable = _catchable.Get())
        catchable->ThrowEvent.Unsubscribe(this, &DynamicFrictionController::OnThrow);
}

void DynamicFrictionController::OnThrow() {
    // Kill(false) skips the end step, which would otherwise stop the body at the start of the new
    // throw.
    _dragChangerTween.Kill(false);
    engine::Handle<engine::Rigidbody> body = _body;
    // Targeting the component instead of the transform keeps the ramp out of reach of
    // EnemyChasingController::KillTurns, which ends the tweens of the transform.
    _dragChangerTween = engine::TweenFloat(engine::TweensOf(transform()), _initialDrag, PeakDrag, RampSeconds,
                                           [body](float drag) {
                                               if (engine::Rigidbody* b = body.Get()) b->SetDrag(drag);
                                           })
                            .SetTarget(this)
                            .OnComplete([this] { OnRampEnd(); });
}

void DynamicFrictionController::OnRampEnd() {
    if (engine::Rigidbody* body = _body.Get()) {
        body->SetDrag(_initialDrag);
        body->SetVelocity(engine::Vector3(0));
    }
}

void DynamicFrictionController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_body", _body);
    v.Field("_catchable", _catchable);
}
