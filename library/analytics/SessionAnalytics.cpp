/*
 * Counts launches and visited days, collects the counters of the running session and sends them on
 * as session events. Ad, level and session events feed the bag of SessionDataProvider, which is
 * written to player prefs as JSON while the session runs and again when it ends. The next session
 * start either takes that bag back, after a pause, or raises it as a finished session.
 * SessionAnalyticsDispatcher listens to the providers, adds the common parameters and calls each
 * listener. Its subscriptions are made in Awake, while the launch counter raises its first-run
 * event from Start.
 */
#include "library/analytics/SessionAnalytics.h"

#include "library/analytics/AnalyticsNames.h"
#include "platform/core/Time.h"
#include "platform/core/UtcClock.h"
#include "platform/prefs/PlayerPrefs.h"

namespace TazuLabs::Analytics {

// Copies text that cannot be parsed to a second prefs key, because the caller goes on to overwrite
// or clear the original field. It saves at once, so the copy does not depend on a later save.
void KeepDamagedText(const Serialization::ISerializableComponent& component, const std::string& owner,
                     const std::string& field, const std::string& text, const std::string& problem) {
    // A component with the key "abc" gets "abc.damaged". There is one such slot per settings key,
    // so a later damaged text replaces an earlier one; the log entry tells which field it came
    // from.
    const std::string aside = component.SerializationSettings().Key() + ".damaged";
    engine::PlayerPrefs::SetString(aside, text);
    engine::PlayerPrefs::Save();
    engine::Log::Error(owner + ": the stored " + field + " cannot be read (" + problem +
                       "); it is kept under '" + aside + "' and left out");
}

// ---- TotalPlayedSessionCountProvider ----

void TotalPlayedSessionCountProvider::Start() {
    // The count before this launch: 0 means that no launch has been stored yet. The increment
    // comes before the event, so during the first-run event the count already reads 1.
    const int stored = _playedSessionsCount;
    ++_playedSessionsCount;
    if (stored == 0) {
        _isFirstRun = true;
        DispatchFirstRunEvent();
    }
    Save(true);
}

void TotalPlayedSessionCountProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_serializationSettings", _serializationSettings);
}

void TotalPlayedSessionCountProvider::VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) {
    // Only the count is stored. _isFirstRun is worked out anew at each launch from a stored count
    // of 0.
    TAZULABS_PLAYER_PREFS_VALUE(v, _playedSessionsCount);
}

// ---- CalendarDaysVisitedProvider ----

void CalendarDaysVisitedProvider::Start() {
    // No stored date means a first visit: today is counted and written as the stored date.
    if (!_lastRunDateStr || _lastRunDateStr->empty()) {
        UpdateDaysVisited();
    } else if (!engine::UtcClock::Parse(*_lastRunDateStr, _lastRunDate)) {
        // Unreadable: kept aside; today counts as a new day and becomes the stored date.
        KeepDamagedText(*this, "CalendarDaysVisitedProvider on '" + name() + "'", "_lastRunDateStr",
                        *_lastRunDateStr, "expected MM/dd/yyyy HH:mm:ss");
        UpdateDaysVisited();
    }
    // UpdateDaysVisited changes only the text, so the date is read back from it here. Without this
    // step the check below would compare against whatever _lastRunDate held before and could count
    // today a second time.
    engine::UtcClock::Parse(_lastRunDateStr.value_or(""), _lastRunDate);
    CheckForDaysVisited();
}

void CalendarDaysVisitedProvider::CheckForDaysVisited() {
    // Read once, so that the comparison and the new _lastRunDate use the same moment.
    const std::int64_t now = engine::UtcClock::Now();
    if (IsDateChangedFromLastRun(now)) {
        _lastRunDate = now;
        UpdateDaysVisited();
    }
}

