#pragma once
// Plain value records of the vision-cone library, copied by value. Units: world units, degrees for
// angles. Frame thread only, except that the ray and mesh jobs read (never write) them while the
// frame thread waits.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

namespace engine {
class Mesh;
}

namespace TazuLabs::EyeSight {

// One registered cone as the generator keeps it. `origin` is refreshed late in each frame from the
// cone's transform (EyeSightMeshGenerator::UpdateTransformInfo); `rotation` and `hashCode` are stored only.
struct EyeSightArcInfo {
    std::int32_t hashCode = 0;
    engine::Vector3 origin{0};               // apex, world space
    engine::Quaternion rotation{1, 0, 0, 0}; // world rotation
    engine::Handle<engine::Transform> meshTransform;
    float radius = 0; // world units
    float angle = 0;  // full opening, degrees
    bool operator==(const EyeSightArcInfo&) const = default;
};

// The fan of one cone: one world-space direction per ray, all of length `radius`.
struct EyesightRayCastInfo {
    engine::Vector3 origin{0};
    std::vector<engine::Vector3> directions;
    float radius = 0;
};

// The answers for one cone, in ray order, one entry per ray in each array.
struct EyesightRayCastResult {
    std::vector<bool> hasHit;
    std::vector<engine::Vector3> points; // world space; meaningless where hasHit is false
    std::vector<float> distances;
};

// One ray of the flat batch.
struct RayCastInfo {
    engine::Vector3 origin{0};
    engine::Vector3 direction{0, 0, 1};
    float distance = 0;
    std::uint32_t layerMask = 0; // layers that stop the ray
};

// The answer for one ray of the flat batch. Without a hit, point and distance are the empty hit
// record's values (zeros).
struct RayCastResult {
    bool hasHit = false;
    engine::Vector3 point{0};
    float distance = 0;
};

// Buffer counterparts of the two cone records above, for callers that keep their own storage.
// Dispose() releases the arrays; the frame pipeline itself uses the plain records.
struct EyesightRayCastInfoUnmanaged {
    engine::Vector3 origin{0};
    std::vector<engine::Vector3> directions;
    float radius = 0;
    void Dispose() { std::vector<engine::Vector3>().swap(directions); }
};

struct EyesightRayCastResultUnmanaged {
    std::vector<std::uint8_t> hasHit; // 1 = hit
    std::vector<engine::Vector3> points;
    std::vector<float> distances;
    void Dispose() {
        std::vector<std::uint8_t>().swap(hasHit);
        std::vector<engine::Vector3>().swap(points);
        std::vector<float>().swap(distances);
    }
};

// A queued registration (applied at the start of the next driver run).
struct AddMeshRequest {
    engine::Handle<engine::Transform> transform;
    float radius = 0;
    float angle = 0;
};

// The generated mesh of one registered cone and the last data given to it. The generator owns the
// mesh (shared with the mesh filters that draw it); it lives as long as the registration.
struct EyesightMeshInfo {
    engine::Handle<engine::Transform> transform;
    std::shared_ptr<engine::Mesh> mesh;
    std::vector<engine::Vector3> vertices; // cone-local space
    std::vector<int> triangles;
    std::vector<engine::Vector2> uv;
};

} // namespace TazuLabs::EyeSight
