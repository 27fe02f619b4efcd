#pragma once
// EnemyController: the enemy's coordinator. It listens to every behaviour of its enemy (sight,
// attention from other enemies, the player's touch, shots, grab and throw, stun, death, the chase
// giving up, arrival back at the post), keeps the one "attentive" flag and moves the enemy between
// patrolling, alerted, searching, engaging, returning, caught, thrown and killed by calling those
// behaviours. A first stimulus makes the enemy attentive and, after the difficulty's attention delay
// (real time, owned by this component: an enemy destroyed meanwhile never acts on it), sends it
// toward the point; a further stimulus sends it at once. A chase that gives up walks the enemy back
// to its post over the navigation mesh and then resumes its patrol. Registered in the scene's enemy
// list from its first frame until it is destroyed. Frame thread only.
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

class AttentionCatcherController;
class AttentionMessage;
class Catchable;
class EnemyChasingController;
class EnemyKilledDetector;
class EnemyShootHandler;
class EnemyStunHandler;
class EnemyVisionController;
class MoveAlongPath;
class NavigationController;
class NavigationControllerBehaviour;
class WithPlayerCollisionDetector;

class EnemyController : public engine::Component {
public:
    // Listed in the scene, so that tools reading every enemy each frame do not scan all components.
    EnemyController() { ListInScene<EnemyController>(); }
    static constexpr float RecoilImpulse = 2.5f; // N·s pushed back along the enemy's facing per shot

    // Raised whenever the attentive flag is set, also when it already had that value.
    engine::Event<bool> AttentionChangedEvent;

    bool IsAttentive() const { return _isAttentive; }
    // The enemy's post: where it stood when it was created.
    engine::Vector3 InitialPosition() const { return _initialPosition; }
    // The attention delay is running.
    bool IsWaitingToAct() const { return _delayBeforeAttack.IsActive(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void PayAttention(const engine::Vector3& point);
    void MoveToAttentionPoint(const engine::Vector3& point);
    void SetAttentive(bool attentive);
    void StopShooting();
    void StopChasing();
    void RemoveNavigationListener();
    void Subscribe(bool on);
    NavigationController* Navigation() const;

    void OnPlayerIsSeen(engine::Vector3 position);
    void OnPlayerIsLost();
    void OnAttentionPointUpdated(engine::Vector3 point);
    void OnPlayerCollision(engine::Vector3 position);
    void OnShoot();
    void OnCaught();
    void OnThrow();
    void OnStunFinished();
    void OnKilled();
    void OnChasingStopped();
    void OnReachedToStarterPoint();

    engine::Handle<AttentionCatcherController> _attentionCatcher;
    engine::Handle<EnemyChasingController> _chasingController;
    engine::Handle<Catchable> _catchable;
    engine::Handle<EnemyShootHandler> _shootHandler;
    engine::Handle<EnemyStunHandler> _stunHandler;
    engine::Handle<EnemyKilledDetector> _enemyKilledDetector;
    engine::Handle<WithPlayerCollisionDetector> _withPlayerCollision;
    engine::Handle<MoveAlongPath> _moveAlongPath;
    engine::Handle<EnemyVisionController> _visionController;
    engine::Handle<AttentionMessage> _attentionMessage;
    // The own NavigationControllerBehaviour, whose NavigationController lives as long as it does.
    engine::Handle<NavigationControllerBehaviour> _navigationBehaviour;
    engine::Tween _delayBeforeAttack;
    engine::Vector3 _initialPosition{0};
    bool _isAttentive = false;
};
