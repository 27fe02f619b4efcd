/*
 * Carries purchase results, user figures and custom events from the game to the analytics
 * listeners, and ends with a listener that passes events and user figures to the SDK. A purchase
 * first reaches the usage provider, which updates its saved total, and from there goes to the
 * purchase dispatcher and the user data provider. User figures gather in one pending bag, which is
 * sent as a batch when the cooldown allows and is then emptied. Custom events enter through static
 * calls that do nothing while no dispatcher is registered.
 */
#include "library/analytics/PurchaseUserAnalytics.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "library/analytics/AnalyticsNames.h"
#include "platform/analytics_sdk/AnalyticsSdk.h"
#include "platform/core/Time.h"
#include "platform/scene/Transform.h"

namespace TazuLabs::Analytics {

// ---- IAPUsageAnalyticsProvider ----

void IAPUsageAnalyticsProvider::Awake() {
    engine::Transform* t = _iapManagerTransform.Get();
    // The designer field names only a transform; the manager is the first component on its object
    // that implements IIAPManager. An unset transform and an object without a manager therefore
    // end in the same report.
    _iapManager = InterfaceRef<IIAPManager>(t ? t->gameObject().GetComponent<IIAPManager>() : nullptr);
    IIAPManager* iap = _iapManager.Get();
    if (!iap)
        return ReportMissingReference(*this, "_iapManagerTransform (an object with a purchase manager)");
    iap->IAPPurchasingProcessedEvent().Subscribe(this, &IAPUsageAnalyticsProvider::OnIapPurchased);
}

void IAPUsageAnalyticsProvider::OnDestroy() {
    if (IIAPManager* iap = _iapManager.Get())
        iap->IAPPurchasingProcessedEvent().Unsubscribe(this, &IAPUsageAnalyticsProvider::OnIapPurchased);
}

// The order matters: the total and the currency are updated before the event is raised, because
// UserDataProvider reads both back from here while handling it. With 5 spent so far and a price of
// 2, it reads 7. A failed purchase changes neither value but is still passed on, so that the
// dispatcher can report it.
void IAPUsageAnalyticsProvider::OnIapPurchased(const IAPPurchasingInfo& info) {
    if (info.isPurchased) {
        _totalIAPSpent += info.price; // whatever the currency (see the class comment)
        // Holds the currency of the latest successful purchase only; each one replaces the last.
        _currencyCode = info.currencyCode;
        Save(true);
    }
    DispatchIapPurchasedEvent(info);
}

void IAPUsageAnalyticsProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_iapManagerTransform", _iapManagerTransform);
    v.Field("_serializationSettings", _serializationSettings);
}

// The currency code is not saved. The user data provider reads it only while handling a successful
// purchase, which has just set it.
void IAPUsageAnalyticsProvider::VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) {
    TAZULABS_PLAYER_PREFS_VALUE(v, _totalIAPSpent);
}

// ---- IAPAnalyticsDispatcher ----

void IAPAnalyticsDispatcher::Awake() {
    AbstractAnalyticsDispatcher::Awake();
    // Without the helper, purchases are still reported, only without the cohort. Without the usage
    // provider there is no event to subscribe to, so the set-up ends there.
    if (!_commonAnalyticsParamHelper) ReportMissingReference(*this, "_commonAnalyticsParamHelper");
    IAPUsageAnalyticsProvider* p = _iapUsageAnalyticsProvider.Get();
    if (!p) return ReportMissingReference(*this, "_iapUsageAnalyticsProvider");
    p->IAPPurchasedEvent.Subscribe(this, &IAPAnalyticsDispatcher::OnIAPPurchasingProcessed);
}

void IAPAnalyticsDispatcher::OnDestroy() {
    if (IAPUsageAnalyticsProvider* p = _iapUsageAnalyticsProvider.Get())
        p->IAPPurchasedEvent.Unsubscribe(this, &IAPAnalyticsDispatcher::OnIAPPurchasingProcessed);
}

