#pragma once
// IAdsManager and IIAPManager: the only way the game reaches advertising and in-app purchases. A real
// ad network or store plugs in as another component implementing them. Every implementation raises
// its events on the frame thread; the records passed are read at once and must not be changed.
#include "library/monetization/MonetizationRecords.h"
#include "platform/core/Event.h"

namespace TazuLabs {

class IAdsManager {
public:
    virtual ~IAdsManager() = default;

    virtual engine::Event<const AdInfo&>& InterstitialShownEvent() = 0;  // an interstitial was shown
    virtual engine::Event<const AdInfo&>& InterstitialClosedEvent() = 0; // ... and closed
    virtual engine::Event<const AdInfo&>& RewardedVideoShownEvent() = 0;
    // Closed; the bool is true when the reward is granted.
    virtual engine::Event<const AdInfo&, bool>& RewardedVideoClosedEvent() = 0;
    // A rewarded video became available (true) or unavailable (false).
    virtual engine::Event<bool>& RewardedVideoAvailabilityChangedEvent() = 0;
    virtual bool IsRewardedVideoAvailable() const = 0;
    virtual bool IsInterstitialAdReady() const = 0;
};

class IIAPManager {
public:
    virtual ~IIAPManager() = default;

    // Raised once for every purchase attempt that has finished, successful or not.
    virtual engine::Event<const IAPPurchasingInfo&>& IAPPurchasingProcessedEvent() = 0;
    // The currency code of this manager's purchases.
    virtual std::string CurrencyCode() const = 0;
};

} // namespace TazuLabs
