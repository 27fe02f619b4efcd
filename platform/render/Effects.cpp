// Light, decal projector, trail renderer and world text.
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Time.h"
#include "platform/render/DecalProjector.h"
#include "platform/render/Light.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/WorldText.h"
#include "platform/scene/GameObject.h"

namespace engine {

// ---- Light ----

void Light::VisitFields(FieldVisitor& v) {
    v.Field("_color", _color);
    v.Field("_intensity", _intensity);
    v.Field("_shadows", _shadows);
    v.Field("_shadowStrength", _shadowStrength);
    v.Field("_ambient", _ambient);
    SetIntensity(_intensity);
    SetShadowStrength(_shadowStrength);
}

// ---- DecalProjector ----

void DecalProjector::SetClipPlanes(float nearPlane, float farPlane) {
    // Keeps the far plane at least 0.001 beyond the near one, so the depth WorldToBoxMatrix
    // divides by stays positive: near 2 and far 1 give far 2.001.
    _nearClipPlane = nearPlane;
    _farClipPlane = std::max(nearPlane + 1e-3f, farPlane);
}

// The first call puts a clone of the shared material in _material, or a new one in _color when
// there is none, so that changes made through the result do not reach the material asset.
Material& DecalProjector::GetMaterial() {
    if (!_ownsMaterial) {
        auto shared = _material ? _material : _materialAsset.asset;
        _material = shared ? shared->Clone() : std::make_shared<Material>(_color, ShaderKind::Unlit);
        _ownsMaterial = true;
    }
    return *_material;
}

// Fills the mutable _material on first use, so later draws get the same object instead of building
// a new one.
std::shared_ptr<const Material> DecalProjector::DrawMaterial() const {
    if (!_material)
        _material =
            _materialAsset ? _materialAsset.asset : std::make_shared<Material>(_color, ShaderKind::Unlit);
    return _material;
}

Matrix4x4 DecalProjector::WorldToBoxMatrix() const {
    const float halfY = std::max(1e-4f, _orthographicSize);
    const float halfX = std::max(1e-4f, _orthographicSize * _aspectRatio);
    const float depth = _farClipPlane - _nearClipPlane;
    // The inverse of a rotation and translation, without a general matrix inverse.
    const Matrix4x4 toLocal = glm::mat4_cast(glm::conjugate(transform().Rotation())) *
                              glm::translate(Matrix4x4(1), -transform().Position());
    // Moves the middle of the clip range to the origin, then scales each side to length 1. With
    // planes -0.5 and 3 the middle is 1.25 and the depth 3.5, so z = 3 becomes 1.75 / 3.5 = 0.5.
    // The 1e-4 floors avoid a division by zero at size 0.
    const Matrix4x4 toBox =
        glm::scale(Matrix4x4(1), Vector3(0.5f / halfX, 0.5f / halfY, 1.0f / depth)) *
        glm::translate(Matrix4x4(1), Vector3(0, 0, -(_nearClipPlane + _farClipPlane) * 0.5f));
    return toBox * toLocal;
}

Aabb DecalProjector::WorldBounds() const {
    const Quaternion q = transform().Rotation();
    const Vector3 half(std::max(1e-4f, _orthographicSize * _aspectRatio), std::max(1e-4f, _orthographicSize),
                       (_farClipPlane - _nearClipPlane) * 0.5f);
    const glm::mat3 r = glm::mat3_cast(q);
    // Each rotated axis adds its absolute share on x, y and z, which gives the tightest upright
    // box around the turned one; a quarter turn about y swaps the x and z extents.
    const Vector3 extents = glm::abs(r[0]) * half.x + glm::abs(r[1]) * half.y + glm::abs(r[2]) * half.z;
    return {transform().Position() + q * Vector3(0, 0, (_nearClipPlane + _farClipPlane) * 0.5f), extents};
}

void DecalProjector::VisitFields(FieldVisitor& v) {
    v.Field("_orthographicSize", _orthographicSize);
    v.Field("_aspectRatio", _aspectRatio);
    v.Field("_nearClipPlane", _nearClipPlane);
    v.Field("_farClipPlane", _farClipPlane);
    v.Field("_material", _materialAsset);
    if (_materialAsset) _material = _materialAsset.asset;
    v.Field("_color", _color);
    // Authored as a list of layer numbers.
    std::vector<int> ignoreLayers;
    // The mask is unpacked first, so a visitor that leaves the list alone leaves the mask as it
    // was: 0b101 becomes {0, 2} and back. Numbers outside 0..31 are skipped, since such a shift
    // would be undefined.
    for (int layer = 0; layer < 32; ++layer)
        if (_ignoreLayers & (1u << layer)) ignoreLayers.push_back(layer);
    v.Field("_ignoreLayers", ignoreLayers, Between(0, 31));
    _ignoreLayers = 0;
    for (int layer : ignoreLayers)
        if (layer >= 0 && layer < 32) _ignoreLayers |= 1u << layer;
    SetOrthographicSize(_orthographicSize);
    SetClipPlanes(_nearClipPlane, _farClipPlane);
}

// ---- TrailRenderer ----

std::shared_ptr<Material> TrailRenderer::MakeDefaultMaterial() const {
    auto m = std::make_shared<Material>(Color::White(), ShaderKind::Particle);
    m->SetTransparent(true);
    return m;
}

void TrailRenderer::OnEnable() {
    DropOld();
}

void TrailRenderer::DropOld() {
    const float now = engine::Time::Now();
    // Points are stored in time order, so the scan can stop at the first one that is still young
    // enough.
    while (!_points.empty() && now - _points.front().time > _time)
        _points.pop_front();
}

void TrailRenderer::LateUpdate() {
    DropOld();
    if (!_emitting) return;
    const Vector3 p = transform().Position();
    // Measured from the last stored point, not the last frame, so slow movement adds up: with a
    // minimum of 0.1 and 0.04 per frame, every third frame stores a point.
    if (_hasLast && Distance(_lastPosition, p) < _minVertexDistance) return;
    _points.push_back({p, engine::Time::Now()});
    _hasLast = true;
    _lastPosition = p;
}

Aabb TrailRenderer::WorldBounds() const {
    if (_points.empty()) return Renderer::WorldBounds();
    Aabb box{_points.front().position, Vector3(0)};
    for (const Point& p : _points)
        box.Encapsulate(p.position);
    box.extents += Vector3(std::max(_startWidth, _endWidth) * 0.5f);
    return box;
}

std::shared_ptr<const Mesh> TrailRenderer::DrawMesh(const Camera& camera, Matrix4x4& model) {
    if (_points.size() < 2) return nullptr;
    if (!_ribbon) {
        _ribbon = std::make_shared<Mesh>("Trail");
        _ribbon->MarkDynamic();
    }
    // The live head of the trail is the object itself, so the ribbon never lags a frame behind.
    std::vector<Vector3> path;
    for (const Point& p : _points)
        path.push_back(p.position);
    if (Distance(path.back(), transform().Position()) > 1e-4f) path.push_back(transform().Position());
    const Vector3 eye = camera.transform().Position();
    const std::size_t n = path.size();
    std::vector<Vector3> vertices;
    std::vector<Color> colors;
    std::vector<int> triangles;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 tangent = Normalized(path[std::min(i + 1, n - 1)] - path[i == 0 ? 0 : i - 1]);
        // At right angles to both the path and the line to the eye, so the ribbon turns its flat
        // face to the camera.
        Vector3 side = Normalized(Cross(tangent, eye - path[i]));
        // A unit vector has square length 1; less means that no side was found, as when the path
        // points straight at the eye.
        if (SqrMagnitude(side) < 0.5f) side = axis::Right;
        const float t =
            n > 1 ? static_cast<float>(n - 1 - i) / static_cast<float>(n - 1) : 0.0f; // 0 = newest
        const float w = LerpUnclamped(_startWidth, _endWidth, t) * 0.5f;
        const Color c = LerpUnclamped(_startColor, _endColor, t);
        vertices.push_back(path[i] - side * w);
        vertices.push_back(path[i] + side * w);
        colors.push_back(c);
        colors.push_back(c);
        if (i + 1 < n) {
            // Each path point owns two vertices: for i = 1 the quad uses 2 and 3 from this point
            // and 4 and 5 from the next.
            const int a = static_cast<int>(i * 2);
            triangles.insert(triangles.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
        }
    }
    _ribbon->SetVertices(std::move(vertices));
    _ribbon->SetColors(std::move(colors));
    _ribbon->SetTriangles(std::move(triangles));
    // The vertices are already in world space.
    model = Matrix4x4(1);
    return _ribbon;
}

void TrailRenderer::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    v.Field("_time", _time);
    v.Field("_startWidth", _startWidth);
    v.Field("_endWidth", _endWidth);
    v.Field("_startColor", _startColor);
    v.Field("_endColor", _endColor);
    v.Field("_minVertexDistance", _minVertexDistance);
    v.Field("_emitting", _emitting);
}

// ---- WorldText ----

Aabb WorldText::WorldBounds() const {
    // An estimate, not a measurement: 0.6 of the font size per byte of text, so 10 bytes at size 1
    // give a half width of 3. Empty text counts as one byte.
    const float half = _fontSize * 0.5f * std::max<std::size_t>(1, _text.size()) * 0.6f;
    return {transform().Position(), Vector3(half, _fontSize * 0.5f, half)};
}

void WorldText::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    v.Field("_text", _text);
    v.Field("_color", _color);
    v.Field("_fontSize", _fontSize);
    v.Field("_alignment", _alignment);
    v.Field("_outlineColor", _outline);
}

} // namespace engine
