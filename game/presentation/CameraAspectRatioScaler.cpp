/*
 * Shifts a camera from a remembered starting position by an amount that depends on the aspect
 * ratio. Awake stores that position before the first Apply overwrites it, and each Apply starts
 * from it again, so repeated calls don't add up.
 */
#include "game/presentation/CameraAspectRatioScaler.h"

#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

void CameraAspectRatioScaler::Awake() {
    _camera = engine::Handle(engine::Camera::Main());
    _originPosition = transform().LocalPosition();
    Apply();
}

void CameraAspectRatioScaler::Update() {
    if (_alwaysUpdate) Apply();
}

float CameraAspectRatioScaler::ScaleFor(float aspect) const {
    if (_referenceResolution.x == 0.0f || _referenceResolution.y == 0.0f || aspect <= 0.0f) return 0.0f;
    // A 1080 x 1920 reference is 0.5625; an aspect of 0.45 gives 1 - 1.25 = -0.25, and a matching
    // aspect gives 0.
    return 1.0f - (_referenceResolution.x / _referenceResolution.y) / aspect;
}

void CameraAspectRatioScaler::Apply() {
    // Without a reference shape the position is left untouched.
    if (_referenceResolution.x == 0.0f || _referenceResolution.y == 0.0f) return;
    const engine::Camera* camera = _camera.Get();
    if (!camera) camera = engine::Camera::Main();
    if (!camera) return;
    const float k = ScaleFor(camera->Aspect());
    // The camera's own axes, expressed where its local position lives (its parent's space).
    const engine::Quaternion own = transform().LocalRotation();
    const engine::Vector3 offset = _zoomFactor.z * (own * engine::axis::Forward) +
                                   _zoomFactor.x * (own * engine::axis::Right) +
                                   _zoomFactor.y * (own * engine::axis::Up);
    transform().SetLocalPosition(_originPosition + k * offset);
}

void CameraAspectRatioScaler::VisitFields(engine::FieldVisitor& v) {
    v.Field("_referenceResolution", _referenceResolution);
    v.Field("_zoomFactor", _zoomFactor);
    v.Field("_alwaysUpdate", _alwaysUpdate);
}
