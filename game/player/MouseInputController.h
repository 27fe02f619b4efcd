#pragma once
// MouseInputController: reads the primary pointer (first touch or left mouse button) once per frame
// and raises tap, move or release with the pointer's point on a plane 20 units in front of the main
// camera, measured in the camera's own axes. Frame thread only.
#include "game/player/AbstractInputController.h"

namespace engine {
class Camera;
}

class MouseInputController : public AbstractInputController {
public:
    // Depth of the plane the pointer is read on, world units in front of the camera.
    static constexpr float PlaneDistance = 20.0f;

    // Camera-plane coordinates (lx, 0, ly) of a screen position in pixels (origin bottom-left); zero
    // when the scene has no camera.
    engine::Vector3 ConvertMousePositionToCameraSpace(engine::Vector2 screenPosition) const;

    // Reads after the session controller, so the touch that starts play is also seen as a press
    // of the level in play.
    int ExecutionOrder() const override { return 100; }
    void Awake() override;
    void Update() override;

private:
    engine::Camera* CameraInUse() const;

    engine::Handle<engine::Camera> _camera;
};
