#pragma once
// PlayerAnimationController: the player's upper animation layers. A grab fades "CatchingAndThrowing"
// in over 0.3 s and holds; a throw plays the push and, 0.8 s later (real time), fades the layer out
// over 0.3 s unless a new grab came first; a win dances and a death collapses on "DancingAndDying" with
// the catching layer dropped at once. A level load returns all of it and the animator to the start.
// Frame thread only.
#include "game/flow/IResettable.h"
#include "game/player/AnimationController.h"
#include "platform/tween/Tween.h"

class CatchAndThrowController;
class GameManager;
class HealthController;

class PlayerAnimationController : public AnimationController, public IResettable {
public:
    static constexpr float CatchFadeSeconds = 0.3f;
    static constexpr float PushSeconds = 0.8f; // push shown before the layer fades out
    static int HoldTriggerHash();
    static int PushTriggerHash();
    static int DancingTriggerHash();
    static int DyingTriggerHash();

    float GetCatchLayerWeight() const;
    int GetCatchingAndThrowingLayerIndex() const { return _catchingAndThrowingLayerIndex; }
    bool IsPushing() const { return _isPushing; }

    void Hold();
    void Push();
    void Dance(int levelIndex);
    void Die();
    void Reset() override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void ChangeCatchLayerWeight(float weight, float duration);
    void SetEndPoseWeight(float weight);
    void SubscribeToGameManager();

    engine::Handle<CatchAndThrowController> _catchAndThrowController;
    engine::Handle<HealthController> _healthController;
    engine::Handle<GameManager> _gameManager;
    engine::Tween _layerWeightTweener;
    engine::Tween _delayTween;
    int _catchingAndThrowingLayerIndex = -1;
    int _dancingAndDyingLayerIndex = -1;
    bool _isPushing = false;
};
