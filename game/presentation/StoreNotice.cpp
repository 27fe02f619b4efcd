/*
 * Start shows a timed notice chosen from the store's state, and Update counts it down. A write
 * failure takes over the same panel and label, and stays until writes succeed again.
 */
#include "game/presentation/StoreNotice.h"

#include "platform/core/Time.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"

// The fresh start is tested first, so its text wins when the store is also not open.
std::string StoreNotice::TextForStore() {
    if (engine::PlayerPrefs::StartedFresh()) return ProgressLostText;
    if (!engine::PlayerPrefs::IsOpen()) return NotSavingText;
    return {};
}

bool StoreNotice::IsShown() const {
    const engine::GameObject* panel = _panel.Get();
    return panel && panel->ActiveSelf();
}

void StoreNotice::Start() {
    const std::string text = TextForStore();
    if (engine::Text* label = _label.Get()) label->SetText(text);
    _timeLeft = text.empty() ? 0.0f : _showSeconds;
    if (engine::GameObject* panel = _panel.Get()) panel->SetActive(!text.empty());
}

void StoreNotice::Update() {
    const bool writeFailing = engine::PlayerPrefs::IsOpen() && !engine::PlayerPrefs::WriteProblem().empty();
    // Acts only when the state flips, so the panel and label are not set again every frame.
    if (writeFailing != _showingWriteProblem) {
        _showingWriteProblem = writeFailing;
        if (engine::Text* label = _label.Get()) label->SetText(writeFailing ? SaveFailedText : "");
        if (engine::GameObject* panel = _panel.Get()) panel->SetActive(writeFailing);
        // Ends the start notice's countdown, which would otherwise hide the failure text.
        _timeLeft = 0.0f;
    }
    if (_timeLeft <= 0.0f) return;
    _timeLeft -= engine::Time::UnscaledDeltaTime();
    if (_timeLeft > 0.0f) return;
    if (engine::GameObject* panel = _panel.Get()) panel->SetActive(false);
}

void StoreNotice::VisitFields(engine::FieldVisitor& v) {
    v.Field("_panel", _panel);
    v.Field("_label", _label);
    v.Field("_showSeconds", _showSeconds);
}
