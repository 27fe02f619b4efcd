/*
 * Builds a walk as tween sequences from waypoints fixed in world space. Play makes a short
 * approach sequence to the first waypoint, whose completion starts PlaySequence, which lays out
 * every leg of the path through AppendLeg. The current sequence is held in _sequence, so killing
 * it also cancels a pending start of the path. The direction of the previous leg is handed from
 * leg to leg, because it determines how long each turn takes.
 */
#include "game/enemies/MoveAlongPath.h"

#include <cmath>
#include <string>

#include "library/utilities/CustomTweenExtensions.h"
#include "library/utilities/ListUtility.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/TargetTweens.h"

using engine::Vector3;

namespace {
Vector3 Flattened(Vector3 v) {
    v.y = 0;
    return v;
}
} // namespace

// The order matters: moves choose their target by _body, and IsActive counts the world points that
// the conversion fills in.
void MoveAlongPath::Awake() {
    _body = engine::Handle(GetComponent<engine::Rigidbody>());
    ConvertToAbsolutePositions();
    if (_playOnAwake && IsActive()) Play();
}

void MoveAlongPath::OnDestroy() {
    KillTweens();
}

Vector3 MoveAlongPath::GetPosition() const {
    if (engine::Rigidbody* body = _body.Get()) return body->Position();
    return transform().Position();
}

// Uses the transform as it is at the call, so converting again after the enemy has moved would
// shift the whole path with it.
void MoveAlongPath::ConvertToAbsolutePositions() {
    _nodePositions.assign(_nodeRelativeRelativePositions.size(), Vector3(0));
    ListUtility::Iterate(_nodeRelativeRelativePositions, [this](const Vector3& local, int i) {
        _nodePositions[static_cast<std::size_t>(i)] = transform().TransformPoint(local);
    });
}

void MoveAlongPath::ConvertToRelativePositions() {
    _nodeRelativeRelativePositions.assign(_nodePositions.size(), Vector3(0));
    ListUtility::Iterate(_nodePositions, [this](const Vector3& world, int i) {
        _nodeRelativeRelativePositions[static_cast<std::size_t>(i)] =
            transform().InverseTransformPoint(world);
    });
}

bool MoveAlongPath::HasValidSpeed() {
    // Durations divide by the speed, so zero would make them infinite; NaN fails the first test
    // and infinity the second.
    if (_moveSpeed > 0 && std::isfinite(_moveSpeed)) return true;
    if (!_reportedSpeed)
        engine::Log::Error("MoveAlongPath on '" + name() + "' has a move speed of " +
                           std::to_string(_moveSpeed) +
                           "; it must be positive, so the enemy does not walk its path");
    _reportedSpeed = true;
    return false;
}

void MoveAlongPath::KillTweens() {
    _sequence.Kill();
    engine::TweenManager& tweens = engine::TweensOf(transform());
    tweens.KillTweensOf(transform());
    // MoveTween targets either the body or the transform, while turns target the transform, so
    // both are cleared.
    if (engine::Rigidbody* body = _body.Get()) tweens.KillTweensOf(*body);
}

void MoveAlongPath::Stop() {
    KillTweens();
}

void MoveAlongPath::Play() {
    if (!IsActive() || !HasValidSpeed()) return;
    KillTweens();
    const Vector3 p = GetPosition();
    const Vector3 w0 = _nodePositions[0], w1 = _nodePositions[1];
    const Vector3 d = Flattened(w0 - p);
    const Vector3 f = transform().Forward();
    // Already in place and facing the right way, so the approach is skipped and the path starts at
    // once.
    if (engine::Angle(f, engine::Normalized(d)) <= 0.01f && engine::Magnitude(d) <= 0.001f) {
        PlaySequence();
        return;
    }
    _sequence = engine::TweensOf(transform()).CreateSequence();
    _sequence.SetTarget(&transform());
    _sequence.Append(RotationTween(f, engine::Normalized(d), p, d));
    _sequence.Append(MoveTween(p, w0, d));
    // Face away from the second waypoint, as though the enemy had just come from there.
    _sequence.Append(engine::TweenLookAt(transform(), w0 + engine::Normalized(w0 - w1), 1.0f));
    // Deferred until the approach ends, because PlaySequence assumes the enemy stands on the first
    // waypoint with its back to the second.
    _sequence.OnComplete([this] { PlaySequence(); });
}

