/*
 * Relays between the enemy's own event sources and the shared broadcaster. Awake looks the
 * broadcaster up and wires the handlers, Start replaces the radius with the configured one, and
 * OnDestroy removes the same handlers. Going out, sight, contact, a shot, the end of a stun and
 * death all end in Broadcast, which names this transform as the sender. Coming in,
 * OnAttentionPointUpdated filters by sender, held state and distance before it raises the
 * component's own event.
 */
#include "game/enemies/AttentionCatcherController.h"

#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyAttentionPointBroadcaster.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/EnemyShootHandler.h"
#include "game/enemies/EnemyStunHandler.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/enemies/EventWiring.h"
#include "game/enemies/WithPlayerCollisionDetector.h"
#include "game/flow/GameConfig.h"
#include "game/flow/GameConfigProvider.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/Player.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

using engine::Vector3;

void AttentionCatcherController::Awake() {
    _attentionPointBroadcaster = engine::Handle(EnemyAttentionPointBroadcaster::Instance());
    if (MainPlayerProvider* provider = MainPlayerProvider::Instance())
        _player = engine::Handle(provider->GetPlayer());
    if (!_attentionPointBroadcaster)
        engine::Log::Error(
            "AttentionCatcherController on '" + name() +
            "' found no EnemyAttentionPointBroadcaster in the scene; it can neither alert nor hear");
    // Runs even when no broadcaster was found: the enemy's own sources are still wired, and
    // Broadcast then does nothing.
    Subscribe(true);
}

void AttentionCatcherController::Start() {
    // Without a configuration the radius keeps the value read through VisitFields, or the default
    // of 5.
    if (const GameConfig* config = GameConfigProvider::Config()) _attentionRadius = config->attentionRadius();
}

void AttentionCatcherController::OnDestroy() {
    Subscribe(false);
}

// Subscribes (on) or removes (off) every handler; absent sources are skipped.
void AttentionCatcherController::Subscribe(bool on) {
    // Both directions go through this one list, so a source added below is also removed again in
    // OnDestroy.
    auto wire = [this, on](auto* source, auto member, auto handler) {
        enemy_wiring::Wire(on, this, source, member, handler);
    };
    using Self = AttentionCatcherController;
    wire(_attentionPointBroadcaster.Get(), &EnemyAttentionPointBroadcaster::AttentionPointUpdatedEvent,
         &Self::OnAttentionPointUpdated);
    wire(_enemyVisionController.Get(), &EnemyVisionController::PlayerIsSeenEvent, &Self::OnPlayerSeen);
    wire(_withPlayerCollision.Get(), &WithPlayerCollisionDetector::ColidedWithPlayerEvent,
         &Self::OnCollidedWithPlayer);
    wire(_shootHandler.Get(), &EnemyShootHandler::ShootEvent, &Self::BroadcastOwnPosition);
    wire(_stunHandler.Get(), &EnemyStunHandler::StunFinishedEvent, &Self::BroadcastOwnPosition);
    wire(_enemyKilledDetector.Get(), &EnemyKilledDetector::KilledEvent, &Self::BroadcastOwnPosition);
}

void AttentionCatcherController::Broadcast(const Vector3& point) {
    // The sender must be this component's own transform, because OnAttentionPointUpdated compares
    // against that address to recognise its own broadcasts.
    if (EnemyAttentionPointBroadcaster* broadcaster = _attentionPointBroadcaster.Get())
        broadcaster->BroadcastAttentionPoint(&transform(), point);
}

void AttentionCatcherController::BroadcastOwnPosition() {
    Broadcast(transform().Position());
}

void AttentionCatcherController::OnPlayerSeen(Vector3 playerPosition) {
    Broadcast(playerPosition);
}

void AttentionCatcherController::OnCollidedWithPlayer(Vector3 playerPosition) {
    Broadcast(playerPosition);
}

void AttentionCatcherController::OnAttentionPointUpdated(engine::Transform* sender, Vector3 point) {
    // This component listens to the broadcaster it sends to, so its own points come back here.
    // Without this check the enemy would be alerted by itself.
    if (sender == &transform()) return;
    // A missing _catchable counts as not held. A thrown enemy does hear points, since Throw clears
    // the caught flag.
    if (const Catchable* catchable = _catchable.Get(); catchable && catchable->IsCaught()) return;
    Vector3 offset = transform().Position() - point;
    offset.y = 0; // heights do not count
    // The limit is inclusive: with radius 5, an offset of (3, 10, 4) is flattened to (3, 0, 4),
    // has length 5 and passes.
    if (engine::Magnitude(offset) <= _attentionRadius) AttentionPointUpdatedEvent.Raise(point);
}

void AttentionCatcherController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_enemyVisionController", _enemyVisionController);
    v.Field("_catchable", _catchable);
    v.Field("_shootHandler", _shootHandler);
    v.Field("_stunHandler", _stunHandler);
    v.Field("_enemyKilledDetector", _enemyKilledDetector);
    v.Field("_withPlayerCollision", _withPlayerCollision);
    v.Field("_attentionRadius", _attentionRadius, engine::NonNegative);
}
