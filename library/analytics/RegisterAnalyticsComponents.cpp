/*
 * Enters the analytics components in the engine's component registry by name, so that scene files
 * can refer to them. It should run before a scene that uses these names is loaded.
 */
#include "library/analytics/RegisterAnalyticsComponents.h"

#include "library/analytics/AdAnalytics.h"
#include "library/analytics/LevelAnalytics.h"
#include "library/analytics/ProgressionAnalyticsListener.h"
#include "library/analytics/PurchaseUserAnalytics.h"
#include "library/analytics/SessionAnalytics.h"
#include "library/analytics/SessionProviders.h"
#include "platform/scene/ComponentRegistry.h"

namespace TazuLabs::Analytics {

namespace {
// Leaves a name alone when it is already registered, so RegisterAnalyticsComponents can be called
// more than once and an earlier registration under the same name stays in force.
template <class T> void RegisterOnce(const char* name) {
    if (!engine::ComponentRegistry::Find(name)) engine::ComponentRegistry::Register<T>(name);
}
} // namespace

void RegisterAnalyticsComponents() {
    // The compiler does not tie the string to the template argument: a mismatched pair builds and
    // registers one type under another's name. Keep both equal, and add a line for each new
    // component that scenes use.
    RegisterOnce<ApplicationSessionEventProvider>("ApplicationSessionEventProvider");
    RegisterOnce<InGameTimeProvider>("InGameTimeProvider");
    RegisterOnce<CommonAnalyticsParamHelper>("CommonAnalyticsParamHelper");
    RegisterOnce<InLevelTimeProvider>("InLevelTimeProvider");
    RegisterOnce<LevelWinInfoProvider>("LevelWinInfoProvider");
    RegisterOnce<LevelAnalyticsDispatcher>("LevelAnalyticsDispatcher");
    RegisterOnce<ProgressionAnalyticsListener>("ProgressionAnalyticsListener");
    RegisterOnce<TotalPlayedSessionCountProvider>("TotalPlayedSessionCountProvider");
    RegisterOnce<CalendarDaysVisitedProvider>("CalendarDaysVisitedProvider");
    RegisterOnce<SessionDataProvider>("SessionDataProvider");
    RegisterOnce<SessionAnalyticsDispatcher>("SessionAnalyticsDispatcher");
    RegisterOnce<AdUsageAnalyticsProvider>("AdUsageAnalyticsProvider");
    RegisterOnce<AdsAnalyticsDispatcher>("AdsAnalyticsDispatcher");
    RegisterOnce<EventDistributionProvider>("EventDistributionProvider");
    RegisterOnce<PlacementDistributionCollecter>("PlacementDistributionCollecter");
    RegisterOnce<IAPUsageAnalyticsProvider>("IAPUsageAnalyticsProvider");
    RegisterOnce<IAPAnalyticsDispatcher>("IAPAnalyticsDispatcher");
    // Registration only makes the type known; the order of these lines does not set the run order,
    // which UserDataProvider declares through ExecutionOrder.
    RegisterOnce<UserDataProvider>("UserDataProvider");
    RegisterOnce<UserAnalyticsDispatcher>("UserAnalyticsDispatcher");
    RegisterOnce<GenericAnalyticsDispatcher>("GenericAnalyticsDispatcher");
    RegisterOnce<AnalyticsServiceListener>("AnalyticsServiceListener");
}

} // namespace TazuLabs::Analytics
