#pragma once
// EyeSightUpdater: puts the sight cone of its object on screen. It registers its transform, radius
// and opening angle with the scene's EyeSightMeshGenerator while enabled, hands the generated mesh to
// its mesh filter from 0.1 s after its first frame on, and late in every frame refreshes the cone's
// apex for the next frame's rays. Frame thread only.
#include <memory>

#include "platform/scene/Component.h"

namespace engine {
class Mesh;
class MeshFilter;
} // namespace engine

namespace TazuLabs::EyeSight {

class EyeSightMeshGenerator;

class EyeSightUpdater : public engine::Component {
public:
    // Delay between the first frame and the first mesh hand-over, seconds of game time.
    static constexpr float MeshHandOverDelay = 0.1f;

    float Radius() const { return _radius; }           // world units
    float Angle() const { return _angle; }             // full opening, degrees
    void SetRadius(float radius) { _radius = radius; } // read when the cone registers (enable)
    void SetAngle(float angle) { _angle = angle; }
    void SetMeshFilter(engine::MeshFilter* meshFilter);
    bool IsInitialized() const { return _isInitialized; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void RequestAdd();
    void RequestRemove();
    void HandOverMesh(const EyeSightMeshGenerator& generator);
    void GiveMesh(const std::shared_ptr<engine::Mesh>& mesh);

    float _radius = 5;
    float _angle = 45;
    engine::Handle<engine::MeshFilter> _meshFilter;
    engine::Handle<EyeSightMeshGenerator> _eyeSightMeshGenerator;
    bool _isDestroyed = false;
    bool _isInitialized = false;
};

} // namespace TazuLabs::EyeSight
