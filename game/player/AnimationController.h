#pragma once
// AnimationController: the part of a character's animation that the player and the enemies share: the
// designer-set animator and its walking speed. Frame thread only.
#include "platform/animation/Animator.h"
#include "platform/scene/Component.h"

class AnimationController : public engine::Component {
public:
    static int SpeedParameterId(); // the animator float "WalkingSpeed"

    // Measured speed of the character, units/s; the locomotion cycle follows it.
    void SetWalkingSpeed(float walkingSpeed);
    engine::Animator* Animator() const { return _animator.Get(); }
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    engine::Handle<engine::Animator> _animator;
};
