#pragma once
// A decal projected along the object's +z onto the lit surfaces inside its box: x within
// +/- OrthographicSize x AspectRatio, y within +/- OrthographicSize, z from NearClipPlane to
// FarClipPlane (world units, the object's scale is ignored). The image is the material's texture
// ("Splat" when none) tinted by the material's colour. Renderers on the layers of IgnoreLayers() never
// take the decal (characters walking through blood do not wear it). Frame thread only.
#include <cstdint>
#include <memory>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

namespace engine {

class DecalProjector : public Component {
public:
    DecalProjector() { ListInScene<DecalProjector>(); }

    float OrthographicSize() const { return _orthographicSize; }
    void SetOrthographicSize(float size) { _orthographicSize = std::max(0.0f, size); }
    float AspectRatio() const { return _aspectRatio; }
    float NearClipPlane() const { return _nearClipPlane; }
    float FarClipPlane() const { return _farClipPlane; }
    void SetClipPlanes(float nearPlane, float farPlane);
    // Bit n set = renderers on layer n are left unmarked (default: none).
    std::uint32_t IgnoreLayers() const { return _ignoreLayers; }
    void SetIgnoreLayers(std::uint32_t mask) { _ignoreLayers = mask; }

    Material& GetMaterial(); // own copy on first use (like Renderer::GetMaterial)
    std::shared_ptr<const Material> DrawMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> m) { _material = std::move(m); }

    // World to the unit box (-0.5..0.5 on each axis) of the projection volume.
    Matrix4x4 WorldToBoxMatrix() const;
    // World-space box around the projection volume.
    Aabb WorldBounds() const;

    // Designer fields: "_orthographicSize", "_aspectRatio", "_nearClipPlane", "_farClipPlane",
    // "_material" (material asset), "_color" (tint when no material is given), "_ignoreLayers"
    // (a list of layer numbers).
    void VisitFields(FieldVisitor& v) override;

private:
    float _orthographicSize = 1.0f;
    float _aspectRatio = 1.0f;
    float _nearClipPlane = -0.5f;
    float _farClipPlane = 3.0f;
    std::uint32_t _ignoreLayers = 0;
    AssetRef<Material> _materialAsset;
    mutable std::shared_ptr<Material> _material;
    bool _ownsMaterial = false;
    Color _color{0.62f, 0.02f, 0.05f, 0.95f};
};

} // namespace engine
