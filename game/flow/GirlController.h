#pragma once
// GirlController: the captive character at the finish line. Sad behind her railing with a speech
// bubble at every level load; cheering, bubble and railing gone when the level is won. It starts
// listening to the level manager 0.2 s after its first frame. Frame thread only.
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

class GirlAnimationController;
class LevelManager;
class MessageTooltip;

class GirlController : public engine::Component {
public:
    static constexpr float SubscribeDelay = 0.2f; // seconds after the first frame

    void Start() override;
    void VisitFields(engine::FieldVisitor& v) override;

    bool IsListening() const { return _listening; }

private:
    void OnLevelLoaded();
    void OnLevelUp(int nextLevelIndex);
    void Subscribe();
    void SetRailingShown(bool shown);

    engine::Handle<GirlAnimationController> _animationController;
    engine::Handle<LevelManager> _levelManager;
    engine::Handle<MessageTooltip> _messageTooltip;
    engine::Handle<engine::Transform> _railing;
    bool _listening = false;
};
