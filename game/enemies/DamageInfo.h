#pragma once
// DamageInfo: how much health a bullet takes from the player (health points). On the bullet's first
// frame the value becomes the current difficulty's bulletDamageAmount. Frame thread only.
#include "platform/scene/Component.h"

class DamageInfo : public engine::Component {
public:
    float DamageAmount() const { return _damageAmount; }

    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_damageAmount", _damageAmount); }

private:
    float _damageAmount = 5;
};
