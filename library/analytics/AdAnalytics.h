#pragma once
// Ad analytics and the placement window.
//
// AdUsageAnalyticsProvider listens to the ad manager, keeps saved totals of interstitial and
// rewarded-video impressions and rewarded completions, and relays the ad happenings (every analytics
// consumer listens to it, never to the ad manager, so the totals are current when they run).
// AdsAnalyticsDispatcher sends "FSShown", "FSClosed", "RVShown", "RVCompleted".
// PlacementDistributionCollecter records level starts, completions, failures and ads as short names
// in EventDistributionProvider's sliding window, which reports a session's first full window (entry)
// and, at the next new session, the previous session's last window (exit). Frame thread only.
#include <optional>
#include <string>
#include <vector>

#include "library/analytics/AbstractAnalyticsDispatcher.h"
#include "library/analytics/AnalyticsListeners.h"
#include "library/analytics/CommonAnalyticsParamHelper.h"
#include "library/analytics/GameEventSources.h"
#include "library/analytics/InterfaceRef.h"
#include "library/monetization/IAdsManager.h"
#include "library/serialization/SerializableComponentBase.h"

namespace TazuLabs::Analytics {

struct DistributionPlacements {
    static constexpr const char* None = "None"; // never recorded: fills positions before the window's start
    static constexpr const char* LvlSrt = "LvlSrt";
    static constexpr const char* LvlCpl = "LvlCpl";
    static constexpr const char* LvlFl = "LvlFl";
    static constexpr const char* Rv = "Rv"; // a rewarded video closed, with or without reward
    static constexpr const char* Fs = "Fs"; // an interstitial shown
};

// An ordered list of placement names, oldest first. JSON form: {"_placements":[..]}.
class EventDistributionInfo {
public:
    int Count() const { return static_cast<int>(_placements.size()); }
    void AddPlacement(std::string placement) { _placements.push_back(std::move(placement)); }
    void RemovePlacement(const std::string& placement);
    void RemoveAt(int index);
    void Clear() { _placements.clear(); }
    // The name at index, or "None" outside the list.
    std::string GetPlacement(int index) const;
    // The last `count` names (positions before the start read "None") joined with ","; "" for count <= 0.
    std::string ConcatLastPlacements(int count) const;
    // 0 is the newest name.
    std::string GetByLastIndex(int lastIndex) const { return GetPlacement(Count() - 1 - lastIndex); }
    const std::vector<std::string>& Placements() const { return _placements; }

    std::string ToJson() const;
    // A text without "_placements" gives an empty list; damaged text returns false with the reason
    // (the list then holds the names that could be read).
    static bool FromJson(std::string_view json, EventDistributionInfo& out, std::string& problem);

private:
    std::vector<std::string> _placements;
};

class AdUsageAnalyticsProvider : public engine::Component, public Serialization::SerializableComponentBase {
public:
    engine::Event<const AdInfo&> InterstitialShownEvent;
    engine::Event<const AdInfo&> InterstitialClosedEvent;
    engine::Event<const AdInfo&> RewardedVideoShownEvent;
    engine::Event<const AdInfo&, bool> RewardedVideoClosedEvent;

    int TotalFSImpression() const { return _totalFSImpression; }
    int TotalRVImpression() const { return _totalRVImpression; }
    int TotalRVCompleted() const { return _totalRVCompleted; }

    void Awake() override;
    void SetupAdEvents();
    void OnInterstitialShown(const AdInfo& info);
    void OnInterstitialClosed(const AdInfo& info);
    void OnRvShown(const AdInfo& info);
    void OnRVClosed(const AdInfo& info, bool isRewarded);
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) override;

private:
    int _totalFSImpression = 0;
    int _totalRVImpression = 0;
    int _totalRVCompleted = 0;
    engine::Handle<engine::Transform> _adsManagerTransform;
    InterfaceRef<IAdsManager> _adsManager;
};

class AdsAnalyticsDispatcher : public AbstractAnalyticsDispatcher<IAdsAnalyticsListener> {
public:
    void Awake() override;
    void OnInterstitialShown(const AdInfo& info);
    void OnInterstitialClosed(const AdInfo& info);
    void OnRvShown(const AdInfo& info);
    void OnRvCompleted(const AdInfo& info, bool isRewarded);
    std::shared_ptr<AnalyticsParameters> GetAdCustomParams(const AdInfo& info) const;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<CommonAnalyticsParamHelper> _commonAnalyticsParamHelper;
    engine::Handle<AdUsageAnalyticsProvider> _adUsageAnalyticsProvider;
};

class EventDistributionProvider : public Singleton<EventDistributionProvider>,
                                  public Serialization::SerializableComponentBase {
public:
    engine::Event<const EventDistributionInfo&> EntryEvent;
    engine::Event<const EventDistributionInfo&> ExitEvent;

    void Awake() override;
    void AddPlacement(const std::string& placement);
    void DispatchEntryEvent() { EntryEvent.Raise(_currentDistributionInfo); }
    void OnSessionStarted(bool wasPaused);
    void ResetEntryEvent();
    void OnSessionEnded();
    const EventDistributionInfo& CurrentWindow() const { return _currentDistributionInfo; }
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void OnDestroySpecific() override;
    void VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) override;

private:
    bool ReadWindow(const std::string& field, const std::string& json, EventDistributionInfo& out);

    EventDistributionInfo _currentDistributionInfo;
    int _maxPlacementsCount = 3;
    std::optional<std::string> _distributionInfoJson = std::string();
    std::optional<std::string> _unfinishedWindowJson = std::string(); // the live window while a session runs
    engine::Handle<ApplicationSessionEventProvider> _sessionEventProvider;
    bool _isEntryEventDispatched = false;
};

class PlacementDistributionCollecter : public engine::Component {
public:
    void Start() override;
    void OnRvShown(const AdInfo& info, bool isRewarded);
    void OnInterstitialShown(const AdInfo& info);
    void OnLevelStart(int levelIndex);
    void OnLevelCompleted(int levelIndex);
    void OnLevelFail(int levelIndex);
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void Add(const char* placement);
    engine::Handle<AdUsageAnalyticsProvider> _adUsageAnalyticsProvider;
    engine::Handle<EventDistributionProvider> _eventDistributionProvider;
    InterfaceRef<IGameLevelEvents> _gameManager;
};

} // namespace TazuLabs::Analytics