bool CalendarDaysVisitedProvider::IsDateChangedFromLastRun(std::int64_t now) const {
    // Compares the day of the month first, so 23:59 and 00:01 count as two days although only two
    // minutes apart. The second test catches equal day numbers in different months: 5 March and 5
    // April both give 5, but lie more than 24 hours apart.
    return engine::UtcClock::ToDateTime(now).day != engine::UtcClock::ToDateTime(_lastRunDate).day ||
           now - _lastRunDate > 24 * 3600;
}

// Stores the new date and count before raising the event, so subscribers find the updated count
// and the day is already saved if one of them fails.
void CalendarDaysVisitedProvider::UpdateDaysVisited() {
    _lastRunDateStr = engine::UtcClock::Format(engine::UtcClock::Now());
    ++_daysVisited;
    Save(true);
    DispatchUniqueDaysUpdatedEvent();
}

void CalendarDaysVisitedProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_serializationSettings", _serializationSettings);
}

void CalendarDaysVisitedProvider::VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) {
    TAZULABS_PLAYER_PREFS_VALUE(v, _lastRunDateStr);
    TAZULABS_PLAYER_PREFS_VALUE(v, _daysVisited);
}

// ---- SessionDataProvider ----

void SessionDataProvider::Awake() {
    Singleton<SessionDataProvider>::Awake();
    // These singletons are looked up once, here. One that has no instance yet leaves an empty
    // handle, and the code below then skips its events or reports 0 for its duration.
    _inLevelTimeProvider = engine::Handle<InLevelTimeProvider>(InLevelTimeProvider::Instance());
    _inGameTimeProvider = engine::Handle<InGameTimeProvider>(InGameTimeProvider::Instance());
    _sessionEventProvider =
        engine::Handle<ApplicationSessionEventProvider>(ApplicationSessionEventProvider::Instance());
    // The session starts with an empty bag; the counters of a paused session come back through
    // OnSessionStart.
    _sessionData.Clear();
    SetupAdEvents();
    SetupLevelUpEvents();
    SetupSessionEvents();
}

void SessionDataProvider::SetupAdEvents() {
    AdUsageAnalyticsProvider* ads = _adUsageAnalyticsProvider.Get();
    if (!ads) return; // optional
    ads->InterstitialShownEvent.Subscribe(this, &SessionDataProvider::OnInterstitialShown);
    ads->RewardedVideoShownEvent.Subscribe(this, &SessionDataProvider::OnRvShown);
    ads->RewardedVideoClosedEvent.Subscribe(this, &SessionDataProvider::OnRvRewarded);
}

void SessionDataProvider::SetupLevelUpEvents() {
    // Found by a search of the scene for the interface, not through a configured field, so a scene
    // without a level manager is logged as an error and the other counters go on working.
    _levelManager = InterfaceRef<ILevelOutcomeEvents>(scene().FindObjectOfType<ILevelOutcomeEvents>());
    if (ILevelOutcomeEvents* levels = _levelManager.Get())
        levels->GetLevelUpEvent().Subscribe(this, &SessionDataProvider::OnLevelUp);
    else
        engine::Log::Error("SessionDataProvider on '" + name() +
                           "' found no level manager; levels are not counted");
}

void SessionDataProvider::SetupSessionEvents() {
    if (auto* s = _sessionEventProvider.Get()) {
        s->SessionStartEvent.Subscribe(this, &SessionDataProvider::OnSessionStart);
        s->SessionEndEvent.Subscribe(this, &SessionDataProvider::OnSessionEnd);
    }
}