// Fills the same six keys for successes and failures alike, so listeners must look at
// "IsPurchased" to tell them apart.
void IAPAnalyticsDispatcher::AddPurchasingInfoParams(AnalyticsParameters& bag,
                                                     const IAPPurchasingInfo& info) const {
    bag.SetString("Name", info.id);
    bag.SetFloat("Price", info.price);
    bag.SetBool("IsPurchased", info.isPurchased);
    bag.SetString("Currency", info.currencyCode);
    bag.SetString("FailReason", info.failReason);
    bag.SetString("Placement", info.placement);
}

void IAPAnalyticsDispatcher::OnIAPPurchasingProcessed(const IAPPurchasingInfo& info) {
    auto bag = std::make_shared<AnalyticsParameters>();
    // Adds the cohort only; the money and play-time parameters of the level events are left out of
    // purchase events.
    if (const auto* helper = _commonAnalyticsParamHelper.Get()) helper->AddCohort(*bag);
    AddPurchasingInfoParams(*bag, info);
    const AnalyticsEventData data(AnalyticsEventNames::IapKey, bag);
    ForEachListener(data.name, [&](IIAPAnalyticsListener& l) { l.OnIapPurchaseProcessed(info, data); });
}

void IAPAnalyticsDispatcher::VisitFields(engine::FieldVisitor& v) {
    v.Field("_commonAnalyticsParamHelper", _commonAnalyticsParamHelper);
    v.Field("_iapUsageAnalyticsProvider", _iapUsageAnalyticsProvider);
}

// ---- UserDataProvider ----

void UserDataProvider::Awake() {
    Singleton<UserDataProvider>::Awake();
    // Emptied before the subscriptions below, since their handlers start filling it from then on.
    _analyticsParameters.Clear();
    _inLevelTimeProvider = engine::Handle<InLevelTimeProvider>(InLevelTimeProvider::Instance());
    _inGameTimeProvider = engine::Handle<InGameTimeProvider>(InGameTimeProvider::Instance());
    // Each missing source is reported and skipped without leaving Awake, so the figures from the
    // remaining sources still flow.
    if (auto* ads = _adUsageAnalyticsProvider.Get()) {
        ads->InterstitialShownEvent.Subscribe(this, &UserDataProvider::OnInterstitialShown);
        ads->RewardedVideoShownEvent.Subscribe(this, &UserDataProvider::OnRewardedVideoShown);
        ads->RewardedVideoClosedEvent.Subscribe(this, &UserDataProvider::OnRewardedVideoClosed);
    } else {
        ReportMissingReference(*this, "_adUsageAnalyticsProvider");
    }
    SetupLevelEvents();
    if (auto* iap = _iapUsageAnalyticsProvider.Get())
        iap->IAPPurchasedEvent.Subscribe(this, &UserDataProvider::OnIapPurchased);
    else
        ReportMissingReference(*this, "_iapUsageAnalyticsProvider");
    if (auto* days = _calendarDaysVisitedProvider.Get())
        days->UniqueDaysUpdatedEvent.Subscribe(this, &UserDataProvider::OnUniqueDaysUpdated);
    else
        ReportMissingReference(*this, "_calendarDaysVisitedProvider");
    if (!_totalPlayedSessionCountProvider) ReportMissingReference(*this, "_totalPlayedSessionCountProvider");
    // Without this timer, values held back by the cooldown would wait until some later event tried
    // to send again. It ignores the time scale, as the cooldown does by using real time, so
    // sending goes on while the game is paused by a time scale of zero.
    _repeatedlyDispatchTimer = TazuTimer::Create(RetryInterval, 0, -1, false);
    _repeatedlyDispatchTimer->SetTimeScaleIndependent(true).SetOwner(this).OnRepeatStepComplete(
        [this] { ResendCooldownTimeCollectedParams(); });
    _repeatedlyDispatchTimer->Start();
}

// The level manager's events are heard from 0.2 s of game time after creation.
void UserDataProvider::SetupLevelEvents() {
    TazuTimer::DelayedCallback(
        LevelEventsDelay,
        [this] {
            // The search runs inside the callback, so a level manager that appears shortly after
            // this Awake is still found. Level outcomes raised before then are not heard.
            _levelManager =
                InterfaceRef<ILevelOutcomeEvents>(scene().FindObjectOfType<ILevelOutcomeEvents>());
            if (ILevelOutcomeEvents* levels = _levelManager.Get()) {
                levels->GetLevelUpEvent().Subscribe(this, &UserDataProvider::OnLevelUp);
                levels->GetLevelFailedEvent().Subscribe(this, &UserDataProvider::OnLevelFailed);
            }
        },
        this);
}

