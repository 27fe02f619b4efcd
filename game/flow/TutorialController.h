#pragma once
// TutorialController: the tutorial level's two gates. The first barrier opens at the player's first
// grab (and the second hint pops up), the second at the first throw after it. Lives in the tutorial
// level's template, so a replay brings a fresh one with both barriers closed. Frame thread only.
#include "platform/scene/Component.h"

class CatchAndThrowController;

class TutorialController : public engine::Component {
public:
    static constexpr float HintDelay = 0.2f;     // seconds after the grab
    static constexpr float HintDuration = 0.35f; // seconds of the pop-up

    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnCaught();
    void OnThrown();

    engine::Handle<CatchAndThrowController> _catchAndThrowController;
    engine::Handle<engine::GameObject> _firstMessage;
    engine::Handle<engine::GameObject> _secondMessage;
    engine::Handle<engine::GameObject> _firstBlocker;
    engine::Handle<engine::GameObject> _secondBlocker;
};
