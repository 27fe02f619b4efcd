/*
 * Turns control points into a smooth curve that can be walked at even speed. The SplinePath
 * constructor samples the curve through Evaluate and stores running lengths; CurveParameterAt and
 * ArcLengthAt use that table to convert between normalised arc length and the curve parameter,
 * whose whole part picks the segment. Spline keeps the raw local points, rebuilds its path on the
 * first use after a change, and converts between world and local space around each query.
 */
#include "platform/spline/Spline.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/GameObject.h"

namespace engine {

// The _closed initialiser reads the member _points, not the moved-from parameter, so _points must
// stay declared before it. Two points or fewer stay open. Four open points at resolution 24 give 3
// segments, 72 samples and 73 table entries, the first being 0.
SplinePath::SplinePath(std::vector<Vector3> points, bool closed, int resolution)
    : _points(std::move(points)), _closed(closed && _points.size() > 2),
      _resolution(std::max(1, resolution)) {
    const int samples = SegmentCount() * _resolution;
    _lengths.assign(static_cast<std::size_t>(samples) + 1, 0.0f);
    Vector3 previous = Evaluate(0);
    for (int i = 1; i <= samples; ++i) {
        const Vector3 p = Evaluate(static_cast<float>(i) / static_cast<float>(_resolution));
        _lengths[static_cast<std::size_t>(i)] =
            _lengths[static_cast<std::size_t>(i) - 1] + Distance(previous, p);
        previous = p;
    }
}

int SplinePath::SegmentCount() const {
    const int n = static_cast<int>(_points.size());
    if (n < 2) return 0;
    return _closed ? n : n - 1;
}

Vector3 SplinePath::Evaluate(float u) const {
    const int n = static_cast<int>(_points.size());
    if (n == 0) return Vector3(0);
    if (n == 1) return _points[0];
    const int segments = SegmentCount();
    u = std::clamp(u, 0.0f, static_cast<float>(segments));
    // The end value belongs to the last segment with f = 1, not to a segment past it: with 3
    // segments, u = 3 gives i = 2.
    const int i = std::min(static_cast<int>(std::floor(u)), segments - 1);
    const float f = u - static_cast<float>(i);
    const auto at = [&](int k) {
        if (_closed) return _points[static_cast<std::size_t>(((k % n) + n) % n)];
        if (k < 0) return _points[0] * 2.0f - _points[1]; // mirrored ends keep the end tangents
        if (k >= n)
            return _points[static_cast<std::size_t>(n - 1)] * 2.0f - _points[static_cast<std::size_t>(n - 2)];
        return _points[static_cast<std::size_t>(k)];
    };
    const Vector3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    // Centripetal knots: no cusps or overshoot loops where point spacing changes sharply.
    const auto gap = [](const Vector3& a, const Vector3& b) {
        // The lower bound keeps coincident points from producing equal knots, which would make mix
        // divide by zero.
        return std::max(std::sqrt(Distance(a, b)), 1e-4f);
    };
    const float t0 = 0, t1 = t0 + gap(p0, p1), t2 = t1 + gap(p1, p2), t3 = t2 + gap(p2, p3);
    const float t = t1 + f * (t2 - t1);
    const auto mix = [t](const Vector3& a, const Vector3& b, float ta, float tb) {
        return a * ((tb - t) / (tb - ta)) + b * ((t - ta) / (tb - ta));
    };
    // Repeated linear blends over the knots. t runs from t1 to t2, so f = 0 yields p1 and f = 1
    // yields p2: the curve passes through its control points.
    const Vector3 a1 = mix(p0, p1, t0, t1), a2 = mix(p1, p2, t1, t2), a3 = mix(p2, p3, t2, t3);
    const Vector3 b1 = mix(a1, a2, t0, t2), b2 = mix(a2, a3, t1, t3);
    return mix(b1, b2, t1, t2);
}

float SplinePath::CurveParameterAt(float t) const {
    if (_lengths.size() < 2 || Length() <= 0) return 0;
    const float target = Clamp01(t) * Length();
    // Finds the first sample at or beyond the target and interpolates back from it. With
    // resolution 2 and lengths 0, 1, 3, t = 0.5 gives target 1.5, i = 2, f = 0.25 and the
    // parameter (1 + 0.25) / 2 = 0.625.
    const auto it = std::lower_bound(_lengths.begin(), _lengths.end(), target);
    if (it == _lengths.begin()) return 0;
    const auto i = static_cast<std::size_t>(it - _lengths.begin());
    const float a = _lengths[i - 1], b = _lengths[i];
    const float f = b > a ? (target - a) / (b - a) : 0.0f;
    return (static_cast<float>(i - 1) + f) / static_cast<float>(_resolution);
}

float SplinePath::ArcLengthAt(float u) const {
    if (_lengths.size() < 2 || Length() <= 0) return 0;
    const float sample =
        std::clamp(u * static_cast<float>(_resolution), 0.0f, static_cast<float>(_lengths.size() - 1));
    // Capped so that entry i + 1 exists at the very end of the curve. This is the inverse of
    // CurveParameterAt: in its example, 0.625 becomes sample 1.25, length 1.5 and the result 0.5.
    const auto i = std::min(static_cast<std::size_t>(sample), _lengths.size() - 2);
    const float f = sample - static_cast<float>(i);
    return (_lengths[i] + (_lengths[i + 1] - _lengths[i]) * f) / Length();
}

Vector3 SplinePath::PointAt(float t) const {
    return Evaluate(CurveParameterAt(t));
}

Vector3 SplinePath::TangentAt(float t) const {
    const float u = CurveParameterAt(t);
    const float h = 1e-3f;
    // Central difference in curve parameter, not in arc length. At either end Evaluate clamps one
    // of the two arguments, which leaves a one-sided difference.
    return Normalized(Evaluate(u + h) - Evaluate(u - h));
}

float SplinePath::ClosestParameter(const Vector3& point) const {
    const int samples = static_cast<int>(_lengths.size()) - 1;
    if (samples < 1) return 0;
    // Coarse: the nearest table sample; fine: a golden-section search around it on the exact curve.
    int best = 0;
    float bestDistance = SqrMagnitude(Evaluate(0) - point);
    for (int i = 1; i <= samples; ++i) {
        const float d =
            SqrMagnitude(Evaluate(static_cast<float>(i) / static_cast<float>(_resolution)) - point);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    // The bracket reaches one sample to each side of the best one and is cut off at the ends of
    // the curve.
    const float step = 1.0f / static_cast<float>(_resolution);
    float lo = std::max(0.0f, (static_cast<float>(best) - 1) * step);
    float hi = std::min(static_cast<float>(SegmentCount()), (static_cast<float>(best) + 1) * step);
    const auto cost = [&](float u) { return SqrMagnitude(Evaluate(u) - point); };
    constexpr float ratio = 0.6180339887f;
    float a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
    float fa = cost(a), fb = cost(b);
    // Each pass keeps about 0.618 of the bracket and reuses one of the two earlier costs, so it
    // evaluates the curve only once. Forty passes shrink the bracket to a few billionths of its
    // width, within float rounding.
    for (int k = 0; k < 40; ++k) {
        if (fa < fb) {
            hi = b, b = a, fb = fa;
            a = hi - ratio * (hi - lo), fa = cost(a);
        } else {
            lo = a, a = b, fa = fb;
            b = lo + ratio * (hi - lo), fb = cost(b);
        }
    }
    return ArcLengthAt((lo + hi) * 0.5f);
}

// ---------------------------------------------------------------- component

void Spline::SetPoints(std::vector<Vector3> localPoints, bool closed) {
    _points = std::move(localPoints);
    _closed = closed;
    _dirty = true;
}

// The returned reference is to the member, so a rebuild after SetPoints or VisitFields replaces
// the contents seen through it.
const SplinePath& Spline::Path() {
    if (_dirty) {
        _path = SplinePath(_points, _closed, _resolution);
        _dirty = false;
    }
    return _path;
}

Vector3 Spline::GetPoint(float t) {
    return transform().TransformPoint(Path().PointAt(t));
}

// The search runs in local space, where the path lives; the resulting parameter needs no
// conversion back.
float Spline::GetClosestParameter(const Vector3& worldPoint) {
    return Path().ClosestParameter(transform().InverseTransformPoint(worldPoint));
}

Vector3 Spline::GetClosestPoint(const Vector3& worldPoint) {
    return GetPoint(GetClosestParameter(worldPoint));
}

void Spline::VisitFields(FieldVisitor& v) {
    v.Field("_points", _points);
    v.Field("_closed", _closed);
    v.Field("_resolution", _resolution);
    // The visitor may have written any value, so the minimum is restored here. The path is marked
    // stale on every visit, even if no field changed.
    _resolution = std::max(1, _resolution);
    _dirty = true;
}

void RegisterSplineComponents() {
    if (!ComponentRegistry::Find("Spline")) ComponentRegistry::Register<Spline>("Spline");
}

} // namespace engine
