#pragma once
// The six analytics listener interfaces. A listener is a component on a dispatcher's object (or an
// active descendant at the dispatcher's creation) that forwards events to an outside service. Calls
// arrive on the frame thread, inside the call that reported the happening; the event record and its
// bag are valid during the call (copy what must be kept). A listener that throws is logged and does
// not keep the others from the event.
#include <string>

#include "library/analytics/AnalyticsParameters.h"
#include "library/monetization/MonetizationRecords.h"

using TazuLabs::Analytics::AnalyticsEventData;

class IAdsAnalyticsListener {
public:
    virtual ~IAdsAnalyticsListener() = default;
    virtual void OnInterstitialShown(AnalyticsEventData data) = 0;
    virtual void OnInterstitialClosed(AnalyticsEventData data) = 0;
    virtual void OnRvShown(AnalyticsEventData data) = 0;
    virtual void OnRvCompleted(AnalyticsEventData data) = 0;
};

class IGenericAnalyticsListener {
public:
    virtual ~IGenericAnalyticsListener() = default;
    virtual void OnCustomEvent(AnalyticsEventData data) = 0;
};

class IIAPAnalyticsListener {
public:
    virtual ~IIAPAnalyticsListener() = default;
    virtual void OnIapPurchaseProcessed(TazuLabs::IAPPurchasingInfo info, AnalyticsEventData data) = 0;
};

// levelIndex: the 0-based index the game session controller reports.
class ILevelAnalyticsListener {
public:
    virtual ~ILevelAnalyticsListener() = default;
    virtual void OnLevelStart(int levelIndex, AnalyticsEventData data) = 0;
    virtual void OnLevelFailed(int levelIndex, AnalyticsEventData data) = 0;
    virtual void OnLevelComplete(int levelIndex, AnalyticsEventData data) = 0;
};

class ISessionAnalyticsListener {
public:
    virtual ~ISessionAnalyticsListener() = default;
    virtual void OnFirstRun(AnalyticsEventData data) = 0;
    virtual void OnSessionDataUpdated(AnalyticsEventData data) = 0;
    virtual void OnEntryEventHandler(AnalyticsEventData data) = 0;
    virtual void OnExitEventHandler(AnalyticsEventData data) = 0;
};

class IUserAnalyticsListener {
public:
    virtual ~IUserAnalyticsListener() = default;
    virtual void OnUserDataIntUpdated(std::string key, int value) = 0;
    virtual void OnUserDataFloatUpdated(std::string key, float value) = 0;
    virtual void OnUserDataBoolUpdated(std::string key, bool value) = 0;
    virtual void OnUserDataStringUpdated(std::string key, std::string value) = 0;
};
