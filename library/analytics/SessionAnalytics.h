#pragma once
// Session analytics: launches and the first launch, calendar days with a launch, the per-session bag
// (stored as JSON when a session ends, reported as "Session" at the next new session), and the session
// dispatcher ("FirstRun", "Session", "EED", "XED"). Frame thread only.
//
// Beyond the bare design, two faults are mended: a session the app is killed in is not lost (the bag
// is also kept, as it changes and every few seconds, in a saved field of its own, and a launch that
// finds it reports it as the previous session), and a damaged stored bag or date is read safely (the
// damaged text is kept beside the record under "<key>.damaged" and logged).
#include "library/analytics/AbstractAnalyticsDispatcher.h"
#include "library/analytics/AdAnalytics.h"
#include "library/analytics/AnalyticsListeners.h"
#include "library/analytics/CommonAnalyticsParamHelper.h"
#include "library/analytics/GameEventSources.h"
#include "library/analytics/InterfaceRef.h"
#include "library/analytics/LevelAnalytics.h"
#include "library/analytics/SessionProviders.h"

namespace TazuLabs::Analytics {

// Keeps a damaged stored text beside the component's record and logs it.
void KeepDamagedText(const Serialization::ISerializableComponent& component, const std::string& owner,
                     const std::string& field, const std::string& text, const std::string& problem);

// Program launches; the first launch raises FirstRunEvent once. Runs its first frame before the other
// analytics components (execution order), so what reads the count on a first frame sees this launch.
class TotalPlayedSessionCountProvider : public Singleton<TotalPlayedSessionCountProvider>,
                                        public Serialization::SerializableComponentBase {
public:
    static constexpr int Order = -100;
    engine::Event<> FirstRunEvent;

    int SessionsPlayed() const { return _playedSessionsCount; }
    bool IsFirstRun() const { return _isFirstRun; }
    int ExecutionOrder() const override { return Order; }
    void Start() override;
    void DispatchFirstRunEvent() { FirstRunEvent.Raise(); }
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) override;

private:
    int _playedSessionsCount = 0;
    bool _isFirstRun = false;
};

// Distinct UTC calendar days with a launch.
class CalendarDaysVisitedProvider : public engine::Component,
                                    public Serialization::SerializableComponentBase {
public:
    engine::Event<> UniqueDaysUpdatedEvent;

    int DaysVisited() const { return _daysVisited; }
    int ExecutionOrder() const override { return TotalPlayedSessionCountProvider::Order; }
    void Start() override;
    void CheckForDaysVisited();
    bool IsDateChangedFromLastRun(std::int64_t now) const;
    void UpdateDaysVisited();
    void DispatchUniqueDaysUpdatedEvent() { UniqueDaysUpdatedEvent.Raise(); }
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) override;

private:
    std::optional<std::string> _lastRunDateStr;
    int _daysVisited = 0;
    std::int64_t _lastRunDate = 0; // seconds since 1970 (UTC)
};

// The per-session bag.
class SessionDataProvider : public Singleton<SessionDataProvider>,
                            public Serialization::SerializableComponentBase {
public:
    static constexpr double LiveSaveInterval = 5; // seconds of real time between saves of the live bag

    engine::Event<const AnalyticsParameters&> SessionDataUpdatedEvent;

    void Awake() override;
    void Update() override;
    void SetupAdEvents();
    void OnInterstitialShown(const AdInfo& info);
    void OnRvShown(const AdInfo& info);
    void OnRvRewarded(const AdInfo& info, bool isRewarded);
    void SetupLevelUpEvents();
    void OnLevelUp(int levelIndex);
    void SetupSessionEvents();
    void OnSessionStart(bool wasPause);
    void OnSessionEnd();
    void UpdateData();
    void DispatchSessionUpdatedEvent(const AnalyticsParameters& data) { SessionDataUpdatedEvent.Raise(data); }
    const AnalyticsParameters& SessionData() const { return _sessionData; }
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void OnDestroySpecific() override;
    void VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) override;

private:
    void Changed(); // the live bag changed: keep it for a launch after a kill
    bool ReadBag(const std::string& field, const std::string& json, AnalyticsParameters& out);

    std::optional<std::string> _sessionDataJson = std::string();
    std::optional<std::string> _unfinishedSessionJson = std::string(); // the live bag while a session runs
    AnalyticsParameters _sessionData;
    engine::Handle<AdUsageAnalyticsProvider> _adUsageAnalyticsProvider;
    InterfaceRef<ILevelOutcomeEvents> _levelManager;
    engine::Handle<InLevelTimeProvider> _inLevelTimeProvider;
    engine::Handle<InGameTimeProvider> _inGameTimeProvider;
    engine::Handle<ApplicationSessionEventProvider> _sessionEventProvider;
    double _lastLiveSave = 0;
};

class SessionAnalyticsDispatcher : public AbstractAnalyticsDispatcher<ISessionAnalyticsListener> {
public:
    void Awake() override;
    void OnFirstRun();
    void OnEntryEventHandler(const EventDistributionInfo& info);
    void OnExitEventHandler(const EventDistributionInfo& info);
    std::shared_ptr<AnalyticsParameters> EventDistributionParams(const EventDistributionInfo& info) const;
    void OnSessionDataUpdated(const AnalyticsParameters& sessionData);
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<CommonAnalyticsParamHelper> _commonAnalyticsParamHelper;
    engine::Handle<TotalPlayedSessionCountProvider> _totalPlayedSessionCountProvider;
    engine::Handle<EventDistributionProvider> _eventDistributionProvider;
    engine::Handle<SessionDataProvider> _sessionDataProvider;
};

} // namespace TazuLabs::Analytics