void SessionDataProvider::OnDestroySpecific() {
    // Every source is fetched again and checked, because it may have been destroyed before this
    // component. Each Subscribe in the setup methods needs its matching Unsubscribe here, or the
    // event would keep calling a dead object.
    if (AdUsageAnalyticsProvider* ads = _adUsageAnalyticsProvider.Get()) {
        ads->InterstitialShownEvent.Unsubscribe(this, &SessionDataProvider::OnInterstitialShown);
        ads->RewardedVideoShownEvent.Unsubscribe(this, &SessionDataProvider::OnRvShown);
        ads->RewardedVideoClosedEvent.Unsubscribe(this, &SessionDataProvider::OnRvRewarded);
    }
    if (ILevelOutcomeEvents* levels = _levelManager.Get())
        levels->GetLevelUpEvent().Unsubscribe(this, &SessionDataProvider::OnLevelUp);
    if (auto* s = _sessionEventProvider.Get()) {
        s->SessionStartEvent.Unsubscribe(this, &SessionDataProvider::OnSessionStart);
        s->SessionEndEvent.Unsubscribe(this, &SessionDataProvider::OnSessionEnd);
    }
}

void SessionDataProvider::OnInterstitialShown(const AdInfo&) {
    // Adds 1 to the live bag, then Changed writes a snapshot, so the count survives a kill right
    // after the ad.
    _sessionData.AddInt(SessionDataKeys::InterstitialCountKey, 1);
    Changed();
}
void SessionDataProvider::OnRvShown(const AdInfo&) {
    _sessionData.AddInt(SessionDataKeys::RvImpressionCountKey, 1);
    Changed();
}
void SessionDataProvider::OnRvRewarded(const AdInfo&, bool isRewarded) {
    // A video closed early stays counted as an impression by OnRvShown but not as completed: three
    // shown and two rewarded give 3 and 2.
    if (!isRewarded) return;
    _sessionData.AddInt(SessionDataKeys::RvCompletedCountKey, 1);
    Changed();
}
void SessionDataProvider::OnLevelUp(int) {
    _sessionData.AddInt(SessionDataKeys::LevelsCompletedKey, 1);
    Changed();
}

// Sets the durations where the counters add, so repeated calls overwrite the old value and never
// sum it up. A missing provider gives 0.
void SessionDataProvider::UpdateData() {
    const InGameTimeProvider* game = _inGameTimeProvider.Get();
    const InLevelTimeProvider* level = _inLevelTimeProvider.Get();
    _sessionData.SetInt(SessionDataKeys::SessionDurationKey, game ? game->SessionInGameTime() : 0);
    _sessionData.SetFloat(SessionDataKeys::SessionPlaytimeKey,
                          static_cast<float>(level ? level->SessionPlaytime() : 0));
}

// Kept as it changes (and every few seconds for the durations) while a session runs, so that a run
// killed in the foreground still reports its session at the next launch.
void SessionDataProvider::Changed() {
    // Outside a session nothing is written. Otherwise a late event could refill
    // _unfinishedSessionJson after OnSessionEnd has emptied it, and the next start would take it
    // for a killed session.
    if (!_sessionEventProvider || !_sessionEventProvider->IsInSession()) return;
    // A copy: the live bag gets its durations only at the session end, after the counters.
    AnalyticsParameters snapshot = _sessionData;
    // UpdateData writes to _sessionData only, so the copy is swapped in, given its durations and
    // swapped out again. With 3 levels in the live bag, the snapshot ends up with 3 levels plus
    // durations, while the live bag still holds just the 3 levels.
    std::swap(snapshot, _sessionData);
    UpdateData();
    std::swap(snapshot, _sessionData);
    _unfinishedSessionJson = snapshot.ToJson();
    // Saves caused by a counter restart the interval too, so Update writes only after
    // LiveSaveInterval without any save.
    _lastLiveSave = engine::Time::RealtimeSinceStartup();
    Save(true);
}

void SessionDataProvider::Update() {
    if (engine::Time::RealtimeSinceStartup() - _lastLiveSave >= LiveSaveInterval) Changed();
}

// Writes the durations into the live bag itself and stores it as the finished session.
void SessionDataProvider::OnSessionEnd() {
    UpdateData();
    _sessionDataJson = _sessionData.ToJson();
    // Emptied in the same save that stores the finished bag, so the next start does not also find
    // an unfinished copy of this session.
    _unfinishedSessionJson = std::string();
    Save(true);
}

