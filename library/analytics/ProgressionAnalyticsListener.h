#pragma once
// ProgressionAnalyticsListener: the adapter that reports level starts, failures and completions to the
// outside analytics service as progression events with the id "Level_" + the 0-based level index
// (the event's name and bag are not forwarded). It initialises the service's SDK on its first frame,
// and at the latest before it forwards its first event. Sits on the level dispatcher's object or an
// active descendant. Frame thread only.
#include <string>

#include "library/analytics/AnalyticsListeners.h"
#include "platform/scene/Component.h"

class ProgressionAnalyticsListener : public engine::Component, public ILevelAnalyticsListener {
public:
    void Start() override;
    void OnLevelStart(int levelIndex, AnalyticsEventData data) override;
    void OnLevelFailed(int levelIndex, AnalyticsEventData data) override;
    void OnLevelComplete(int levelIndex, AnalyticsEventData data) override;
    std::string GetLevelId(int level) const;
};
