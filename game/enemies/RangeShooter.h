#pragma once
// RangeShooter: drives a posted enemy of the shooting range: while play runs, the enemy is free and
// it sees the player (its vision cone), it turns toward the player and keeps its gun firing; out of
// its sight it holds fire and turns back to the way it faced at the start, so a player who keeps out
// of the cones can walk up to it from the side. A grab stops the fire, the end of the stun frees the
// enemy for the next grab, and a killed enemy falls over where it is. The range's enemies leave their
// EnemyController without a shoot handler: the fire is this driver's alone, and a posted enemy takes
// no recoil from it, so it stays on its post and only turns. Frame thread only.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class Catchable;
class EnemyKilledDetector;
class EnemyShootHandler;
class EnemyStunHandler;
class EnemyVisionController;

class RangeShooter : public engine::Component {
public:
    void Awake() override;
    void Start() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnCaught();
    void OnStunFinished();
    void OnKilled();
    bool IsFree() const;
    void FacePlayer();
    void HoldFire();
    void TurnTo(const engine::Quaternion& rotation);

    engine::Handle<Catchable> _catchable;
    engine::Handle<EnemyShootHandler> _shootHandler;
    engine::Handle<EnemyStunHandler> _stunHandler;
    engine::Handle<EnemyKilledDetector> _killedDetector;
    engine::Handle<EnemyVisionController> _visionController;
    engine::Quaternion _restRotation = engine::QuaternionIdentity();
    float _turnFactor = 0.1f; // fraction of the remaining turn per frame
};
