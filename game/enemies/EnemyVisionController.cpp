/*
 * Polls whether the enemy can see the player and reports only changes. Start looks up the player
 * and gives the cone view the same angle and radius that CheckSight tests. Update compares each
 * fresh result with _isPlayerSeen and raises one event per flip.
 */
#include "game/enemies/EnemyVisionController.h"

#include "game/enemies/EyeSight.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/Player.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"

using engine::Vector3;

Player* EnemyVisionController::GetPlayer() const {
    return _player.Get();
}

void EnemyVisionController::Start() {
    if (MainPlayerProvider* provider = MainPlayerProvider::Instance())
        _player = engine::Handle(provider->GetPlayer());
    // -1157 is ~1156, and 1156 = 1024 + 128 + 4, so bits 10, 7 and 2 are clear.
    _layerMask = SightLayerMask; // whatever the designer set
    _halfAngle = _visionAngle * 0.5f;
    if (EyeSight* cone = _eyeSightView.Get()) {
        cone->SetAngle(_visionAngle);
        cone->SetRadius(_visionRadius);
        cone->SetActive(true);
    }
}

void EnemyVisionController::SetActive(bool isActive) {
    SetEnabled(isActive);
    if (!isActive) _isPlayerSeen = false;
    if (EyeSight* cone = _eyeSightView.Get()) cone->SetActive(isActive);
}

bool EnemyVisionController::CheckSight() const {
    const Player* player = _player.Get();
    if (!player || player->IsDead()) return false;
    const engine::Transform& self = transform();
    Vector3 v = player->transform().Position() - self.Position();
    v.y = 0;
    const float d = engine::Magnitude(v);
    // The extra 0.5 matches the ray, which starts 0.5 ahead: with radius 8 it reaches 8.5 straight
    // ahead. The negated test also rejects a NaN distance.
    if (!(d < _visionRadius + 0.5f)) return false;
    const Vector3 dir = engine::Normalized(v);
    const Vector3 forward = self.Forward();
    // With a vision angle of 45 the half is 22.5: a player 25 degrees off passes (22 < 22.5), one
    // 26 degrees off does not.
    if (!(engine::Angle(dir, forward) - 3 < _halfAngle)) return false;
    const Vector3 origin = self.Position() + 0.5f * forward + 0.5f * engine::axis::Up;
    engine::RaycastHit hit;
    if (!scene().Service<engine::PhysicsWorld>().Raycast(origin, dir, hit, _visionRadius,
                                                         static_cast<std::uint32_t>(_layerMask)))
        return false;
    return hit.collider->gameObject().CompareTag("Player");
}

void EnemyVisionController::Update() {
    const bool seen = CheckSight();
    if (seen == _isPlayerSeen) return;
    // Stored before the events, so handlers that ask IsPlayerSeen get the new state.
    _isPlayerSeen = seen;
    // CheckSight returns true only with a live player handle, so it is used unchecked here.
    if (seen)
        PlayerIsSeenEvent.Raise(_player.Get()->transform().Position());
    else
        PlayerIsLostEvent.Raise();
}

void EnemyVisionController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_eyeSightView", _eyeSightView);
    v.Field("_visionAngle", _visionAngle, engine::Between(0, 360));
    v.Field("_visionRadius", _visionRadius, engine::NonNegative);
    v.Field("_layerMask", _layerMask);
    v.Field("_drawArcCizmos", _drawArcCizmos);
}
