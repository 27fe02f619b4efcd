#pragma once
// EyeSight: the face of an enemy's vision cone object. Other components set the cone's angle and
// radius (passed on to its FieldOfView), its colour (the renderer's own material) and its visibility
// (the cone object's activation: the FieldOfView stops with it). It can also build a static,
// obstacle-clipped cone once (Generate), which nothing in the running game calls. Frame thread only.
// Units: world units, degrees.
#include <memory>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace engine {
class Mesh;
class MeshFilter;
class MeshRenderer;
} // namespace engine
class FieldOfView;

class EyeSight : public engine::Component {
public:
    // Colour of the cone renderer's own material (nothing without a renderer).
    void SetColor(const engine::Color& color);
    // Shows or hides the cone by activating its object.
    void SetActive(bool isActive);
    void SetAngle(float angle);   // full opening, degrees
    void SetRadius(float radius); // world units
    void SetGenerateOnStart(bool generateOnStart) { _generateOnStart = generateOnStart; }
    float Angle() const { return _angle; }
    float Radius() const { return _radius; }

    // Builds the static cone into the mesh filter's mesh (a new one when the filter has none).
    void Generate();
    // (sin a, 0, cos a) for a in degrees.
    static engine::Vector3 GetVectorFromAngle(float angle);

    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<FieldOfView> _fieldOfView;
    engine::Handle<engine::MeshFilter> _meshFilter;
    engine::Handle<engine::MeshRenderer> _meshRenderer;
    float _angle = 90;  // authoring range 5..180
    float _radius = 10; // authoring range 1..15
    bool _useFixedStep = false;
    int _rayCount = 4;             // authoring range 1..50
    float _fixedStep = 5;          // degrees, authoring range 1..50
    int _layerMask = -1;           // layers that stop the static cone's rays
    bool _generateOnStart = false; // stored only
    std::shared_ptr<engine::Mesh> _mesh;
};
