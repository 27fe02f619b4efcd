#pragma once
// FieldOfView: draws what an enemy sees as a flat fan mesh in the plane of its object, cut by
// obstacles. A fan of rays goes out every stepAngle degrees; where two neighbouring rays disagree
// (one hits and the other does not, or their hit distances jump by more than edgeDstThreshold) a
// binary search of edgeResolveIterations rays puts extra points at the obstacle's corner. The mesh is
// rebuilt late in the frame (LateUpdate), only while its renderer is on some camera and only when the
// object moved more than 0.01 units or turned more than 1 degree since the last rebuild; a cone whose
// enemy stands still is not rebuilt even when obstacles move. While frames are not gathered (a
// headless run that nothing looks at) no cone is built; the first gathered frame rebuilds it. Frame
// thread only. Units: world units, degrees.
//
// At most MaxViewPoints points make one cone: a step count that would need more is lowered to fit
// (reported once), and edge points are dropped before any ray point would be.
#include <array>
#include <memory>
#include <vector>

#include "game/enemies/CollectionPool.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"

namespace engine {
class Mesh;
class MeshFilter;
class Renderer;
} // namespace engine

class FieldOfView : public engine::Component {
public:
    static constexpr int MaxViewPoints = 100;
    static constexpr int EdgePoolSize = 100;

    // One sight ray's answer: the hit point (or the ray's end), its distance and its world yaw.
    struct ViewCastInfo {
        bool hit = false;
        engine::Vector3 point{0};
        float dst = 0;
        float angle = 0;
        ViewCastInfo() = default;
        ViewCastInfo(bool hit_, const engine::Vector3& point_, float dst_, float angle_)
            : hit(hit_), point(point_), dst(dst_), angle(angle_) {}
    };
    // The two sides of an obstacle edge found by the binary search; zero means "none".
    struct EdgeInfo {
        engine::Vector3 pointA{0};
        engine::Vector3 pointB{0};
        EdgeInfo() = default;
        EdgeInfo(const engine::Vector3& a, const engine::Vector3& b) : pointA(a), pointB(b) {}
    };

    // Designer values, also set by the enemy's EyeSight (radius and angle).
    float viewRadius = 8;
    float viewAngle = 45;     // 0..360
    int obstacleMask = 1;     // layer bits that cut the cone
    float meshResolution = 1; // rays per degree
    int edgeResolveIterations = 4;
    float edgeDstThreshold = 0.5f;
    engine::Handle<engine::MeshFilter> viewMeshFilter;

    // The cone mesh (null before the first frame).
    const std::shared_ptr<engine::Mesh>& ViewMesh() const { return _viewMesh; }
    // Fan steps of the next rebuild: round(viewAngle × meshResolution), halves to even, kept within
    // 1 .. MaxViewPoints − 1.
    int StepCount() const;

    void Start() override;
    void LateUpdate() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void DrawFieldOfView();
    ViewCastInfo ViewCast(float globalAngle);
    EdgeInfo& FindEdge(const ViewCastInfo& minViewCast, const ViewCastInfo& maxViewCast);
    // Appends a ray point, or an edge point while room remains for the rays still to come.
    void AddViewPoint(const engine::Vector3& point, int reserved = 0);
    void BuildMesh();
    void StoreTransform();

    std::shared_ptr<engine::Mesh> _viewMesh;
    engine::Handle<engine::Renderer> _viewMeshRenderer;
    Enemy::CollectionPool<EdgeInfo> _edgePool{EdgePoolSize};
    std::vector<engine::Vector3> viewPoints;
    std::array<engine::RaycastHit, 1> _results{};
    int _viewPointCount = 0;
    engine::Vector3 _lastPosition{0};
    engine::Vector3 _lastRotation{0};
    bool _shouldUpdate = false;
    bool _meshStale = false; // a rebuild was skipped while frames were not gathered
    bool _reportedStepClamp = false;
    // Mesh arrays kept between rebuilds so a rebuild allocates nothing once warm.
    std::vector<engine::Vector3> _vertices;
    std::vector<engine::Vector2> _uvs;
    std::vector<int> _triangles;
};
