/*
 * Converts points between world, viewport (0 to 1 across the view) and screen pixels, and picks a
 * scene's main camera. World points pass through the view matrix and a perspective divide to
 * viewport, then scale by the screen size; the reverse path undoes each step. In all three spaces
 * z carries the distance along the camera's forward axis, so a converted point can be converted
 * back. Screen size is read on each call, so results follow a resize.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Screen.h"
#include "platform/scene/Scene.h"

namespace engine {

std::vector<Camera*> Camera::AllCameras(const Scene& scene) {
    return scene.Listed<Camera>().ToVector();
}

// The first camera tagged "MainCamera" wins; otherwise the first one listed, or null when the
// scene has none.
Camera* Camera::Main(const Scene& scene) {
    Camera* first = nullptr;
    for (Camera* c : scene.Listed<Camera>()) {
        if (c->gameObject().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

Camera* Camera::Main() {
    const Scene* scene = Scene::Current();
    return scene ? Main(*scene) : nullptr;
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
    // Near is settled first because far is clamped against it: (0, 0) becomes about 0.0001 and
    // 0.0011, keeping the projection's depth range above zero.
    _nearClipPlane = std::max(1e-4f, nearPlane);
    _farClipPlane = std::max(_nearClipPlane + 1e-3f, farPlane);
}

float Camera::Aspect() const {
    return static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    const Transform& t = transform();
    // Scale is fixed at 1 so that a scaled object doesn't distort the view, matching
    // ViewportToWorldPoint, which uses position and rotation alone.
    return glm::inverse(TRS(t.Position(), t.Rotation(), Vector3(1)));
}

Matrix4x4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(_fieldOfView * Deg2Rad, Aspect(), _nearClipPlane, _farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 view = MultiplyPoint(WorldToCameraMatrix(), world);
    const float tanHalf = std::tan(_fieldOfView * Deg2Rad * 0.5f);
    // Perspective divide by the depth in front of the camera; |z| tiny means "on the camera plane".
    const float z = std::fabs(view.z) < 1e-7f ? (view.z < 0 ? -1e-7f : 1e-7f) : view.z;
    const float ndcX = view.x / (z * tanHalf * Aspect());
    const float ndcY = view.y / (z * tanHalf);
    // With a 90 degree field of view, view y 5 at depth 10 gives 0.5, hence viewport 0.75. The
    // returned depth is the unadjusted one, negative behind the camera.
    return {ndcX * 0.5f + 0.5f, ndcY * 0.5f + 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    const float tanHalf = std::tan(_fieldOfView * Deg2Rad * 0.5f);
    const float z = viewport.z;
    const Vector3 view((viewport.x * 2 - 1) * z * tanHalf * Aspect(), (viewport.y * 2 - 1) * z * tanHalf, z);
    const Transform& t = transform();
    return t.Position() + t.Rotation() * view;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
    return {screen.x / static_cast<float>(Screen::Width()), screen.y / static_cast<float>(Screen::Height()),
            screen.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
    return {viewport.x * static_cast<float>(Screen::Width()),
            viewport.y * static_cast<float>(Screen::Height()), viewport.z};
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    const Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, _nearClipPlane});
    // A second point one unit deeper under the same pixel gives the direction; the ray starts on
    // the near plane.
    const Vector3 farPoint = ScreenToWorldPoint({screen.x, screen.y, _nearClipPlane + 1.0f});
    return {nearPoint, Normalized(farPoint - nearPoint)};
}

void Camera::VisitFields(FieldVisitor& v) {
    v.Field("_fieldOfView", _fieldOfView);
    v.Field("_nearClipPlane", _nearClipPlane);
    v.Field("_farClipPlane", _farClipPlane);
    v.Field("_backgroundColor", _backgroundColor);
    // Visiting may overwrite the fields directly, so they go through the setters again to restore
    // the clip plane limits.
    SetFieldOfView(_fieldOfView);
    SetClipPlanes(_nearClipPlane, _farClipPlane);
}

} // namespace engine
