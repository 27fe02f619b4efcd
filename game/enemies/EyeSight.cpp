/*
 * Keeps a vision cone's angle and radius and forwards each change to the linked FieldOfView, which
 * draws the moving cone. Generate works apart from that path: it casts one fan of rays from the
 * object's present pose, shortens those that hit something, and writes a triangle fan into the
 * filter's mesh. Linked components are resolved through handles on every call, and an absent one
 * is skipped.
 */
#include "game/enemies/EyeSight.h"

#include <cmath>
#include <string>
#include <vector>

#include "game/enemies/FieldOfView.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"

using engine::Vector2;
using engine::Vector3;

void EyeSight::SetColor(const engine::Color& color) {
    if (engine::MeshRenderer* renderer = _meshRenderer.Get()) renderer->GetMaterial().SetColor(color);
}

void EyeSight::SetActive(bool isActive) {
    gameObject().SetActive(isActive);
}

void EyeSight::SetAngle(float angle) {
    // The stored copy lets Angle() and Generate work without a linked FieldOfView.
    _angle = angle;
    if (FieldOfView* fov = _fieldOfView.Get()) fov->viewAngle = angle;
}

void EyeSight::SetRadius(float radius) {
    _radius = radius;
    if (FieldOfView* fov = _fieldOfView.Get()) fov->viewRadius = radius;
}

Vector3 EyeSight::GetVectorFromAngle(float angle) {
    const float a = angle * engine::Deg2Rad;
    return {std::sin(a), 0, std::cos(a)};
}

void EyeSight::Generate() {
    const bool fixed = _useFixedStep;
    // Rounding up covers the whole angle: 90 degrees in steps of 20 gives 4.5, hence 5 steps and a
    // fan of 100 degrees. A step of zero or less yields 0 and ends in the error below.
    const int rayCount =
        fixed ? (_fixedStep > 0 ? static_cast<int>(std::ceil(_angle / _fixedStep)) : 0) : _rayCount;
    if (rayCount < 1) {
        engine::Log::Error("EyeSight on '" + name() + "' cannot build a cone of " + std::to_string(rayCount) +
                           " rays (check _rayCount, _fixedStep and _angle)");
        return;
    }
    engine::MeshFilter* filter = _meshFilter.Get();
    std::shared_ptr<engine::Mesh> mesh = filter ? filter->GetMesh() : nullptr;
    if (!mesh) {
        if (!_mesh) _mesh = std::make_shared<engine::Mesh>();
        mesh = _mesh;
        if (filter) filter->SetMesh(mesh);
    }
    const float step = fixed ? _fixedStep : _angle / static_cast<float>(rayCount);
    // Vertex 0 is the apex at the object's origin; rayCount steps need rayCount + 1 rim points.
    std::vector<Vector3> vertices(static_cast<std::size_t>(rayCount + 2), Vector3(0));
    std::vector<Vector2> uvs(vertices.size(), Vector2(0));
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(3 * rayCount));
    const engine::Transform& t = transform();
    engine::PhysicsWorld& physics = scene().Service<engine::PhysicsWorld>();
    for (int i = 1; i <= rayCount + 1; ++i) {
        // Centres the fan on local forward: 90 degrees in 4 steps gives -45, -22.5, 0, 22.5 and
        // 45.
        const Vector3 local = GetVectorFromAngle(step * static_cast<float>(i - 1) - step * rayCount / 2.0f);
        engine::RaycastHit hit;
        const bool hasHit = physics.Raycast(t.Position(), t.Rotation() * local, hit, _radius,
                                            static_cast<std::uint32_t>(_layerMask));
        // Rays run in world space but vertices are local, so a hit is converted back, while a miss
        // is local already.
        vertices[static_cast<std::size_t>(i)] = hasHit ? t.InverseTransformPoint(hit.point) : local * _radius;
        if (i >= 2) triangles.insert(triangles.end(), {0, i - 1, i});
    }
    mesh->Clear();
    mesh->SetVertices(std::move(vertices));
    mesh->SetUVs(std::move(uvs));
    mesh->SetTriangles(std::move(triangles));
}

void EyeSight::VisitFields(engine::FieldVisitor& v) {
    v.Field("_fieldOfView", _fieldOfView);
    v.Field("_meshFilter", _meshFilter);
    v.Field("_meshRenderer", _meshRenderer);
    v.Field("_angle", _angle, engine::Between(5, 180));
    v.Field("_radius", _radius, engine::Between(1, 15));
    v.Field("_useFixedStep", _useFixedStep);
    v.Field("_rayCount", _rayCount, engine::Between(1, 50));
    v.Field("_fixedStep", _fixedStep, engine::Between(1, 50));
    v.Field("_layerMask", _layerMask);
    v.Field("_generateOnStart", _generateOnStart);
}
