/*
 * Turns the detector's kill signal into what remains of the enemy, then destroys the enemy object.
 * Awake subscribes OnKilled and OnDestroy unsubscribes it, both through a handle, so a missing
 * detector is skipped. OnKilled works from the enemy's own transform, bones and body velocity,
 * which is why the destruction is its last step. The ragdoll's later steps run on a timeline that
 * captures handles to the ragdoll and nothing of this component.
 */
#include "game/enemies/EnemyKillVisualEffects.h"

#include <string>

#include "game/enemies/EnemyKilledDetector.h"
#include "game/flow/GameConfig.h"
#include "game/flow/GameConfigProvider.h"
#include "game/player/AvatarBones.h"
#include "game/player/RegdollController.h"
#include "game/presentation/BloodProjectorCreator.h"
#include "library/utilities/RenderExtensions.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

void EnemyKillVisualEffects::Awake() {
    _bloodProjectorCreator = engine::Handle<BloodProjectorCreator>(BloodProjectorCreator::Instance());
    if (EnemyKilledDetector* detector = _enemyKilledDetector.Get())
        detector->KilledEvent.Subscribe(this, &EnemyKillVisualEffects::OnKilled);
}

void EnemyKillVisualEffects::OnDestroy() {
    if (EnemyKilledDetector* detector = _enemyKilledDetector.Get())
        detector->KilledEvent.Unsubscribe(this, &EnemyKillVisualEffects::OnKilled);
}

void EnemyKillVisualEffects::OnKilled() {
    if (engine::ParticleSystem* explosion = _bodyExplosionParticle.Get())
        ParticleExtension::PlayDetached(*explosion, ExplosionLife);
    // Awake may have found no creator, so the lookup is repeated at the kill; if there is still
    // none, the kill goes on without blood.
    if (!_bloodProjectorCreator)
        _bloodProjectorCreator = engine::Handle<BloodProjectorCreator>(BloodProjectorCreator::Instance());
    if (BloodProjectorCreator* blood = _bloodProjectorCreator.Get())
        blood->Create(transform().Position(), engine::axis::Up);
    const GameConfig* config = GameConfigProvider::Config();
    if (config && config->isRegdollEnabled) AddRegdoll();
    scene().Destroy(&gameObject());
}

void EnemyKillVisualEffects::AddRegdoll() {
    if (!_enemyRegdoll) return;
    engine::GameObject* regdoll = nullptr;
    try {
        regdoll = &engine::Instantiate(scene(), *_enemyRegdoll, transform().Position(),
                                       transform().Rotation(), transform().Parent());
    } catch (const engine::AssetError& e) {
        // A template that cannot be built costs only the ragdoll: the error stops here and
        // OnKilled still destroys the enemy.
        engine::Log::Error(std::string("Ragdoll template could not be built: ") + e.what());
        return;
    }
    // The pose is copied only when both skeletons exist; otherwise the ragdoll keeps its
    // template's pose.
    AvatarBones* bones = regdoll->GetComponentInChildren<AvatarBones>();
    if (AvatarBones* mine = _thisAvatarBones.Get(); bones && mine) bones->CopyFrom(*mine);
    RegdollController* controller = regdoll->GetComponentInChildren<RegdollController>();
    // VelocityChange leaves mass out of the push: a body moving at 4 units/s gives a change of 4 *
    // 1.5 = 6 units/s.
    if (const engine::Rigidbody* body = _rigidbody.Get(); controller && body)
        controller->AddForce(body->Velocity() * RegdollVelocityFactor, engine::ForceMode::VelocityChange);
    // The ragdoll outlives this enemy: its timeline belongs to the ragdoll.
    const engine::Handle<engine::GameObject> doll(regdoll);
    // May be empty when the ragdoll has no controller; the freeze below is then skipped.
    const engine::Handle<RegdollController> frozen(controller);
    _regdollScaleTween = engine::TweensOf(regdoll->transform())
                             .DelayedCall(
                                 LieDuration,
                                 [doll, frozen] {
                                     // The first child is what sinks, not the root; a ragdoll
                                     // without children has nothing to lower and goes at once.
                                     engine::Transform* sunk = doll->transform().GetChild(0);
                                     if (!sunk) {
                                         doll->scene().Destroy(doll.Get());
                                         return;
                                     }
                                     // Frozen in its pose, the ragdoll goes down as one piece instead of
                                     // fighting the floor.
                                     if (RegdollController* c = frozen.Get()) c->SetKinematic(true);
                                     // Axis 1 is y. The ragdoll is destroyed when the sinking
                                     // completes, 7 + 1.5 = 8.5 s after the kill.
                                     engine::TweenMoveAxis(*sunk, 1, SinkHeight, SinkDuration)
                                         .SetTarget(doll.Get())
                                         .OnComplete([doll] { doll->scene().Destroy(doll.Get()); });
                                 },
                                 regdoll);
}

void EnemyKillVisualEffects::VisitFields(engine::FieldVisitor& v) {
    v.Field("_thisAvatarBones", _thisAvatarBones);
    v.Field("_rigidbody", _rigidbody);
    v.Field("_enemyKilledDetector", _enemyKilledDetector);
    v.Field("_bodyExplosionParticle", _bodyExplosionParticle);
    v.Field("_enemyRegdoll", _enemyRegdoll);
}
