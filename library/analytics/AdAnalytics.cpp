/*
 * Carries ad events from the ad manager to analytics listeners, and keeps a sliding window of the
 * latest placements in a session. AdUsageAnalyticsProvider counts and saves, then raises its own
 * events; AdsAnalyticsDispatcher turns those into named events with parameters.
 * PlacementDistributionCollecter feeds ad and level events into EventDistributionProvider, which
 * raises an entry event when the window first fills and an exit event for the previous session's
 * window. Subscribers keep handles to their sources and unsubscribe only while the source still
 * exists, so either side may be destroyed first.
 */
#include "library/analytics/AdAnalytics.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "library/analytics/AnalyticsNames.h"
#include "library/analytics/LevelAnalytics.h"
#include "library/analytics/SessionAnalytics.h"
#include "platform/scene/Transform.h"

namespace TazuLabs::Analytics {

// ---- EventDistributionInfo ----

void EventDistributionInfo::RemovePlacement(const std::string& placement) {
    // Removes the first match only; later duplicates stay.
    if (auto it = std::find(_placements.begin(), _placements.end(), placement); it != _placements.end())
        _placements.erase(it);
}

void EventDistributionInfo::RemoveAt(int index) {
    // An index outside the list is ignored.
    if (index >= 0 && index < Count()) _placements.erase(_placements.begin() + index);
}

// An index outside the list gives the None placement, which ConcatLastPlacements uses as padding.
std::string EventDistributionInfo::GetPlacement(int index) const {
    return index < 0 || index >= Count() ? DistributionPlacements::None : _placements[std::size_t(index)];
}

// Gives exactly `count` entries, padded at the front: two placements A and B with count 3 give
// None, A, B. A count of zero or less gives an empty string.
std::string EventDistributionInfo::ConcatLastPlacements(int count) const {
    std::string out;
    // The index test keeps the commas right even if the first entry is an empty text; testing
    // `out` alone would lose a separator.
    for (int i = Count() - count; i < Count(); ++i)
        out += (out.empty() && i == Count() - count ? "" : ",") + GetPlacement(i);
    return out;
}

// The replace handler substitutes invalid UTF-8 in a placement; the default handler would throw.
std::string EventDistributionInfo::ToJson() const {
    return nlohmann::json{{"_placements", _placements}}.dump(-1, ' ', false,
                                                             nlohmann::json::error_handler_t::replace);
}

// Clears `out` before parsing, so old placements never mix with the new ones. An object without
// "_placements" is a valid empty window; `problem` is set only when false is returned.
bool EventDistributionInfo::FromJson(std::string_view json, EventDistributionInfo& out,
                                     std::string& problem) {
    out.Clear();
    // With exceptions turned off, a syntax error comes back as a discarded value.
    const auto root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    const auto it = root.find("_placements");
    if (it == root.end()) return true;
    if (!it->is_array()) {
        problem = "_placements is not an array";
        return false;
    }
    // A bad entry is skipped, not fatal: ["A", 5, "B"] leaves A and B in `out` but still returns
    // false, with the first problem reported.
    bool ok = true;
    for (const auto& p : *it) {
        if (p.is_string())
            out.AddPlacement(p.get<std::string>());
        else if (ok)
            ok = false, problem = "a placement is not a string";
    }
    return ok;
}

// ---- AdUsageAnalyticsProvider ----

void AdUsageAnalyticsProvider::Awake() {
    SetupAdEvents();
}

void AdUsageAnalyticsProvider::SetupAdEvents() {
    // The manager is found by interface on the referenced object. If the reference or the
    // component is missing, that is reported and nothing is subscribed, so no ads are counted.
    engine::Transform* t = _adsManagerTransform.Get();
    _adsManager = InterfaceRef<IAdsManager>(t ? t->gameObject().GetComponent<IAdsManager>() : nullptr);
    IAdsManager* ads = _adsManager.Get();
    if (!ads) return ReportMissingReference(*this, "_adsManagerTransform (an object with an ad manager)");
    ads->InterstitialShownEvent().Subscribe(this, &AdUsageAnalyticsProvider::OnInterstitialShown);
    ads->InterstitialClosedEvent().Subscribe(this, &AdUsageAnalyticsProvider::OnInterstitialClosed);
    ads->RewardedVideoShownEvent().Subscribe(this, &AdUsageAnalyticsProvider::OnRvShown);
    ads->RewardedVideoClosedEvent().Subscribe(this, &AdUsageAnalyticsProvider::OnRVClosed);
}

void AdUsageAnalyticsProvider::OnDestroy() {
    if (IAdsManager* ads = _adsManager.Get()) {
        ads->InterstitialShownEvent().Unsubscribe(this, &AdUsageAnalyticsProvider::OnInterstitialShown);
        ads->InterstitialClosedEvent().Unsubscribe(this, &AdUsageAnalyticsProvider::OnInterstitialClosed);
        ads->RewardedVideoShownEvent().Unsubscribe(this, &AdUsageAnalyticsProvider::OnRvShown);
        ads->RewardedVideoClosedEvent().Unsubscribe(this, &AdUsageAnalyticsProvider::OnRVClosed);
    }
}

void AdUsageAnalyticsProvider::OnInterstitialShown(const AdInfo& info) {
    // Counted and saved before the event is raised, so subscribers run when the total already
    // includes this ad.
    ++_totalFSImpression;
    Save(true);
    InterstitialShownEvent.Raise(info);
}

void AdUsageAnalyticsProvider::OnInterstitialClosed(const AdInfo& info) {
    InterstitialClosedEvent.Raise(info);
}

void AdUsageAnalyticsProvider::OnRvShown(const AdInfo& info) {
    ++_totalRVImpression;
    Save(true);
    RewardedVideoShownEvent.Raise(info);
}

void AdUsageAnalyticsProvider::OnRVClosed(const AdInfo& info, bool isRewarded) {
    // Only a rewarded close raises the completed total, but the event goes out either way with the
    // flag, leaving the choice to subscribers.
    if (isRewarded) {
        ++_totalRVCompleted;
        Save(true);
    }
    RewardedVideoClosedEvent.Raise(info, isRewarded);
}

void AdUsageAnalyticsProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_adsManagerTransform", _adsManagerTransform);
    v.Field("_serializationSettings", _serializationSettings);
}