void UserDataProvider::OnDestroySpecific() {
    if (auto* ads = _adUsageAnalyticsProvider.Get()) {
        ads->InterstitialShownEvent.Unsubscribe(this, &UserDataProvider::OnInterstitialShown);
        ads->RewardedVideoShownEvent.Unsubscribe(this, &UserDataProvider::OnRewardedVideoShown);
        ads->RewardedVideoClosedEvent.Unsubscribe(this, &UserDataProvider::OnRewardedVideoClosed);
    }
    // Still empty if this component is destroyed before the delayed search has run; there is no
    // subscription to undo in that case.
    if (ILevelOutcomeEvents* levels = _levelManager.Get()) {
        levels->GetLevelUpEvent().Unsubscribe(this, &UserDataProvider::OnLevelUp);
        levels->GetLevelFailedEvent().Unsubscribe(this, &UserDataProvider::OnLevelFailed);
    }
    if (auto* iap = _iapUsageAnalyticsProvider.Get())
        iap->IAPPurchasedEvent.Unsubscribe(this, &UserDataProvider::OnIapPurchased);
    if (auto* days = _calendarDaysVisitedProvider.Get())
        days->UniqueDaysUpdatedEvent.Unsubscribe(this, &UserDataProvider::OnUniqueDaysUpdated);
    // Stops the resend attempts, whose callback uses this object.
    if (_repeatedlyDispatchTimer) _repeatedlyDispatchTimer->Pause();
}

// Only fills the bag. Both values leave with the next batch, which an event or the resend timer
// sets off.
void UserDataProvider::Start() {
    const auto* sessions = _totalPlayedSessionCountProvider.Get();
    _analyticsParameters.SetInt(UserDataKeys::TotalSessionCountKey,
                                sessions ? sessions->SessionsPlayed() : 0);
    _analyticsParameters.SetInt(UserDataKeys::CohortKey, Cohorts());
}

// Does not send by itself; the new count waits for the next batch.
void UserDataProvider::OnUniqueDaysUpdated() {
    if (const auto* days = _calendarDaysVisitedProvider.Get())
        _analyticsParameters.SetInt(UserDataKeys::UniqueDaysKey, days->DaysVisited());
}

// Refreshed at level outcomes only, so the figure sent is the one from the latest win or loss. It
// is 0 if no time provider was found.
void UserDataProvider::UpdateTotalInLevelTime() {
    const auto* level = _inLevelTimeProvider.Get();
    _analyticsParameters.SetInt(UserDataKeys::TotalInLevelTime, level ? level->TotalInLevelTime() : 0);
}

void UserDataProvider::OnLevelUp(int levelIndex) {
    // The event carries the index of the next level. Winning the first level raises 1, so the
    // value becomes 2, the level now reached counted from 1.
    _analyticsParameters.SetInt(UserDataKeys::CurrentLevelKey, levelIndex + 1);
    UpdateTotalInLevelTime();
    DispatchUserDataUpdatedEvent();
}

// The event has no index and a loss does not move the player on, so the level number is left
// alone.
void UserDataProvider::OnLevelFailed() {
    UpdateTotalInLevelTime();
    DispatchUserDataUpdatedEvent();
}

// The total is read back from the ad provider and not counted here, so the provider has to count
// the ad before it raises the event. The same holds for the two rewarded video handlers.
void UserDataProvider::OnInterstitialShown(const AdInfo&) {
    if (const auto* ads = _adUsageAnalyticsProvider.Get())
        _analyticsParameters.SetInt(UserDataKeys::TotalFSImpressionKey, ads->TotalFSImpression());
    DispatchUserDataUpdatedEvent();
}

