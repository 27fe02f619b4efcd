/*
 * Carries purchases, user properties and custom events from their sources to listener interfaces.
 * Provider components hold the state and raise typed events; dispatcher components, each built on
 * AbstractAnalyticsDispatcher for one listener interface, pass them on. Custom events have no
 * provider here: they enter through static functions and reach the dispatcher instance directly.
 * UserDataProvider gathers its properties in one pending bag and lets a batch out only once the
 * cooldown has passed. AnalyticsServiceListener stands at the far end and implements the purchase,
 * user and custom listener interfaces together with the session and ad ones.
 */
#pragma once
// Purchases ("IAP"), user properties (sent in batches, at most one per 2 s of real time, retried every
// 3 s) and custom events. Frame thread only.
#include <memory>

#include "library/analytics/AbstractAnalyticsDispatcher.h"
#include "library/analytics/AdAnalytics.h"
#include "library/analytics/AnalyticsListeners.h"
#include "library/analytics/CommonAnalyticsParamHelper.h"
#include "library/analytics/GameEventSources.h"
#include "library/analytics/InterfaceRef.h"
#include "library/analytics/LevelAnalytics.h"
#include "library/analytics/SessionAnalytics.h"
#include "library/monetization/IAdsManager.h"
#include "library/timers/TazuTimer.h"

namespace TazuLabs::Analytics {

// Totals the prices of successful purchases (whatever their currency: the stored total has always
// been a plain sum) and relays every processed purchase.
class IAPUsageAnalyticsProvider : public engine::Component, public Serialization::SerializableComponentBase {
public:
    engine::Event<const IAPPurchasingInfo&> IAPPurchasedEvent;

    // A plain sum across purchases: 4.99 in one currency followed by 100 in another reads as
    // 104.99.
    float TotalIAPSpent() const { return _totalIAPSpent; }
    const std::string& CurrencyCode() const { return _currencyCode; }
    void Awake() override;
    void OnIapPurchased(const IAPPurchasingInfo& info);
    // Raises the event synchronously with the caller's own reference, so a subscriber that needs
    // the info later has to copy it.
    void DispatchIapPurchasedEvent(const IAPPurchasingInfo& info) { IAPPurchasedEvent.Raise(info); }
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    // Separate from VisitFields: this one covers the values kept in player prefs between runs,
    // while VisitFields covers the component's configured fields.
    void VisitPlayerPrefsValues(Serialization::PlayerPrefsValueVisitor& v) override;

private:
    float _totalIAPSpent = 0;
    engine::Handle<engine::Transform> _iapManagerTransform;
    InterfaceRef<IIAPManager> _iapManager;
    std::string _currencyCode;
};

// Turns a processed purchase into an event for the IIAPAnalyticsListener implementations, which
// receive both the purchase info and a parameter bag. It keeps no purchase state of its own; the
// running total and the currency code live in IAPUsageAnalyticsProvider, to which it holds a
// handle.
class IAPAnalyticsDispatcher : public AbstractAnalyticsDispatcher<IIAPAnalyticsListener> {
public:
    void Awake() override;
    void OnIAPPurchasingProcessed(const IAPPurchasingInfo& info);
    void AddPurchasingInfoParams(AnalyticsParameters& parameters, const IAPPurchasingInfo& info) const;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<CommonAnalyticsParamHelper> _commonAnalyticsParamHelper;
    engine::Handle<IAPUsageAnalyticsProvider> _iapUsageAnalyticsProvider;
};

class UserDataProvider : public Singleton<UserDataProvider> {
public:
    static constexpr float DispatchCooldownDuration = 2.0f; // real seconds between two batches, at least
    // Longer than the cooldown, so two retries in a row cannot both fall inside the cooldown of
    // the same batch: after a batch at 10.0 s, a retry at 10.5 s is too early, but the next at
    // 13.5 s sees 3.5 s elapsed and passes.
    static constexpr float RetryInterval = 3.0f;            // real seconds between retries of a held batch
    static constexpr float LevelEventsDelay = 0.2f;         // game seconds before the level events are heard

    // One event per value type, because the listeners take int, float, bool and string properties
    // through separate methods. A new value type needs an event here, an AddUserData overload and
    // a listener method.
    engine::Event<const std::string&, int> UserDataIntUpdatedEvent;
    engine::Event<const std::string&, float> UserDataFloatUpdatedEvent;
    engine::Event<const std::string&, bool> UserDataBoolUpdatedEvent;
    engine::Event<const std::string&, const std::string&> UserDataStringUpdatedEvent;

    int Cohorts() const { return 0; }
    int CurrentMoney() const { return 0; }
    // Properties waiting for the next batch.
    const AnalyticsParameters& Pending() const { return _analyticsParameters; }

    void Awake() override;
    // After the launch and day counters (so "TotalSessionCount" includes this launch).
    int ExecutionOrder() const override { return TotalPlayedSessionCountProvider::Order + 1; }
    void Start() override;
    void OnIapPurchased(const IAPPurchasingInfo& info);
    void OnLevelUp(int levelIndex);
    void OnLevelFailed();
    void OnInterstitialShown(const AdInfo& info);
    void OnRewardedVideoShown(const AdInfo& info);
    void OnRewardedVideoClosed(const AdInfo& info, bool isRewarded);
    void OnUniqueDaysUpdated();
    void UpdateTotalInLevelTime();
    void ResendCooldownTimeCollectedParams();
    void DispatchUserDataUpdatedEvent();
    // The comparison is strict: with a previous batch at 10.0, a call at 12.0 is still refused and
    // one at 12.1 passes. The time passed in must come from the same real-time clock as
    // _previousDispatchTime.
    bool CheckCooldown(float currentTime) const {
        return currentTime - _previousDispatchTime > DispatchCooldownDuration;
    }
    void OnCoinUpdated();
    void VisitFields(engine::FieldVisitor& v) override;

