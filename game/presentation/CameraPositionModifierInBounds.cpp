/*
 * Turns the boxes of two provider components into the one box that the follow position is clamped
 * to. Each refresh has both providers update before either box is read, then stores the result
 * that Modify uses.
 */
#include "game/presentation/CameraPositionModifierInBounds.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace {
IBoundsProvider* ProviderOn(const engine::Handle<engine::Transform>& carrier) {
    engine::Transform* t = carrier.Get();
    return t ? t->gameObject().GetComponent<IBoundsProvider>() : nullptr;
}
} // namespace

Bounds CameraPositionModifierInBounds::DeltaBounds(const Bounds& world, const Bounds& camera) {
    const engine::Vector3 d = world.size - camera.size;
    // A world 20 wide and a camera 8 wide leave a box 12 wide; 5 against 8 would give -3, which is
    // raised to 0 so that the box never turns inside out.
    return {world.center, {std::max(d.x, 0.0f), std::max(d.y, 0.0f), std::max(d.z, 0.0f)}};
}

void CameraPositionModifierInBounds::UpdateBounds() {
    IBoundsProvider* world = ProviderOn(_worldBoundProviderTransform);
    IBoundsProvider* camera = ProviderOn(_cameraBoundProviderTransform);
    // Without both boxes the follow position is left alone.
    if (!world || !camera) {
        _deltaBounds = {engine::Vector3(0), engine::Vector3(1e9f)};
        return;
    }
    world->UpdateBounds();
    camera->UpdateBounds();
    _cameraBounds = camera->GetBounds();
    _deltaBounds = DeltaBounds(world->GetBounds(), _cameraBounds);
}

void CameraPositionModifierInBounds::VisitFields(engine::FieldVisitor& v) {
    v.Field("_worldBoundProviderTransform", _worldBoundProviderTransform);
    v.Field("_cameraBoundProviderTransform", _cameraBoundProviderTransform);
}
