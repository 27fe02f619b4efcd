#pragma once
// Tuning values of the player and the enemies (a designer-edited data asset shared by the scene).
// Enemy values come as an easy and a hard set; SetCurrentLevel interpolates the current set for a
// level number through the difficulty curve. Frame thread only.
#include "library/utilities/FloatRange.h"
#include "platform/core/AnimationCurve.h"
#include "platform/scene/Fields.h"

// Enemy tuning at one difficulty. Durations in seconds, speeds in units/s, distances in units,
// damage in health points.
struct EnemyDifficultyConfig {
    float enemyStunDuration = 1.5f;
    float bulletDamageAmount = 5.0f;
    float shootInterval = 0.6f;
    float attentionDuration = 1.0f;
    float prepareForShootDuration = 0.4f;
    float attentionPointSpeed = 3.0f;
    float chasingPlayerSpeed = 6.0f;
    float stoppingDistance = 5.0f;
    float patrollingDuration = 12.0f;
    float patrolRadius = 6.0f;
    float attentionRadius = 12.0f;

    // A new record between this one (t = 0) and target (t = 1); t is clamped to 0..1.
    EnemyDifficultyConfig Lerp(const EnemyDifficultyConfig& target, float t) const;
    static EnemyDifficultyConfig Lerp(const EnemyDifficultyConfig& a, const EnemyDifficultyConfig& b,
                                      float t) {
        return a.Lerp(b, t);
    }
    void VisitFields(engine::FieldVisitor& v);
};

class GameConfig {
public:
    float playerMaxSpeed = 7.5f;
    float playerMaxSpeedWhenHoldingObject = 5.0f;
    float rotationSpeedWhenHoldingObject = 0.15f;
    float playerRotationSpeed = 0.2f;
    float PlayerHealth = 100.0f;
    float throwForce = 20.0f;
    float bulletSpeed = 50.0f;
    bool isRegdollEnabled = false;
    float moveToBaseSpeed = 4.0f;
    FloatRange levelRange{1.0f, 8.0f};
    engine::AnimationCurve difficultyCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    float difficulty = 0.0f;

    // level: the 1-based level number (index + 1).
    void SetCurrentLevel(int level);

    const EnemyDifficultyConfig& EasyDifficulty() const { return _easyDifficulty; }
    const EnemyDifficultyConfig& HardDifficulty() const { return _hardDifficulty; }
    const EnemyDifficultyConfig& CurrentDifficulty() const { return _currentDifficulty; }
    void SetDifficulties(const EnemyDifficultyConfig& easy, const EnemyDifficultyConfig& hard) {
        _easyDifficulty = easy;
        _hardDifficulty = hard;
    }

    float shootInterval() const { return _currentDifficulty.shootInterval; }
    float enemyStunDuration() const { return _currentDifficulty.enemyStunDuration; }
    float bulletDamageAmount() const { return _currentDifficulty.bulletDamageAmount; }
    float attentionDuration() const { return _currentDifficulty.attentionDuration; }
    float prepareForShootDuration() const { return _currentDifficulty.prepareForShootDuration; }
    float attentionPointSpeed() const { return _currentDifficulty.attentionPointSpeed; }
    float chasingPlayerSpeed() const { return _currentDifficulty.chasingPlayerSpeed; }
    float stoppingDistance() const { return _currentDifficulty.stoppingDistance; }
    float patrollingDuration() const { return _currentDifficulty.patrollingDuration; }
    float patrolRadius() const { return _currentDifficulty.patrolRadius; }
    float attentionRadius() const { return _currentDifficulty.attentionRadius; }

    void VisitFields(engine::FieldVisitor& v);

private:
    EnemyDifficultyConfig _easyDifficulty;
    EnemyDifficultyConfig _hardDifficulty;
    EnemyDifficultyConfig _currentDifficulty;
};
