#pragma once
// CameraBounds: the ground footprint of the camera's view, measured at `_zDistance` units in front of
// it: a box as wide and deep as the view there, centred under the object (plus `_offset`), 0.1 high.
// Recomputed on UpdateBounds() and on its first frame. Frame thread only.
#include "game/presentation/Bounds.h"
#include "platform/scene/Component.h"

namespace engine {
class Camera;
}

class CameraBounds : public engine::Component, public IBoundsProvider {
public:
    const Bounds& GetBounds() const override { return _bounds; }
    void UpdateBounds() override;

    void Start() override { UpdateBounds(); }
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::Camera> _camera;
    float _zDistance = 20.0f;
    engine::Vector3 _offset{0};
    Bounds _bounds;
};
