/*
 * Shows a randomly chosen text with a scale pulse and hides it by disabling the text component.
 */
#include "game/flow/WinTextController.h"

#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

void WinTextController::Awake() {
    // Applied once here, so a later change of the field does not reach the text.
    if (auto* text = _winText.Get()) text->SetSortingOrder(_orderInLayer);
}

void WinTextController::ShowText() {
    engine::WorldText* text = _winText.Get();
    if (!text) return;
    // With an empty list the text keeps its present wording but is still shown and pulsed.
    if (!_winTexts.empty())
        text->SetText(_winTexts[static_cast<std::size_t>(
            engine::Random::Range(0, static_cast<int>(_winTexts.size())))]);
    text->SetEnabled(true);
    engine::TweenScale(text->transform(), 1.3f, 0.5f).SetLoops(2, engine::LoopType::Yoyo);
}

void WinTextController::HideText() {
    if (auto* text = _winText.Get()) text->SetEnabled(false);
}

void WinTextController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_winText", _winText);
    v.Field("_orderInLayer", _orderInLayer);
    v.Field("_winTexts", _winTexts);
}
