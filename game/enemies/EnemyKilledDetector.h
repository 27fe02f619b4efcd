#pragma once
// EnemyKilledDetector: decides an enemy's death and raises KilledEvent once, keeping the first reason.
// An enemy dies when a player bullet hits it, or at a solid contact with an impulse above 2 that
// qualifies: this enemy is thrown and the other object is tagged "Wall" or "Enemy", or the other
// object is a thrown enemy. Frame thread only (contacts arrive after the physics step).
#include <string>

#include "game/enemies/EnemyKillReason.h"
#include "platform/core/Event.h"
#include "platform/scene/Component.h"

class Bullet;
class BulletHitHandler;
class Catchable;

class EnemyKilledDetector : public engine::Component {
public:
    static constexpr float KillImpulse = 2.0f; // N·s, exclusive

    engine::Event<> KilledEvent; // once, at the death

    bool IsKilled() const { return _isKilled; }
    EnemyKillReason KillReason() const { return _killReason; }

    // Kills the enemy unless it is dead already (the first reason stays).
    void OnKill(EnemyKillReason reason);
    // Handler of the enemy's BulletHitEvent: only player bullets kill.
    void OnBulletHit(Bullet& bullet, const std::string& tag);
    // The impact rule for one solid contact (also fed by the player's stand-in collider while this
    // enemy is held and its own collider is off).
    void OnImpact(const engine::Collision& collision);
    static bool IsKiller(const engine::GameObject& other);
    static bool IsEnoughSpeedToKill(float speed) { return speed > KillImpulse; }

    void Awake() override;
    void OnDestroy() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    bool Qualifies(const engine::GameObject& other) const;

    engine::Handle<Catchable> _catchable;
    engine::Handle<BulletHitHandler> _bulletHitHandler;
    EnemyKillReason _killReason = EnemyKillReason::Bullet;
    bool _isKilled = false;
};
