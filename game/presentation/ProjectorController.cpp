/*
 * Takes a decal through growing, lingering and shrinking, where the end of each stage starts the
 * next. Each stage stores its tween in _tween, so the single kill in OnDestroy breaks the chain at
 * whichever stage it has reached. Without a projector the chain does not start.
 */
#include "game/presentation/ProjectorController.h"

#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/tween/Shortcuts.h"

void ProjectorController::Start() {
    engine::DecalProjector* projector = _projector.Get();
    if (!projector) return;
    // The authored size is the growth's end value, so it must be read before the next line sets it
    // to zero.
    const float target = projector->OrthographicSize();
    projector->SetOrthographicSize(0);
    _tween = SizeTween(target, GrowDuration).OnComplete([this] { Linger(); });
}

engine::Tween ProjectorController::SizeTween(float to, float duration) {
    const engine::Handle<engine::DecalProjector> projector = _projector;
    auto get = [projector] { return projector ? projector->OrthographicSize() : 0.0f; };
    auto set = [projector](float size) {
        if (engine::DecalProjector* p = projector.Get()) p->SetOrthographicSize(size);
    };
    return engine::TweensOf(transform()).To<float>(get, set, to, duration).SetTarget(this);
}

void ProjectorController::Linger() {
    // The default 15 gives a wait of 15 to 17 s, so decals made together do not all vanish
    // together.
    const float delay = _destroyDelay + ExtraDelay * engine::Random::Value();
    _tween = engine::TweensOf(transform())
                 .DelayedCall(
                     delay, [this] { Shrink(); }, this, true);
}

void ProjectorController::Shrink() {
    _tween = SizeTween(ShrunkSize, ShrinkDuration).SetEase(engine::Ease::InCubic).OnComplete([this] {
        scene().Destroy(&gameObject());
    });
}

void ProjectorController::OnDestroy() {
    _tween.Kill();
}

void ProjectorController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_projector", _projector);
    v.Field("_destroyDelay", _destroyDelay, engine::NonNegative);
}
