#pragma once
// ProjectorController: the life of one blood decal, from its first frame: the decal grows from
// nothing to its authored size in 1 s, lingers `_destroyDelay` + 0..2 s of real time (the game's time
// scale does not stretch it), shrinks to 0.1 in 2 s and destroys its object. Growing and shrinking run
// on game time. Destroyed early (a level load), it stops its running tween. Frame thread only.
#include "platform/render/DecalProjector.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

class ProjectorController : public engine::Component {
public:
    static constexpr float GrowDuration = 1.0f;   // s, game time
    static constexpr float ShrinkDuration = 2.0f; // s, game time
    static constexpr float ShrunkSize = 0.1f;     // orthographic size at the end
    static constexpr float ExtraDelay = 2.0f;     // s, the random part of the lingering

    engine::DecalProjector* Projector() const { return _projector.Get(); }

    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Tween SizeTween(float to, float duration);
    void Linger();
    void Shrink();

    engine::Handle<engine::DecalProjector> _projector;
    float _destroyDelay = 15.0f; // s, real time
    engine::Tween _tween;
};
