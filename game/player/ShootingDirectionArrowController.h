#pragma once
// ShootingDirectionArrowController: the arrow under the player that shows where a held enemy will be
// thrown. It fades in (0.3 s) at a grab and out (0.3 s, then hidden) at a throw and at every level
// load. Frame thread only (scaled-time tweens).
#include "game/flow/IResettable.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

class CatchAndThrowController;
namespace engine {
class SpriteRenderer;
}

class ShootingDirectionArrowController : public engine::Component, public IResettable {
public:
    static constexpr float FadeSeconds = 0.3f;

    void Show();
    void Hide();
    void Reset() override { Hide(); }

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::SpriteRenderer> _spriteRenderer;
    engine::Handle<CatchAndThrowController> _catchAndThrowController;
    engine::Tween _tween;
};
