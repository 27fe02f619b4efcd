#pragma once
// InputHandler: the player's input. Direction is the on-screen joystick's, always; presses and
// releases of the pointer reader are forwarded only while a level is being played, so nothing
// steers or throws on the tutorial and result screens. When a level ends the joystick lets go of the
// finger, so its ring does not stay over the result panel. Frame thread only.
#include "game/flow/IResettable.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class GameManager;
class MouseInputController;
namespace engine {
class Joystick;
}

namespace TazuLabs {

class InputHandler : public engine::Component, public IResettable {
public:
    // Camera-plane positions (see AbstractInputController).
    engine::Event<engine::Vector3> MouseTapEvent;     // a press while a level is played
    engine::Event<engine::Vector3> MouseReleaseEvent; // a release while a level is played

    // The joystick's direction in the unit disc (x right, y up); zero without a joystick.
    engine::Vector2 Direction() const;
    // Re-centres the joystick.
    void Reset() override;

    void Awake() override;
    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnTap(engine::Vector3 position);
    void OnRelease(engine::Vector3 position);
    void OnLevelEnded(int levelIndex);

    engine::Handle<MouseInputController> _mouseInputController;
    engine::Handle<engine::Joystick> _joystickControl;
    engine::Handle<GameManager> _gameManager;
};

} // namespace TazuLabs