    // Puts one property into the single provider's pending bag and asks for a batch (nothing
    // without a provider).
    static void AddUserData(const std::string& key, int value);
    // The overload is chosen by the argument's exact type. Write 1.5f, since a double fits int,
    // float and bool equally well and does not compile; pass text as a std::string, since a bare
    // literal converts to bool in preference to std::string.
    static void AddUserData(const std::string& key, float value);
    static void AddUserData(const std::string& key, bool value);
    static void AddUserData(const std::string& key, const std::string& value);

protected:
    // The singletons put their clean-up in this hook, where the plain components of this header
    // override OnDestroy.
    void OnDestroySpecific() override;

private:
    void SetupLevelEvents();
    void DispatchAnalyticsParams();

    engine::Handle<IAPUsageAnalyticsProvider> _iapUsageAnalyticsProvider;
    engine::Handle<TotalPlayedSessionCountProvider> _totalPlayedSessionCountProvider;
    engine::Handle<AdUsageAnalyticsProvider> _adUsageAnalyticsProvider;
    engine::Handle<CalendarDaysVisitedProvider> _calendarDaysVisitedProvider;
    InterfaceRef<ILevelOutcomeEvents> _levelManager;
    engine::Handle<InLevelTimeProvider> _inLevelTimeProvider;
    engine::Handle<InGameTimeProvider> _inGameTimeProvider;
    AnalyticsParameters _analyticsParameters;
    std::shared_ptr<TazuTimer> _repeatedlyDispatchTimer;
    // Starts at 0, so the cooldown also applies from the clock's zero point: CheckCooldown(1.5) is
    // false before a first batch has gone out.
    float _previousDispatchTime = 0;
};

// Stands between UserDataProvider and the IUserAnalyticsListener implementations, so that neither
// has to know the other.
class UserAnalyticsDispatcher : public AbstractAnalyticsDispatcher<IUserAnalyticsListener> {
public:
    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<UserDataProvider> _userDataProvider;
};

// Custom events of game code, through static entry points (nothing happens without a dispatcher).
class GenericAnalyticsDispatcher : public AbstractAnalyticsDispatcher<IGenericAnalyticsListener> {
public:
    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

    // The overloads without a bag are for events that carry no parameters of their own; the
    // WithDefaultParams variants are the ones for events that should also carry the common
    // parameters. Each static function has an Internal counterpart that runs on the instance.
    static void CustomEvent(const std::string& eventName);
    static void CustomEvent(const std::string& eventName, std::shared_ptr<AnalyticsParameters> parameters);
    static void CustomEventWithDefaultParams(const std::string& eventName);
    static void CustomEventWithDefaultParams(const std::string& eventName,
                                             std::shared_ptr<AnalyticsParameters> parameters);

    void CustomEventWithDefaultParamsInternal(const std::string& eventName);
    void CustomEventWithDefaultParamsInternal(const std::string& eventName,
                                              std::shared_ptr<AnalyticsParameters> parameters);
    void CustomEventInternal(const std::string& eventName);
    void CustomEventInternal(const std::string& eventName, std::shared_ptr<AnalyticsParameters> parameters);

private:
    static GenericAnalyticsDispatcher* Registered();
    engine::Handle<CommonAnalyticsParamHelper> _commonAnalyticsParamHelper;
    // An inline static, so this header holds its only definition and the whole program shares one
    // handle.
    static inline engine::Handle<GenericAnalyticsDispatcher> _instance;
};

// The adapter that forwards the session, ad, purchase, user-property and custom events to the
// outside analytics service (as named events with their bags, and user properties), initialising its
// SDK first.
class AnalyticsServiceListener : public engine::Component,
                                 public ISessionAnalyticsListener,
                                 public IAdsAnalyticsListener,
                                 public IIAPAnalyticsListener,
                                 public IUserAnalyticsListener,
                                 public IGenericAnalyticsListener {
public:
    void Start() override;
    void OnFirstRun(AnalyticsEventData data) override { Forward(data); }
    void OnSessionDataUpdated(AnalyticsEventData data) override { Forward(data); }
    void OnEntryEventHandler(AnalyticsEventData data) override { Forward(data); }
    void OnExitEventHandler(AnalyticsEventData data) override { Forward(data); }
    void OnInterstitialShown(AnalyticsEventData data) override { Forward(data); }
    void OnInterstitialClosed(AnalyticsEventData data) override { Forward(data); }
    void OnRvShown(AnalyticsEventData data) override { Forward(data); }
    void OnRvCompleted(AnalyticsEventData data) override { Forward(data); }
    // The purchase info is dropped: only what has been put into the bag reaches the service, so a
    // new purchase detail has to be added as a parameter.
    void OnIapPurchaseProcessed(IAPPurchasingInfo, AnalyticsEventData data) override { Forward(data); }
    void OnCustomEvent(AnalyticsEventData data) override { Forward(data); }
    // User properties bypass Forward, since they arrive as a key and a value and not as a named
    // event with a bag.
    void OnUserDataIntUpdated(std::string key, int value) override;
    void OnUserDataFloatUpdated(std::string key, float value) override;
    void OnUserDataBoolUpdated(std::string key, bool value) override;
    void OnUserDataStringUpdated(std::string key, std::string value) override;

private:
    static void Forward(const AnalyticsEventData& data);
};

} // namespace TazuLabs::Analytics
