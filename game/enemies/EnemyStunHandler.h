#pragma once
// EnemyStunHandler: a thrown enemy is stunned for the difficulty's stun time (real time: a slowed game
// does not lengthen it), leaving a trail; then StunFinishedEvent. A throw during the stun starts the
// time again; a kill ends the stun without the event. Frame thread only.
#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

class Catchable;
class EnemyKilledDetector;
namespace engine {
class TrailRenderer;
}

class EnemyStunHandler : public engine::Component {
public:
    engine::Event<> StunFinishedEvent;

    bool IsStunned() const { return _isStunned; }
    float StunDuration() const { return _stunDuration; } // seconds

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnThrow();
    void OnKilled();
    void FinishStun();
    void SetTrail(bool on);

    engine::Handle<Catchable> _catchable;
    engine::Handle<EnemyKilledDetector> _enemyKilledDetector;
    engine::Handle<engine::TrailRenderer> _trailRenderer;
    float _stunDuration = 1.5f;
    engine::Tween _stunTween;
    bool _isStunned = false;
};
