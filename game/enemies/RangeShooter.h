#pragma once
// RangeShooter: drives a posted enemy of the shooting range, where no enemy mind runs: while play
// runs and the enemy is free, it turns toward the player and keeps its gun firing; a grab stops the
// fire, the end of the stun frees the enemy for the next grab, and a killed enemy falls over where
// it is (the range has no death effects of its own). Frame thread only.
#include "platform/scene/Component.h"

class Catchable;
class EnemyKilledDetector;
class EnemyShootHandler;
class EnemyStunHandler;

class RangeShooter : public engine::Component {
public:
    void Awake() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnCaught();
    void OnStunFinished();
    void OnKilled();
    bool IsFree() const;
    void FacePlayer();

    engine::Handle<Catchable> _catchable;
    engine::Handle<EnemyShootHandler> _shootHandler;
    engine::Handle<EnemyStunHandler> _stunHandler;
    engine::Handle<EnemyKilledDetector> _killedDetector;
    float _turnFactor = 0.1f; // fraction of the remaining turn per frame
};
