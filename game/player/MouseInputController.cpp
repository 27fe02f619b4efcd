/*
 * Turns the pointer's state into at most one event per frame, with the position converted from
 * pixels to camera-plane coordinates just before it is raised.
 */
#include "game/player/MouseInputController.h"

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

void MouseInputController::Awake() {
    _camera = engine::Handle(engine::Camera::Main());
}

engine::Camera* MouseInputController::CameraInUse() const {
    // A camera made after this reader still serves.
    if (engine::Camera* camera = _camera.Get()) return camera;
    // The fallback is not stored, so it is looked up at each call.
    return engine::Camera::Main();
}

engine::Vector3
MouseInputController::ConvertMousePositionToCameraSpace(engine::Vector2 screenPosition) const {
    const engine::Camera* camera = CameraInUse();
    if (!camera) return engine::Vector3(0);
    const engine::Vector3 world = camera->ScreenToWorldPoint(engine::Vector3(screenPosition, PlaneDistance));
    const engine::Vector3 local = camera->transform().InverseTransformPoint(world);
    // Screen height moves into z and the constant depth is dropped: local (3, 2, 20) becomes (3,
    // 0, 2).
    return {local.x, 0.0f, local.y};
}

void MouseInputController::Update() {
    if (!IsInputEnabled) return;
    // The order of the tests matters: the frame of a press raises a tap and not also a move.
    engine::Event<engine::Vector3>* event = nullptr;
    if (engine::Input::GetMouseButtonDown(0))
        event = &MouseTapEvent;
    else if (engine::Input::GetMouseButton(0))
        event = &MouseMoveEvent;
    else if (engine::Input::GetMouseButtonUp(0))
        event = &MouseReleaseEvent;
    if (!event) return;
    event->Raise(ConvertMousePositionToCameraSpace(engine::Input::PointerPosition()));
}
