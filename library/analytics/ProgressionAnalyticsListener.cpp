/*
 * Forwards the three level events to the analytics SDK, giving each its own progression status.
 * They share one helper that initialises the SDK first, so an event arriving before Start is
 * handled too.
 */
#include "library/analytics/ProgressionAnalyticsListener.h"

#include "platform/analytics_sdk/AnalyticsSdk.h"

namespace {
void Progression(engine::ProgressionStatus status, const std::string& id) {
    engine::AnalyticsSdk::Initialize(); // once per run; a no-op after the first frame
    engine::AnalyticsSdk::AddProgressionEvent(status, id);
}
} // namespace

void ProgressionAnalyticsListener::Start() {
    engine::AnalyticsSdk::Initialize();
}

void ProgressionAnalyticsListener::OnLevelStart(int levelIndex, AnalyticsEventData) {
    Progression(engine::ProgressionStatus::Start, GetLevelId(levelIndex));
}

void ProgressionAnalyticsListener::OnLevelFailed(int levelIndex, AnalyticsEventData) {
    Progression(engine::ProgressionStatus::Fail, GetLevelId(levelIndex));
}

void ProgressionAnalyticsListener::OnLevelComplete(int levelIndex, AnalyticsEventData) {
    Progression(engine::ProgressionStatus::Complete, GetLevelId(levelIndex));
}

std::string ProgressionAnalyticsListener::GetLevelId(int level) const {
    // The index is used unchanged: the first level is Level_0 here, while the dispatcher's
    // "CurrentLevel" parameter calls it 1.
    return "Level_" + std::to_string(level);
}
