/*
 * Runs one hold at a time, from the trigger zone's event to a throw, a death or a reset. Catch
 * checks the candidate, records the enemy's parts in handles, places and welds it, swaps its
 * collider for the shield and arms its shot. Each ending removes the joints and then calls
 * BackToNormal, which undoes the collider swap and clears the enemy handle. That handle is the one
 * test of whether the hands are full, so it must be set and cleared together with the rest of the
 * hold.
 */
#include "game/player/CatchAndThrowController.h"

#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/EnemyShootHandler.h"
#include "game/flow/GameConfigProvider.h"
#include "game/player/HealthController.h"
#include "game/player/InputHandler.h"
#include "game/player/TriggerEventHandler.h"
#include "game/presentation/RendererHighlighter.h"
#include "platform/physics/Collider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

// The markers are read once, here: children added to the hold point later get no joint. Clearing
// first keeps a repeated call from listing a marker twice.
void CatchAndThrowController::Awake() {
    _jointTransforms.clear();
    if (engine::Transform* holdPoint = _caughtObjectPlaceholder.Get())
        for (engine::Transform* marker : holdPoint->Children())
            _jointTransforms.emplace_back(marker);
    if (TriggerEventHandler* zone = _triggerEventHandler.Get())
        zone->TriggerEnterEvent.Subscribe(this, &CatchAndThrowController::Catch);
    if (TazuLabs::InputHandler* input = _inputHandler.Get())
        input->MouseReleaseEvent.Subscribe(this, &CatchAndThrowController::OnRelease);
}

void CatchAndThrowController::OnDestroy() {
    if (TriggerEventHandler* zone = _triggerEventHandler.Get())
        zone->TriggerEnterEvent.Unsubscribe(this, &CatchAndThrowController::Catch);
    if (TazuLabs::InputHandler* input = _inputHandler.Get())
        input->MouseReleaseEvent.Unsubscribe(this, &CatchAndThrowController::OnRelease);
    // The enemy of the current hold is a separate object and may live on, so its events must let
    // go of this component too.
    DropHandlers();
}

bool CatchAndThrowController::IsHolding() const {
    return _caughtCatchable.Get() != nullptr;
}
Catchable* CatchAndThrowController::CaughtCatchable() const {
    return _caughtCatchable.Get();
}
RendererHighlighter* CatchAndThrowController::CaughtObjectHighlighter() const {
    return _caughtObjectHighlighter.Get();
}

// Joints already marked for destruction are left out, so callers do not pick up a weld that is on
// its way out.
std::vector<engine::FixedJoint*> CatchAndThrowController::Joints() const {
    std::vector<engine::FixedJoint*> joints;
    for (const auto& j : _joints)
        if (engine::FixedJoint* joint = j.Get(); joint && !joint->IsDestroying()) joints.push_back(joint);
    return joints;
}

// The two out parameters are meaningful only when the result is true; a refusal may leave the
// first one filled. A missing health component counts as alive, while an enemy without a killed
// detector beside its Catchable is refused, so Catch can use the detector unchecked.
bool CatchAndThrowController::MayCatch(engine::Collider& other, Catchable*& catchable,
                                       EnemyKilledDetector*& detector) const {
    const HealthController* health = _healthController.Get();
    if (IsHolding() || (health && health->IsDead())) return false;
    catchable = other.GetComponentInParent<Catchable>();
    if (!catchable || catchable->IsThrown()) return false;
    detector = catchable->GetComponent<EnemyKilledDetector>();
    return detector && !detector->IsKilled();
}