void UserDataProvider::OnRewardedVideoShown(const AdInfo&) {
    if (const auto* ads = _adUsageAnalyticsProvider.Get())
        _analyticsParameters.SetInt(UserDataKeys::TotalRVImpressionKey, ads->TotalRVImpression());
    DispatchUserDataUpdatedEvent();
}

void UserDataProvider::OnRewardedVideoClosed(const AdInfo&, bool isRewarded) {
    // Closing a video without earning the reward does not change the completed count, so nothing
    // is stored or sent.
    if (!isRewarded) return;
    if (const auto* ads = _adUsageAnalyticsProvider.Get())
        _analyticsParameters.SetInt(UserDataKeys::TotalRVCompletedKey, ads->TotalRVCompleted());
    DispatchUserDataUpdatedEvent();
}

void UserDataProvider::OnIapPurchased(const IAPPurchasingInfo& info) {
    if (!info.isPurchased) return;
    if (const auto* iap = _iapUsageAnalyticsProvider.Get()) {
        // This total already includes the purchase being handled, as the usage provider adds it
        // before raising the event.
        _analyticsParameters.SetFloat(UserDataKeys::TotalIAPSpentKey, iap->TotalIAPSpent());
        _analyticsParameters.SetString(UserDataKeys::CurrencyCodeKey, iap->CurrencyCode());
    }
    DispatchUserDataUpdatedEvent();
}

void UserDataProvider::OnCoinUpdated() {
    _analyticsParameters.SetInt(UserDataKeys::CurrentMoneyKey, CurrentMoney());
    DispatchUserDataUpdatedEvent();
}

void UserDataProvider::ResendCooldownTimeCollectedParams() {
    // The check is needed because every batch gets the total play time added. Without it, the
    // timer would send batches holding nothing but that value.
    if (!_analyticsParameters.IsEmpty()) DispatchUserDataUpdatedEvent();
}

// All senders pass through here, so the cooldown covers events, the timer and AddUserData
// together. A refused call changes nothing, and the bag keeps its values.
void UserDataProvider::DispatchUserDataUpdatedEvent() {
    const float now = static_cast<float>(engine::Time::RealtimeSinceStartup());
    if (!CheckCooldown(now)) return; // the values wait for the next batch
    // Stored before the batch goes out, so that a listener calling back into this method is
    // measured against the new time and not the previous one.
    _previousDispatchTime = now;
    const auto* game = _inGameTimeProvider.Get();
    // Added at the moment of sending, so each batch carries the current play time and not the one
    // from when its first value was stored.
    _analyticsParameters.SetInt(UserDataKeys::TotalInGameTimeKey, game ? game->TotalInGameTime() : 0);
    DispatchAnalyticsParams();
    _analyticsParameters.Clear();
}

// Raises one event per key, grouped by type: integers, floats, bools, then strings. The order in
// which values of different types were stored is lost. Looping over a copy also keeps the
// iterators valid if a listener changes the pending bag.
void UserDataProvider::DispatchAnalyticsParams() {
    const AnalyticsParameters batch = _analyticsParameters; // listeners may add to the pending bag
    for (const auto& [k, v] : batch.Ints())
        UserDataIntUpdatedEvent.Raise(k, v);
    for (const auto& [k, v] : batch.Floats())
        UserDataFloatUpdatedEvent.Raise(k, v);
    for (const auto& [k, v] : batch.Bools())
        UserDataBoolUpdatedEvent.Raise(k, v);
    for (const auto& [k, v] : batch.Strings())
        UserDataStringUpdatedEvent.Raise(k, v);
}

// Lists the designer references only. The two time providers come from their singletons, and the
// level manager from the delayed search.
void UserDataProvider::VisitFields(engine::FieldVisitor& v) {
    v.Field("_iapUsageAnalyticsProvider", _iapUsageAnalyticsProvider);
    v.Field("_totalPlayedSessionCountProvider", _totalPlayedSessionCountProvider);
    v.Field("_adUsageAnalyticsProvider", _adUsageAnalyticsProvider);
    v.Field("_calendarDaysVisitedProvider", _calendarDaysVisitedProvider);
}

