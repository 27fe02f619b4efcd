/*
 * Sits between the raw pointer reader and the gameplay listeners. Pointer events pass through a
 * check of the game manager, while the joystick is polled through Direction() without that check.
 * The end of a level, won or lost, leads to the same joystick reset.
 */
#include "game/player/InputHandler.h"

#include "game/flow/GameManager.h"
#include "game/player/MouseInputController.h"
#include "platform/input/Joystick.h"

namespace TazuLabs {

void InputHandler::Awake() {
    if (MouseInputController* mouse = _mouseInputController.Get()) {
        mouse->MouseTapEvent.Subscribe(this, &InputHandler::OnTap);
        mouse->MouseReleaseEvent.Subscribe(this, &InputHandler::OnRelease);
    }
    _gameManager = engine::Handle(GameManager::Instance());
}

void InputHandler::Start() {
    GameManager* game = _gameManager.Get();
    // Second try for a manager that did not exist yet in Awake; with none at all, level ends do
    // not reset the joystick.
    if (!game) game = GameManager::Instance();
    if (!game) return;
    game->LevelCompletedEvent.Subscribe(this, &InputHandler::OnLevelEnded);
    game->LevelFailEvent.Subscribe(this, &InputHandler::OnLevelEnded);
}

void InputHandler::OnLevelEnded(int /*levelIndex*/) {
    Reset();
}

// A press outside play is dropped, not queued for later.
void InputHandler::OnTap(engine::Vector3 position) {
    if (IsGameStarted(_gameManager)) MouseTapEvent.Raise(position);
}

void InputHandler::OnRelease(engine::Vector3 position) {
    if (IsGameStarted(_gameManager)) MouseReleaseEvent.Raise(position);
}

engine::Vector2 InputHandler::Direction() const {
    const engine::Joystick* joystick = _joystickControl.Get();
    return joystick ? joystick->Direction() : engine::Vector2(0);
}

void InputHandler::Reset() {
    if (engine::Joystick* joystick = _joystickControl.Get()) joystick->Reset();
}

void InputHandler::VisitFields(engine::FieldVisitor& v) {
    v.Field("_mouseInputController", _mouseInputController);
    v.Field("_joystickControl", _joystickControl);
}

} // namespace TazuLabs
