/*
 * Resolves what a renderer draws: its material, mesh, model matrix and bounds. The material starts
 * as an asset reference or an assigned pointer, is fetched lazily by SharedMaterial, and becomes a
 * private clone the first time GetMaterial is called. Mesh and sprite renderers override the
 * bounds and mesh hooks, and the visibility tests in the base class work through those overrides.
 * Designer fields feed the same state, with primitive meshes and built-in sprites looked up by
 * name.
 */
#include "platform/render/Renderer.h"

#include "platform/core/Log.h"
#include "platform/render/Frustum.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace engine {

// ---- Renderer ----

std::shared_ptr<Material> Renderer::MakeDefaultMaterial() const {
    return std::make_shared<Material>(Color(0.85f, 0.85f, 0.85f, 1.0f));
}

Material& Renderer::GetMaterial() {
    // While _ownsMaterial is set, _material is non-null, because SetSharedMaterial clears the flag
    // whenever it swaps the pointer. Cloning before handing out a mutable reference keeps edits
    // away from other renderers.
    if (!_ownsMaterial) {
        const auto shared = SharedMaterial();
        _material = shared ? shared->Clone() : MakeDefaultMaterial();
        _ownsMaterial = true;
    }
    return *_material;
}

std::shared_ptr<Material> Renderer::SharedMaterial() const {
    // Assigning null does not override a set asset: the next call here picks the asset's material
    // up again.
    if (!_material && _materialAsset) _material = _materialAsset.asset;
    return _material;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    _material = std::move(material);
    _ownsMaterial = false;
}

std::shared_ptr<const Material> Renderer::DrawMaterial() const {
    if (auto m = SharedMaterial()) return m;
    // The default is cached without setting _ownsMaterial, so a later GetMaterial call clones it
    // first. The virtual factory lets a sprite get its own kind of default.
    _material = MakeDefaultMaterial();
    return _material;
}

Aabb Renderer::WorldBounds() const {
    return {transform().Position(), Vector3(0)};
}

bool Renderer::IsVisibleFrom(const Camera& camera) const {
    return AabbInFrustum(camera.ViewProjectionMatrix(), WorldBounds());
}

bool Renderer::IsVisible() const {
    if (!IsActiveAndEnabled()) return false;
    for (Camera* c : scene().Listed<Camera>())
        if (IsVisibleFrom(*c)) return true;
    return false;
}

std::shared_ptr<const Mesh> Renderer::DrawMesh(const Camera&, Matrix4x4&) {
    return nullptr;
}

void Renderer::VisitFields(FieldVisitor& v) {
    v.Field("_material", _materialAsset);
    // The asset must be applied before the inline record. It drops an earlier own copy, then
    // GetMaterial clones the asset and the record's values land on that clone.
    if (_materialAsset) SetSharedMaterial(_materialAsset.asset);
    if (v.BeginRecord("_ownMaterial")) {
        GetMaterial().VisitFields(v);
        v.EndRecord();
    }
    v.Field("_castShadows", _castShadows);
    v.Field("_receiveShadows", _receiveShadows);
    v.Field("_sortingOrder", _sortingOrder);
}

// ---- MeshFilter / MeshRenderer ----

void MeshFilter::VisitFields(FieldVisitor& v) {
    const std::string before = _primitive;
    v.Field("_mesh", _primitive);
    // The lookup runs only for a changed name or a missing mesh, so a mesh given through SetMesh
    // survives a visit that leaves the name alone. Going from "Cube" to an empty name clears the
    // mesh, and an unknown name is tried and logged again on each visit.
    if (_primitive != before || (!_mesh && !_primitive.empty())) {
        _mesh = _primitive.empty() ? nullptr : Mesh::PrimitiveByName(_primitive);
        if (!_mesh && !_primitive.empty())
            Log::Error("Unknown primitive mesh '" + _primitive + "' on object '" + gameObject().Name() +
                       "' (known: Cube, Sphere, Capsule, Cylinder, Plane, Quad)");
    }
}

Aabb MeshRenderer::WorldBounds() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->GetMesh()) return Renderer::WorldBounds();
    return filter->GetMesh()->Bounds().Transformed(transform().LocalToWorldMatrix());
}

std::shared_ptr<const Mesh> MeshRenderer::DrawMesh(const Camera&, Matrix4x4& model) {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    // On a null return, model is left unwritten, so callers must test the mesh before using the
    // matrix.
    if (!filter || !filter->GetMesh() || filter->GetMesh()->Triangles().empty()) return nullptr;
    model = transform().LocalToWorldMatrix();
    return filter->GetMesh();
}

// ---- SpriteRenderer ----

std::shared_ptr<Material> SpriteRenderer::MakeDefaultMaterial() const {
    auto m = std::make_shared<Material>(Color::White(), ShaderKind::Unlit);
    m->SetTransparent(true);
    return m;
}

Matrix4x4 SpriteRenderer::QuadMatrix() const {
    // The size scale sits on the right, so it applies in the object's own axes before its
    // transform. A _size of (2, 1) under an object scale of 3 stretches the quad by 6 and 3.
    return transform().LocalToWorldMatrix() * glm::scale(Matrix4x4(1), Vector3(_size.x, _size.y, 1));
}

Aabb SpriteRenderer::WorldBounds() const {
    return Mesh::Primitive(PrimitiveType::Quad)->Bounds().Transformed(QuadMatrix());
}

std::shared_ptr<const Mesh> SpriteRenderer::DrawMesh(const Camera&, Matrix4x4& model) {
    model = QuadMatrix();
    return Mesh::Primitive(PrimitiveType::Quad);
}

std::shared_ptr<const Texture> SpriteRenderer::DrawTexture() const {
    if (_sprite) return _sprite;
    // DrawMaterial never returns null here, as it creates a default when nothing is assigned.
    return DrawMaterial()->GetTexture();
}

void SpriteRenderer::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    const std::string before = _spriteName;
    v.Field("_sprite", _spriteName);
    // Same rule as MeshFilter: a sprite set from code is kept while the stored name stays
    // unchanged.
    if (_spriteName != before || (!_sprite && !_spriteName.empty())) {
        _sprite = _spriteName.empty() ? nullptr : Texture::Builtin(_spriteName);
        if (!_sprite && !_spriteName.empty())
            Log::Error("Unknown built-in sprite '" + _spriteName + "' on object '" + gameObject().Name() +
                       "'");
    }
    v.Field("_color", _color);
    v.Field("_size", _size);
}

} // namespace engine
