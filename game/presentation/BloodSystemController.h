#pragma once
// BloodSystemController: passes the player's health fraction to its blood trail at every hit (and
// once on the first frame); healing reaches the trail only with the next hit or reset. A level load
// (the player's group reset) clears the trail. Frame thread only.
#include "game/flow/IResettable.h"
#include "platform/scene/Component.h"

class BloodSystem;
class HealthController;

class BloodSystemController : public engine::Component, public IResettable {
public:
    void Reset() override;

    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnDamage();

    engine::Handle<HealthController> _healthController;
    engine::Handle<BloodSystem> _bloodSystem;
    bool _subscribed = false;
};
