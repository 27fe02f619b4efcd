#pragma once
// Test support for grabbing and throwing: the combat session with the player's catch, steering and
// shield at hand, and a finger that presses, drags up the track and lifts.
#include "game/enemies/CombatSession.h"
#include "game/player/CatchAndThrowController.h"
#include "game/player/PlayerMovement.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"

namespace spine_test {

inline constexpr engine::Vector2 Finger{270, 300};

struct CatchSession : CombatSession {
    using CombatSession::CombatSession;
    CatchAndThrowController& Catcher() { return ComponentAt<CatchAndThrowController>("Player"); }
    PlayerMovement& Movement() { return ComponentAt<PlayerMovement>("Player"); }
    engine::Rigidbody& Body() { return *ThePlayer().Body(); }
    engine::SpriteRenderer& Arrow() { return ComponentAt<engine::SpriteRenderer>("Player/Arrow"); }
    engine::Collider& Shield() { return ComponentAt<engine::CapsuleCollider>("Player/Shield"); }
    void Press() {
        engine::Input::FeedPointerDown(Finger);
        Step();
    }
    void Drag(engine::Vector2 offset) {
        engine::Input::FeedPointerMove(Finger + offset);
        Step();
    }
    void Lift() {
        engine::Input::FeedPointerUp(engine::Input::PointerPosition());
        Step();
    }
    // Walks up the track (screen up) until something is held, at most `seconds`.
    bool WalkIntoEnemy(float seconds = 2) {
        Press();
        Drag({0, 90});
        return StepUntil([&] { return Catcher().IsHolding(); }, seconds);
    }
};

} // namespace spine_test
