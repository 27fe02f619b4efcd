/*
 * Builds the primitive shapes and keeps mesh data together with a version and lazily computed
 * bounds. The shape functions collect vertices, uvs and triangle indices in a builder, which hands
 * them to a new mesh; round shapes are all made by turning a profile about the y axis. Finished
 * primitives are cached per type and shared between callers. Every change to a mesh's arrays goes
 * through one step that raises the version and marks the bounds stale, and the next bounds query
 * recomputes them.
 */
#include "platform/render/Mesh.h"

#include <array>
#include <atomic>
#include <limits>
#include <map>

namespace engine {

Aabb Aabb::Transformed(const Matrix4x4& m) const {
    // Starting from an inverted range lets the first corner replace both limits.
    Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the sign per axis, so i = 5 gives +x, -y, +z. All eight
        // corners are needed because a rotation can make any of them the extreme; the result
        // encloses the turned box and may be larger than it.
        const Vector3 corner =
            center + Vector3((i & 1) ? extents.x : -extents.x, (i & 2) ? extents.y : -extents.y,
                             (i & 4) ? extents.z : -extents.z);
        const Vector3 p = MultiplyPoint(m, corner);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return FromMinMax(lo, hi);
}

void Aabb::Encapsulate(const Vector3& p) {
    *this = FromMinMax(glm::min(Min(), p), glm::max(Max(), p));
}

namespace {
std::atomic<std::uint64_t> g_nextMeshId{1};

// Vertices and uvs are appended together so their indices stay matched. Finish moves the arrays
// out, so a builder serves for one mesh.
struct Builder {
    std::vector<Vector3> v;
    std::vector<int> t;
    std::vector<Vector2> uv;
    int Add(Vector3 p, Vector2 u = {0, 0}) {
        v.push_back(p);
        uv.push_back(u);
        return static_cast<int>(v.size()) - 1;
    }
    // Quad a-b-c-d given clockwise as seen from its front.
    void Quad(int a, int b, int c, int d) { t.insert(t.end(), {a, b, c, a, c, d}); }
    void Tri(int a, int b, int c) { t.insert(t.end(), {a, b, c}); }
    std::shared_ptr<Mesh> Finish(const char* name) {
        auto m = std::make_shared<Mesh>(name);
        m->SetVertices(std::move(v));
        m->SetTriangles(std::move(t));
        m->SetUVs(std::move(uv));
        return m;
    }
};

std::shared_ptr<Mesh> MakeCube() {
    Builder b;
    // Each face has its own four corners so uv and flat shading stay per face.
    const std::array<std::array<Vector3, 3>, 6> faces{{
        {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}},  // front (-z): normal, right, up
        {{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}},  // back
        {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},   // right
        {{{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}, // left
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}},   // top
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}}, // bottom
    }};
    for (const auto& f : faces) {
        // Halving the axes gives a cube of side 1 centred on the origin; the front face's first
        // corner is (-0.5, -0.5, -0.5).
        const Vector3 c = f[0] * 0.5f, r = f[1] * 0.5f, u = f[2] * 0.5f;
        const int a = b.Add(c - r - u, {0, 0}), bb = b.Add(c - r + u, {0, 1}), cc = b.Add(c + r + u, {1, 1}),
                  d = b.Add(c + r - u, {1, 0});
        b.Quad(a, bb, cc, d);
    }
    return b.Finish("Cube");
}

// Surface of revolution about y: profile points (radius, y) from bottom to top.
std::shared_ptr<Mesh> MakeLathe(const char* name, const std::vector<Vector2>& profile, int segments,
                                bool capEnds) {
    Builder b;
    const int rings = static_cast<int>(profile.size());
    // Each ring repeats its first position at s == segments, so u can reach 1 at the seam instead
    // of wrapping back to 0. The v divisor needs a profile of at least two points.
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * Pi * static_cast<float>(s) / static_cast<float>(segments);
            b.Add({profile[r].x * std::sin(a), profile[r].y, profile[r].x * std::cos(a)},
                  {static_cast<float>(s) / static_cast<float>(segments),
                   static_cast<float>(r) / static_cast<float>(rings - 1)});
        }
    // With 16 segments a ring holds 17 vertices, so the first quad joins 0 and 1 to 17 and 18 on
    // the ring above.
    const int stride = segments + 1;
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int i0 = r * stride + s, i1 = i0 + 1, j0 = i0 + stride, j1 = j0 + 1;
            b.Quad(i0, j0, j1, i1);
        }
    if (capEnds) {
        const int bottom = b.Add({0, profile.front().y, 0}), top = b.Add({0, profile.back().y, 0});
        const int last = (rings - 1) * stride;
        for (int s = 0; s < segments; ++s) {
            // The bottom fan runs in the opposite order to the top one so that it faces down.
            b.Tri(bottom, s + 1, s);
            b.Tri(top, last + s, last + s + 1);
        }
    }
    return b.Finish(name);
}

