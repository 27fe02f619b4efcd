#pragma once
// CameraAspectRatioScaler: on the camera; moves it along its own axes so that screens of another
// shape than the designed one see a similar width of the level. With k = 1 - (reference width /
// reference height) / the camera's aspect ratio, the local position becomes the one at creation plus
// k x (zoom.z x forward + zoom.x x right + zoom.y x up): a screen narrower than the reference gives a
// negative k and moves the camera back along its view. Applied when created, and every frame when
// `_alwaysUpdate` is set (a window whose shape changes). Owns the camera's local position: a shake
// belongs on a parent. Frame thread only.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace engine {
class Camera;
}

class CameraAspectRatioScaler : public engine::Component {
public:
    // Puts the camera where the current aspect ratio asks for.
    void Apply();
    // The designer values, for rigs built in code (takes effect at the next Apply).
    void Setup(engine::Vector2 referenceResolution, engine::Vector3 zoomFactor) {
        _referenceResolution = referenceResolution;
        _zoomFactor = zoomFactor;
    }
    // k for an aspect ratio (0 when a component of the reference resolution is 0).
    float ScaleFor(float aspect) const;

    void Awake() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Vector2 _referenceResolution{0}; // the screen shape the level was designed for, pixels
    engine::Vector3 _zoomFactor{1, 1, 1};    // world units per unit of k along right, up, forward
    bool _alwaysUpdate = false;
    engine::Handle<engine::Camera> _camera;
    engine::Vector3 _originPosition{0};
};
