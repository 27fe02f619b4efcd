/*
 * Turns a level number into the enemy tuning in force. SetCurrentLevel places the level within
 * levelRange, passes that fraction through difficultyCurve and blends the easy and hard sets into
 * _currentDifficulty, which the per-value getters read. Until it has run, those getters return the
 * struct's built-in defaults, even if the easy and hard sets were changed.
 */
#include "game/flow/GameConfig.h"

#include <algorithm>

// A field added to the struct needs a mix line here as well; without one the result silently keeps
// the field's default instead of a blended value.
EnemyDifficultyConfig EnemyDifficultyConfig::Lerp(const EnemyDifficultyConfig& target, float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    // Linear blend: from 1.5 to 1.0 at t = 0.5 it gives 1.5 + (1.0 - 1.5) * 0.5 = 1.25.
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
    v.Field("enemyStunDuration", enemyStunDuration, engine::NonNegative);
    v.Field("bulletDamageAmount", bulletDamageAmount, engine::NonNegative);
    v.Field("shootInterval", shootInterval, engine::NonNegative);
    v.Field("attentionDuration", attentionDuration, engine::NonNegative);
    v.Field("prepareForShootDuration", prepareForShootDuration, engine::NonNegative);
    v.Field("attentionPointSpeed", attentionPointSpeed, engine::NonNegative);
    v.Field("chasingPlayerSpeed", chasingPlayerSpeed, engine::NonNegative);
    v.Field("stoppingDistance", stoppingDistance, engine::NonNegative);
    v.Field("patrollingDuration", patrollingDuration, engine::NonNegative);
    v.Field("patrolRadius", patrolRadius, engine::NonNegative);
    v.Field("attentionRadius", attentionRadius, engine::NonNegative);
}

// Neither difficulty nor _currentDifficulty is visited as a field, because both are derived here.
// Call it again after SetDifficulties or a change of range or curve, or the getters keep returning
// the old blend.
void GameConfig::SetCurrentLevel(int level) {
    const float span = levelRange.max - levelRange.min;
    // With the default range 1..8, level 4 gives (4 - 1) / 7 = 0.43, and level 12 is clamped to 1.
    // An empty range would divide by zero, so it counts as the start of the curve.
    const float p =
        span == 0.0f ? 0.0f : std::clamp((static_cast<float>(level) - levelRange.min) / span, 0.0f, 1.0f);
    difficulty = difficultyCurve.Evaluate(p);
    // Lerp clamps its own t, so a curve that overshoots 1 still yields the hard set, while
    // difficulty keeps the unclamped value.
    _currentDifficulty = _easyDifficulty.Lerp(_hardDifficulty, difficulty);
}

void GameConfig::VisitFields(engine::FieldVisitor& v) {
    v.Field("playerMaxSpeed", playerMaxSpeed, engine::NonNegative);
    v.Field("playerMaxSpeedWhenHoldingObject", playerMaxSpeedWhenHoldingObject, engine::NonNegative);
    v.Field("rotationSpeedWhenHoldingObject", rotationSpeedWhenHoldingObject, engine::NonNegative);
    v.Field("playerRotationSpeed", playerRotationSpeed, engine::NonNegative);
    v.Field("PlayerHealth", PlayerHealth, engine::Positive);
    v.Field("throwForce", throwForce, engine::NonNegative);
    v.Field("bulletSpeed", bulletSpeed, engine::NonNegative);
    v.Field("isRegdollEnabled", isRegdollEnabled);
    v.Field("moveToBaseSpeed", moveToBaseSpeed, engine::NonNegative);
    v.Field("_easyDifficulty", _easyDifficulty);
    v.Field("_hardDifficulty", _hardDifficulty);
    v.Field("levelRange", levelRange);
    v.Field("difficultyCurve", difficultyCurve);
}
