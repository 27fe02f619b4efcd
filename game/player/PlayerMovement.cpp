/*
 * Turns joystick input into body motion in the physics step. Tap and release events switch
 * steering on and off; while it is on, FixedUpdate stores the joystick direction, which Rotate and
 * then Move read, so it must be set before either runs. The guard at the end of the step runs with
 * or without steering and keeps the last spot with ground under it, to which a fallen body is
 * returned. Speeds and turn factors come from the configuration.
 */
#include "game/player/PlayerMovement.h"

#include <sstream>

#include "game/flow/GameConfigProvider.h"
#include "game/flow/GameManager.h"
#include "game/player/CatchAndThrowController.h"
#include "game/player/InputHandler.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

void PlayerMovement::Awake() {
    _isEnabled = false;
    if (TazuLabs::InputHandler* input = _inputHandler.Get()) {
        input->MouseTapEvent.Subscribe(this, &PlayerMovement::OnTap);
        input->MouseReleaseEvent.Subscribe(this, &PlayerMovement::OnRelease);
    }
    _initialPosition = transform().Position();
    // Gives the floor guard a spot to return to even if the body falls before any step has
    // recorded one.
    _previousPosition = _initialPosition;
    _gameManager = engine::Handle(GameManager::Instance());
    Configure();
}

TazuLabs::InputHandler* PlayerMovement::InputHandler() const {
    return _inputHandler.Get();
}

void PlayerMovement::Configure() {
    const GameConfig* config = GameConfigProvider::Config();
    if (!config) return;
    // The new limits take effect at the next Move; _speed itself is not touched here.
    _speedWithoutObject = config->playerMaxSpeed;
    _speedWithObject = config->playerMaxSpeedWhenHoldingObject;
    _rotationFactorWithObject = config->rotationSpeedWhenHoldingObject;
    _rotationFactorWithoutObject = config->playerRotationSpeed;
}

void PlayerMovement::OnTap(engine::Vector3 /*position*/) {
    _isEnabled = true;
}

void PlayerMovement::OnRelease(engine::Vector3 /*position*/) {
    _isEnabled = false;
    if (engine::Rigidbody* body = _rigidbody.Get()) {
        // Move no longer runs once steering is off, so without this the body would coast on. The
        // vertical speed is cleared as well, so a release in mid-air restarts the fall from rest.
        body->SetVelocity(engine::Vector3(0));
        body->SetAngularVelocity(engine::Vector3(0));
    }
}

void PlayerMovement::FixedUpdate() {
    // Hidden at the start of each step and shown again by AimAssisted in the same step, so the
    // marker disappears as soon as the assist no longer applies.
    if (engine::Transform* indicator = _enemyIndicator.Get()) indicator->gameObject().SetActive(false);
    if (_isEnabled) {
        // Until the game has started the direction stays zero: Rotate then returns at once and
        // Move brakes the horizontal velocity to 0.
        _joystickDirection = engine::Vector3(0);
        if (IsGameStarted(_gameManager)) {
            const TazuLabs::InputHandler* input = _inputHandler.Get();
            const engine::Vector2 d = input ? input->Direction() : engine::Vector2(0);
            _joystickDirection = engine::Vector3(d.x, 0.0f, d.y);
        }
        Rotate();
        Move();
    }
    GuardVelocityAndFloor();
}

bool PlayerMovement::IsHolding() const {
    const CatchAndThrowController* catcher = _catchAndThrowController.Get();
    return catcher && catcher->IsHolding();
}

// The two output parameters are written only when the result is true.
bool PlayerMovement::IsEnemyInFront(engine::Vector3& enemyDirection, engine::Vector3& enemyPosition) {
    _layerMask = AimAssistLayers; // the designer's value is not used
    const engine::Vector3 position = transform().Position();
    const engine::Vector3 forward = transform().Forward();
    engine::RaycastHit hit;
    auto& physics = scene().Service<engine::PhysicsWorld>();
    if (!physics.SphereCast(position + forward, 0.5f, forward, hit, 30, _layerMask)) return false;
    // The cast reports one hit, so a paintable object standing in front of an enemy blocks the
    // assist.
    if (!hit.collider->CompareTag("Enemy")) return false;
    enemyPosition = hit.collider->transform().Position();
    engine::Vector3 toEnemy = enemyPosition - position;
    // Flattened so that the turn stays around the vertical axis when the enemy stands higher or
    // lower.
    toEnemy.y = 0;
    enemyDirection = engine::Normalized(toEnemy);
    return true;
}

engine::Vector3 PlayerMovement::AimAssisted(const engine::Vector3& target) {
    engine::Vector3 enemyDirection, enemyPosition;
    if (!IsEnemyInFront(enemyDirection, enemyPosition)) return target;
    // With the joystick 10 degrees off the enemy the enemy's direction wins; at 15 degrees or more
    // the joystick's own direction is kept.
    if (engine::Angle(_joystickDirection, enemyDirection) >= AimAssistDegrees) return target;
    if (engine::Transform* indicator = _enemyIndicator.Get()) {
        indicator->gameObject().SetActive(true);
        // The marker follows the enemy in x and z but keeps its own height.
        indicator->SetPosition({enemyPosition.x, indicator->Position().y, enemyPosition.z});
    }
    return enemyDirection;
}

