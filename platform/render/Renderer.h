#pragma once
// Renderers: components that put something on screen. The render system (RenderSystem.h) asks every
// active, enabled renderer for its mesh each frame; the null backend receives the same list and draws
// nothing. Frame thread only.
#include <memory>
#include <string>

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

namespace engine {

class Renderer : public Component {
public:
    Renderer() { ListInScene<Renderer>(); }

    // This renderer's own material: on first use the shared material is copied (or a default one
    // made), so changes affect this renderer only. Valid while the renderer lives.
    Material& GetMaterial();
    // The material as assigned (possibly shared with other renderers; may be null before first use).
    std::shared_ptr<Material> SharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // The material drawn this frame (the own or shared one, else the default).
    std::shared_ptr<const Material> DrawMaterial() const;

    bool CastShadows() const { return _castShadows; }
    void SetCastShadows(bool on) { _castShadows = on; }
    bool ReceiveShadows() const { return _receiveShadows; }
    void SetReceiveShadows(bool on) { _receiveShadows = on; }
    // Drawing order among transparent things: higher is drawn later (on top).
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    // World-space bounds of what is drawn (empty box at the object's position when nothing).
    virtual Aabb WorldBounds() const;
    // Frustum test of the world bounds against the camera's view volume.
    bool IsVisibleFrom(const Camera& camera) const;
    // True when active, enabled and inside the view of some enabled camera of the scene.
    bool IsVisible() const;

    // ---- for the render system ----
    // The mesh to draw this frame and its local-to-world matrix; null when there is nothing.
    virtual std::shared_ptr<const Mesh> DrawMesh(const Camera& camera, Matrix4x4& model);
    // Colour multiplied with the material colour (sprites), white otherwise.
    virtual Color Tint() const { return Color::White(); }
    virtual bool ReceivesDecals() const { return true; }

    // Designer fields: "_material" (material asset), "_ownMaterial" (inline material record),
    // "_castShadows", "_receiveShadows", "_sortingOrder".
    void VisitFields(FieldVisitor& v) override;

protected:
    // The material a renderer of this kind uses when none is assigned.
    virtual std::shared_ptr<Material> MakeDefaultMaterial() const;

private:
    AssetRef<Material> _materialAsset;
    mutable std::shared_ptr<Material> _material;
    bool _ownsMaterial = false;
    bool _castShadows = true;
    bool _receiveShadows = true;
    int _sortingOrder = 0;
};

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
public:
    const std::shared_ptr<Mesh>& GetMesh() const { return _mesh; }
    void SetMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }
    // Designer field "_mesh": a primitive name ("Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad").
    void VisitFields(FieldVisitor& v) override;

private:
    std::shared_ptr<Mesh> _mesh;
    std::string _primitive;
};

// Draws the MeshFilter's mesh of its object.
class MeshRenderer : public Renderer {
public:
    Aabb WorldBounds() const override;
    std::shared_ptr<const Mesh> DrawMesh(const Camera& camera, Matrix4x4& model) override;
};

// A flat image on the object's xy plane (facing -z), `Size` world units across, tinted by Color.
// Drawn in the transparent pass, ordered by SortingOrder, then back to front.
class SpriteRenderer : public Renderer {
public:
    const std::shared_ptr<Texture>& Sprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<Texture> sprite) { _sprite = std::move(sprite); }
    Color GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }
    Vector2 Size() const { return _size; }
    void SetSize(Vector2 size) { _size = size; }

    Aabb WorldBounds() const override;
    std::shared_ptr<const Mesh> DrawMesh(const Camera& camera, Matrix4x4& model) override;
    Color Tint() const override { return _color; }
    bool ReceivesDecals() const override { return false; }
    // The image drawn: the sprite, else the material's texture.
    std::shared_ptr<const Texture> DrawTexture() const;

    // Designer fields: Renderer's, plus "_sprite" (built-in texture name), "_color", "_size".
    void VisitFields(FieldVisitor& v) override;

protected:
    std::shared_ptr<Material> MakeDefaultMaterial() const override;

private:
    Matrix4x4 QuadMatrix() const;
    std::shared_ptr<Texture> _sprite;
    std::string _spriteName;
    Color _color{1, 1, 1, 1};
    Vector2 _size{1, 1};
};

} // namespace engine
