#pragma once
// Camera: a perspective view from its object along the object's +z, drawing to the whole screen.
// Aspect ratio = engine::Screen width / height. Frame thread only.
//
// Spaces: screen points are pixels with the origin bottom-left (as engine::Input); viewport points
// are 0..1 over the screen. In both, z is the distance in world units in front of the camera (along
// its forward axis).
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class Scene;

struct Ray {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1}; // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    Camera() { ListInScene<Camera>(); }

    // The scene's main camera: the first enabled camera on an active object tagged "MainCamera",
    // else the first enabled camera; null when there is none. The second form uses Scene::Current().
    static Camera* Main(const Scene& scene);
    static Camera* Main();

    float FieldOfView() const { return _fieldOfView; } // vertical, degrees
    void SetFieldOfView(float degrees) { _fieldOfView = std::clamp(degrees, 1.0f, 179.0f); }
    float NearClipPlane() const { return _nearClipPlane; }
    float FarClipPlane() const { return _farClipPlane; }
    void SetClipPlanes(float nearPlane, float farPlane);
    float Aspect() const; // Screen width / height
    Color BackgroundColor() const { return _backgroundColor; }
    void SetBackgroundColor(const Color& c) { _backgroundColor = c; }

    // World to camera space (left-handed, +z forward; scale of the object ignored).
    Matrix4x4 WorldToCameraMatrix() const;
    // Camera space to clip space (OpenGL conventions, depth -1..1).
    Matrix4x4 ProjectionMatrix() const;
    Matrix4x4 ViewProjectionMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // The world point under a screen/viewport point at distance point.z in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // Ray from the near plane through a screen point.
    Ray ScreenPointToRay(const Vector3& screen) const;

    // Active, enabled cameras of a scene, in creation order (the scene's list: no search).
    static std::vector<Camera*> AllCameras(const Scene& scene);

    // Designer fields: "_fieldOfView", "_nearClipPlane", "_farClipPlane", "_backgroundColor".
    void VisitFields(FieldVisitor& v) override;

private:
    float _fieldOfView = 60.0f;
    float _nearClipPlane = 0.3f;
    float _farClipPlane = 1000.0f;
    Color _backgroundColor{0.55f, 0.78f, 0.95f, 1.0f};
};

} // namespace engine
