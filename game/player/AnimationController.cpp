/*
 * Passes a character's speed to its animator, doing nothing when the animator is absent.
 */
#include "game/player/AnimationController.h"

#include "platform/scene/GameObject.h"

int AnimationController::SpeedParameterId() {
    // Hashed on the first call only, then shared by all instances.
    static const int id = engine::Animator::StringToHash("WalkingSpeed");
    return id;
}

void AnimationController::SetWalkingSpeed(float walkingSpeed) {
    if (engine::Animator* animator = _animator.Get()) animator->SetFloat(SpeedParameterId(), walkingSpeed);
}

void AnimationController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_animator", _animator);
}
