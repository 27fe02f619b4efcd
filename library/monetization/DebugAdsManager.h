#pragma once
// DebugAdsManager: the placeholder ad manager. A simulated ad is "shown" at once and "closed" one
// second of real time later (also when the game's time scale is 0); each show schedules its own
// close, so two shows half a second apart close in order. Availability is designer-set and never
// changes by itself. Scene singleton; frame thread only.
#include "library/monetization/IAdsManager.h"
#include "library/services/Singleton.h"

namespace TazuLabs {

class DebugAdsManager : public Singleton<DebugAdsManager>, public IAdsManager {
public:
    static constexpr float CloseDelaySeconds = 1.0f; // real time between shown and closed

    engine::Event<const AdInfo&>& InterstitialShownEvent() override { return _interstitialShown; }
    engine::Event<const AdInfo&>& InterstitialClosedEvent() override { return _interstitialClosed; }
    engine::Event<const AdInfo&>& RewardedVideoShownEvent() override { return _rewardedVideoShown; }
    engine::Event<const AdInfo&, bool>& RewardedVideoClosedEvent() override { return _rewardedVideoClosed; }
    engine::Event<bool>& RewardedVideoAvailabilityChangedEvent() override { return _availabilityChanged; }
    bool IsRewardedVideoAvailable() const override { return _isRVAvailable; }
    bool IsInterstitialAdReady() const override { return _isFSReady; }

    // For game code and debug buttons.
    void ShowDebugFS();
    void ShowDebugRV_WithReward() { ShowDebugRV(true); }
    void ShowDebugRV_WithoutReward() { ShowDebugRV(false); }
    void ShowDebugRV(bool isRewarded);

    void DispatchRvShown(const AdInfo& info) { _rewardedVideoShown.Raise(info); }
    void DispatchRvClosed(const AdInfo& info, bool isRewarded) {
        _rewardedVideoClosed.Raise(info, isRewarded);
    }
    void DispatchInterstitialShown(const AdInfo& info) { _interstitialShown.Raise(info); }
    void DispatchInterstitialClosed(const AdInfo& info) { _interstitialClosed.Raise(info); }

    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Event<const AdInfo&> _interstitialShown, _interstitialClosed, _rewardedVideoShown;
    engine::Event<const AdInfo&, bool> _rewardedVideoClosed;
    engine::Event<bool> _availabilityChanged;
    std::string _FS_Placement;
    std::string _RV_Placement;
    bool _isRVAvailable = false;
    bool _isFSReady = false;
    AdInfo _rvInfo;
    AdInfo _fsInfo;
};

// DebugIAPManager: the placeholder purchase manager; raises a successful or a failed test purchase.
class DebugIAPManager : public Singleton<DebugIAPManager>, public IIAPManager {
public:
    static constexpr const char* TestProductId = "com.tazulabs.shieldrun.test_product";
    static constexpr float TestPrice = 2.99f;

    engine::Event<const IAPPurchasingInfo&>& IAPPurchasingProcessedEvent() override { return _processed; }
    std::string CurrencyCode() const override { return "USD"; }

    void TestIAPPurchasingProcessedSuccess();
    void TestIAPPurchasingProcessedFail();
    void DispatchIAPPurchasingProcessed(const IAPPurchasingInfo& info) { _processed.Raise(info); }

private:
    IAPPurchasingInfo TestPurchase(bool isPurchased, std::string failReason) const;
    engine::Event<const IAPPurchasingInfo&> _processed;
};

void RegisterMonetizationComponents();

} // namespace TazuLabs
