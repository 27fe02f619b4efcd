#pragma once
// CameraPositionModifierInBounds: keeps the camera's follow position where the camera's footprint
// fits inside the world box. The allowed box (recomputed on creation and every frame) is centred on
// the world box and as large as the world less the footprint; along an axis where the world is
// narrower than the footprint the follow position is pinned to the world's centre. Frame thread.
#include "game/presentation/Bounds.h"
#include "platform/scene/Component.h"

class CameraPositionModifierInBounds : public engine::Component,
                                       public IPositionModifier,
                                       public IBoundsProvider {
public:
    // The allowed box for a world box and a camera footprint.
    static Bounds DeltaBounds(const Bounds& world, const Bounds& camera);

    engine::Vector3 Modify(const engine::Vector3& position) override {
        return _deltaBounds.ClosestPoint(position);
    }
    const Bounds& GetBounds() const override { return _deltaBounds; }
    void UpdateBounds() override;

    // Before the follower reads it.
    int ExecutionOrder() const override { return -10; }
    void Awake() override { UpdateBounds(); }
    void Update() override { UpdateBounds(); }
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::Transform> _worldBoundProviderTransform;
    engine::Handle<engine::Transform> _cameraBoundProviderTransform;
    Bounds _cameraBounds;
    Bounds _deltaBounds;
};