// The static entry for game code, with one overload per value type. The value shares the pending
// bag and the cooldown with the built-in figures, so it may leave later than the call. Without an
// instance it is dropped.
void UserDataProvider::AddUserData(const std::string& key, int value) {
    if (UserDataProvider* p = Instance()) {
        p->_analyticsParameters.SetInt(key, value);
        p->DispatchUserDataUpdatedEvent();
    }
}
void UserDataProvider::AddUserData(const std::string& key, float value) {
    if (UserDataProvider* p = Instance()) {
        p->_analyticsParameters.SetFloat(key, value);
        p->DispatchUserDataUpdatedEvent();
    }
}
void UserDataProvider::AddUserData(const std::string& key, bool value) {
    if (UserDataProvider* p = Instance()) {
        p->_analyticsParameters.SetBool(key, value);
        p->DispatchUserDataUpdatedEvent();
    }
}
void UserDataProvider::AddUserData(const std::string& key, const std::string& value) {
    if (UserDataProvider* p = Instance()) {
        p->_analyticsParameters.SetString(key, value);
        p->DispatchUserDataUpdatedEvent();
    }
}

// ---- UserAnalyticsDispatcher ----

void UserAnalyticsDispatcher::Awake() {
    AbstractAnalyticsDispatcher::Awake();
    UserDataProvider* p = _userDataProvider.Get();
    if (!p) return ReportMissingReference(*this, "_userDataProvider");
    // Each typed event is passed to the matching listener method, and the key stands where other
    // dispatchers give the event name. There is no parameter bag here: a listener gets one key and
    // one value per call.
    p->UserDataIntUpdatedEvent.Subscribe(this, [this](const std::string& k, int v) {
        ForEachListener(k, [&](IUserAnalyticsListener& l) { l.OnUserDataIntUpdated(k, v); });
    });
    p->UserDataFloatUpdatedEvent.Subscribe(this, [this](const std::string& k, float v) {
        ForEachListener(k, [&](IUserAnalyticsListener& l) { l.OnUserDataFloatUpdated(k, v); });
    });
    p->UserDataBoolUpdatedEvent.Subscribe(this, [this](const std::string& k, bool v) {
        ForEachListener(k, [&](IUserAnalyticsListener& l) { l.OnUserDataBoolUpdated(k, v); });
    });
    p->UserDataStringUpdatedEvent.Subscribe(this, [this](const std::string& k, const std::string& v) {
        ForEachListener(k, [&](IUserAnalyticsListener& l) { l.OnUserDataStringUpdated(k, v); });
    });
}

void UserAnalyticsDispatcher::VisitFields(engine::FieldVisitor& v) {
    v.Field("_userDataProvider", _userDataProvider);
}

// ---- GenericAnalyticsDispatcher ----

void GenericAnalyticsDispatcher::Awake() {
    AbstractAnalyticsDispatcher::Awake();
    // The first live dispatcher wins: a later one destroys itself and leaves _instance untouched.
    // Comparing with this keeps the registered one from removing itself if Awake runs again.
    if (GenericAnalyticsDispatcher* registered = Registered(); registered && registered != this) {
        scene().Destroy(this);
        return;
    }
    _instance = engine::Handle<GenericAnalyticsDispatcher>(this);
}

// The handle can still resolve while its dispatcher is being destroyed. Treating that one as
// absent lets a new dispatcher take its place and keeps custom events away from the old one.
GenericAnalyticsDispatcher* GenericAnalyticsDispatcher::Registered() {
    GenericAnalyticsDispatcher* d = _instance.Get();
    return d && !d->IsDestroying() ? d : nullptr;
}

void GenericAnalyticsDispatcher::CustomEventInternal(const std::string& eventName) {
    CustomEventInternal(eventName, std::make_shared<AnalyticsParameters>());
}

void GenericAnalyticsDispatcher::CustomEventInternal(const std::string& eventName,
                                                     std::shared_ptr<AnalyticsParameters> parameters) {
    // A null bag becomes an empty one, so listeners of custom events get a bag in every case.
    if (!parameters) parameters = std::make_shared<AnalyticsParameters>();
    const AnalyticsEventData data(eventName, std::move(parameters));
    ForEachListener(data.name, [&](IGenericAnalyticsListener& l) { l.OnCustomEvent(data); });
}