void CatchAndThrowController::Catch(engine::Collider& other) {
    Catchable* catchable = nullptr;
    EnemyKilledDetector* detector = nullptr;
    if (!MayCatch(other, catchable, detector)) return;
    _enemyKilledDetector = engine::Handle(detector);
    detector->KilledEvent.Subscribe(this, &CatchAndThrowController::OnCaughtKilled);
    _caughtCatchable = engine::Handle(catchable);
    _caughtObjectHighlighter = engine::Handle(catchable->GetComponentInChildren<RendererHighlighter>());
    _caughtCollider = engine::Handle(&other);
    if (engine::Collider* own = _bodyCollider.Get())
        scene().Service<engine::PhysicsWorld>().IgnoreCollision(other, *own);
    // Must be set before PlaceAndWeld, which takes the body to move and to connect from this
    // handle.
    _caughtBody = engine::Handle(other.AttachedRigidbody());
    PlaceAndWeld(other, *catchable);
    // Shield on and enemy collider off belong together; BackToNormal makes the opposite swap at
    // the end of the hold.
    if (engine::Collider* shield = _otherBodyColliderReplacement.Get()) shield->SetEnabled(true);
    other.SetEnabled(false);
    StartHeldShot(other);
    // Raised last, so listeners already find the joints, the shield and IsHolding() in their held
    // state.
    CaughtEvent.Raise();
}

void CatchAndThrowController::PlaceAndWeld(engine::Collider& /*other*/, Catchable& catchable) {
    if (const engine::Transform* holdPoint = _caughtObjectPlaceholder.Get()) {
        // The offset is added along world axes and does not turn with the hold point: a point at
        // (1, 1, 2) with offset (0, 0.5, 0) gives (1, 1.5, 2) whichever way the player faces.
        const engine::Vector3 position = holdPoint->Position() + catchable.Offset();
        // With a body the pose is set through physics and the old motion is zeroed, so speed from
        // before the grab does not tug at the new weld. Without one the transform is moved
        // directly.
        if (engine::Rigidbody* body = _caughtBody.Get()) {
            body->SetPosition(position);
            body->SetRotation(holdPoint->Rotation());
            body->SetVelocity(engine::Vector3(0));
            body->SetAngularVelocity(engine::Vector3(0));
        } else {
            catchable.transform().SetPositionAndRotation(position, holdPoint->Rotation());
        }
    }
    catchable.Catch();
    engine::Rigidbody* own = _body.Get();
    if (!own) return;
    _joints.clear();
    _hasJoints = true;
    for (const auto& markerHandle : _jointTransforms) {
        const engine::Transform* marker = markerHandle.Get();
        if (!marker) continue;
        auto& joint = own->gameObject().AddComponent<engine::FixedJoint>();
        joint.SetConnectedBody(_caughtBody.Get());
        // One marker supplies both ends of the joint: its world position converted to the player
        // body's axes, and its local position under the hold point reused as the point on the
        // enemy, which has just been given the hold point's rotation.
        joint.SetAnchor(own->transform().InverseTransformPoint(marker->Position()));
        joint.SetConnectedAnchor(marker->LocalPosition());
        _joints.emplace_back(&joint);
    }
}

void CatchAndThrowController::StartHeldShot(engine::Collider& other) {
    EnemyShootHandler* shooter = other.GetComponentInParent<EnemyShootHandler>();
    // Stored even when null, so an enemy without a gun does not leave the previous enemy's shooter
    // in the handle.
    _enemyShootHandler = engine::Handle(shooter);
    if (!shooter) return;
    shooter->StartShoot(true, HeldShotDelay, true);
    shooter->ShootEvent.Subscribe(this, &CatchAndThrowController::OnCaughtShoot);
}

// Runs at the first shot, unsubscribes itself and stops the gun, which limits a hold to one
// bullet.
void CatchAndThrowController::OnCaughtShoot() {
    if (EnemyShootHandler* shooter = _enemyShootHandler.Get()) {
        shooter->ShootEvent.Unsubscribe(this, &CatchAndThrowController::OnCaughtShoot);
        shooter->StopShoot(false);
    }
}

// Does not go through Throw, so a death in the hands gives no impulse, no recoil and no
// ThrownEvent.
void CatchAndThrowController::OnCaughtKilled() {
    if (EnemyKilledDetector* detector = _enemyKilledDetector.Get())
        detector->KilledEvent.Unsubscribe(this, &CatchAndThrowController::OnCaughtKilled);
    DestroyJoints();
    BackToNormal();
}

