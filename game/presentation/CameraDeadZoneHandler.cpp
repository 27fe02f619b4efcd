/*
 * Gives a follow position that stays put while the target is inside a box and moves only by the
 * overshoot outside it.
 */
#include "game/presentation/CameraDeadZoneHandler.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

engine::Vector3 CameraDeadZoneHandler::Modify(const Bounds& zone, const engine::Vector3& p) {
    if (zone.Contains(p)) return zone.center;
    // With the centre at x = 0 and a half width of 2, p.x = 5 gives 3.
    return zone.center + (p - zone.ClosestPoint(p));
}

engine::Vector3 CameraDeadZoneHandler::Modify(const engine::Vector3& p) {
    const engine::Vector3 rig = transform().Position();
    return Modify(Bounds{{rig.x + _offset.x, _offset.y, rig.z + _offset.z}, _size}, p);
}

void CameraDeadZoneHandler::VisitFields(engine::FieldVisitor& v) {
    v.Field("_offset", _offset);
    v.Field("_size", _size);
}