// These totals go through the preferences visitor and not VisitFields, which holds the values set
// in the scene.
void AdUsageAnalyticsProvider::VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) {
    TAZULABS_PLAYER_PREFS_VALUE(v, _totalFSImpression);
    TAZULABS_PLAYER_PREFS_VALUE(v, _totalRVImpression);
    TAZULABS_PLAYER_PREFS_VALUE(v, _totalRVCompleted);
}

// ---- AdsAnalyticsDispatcher ----

void AdsAnalyticsDispatcher::Awake() {
    // The base call collects the listeners and must stay: without it the events below would reach
    // nobody.
    AbstractAnalyticsDispatcher::Awake();
    // A missing helper is reported but does not stop the setup; events then go out without the
    // cohort. A missing provider does stop it, as there is nothing to subscribe to.
    if (!_commonAnalyticsParamHelper) ReportMissingReference(*this, "_commonAnalyticsParamHelper");
    AdUsageAnalyticsProvider* p = _adUsageAnalyticsProvider.Get();
    if (!p) return ReportMissingReference(*this, "_adUsageAnalyticsProvider");
    p->InterstitialShownEvent.Subscribe(this, &AdsAnalyticsDispatcher::OnInterstitialShown);
    p->InterstitialClosedEvent.Subscribe(this, &AdsAnalyticsDispatcher::OnInterstitialClosed);
    p->RewardedVideoShownEvent.Subscribe(this, &AdsAnalyticsDispatcher::OnRvShown);
    p->RewardedVideoClosedEvent.Subscribe(this, &AdsAnalyticsDispatcher::OnRvCompleted);
}

void AdsAnalyticsDispatcher::OnDestroy() {
    if (AdUsageAnalyticsProvider* p = _adUsageAnalyticsProvider.Get()) {
        p->InterstitialShownEvent.Unsubscribe(this, &AdsAnalyticsDispatcher::OnInterstitialShown);
        p->InterstitialClosedEvent.Unsubscribe(this, &AdsAnalyticsDispatcher::OnInterstitialClosed);
        p->RewardedVideoShownEvent.Unsubscribe(this, &AdsAnalyticsDispatcher::OnRvShown);
        p->RewardedVideoClosedEvent.Unsubscribe(this, &AdsAnalyticsDispatcher::OnRvCompleted);
    }
}

// Builds a new bag for each event, so nothing from an earlier ad carries over.
std::shared_ptr<AnalyticsParameters> AdsAnalyticsDispatcher::GetAdCustomParams(const AdInfo& info) const {
    auto bag = std::make_shared<AnalyticsParameters>();
    if (const auto* helper = _commonAnalyticsParamHelper.Get()) helper->AddCohort(*bag);
    bag->SetString("Placement", info.placement);
    bag->SetString("Currency", info.currencyCode);
    bag->SetFloat("Revenue", info.revenue);
    return bag;
}

void AdsAnalyticsDispatcher::OnInterstitialShown(const AdInfo& info) {
    const AnalyticsEventData data(AnalyticsEventNames::FSShownKey, GetAdCustomParams(info));
    ForEachListener(data.name, [&](IAdsAnalyticsListener& l) { l.OnInterstitialShown(data); });
}