void MoveAlongPath::PlaySequence() {
    const int n = static_cast<int>(_nodePositions.size());
    // Equals the facing the approach ends with. A looping path's last leg also runs from the
    // second waypoint to the first, so a restart joins up without a jump.
    Vector3 prev = _nodePositions[0] - _nodePositions[1];
    _sequence = engine::TweensOf(transform()).CreateSequence();
    _sequence.SetTarget(&transform());
    for (int i = 0; i <= n - 2; ++i)
        AppendLeg(i, i + 1, false, prev);
    // Three waypoints give legs 0-1 and 1-2, then 2-1 and 1-0.
    if (_loop)
        for (int i = n - 1; i >= 1; --i)
            AppendLeg(i, i - 1, true, prev);
    // Comes on top of the pause that ends the last leg: a delay of 2 waits 4 seconds there.
    if (_cornerDelay > 0) _sequence.AppendInterval(_cornerDelay);
    if (_loop) _sequence.SetLoops(-1, engine::LoopType::Restart);
}

void MoveAlongPath::AppendLeg(int current, int next, bool backwards, Vector3& prev) {
    const Vector3 a = _nodePositions[static_cast<std::size_t>(current)];
    const Vector3 b = _nodePositions[static_cast<std::size_t>(next)];
    Vector3 d = Flattened(b - a);
    const Vector3 m = engine::Normalized(d);
    float h = _clockwiseOppositeTurn ? 0.001f : -0.001f;
    // The leg direction flips on the way back too, so flipping h keeps the offset on the same
    // world side. With h = 0.001, a leg along +Z and its return both lean toward +X, and the
    // reversal swings through +X.
    if (backwards) h = -h;
    // A thousandth of a unit to the side: a 180 degree reversal then turns the same way every time.
    d += engine::Cross(engine::axis::Up, m) * h;
    _sequence.Append(RotationTween(prev, m, a, d));
    _sequence.Append(MoveTween(a, b, d));
    if (_cornerDelay > 0) _sequence.AppendInterval(_cornerDelay);
    prev = d;
}

engine::Tween MoveAlongPath::RotationTween(const Vector3& previousDirection, const Vector3& moveDirection,
                                           const Vector3& currentPosition, const Vector3& offset) {
    // _rotationDuration is the time for a full circle: at 3 seconds, a 90 degree turn takes 0.75.
    const float duration = engine::Angle(previousDirection, moveDirection) * _rotationDuration / 360.0f;
    // The look target is one unit ahead at the enemy's own height, because the offset is flat; the
    // turn therefore adds no pitch toward a higher or lower waypoint.
    return engine::TweenLookAt(transform(), currentPosition + engine::Normalized(offset), duration)
        .SetEase(engine::Ease::Linear);
}

engine::Tween MoveAlongPath::MoveTween(const Vector3& from, const Vector3& to, const Vector3& offset) {
    // Timed by the horizontal length only: 4 units across at speed 2 takes 2 seconds, whatever the
    // height difference.
    const float duration = engine::Magnitude(offset) / _moveSpeed;
    if (engine::Rigidbody* body = _body.Get())
        return engine::TweenMove(*body, to, duration).SetEase(engine::Ease::Linear);
    return CustomTweenExtensions::AnimateMove(transform(), from, to, duration).SetEase(engine::Ease::Linear);
}

void MoveAlongPath::VisitFields(engine::FieldVisitor& v) {
    v.Field("_cornerDelay", _cornerDelay);
    v.Field("_playOnAwake", _playOnAwake);
    v.Field("_moveSpeed", _moveSpeed, engine::Positive);
    v.Field("_loop", _loop);
    v.Field("_clockwiseOppositeTurn", _clockwiseOppositeTurn);
    v.Field("_editNodes", _editNodes);
    v.Field("_nodeRelativeRelativePositions", _nodeRelativeRelativePositions);
    v.Field("_rotationDuration", _rotationDuration, engine::NonNegative);
}