// Returns false when the JSON cannot be parsed, after the text has been set aside, so that the
// caller may clear the field.
bool SessionDataProvider::ReadBag(const std::string& field, const std::string& json,
                                  AnalyticsParameters& out) {
    std::string problem;
    if (AnalyticsParameters::FromJson(json, out, problem)) return true;
    KeepDamagedText(*this, "SessionDataProvider on '" + name() + "'", field, json, problem);
    return false;
}

void SessionDataProvider::OnSessionStart(bool wasPause) {
    // The bag of a run killed in a session is that session's stored bag.
    if (_unfinishedSessionJson && !_unfinishedSessionJson->empty()) {
        // Fills only an empty field; a bag already stored by OnSessionEnd takes precedence over
        // the snapshot.
        if (!_sessionDataJson || _sessionDataJson->empty()) _sessionDataJson = _unfinishedSessionJson;
        _unfinishedSessionJson = std::string();
    }
    // Nothing was stored, as on a first launch: there is no session to restore or report.
    if (!_sessionDataJson || _sessionDataJson->empty()) return;
    AnalyticsParameters stored;
    // What happens next depends on wasPause. After a pause the stored bag becomes the live one
    // again, so 3 levels stored at the pause and one more afterwards make 4. After a fresh start
    // the bag belongs to an earlier session and is raised as finished, provided it could be read.
    const bool readable = ReadBag("_sessionDataJson", *_sessionDataJson, stored);
    if (wasPause)
        _sessionData = stored;
    else if (readable)
        DispatchSessionUpdatedEvent(stored);
    // Cleared and saved once it has been used, so the same session is not reported again at a
    // later start.
    _sessionDataJson = std::string();
    Save(true);
}

void SessionDataProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_adUsageAnalyticsProvider", _adUsageAnalyticsProvider);
    v.Field("_serializationSettings", _serializationSettings);
}

void SessionDataProvider::VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) {
    // Both texts are needed across runs: the first holds a session that ended normally, the second
    // a snapshot of one still running.
    TAZULABS_PLAYER_PREFS_VALUE(v, _sessionDataJson);
    TAZULABS_PLAYER_PREFS_VALUE(v, _unfinishedSessionJson);
}

// ---- SessionAnalyticsDispatcher ----

void SessionAnalyticsDispatcher::Awake() {
    AbstractAnalyticsDispatcher::Awake();
    // A missing helper is reported but not fatal: events still go out, without the parameters it
    // would add.
    if (!_commonAnalyticsParamHelper) ReportMissingReference(*this, "_commonAnalyticsParamHelper");
    _totalPlayedSessionCountProvider =
        engine::Handle<TotalPlayedSessionCountProvider>(TotalPlayedSessionCountProvider::Instance());
    _eventDistributionProvider =
        engine::Handle<EventDistributionProvider>(EventDistributionProvider::Instance());
    _sessionDataProvider = engine::Handle<SessionDataProvider>(SessionDataProvider::Instance());
    if (auto* p = _totalPlayedSessionCountProvider.Get())
        p->FirstRunEvent.Subscribe(this, &SessionAnalyticsDispatcher::OnFirstRun);
    if (auto* p = _eventDistributionProvider.Get()) {
        p->EntryEvent.Subscribe(this, &SessionAnalyticsDispatcher::OnEntryEventHandler);
        p->ExitEvent.Subscribe(this, &SessionAnalyticsDispatcher::OnExitEventHandler);
    }
    if (auto* p = _sessionDataProvider.Get())
        p->SessionDataUpdatedEvent.Subscribe(this, &SessionAnalyticsDispatcher::OnSessionDataUpdated);
}

