#pragma once
// PlayerMovement: steers the player's body from the joystick in every physics step while a press is
// in progress: it turns the body towards the joystick direction (screen up = world +z, right = +x)
// and sets the horizontal velocity from the speed curve. In every step it also guards against
// runaway speeds and against falling through the ground. Back to the start spot at every level load.
// Frame thread only (physics step).
#include <cstdint>

#include "game/flow/IResettable.h"
#include "platform/core/AnimationCurve.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class CatchAndThrowController;
class GameManager;
namespace TazuLabs {
class InputHandler;
}
namespace engine {
class Rigidbody;
}

class PlayerMovement : public engine::Component, public IResettable {
public:
    // Speeds at or above this (units/s) are reported; above it the body is stopped.
    static constexpr float MaxSafeSpeed = 30.0f;
    // How far below the feet the ground may lie for a spot to count as safe, world units.
    static constexpr float GroundProbeMargin = 0.3f;

    TazuLabs::InputHandler* InputHandler() const;
    // Top speed chosen in the last step, units/s.
    float Speed() const { return _speed; }
    bool IsSteering() const { return _isEnabled; }
    const engine::AnimationCurve& SpeedFactor() const { return _speedFactor; }

    // Reads the top speeds and turn factors from the configuration (kept when there is none).
    void Configure();
    // At the start spot, facing +z, at rest. Steering on or off is kept.
    void Reset() override;

    // The aim-assist probe: a 0.5-radius sphere cast from one unit ahead along the facing, up to 30
    // units, against the Enemy and Paintable layers; true when the first thing met is tagged "Enemy".
    // enemyDirection: horizontal unit vector from the player to it; enemyPosition: its collider's
    // object position.
    bool IsEnemyInFront(engine::Vector3& enemyDirection, engine::Vector3& enemyPosition);
    bool IsHolding() const;

    void OnTap(engine::Vector3 position);
    void OnRelease(engine::Vector3 position);

    void Awake() override;
    void FixedUpdate() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    static constexpr std::uint32_t AimAssistLayers = 640; // Enemy (7) and Paintable (9)
    static constexpr float AimAssistDegrees = 15;
    // The turn target while holding: the enemy straight ahead when the joystick points almost at it.
    engine::Vector3 AimAssisted(const engine::Vector3& target);
    void Rotate();
    void Move();
    void GuardVelocityAndFloor();
    bool IsStandingAt(const engine::Rigidbody& body, engine::Vector3 position) const;

    engine::Handle<TazuLabs::InputHandler> _inputHandler;
    engine::Handle<engine::Rigidbody> _rigidbody;
    // Speed factor (0..1 typical) as a function of the joystick deflection 0..1.
    engine::AnimationCurve _speedFactor = engine::AnimationCurve::Linear(0, 0, 1, 1);
    engine::Handle<CatchAndThrowController> _catchAndThrowController;
    std::uint32_t _layerMask = AimAssistLayers;
    engine::Handle<engine::Transform> _enemyIndicator;
    engine::Handle<GameManager> _gameManager;

    float _speed = 2.0f;
    float _speedWithObject = 5.0f;
    float _speedWithoutObject = 7.5f;
    float _rotationFactorWithObject = 0.15f; // fraction of the remaining turn per physics step
    float _rotationFactorWithoutObject = 0.2f;
    engine::Vector3 _joystickDirection{0};
    engine::Vector3 _initialPosition{0};
    engine::Vector3 _previousPosition{0};
    bool _isEnabled = false;
};
