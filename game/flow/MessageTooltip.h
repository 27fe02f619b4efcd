#pragma once
// MessageTooltip: a speech bubble that pops in and out by scaling. It starts at scale 0. Frame thread.
#include <functional>

#include "platform/scene/Component.h"

class MessageTooltip : public engine::Component {
public:
    // Scale 0, then up to the scale factor with a back ease-out; onComplete runs when it ends.
    void Show(std::function<void()> onComplete = {});
    // Down to scale 0; onComplete runs when it ends.
    void Hide(std::function<void()> onComplete = {});

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    float _scaleFactor = 1.3f;
    float _scaleDuration = 0.2f;
};
