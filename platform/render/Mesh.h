#pragma once
// Mesh: vertex data shared by renderers (std::shared_ptr, read-only for drawing). Built-in primitives
// are shared, cached instances; run-time meshes (vision cones, particles, trails) are created with
// std::make_shared<Mesh>() and may change every frame. Frame thread only (jobs may fill plain arrays
// that the frame thread then hands over with SetVertices/SetTriangles).
// Units: world units in the mesh's local space. Triangles are index triples into the vertices.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

// Axis-aligned box by centre and half extents (world or local units).
struct Aabb {
    Vector3 center{0};
    Vector3 extents{0};
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    static Aabb FromMinMax(const Vector3& min, const Vector3& max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
    // Box around this one after applying `m` (all eight corners).
    Aabb Transformed(const Matrix4x4& m) const;
    void Encapsulate(const Vector3& p);
};

enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

class Mesh {
public:
    Mesh();
    explicit Mesh(std::string name);

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // Marks the mesh as changed often (a hint for the backend's buffer usage).
    void MarkDynamic() { _dynamic = true; }
    bool IsDynamic() const { return _dynamic; }

    // Removes all vertex data.
    void Clear();
    void SetVertices(std::vector<Vector3> vertices);
    void SetTriangles(std::vector<int> triangles);
    // Per-vertex colours (optional; same count as the vertices, else white is used).
    void SetColors(std::vector<Color> colors);
    // Texture coordinates (optional; same count as the vertices).
    void SetUVs(std::vector<Vector2> uvs);
    // Copies into the mesh's own storage (no allocation once it has room): for meshes rebuilt every frame.
    void SetVertices(std::span<const Vector3> vertices);
    void SetTriangles(std::span<const int> triangles);
    void SetUVs(std::span<const Vector2> uvs);
    // Exchanges the mesh's vertices with `vertices` (no copy): for vertices prepared elsewhere every
    // frame; the caller gets the previous array back to refill, so steady frames allocate nothing.
    void SwapVertices(std::vector<Vector3>& vertices);

    const std::vector<Vector3>& Vertices() const { return _vertices; }
    const std::vector<int>& Triangles() const { return _triangles; }
    const std::vector<Color>& Colors() const { return _colors; }
    const std::vector<Vector2>& UVs() const { return _uvs; }
    int VertexCount() const { return static_cast<int>(_vertices.size()); }

    // Local bounds of the vertices (recomputed on change).
    const Aabb& Bounds() const;
    // Unique for the process, and a counter bumped by every change (backend caches).
    std::uint64_t UniqueId() const { return _uid; }
    std::uint64_t Version() const { return _version; }

    // Shared built-in shapes with the usual sizes: cube 1 x 1 x 1, sphere of diameter 1, capsule and
    // cylinder 2 high with radius 0.5 (along y), plane 10 x 10 on xz facing +y, quad 1 x 1 on xy
    // facing -z. Low-poly on purpose (flat-shaded look).
    static std::shared_ptr<Mesh> Primitive(PrimitiveType type);
    // By name ("Cube", "Sphere", ...); null when unknown.
    static std::shared_ptr<Mesh> PrimitiveByName(std::string_view name);

private:
    void Touch();
    std::string _name;
    std::vector<Vector3> _vertices;
    std::vector<int> _triangles;
    std::vector<Color> _colors;
    std::vector<Vector2> _uvs;
    mutable Aabb _bounds;
    mutable bool _boundsDirty = true;
    bool _dynamic = false;
    std::uint64_t _uid;
    std::uint64_t _version = 1;
};

} // namespace engine
