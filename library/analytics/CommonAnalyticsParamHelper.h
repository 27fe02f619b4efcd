#pragma once
// CommonAnalyticsParamHelper: adds the parameters most events share to a bag the caller passes:
// int "Cohort" (AddCohort), then "CurrentMoney" and "TotalInGameTime" (AddCommonParams). Takes the
// play-time provider when created. Cohort and money are always 0 in this game. Frame thread only.
#include "library/analytics/AnalyticsParameters.h"
#include "library/analytics/SessionProviders.h"
#include "platform/scene/Component.h"

namespace TazuLabs::Analytics {

class CommonAnalyticsParamHelper : public engine::Component {
public:
    void Awake() override;
    void AddCohort(AnalyticsParameters& parameters) const;
    void AddCommonParams(AnalyticsParameters& parameters) const;

private:
    engine::Handle<InGameTimeProvider> _inGameTimeProvider;
};

} // namespace TazuLabs::Analytics
