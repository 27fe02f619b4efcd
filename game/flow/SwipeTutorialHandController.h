#pragma once
// SwipeTutorialHandController: the hand on the tutorial panel that shows the swipe. From where the
// designer put it, it swipes left, right, down and up (each move 1 s out and 1 s back), then the
// whole run backwards: 16 s, played once. Frame thread only (scaled-time tweens).
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace engine {
class RectTransform;
}

class SwipeTutorialHandController : public engine::Component {
public:
    static constexpr float MoveSeconds = 1.0f;

    float SequenceDuration() const { return _moveSequence.Duration(); }
    engine::Vector2 InitialPosition() const { return _initialPos; }

    void Start() override;
    void OnDestroy() override { _moveSequence.Kill(); }
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Tween Move(int axis, float to);

    engine::Ease _easeType = engine::Ease::InOutSine;
    float _offset = 300; // canvas units
    engine::Vector2 _initialPos{0};
    engine::Handle<engine::RectTransform> _rect;
    engine::Sequence _moveSequence;
};
