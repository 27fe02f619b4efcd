#include "game/flow/SwipeTutorialHandController.h"

#include "platform/scene/GameObject.h"
#include "platform/tween/TargetTweens.h"
#include "platform/ui/RectTransform.h"

void SwipeTutorialHandController::Start() {
    _rect = engine::Handle(GetComponent<engine::RectTransform>());
    engine::RectTransform* rect = _rect.Get();
    if (!rect) return;
    // The anchored position, not the world one: on a screen of another size than the canvas's
    // reference the two differ, and the hand would jump away from where the designer put it.
    _initialPos = rect->AnchoredPosition();
    _moveSequence = engine::TweensOf(transform()).CreateSequence();
    _moveSequence.Append(Move(0, _initialPos.x - _offset))
        .Append(Move(0, _initialPos.x + _offset))
        .Append(Move(1, _initialPos.y - _offset))
        .Append(Move(1, _initialPos.y + _offset))
        .SetLoops(2, engine::LoopType::Yoyo)
        .SetTarget(this);
}

engine::Tween SwipeTutorialHandController::Move(int axis, float to) {
    engine::RectTransform& rect = *_rect.Get();
    engine::Tween t = axis == 0 ? engine::TweenAnchorPosX(rect, to, MoveSeconds)
                                : engine::TweenAnchorPosY(rect, to, MoveSeconds);
    return t.SetEase(_easeType).SetLoops(2, engine::LoopType::Yoyo);
}

void SwipeTutorialHandController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_easeType", _easeType);
    v.Field("_offset", _offset);
}