void PlayerMovement::Rotate() {
    engine::Rigidbody* body = _rigidbody.Get();
    // The limit is on the squared length, so it means a deflection below 0.00001, where there is
    // no usable direction to look along.
    if (!body || engine::SqrMagnitude(_joystickDirection) < 1e-10f) return;
    engine::Vector3 target = _joystickDirection;
    float factor = _rotationFactorWithoutObject;
    if (IsHolding()) {
        target = AimAssisted(target);
        factor = _rotationFactorWithObject;
    }
    const engine::Quaternion look = engine::LookRotation(target, engine::axis::Up);
    // Each step covers a fixed fraction of the turn that is left: at factor 0.2 a 90 degree turn
    // moves 18 degrees, then 14.4 of the remaining 72, so it slows towards the end. The turning
    // rate therefore depends on the physics step length.
    body->SetRotation(engine::Slerp(body->Rotation(), look, factor));
}

void PlayerMovement::Move() {
    engine::Rigidbody* body = _rigidbody.Get();
    if (!body) return;
    _speed = IsHolding() ? _speedWithObject : _speedWithoutObject;
    const float f = _speedFactor.Evaluate(engine::Magnitude(_joystickDirection));
    // Clamped so that a curve dipping below zero cannot drive the body backwards.
    const float s = std::max(f * _speed, 0.0f);
    // Not normalised: a half-deflected joystick gives half the speed along it.
    const engine::Vector3 v = body->Velocity();
    // Adds the difference between wanted and current velocity, which reaches the target in one
    // step whatever the mass; y stays 0 so falling is left to gravity. Deflection counts twice, in
    // the curve and in the vector's length: with the linear curve and a top speed of 7.5, a
    // deflection of 0.5 gives s = 3.75 and a velocity of 1.875.
    body->AddForce({s * _joystickDirection.x - v.x, 0.0f, s * _joystickDirection.z - v.z},
                   engine::ForceMode::VelocityChange);
}

bool PlayerMovement::IsStandingAt(const engine::Rigidbody& body, engine::Vector3 position) const {
    // Only a spot with ground under the body's centre is safe: a centre still above the floor level
    // while the feet hang over the void is on its way down, not a place to come back to.
    const engine::Collider* own = body.gameObject().GetComponent<engine::Collider>();
    // Distance from the body's position down to the bottom of its collider. With the position at y
    // = 1 and the bottom at 0 the ray is 1.3 long; without a collider only the margin is probed.
    float toFeet = 0.0f;
    if (own) {
        engine::Vector3 lo, hi;
        own->GetWorldBounds(lo, hi);
        toFeet = std::max(0.0f, body.Position().y - lo.y);
    }
    engine::RaycastHit hit;
    return scene().Service<engine::PhysicsWorld>().Raycast(position, -engine::axis::Up, hit,
                                                           toFeet + GroundProbeMargin);
}

void PlayerMovement::GuardVelocityAndFloor() {
    engine::Rigidbody* body = _rigidbody.Get();
    if (!body) return;
    const float speed = engine::Magnitude(body->Velocity());
    const engine::Vector3 position = body->Position();
    if (speed < MaxSafeSpeed) {
        // Recorded only below the speed limit, at or above floor level and with ground beneath, so
        // a fall in progress does not overwrite the last good spot.
        if (position.y >= 0.0f && IsStandingAt(*body, position)) _previousPosition = position;
    } else {
        std::ostringstream text;
        text << "Velocity is too high: " << speed;
        engine::Log::Error(text.str());
    }
    // Strictly above, so a speed of exactly 30 is logged but not stopped.
    if (speed > MaxSafeSpeed) body->SetVelocity(engine::Vector3(0));
    if (position.y < 0.0f) {
        body->SetPosition(_previousPosition);
        // The fall's speed would carry the body straight back down (and past the speed cap).
        body->SetVelocity(engine::Vector3(0));
    }
}

void PlayerMovement::Reset() {
    _speed = _speedWithoutObject;
    engine::Rigidbody* body = _rigidbody.Get();
    // With a body present, the pose is set through it rather than the transform, and its motion is
    // cleared too.
    if (!body) {
        transform().SetPositionAndRotation(_initialPosition, engine::QuaternionIdentity());
        return;
    }
    body->SetPosition(_initialPosition);
    body->SetRotation(engine::QuaternionIdentity());
    body->SetVelocity(engine::Vector3(0));
    body->SetAngularVelocity(engine::Vector3(0));
}

// Speeds and turn factors are not listed because Configure supplies them, with the header's
// initial values standing when there is no configuration.
void PlayerMovement::VisitFields(engine::FieldVisitor& v) {
    v.Field("_inputHandler", _inputHandler);
    v.Field("_rigidbody", _rigidbody);
    v.Field("_speedFactor", _speedFactor);
    v.Field("_catchAndThrowController", _catchAndThrowController);
    v.Field("_enemyIndicator", _enemyIndicator);
}
