/*
 * Stands in for ads and purchases by raising the managers' events with made-up records. A
 * simulated ad passes an availability check, raises its shown event and schedules the matching
 * closed event, while a test purchase raises a single event. Awake has to run before an ad is
 * shown, since it fills the records those events carry.
 */
#include "library/monetization/DebugAdsManager.h"

#include "platform/core/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/tween/Tween.h"

namespace TazuLabs {

void DebugAdsManager::Awake() {
    Singleton<DebugAdsManager>::Awake();
    // The placements are copied here, so changing the fields afterwards does not alter the
    // records.
    _rvInfo = AdInfo{_RV_Placement, "Debug", 0};
    _fsInfo = AdInfo{_FS_Placement, "Debug", 0};
}

void DebugAdsManager::VisitFields(engine::FieldVisitor& v) {
    v.Field("_FS_Placement", _FS_Placement);
    v.Field("_RV_Placement", _RV_Placement);
    v.Field("_isRVAvailable", _isRVAvailable);
    v.Field("_isFSReady", _isFSReady);
}

void DebugAdsManager::ShowDebugFS() {
    // Showing an ad leaves the flag as it is, so another can start while a close is still pending.
    if (!_isFSReady) {
        engine::Log::Warning("FS is not available");
        return;
    }
    DispatchInterstitialShown(_fsInfo);
    engine::Log::Info("Debug FS Shown");
    // Real time, bound to this manager: a destroyed manager closes nothing.
    engine::TweenManager::Current().DelayedCall(
        CloseDelaySeconds,
        [this] {
            DispatchInterstitialClosed(_fsInfo);
            engine::Log::Info("Debug FS Closed");
        },
        this, true);
}

void DebugAdsManager::ShowDebugRV(bool isRewarded) {
    if (!_isRVAvailable) {
        engine::Log::Warning("RV is not available");
        return;
    }
    DispatchRvShown(_rvInfo);
    engine::Log::Info("Debug RV Shown");
    // isRewarded is captured by value, so overlapping shows keep their own outcome: true at 0 s
    // and false at 0.5 s close as true at 1 s and false at 1.5 s.
    engine::TweenManager::Current().DelayedCall(
        CloseDelaySeconds,
        [this, isRewarded] {
            DispatchRvClosed(_rvInfo, isRewarded);
            engine::Log::Info(std::string("Debug RV Closed, isRewarded: ") + (isRewarded ? "True" : "False"));
        },
        this, true);
}

IAPPurchasingInfo DebugIAPManager::TestPurchase(bool isPurchased, std::string failReason) const {
    return IAPPurchasingInfo{TestProductId,   isPurchased, std::move(failReason),
                             "TestPlacement", TestPrice,   CurrencyCode()};
}

void DebugIAPManager::TestIAPPurchasingProcessedSuccess() {
    DispatchIAPPurchasingProcessed(TestPurchase(true, ""));
}

void DebugIAPManager::TestIAPPurchasingProcessedFail() {
    _processed.Raise(TestPurchase(false, "UserCancelled"));
}

void RegisterMonetizationComponents() {
    using engine::ComponentRegistry;
    // The name is looked up first, so an entry already registered under it is left alone.
    if (!ComponentRegistry::Find("DebugAdsManager"))
        ComponentRegistry::Register<DebugAdsManager>("DebugAdsManager");
    if (!ComponentRegistry::Find("DebugIAPManager"))
        ComponentRegistry::Register<DebugIAPManager>("DebugIAPManager");
}

} // namespace TazuLabs
