/*
 * Feeds speed changes from the calculator to the animation, easing out drops to low speed so the
 * walk cycle does not stop abruptly.
 */
#include "game/player/AnimationSpeedSetter.h"

#include "game/player/AnimationController.h"
#include "game/player/SpeedCalculatorBasedOnMovement.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs {

void AnimationSpeedSetter::Awake() {
    if (auto* calculator = _speedCalculator.Get())
        calculator->SpeedChangedEvent.Subscribe(this, &AnimationSpeedSetter::OnSpeedChanged);
}

void AnimationSpeedSetter::OnDestroy() {
    if (auto* calculator = _speedCalculator.Get())
        calculator->SpeedChangedEvent.Unsubscribe(this, &AnimationSpeedSetter::OnSpeedChanged);
}

void AnimationSpeedSetter::OnSpeedChanged(float speed) {
    // Only a fall to below 1 is eased, by a fifth of the gap: from 4, a reported 0 gives 3.2, and
    // another 0 gives 2.56.
    if (speed < 1 && speed < _previousSpeed) speed = _previousSpeed + (speed - _previousSpeed) * 0.2f;
    if (auto* animation = _animationController.Get()) animation->SetWalkingSpeed(speed);
    _previousSpeed = speed;
}

void AnimationSpeedSetter::VisitFields(engine::FieldVisitor& v) {
    v.Field("_speedCalculator", _speedCalculator);
    v.Field("_animationController", _animationController);
}

} // namespace TazuLabs