void GenericAnalyticsDispatcher::CustomEventWithDefaultParamsInternal(const std::string& eventName) {
    CustomEventWithDefaultParamsInternal(eventName, std::make_shared<AnalyticsParameters>());
}

void GenericAnalyticsDispatcher::CustomEventWithDefaultParamsInternal(
    const std::string& eventName, std::shared_ptr<AnalyticsParameters> parameters) {
    // Checked here as well as in CustomEventInternal, because the cohort has to be written before
    // that method is reached.
    if (!parameters) parameters = std::make_shared<AnalyticsParameters>();
    // The cohort goes into the caller's own bag, not a copy, so a caller that keeps the pointer
    // will see the added key.
    if (const auto* helper = _commonAnalyticsParamHelper.Get()) helper->AddCohort(*parameters);
    CustomEventInternal(eventName, std::move(parameters));
}

// The event is dropped, not queued, when no dispatcher is registered, so callers need no check of
// their own.
void GenericAnalyticsDispatcher::CustomEvent(const std::string& eventName) {
    if (auto* d = Registered()) d->CustomEventInternal(eventName);
}
void GenericAnalyticsDispatcher::CustomEvent(const std::string& eventName,
                                             std::shared_ptr<AnalyticsParameters> parameters) {
    if (auto* d = Registered()) d->CustomEventInternal(eventName, std::move(parameters));
}
void GenericAnalyticsDispatcher::CustomEventWithDefaultParams(const std::string& eventName) {
    if (auto* d = Registered()) d->CustomEventWithDefaultParamsInternal(eventName);
}
void GenericAnalyticsDispatcher::CustomEventWithDefaultParams(
    const std::string& eventName, std::shared_ptr<AnalyticsParameters> parameters) {
    if (auto* d = Registered()) d->CustomEventWithDefaultParamsInternal(eventName, std::move(parameters));
}

void GenericAnalyticsDispatcher::VisitFields(engine::FieldVisitor& v) {
    v.Field("_commonAnalyticsParamHelper", _commonAnalyticsParamHelper);
}

// ---- AnalyticsServiceListener ----

void AnalyticsServiceListener::Start() {
    engine::AnalyticsSdk::Initialize();
}

void AnalyticsServiceListener::Forward(const AnalyticsEventData& data) {
    // Repeated here because an event can arrive before this component's Start.
    engine::AnalyticsSdk::Initialize();
    // An event without a bag is sent as an empty JSON object, so the text stays valid JSON.
    engine::AnalyticsSdk::AddDesignEvent(data.name, data.parameters ? data.parameters->ToJson() : "{}");
}

namespace {
// Writes compact JSON on one line and leaves non-ASCII text as UTF-8. The replace handler puts a
// replacement character where the bytes are not valid UTF-8; the default handler would throw.
std::string JsonText(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
void Property(const std::string& key, const nlohmann::json& value) {
    engine::AnalyticsSdk::Initialize();
    // The value is sent as JSON text, so a string keeps its quotes: gold arrives as "gold" with
    // the quotes included, while the number 3 arrives as 3.
    engine::AnalyticsSdk::SetUserProperty(key, JsonText(value));
}
} // namespace

void AnalyticsServiceListener::OnUserDataIntUpdated(std::string key, int value) {
    Property(key, value);
}
void AnalyticsServiceListener::OnUserDataFloatUpdated(std::string key, float value) {
    // JSON has no form for NaN or infinity, which the library would write as null, so 0 is sent
    // and the property stays a number. Widening to double shows the float's exact rounding: 0.1 is
    // written as 0.10000000149011612.
    Property(key, std::isfinite(value) ? nlohmann::json(static_cast<double>(value)) : nlohmann::json(0));
}
void AnalyticsServiceListener::OnUserDataBoolUpdated(std::string key, bool value) {
    Property(key, value);
}
void AnalyticsServiceListener::OnUserDataStringUpdated(std::string key, std::string value) {
    Property(key, value);
}

} // namespace TazuLabs::Analytics