void SessionAnalyticsDispatcher::OnDestroy() {
    if (auto* p = _totalPlayedSessionCountProvider.Get())
        p->FirstRunEvent.Unsubscribe(this, &SessionAnalyticsDispatcher::OnFirstRun);
    if (auto* p = _eventDistributionProvider.Get()) {
        p->EntryEvent.Unsubscribe(this, &SessionAnalyticsDispatcher::OnEntryEventHandler);
        p->ExitEvent.Unsubscribe(this, &SessionAnalyticsDispatcher::OnExitEventHandler);
    }
    if (auto* p = _sessionDataProvider.Get())
        p->SessionDataUpdatedEvent.Unsubscribe(this, &SessionAnalyticsDispatcher::OnSessionDataUpdated);
}

void SessionAnalyticsDispatcher::OnFirstRun() {
    // Unsubscribes before sending, so the first-run event is handled once even if it were raised
    // again.
    if (auto* p = _totalPlayedSessionCountProvider.Get())
        p->FirstRunEvent.Unsubscribe(this, &SessionAnalyticsDispatcher::OnFirstRun);
    auto bag = std::make_shared<AnalyticsParameters>();
    // Adds only the cohort, unlike the other events here, which get the full common parameters.
    if (const auto* helper = _commonAnalyticsParamHelper.Get()) helper->AddCohort(*bag);
    const AnalyticsEventData data(AnalyticsEventNames::FirstRunKey, bag);
    ForEachListener(data.name, [&](ISessionAnalyticsListener& l) { l.OnFirstRun(data); });
}

void SessionAnalyticsDispatcher::OnSessionDataUpdated(const AnalyticsParameters& sessionData) {
    // A new bag for each event, so the common parameters are not written into the provider's
    // session data.
    auto bag = std::make_shared<AnalyticsParameters>();
    if (const auto* helper = _commonAnalyticsParamHelper.Get()) helper->AddCommonParams(*bag);
    bag->Set(sessionData);
    const AnalyticsEventData data(AnalyticsEventNames::SessionKey, bag);
    ForEachListener(data.name, [&](ISessionAnalyticsListener& l) { l.OnSessionDataUpdated(data); });
}

// Builds the bag shared by the entry and exit events, which differ only in their event name and
// listener method.
std::shared_ptr<AnalyticsParameters>
SessionAnalyticsDispatcher::EventDistributionParams(const EventDistributionInfo& info) const {
    auto bag = std::make_shared<AnalyticsParameters>();
    if (const auto* helper = _commonAnalyticsParamHelper.Get()) helper->AddCommonParams(*bag);
    // Index 0 is the most recent placement and higher indexes go further back, so "PrePreLast" is
    // the third from the end.
    bag->SetString("Last", info.GetByLastIndex(0));
    bag->SetString("PreLast", info.GetByLastIndex(1));
    bag->SetString("PrePreLast", info.GetByLastIndex(2));
    bag->SetString("Concat2", info.ConcatLastPlacements(2));
    bag->SetString("Concat3", info.ConcatLastPlacements(3));
    return bag;
}

void SessionAnalyticsDispatcher::OnEntryEventHandler(const EventDistributionInfo& info) {
    // The name is passed to ForEachListener as well as being part of the data; both come from the
    // same constant through data.name.
    const AnalyticsEventData data(AnalyticsEventNames::EEDKey, EventDistributionParams(info));
    ForEachListener(data.name, [&](ISessionAnalyticsListener& l) { l.OnEntryEventHandler(data); });
}

void SessionAnalyticsDispatcher::OnExitEventHandler(const EventDistributionInfo& info) {
    const AnalyticsEventData data(AnalyticsEventNames::XEDKey, EventDistributionParams(info));
    ForEachListener(data.name, [&](ISessionAnalyticsListener& l) { l.OnExitEventHandler(data); });
}

void SessionAnalyticsDispatcher::VisitFields(engine::FieldVisitor& v) {
    // Only the helper is a configured field; the three providers are singletons looked up in
    // Awake.
    v.Field("_commonAnalyticsParamHelper", _commonAnalyticsParamHelper);
}

} // namespace TazuLabs::Analytics