std::shared_ptr<Mesh> MakeSphereLike(const char* name, float radius, float halfCylinder, int segments,
                                     int rings) {
    std::vector<Vector2> profile;
    const int half = rings / 2;
    for (int i = 0; i <= half; ++i) { // lower hemisphere
        const float a = -Pi / 2 + (Pi / 2) * static_cast<float>(i) / static_cast<float>(half);
        profile.push_back({radius * std::cos(a), radius * std::sin(a) - halfCylinder});
    }
    // A sphere skips i = 0 because the lower half already ended on the equator. A capsule keeps
    // it: the two equator rings, at -halfCylinder and +halfCylinder, form its straight side.
    for (int i = halfCylinder > 0 ? 0 : 1; i <= half; ++i) { // upper hemisphere
        const float a = (Pi / 2) * static_cast<float>(i) / static_cast<float>(half);
        profile.push_back({radius * std::cos(a), radius * std::sin(a) + halfCylinder});
    }
    // No caps are needed, since the first and last rings shrink to the poles.
    return MakeLathe(name, profile, segments, false);
}

// A single quad centred on the origin, facing +y when xz is set and -z otherwise. Size 10 puts the
// corners at -5 and 5.
std::shared_ptr<Mesh> MakePlane(const char* name, float size, bool xz) {
    Builder b;
    const float h = size * 0.5f;
    if (xz) {
        const int a = b.Add({-h, 0, -h}, {0, 0}), c = b.Add({-h, 0, h}, {0, 1}), d = b.Add({h, 0, h}, {1, 1}),
                  e = b.Add({h, 0, -h}, {1, 0});
        b.Quad(a, c, d, e);
    } else {
        const int a = b.Add({-h, -h, 0}, {0, 0}), c = b.Add({-h, h, 0}, {0, 1}), d = b.Add({h, h, 0}, {1, 1}),
                  e = b.Add({h, -h, 0}, {1, 0});
        b.Quad(a, c, d, e);
    }
    return b.Finish(name);
}

std::shared_ptr<Mesh> Make(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Cube:
        return MakeCube();
    case PrimitiveType::Sphere:
        return MakeSphereLike("Sphere", 0.5f, 0.0f, 16, 10);
    case PrimitiveType::Capsule:
        return MakeSphereLike("Capsule", 0.5f, 0.5f, 16, 8);
    case PrimitiveType::Cylinder:
        return MakeLathe("Cylinder", {{0.5f, -1.0f}, {0.5f, 1.0f}}, 16, true);
    case PrimitiveType::Plane:
        return MakePlane("Plane", 10.0f, true);
    case PrimitiveType::Quad:
        return MakePlane("Quad", 1.0f, false);
    }
    return nullptr;
}
} // namespace

Mesh::Mesh() : _uid(g_nextMeshId++) {}
Mesh::Mesh(std::string name) : _name(std::move(name)), _uid(g_nextMeshId++) {}

// Has to follow every change to the arrays, or Bounds() would go on returning the old box.
void Mesh::Touch() {
    ++_version;
    _boundsDirty = true;
}

void Mesh::Clear() {
    _vertices.clear();
    _triangles.clear();
    _colors.clear();
    _uvs.clear();
    Touch();
}
void Mesh::SetVertices(std::vector<Vector3> vertices) {
    _vertices = std::move(vertices);
    Touch();
}
void Mesh::SetTriangles(std::vector<int> triangles) {
    _triangles = std::move(triangles);
    Touch();
}
void Mesh::SetColors(std::vector<Color> colors) {
    _colors = std::move(colors);
    Touch();
}
void Mesh::SetUVs(std::vector<Vector2> uvs) {
    _uvs = std::move(uvs);
    Touch();
}

// Copies into the existing storage, unlike the overload that takes over a vector. The span must
// not point into this mesh's own vertices.
void Mesh::SetVertices(std::span<const Vector3> vertices) {
    _vertices.assign(vertices.begin(), vertices.end());
    Touch();
}
void Mesh::SetTriangles(std::span<const int> triangles) {
    _triangles.assign(triangles.begin(), triangles.end());
    Touch();
}
void Mesh::SetUVs(std::span<const Vector2> uvs) {
    _uvs.assign(uvs.begin(), uvs.end());
    Touch();
}

// The caller gets the previous vertices back in its vector, so two buffers can be swapped back and
// forth without copying.
void Mesh::SwapVertices(std::vector<Vector3>& vertices) {
    _vertices.swap(vertices);
    Touch();
}

// Covers every vertex, including those no triangle uses. The returned reference is to the cached
// box, which a later call rewrites after a change.
const Aabb& Mesh::Bounds() const {
    if (_boundsDirty) {
        if (_vertices.empty()) {
            _bounds = {};
        } else {
            Vector3 lo = _vertices[0], hi = _vertices[0];
            for (const Vector3& p : _vertices) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            _bounds = Aabb::FromMinMax(lo, hi);
        }
        _boundsDirty = false;
    }
    return _bounds;
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
    static std::map<PrimitiveType, std::shared_ptr<Mesh>> cache;
    // The lookup inserts an empty slot on first use, which is then filled. Callers share the
    // stored mesh, so editing it changes that primitive for all of them.
    auto& slot = cache[type];
    if (!slot) slot = Make(type);
    return slot;
}

std::shared_ptr<Mesh> Mesh::PrimitiveByName(std::string_view name) {
    static const std::pair<const char*, PrimitiveType> names[] = {
        {"Cube", PrimitiveType::Cube},       {"Sphere", PrimitiveType::Sphere},
        {"Capsule", PrimitiveType::Capsule}, {"Cylinder", PrimitiveType::Cylinder},
        {"Plane", PrimitiveType::Plane},     {"Quad", PrimitiveType::Quad}};
    // The match is exact and case-sensitive; an unknown name gives null.
    for (const auto& [n, t] : names)
        if (name == n) return Primitive(t);
    return nullptr;
}

} // namespace engine
