/*
 * Derives a flat ground box from a camera's field of view, aspect ratio and a fixed distance. With
 * no camera the previous box stays.
 */
#include "game/presentation/CameraBounds.h"

#include <cmath>

#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

void CameraBounds::UpdateBounds() {
    const engine::Camera* camera = _camera.Get();
    if (!camera) return;
    // A 60 degree view at distance 20 gives h of about 23.1.
    const float h = 2.0f * _zDistance * std::tan(camera->FieldOfView() * 0.5f * engine::Deg2Rad);
    engine::Vector3 centre = transform().Position() + _offset;
    centre.y = 0;
    _bounds = {centre, {h * camera->Aspect(), 0.1f, h}};
}

void CameraBounds::VisitFields(engine::FieldVisitor& v) {
    v.Field("_camera", _camera);
    v.Field("_zDistance", _zDistance);
    v.Field("_offset", _offset);
}
