/*
 * Eases a stored lead vector towards the player's facing and places its object at the player plus
 * that lead.
 */
#include "game/presentation/CameraTargetUpdater.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

void CameraTargetUpdater::Update() {
    const engine::Transform* player = _player.Get();
    if (!player) return;
    const engine::Vector3 desired = player->Forward() * _extraForwardDistance;
    // With the default values an about-turn moves the lead 6 units at 0.1 a frame, so about 60
    // frames.
    _extraForward = engine::MoveTowards(_extraForward, desired, _smoothness);
    transform().SetPosition(player->Position() + _extraForward);
}

void CameraTargetUpdater::VisitFields(engine::FieldVisitor& v) {
    v.Field("_player", _player);
    v.Field("_extraForwardDistance", _extraForwardDistance);
    v.Field("_smoothness", _smoothness, engine::NonNegative);
}
