#pragma once
// AttentionCatcherController: the enemy's side of the attention channel. It broadcasts a point when
// this enemy sees the player (the player's position), is bumped by the player (the player's
// position), fires, recovers from a throw or dies (its own position); and it passes on the points
// other enemies broadcast that lie within its attention radius, measured horizontally (the
// difficulty's attentionRadius from the first frame on). Its own broadcasts and any broadcast while
// the enemy is held are not passed on. Frame thread only; broadcasts run synchronously.
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class Catchable;
class EnemyAttentionPointBroadcaster;
class EnemyKilledDetector;
class EnemyShootHandler;
class EnemyStunHandler;
class EnemyVisionController;
class Player;
class WithPlayerCollisionDetector;

class AttentionCatcherController : public engine::Component {
public:
    // A broadcast point that concerns this enemy (world).
    engine::Event<engine::Vector3> AttentionPointUpdatedEvent;

    float AttentionRadius() const { return _attentionRadius; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void Subscribe(bool on);
    void Broadcast(const engine::Vector3& point);
    void BroadcastOwnPosition();
    void OnPlayerSeen(engine::Vector3 playerPosition);
    void OnCollidedWithPlayer(engine::Vector3 playerPosition);
    void OnAttentionPointUpdated(engine::Transform* sender, engine::Vector3 point);

    engine::Handle<EnemyVisionController> _enemyVisionController;
    engine::Handle<Catchable> _catchable;
    engine::Handle<EnemyShootHandler> _shootHandler;
    engine::Handle<EnemyStunHandler> _stunHandler;
    engine::Handle<EnemyKilledDetector> _enemyKilledDetector;
    engine::Handle<WithPlayerCollisionDetector> _withPlayerCollision;
    float _attentionRadius = 5;
    engine::Handle<EnemyAttentionPointBroadcaster> _attentionPointBroadcaster;
    engine::Handle<Player> _player;
};
