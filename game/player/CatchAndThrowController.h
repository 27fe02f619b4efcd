#pragma once
// CatchAndThrowController: the player's grab. An enemy collider entering the catch zone is grabbed
// (when the hands are empty, the player alive and the enemy neither thrown nor dead): the enemy is put
// at the hold point, made weightless and welded to the player's body with one fixed joint per marker
// under the hold point; its collider gives way to the player's stand-in collider tagged
// "CaughtObjectPlaceholder" (the shield), and 1.5 s later its gun fires one player bullet. Lifting
// the finger throws it along the player's facing. A held enemy that dies is let go where it is.
// Reset at every level load. Frame thread only.
#include <vector>

#include "game/flow/IResettable.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class Catchable;
class EnemyKilledDetector;
class EnemyShootHandler;
class HealthController;
class RendererHighlighter;
class TriggerEventHandler;
namespace TazuLabs {
class InputHandler;
}
namespace engine {
class Collider;
class FixedJoint;
class Rigidbody;
} // namespace engine

class CatchAndThrowController : public engine::Component, public IResettable {
public:
    static constexpr float HeldShotDelay = 1.5f; // seconds from the grab to the held enemy's shot
    static constexpr float Recoil = 2.0f;        // N·s pushed back into the player at a throw

    engine::Event<> CaughtEvent; // an enemy has been grabbed
    engine::Event<> ThrownEvent; // the held enemy has been thrown by lifting the finger

    bool IsHolding() const;
    Catchable* CaughtCatchable() const;
    RendererHighlighter* CaughtObjectHighlighter() const;
    // The joints of the current hold (empty with empty hands).
    std::vector<engine::FixedJoint*> Joints() const;

    void Catch(engine::Collider& other);
    // Throws the held enemy (ThrownEvent when isWithEvent); with empty hands only drops stale handlers.
    void Throw(bool isWithEvent);
    void Reset() override;

    void Awake() override;
    void OnDestroy() override;
    // Contacts of the stand-in collider are the held enemy's: a thrown enemy striking it hard kills it.
    void OnCollisionEnter(const engine::Collision& collision) override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnRelease(engine::Vector3 position);
    void OnCaughtShoot();
    void OnCaughtKilled();
    bool MayCatch(engine::Collider& other, Catchable*& catchable, EnemyKilledDetector*& detector) const;
    void PlaceAndWeld(engine::Collider& other, Catchable& catchable);
    void StartHeldShot(engine::Collider& other);
    bool TouchesStandIn(const engine::Collision& collision) const;
    void DropHandlers();
    void DestroyJoints();
    void BackToNormal();

    engine::Handle<TazuLabs::InputHandler> _inputHandler;
    engine::Handle<engine::Collider> _bodyCollider;
    engine::Handle<engine::Collider> _otherBodyColliderReplacement;
    engine::Handle<engine::Rigidbody> _body;
    engine::Handle<engine::Transform> _caughtObjectPlaceholder;
    engine::Handle<TriggerEventHandler> _triggerEventHandler;
    engine::Handle<HealthController> _healthController;
    std::vector<engine::Handle<engine::Transform>> _jointTransforms;
    engine::Handle<EnemyShootHandler> _enemyShootHandler;
    engine::Handle<Catchable> _caughtCatchable;
    engine::Handle<RendererHighlighter> _caughtObjectHighlighter;
    engine::Handle<EnemyKilledDetector> _enemyKilledDetector;
    engine::Handle<engine::Rigidbody> _caughtBody;
    engine::Handle<engine::Collider> _caughtCollider;
    std::vector<engine::Handle<engine::FixedJoint>> _joints;
    bool _hasJoints = false;
};
