#pragma once
// Test support for steering: the real game scene with the player's input and movement components
// at hand, and a finger that presses, drags and lifts through engine::Input.
#include "game/player/InputHandler.h"
#include "game/player/MouseInputController.h"
#include "game/player/PlayerMovement.h"
#include "game/player/ResettableJoystick.h"
#include "game/support/GameSession.h"

namespace spine_test {

struct SteeringSession : GameSession {
    using GameSession::GameSession;

    static constexpr engine::Vector2 PressPoint{270, 300};

    MouseInputController& Mouse() { return ComponentAt<MouseInputController>("Player"); }
    TazuLabs::InputHandler& Handler() { return ComponentAt<TazuLabs::InputHandler>("Player"); }
    PlayerMovement& Movement() { return ComponentAt<PlayerMovement>("Player"); }
    ResettableJoystick& Stick() { return ComponentAt<ResettableJoystick>("Player/Joystick"); }
    engine::Rigidbody& Body() { return *ThePlayer().Body(); }

    // A finger that goes down on the first frame after the tutorial (it starts play) and stays.
    void PressToStart() {
        StepToFrame(GameManager::FirstTouchFrame + 4);
        // On the first level after the tutorial: the tutorial's enemy and barriers stand in the way.
        Levels().LoadLevel(1);
        engine::Input::FeedPointerDown(PressPoint);
        Step();
    }
    // Drags the held finger to an offset from where it went down (pixels).
    void DragBy(engine::Vector2 offset) {
        engine::Input::FeedPointerMove(PressPoint + offset);
        Step();
    }
    void Lift() {
        engine::Input::FeedPointerUp(engine::Input::PointerPosition());
        Step();
    }
};

} // namespace spine_test
