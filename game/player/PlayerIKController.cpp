/*
 * Hooks into the animator's IK pass and computes one weight per pass, shared by both hands, from
 * the catching layer's weight and the push flag of PlayerAnimationController. Awake takes the
 * animator from that controller and subscribes; OnDestroy unsubscribes.
 */
#include "game/player/PlayerIKController.h"

#include "game/player/PlayerAnimationController.h"

void PlayerIKController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_playerAnimationController", _playerAnimationController);
    v.Field("_leftHandTarget", _leftHandTarget);
    v.Field("_rightHandTarget", _rightHandTarget);
}

void PlayerIKController::Awake() {
    const PlayerAnimationController* animation = _playerAnimationController.Get();
    // Without the controller the animator handle stays empty, so nothing is subscribed and
    // OnDestroy has nothing to undo.
    if (!animation) return;
    _animator = engine::Handle<engine::Animator>(animation->Animator());
    // Read from the animator itself: the controller may not have looked its layers up yet.
    if (const engine::Animator* animator = _animator.Get())
        _caughtLayerIndex = animator->GetLayerIndex("CatchingAndThrowing");
    if (engine::Animator* animator = _animator.Get())
        animator->IKPassEvent.Subscribe(this, &PlayerIKController::OnAnimatorIK);
}

void PlayerIKController::OnDestroy() {
    if (engine::Animator* animator = _animator.Get())
        animator->IKPassEvent.Unsubscribe(this, &PlayerIKController::OnAnimatorIK);
}

void PlayerIKController::OnAnimatorIK(int /*layerIndex*/) {
    engine::Animator* animator = _animator.Get();
    const PlayerAnimationController* animation = _playerAnimationController.Get();
    if (!animator || !animation) return;
    const bool holding = _caughtLayerIndex >= 0 && animator->GetLayerWeight(_caughtLayerIndex) > 0.01f;
    // The layer keeps its weight while the push plays, so the layer test alone would hold the
    // hands on the targets for the whole throw.
    const float weight = holding && !animation->IsPushing() ? HoldingWeight : 0;
    SetGoal(*animator, engine::AvatarIKGoal::LeftHand, _leftHandTarget.Get(), weight);
    SetGoal(*animator, engine::AvatarIKGoal::RightHand, _rightHandTarget.Get(), weight);
}

void PlayerIKController::SetGoal(engine::Animator& animator, engine::AvatarIKGoal goal,
                                 const engine::Transform* target, float weight) {
    if (!target) return; // a hand without a target stays as animated
    // A weight of 0 is written too, not skipped, so that it replaces the 0.8 of an earlier pass.
    animator.SetIKPositionWeight(goal, weight);
    animator.SetIKPosition(goal, target->Position());
}
