/*
 * Moves the camera rig toward a filtered target position each LateUpdate, and hands it over to a
 * tween when a level is won. FollowPosition computes the goal, and LateUpdate either glides or
 * jumps to it. OnLevelUp disables the component before starting the tween, and OnLevelLoaded
 * enables it, kills the tween and requests a jump. The two level events arrive only after the
 * delayed Subscribe has run.
 */
#include "game/presentation/SimpleCameraFollower.h"

#include "game/flow/LevelManager.h"
#include "game/presentation/Bounds.h"
#include "game/presentation/CameraDeadZoneHandler.h"
#include "library/timers/TazuTimer.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Shortcuts.h"

namespace {
constexpr float WinMoveDuration = 1.0f; // s
constexpr float SubscribeDelay = 0.5f;  // s
} // namespace

void SimpleCameraFollower::Awake() {
    _cameraDeadZoneHandler = engine::Handle(GetComponent<CameraDeadZoneHandler>());
    // The handle stores an engine::Component, so the interface is cast across to it here and cast
    // back in FollowPosition.
    _positionModifier = engine::Handle(dynamic_cast<engine::Component*>(GetComponent<IPositionModifier>()));
    _initialRotation = engine::EulerAngles(transform().Rotation());
    // Must follow the two lookups above, since FollowPosition runs the position through both
    // helpers.
    _moveToPosition = FollowPosition() + _offset;
    TazuLabs::TazuTimer::DelayedCallback(SubscribeDelay, this, &SimpleCameraFollower::Subscribe);
}

void SimpleCameraFollower::Subscribe() {
    LevelManager* levels = _levelManager.Get();
    // _subscribed keeps a repeated call from attaching the handlers twice.
    if (!levels || _subscribed) return;
    levels->LevelLoadedEvent.Subscribe(this, &SimpleCameraFollower::OnLevelLoaded);
    levels->LevelUpEvent.Subscribe(this, &SimpleCameraFollower::OnLevelUp);
    _subscribed = true;
}

// Order matters: unfollowed axes are zeroed first, then the dead zone and finally the modifier
// work on the result, so the modifier has the last word. The offset is not included; callers add
// it. A missing target counts as the origin.
engine::Vector3 SimpleCameraFollower::FollowPosition() {
    const engine::Transform* target = _target.Get();
    engine::Vector3 p = target ? target->Position() : engine::Vector3(0);
    if (!_followX) p.x = 0;
    if (!_followY) p.y = 0;
    if (!_followZ) p.z = 0;
    if (CameraDeadZoneHandler* deadZone = _cameraDeadZoneHandler.Get()) p = deadZone->Modify(p);
    if (auto* modifier = dynamic_cast<IPositionModifier*>(_positionModifier.Get())) p = modifier->Modify(p);
    return p;
}

void SimpleCameraFollower::LateUpdate() {
    // When following is off the goal stays frozen, and the rig still glides to the last one. A
    // pending jump likewise waits until following is on again.
    if (_shouldFollow) _moveToPosition = FollowPosition() + _offset;
    if (_snapPending && _shouldFollow) {
        // A new level starts at once: the camera is behind the player in its first frame, not
        // gliding there from the win spot while play already runs.
        _snapPending = false;
        // Clears the speed built up before the jump, which would otherwise carry into the next
        // smoothing step.
        _smoothVelocity = engine::Vector3(0);
        transform().SetPosition(_moveToPosition);
        return;
    }
    transform().SetPosition(engine::SmoothDamp(transform().Position(), _moveToPosition, _smoothVelocity,
                                               _smoothTime, _maxSpeed, engine::Time::DeltaTime()));
}

void SimpleCameraFollower::OnLevelUp(int /*nextLevelIndex*/) {
    // Disabled first, so that LateUpdate does not pull the rig back while the tween moves it.
    SetEnabled(false);
    const engine::Transform* target = _target.Get();
    if (!target) return;
    engine::Transform& rig = transform();
    const engine::Handle<engine::Transform> targetHandle(_target);
    // The end point is fixed when the win happens: a target at z = 50 sends the rig to (0, 4, 42).
    // The rotation is recomputed at each tween update from the target's current height and z, with
    // x held at 0, so it keeps up with a target that still moves.
    engine::TweenMove(rig, {0, 4, target->Position().z - 8}, WinMoveDuration).OnUpdate([&rig, targetHandle] {
        if (const engine::Transform* t = targetHandle.Get())
            rig.SetRotation(engine::LookRotation(
                engine::Vector3(0, t->Position().y + 1, t->Position().z) - rig.Position(), engine::axis::Up));
    });
}

void SimpleCameraFollower::OnLevelLoaded() {
    SetEnabled(true);
    // The win tween is killed before the rotation is restored; its update callback would otherwise
    // turn the rig again.
    engine::TweensOf(transform()).KillTweensOf(transform());
    transform().SetRotation(engine::Euler(_initialRotation));
    _snapPending = true; // once the player is back at the start (after this event)
}

void SimpleCameraFollower::VisitFields(engine::FieldVisitor& v) {
    v.Field("_levelManager", _levelManager);
    v.Field("_target", _target);
    v.Field("_offset", _offset);
    v.Field("_smoothTime", _smoothTime, engine::NonNegative);
    v.Field("_maxSpeed", _maxSpeed, engine::NonNegative);
    v.Field("_shouldFollow", _shouldFollow);
    v.Field("_followX", _followX);
    v.Field("_followY", _followY);
    v.Field("_followZ", _followZ);
}
