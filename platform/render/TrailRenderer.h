#pragma once
// A ribbon behind a moving object: points are added in LateUpdate when the object has moved at least
// MinVertexDistance since the last one, and each point lives `Time` seconds (scaled time). The ribbon
// faces the camera, its width and colour go from the start values (newest point) to the end values.
// Frame thread only.
#include <deque>
#include <memory>

#include "platform/render/Renderer.h"

namespace engine {

class TrailRenderer : public Renderer {
public:
    float Time() const { return _time; }
    void SetTime(float seconds) { _time = std::max(0.0f, seconds); }
    float StartWidth() const { return _startWidth; }
    float EndWidth() const { return _endWidth; }
    void SetWidths(float start, float end) {
        _startWidth = start;
        _endWidth = end;
    }
    void SetColors(const Color& start, const Color& end) {
        _startColor = start;
        _endColor = end;
    }
    bool Emitting() const { return _emitting; }
    void SetEmitting(bool on) { _emitting = on; }
    // Removes every point.
    void Clear() {
        _points.clear();
        _hasLast = false;
    }
    int PositionCount() const { return static_cast<int>(_points.size()); }
    Vector3 GetPosition(int index) const { return _points[static_cast<std::size_t>(index)].position; }

    void OnEnable() override;
    void LateUpdate() override;
    Aabb WorldBounds() const override;
    std::shared_ptr<const Mesh> DrawMesh(const Camera& camera, Matrix4x4& model) override;
    bool ReceivesDecals() const override { return false; }

    // Designer fields: Renderer's, plus "_time", "_startWidth", "_endWidth", "_startColor", "_endColor",
    // "_minVertexDistance", "_emitting".
    void VisitFields(FieldVisitor& v) override;

protected:
    std::shared_ptr<Material> MakeDefaultMaterial() const override;

private:
    struct Point {
        Vector3 position;
        float time;
    };
    void DropOld();
    std::deque<Point> _points;
    float _time = 0.5f;
    float _startWidth = 0.35f, _endWidth = 0.0f;
    Color _startColor{1, 1, 1, 0.8f}, _endColor{1, 1, 1, 0};
    float _minVertexDistance = 0.1f;
    bool _emitting = true;
    bool _hasLast = false; // a point was recorded (it may have expired since)
    Vector3 _lastPosition{0};
    std::shared_ptr<Mesh> _ribbon;
};

} // namespace engine