void AdsAnalyticsDispatcher::OnInterstitialClosed(const AdInfo& info) {
    const AnalyticsEventData data(AnalyticsEventNames::FSClosedKey, GetAdCustomParams(info));
    ForEachListener(data.name, [&](IAdsAnalyticsListener& l) { l.OnInterstitialClosed(data); });
}

void AdsAnalyticsDispatcher::OnRvShown(const AdInfo& info) {
    const AnalyticsEventData data(AnalyticsEventNames::RVShownKey, GetAdCustomParams(info));
    ForEachListener(data.name, [&](IAdsAnalyticsListener& l) { l.OnRvShown(data); });
}

// Bound to the closed event, so videos closed without a reward arrive here too and must be dropped
// before the completed event is built.
void AdsAnalyticsDispatcher::OnRvCompleted(const AdInfo& info, bool isRewarded) {
    if (!isRewarded) return;
    const AnalyticsEventData data(AnalyticsEventNames::RVCompletedKey, GetAdCustomParams(info));
    ForEachListener(data.name, [&](IAdsAnalyticsListener& l) { l.OnRvCompleted(data); });
}

void AdsAnalyticsDispatcher::VisitFields(engine::FieldVisitor& v) {
    v.Field("_commonAnalyticsParamHelper", _commonAnalyticsParamHelper);
    v.Field("_adUsageAnalyticsProvider", _adUsageAnalyticsProvider);
}

// ---- EventDistributionProvider ----

void EventDistributionProvider::Awake() {
    Singleton<EventDistributionProvider>::Awake();
    // With a limit of 0, each new placement would be removed at once and the entry event would
    // never fire, so the limit is corrected before any placement arrives.
    if (_maxPlacementsCount < 1) {
        engine::Log::Error("EventDistributionProvider on '" + name() +
                           "': _maxPlacementsCount must be at least 1 (was " +
                           std::to_string(_maxPlacementsCount) + "); 3 is used");
        _maxPlacementsCount = 3;
    }
    // Looked up only here: if there is no session provider yet, this object gets no session events
    // later.
    _sessionEventProvider =
        engine::Handle<ApplicationSessionEventProvider>(ApplicationSessionEventProvider::Instance());
    if (auto* s = _sessionEventProvider.Get()) {
        s->SessionStartEvent.Subscribe(this, &EventDistributionProvider::OnSessionStarted);
        s->SessionEndEvent.Subscribe(this, &EventDistributionProvider::OnSessionEnded);
    }
}

void EventDistributionProvider::OnDestroySpecific() {
    if (auto* s = _sessionEventProvider.Get()) {
        s->SessionStartEvent.Unsubscribe(this, &EventDistributionProvider::OnSessionStarted);
        s->SessionEndEvent.Unsubscribe(this, &EventDistributionProvider::OnSessionEnded);
    }
}

// With a limit of 3, A and B only fill the window, C brings it to 3 and raises the entry event,
// and D makes 4, so A is dropped and B, C, D remain. The flag limits the entry event to one until
// ResetEntryEvent.
void EventDistributionProvider::AddPlacement(const std::string& placement) {
    _currentDistributionInfo.AddPlacement(placement);
    const int n = _currentDistributionInfo.Count();
    if (n == _maxPlacementsCount) {
        if (!_isEntryEventDispatched) {
            DispatchEntryEvent();
            _isEntryEventDispatched = true;
        }
    } else if (n > _maxPlacementsCount) {
        _currentDistributionInfo.RemoveAt(0);
    }
    // Written after the trim and at every placement, so a run that is killed leaves its latest
    // window for OnSessionStarted to pick up.
    _unfinishedWindowJson = _currentDistributionInfo.ToJson();
    Save(true);
}

// On damaged text this passes the original to KeepDamagedText and returns false; `out` may still
// hold the placements that could be read.
bool EventDistributionProvider::ReadWindow(const std::string& field, const std::string& json,
                                           EventDistributionInfo& out) {
    std::string problem;
    if (EventDistributionInfo::FromJson(json, out, problem)) return true;
    KeepDamagedText(*this, name(), field, json, problem);
    return false;
}

// Settles the stored window. After a pause it becomes the current window again, and the entry flag
// is kept. In a new session it is raised as the previous session's exit event, and counting starts
// afresh.
void EventDistributionProvider::OnSessionStarted(bool wasPaused) {
    // A window left by a run that was killed in a session is that session's last window.
    if (_unfinishedWindowJson && !_unfinishedWindowJson->empty()) {
        // A window stored by OnSessionEnded wins; the unfinished one is used only when there is
        // none, and is emptied in both cases.
        if (!_distributionInfoJson || _distributionInfoJson->empty())
            _distributionInfoJson = _unfinishedWindowJson;
        _unfinishedWindowJson = std::string();
    }
    if (_distributionInfoJson && !_distributionInfoJson->empty()) {
        EventDistributionInfo stored;
        const bool readable = ReadWindow("_distributionInfoJson", *_distributionInfoJson, stored);
        // A resumed session takes whatever could be read, even from damaged text, while the exit
        // event is raised only for a fully readable window.
        if (wasPaused) {
            _currentDistributionInfo = stored;
        } else if (readable) {
            ExitEvent.Raise(stored);
            _currentDistributionInfo.Clear();
        }
        // Emptied once used, so the next session start does not report the same window again.
        _distributionInfoJson = std::string();
        Save(true);
    }
    // Runs even when nothing was stored, so each new session can raise its entry event once more.
    if (!wasPaused) ResetEntryEvent();
}

