#pragma once
// HealthVisualController: shows the player's health loss: the health bar pops up at the first hit of
// a level and follows the health, and the red screen border flashes harder the less health is left.
// Hidden on a win (the win camera comes close behind the player, where the ring would fill the
// view) and hidden and full again at every level load. Frame thread only.
#include "game/flow/IResettable.h"
#include "library/utilities/FloatRange.h"
#include "platform/scene/Component.h"

class HealthController;
class ScreenWrongActionFeedback;
namespace TazuLabs {
class AbstractProgressBar;
}

class HealthVisualController : public engine::Component, public IResettable {
public:
    // Bar hidden (animated) and set to full without animation.
    void Reset() override;

    void Awake() override;
    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnDamage();
    void OnLevelUp(int nextLevel);

    engine::Handle<HealthController> _healthController;
    engine::Handle<TazuLabs::AbstractProgressBar> _healthBar;
    engine::Handle<ScreenWrongActionFeedback> _screenWrongActionFeedback;
    FloatRange _transparencyRange{0.1f, 0.4f};
};
