#pragma once
// PlayerIKController: while the player carries an enemy, pulls both hands onto the hand targets (placed
// where the held enemy's sides are). In the animator's IK pass of every frame (after all Update calls,
// before the pose driver applies the animation in LateUpdate) both hand goals get weight 0.8 while the
// catching layer weighs more than 0.01 and no push is playing, and 0 otherwise, so the hands let go
// the moment the throw's push starts. Sits on the animated character. Frame thread only.
#include "platform/animation/Animator.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

class PlayerAnimationController;

class PlayerIKController : public engine::Component {
public:
    static constexpr float HoldingWeight = 0.8f;

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

    // The IK pass: sets both hand goals (positions in world units) and their weights.
    void OnAnimatorIK(int layerIndex);

private:
    void SetGoal(engine::Animator& animator, engine::AvatarIKGoal goal, const engine::Transform* target,
                 float weight);

    engine::Handle<PlayerAnimationController> _playerAnimationController;
    engine::Handle<engine::Transform> _leftHandTarget;
    engine::Handle<engine::Transform> _rightHandTarget;
    engine::Handle<engine::Animator> _animator; // the animation controller's, taken at creation
    int _caughtLayerIndex = -1;
};