void EventDistributionProvider::ResetEntryEvent() {
    _isEntryEventDispatched = false;
    _currentDistributionInfo.Clear();
}

// Moves the window from the unfinished slot to the ended one and saves both together, so the next
// start finds it in one place only.
void EventDistributionProvider::OnSessionEnded() {
    _distributionInfoJson = _currentDistributionInfo.ToJson();
    _unfinishedWindowJson = std::string();
    Save(true);
}

void EventDistributionProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_maxPlacementsCount", _maxPlacementsCount);
    v.Field("_serializationSettings", _serializationSettings);
}

void EventDistributionProvider::VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) {
    TAZULABS_PLAYER_PREFS_VALUE(v, _distributionInfoJson);
    TAZULABS_PLAYER_PREFS_VALUE(v, _unfinishedWindowJson);
}

// ---- PlacementDistributionCollecter ----

void PlacementDistributionCollecter::Start() {
    // The level events are subscribed before the ad provider is checked, so without that provider
    // level placements are still collected.
    _eventDistributionProvider =
        engine::Handle<EventDistributionProvider>(EventDistributionProvider::Instance());
    _gameManager = InterfaceRef<IGameLevelEvents>(scene().FindObjectOfType<IGameLevelEvents>());
    if (IGameLevelEvents* game = _gameManager.Get()) {
        game->GetLevelStartEvent().Subscribe(this, &PlacementDistributionCollecter::OnLevelStart);
        game->GetLevelCompletedEvent().Subscribe(this, &PlacementDistributionCollecter::OnLevelCompleted);
        game->GetLevelFailEvent().Subscribe(this, &PlacementDistributionCollecter::OnLevelFail);
    }
    AdUsageAnalyticsProvider* ads = _adUsageAnalyticsProvider.Get();
    if (!ads) return ReportMissingReference(*this, "_adUsageAnalyticsProvider");
    ads->InterstitialShownEvent.Subscribe(this, &PlacementDistributionCollecter::OnInterstitialShown);
    // Rewarded videos are recorded when they close, rewarded or not, while interstitials are
    // recorded when shown.
    ads->RewardedVideoClosedEvent.Subscribe(this, &PlacementDistributionCollecter::OnRvShown);
}

void PlacementDistributionCollecter::OnDestroy() {
    if (IGameLevelEvents* game = _gameManager.Get()) {
        game->GetLevelStartEvent().Unsubscribe(this, &PlacementDistributionCollecter::OnLevelStart);
        game->GetLevelCompletedEvent().Unsubscribe(this, &PlacementDistributionCollecter::OnLevelCompleted);
        game->GetLevelFailEvent().Unsubscribe(this, &PlacementDistributionCollecter::OnLevelFail);
    }
    if (AdUsageAnalyticsProvider* ads = _adUsageAnalyticsProvider.Get()) {
        ads->InterstitialShownEvent.Unsubscribe(this, &PlacementDistributionCollecter::OnInterstitialShown);
        ads->RewardedVideoClosedEvent.Unsubscribe(this, &PlacementDistributionCollecter::OnRvShown);
    }
}

void PlacementDistributionCollecter::Add(const char* placement) {
    // Without a distribution provider the placement is dropped.
    if (EventDistributionProvider* p = _eventDistributionProvider.Get()) p->AddPlacement(placement);
}
void PlacementDistributionCollecter::OnRvShown(const AdInfo&, bool) {
    Add(DistributionPlacements::Rv);
}
void PlacementDistributionCollecter::OnInterstitialShown(const AdInfo&) {
    Add(DistributionPlacements::Fs);
}
void PlacementDistributionCollecter::OnLevelStart(int) {
    Add(DistributionPlacements::LvlSrt);
}
void PlacementDistributionCollecter::OnLevelCompleted(int) {
    Add(DistributionPlacements::LvlCpl);
}
void PlacementDistributionCollecter::OnLevelFail(int) {
    Add(DistributionPlacements::LvlFl);
}

void PlacementDistributionCollecter::VisitFields(engine::FieldVisitor& v) {
    v.Field("_adUsageAnalyticsProvider", _adUsageAnalyticsProvider);
}

} // namespace TazuLabs::Analytics
