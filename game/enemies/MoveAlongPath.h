#pragma once
// MoveAlongPath: walks an enemy along a fixed polyline of waypoints while it is calm. The whole walk
// is one tween sequence built in advance: for each leg a timed turn toward the next waypoint, a
// straight move at constant speed and an optional pause at the corner. A looping path goes forward
// to the last waypoint and back the same way, forever. Play() first walks the enemy from wherever it
// stands to the first waypoint; Stop() leaves it where it is. Moves go through the rigid body when
// the object has one (so physics sees them), else through the transform. The waypoints are authored
// in the enemy's local space and turned into world points once, at creation. Frame thread only.
// Units: world units, seconds, degrees.
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

namespace engine {
class Rigidbody;
}

class MoveAlongPath : public engine::Component {
public:
    // (Re)starts walking: approach the first waypoint, then play the path. Nothing with fewer than
    // two waypoints, and nothing (one error per component) when the speed is not positive.
    void Play();
    // Stops every move and turn of the walk; the enemy stays where it is.
    void Stop();
    // The rigid body's position when there is one, else the transform's world position.
    engine::Vector3 GetPosition() const;
    void ConvertToAbsolutePositions();
    void ConvertToRelativePositions();

    const std::vector<engine::Vector3>& NodeRelativePositions() const {
        return _nodeRelativeRelativePositions;
    }
    const std::vector<engine::Vector3>& NodePositions() const { return _nodePositions; }
    engine::Vector3 StartPoint() const {
        return _nodePositions.empty() ? engine::Vector3(0) : _nodePositions[0];
    }
    bool IsActive() const { return _nodePositions.size() >= 2; }
    bool EditNodes() const { return _editNodes; }

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void PlaySequence();
    // Appends one leg (turn, move, optional wait) to _sequence and advances prev.
    void AppendLeg(int current, int next, bool backwards, engine::Vector3& prev);
    engine::Tween RotationTween(const engine::Vector3& previousDirection,
                                const engine::Vector3& moveDirection, const engine::Vector3& currentPosition,
                                const engine::Vector3& offset);
    engine::Tween MoveTween(const engine::Vector3& from, const engine::Vector3& to,
                            const engine::Vector3& offset);
    void KillTweens();
    bool HasValidSpeed();

    float _cornerDelay = 0;
    bool _playOnAwake = false;
    float _moveSpeed = 1;
    bool _loop = false;
    bool _clockwiseOppositeTurn = false;
    bool _editNodes = false;
    std::vector<engine::Vector3> _nodeRelativeRelativePositions;
    std::vector<engine::Vector3> _nodePositions;
    engine::Sequence _sequence;
    engine::Handle<engine::Rigidbody> _body;
    float _rotationDuration = 3;
    bool _reportedSpeed = false;
};
