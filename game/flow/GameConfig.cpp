#include "game/flow/GameConfig.h"

#include <algorithm>

EnemyDifficultyConfig EnemyDifficultyConfig::Lerp(const EnemyDifficultyConfig& target, float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    EnemyDifficultyConfig r;
    r.enemyStunDuration = mix(enemyStunDuration, target.enemyStunDuration);
    r.bulletDamageAmount = mix(bulletDamageAmount, target.bulletDamageAmount);
    r.shootInterval = mix(shootInterval, target.shootInterval);
    r.attentionDuration = mix(attentionDuration, target.attentionDuration);
    r.prepareForShootDuration = mix(prepareForShootDuration, target.prepareForShootDuration);
    r.attentionPointSpeed = mix(attentionPointSpeed, target.attentionPointSpeed);
    r.chasingPlayerSpeed = mix(chasingPlayerSpeed, target.chasingPlayerSpeed);
    r.stoppingDistance = mix(stoppingDistance, target.stoppingDistance);
    r.patrollingDuration = mix(patrollingDuration, target.patrollingDuration);
    r.patrolRadius = mix(patrolRadius, target.patrolRadius);
    r.attentionRadius = mix(attentionRadius, target.attentionRadius);
    return r;
}

void EnemyDifficultyConfig::VisitFields(engine::FieldVisitor& v) {
    v.Field("enemyStunDuration", enemyStunDuration);
    v.Field("bulletDamageAmount", bulletDamageAmount);
    v.Field("shootInterval", shootInterval);
    v.Field("attentionDuration", attentionDuration);
    v.Field("prepareForShootDuration", prepareForShootDuration);
    v.Field("attentionPointSpeed", attentionPointSpeed);
    v.Field("chasingPlayerSpeed", chasingPlayerSpeed);
    v.Field("stoppingDistance", stoppingDistance);
    v.Field("patrollingDuration", patrollingDuration);
    v.Field("patrolRadius", patrolRadius);
    v.Field("attentionRadius", attentionRadius);
}

void GameConfig::SetCurrentLevel(int level) {
    const float span = levelRange.max - levelRange.min;
    const float p =
        span == 0.0f ? 0.0f : std::clamp((static_cast<float>(level) - levelRange.min) / span, 0.0f, 1.0f);
    difficulty = difficultyCurve.Evaluate(p);
    _currentDifficulty = _easyDifficulty.Lerp(_hardDifficulty, difficulty);
}

void GameConfig::VisitFields(engine::FieldVisitor& v) {
    v.Field("playerMaxSpeed", playerMaxSpeed);
    v.Field("playerMaxSpeedWhenHoldingObject", playerMaxSpeedWhenHoldingObject);
    v.Field("rotationSpeedWhenHoldingObject", rotationSpeedWhenHoldingObject);
    v.Field("playerRotationSpeed", playerRotationSpeed);
    v.Field("PlayerHealth", PlayerHealth);
    v.Field("throwForce", throwForce);
    v.Field("bulletSpeed", bulletSpeed);
    v.Field("isRegdollEnabled", isRegdollEnabled);
    v.Field("moveToBaseSpeed", moveToBaseSpeed);
    v.Field("_easyDifficulty", _easyDifficulty);
    v.Field("_hardDifficulty", _hardDifficulty);
    v.Field("levelRange", levelRange);
    v.Field("difficultyCurve", difficultyCurve);
}
