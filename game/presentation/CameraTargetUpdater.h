#pragma once
// CameraTargetUpdater: keeps its object a little ahead of the player along the player's facing, the
// camera's look-ahead point. The lead changes by at most `_smoothness` units per frame. Runs before
// the camera follower. Frame thread only.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class CameraTargetUpdater : public engine::Component {
public:
    int ExecutionOrder() const override { return -20; }
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::Transform> _player;
    float _extraForwardDistance = 3.0f; // units ahead
    float _smoothness = 0.1f;           // units per frame
    engine::Vector3 _extraForward{0};
};
