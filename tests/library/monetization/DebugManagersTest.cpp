/*
 * Drives the debug ad and purchase managers and checks the events and log lines they give. The ad
 * fixture loads a manager from scene JSON, subscribes to its shown and closed events, and turns
 * each into a text with a time stamp. Tests then call a Show method, step frames with Run and
 * compare the texts, so Configure has to come before both. The purchase test needs no frames,
 * because its events arrive during the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/monetization/DebugAdsManager.h"
#include "platform/app/FrameLoop.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"
#include "platform/support/SceneWith.h"
#include "platform/tween/Tween.h"

using namespace TazuLabs;
using engine::LogCapture;
using engine::LogLevel;

namespace {

class DebugAds : public ::testing::Test {
protected:
    // The clock is shared by the whole process, so it is reset to make time stamps start at 0 in
    // each test.
    DebugAds() {
        engine::Time::Reset();
        engine::Scene::SetCurrent(&scene);
    }
    // Runs before the members are destroyed, so the current scene no longer points at this one
    // when it goes.
    ~DebugAds() override { engine::Scene::SetCurrent(nullptr); }

    // Designer values, then creation (as the scene loader does).
    void Configure(bool fsReady, bool rvAvailable) {
        // The component type has to be registered before the scene is loaded, because the JSON
        // names it as text.
        RegisterMonetizationComponents();
        const std::string json = std::string(R"({"objects": [{"name": "Ads", "components": [
            {"type": "DebugAdsManager", "_FS_Placement": "fs_spot", "_RV_Placement": "rv_spot",
             "_isFSReady": )") + (fsReady ? "true" : "false") +
                                 ", \"_isRVAvailable\": " + (rvAvailable ? "true" : "false") + "}]}]}";
        engine::LoadScene(scene, *engine::AssetDatabase::Main().SceneFromText("ads", json));
        ads = scene.Find("Ads")->GetComponent<DebugAdsManager>();
        ads->InterstitialShownEvent().Subscribe(nullptr, [this](const AdInfo& i) { Record("FS shown", i); });
        ads->InterstitialClosedEvent().Subscribe(nullptr,
                                                 [this](const AdInfo& i) { Record("FS closed", i); });
        ads->RewardedVideoShownEvent().Subscribe(nullptr, [this](const AdInfo& i) { Record("RV shown", i); });
        ads->RewardedVideoClosedEvent().Subscribe(nullptr, [this](const AdInfo& i, bool rewarded) {
            Record(rewarded ? "RV closed rewarded" : "RV closed", i);
        });
    }
    void Record(const std::string& what, const AdInfo& info) {
        // The stamp is unscaled time in hundredths, rounded: 0.5 s becomes 50. Plain truncation
        // could give 49 after adding many 0.05 s frames.
        events.push_back(what + " @" + std::to_string(int(engine::Time::UnscaledNow() * 100 + 0.5f)) + " " +
                         info.placement + "/" + info.currencyCode);
    }
    // Frames of 0.05 s of real time.
    void Run(float seconds) {
        // Run(1.5f) makes 30 frames; adding 0.5 rounds the quotient, which may fall just under a
        // whole number.
        for (int i = 0; i < int(seconds / 0.05f + 0.5f); ++i)
            loop.Step(0.05f);
    }

    SceneWith<engine::TweenManager> scene;
    engine::FrameLoop loop{scene};
    DebugAdsManager* ads = nullptr;
    std::vector<std::string> events;
};

TEST_F(DebugAds, NotReadyOnlyWarns) {
    Configure(false, false);
    LogCapture log;
    ads->ShowDebugFS();
    ads->ShowDebugRV_WithReward();
    // Longer than the one-second close delay, so a late close would be seen too.
    Run(1.5f);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.Has(LogLevel::Warning, "FS is not available"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "RV is not available"));
}

// Two interstitials half a second apart close in order one second of real time after each show,
// with the game clock stopped.
TEST_F(DebugAds, InterstitialsCloseAfterOneRealSecondEvenAtTimeScaleZero) {
    Configure(true, true);
    engine::Time::SetTimeScale(0);
    LogCapture log;
    ads->ShowDebugFS();
    Run(0.5f);
    ads->ShowDebugFS();
    // Ends at 2.0 s, past both closes at 1.0 and 1.5.
    Run(1.5f);
    EXPECT_EQ(events,
              (std::vector<std::string>{"FS shown @0 fs_spot/Debug", "FS shown @50 fs_spot/Debug",
                                        "FS closed @100 fs_spot/Debug", "FS closed @150 fs_spot/Debug"}));
    EXPECT_TRUE(log.Has(LogLevel::Info, "Debug FS Shown"));
    // One shown and one closed line for each of the two interstitials.
    EXPECT_EQ(log.Count(LogLevel::Info), 4u);
    EXPECT_TRUE(log.Has(LogLevel::Info, "Debug FS Closed"));
}

TEST_F(DebugAds, RewardedVideoWithAndWithoutReward) {
    Configure(true, true);
    LogCapture log;
    ads->ShowDebugRV_WithoutReward();
    // More than one second, so the first video has closed before the second is shown and the event
    // order is fixed.
    Run(1.2f);
    ads->ShowDebugRV_WithReward();
    Run(1.2f);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].substr(0, 8), "RV shown");
    EXPECT_EQ(events[1], "RV closed @100 rv_spot/Debug");
    EXPECT_EQ(events[3].substr(0, 18), "RV closed rewarded");
    EXPECT_TRUE(log.Has(LogLevel::Info, "Debug RV Shown"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "Debug RV Closed, isRewarded: False"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "Debug RV Closed, isRewarded: True"));
    EXPECT_TRUE(ads->IsRewardedVideoAvailable());
    EXPECT_TRUE(ads->IsInterstitialAdReady());
}

TEST_F(DebugAds, DestroyedManagerClosesNothing) {
    Configure(true, true);
    ads->ShowDebugFS();
    // Destroyed while its close is still pending. The one recorded event is the showing; the close
    // must not arrive in the 1.5 s that follow.
    scene.Destroy(&ads->gameObject());
    Run(1.5f);
    EXPECT_EQ(events.size(), 1u);
}

TEST(DebugIAP, TestPurchases) {
    engine::Scene scene;
    auto& iap = scene.CreateObject("IAP").AddComponent<DebugIAPManager>();
    std::vector<IAPPurchasingInfo> seen;
    iap.IAPPurchasingProcessedEvent().Subscribe(nullptr,
                                                [&](const IAPPurchasingInfo& i) { seen.push_back(i); });
    iap.TestIAPPurchasingProcessedSuccess();
    iap.TestIAPPurchasingProcessedFail();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].isPurchased);
    EXPECT_EQ(seen[0].failReason, "");
    EXPECT_FALSE(seen[1].isPurchased);
    EXPECT_EQ(seen[1].failReason, "UserCancelled");
    // These fields are the same for success and failure.
    for (const auto& s : seen) {
        EXPECT_EQ(s.id, DebugIAPManager::TestProductId);
        EXPECT_FLOAT_EQ(s.price, 2.99f);
        EXPECT_EQ(s.placement, "TestPlacement");
        EXPECT_EQ(s.currencyCode, "USD");
    }
    EXPECT_EQ(iap.CurrencyCode(), "USD");
}

} // namespace
