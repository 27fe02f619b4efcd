#pragma once
// CameraDeadZoneHandler: ignores small moves of the followed point. A box of designer size, centred
// at the rig (plus `_offset`; its height is `_offset.y` itself), asks for no movement while the point
// is inside and otherwise for exactly how far the point lies outside. Frame thread only.
#include "game/presentation/Bounds.h"
#include "platform/scene/Component.h"

class CameraDeadZoneHandler : public engine::Component {
public:
    // The follow position for point p with the dead-zone box `zone`.
    static engine::Vector3 Modify(const Bounds& zone, const engine::Vector3& p);
    // The same with the box centred at the rig now.
    engine::Vector3 Modify(const engine::Vector3& p);

    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Vector3 _offset{0};
    engine::Vector3 _size{2, 10, 2};
};
