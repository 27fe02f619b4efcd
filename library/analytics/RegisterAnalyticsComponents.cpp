#include "library/analytics/RegisterAnalyticsComponents.h"

#include "library/analytics/LevelAnalytics.h"
#include "library/analytics/ProgressionAnalyticsListener.h"
#include "library/analytics/SessionProviders.h"
#include "platform/scene/ComponentRegistry.h"

namespace TazuLabs::Analytics {

namespace {
template <class T> void RegisterOnce(const char* name) {
    if (!engine::ComponentRegistry::Find(name)) engine::ComponentRegistry::Register<T>(name);
}
} // namespace

void RegisterAnalyticsComponents() {
    RegisterOnce<ApplicationSessionEventProvider>("ApplicationSessionEventProvider");
    RegisterOnce<InGameTimeProvider>("InGameTimeProvider");
    RegisterOnce<CommonAnalyticsParamHelper>("CommonAnalyticsParamHelper");
    RegisterOnce<InLevelTimeProvider>("InLevelTimeProvider");
    RegisterOnce<LevelWinInfoProvider>("LevelWinInfoProvider");
    RegisterOnce<LevelAnalyticsDispatcher>("LevelAnalyticsDispatcher");
    RegisterOnce<ProgressionAnalyticsListener>("ProgressionAnalyticsListener");
}

} // namespace TazuLabs::Analytics
