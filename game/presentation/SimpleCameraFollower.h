#pragma once
// SimpleCameraFollower: the camera rig glides after its target (the look-ahead point) by critically
// damped smoothing, through the dead zone and the bounds modifier on the same object when present.
// A win switches it off and swings the rig in one second to a spot behind the player, looking at
// it; the next level load switches it back on with the rig's original rotation. Listens to the level
// manager from 0.5 s after creation. Frame thread only.
#include <memory>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class CameraDeadZoneHandler;
class IPositionModifier;
class LevelManager;

class SimpleCameraFollower : public engine::Component {
public:
    bool ShouldFollow() const { return _shouldFollow; }
    void SetShouldFollow(bool follow) { _shouldFollow = follow; }
    // Where the rig is heading, world units.
    engine::Vector3 MoveToPosition() const { return _moveToPosition; }
    // The target position, unfollowed axes as 0, through the dead zone and the modifier.
    engine::Vector3 FollowPosition();

    void Awake() override;
    void LateUpdate() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void Subscribe();
    void OnLevelLoaded();
    void OnLevelUp(int nextLevelIndex);

    engine::Handle<LevelManager> _levelManager;
    engine::Handle<engine::Transform> _target;
    engine::Vector3 _offset{0, 11, -10};
    float _smoothTime = 0.2f; // s
    float _maxSpeed = 100.0f; // units/s
    bool _shouldFollow = true;
    bool _followX = true, _followY = true, _followZ = true;
    engine::Vector3 _smoothVelocity{0};
    bool _snapPending = false; // jump to the follow position in the next LateUpdate (a level load)
    engine::Vector3 _moveToPosition{0};
    engine::Handle<CameraDeadZoneHandler> _cameraDeadZoneHandler;
    engine::Handle<engine::Component> _positionModifier; // an IPositionModifier
    engine::Vector3 _initialRotation{0};                 // Euler degrees
    bool _subscribed = false;
};
