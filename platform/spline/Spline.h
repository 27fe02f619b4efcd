#pragma once
// Splines for camera flights: a smooth curve through control points (centripetal Catmull-Rom), evaluated by
// arc length (0 = first point, 1 = last point) and searched for the point closest to a given point.
// SplinePath is a value type (thread-safe for concurrent reads); Spline is the scene component that
// holds designer-set points in its object's local space. Units: world units.
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class SplinePath {
public:
    SplinePath() = default;
    // `resolution`: samples per segment of the arc-length table (at least 1).
    explicit SplinePath(std::vector<Vector3> points, bool closed = false, int resolution = 24);

    const std::vector<Vector3>& Points() const { return _points; }
    bool Closed() const { return _closed; }
    float Length() const { return _lengths.empty() ? 0.0f : _lengths.back(); }

    // Point at normalised arc length t (clamped to 0..1). With no points: zero; one point: that point.
    Vector3 PointAt(float t) const;
    // Unit direction of travel at t (zero for fewer than two distinct points).
    Vector3 TangentAt(float t) const;
    // Normalised arc length of the curve point closest to `point`.
    float ClosestParameter(const Vector3& point) const;
    Vector3 ClosestPoint(const Vector3& point) const { return PointAt(ClosestParameter(point)); }

private:
    int SegmentCount() const;
    Vector3 Evaluate(float curveParameter) const;  // 0 .. SegmentCount
    float CurveParameterAt(float t) const;         // arc length -> curve parameter
    float ArcLengthAt(float curveParameter) const; // curve parameter -> normalised arc length

    std::vector<Vector3> _points;
    bool _closed = false;
    int _resolution = 24;
    std::vector<float> _lengths; // cumulative length at each table sample
};

// A spline placed in the scene: points in the object's local space (designer field "_points"),
// evaluated in world space. Arc length is measured in local space, so give spline objects a uniform
// scale. Frame thread only.
class Spline : public Component {
public:
    void SetPoints(std::vector<Vector3> localPoints, bool closed = false);
    const SplinePath& Path();

    // World point at normalised arc length t (0 = start, 1 = end).
    Vector3 GetPoint(float t);
    // World point of the spline closest to a world point, and its parameter.
    Vector3 GetClosestPoint(const Vector3& worldPoint);
    float GetClosestParameter(const Vector3& worldPoint);

    void VisitFields(FieldVisitor& v) override;

private:
    std::vector<Vector3> _points;
    bool _closed = false;
    int _resolution = 24;
    SplinePath _path;
    bool _dirty = true;
};

// Registers Spline with the component registry (call once at start-up).
void RegisterSplineComponents();

} // namespace engine
