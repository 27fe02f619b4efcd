#pragma once
// Player: the player character's face to the rest of the game. It turns its health component's death
// into its own DeathEvent, owns the rigid body on its object and the group resetter that every level
// load calls. Steering, bullets and catching live in their own components. Frame thread only.
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class GroupResetter;
class HealthController;
namespace engine {
class Rigidbody;
}

class Player : public engine::Component {
public:
    // Raised once per death report of the health component.
    engine::Event<> DeathEvent;

    // Health at or below 0.01 (false without a health component).
    bool IsDead() const;
    // The body's velocity (zero without a body), m/s.
    engine::Vector3 Velocity() const;

    GroupResetter* GetGroupResetter() const;
    HealthController* GetHealthController() const;
    engine::Rigidbody* Body() const;

    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnDeath();

    engine::Handle<HealthController> _healthController;
    engine::Handle<GroupResetter> _groupResetter;
    engine::Handle<engine::Rigidbody> _body;
};
