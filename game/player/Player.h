#pragma once
// Player: the player character's face to the rest of the game. It turns its health component's death
// into its own DeathEvent, owns the rigid body on its object and the group resetter that every level
// load calls, and reacts to bullets: a hit on its body costs the bullet's damage, flashes it and
// pushes it toward the bullet; a hit on the held enemy (the shield) costs nothing and flashes that
// enemy. Steering and catching live in their own components. Frame thread only.
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class Bullet;
class BulletHitHandler;
class CatchAndThrowController;
class GroupResetter;
class HealthController;
class RendererHighlighter;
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
    CatchAndThrowController* GetCatchAndThrowController() const;

    // Handler of the body's BulletHitEvent (the tag of the collider the bullet entered).
    void OnBulletHit(Bullet& bullet, const std::string& hitPartTag);

    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnDeath();

    void TakeHit(Bullet& bullet);

    engine::Handle<CatchAndThrowController> _catchAndThrowController;
    engine::Handle<HealthController> _healthController;
    engine::Handle<GroupResetter> _groupResetter;
    engine::Handle<RendererHighlighter> _highlighter;
    engine::Handle<BulletHitHandler> _bulletHitHandler;
    engine::Handle<engine::Rigidbody> _body;
};