bool CatchAndThrowController::TouchesStandIn(const engine::Collision& collision) const {
    const engine::Collider* standIn = _otherBodyColliderReplacement.Get();
    if (!standIn || !standIn->Enabled()) return false;
    const engine::Collider* own = _bodyCollider.Get();
    // A contact point lies between the two surfaces: it is the stand-in's when nearer to it than to
    // the player's own body collider.
    for (const engine::ContactPoint& contact : collision.contacts) {
        // A contact 0.02 from the shield and 0.3 from the body counts as the shield's. A tie goes
        // to the body, and one matching contact is enough. Without a body collider the huge
        // fallback distance lets the shield win.
        const float toStandIn = engine::Distance(standIn->ClosestPoint(contact.point), contact.point);
        const float toBody = own ? engine::Distance(own->ClosestPoint(contact.point), contact.point) : 1e9f;
        if (toStandIn < toBody) return true;
    }
    return false;
}

void CatchAndThrowController::OnCollisionEnter(const engine::Collision& collision) {
    if (!IsHolding() || !TouchesStandIn(collision)) return;
    if (EnemyKilledDetector* detector = _enemyKilledDetector.Get()) detector->OnImpact(collision);
}

void CatchAndThrowController::OnRelease(engine::Vector3 /*position*/) {
    Throw(true);
}

void CatchAndThrowController::DropHandlers() {
    if (EnemyShootHandler* shooter = _enemyShootHandler.Get())
        shooter->ShootEvent.Unsubscribe(this, &CatchAndThrowController::OnCaughtShoot);
    if (EnemyKilledDetector* detector = _enemyKilledDetector.Get())
        detector->KilledEvent.Unsubscribe(this, &CatchAndThrowController::OnCaughtKilled);
}

// With empty hands it stops after dropping the handlers, so no force, recoil or event follows a
// plain finger lift.
void CatchAndThrowController::Throw(bool isWithEvent) {
    // The held enemy's pending shot stays: it still fires once, in the air.
    DropHandlers();
    Catchable* catchable = _caughtCatchable.Get();
    if (!catchable) return;
    const GameConfig* config = GameConfigProvider::Config();
    const float force = config ? config->throwForce : 20.0f;
    DestroyJoints();
    // Read once so throw and recoil share one line: facing (0, 0, 1) pushes the player by (0, 0,
    // -2).
    const engine::Vector3 facing = transform().Forward();
    catchable->Throw(facing, force);
    if (engine::Rigidbody* own = _body.Get()) own->AddForce(-Recoil * facing, engine::ForceMode::Impulse);
    BackToNormal();
    // Comes after BackToNormal, so listeners see empty hands and may start from a clean state.
    if (isWithEvent) ThrownEvent.Raise();
}

void CatchAndThrowController::DestroyJoints() {
    // The flag makes repeated calls harmless, which Reset relies on.
    if (!_hasJoints) return;
    for (const auto& j : _joints)
        if (engine::FixedJoint* joint = j.Get()) scene().Destroy(joint);
    _joints.clear();
    _hasJoints = false;
}

// Works with empty hands too, since each handle is checked. The collider must be re-enabled before
// its handle is cleared. The highlighter handle keeps its last value, so ask IsHolding(), not the
// highlighter, whether something is held.
void CatchAndThrowController::BackToNormal() {
    if (engine::Collider* collider = _caughtCollider.Get()) collider->SetEnabled(true);
    _caughtCatchable.Reset();
    _caughtBody.Reset();
    _caughtCollider.Reset();
    if (engine::Collider* shield = _otherBodyColliderReplacement.Get()) shield->SetEnabled(false);
}

// Throw returns early when the held enemy no longer exists; the two calls after it still remove
// the joints and lower the shield in that case.
void CatchAndThrowController::Reset() {
    Throw(false);
    DestroyJoints();
    BackToNormal();
}

void CatchAndThrowController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_inputHandler", _inputHandler);
    v.Field("_bodyCollider", _bodyCollider);
    v.Field("_otherBodyColliderReplacement", _otherBodyColliderReplacement);
    v.Field("_body", _body);
    v.Field("_caughtObjectPlaceholder", _caughtObjectPlaceholder);
    v.Field("_triggerEventHandler", _triggerEventHandler);
    v.Field("_healthController", _healthController);
}
