#pragma once
// MainPlayerProgressHandler: the level progress display in use, chosen at creation: the default
// controller when its object is active, else the multiplayer one. Frame thread only.
#include "game/presentation/IProgressBar.h"
#include "game/presentation/LevelProgressController.h"

class MainPlayerProgressHandler : public engine::Component, public IProgressBar {
public:
    void Reset() override;
    float GetProgress() const override;
    void SetProgress(float progress, bool isWithAnimation) override;
    LevelProgressController* Current() const { return _currentProgressController.Get(); }

    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<LevelProgressController> _defaultProgressController;
    engine::Handle<LevelProgressController> _multiplayerProgressController;
    engine::Handle<LevelProgressController> _currentProgressController;
};
