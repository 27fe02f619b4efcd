/*
 * Keeps a health value that starts at the configured amount, stops at zero and is refilled by
 * Reset.
 */
#include "game/player/HealthController.h"

#include <algorithm>
#include <string>

#include "game/flow/GameConfigProvider.h"
#include "platform/core/Log.h"

void HealthController::Awake() {
    if (const GameConfig* config = GameConfigProvider::Config()) {
        _health = _initialHealth = config->PlayerHealth;
    } else {
        engine::Log::Warning("HealthController on '" + name() +
                             "' found no game configuration; full health stays " +
                             std::to_string(_initialHealth));
    }
}

// Health 0.3 with damage 0.5 ends at 0; damage listeners run before death listeners, and both read
// the new value.
void HealthController::TakeDamage(float damage) {
    _health = std::max(_health - damage, 0.0f);
    DamageEvent.Raise();
    if (_health <= DeathThreshold) DeathEvent.Raise();
}

void HealthController::Reset() {
    _health = _initialHealth;
}
