#pragma once
// ShootConfigSetter: on its first frame, gives the gun beside it the configured bullet speed and the
// current difficulty's automatic-fire interval (before the gun makes its timer at the frame's end).
// Frame thread only.
#include "platform/scene/Component.h"

class Gun;

class ShootConfigSetter : public engine::Component {
public:
    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_gun", _gun); }

private:
    engine::Handle<Gun> _gun;
};
