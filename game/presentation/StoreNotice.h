#pragma once
// StoreNotice: tells the player on screen, for a few seconds after start, when the saved progress was
// lost (a damaged or emptied store was replaced by a fresh one) or when nothing can be saved (the data
// folder cannot be written), and for as long as a write during play keeps failing. The terminal has the
// details. Runs in Start and Update. Frame thread only.
#include <string>

#include "platform/scene/Component.h"
#include "platform/ui/Widgets.h"

class StoreNotice : public engine::Component {
public:
    static constexpr const char* ProgressLostText = "Your saved progress was damaged and has been reset.";
    static constexpr const char* NotSavingText = "Progress cannot be saved on this device.";
    // A write that failed during play (a full disk): shown while it keeps failing; the store retries.
    static constexpr const char* SaveFailedText = "Progress could not be saved. Retrying...";

    // The text shown for the store's state, empty when all is well.
    static std::string TextForStore();
    bool IsShown() const;

    void Start() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::GameObject> _panel; // activated while the notice shows
    engine::Handle<engine::Text> _label;
    float _showSeconds = 5.0f; // unscaled seconds on screen
    float _timeLeft = 0.0f;
    bool _showingWriteProblem = false;
};
