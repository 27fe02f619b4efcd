#pragma once
// HealthController: the player's pool of health points. Bullets drain it; a hit that leaves 0.01 or
// less reports death (again on every further hit). Back to full at every level load. Frame thread.
#include "game/flow/IResettable.h"
#include "platform/core/Event.h"
#include "platform/scene/Component.h"

class HealthController : public engine::Component, public IResettable {
public:
    static constexpr float DeathThreshold = 0.01f;

    engine::Event<> DeathEvent;  // health at or below 0.01 after a hit
    engine::Event<> DamageEvent; // a hit was taken

    float Health() const { return _health; }
    float InitialHealth() const { return _initialHealth; }
    bool IsDead() const { return _health <= DeathThreshold; }
    bool IsAlive() const { return _health > DeathThreshold; }
    // Fraction of full health left (0..1).
    float Percent() const { return _initialHealth > 0 ? _health / _initialHealth : 0.0f; }

    // damage: health points (>= 0).
    void TakeDamage(float damage);
    // Full health again; raises nothing.
    void Reset() override;

    // Full health comes from the configuration (GameConfig.PlayerHealth).
    void Awake() override;

private:
    float _health = 1;
    float _initialHealth = 1;
};
