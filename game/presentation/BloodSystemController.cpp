/*
 * Links a health source to a blood trail by event: Start subscribes and pushes the current
 * fraction once, then each DamageEvent pushes it again. Reset goes straight to the trail without
 * reading the health.
 */
#include "game/presentation/BloodSystemController.h"

#include <algorithm>

#include "game/player/HealthController.h"
#include "game/presentation/BloodSystem.h"
#include "platform/scene/GameObject.h"

void BloodSystemController::Start() {
    HealthController* health = _healthController.Get();
    if (!health) return;
    health->DamageEvent.Subscribe(this, &BloodSystemController::OnDamage);
    _subscribed = true;
    OnDamage();
}

void BloodSystemController::OnDestroy() {
    // Unsubscribes only if Start got as far as subscribing and the health object still exists.
    if (HealthController* health = _healthController.Get(); health && _subscribed)
        health->DamageEvent.Unsubscribe(this, &BloodSystemController::OnDamage);
}

void BloodSystemController::OnDamage() {
    const HealthController* health = _healthController.Get();
    BloodSystem* blood = _bloodSystem.Get();
    if (!health || !blood) return;
    const float initial = health->InitialHealth();
    // 30 left of 120 gives 0.25. An initial health of 0 gives 0 instead of a division by zero, and
    // the trail stays off.
    blood->SetHealth(initial > 0 ? std::clamp(health->Health() / initial, 0.0f, 1.0f) : 0.0f);
}

void BloodSystemController::Reset() {
    if (BloodSystem* blood = _bloodSystem.Get()) blood->Reset();
}

void BloodSystemController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_healthController", _healthController);
    v.Field("_bloodSystem", _bloodSystem);
}
