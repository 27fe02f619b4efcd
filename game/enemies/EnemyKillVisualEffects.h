#pragma once
// EnemyKillVisualEffects: what a killed enemy leaves behind. At the kill the body explodes (the
// effect plays on where it was and goes after 5 s), blood splatters the surfaces around it, and when
// the configuration enables ragdolls a ragdoll takes its place in its pose, flung at 1.5 times its
// velocity; the ragdoll lies 7 s, sinks into the floor in 1.5 s and is gone. The enemy's own object
// goes at the end of the kill's frame. Frame thread only.
#include "platform/assets/Prefab.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

namespace engine {
class ParticleSystem;
class Rigidbody;
} // namespace engine
class AvatarBones;
class BloodProjectorCreator;
class EnemyKilledDetector;

class EnemyKillVisualEffects : public engine::Component {
public:
    static constexpr float ExplosionLife = 5.0f;         // s
    static constexpr float RegdollVelocityFactor = 1.5f; // of the enemy body's velocity
    static constexpr float LieDuration = 7.0f;           // s before sinking
    static constexpr float SinkDuration = 1.5f;          // s
    static constexpr float SinkHeight = -0.5f;           // world height the ragdoll sinks to

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnKilled();
    void AddRegdoll();

    engine::Handle<AvatarBones> _thisAvatarBones;
    engine::Handle<engine::Rigidbody> _rigidbody;
    engine::Handle<EnemyKilledDetector> _enemyKilledDetector;
    engine::Handle<engine::ParticleSystem> _bodyExplosionParticle;
    engine::AssetRef<engine::Prefab> _enemyRegdoll;
    engine::Handle<BloodProjectorCreator> _bloodProjectorCreator;
    engine::Tween _regdollScaleTween; // the ragdoll's lie-then-sink timeline (owned by the ragdoll)
};
